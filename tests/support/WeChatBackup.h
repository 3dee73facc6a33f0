#ifndef LOOMFIX_TESTS_WECHATBACKUP_H
#define LOOMFIX_TESTS_WECHATBACKUP_H

#include <string>

#include "BackupBuilder.h"
#include "WchatFixture.h"

namespace swtest {

// Adds to a backup the WeChat account whose databases a WeChatAccountFixture
// wrote into databaseFolder, with a settings archive of the identity, under
// the account folder key.
void addWeChatAccount(testsupport::BackupBuilder &builder, const std::string &key, const std::string &databaseFolder,
                      const testsupport::WchatIdentity &identity);

} // namespace swtest

#endif

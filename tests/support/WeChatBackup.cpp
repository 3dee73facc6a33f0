#include "WeChatBackup.h"

#include "TempDir.h"

namespace swtest {

void addWeChatAccount(testsupport::BackupBuilder &builder, const std::string &key, const std::string &databaseFolder,
                      const testsupport::WchatIdentity &identity)
{
    using testsupport::readFile;
    using testsupport::WCHAT_DOMAIN;
    builder.file(WCHAT_DOMAIN, key + "/DB/MM.sqlite", readFile(databaseFolder + "/MM.sqlite"))
        .file(WCHAT_DOMAIN, key + "/DB/WCDB_Contact.sqlite", readFile(databaseFolder + "/WCDB_Contact.sqlite"))
        .file(WCHAT_DOMAIN, key + "/fts/fts_message.db", readFile(databaseFolder + "/fts_message.db"))
        .file(WCHAT_DOMAIN, key + "/mmsetting.archive", testsupport::wchatSettingsArchive(identity));
}

} // namespace swtest

#ifndef LOOMFIX_TESTS_MQQDBFIXTURES_H
#define LOOMFIX_TESTS_MQQDBFIXTURES_H

#include <string>

#include "BackupBuilder.h"
#include "WalFixture.h"

namespace testsupport {

const char *const MQQ_DOMAIN = "AppDomain-com.tencent.mqq";

// An account's QQ.db as the app keeps it: the list of one-to-one tables, one
// message table per friend (times as REAL), the groups with one message table
// each, the recent discussion groups with their member tables. `extra` is
// run after the tables are made (rows, further tables).
void writeQqDb(const std::string &path, const std::string &extra);
// The one-to-one message table of a number.
std::string friendTable(const std::string &number);
// A group's message table.
std::string groupTable(const std::string &code);
// The member table of a discussion group.
std::string discussTable(const std::string &number);

// An account's QQ.db whose newest changes are in its log: checkpointed, the
// friend 10001 with twelve messages ("message 1" to "message 12", msgId 1
// to 12); then in the log, each a commit of its own, the messages 2 and 7
// deleted, message 3 edited ("message 3, edited"), and in one transaction
// the messages 13 and 14 added.
LoggedContent loggedQqContent();

// An account's FTSMSG.db: for friends, groups and discussion groups the
// index content table and the list of deleted documents.
void writeFtsDb(const std::string &path, const std::string &extra);
// The same, for writeLogged: all of it written before the checkpoint.
LoggedContent ftsContent(const std::string &extra);
// SQL adding a deleted message to the index of kind ("c2cMsg", "TroopMsg" or
// "DiscussGrp") and listing it as deleted.
std::string deletedMessage(const std::string &kind, int docid, const std::string &sender, long long time,
                           int type, int flag, const std::string &nickName, const std::string &content,
                           const std::string &conversation);

// Adds to a backup two QQ accounts:
//   111: friends 10001 (three live messages, the first "你好，我是10001"),
//        10002 (one deleted message, "删掉的一句话") and 10003 (none); groups
//        777 "Family" (two messages, "家里的第一句") and 778 "Quiet" (none);
//   222: the friend 20001 without messages.
// tmp: a folder for the databases before they are stored.
void addQqAccounts(BackupBuilder &builder, const std::string &tmp);
// A backup in folder with those two accounts, its Info.plist and manifest
// written ("QQ iPhone", serial "QQSERIAL").
BackupBuilder qqChatBackup(const std::string &folder, const std::string &tmp);

} // namespace testsupport

#endif

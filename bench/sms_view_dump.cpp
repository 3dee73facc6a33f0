// Prints the rows of the SMS result view (ISMS_ShortMessage) that the
// recovery gives for every SMS fixture of the tests and for the databases
// named on the command line, so that two builds can be compared with diff:
//
//   sms_view_dump [sms.db ...] > view.txt
//
// Each source is recovered twice: with one carving thread, where the order
// of the result rows is fixed, every column is printed in the view's order
// followed by rcSmsId order; with four threads, where the threads' order
// decides which of two carved copies of a message stays (and so its page,
// offset and ROWID), the other columns are printed, sorted. Dates are
// shown in the time zone CST-8.
#include "MessagesFixtures.h"
#include "SmsFixture.h"
#include "sms/SmsSeeker.h"
#include "TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::SmsDateStyle;

const char *const EVERY_COLUMN = "SELECT * FROM ISMS_ShortMessage ORDER BY rcSmsId";
const char *const CONTENT_COLUMNS =
    "SELECT handleId, id, country, validFlag, obtainWay, content, service, date, dateRead, "
    "isDeliverd, isFromMe, isRead, isSent FROM ISMS_ShortMessage";

// The fixtures the SMS tests recover, each written into the folder.
std::vector<std::pair<std::string, std::string>> writeFixtures(testsupport::TempDir &dir)
{
    std::vector<std::pair<std::string, std::string>> sources;
    auto add = [&](const std::string &name, const testsupport::SmsDbContent &content) {
        std::string path = dir.file(name + ".db");
        testsupport::writeSmsDb(path, content);
        sources.emplace_back(name, path);
        return path;
    };
    for (unsigned messages : {10u, 40u, 60u, 300u, 1500u}) {
        add("seconds-" + std::to_string(messages),
            testsupport::sampleSmsContent(SmsDateStyle::Seconds, messages));
        add("nanoseconds-" + std::to_string(messages),
            testsupport::sampleSmsContent(SmsDateStyle::Nanoseconds, messages));
    }
    add("conversations", testsupport::conversationsContent());
    add("ios7", testsupport::ios7Content());
    std::string misnumbered =
        add("misnumbered", testsupport::sampleSmsContent(SmsDateStyle::Seconds, 10));
    testsupport::misnumberLastMessageCell(misnumbered, 3);
    std::string wal = dir.file("conversations-wal.db");
    testsupport::writeFile(wal, testsupport::smsDbBytes(testsupport::conversationsContent()));
    sources.emplace_back("conversations-wal", wal);
    return sources;
}

bool dump(const std::string &name, const std::string &path)
{
    for (unsigned threads : {1u, 4u}) {
        quelt::sqlite::isms::SmsSeeker seeker(path, "", nullptr);
        quelt::common::Incident incident;
        seeker.seek(threads, incident);
        std::printf("== %s, %u thread(s): %s\n", name.c_str(), threads,
                    incident.succeeded() ? "ok" : incident.toString("; ").c_str());
        if (!incident.succeeded())
            return false;
        auto rows = testsupport::queryRows(seeker.getTargetDb(), threads == 1 ? EVERY_COLUMN : CONTENT_COLUMNS);
        if (threads != 1)
            std::sort(rows.begin(), rows.end());
        for (const auto &row : rows)
            std::printf("%s\n", row.c_str());
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("TZ", "CST-8", 1);
    tzset();
    testsupport::TempDir dir;
    auto sources = writeFixtures(dir);
    for (int i = 1; i < argc; ++i)
        sources.emplace_back(argv[i], argv[i]);
    bool ok = true;
    for (const auto &source : sources)
        ok = dump(source.first, source.second) && ok;
    return ok ? 0 : 1;
}

#include "MessagesFixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/Incident.h"
#include "sms/SmsSeeker.h"
#include "TempDir.h"
#include "despatch.h"

namespace testsupport {

namespace {

const long long NANOS = 1000000000LL;
const long long HOUR = 3600;
const long long MINUTE = 60;

const char *const VIEW_COLUMNS =
    "handleId, id, country, rcSmsId, validFlag, obtainWay, pageNumber, pageOffset, srcSmsId, content, service, "
    "date, dateRead, isDeliverd, isFromMe, isRead, isSent, chatId";

} // namespace

SmsDbContent groupChatsContent()
{
    SmsDbContent content;
    content.personCentricId = true;
    content.handles = {
        {1, "+8613800138000", "cn", "iMessage", false},
        {2, "+8613900139000", "cn", "iMessage", false},
        {3, "+15551234567", "us", "iMessage", false},
    };
    auto add = [&content](long long handleId, const std::string &text, bool fromMe, bool deleted) {
        const long long rowid = static_cast<long long>(content.messages.size()) + 1;
        const long long date = (MARCH_2021 + HOUR + (rowid - 1) * MINUTE) * NANOS;
        content.messages.push_back(
            {rowid, handleId, text, "iMessage", date, fromMe ? 0 : date, 1, fromMe, !fromMe, fromMe, deleted});
        return rowid;
    };
    SmsChatRow family{1, "chat100000000000000001", "", {1, 2}, {}, {}};
    SmsChatRow hiking{2, "chat200000000000000002", "周末爬山", {1, 3}, {}, {}};
    SmsChatRow single{3, "+15551234567", "", {3}, {}, {}};
    family.messages.push_back(add(1, "大家好", false, false));
    family.messages.push_back(add(0, "我也在", true, false));
    family.messages.push_back(add(2, "我也来", false, false));
    family.messages.push_back(add(2, "deleted in the group, a text long enough to carve", false, true));
    family.messages.push_back(add(1, "deleted, its link kept, a text long enough to carve", false, true));
    family.keptLinks.insert(family.messages.back());
    hiking.messages.push_back(add(3, "hiking on Saturday?", false, false));
    hiking.messages.push_back(add(0, "count me in", true, false));
    hiking.messages.push_back(add(0, "deleted reply, a text long enough to carve", true, true));
    single.messages.push_back(add(3, "just us", false, false));
    single.messages.push_back(add(3, "sure", true, false));
    add(0, "no chat at all", true, false);
    content.chats = {family, hiking, single};
    return content;
}

SeekerOutcome seekerOutcome(const std::string &sourcePath)
{
    quelt::sqlite::isms::SmsSeeker seeker(sourcePath, "", nullptr);
    quelt::common::Incident incident;
    seeker.seek(1, incident);
    auto text = [](const quelt::common::Incident &failure) {
        return failure.succeeded() ? "" : failure.toString("; ");
    };
    return {text(incident), text(seeker.getLiveReadIncident()), text(seeker.getCarvingIncident())};
}

void writeResultView(const std::string &path, const std::vector<ViewRow> &rows)
{
    SqliteFixture db(path, 4096);
    db.exec(std::string("CREATE TABLE ISMS_ShortMessage (") + VIEW_COLUMNS + ")");
    const SqlValue null = SqlValue::null();
    for (const ViewRow &r : rows)
        db.insert("ISMS_ShortMessage", {r.handleId, r.address, null, null, null, r.obtainWay, null, null, null,
                                        r.content, null, r.date, null, null, r.isFromMe, null, null, null});
    db.close();
}

std::vector<Report> withoutProgressTicks(const std::vector<Report> &reports, int operation)
{
    using namespace commom::details;
    std::vector<Report> kept;
    for (const Report &report : reports) {
        if (report.operation == operation && report.type == TYPE_PROGRESS) {
            if (!kept.empty() && kept.back() == Report{OP_SCAN, TYPE_PROGRESS, report.progress, "", ""})
                kept.pop_back();
            continue;
        }
        kept.push_back(report);
    }
    return kept;
}

} // namespace testsupport

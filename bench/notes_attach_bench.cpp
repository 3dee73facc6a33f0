// Times the matching of note identifiers with the notes domain's files: a
// note store of 40,000 attachment identifiers and 40,000 stored files, one
// for each identifier, in the order that makes every identifier's file far.
#include <chrono>
#include <cstdio>
#include <string>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "TempDir.h"
#include "app_note.h"

namespace {

using Clock = std::chrono::steady_clock;

const int ATTACHMENTS = 40000;
const char *const NOTES = "AppDomainGroup-group.com.apple.notes";

std::string identifier(int i)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012X", unsigned(i), unsigned(i) * 7919u);
    return text;
}

} // namespace

int main()
{
    testsupport::TempDir dir;
    std::string sql = std::string(testsupport::NOTE_STORE_SCHEMA) + "BEGIN;";
    for (int i = 0; i < ATTACHMENTS; ++i)
        sql += "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZIDENTIFIER) VALUES ('" + identifier(ATTACHMENTS - 1 - i) + "');";
    sql += "COMMIT;";
    testsupport::BackupBuilder builder(dir.path());
    builder.file(NOTES, "NoteStore.sqlite", testsupport::databaseBytes(sql));
    for (int i = 0; i < ATTACHMENTS; ++i)
        builder.file(NOTES, "Accounts/LocalAccount/Media/" + identifier(i) + "/IMG_" + std::to_string(i) + ".jpeg", "");

    auto reader = testsupport::readerOf<commom::details::app_note>(builder);
    const auto start = Clock::now();
    reader.seek("");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d identifiers x %d files: %zu attachments in %.3f s\n", ATTACHMENTS, ATTACHMENTS + 1,
                reader.attach_items.size(), seconds);
    return reader.attach_items.size() == size_t(ATTACHMENTS) ? 0 : 1;
}

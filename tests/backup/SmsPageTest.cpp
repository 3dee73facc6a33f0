#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedFileSizeLimit.h"
#include "TempDir.h"
#include "app_message.h"

namespace {

using commom::details::app_message;
using commom::details::sms_detail;
using testsupport::readFile;

const int LIVE = 1;
const int CARVED = 2;
const int HANDLE = 7;

// The page as the result browser's style sheets and script expect it.
const std::string HEAD =
    "<!DOCTYPE html>            <html lang=\"en\">            <head>            <meta charset=\"utf-8\">            "
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">            <meta name=\"viewport\" "
    "content=\"width=device-width, initial-scale=1\">            <title></title>            <link "
    "href=\"css/bootstrap.css\" rel=\"stylesheet\">            <link href=\"css/stylesms.css\" "
    "rel=\"stylesheet\">            <script src=\"js/jquery-1.11.3.min.js\"></script>            </head>       "
    "     <body style=\"background: #f6f6f6;\">            <div class=\"container\">";
const std::string FOOT = "</div></body></html>";

sms_detail message(const std::string &date, const std::string &content, bool fromMe, int obtainWay)
{
    sms_detail m;
    m.handle_id = HANDLE;
    m.date = date;
    m.content = content;
    m.is_from_me = fromMe;
    m.obtain_way = obtainWay;
    return m;
}

class SmsPage : public ::testing::Test {
protected:
    SmsPage() : reader(dir.path())
    {
        // Newest first, as the reader keeps them.
        reader.message_groups[HANDLE] = {
            message("2015-03-02 14:05:09", "<script>alert('x')</script> & \"Tom\" \xe4\xbd\xa0\xe5\xa5\xbd", false,
                    CARVED),
            message("2015-03-01 08:00:00", "See you at 8", true, LIVE),
            message("", "<b>undated</b>", false, LIVE),
        };
        reader.message_groups[8] = {message("2015-01-01 00:00:00", "live only", true, LIVE)};
    }

    testsupport::TempDir dir;
    app_message reader;
    const std::string page = dir.file("sms.html");
};

TEST_F(SmsPage, WritesTheConversationNewestFirstWithEveryTextEscaped)
{
    ASSERT_TRUE(reader.message_get_record_html(HANDLE, page, false));
    const std::string golden =
        HEAD +
        "<ul class=\"msg-sender\"><li><p class=\"time\">2015-03-02 14:05:09</p><p class=\"cxt delete\">"
        "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;Tom&quot; \xe4\xbd\xa0\xe5\xa5\xbd</p>"
        "</li><div class=\"clear\"></div> </ul>"
        "<ul class=\"msg-mine\"><li><p class=\"time\">2015-03-01 08:00:00</p><p class=\"cxt\">See you at 8</p>"
        "</li><div class=\"clear\"></div> </ul>"
        "<ul class=\"msg-sender\"><li><p class=\"time\"></p><p class=\"cxt\">&lt;b&gt;undated&lt;/b&gt;</p>"
        "</li><div class=\"clear\"></div> </ul>" +
        FOOT;
    EXPECT_EQ(golden, readFile(page));
}

TEST_F(SmsPage, CarvedOnlyLeavesTheLiveMessagesOut)
{
    ASSERT_TRUE(reader.message_get_record_html(HANDLE, page, true));
    const std::string onlyCarved = readFile(page);
    EXPECT_NE(std::string::npos, onlyCarved.find("cxt delete"));
    EXPECT_EQ(std::string::npos, onlyCarved.find("See you at 8"));
    EXPECT_EQ(std::string::npos, onlyCarved.find("undated"));

    ASSERT_TRUE(reader.message_get_record_html(8, page, true));
    EXPECT_EQ(HEAD + FOOT, readFile(page));
}

// A second page replaces the first completely, even when it is shorter.
TEST_F(SmsPage, AnUnknownHandleGivesAnEmptyPageInPlaceOfTheLastOne)
{
    ASSERT_TRUE(reader.message_get_record_html(HANDLE, page, false));
    ASSERT_TRUE(reader.message_get_record_html(99, page, false));
    EXPECT_EQ(HEAD + FOOT, readFile(page));
}

TEST_F(SmsPage, APageThatCannotBeWrittenIsAFailure)
{
    const std::string missingFolder = dir.file("missing/sms.html");
    EXPECT_FALSE(reader.message_get_record_html(HANDLE, missingFolder, false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    // Not a regular file: refused, never replaced.
    EXPECT_FALSE(reader.message_get_record_html(HANDLE, "/dev/full", false));
    // On a full disk the earlier page stays whole.
    testsupport::writeFile(page, "earlier page");
    {
        testsupport::ScopedFileSizeLimit full(64);
        EXPECT_FALSE(reader.message_get_record_html(HANDLE, page, false));
    }
    EXPECT_EQ("earlier page", readFile(page));
}

} // namespace

#include "ImsUtility.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using quelt::ims::plist_write_to_filename;
using quelt::ims::PLIST_FILE_BINARY;
using quelt::ims::PLIST_FILE_XML;
using quelt::ims::string_toupper;
using testsupport::TempDir;

TEST(ImsUtility, UpperCasesAsciiLettersOnly)
{
    EXPECT_EQ(string_toupper("00008020-000a1111000b001e"), "00008020-000A1111000B001E");
    EXPECT_EQ(string_toupper("ab-Zz_09 é"), "AB-ZZ_09 é");
    EXPECT_EQ(string_toupper(""), "");
}

TEST(ImsUtility, WritesAPropertyListThatReadsBack)
{
    TempDir folder;
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Device Name", plist_new_string("张三的 iPhone"));
    plist_dict_set_item(dict, "Last Backup Date", plist_new_date(548503200, 0));
    for (auto format : {PLIST_FILE_XML, PLIST_FILE_BINARY}) {
        const std::string path = folder.file(format == PLIST_FILE_XML ? "Info.plist" : "Info.bplist");
        testsupport::writeFile(path, "older and longer content that must go away entirely");
        ASSERT_EQ(plist_write_to_filename(dict, path, format), 1);
        const std::string bytes = testsupport::readFile(path);
        EXPECT_EQ(bytes.rfind(format == PLIST_FILE_XML ? "<?xml" : "bplist00", 0), 0u);
        plist_t back = nullptr;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &back);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(plist_compare_node_value(plist_dict_get_item(back, "Device Name"),
                                           plist_dict_get_item(dict, "Device Name")),
                  1);
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(plist_dict_get_item(back, "Last Backup Date"), &seconds, &microseconds);
        EXPECT_EQ(seconds, 548503200);
        plist_free(back);
    }
    EXPECT_EQ(plist_write_to_filename(dict, folder.file("missing/Info.plist"), PLIST_FILE_XML), 0);
    EXPECT_EQ(plist_write_to_filename(nullptr, folder.file("empty.plist"), PLIST_FILE_XML), 0);
    plist_free(dict);
}

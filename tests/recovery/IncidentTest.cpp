#include "common/CommonException.h"
#include "common/Incident.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using quelt::common::CommonException;
using quelt::common::Incident;

TEST(Incident, DefaultText)
{
    Incident incident;
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(incident.toString("; "), "FileName: ; FunctionName: ; LineNo: 0; Code: 00000000; Message: ");
}

TEST(Incident, CodeTexts)
{
    const struct {
        int64_t code;
        const char *text;
    } cases[] = {
        {0, "00000000"},
        {1, "00000001"},
        {-1, "-00000001"},
        {-2, "-00000002"},
        {4886718345LL, "0000000123456789"},
        {-4886718345LL, "-0000000123456789"},
        {std::numeric_limits<int64_t>::min(), "-8000000000000000"},
        {std::numeric_limits<int64_t>::max(), "7FFFFFFFFFFFFFFF"},
    };
    for (const auto &c : cases) {
        Incident incident(c.code);
        EXPECT_EQ(incident.toString("; "),
                  std::string("FileName: ; FunctionName: ; LineNo: 0; Code: ") + c.text + "; Message: ")
            << c.code;
    }
}

TEST(Incident, FailureTextWithDetailsInKeyOrder)
{
    Incident incident;
    incident.set(-1, "Rename [a] to [b] fail, No such file or directory!", "src/FileSystemFacility", "movePath", 753);
    EXPECT_EQ(incident.toString("; "),
              "FileName: src/FileSystemFacility; FunctionName: movePath; LineNo: 753; Code: -00000001; "
              "Message: Rename [a] to [b] fail, No such file or directory!");
    incident.set("b", int64_t(2));
    incident.set("a", "1");
    EXPECT_EQ(incident.toString("|"),
              "FileName: src/FileSystemFacility|FunctionName: movePath|LineNo: 753|Code: -00000001|"
              "Message: Rename [a] to [b] fail, No such file or directory!|a: 1|b: 2");
}

TEST(Incident, Details)
{
    Incident incident;
    incident.set("empty", std::string());
    EXPECT_EQ(incident.get("empty"), "");
    EXPECT_EQ(incident.toString("; "), Incident().toString("; "));

    incident.set("zero", int64_t(0));
    incident.set("big", std::numeric_limits<int64_t>::min());
    EXPECT_EQ(incident.get("zero"), "0");
    EXPECT_EQ(incident.get("big"), "-9223372036854775808");
    incident.set("zero", "replaced");
    EXPECT_EQ(incident.get("zero"), "replaced");

    incident.anchor("src/X", "f", 7);
    EXPECT_EQ(incident.get("zero"), "replaced");
    EXPECT_EQ(incident.getFilename(), "src/X");
    EXPECT_EQ(incident.getCode(), 0);

    incident.set(-2, "m", "src/Y", "g", 9);
    EXPECT_EQ(incident.get("zero"), "");
    EXPECT_EQ(incident.toString("; "), "FileName: src/Y; FunctionName: g; LineNo: 9; Code: -00000002; Message: m");
}

TEST(Incident, SucceededOnlyForZero)
{
    EXPECT_TRUE(Incident(Incident::SUCCEEDED).succeeded());
    EXPECT_FALSE(Incident(Incident::WARN_GENERAL).succeeded());
    EXPECT_FALSE(Incident(Incident::FAIL_GENERAL).succeeded());
    EXPECT_FALSE(Incident(-2).succeeded());
}

TEST(Incident, CopyMoveAndCodeAssignment)
{
    Incident source(-1, "m", "src/A", "f", 3);
    source.set("k", "v");

    Incident copy(source);
    copy.set("k", "changed");
    EXPECT_EQ(source.get("k"), "v");
    EXPECT_EQ(copy.toString("; "), "FileName: src/A; FunctionName: f; LineNo: 3; Code: -00000001; Message: m; k: changed");

    Incident assigned;
    assigned = source;
    EXPECT_EQ(assigned.toString("; "), source.toString("; "));
    assigned = assigned;
    EXPECT_EQ(assigned.get("k"), "v");

    Incident moved(std::move(source));
    EXPECT_EQ(moved.get("k"), "v");
    EXPECT_EQ(source.get("k"), ""); // NOLINT: the moved-from incident keeps its texts only
    EXPECT_EQ(source.getMessage(), "m");

    Incident moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.get("k"), "v");
    EXPECT_EQ(moved.getFilename(), "src/A");

    moveAssigned = int64_t(5);
    EXPECT_EQ(moveAssigned.toString("; "), "FileName: ; FunctionName: ; LineNo: 0; Code: 00000005; Message: ");
    moveAssigned.reset();
    EXPECT_TRUE(moveAssigned.succeeded());
}

TEST(CommonException, WhatAndFields)
{
    CommonException fromFive(-1, "text", "src/F", "fn", 12);
    EXPECT_STREQ(fromFive.what(), "text");
    EXPECT_EQ(fromFive.getMessage(), "");
    EXPECT_EQ(fromFive.getDebugInfo(), "text");
    EXPECT_EQ(fromFive.getLineNo(), 12u);
    EXPECT_STREQ(CommonException().what(), "unknown reason!");
    EXPECT_STREQ(CommonException(5, "m").what(), "m");
    EXPECT_STREQ(CommonException("only").what(), "only");
    EXPECT_EQ(CommonException("only").getCode(), 0);

    CommonException copy(fromFive);
    EXPECT_EQ(copy.getFunctionName(), "fn");
}

TEST(CommonException, StreamOutput)
{
    std::ostringstream out;
    out << CommonException();
    EXPECT_EQ(out.str(), "Code: 00000000\nMessage: \nDebugInfo: \nFilename: \nFunctionName: \nLineNo: 0\n");

    std::ostringstream full;
    full << CommonException(-1, "dbg", "src/CommonLogger", "open", 40);
    EXPECT_EQ(full.str(),
              "Code: -00000001\nMessage: \nDebugInfo: dbg\nFilename: src/CommonLogger\nFunctionName: open\nLineNo: 40\n");
}

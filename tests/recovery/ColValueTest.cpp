#include "sqlite/ColValue.h"

#include <gtest/gtest.h>

#include <sstream>

using quelt::sqlite::baseapi::ColValue;

namespace {
std::shared_ptr<char> bytes(const std::string &content)
{
    std::shared_ptr<char> copy(new char[content.size()], std::default_delete<char[]>());
    content.copy(copy.get(), content.size());
    return copy;
}

std::string printed(const ColValue &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

// Each getter gives its own type's value; the others read as 0 or empty.
TEST(ColValue, TypedGettersAndText)
{
    const struct {
        ColValue cell;
        const char *kind;
        long long integer;
        double real;
        const char *text;
        const char *printed;
    } cases[] = {
        {ColValue(), "null", 0, 0, "", "<NULL>"},
        {ColValue(-42LL), "integer", -42, 0, "", "-42"},
        {ColValue(2.5), "real", 0, 2.5, "", "2.5"},
        {ColValue(std::string("abc")), "text", 0, 0, "abc", "abc"},
        {ColValue(bytes("\x0a\xff"), 2), "blob", 0, 0, "", "0aff"},
        {ColValue(bytes(""), 0), "blob", 0, 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printed);
        const std::string kind = c.cell.isNull()      ? "null"
                                 : c.cell.isInteger() ? "integer"
                                 : c.cell.isReal()    ? "real"
                                 : c.cell.isText()    ? "text"
                                 : c.cell.isBlob()    ? "blob"
                                                      : "none";
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(c.cell.isNull() + c.cell.isInteger() + c.cell.isReal() + c.cell.isText() + c.cell.isBlob(), 1);
        EXPECT_EQ(c.cell.getIntegerValue(), c.integer);
        EXPECT_EQ(c.cell.getRealValue(), c.real);
        EXPECT_EQ(c.cell.getTextValue(), c.text);
        EXPECT_EQ(printed(c.cell), c.printed);
    }
}

TEST(ColValue, CopiesShareTheBlobBytes)
{
    ColValue blob(bytes("xyz"), 3);
    ColValue copy(blob);
    ColValue assigned;
    assigned = blob;
    EXPECT_TRUE(assigned.isBlob());
    EXPECT_EQ(copy.getBlobValue().first.get(), blob.getBlobValue().first.get());
    EXPECT_EQ(assigned.getBlobValue().first.get(), blob.getBlobValue().first.get());
    EXPECT_EQ(assigned.getBlobValue().second, 3u);
    EXPECT_EQ(ColValue().getBlobValue().first, nullptr);
}

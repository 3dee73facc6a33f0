#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "MD5.h"
#include "SHA1.h"
#include "TempDir.h"
#include "getContent.h"

namespace {

struct DigestCase {
    std::string message;
    std::string digest;
};

// FIPS 180 examples, plus messages that end in one final block (55 bytes), two
// final blocks (56 bytes) and a full block before the final one (64 bytes).
const DigestCase SHA1_CASES[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrs", "9417250bc0374774aca7eb68c46fb2e973625354"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01", "54396de580466a1e29f03d1131851484a596192a"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
     "rstu",
     "a49b2446a02c645bf419f995b67091253a04a259"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(Sha1, GivesTheStandardDigestsOfStringsAndStreams)
{
    for (const auto &c : SHA1_CASES) {
        SHA1 fromString;
        fromString.update(c.message);
        EXPECT_EQ(c.digest, fromString.final()) << c.message.size() << " bytes";

        std::istringstream stream(c.message);
        SHA1 fromStream;
        fromStream.update(stream);
        EXPECT_EQ(c.digest, fromStream.final()) << c.message.size() << " bytes";
    }
}

TEST(Sha1, PiecesAddUpAndFinalResets)
{
    for (const auto &c : SHA1_CASES) {
        for (size_t cut : {size_t(0), c.message.size() / 3, c.message.size()}) {
            SHA1 checksum;
            checksum.update(c.message.substr(0, cut));
            checksum.update(c.message.substr(cut));
            EXPECT_EQ(c.digest, checksum.final()) << c.message.size() << " bytes cut at " << cut;
            EXPECT_EQ(SHA1_CASES[0].digest, checksum.final());
        }
    }
}

TEST(Sha1, DigestsAFileOrTheEmptyMessageWhenItCannotBeOpened)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("abc"), "abc");
    EXPECT_EQ(SHA1_CASES[1].digest, SHA1::from_file(dir.file("abc")));
    EXPECT_EQ(SHA1_CASES[0].digest, SHA1::from_file(dir.file("missing")));
}

std::string md5Hex(const std::string &message, size_t piece)
{
    MD5Context context;
    MD5Init(&context);
    for (size_t at = 0; at < message.size(); at += piece) {
        const std::string part = message.substr(at, piece);
        MD5Update(&context, reinterpret_cast<const unsigned char *>(part.data()), uint32_t(part.size()));
    }
    unsigned char digest[16];
    MD5Final(digest, &context);

    const MD5Context zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &context, sizeof(context))) << "context not wiped";
    static const char HEX[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += HEX[byte >> 4];
        text += HEX[byte & 15];
    }
    return text;
}

TEST(Md5, GivesTheRfc1321TestSuiteInPiecesOfAnySize)
{
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        for (size_t piece : {size_t(1000), size_t(1), size_t(7), size_t(63), size_t(65)})
            EXPECT_EQ(c.digest, md5Hex(c.message, piece)) << c.message << " in pieces of " << piece;
    }
}

TEST(GetContent, CutsTagsUntilAClosingMarkComesFirst)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a<b>c", "ac"}, {"x>y", "y"}, {"a<b", "a"}, {"b>a<c", "b>a<c"}, {"<a><b>text", "text"}, {"plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString(c.second), getContent(QString(c.first))) << c.first;
}

} // namespace

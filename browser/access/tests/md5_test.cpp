/*
 * Checks the MD5 functions against known digests written as lower-case hex text. The one-call
 * form, Md5_digestString, is tested on fixed strings, and the Md5_init, Md5_update, Md5_final
 * sequence is then compared with it on the same text. Both forms write 16 raw bytes into the
 * caller's buffer, which hex turns into a string so that a mismatch can be read.
 */
#include "md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const unsigned char digest[16])
{
    std::string out;
    // Two digits and the terminating null. The zero padding matters: byte 0x0c must give "0c", or
    // the text would fall short of 32 characters.
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

std::string digestOf(const std::string& text)
{
    unsigned char digest[16];
    EXPECT_EQ(Md5_digestString(text.c_str(), digest), digest);
    return hex(digest);
}

TEST(Md5, Rfc1321TestSuite)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digestOf(c.text), c.digest) << '"' << c.text << '"';
}

// The padding falls into one or two final blocks around these lengths.
TEST(Md5, PaddingBoundaries)
{
    // 55 bytes, the 0x80 marker and the 8 length bytes fill one 64-byte block exactly; 56 bytes
    // already need a second.
    EXPECT_EQ(digestOf(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(digestOf(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(digestOf(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5, SplitInputGivesTheDigestOfTheWhole)
{
    std::string text(200, 'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = (char)('a' + i % 26);
    Md5Context context;
    Md5_init(&context);
    // Pieces of 1, 3, 7, 15, 31 and 63 bytes, then the last 80, so some cross a 64-byte block
    // edge.
    for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 + 1)
        Md5_update(&context, text.data() + at, std::min(step, text.size() - at));
    unsigned char digest[16];
    Md5_final(&context, digest);
    EXPECT_EQ(hex(digest), digestOf(text));
}

TEST(Md5, MissingArgumentsGiveNothing)
{
    unsigned char digest[16];
    EXPECT_EQ(Md5_digestString(nullptr, digest), nullptr);
    EXPECT_EQ(Md5_digestString("abc", nullptr), nullptr);
}

} // namespace

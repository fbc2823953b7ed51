// BINTXT.DLL loaded by name: round trips, sharutils both ways, names from
// outside, and UU text that is not right.
#include "mailtest.h"
#include "uucode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The library is a member, so it is loaded before SetUp binds its functions, and each test works
// on a fixture of its own.
class Bintxt : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib_.loaded());
        encode = lib_.Bind<UUENCODEPROC>("uuencode");
        decode = lib_.Bind<UUDECODEPROC>("uudecode");
        message = lib_.Bind<UUGETERRORMSGPROC>("uugeterrormsg");
        ASSERT_TRUE(encode && decode && message);
    }

    // uuencode as the mail client calls it: the encoded file's path, or the code.
    int Encode(const std::string& source, std::string* encoded, SIZE_T block = 128)
    {
        // GHND zeroes the block, so after a failed call it reads as an empty string, which the
        // tests rely on.
        HGLOBAL name = GlobalAlloc(GHND, block);
        // The size passed is 150 whatever the block holds; with the default block of 128 the
        // library has to go by the smaller number.
        int r = encode(nullptr, source.c_str(), name, 150, 1, 0, 0);
        *encoded = (const char*)GlobalLock(name);
        GlobalUnlock(name);
        GlobalFree(name);
        return r;
    }

    // uudecode as the viewer calls it: the decoded file's path, or the code.
    int Decode(const std::string& encoded, std::string* decoded, int size = 150)
    {
        HGLOBAL path = GlobalAlloc(GHND, encoded.size() + 1);
        std::memcpy(GlobalLock(path), encoded.c_str(), encoded.size() + 1);
        GlobalUnlock(path);
        // Larger than any size the tests pass, and empty at first, so a failure that writes
        // nothing shows as an empty path.
        char out[400] = "";
        int r = decode(nullptr, path, out, size, 1);
        GlobalFree(path);
        *decoded = out;
        return r;
    }

    UUENCODEPROC encode = nullptr;
    UUDECODEPROC decode = nullptr;
    UUGETERRORMSGPROC message = nullptr;

private:
    mailtest::Library lib_{"BINTXT.DLL"};
};

// Pseudo-random bytes from a fixed seed: the same size gives the same data in each run, so a
// failure can be repeated. The byte comes from bits 16 to 23 because the low bits of such a
// generator repeat after a few steps.
std::string Bytes(size_t n)
{
    std::string data(n, '\0');
    unsigned x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = (char)(x >> 16);
    }
    return data;
}

// The folder with its trailing backslash. Without any backslash npos + 1 wraps to 0 and the result
// is empty.
std::string Folder(const std::string& path)
{
    return path.substr(0, path.find_last_of('\\') + 1);
}

TEST_F(Bintxt, FilesOfEverySizeComeBackByteForByte)
{
    std::string dir = qortest::FreshDir("sizes");
    // 0 and 1 are the smallest inputs, 44 to 46 lie around one full line, and the two large sizes
    // need several reads in the library.
    for (size_t size : {0u, 1u, 44u, 45u, 46u, 1u << 20, 10u << 20}) {
        std::string name = "file" + std::to_string(size) + ".bin";
        std::string data = Bytes(size);
        qortest::WriteFile(dir + name, data);
        std::string encoded;
        ASSERT_EQ(Encode(dir + name, &encoded), 0) << size;
        std::string text = qortest::ReadFile(encoded);
        // "begin 644 " is 10 characters and CR LF is 2.
        EXPECT_EQ(text.substr(0, 10 + name.size() + 2), "begin 644 " + name + "\r\n") << size;
        EXPECT_EQ(text.substr(text.size() - 8), "`\r\nend\r\n") << size;
        // For 46 bytes: two lines give 4 bytes of CR LF, the full line is 61 (its length character
        // and 60 of data), and the one byte left takes 1 + 4. That makes 70, besides the "begin"
        // line and the 8 bytes of the tail.
        EXPECT_EQ(text.size(), 10 + name.size() + 2 + (size + 44) / 45 * 2 + (size / 45) * 61
                                   + (size % 45 ? 1 + (size % 45 + 2) / 3 * 4 : 0) + 8)
            << size;
        // As the mail store leaves it: the end marker and CR LF after the data.
        qortest::WriteFile(encoded, text + "\r\n<---- End Attached File ---->\r\n\r\n");
        std::string decoded;
        ASSERT_EQ(Decode(encoded, &decoded), 0) << size;
        EXPECT_EQ(decoded.substr(decoded.size() - name.size()), name);
        EXPECT_TRUE(qortest::ReadFile(decoded) == data) << size;
        // The library leaves both files to its caller. The decoded file must go before its folder
        // can be removed.
        DeleteFileA(encoded.c_str());
        DeleteFileA(decoded.c_str());
        RemoveDirectoryA(Folder(decoded).c_str());
    }
}

TEST_F(Bintxt, OursDecodeWithSharutilsAndTheirsWithOurs)
{
    std::string dir = qortest::FreshDir("sharutils");
    std::string unix = qortest::UnixPath(dir);
    for (size_t size : {1u, 45u, 100000u, 10u << 20}) {
        // The 3 added bytes move the lengths off the line boundary: 4, 48 and 100003 bytes leave
        // last lines of 4, 3 and 13 bytes.
        std::string data = Bytes(size + 3);
        qortest::WriteFile(dir + "ours.bin", data);
        std::string encoded;
        ASSERT_EQ(Encode(dir + "ours.bin", &encoded), 0);
        std::string out;
        // sharutils writes the file the "begin" line names, into its folder.
        ASSERT_EQ(qortest::RunHost("cd '" + unix + "' && mkdir -p got && cd got && uudecode '"
                                       + qortest::UnixPath(encoded) + "'",
                                   &out),
                  0)
            << out;
        EXPECT_TRUE(qortest::ReadFile(dir + "got\\ours.bin") == data) << size;
        DeleteFileA(encoded.c_str());

        ASSERT_EQ(qortest::RunHost("cd '" + unix + "' && uuencode ours.bin theirs.bin > theirs.uu", &out), 0) << out;
        std::string decoded;
        ASSERT_EQ(Decode(dir + "theirs.uu", &decoded), 0) << size;
        // 11 characters are the backslash and "theirs.bin": the name comes from the "begin" line,
        // not from theirs.uu.
        EXPECT_EQ(decoded.substr(decoded.size() - 11), "\\theirs.bin");
        EXPECT_TRUE(qortest::ReadFile(decoded) == data) << size;
        DeleteFileA(decoded.c_str());
        RemoveDirectoryA(Folder(decoded).c_str());
    }
}

// Each case puts a name in a "begin" line and looks at where the file lands and what it is called.
// An empty expected name stands for the long one, which is checked by its parts.
TEST_F(Bintxt, NamesFromTheSenderLandAsPlainNamesInAFreshFolder)
{
    std::string dir = qortest::FreshDir("names");
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string long300(300, 'n');
    struct Case {
        std::string given;
        std::string name;
    } cases[] = {
        {"..\\..\\x", "x"},
        {"../../etc/passwd", "passwd"},
        {"C:\\windows\\win.ini", "win.ini"},
        {"C:evil.exe", "evil.exe"},
        {"..", "attachment"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"com1", "_com1"},
        {"a<b>|c?*\".txt", "a_b__c___.txt"},
        {"trailing dots...  ", "trailing dots"},
        {long300 + ".jpg", ""}, // shortened below
    };
    std::string previous;
    for (const Case& c : cases) {
        // "#86)C" is "abc": '#' is 35 - 32 = 3 bytes, and the other four give 24, 22, 9 and 35,
        // whose 24 bits are 97, 98 and 99.
        qortest::WriteFile(dir + "in.uu", "begin 644 " + c.given + "\r\n#86)C\r\n`\r\nend\r\n");
        std::string decoded;
        ASSERT_EQ(Decode(dir + "in.uu", &decoded), 0) << c.given;
        std::string folder = Folder(decoded);
        std::string name = decoded.substr(folder.size());
        if (c.name.empty()) {
            // The size passed is 150 with the NUL, so the path has at most 149 characters. The
            // stem is cut and the extension kept.
            EXPECT_LT(decoded.size(), 150u);
            EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
            EXPECT_EQ(name.substr(0, 5), "nnnnn");
        } else {
            EXPECT_EQ(name, c.name) << c.given;
        }
        // Whatever the sender wrote, the folder still lies under the temporary directory.
        EXPECT_EQ(folder.substr(0, std::strlen(temp)), temp) << decoded;
        EXPECT_NE(folder, previous) << "every file gets a folder of its own";
        EXPECT_EQ(qortest::ReadFile(decoded), "abc");
        previous = folder;
    }
    // The same name twice: two folders, the first file untouched.
    qortest::WriteFile(dir + "in.uu", "begin 644 same.txt\r\n#86)C\r\n`\r\nend\r\n");
    std::string first, second;
    ASSERT_EQ(Decode(dir + "in.uu", &first), 0);
    qortest::WriteFile(first, "changed by the user");
    ASSERT_EQ(Decode(dir + "in.uu", &second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(qortest::ReadFile(first), "changed by the user");
}

// The cases cover text without a usable "begin", data without "end", and bad characters. "begin to
// talk" is no start because no octal mode follows. 'Z' would mean 90 - 32 = 58 bytes, more than a
// line holds. "#86" lacks two characters, which count as zeros and give 'a', '`' and a zero byte.
TEST_F(Bintxt, TextThatIsNotRightEndsWithItsCode)
{
    std::string dir = qortest::FreshDir("bad");
    struct Case {
        const char* text;
        int code;
        const char* bytes; // of a good decode
    } cases[] = {
        {"", BINTXT_NODATA, nullptr},
        {"just some text\r\nbegin to talk\r\n", BINTXT_NODATA, nullptr},
        {"begin 644 a.txt\r\n#86)C\r\n`\r\n", BINTXT_NOEND, nullptr},
        {"begin 644 a.txt\r\n#86)C\r\n<---- End Attached File ---->\r\n", BINTXT_NOEND, nullptr},
        {"begin 644 a.txt\r\nZ86)C\r\n`\r\nend\r\n", BINTXT_BADDATA, nullptr}, // a length beyond 45
        {"begin 644 a.txt\r\n#86~C\r\n`\r\nend\r\n", BINTXT_BADDATA, nullptr},  // not a UU character
        {"begin 644 a.txt\r\n#8\xE9)C\r\nend\r\n", BINTXT_BADDATA, nullptr},
        // Lines cut short (blanks taken off by a mailer) are filled with blanks.
        {"begin 644 a.txt\r\n#86\r\n`\r\nend\r\n", 0, "a`\0"},
        {"preamble\r\n\r\nbegin 0644 a.txt\n#86)C\n`\nend\n<---- End Attached File ---->\n", 0, "abc"},
    };
    for (const Case& c : cases) {
        qortest::WriteFile(dir + "bad.uu", c.text);
        std::string decoded;
        int r = Decode(dir + "bad.uu", &decoded);
        EXPECT_EQ(r, c.code) << c.text;
        if (r == 0) {
            // The length is given because one of the expected results holds a zero byte, where a
            // plain C string would stop.
            EXPECT_EQ(qortest::ReadFile(decoded), std::string(c.bytes, 3)) << c.text;
        } else {
            // A failed call must leave the caller's buffer as it was, and each code must have a
            // message.
            EXPECT_TRUE(decoded.empty());
            char text[260] = "";
            EXPECT_NE(message(r, text, sizeof text), 0) << r;
            EXPECT_NE(text[0], '\0');
        }
    }
    std::string decoded;
    EXPECT_EQ(Decode(dir + "missing.uu", &decoded), BINTXT_CANTOPEN);
    qortest::WriteFile(dir + "ok.uu", "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n");
    // The fresh folder adds 9 characters to the temporary directory's path, so with 12 bytes there
    // is no room for a name.
    EXPECT_EQ(Decode(dir + "ok.uu", &decoded, 12), BINTXT_TOOLONG) << "the path does not fit 12 bytes";
    char text[8];
    // An unknown code gives 0 and no text.
    EXPECT_EQ(message(12345, text, sizeof text), 0);
}

// The size a caller passes is only an upper bound: the block's own size decides when it is
// smaller.
TEST_F(Bintxt, TheNameBlockIsMeasuredNotTrusted)
{
    std::string dir = qortest::FreshDir("block");
    qortest::WriteFile(dir + "f.txt", "hello");
    std::string encoded;
    // 150 is passed, but the block holds 8 bytes: nothing is written past it.
    EXPECT_EQ(Encode(dir + "f.txt", &encoded, 8), BINTXT_TOOLONG);
    EXPECT_TRUE(encoded.empty());
    EXPECT_EQ(Encode(dir + "missing.txt", &encoded), BINTXT_CANTOPEN);
    ASSERT_EQ(Encode(dir + "f.txt", &encoded, 128), 0);
    EXPECT_LT(encoded.size(), 128u);
    DeleteFileA(encoded.c_str());
}

// With room for 9, ".pdf" keeps its 4 characters and the stem gets 5. An extension of more than 16
// characters with its dot is not kept apart, so the third name is simply cut at 8.
TEST(UuCode, SafeNamesFitTheirRoom)
{
    EXPECT_EQ(uu::SafeName("report.final.pdf", 9), "repor.pdf");
    EXPECT_EQ(uu::SafeName("abcdef", 3), "abc");
    EXPECT_EQ(uu::SafeName("x.verylongextensionbeyondsixteen", 8), "x.verylo");
    EXPECT_EQ(uu::SafeName("abc", 0), "");
}

} // namespace

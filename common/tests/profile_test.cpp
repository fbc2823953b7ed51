// The settings reader against the system's own profile functions, and its
// copy against changes of the file.
#include "profile.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qortest::FreshDir;
using qortest::WriteFile;

std::string shown(const char* bytes, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)bytes[i];
        if (c >= 32 && c < 127) {
            out += (char)c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

const char* named(const char* text)
{
    return text ? text : "(null)";
}

const size_t kGuard = 16;

// One buffer per side, filled with a mark, so that bytes a call leaves alone
// are compared too. Wine writes two bytes into a buffer of one for a section
// (our reader stays inside it), so only the buffer itself is compared, and
// the reader's guard bytes must keep their mark.
struct Buffers {
    std::vector<char> system, ours;
    explicit Buffers(DWORD size) : system(size + kGuard, '\xAA'), ours(size + kGuard, '\xAA') {}
};

void expectSame(const std::string& what, DWORD size, DWORD systemCount, DWORD ourCount, const Buffers& b)
{
    EXPECT_EQ(systemCount, ourCount) << what;
    bool same = std::memcmp(b.system.data(), b.ours.data(), size) == 0;
    // Long runs of the mark are left out of the message.
    DWORD shownSize = size;
    while (shownSize > 24 && b.system[shownSize - 1] == '\xAA' && b.ours[shownSize - 1] == '\xAA')
        --shownSize;
    EXPECT_TRUE(same) << what << "\n system: " << shown(b.system.data(), shownSize)
                      << "\n ours:   " << shown(b.ours.data(), shownSize);
    for (size_t i = size; i < size + kGuard; ++i)
        ASSERT_EQ(b.ours[i], '\xAA') << what << ": wrote past the buffer at " << i;
}

void compareString(const std::string& file, const std::string& label, const char* section, const char* key,
                   const char* fallback, DWORD size)
{
    Buffers b(size);
    DWORD s = GetPrivateProfileStringA(section, key, fallback, b.system.data(), size, file.c_str());
    DWORD o = Profile_getString(section, key, fallback, b.ours.data(), size, file.c_str());
    expectSame(label + " [" + named(section) + "] " + named(key) + " default \"" + named(fallback) + "\" size " +
                   std::to_string(size),
               size, s, o, b);
}

// Asks the same questions of the system and of the reader; `cuts` adds the
// buffers too small for the answer.
void compareAll(const std::string& file, const std::string& label, bool cuts)
{
    const char* sections[] = {"Main", "main", " MAIN ", "Other", "Spaced", " Spaced ", "Broken", "",
                              "\xdcn\xefk", "\xfcN\xcfK", "Missing", nullptr};
    const char* keys[] = {nullptr, "Home Page", " e-mail ", "Single", "Mixed", "Lone", "Twice", "Empty",
                          "NoEquals", "Dup", "Number", "Hex", "Neg", "Big", "Control", "Later", "Long", "x",
                          "[Broken", "top", "; comment line", "a", "k\xebY", "K\xcby", "missing"};
    for (const char* section : sections) {
        for (const char* key : keys) {
            compareString(file, label, section, key, "def", 1024);
            for (INT fallback : {7, -3}) {
                UINT s = GetPrivateProfileIntA(section ? section : "", key ? key : "", fallback, file.c_str());
                UINT o = Profile_getInt(section ? section : "", key ? key : "", fallback, file.c_str());
                EXPECT_EQ(s, o) << label << " int [" << named(section) << "] " << named(key);
            }
        }
        if (!section)
            continue;
        // Smaller buffers: Wine writes before or past them.
        for (DWORD size : {3u, 4u, 5u, 6u, 8u, 16u, 20u, 64u, 4096u}) {
            if (!cuts && size != 4096)
                continue;
            Buffers b(size);
            DWORD s = GetPrivateProfileSectionA(section, b.system.data(), size, file.c_str());
            DWORD o = Profile_getSection(section, b.ours.data(), size, file.c_str());
            expectSame(label + " section [" + section + "] size " + std::to_string(size), size, s, o, b);
        }
    }
    const DWORD sizes[] = {0, 1, 2, 3, 4, 5, 8, 13};
    if (cuts)
        for (const char* section : {"Main", "Other", "Spaced", static_cast<const char*>(nullptr)})
            for (const char* key : {static_cast<const char*>(nullptr), "Home Page", " e-mail ", "Twice", "Long", "Single"})
                for (DWORD size : sizes)
                    compareString(file, label, section, key, "def", size);
    // Defaults: the trailing blanks, quotes, a missing one, cut by the buffer.
    const char* defaults[] = {nullptr, "", "plain", "blanks   ", "   ", "\"quoted\"", "'q'", "\"", " lead"};
    for (const char* fallback : defaults)
        for (const char* section : {"Missing", "Main", "Empty section"})
            for (const char* key : {"missing", static_cast<const char*>(nullptr)})
                for (DWORD size : {1u, 2u, 3u, 4u, 6u, 7u, 64u})
                    if (cuts || size == 64)
                        compareString(file, label, section, key, fallback, size);
}

const std::string kFile = "; comment line\n"
                          "top=before any section\n"
                          "[Main]\n"
                          "Home Page = http://example.invalid/  \n"
                          " E-mail=  \"quoted value\"  \n"
                          "Single='single'\n"
                          "Mixed=\"abc'\n"
                          "Lone=\"\n"
                          "Twice=\"\"\n"
                          "Empty=\n"
                          "NoEquals\n"
                          "\n"
                          "Dup=first\n"
                          "DUP=second\n"
                          "Number=  42abc\n"
                          "Hex=0x1F\n"
                          "Neg=-17\n"
                          "Big=99999999999\n"
                          "\x0b Control =\tz\x1a\x1a\n"
                          "=nameless\n"
                          "=nameless again\n"
                          "  [Other]  trailing words\n"
                          "key=v1\n"
                          "Long=" + std::string(300, 'L') + "\n"
                          "[main]\n"
                          "Dup=third, in the second section\n"
                          "Later=only in the second section\n"
                          "[ Spaced ]\n"
                          "a=b\n"
                          "[\xdcn\xefk]\n"
                          "K\xcby=v\xe4lue\xa0\n"
                          "[Empty section]\n"
                          "[Broken\n"
                          "x=y\n";

TEST(ProfileReader, AnswersAsTheSystemDoes)
{
    std::string dir = FreshDir("profile-same");
    struct Case {
        const char* label;
        std::string text;
    } cases[] = {
        {"crlf", qortest::Lf2CrLf(kFile)},
        {"lf", kFile},
        {"utf8", "\xef\xbb\xbf[Main]\nDup=\xc3\xa9t\xc3\xa9\n"},
        {"empty", ""},
        {"headers only", "[A]\r\n[B]\r\n[]\r\n"},
        {"no final newline", "[Main]\r\nDup=last line"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string file = dir + "case" + std::to_string(n++) + ".ini";
        WriteFile(file, c.text);
        compareAll(file, c.label, n == 1);
    }
    compareAll(dir + "missing.ini", "missing file", true);
    compareAll(dir + "no such folder\\x.ini", "missing folder", true);
    compareAll(dir, "a folder", false);
}

// Wine's GetPrivateProfileSectionA writes before a buffer of no bytes and
// past one of one; the reader stays inside what it was given.
TEST(ProfileReader, StaysInsideSmallBuffers)
{
    std::string file = FreshDir("profile-small") + "s.ini";
    WriteFile(file, "[S]\r\nKey=value\r\n");
    for (DWORD size : {0u, 1u, 2u}) {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(Profile_getSection("S", buffer + 2, size, file.c_str()), 0u) << size;
        for (DWORD i = 0; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], i >= 2 && i < 2 + size ? '\0' : 'x') << "size " << size << " byte " << i;
    }
}

// A bare name lives in the Windows directory; any other is relative to the
// current directory.
TEST(ProfileReader, ResolvesNamesAsTheSystemDoes)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string bare = "QORPRTST.INI";
    WriteFile(std::string(windows) + "\\" + bare, "[Main]\r\nWhere=windows\r\n");
    std::string dir = FreshDir("profile-names");
    CreateDirectoryA((dir + "sub").c_str(), nullptr);
    WriteFile(dir + "QORPRTST.INI", "[Main]\r\nWhere=current\r\n");
    WriteFile(dir + "sub\\QORPRTST.INI", "[Main]\r\nWhere=sub\r\n");
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    SetCurrentDirectoryA(dir.c_str());
    for (const char* name : {"QORPRTST.INI", "qorprtst.ini", ".\\QORPRTST.INI", "sub\\QORPRTST.INI", "sub/QORPRTST.INI",
                             "nothere.ini"}) {
        char system[64], ours[64];
        DWORD s = GetPrivateProfileStringA("Main", "Where", "none", system, sizeof system, name);
        DWORD o = Profile_getString("Main", "Where", "none", ours, sizeof ours, name);
        EXPECT_EQ(s, o) << name;
        EXPECT_STREQ(system, ours) << name;
    }
    SetCurrentDirectoryA(before);
    DeleteFileA((std::string(windows) + "\\" + bare).c_str());
}

std::string valueOf(const std::string& file, const char* key = "Key")
{
    char value[64];
    Profile_getString("S", key, "gone", value, sizeof value, file.c_str());
    return value;
}

void setWritten(const std::string& file, FILETIME time)
{
    HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &time);
    CloseHandle(h);
}

// Now moved by `seconds`, on a whole second or off it.
FILETIME shifted(double seconds, bool wholeSecond)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG t = (((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime) + (LONGLONG)(seconds * 1e7);
    t = wholeSecond ? t - t % 10000000ull : t - t % 10000000ull + 1234567;
    return {(DWORD)t, (DWORD)(t >> 32)};
}

TEST(ProfileReader, SeesEveryChangeOfTheFile)
{
    std::string dir = FreshDir("profile-changes");
    const std::string file = dir + "s.ini";

    // Its own writes, of the same size within one second.
    WriteFile(file, "[S]\r\nKey=aaa\r\n");
    EXPECT_EQ(valueOf(file), "aaa");
    ASSERT_TRUE(Profile_writeString("S", "Key", "bbb", file.c_str()));
    EXPECT_EQ(valueOf(file), "bbb");
    ASSERT_TRUE(Profile_writeSection("S", "Key=ccc\0", file.c_str()));
    EXPECT_EQ(valueOf(file), "ccc");

    // Another process's write.
    qortest::RunHost("printf '[S]\\r\\nKey=from the shell\\r\\n' > " + qortest::ShellQuote(qortest::UnixPath(file)));
    EXPECT_EQ(valueOf(file), "from the shell");

    // A change of the same size whose timestamp did not move: a file read
    // within the step of its timestamp is read again. A time on a whole
    // second may count in steps of two seconds...
    WriteFile(file, "[S]\r\nKey=one\r\n");
    FILETIME coarse = shifted(0, true);
    setWritten(file, coarse);
    EXPECT_EQ(valueOf(file), "one");
    WriteFile(file, "[S]\r\nKey=two\r\n");
    setWritten(file, coarse);
    EXPECT_EQ(valueOf(file), "two");

    // ...a finer one in the ticks of a clock, long past after half a second
    // (and less than two): the copy answers while time and size stand, and a
    // change of either is read.
    WriteFile(file, "[S]\r\nKey=old\r\n");
    FILETIME fine = shifted(-0.5, false);
    setWritten(file, fine);
    EXPECT_EQ(valueOf(file), "old");
    WriteFile(file, "[S]\r\nKey=new\r\n");
    setWritten(file, fine);
    EXPECT_EQ(valueOf(file), "old") << "the copy was not used";
    WriteFile(file, "[S]\r\nKey=newer\r\n");
    setWritten(file, fine);
    EXPECT_EQ(valueOf(file), "newer");
    WriteFile(file, "[S]\r\nKey=later\r\n");
    EXPECT_EQ(valueOf(file), "later");

    // Deleted: the defaults; created again: its values.
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_EQ(valueOf(file), "gone");
    EXPECT_EQ(Profile_getInt("S", "Key", 5, file.c_str()), 5u);
    WriteFile(file, "[S]\r\nKey=back\r\n");
    EXPECT_EQ(valueOf(file), "back");
}

} // namespace

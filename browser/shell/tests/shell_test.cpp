// The browser shell's services and its check of the suite's libraries.
#include "helperdlls.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

// The access layer's clean-up calls, recorded in order.
static std::vector<std::string> g_cleanup;
// These definitions have external linkage, outside the anonymous namespace below, so the linker
// can bind calls from other translation units to them. Inside that namespace those calls would
// stay unresolved.
void Anchor_freeAll() { g_cleanup.push_back("anchors"); }
// The argument becomes part of the entry, so a call with 1 is recorded as "conversions 1" and a
// call with 0 would fail the comparison in the Cleanup test.
void Format_freeConversions(int all) { g_cleanup.push_back("conversions " + std::to_string(all)); }
void FileAccess_freeSuffixes() { g_cleanup.push_back("suffixes"); }
void StyleSheet_free() { g_cleanup.push_back("styles"); }
void Atom_freeAll() { g_cleanup.push_back("atoms"); }
void News_freeAll() { g_cleanup.push_back("news"); }

namespace {

using qortest::FixtureDir;

// One block is grown from 10 bytes to 100000 and then cut to 4, and its contents are compared
// after each step over the smaller of the two sizes, since the bytes beyond it are not carried
// over.
TEST(Winmem, BlocksKeepTheirContentsAndRefuseWhatIsNotTheirs)
{
    char* p = (char*)winmem_alloc(10);
    ASSERT_TRUE(p);
    // Exactly ten bytes are copied. The literal's terminating zero would be an eleventh and would
    // land past the end of the block.
    std::memcpy(p, "0123456789", 10);
    p = (char*)winmem_realloc(p, 100000);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    p = (char*)winmem_realloc(p, 4);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    winmem_free(p);

    unsigned char* z = (unsigned char*)winmem_allocZeroed(1000, 33);
    ASSERT_TRUE(z);
    // All 1000 * 33 = 33000 bytes are read. ASSERT ends the test at the first byte that is not
    // zero, where EXPECT could report thousands of them.
    for (int i = 0; i < 33000; ++i)
        ASSERT_EQ(z[i], 0) << i;
    winmem_free(z);

    // Kept to 32 bits, 0x10000 * 0x10000 is 0.
    EXPECT_EQ(winmem_allocZeroed(0x10000, 0x10000), nullptr);  // the product overflows 32 bits
    // This product wraps to 0xFFFFFFFE, which is not zero, so a check for a zero product alone
    // would not catch it. Both ways of wrapping have to give null.
    EXPECT_EQ(winmem_allocZeroed(0xFFFFFFFF, 2), nullptr);

    // The recorder is made before the refused calls, so a message box raised by one of them would
    // be in its list when the list is checked for emptiness at the end.
    qortest::FunnelRecorder boxes;
    winmem_free(nullptr);
    EXPECT_EQ(winmem_realloc(nullptr, 10), nullptr);
    // A block whose handle word is 0 is left alone.
    alignas(16) char fake[64] = {};
    // The pointer lies 16 bytes inside a zeroed array, so a header read from the 16 bytes in front
    // of it stays within the array and is 0. The alignment keeps the address a multiple of 16, as
    // a real block's may be.
    EXPECT_EQ(winmem_realloc(fake + 16, 10), nullptr);
    winmem_free(fake + 16);
    EXPECT_TRUE(boxes.boxes.empty());
}

// On success File_putChar gives back the byte as a value from 0 to 255 and on failure -1, so 0xFF
// must not come back sign-extended. File_putString gives 1 or -1, and an empty string counts as a
// success.
TEST(Files, EveryByteIsWrittenAndReported)
{
    std::string path = qortest::FreshDir("files") + "out.bin";
    HFILE file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(File_putChar(0xFF, file), 0xFF);
    EXPECT_EQ(File_putChar('A', file), 'A');
    EXPECT_EQ(File_putChar(0, file), 0);
    EXPECT_EQ(File_putString("text", file), 1);
    EXPECT_EQ(File_putString("", file), 1);
    // The file is closed before it is read back, so that the comparison sees the finished file and
    // the handle is not open beside the reader.
    _lclose(file);
    // The length 7 is given because the contents hold a zero byte, at which a plain C string would
    // end after two bytes. The literal is split after \xFF since the A that follows is itself a
    // hex digit and would be drawn into the escape.
    EXPECT_EQ(qortest::ReadFile(path), std::string("\xFF" "A\0text", 7));

    // The existing file is opened for reading, which makes the writes below fail without needing a
    // full disk or a bad handle.
    HFILE readOnly = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(readOnly, HFILE_ERROR);
    EXPECT_EQ(File_putChar(0xFF, readOnly), -1);
    EXPECT_EQ(File_putString("x", readOnly), -1);
    _lclose(readOnly);
}

// The result is exactly -1, 0 or 1, not just a sign. As signed bytes "\x80" is -128 and sorts
// before "a" (97), and "\xFF" is -1 and does so too; an unsigned comparison would turn both rows
// round. A length of 0 makes any two strings equal, and a length beyond both terminators does no
// harm.
TEST(Strings, CompareNAsSignedBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int n, result;
    } cases[] = {
        {"abc", "abd", 3, -1}, {"abd", "abc", 3, 1}, {"abc", "abd", 2, 0}, {"abc", "abc", 10, 0},
        {"ab", "abc", 3, -1},  {"abc", "ab", 3, 1},  {"x", "y", 0, 0},     {"\x80", "a", 1, -1},
        {"a", "\xFF", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str_farCompareN(c.a, c.b, c.n), c.result) << c.a << " " << c.b << " " << c.n;
}

TEST(Strings, ClampedFloat)
{
    struct Case {
        std::string text;
        float value;
    } cases[] = {
        {"abc", 0.0f}, {"0", 0.0f},          {"-5", 0.0f},     {"1e40", 0.0f}, {"2.5", 2.5f},
        {"1e-39", 0.0f}, {"nan", 0.0f},      {"inf", 0.0f},    {"", 0.0f},     {"3.4e38", 3.4e38f}, {"3.5e38", 0.0f},
        {"1.5 seconds", 1.5f}, {std::string(99, '0') + "7", 7.0f}, {std::string(100, '0') + "7", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseClampedFloat(c.text.c_str()), c.value) << c.text;
    // Null has its own check because the table holds std::string, which cannot be built from a
    // null pointer.
    EXPECT_EQ(ParseClampedFloat(nullptr), 0.0f);
}

TEST(Cleanup, RunsTheAccessLayersCleanUpInOrder)
{
    // The list is global and lives as long as the process, so entries from earlier calls have to
    // go before the order is compared.
    g_cleanup.clear();
    ModuleCleanup();
    std::vector<std::string> expected = {"anchors", "conversions 1", "suffixes", "styles", "atoms", "news"};
    // Comparing whole vectors also fails on a call that is left out, made twice or added, not just
    // on a wrong order.
    EXPECT_EQ(g_cleanup, expected);
}

// A frame for the services that need one.
class WithFrame : public testing::Test {
protected:
    // The handle is an invented number, not a window. It is there to be recognised as the owner of
    // a recorded box.
    static HWND window() { return (HWND)0x1234; }
    // The hooks are plain function pointers, so both functions are static and the texts they
    // collect have to be static as well.
    static void status(LPCSTR text) { texts.push_back(text); }
    void SetUp() override
    {
        // The static list outlives each fixture object, so the texts of the previous test are
        // dropped here.
        texts.clear();
        Shell_setFrameHooks(&hooks);
    }
    // The hooks are a member of the fixture, which is destroyed after this call. Taking them away
    // first leaves the shell with no pointer into a dead object.
    void TearDown() override { Shell_setFrameHooks(nullptr); }

    static inline std::vector<std::string> texts;
    ShellFrameHooks hooks{window, status};
};

TEST_F(WithFrame, StatusTextGoesToPaneZero)
{
    Status_setText("Loading");
    // A null text reaches the hook as an empty string, so the hook can build a std::string from it
    // without a check of its own.
    Status_setText(nullptr);
    Status_setTextId(1005);
    std::vector<std::string> expected = {"Loading", "", "Ready"};
    EXPECT_EQ(texts, expected);
    // Without hooks the call has to return quietly: the count stays at the three texts collected
    // before.
    Shell_setFrameHooks(nullptr);
    Status_setText("nobody sees this");
    EXPECT_EQ(texts.size(), 3u);
}

// Each string yields a caption and a text. Row 1003 expects a bar inside the text, so the text
// must not be cut again at it. A string without a caption of its own gets "QOR Vindel", and 4242,
// an id with no string, gets its number as the text.
TEST_F(WithFrame, ErrorBoxSplitsCaptionAndText)
{
    struct Case {
        UINT id;
        const char* caption;
        const char* text;
    } cases[] = {
        {1001, "Cap", "Text body"},
        {1002, "QOR Vindel", "Default caption text"},
        {1003, "A", "B|C"},
        {1004, "QOR Vindel", "Plain text"},
        {4242, "QOR Vindel", "Error Number 4242"},
    };
    qortest::FunnelRecorder boxes;
    for (const Case& c : cases)
        ErrorBox_show(c.id);
    // The count is asserted before the loop, because indexing a shorter list would read past its
    // end.
    ASSERT_EQ(boxes.boxes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(boxes.boxes[i].caption, cases[i].caption) << cases[i].id;
        EXPECT_EQ(boxes.boxes[i].text, cases[i].text) << cases[i].id;
        EXPECT_EQ(boxes.boxes[i].owner, window());
        EXPECT_EQ(boxes.boxes[i].type, (UINT)(MB_OK | MB_ICONEXCLAMATION));
    }
    // The second argument is simply handed back, so a caller can report an error and return its
    // failure code in one statement.
    EXPECT_EQ(ErrorBox_showId(1004, -7), -7);
    ErrorBox_showIdFar(1004, 1, 2);
    // Five boxes from the table and one from each of the two calls above make seven.
    EXPECT_EQ(boxes.boxes.size(), 7u);

    Shell_setFrameHooks(nullptr);
    ErrorBox_show(1001);
    EXPECT_EQ(boxes.boxes.size(), 7u);
}

TEST(RunCommand, FailuresAreReportedWithTheirTextAndTheCommandInTheCaption)
{
    qortest::FunnelRecorder boxes;
    // With run set the command is really tried, so the failure code comes from the system. Further
    // down run is cleared and execResult supplies the code instead.
    boxes.run = true;
    EXPECT_FALSE(RunCommand("C:\\no\\such\\program.exe"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Command \"C:\\no\\such\\program.exe\" failed");
    // For a path whose folders are missing too, the system may report either the file or the path
    // as not found, so both texts are accepted.
    EXPECT_TRUE(boxes.boxes[0].text == "Executable not found." || boxes.boxes[0].text == "Path not found.")
        << boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].type, (UINT)(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);

    EXPECT_FALSE(RunCommand("nosuchprogram.exe"));
    EXPECT_EQ(boxes.boxes[1].text, "Executable not found.");

    // A code without a text: an empty text. A command too long for the caption: cut.
    boxes.run = false;
    boxes.execResult = 4;
    std::string longCommand(400, 'c');
    EXPECT_FALSE(RunCommand(longCommand.c_str()));
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].text, "");
    // The full caption would be 9 + 400 + 8 = 417 characters. It is cut to 255, inside the run of
    // c's, so the closing quote and "failed" are lost while the beginning stays whole.
    EXPECT_EQ(boxes.boxes[2].caption.size(), 255u);
    EXPECT_EQ(boxes.boxes[2].caption.substr(0, 10), "Command \"c");
}

TEST(RunCommand, StartsARealProgram)
{
    // The program is given this path and is expected to create the file, which shows that it ran
    // and received its argument.
    std::string marker = qortest::FreshDir("run") + "started";
    qortest::FunnelRecorder boxes;
    boxes.run = true;
    std::string command = FixtureDir() + "TOUCH.EXE " + marker;
    EXPECT_TRUE(RunCommand(command.c_str()));
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(boxes.commands.size(), 1u);
    EXPECT_EQ(boxes.commands[0], command);
    bool seen = false;
    // The started program runs on its own after RunCommand returns, so the file is polled for: up
    // to 100 tries with 50 ms between them, about five seconds, ending as soon as it is seen.
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!seen)
            Sleep(50);
    }
    EXPECT_TRUE(seen);
}

class HelperDlls : public testing::Test {
protected:
    // Puts a folder on the process's library search path. The cookie must be kept, since
    // RemoveDllDirectory needs it to take the folder off again. The path is widened character by
    // character, which holds for ASCII names.
    static DLL_DIRECTORY_COOKIE add(const std::string& dir)
    {
        std::wstring wide(dir.begin(), dir.end());
        return AddDllDirectory(wide.c_str());
    }
    static HINSTANCE module(const char* name)
    {
        // Loaded as a data file, the module gives access to its resources without its start-up
        // code being run or its imports resolved.
        return (HINSTANCE)LoadLibraryExA((qortest::ProgramDir() + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
};

TEST_F(HelperDlls, TheBrowsersOwnListAgainstTheRealStandIn)
{
    // The test program carries the browser's list: ZTCOMDLG.DLL 1.4.
    HINSTANCE self = GetModuleHandleA(nullptr);
    qortest::FunnelRecorder boxes;
    // Without the installed suite on the search path it cannot be loaded.
    EXPECT_FALSE(CheckHelperDlls(self, nullptr));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // With no caption passed, the library's own name heads the box. The next test passes one and
    // finds it on every box.
    EXPECT_EQ(boxes.boxes[0].caption, "ZTCOMDLG.DLL");
    EXPECT_EQ(boxes.boxes[0].text, "ZTCOMDLG.DLL.\n\nOne or more dynamic link libraries (DLLs) are too old to be "
                                   "used with this application.");
    EXPECT_EQ(boxes.boxes[0].type, (UINT)(MB_SYSTEMMODAL | MB_ICONINFORMATION));
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);

    DLL_DIRECTORY_COOKIE dist = add(qortest::WinPath(qortest::Env("QOR_DIST_DIR")));
    ASSERT_TRUE(dist);
    EXPECT_TRUE(CheckHelperDlls(self, nullptr));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The folder comes off again because the search path belongs to the whole process, and the
    // first half of this test depends on the suite not being found.
    RemoveDllDirectory(dist);
}

TEST_F(HelperDlls, EachFailingLibraryGetsItsBoxNamedAsTheListGivesIt)
{
    DLL_DIRECTORY_COOKIE fixtures = add(FixtureDir());
    qortest::FunnelRecorder boxes;
    // One call goes through the complete list: a library that fails gets its box and the check
    // moves on, so six boxes come back in list order together with a single false.
    EXPECT_FALSE(CheckHelperDlls(module("VDLFAIL.DLL"), "QOR Vindel"));
    const std::string old = "One or more dynamic link libraries (DLLs) are too old to be used with this application.";
    const std::string young = "One or more dynamic link libraries (DLLs) are too new to be used with this application.";
    // Old, new, no interval, no version, missing, not a library; the good one passes.
    struct Expected {
        const char* name;
        const std::string* text;
    } expected[] = {{"LIBOLD.DLL", &old},   {"LIBNEW.DLL", &young}, {"LIBNOIV.DLL", &old},
                    {"LIBNOVER.DLL", &old}, {"NOSUCH.DLL", &old},   {"NOTADLL.DLL", &old}};
    ASSERT_EQ(boxes.boxes.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(boxes.boxes[i].text, std::string(expected[i].name) + ".\n\n" + *expected[i].text);
        EXPECT_EQ(boxes.boxes[i].caption, "QOR Vindel");
    }
    // Passing, malformed and missing lists.
    auto list = [](const char* name) {
        return (HINSTANCE)LoadLibraryExA((FixtureDir() + "lists\\" + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    };
    // None of these four calls adds a box. The two that return false do so silently, so for such a
    // list the result is the only sign of failure.
    EXPECT_TRUE(CheckHelperDlls(list("LISTPASS.DLL"), nullptr));
    EXPECT_TRUE(CheckHelperDlls(list("LISTEMPT.DLL"), nullptr));
    EXPECT_FALSE(CheckHelperDlls(list("LISTFMT2.DLL"), nullptr));
    EXPECT_FALSE(CheckHelperDlls(list("LISTNONE.DLL"), nullptr));
    EXPECT_EQ(boxes.boxes.size(), 6u);
    RemoveDllDirectory(fixtures);
}

} // namespace

// The pages installed with the browser link to one another by local names;
// the local-file rule opens no name whose last part is longer than 12
// characters, so every such link must name a short file that is there.
TEST(WelcomePages, EveryLocalLinkNamesAnInstalledFileTheBrowserOpens)
{
    std::string dir = qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\html\\";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*.htm").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int links = 0;
    // FindFirstFileA has already filled in the first page, so the body runs once before
    // FindNextFileA is asked for another.
    do {
        FILE* f = fopen((dir + found.cFileName).c_str(), "rb");
        ASSERT_TRUE(f) << found.cFileName;
        std::string page;
        char block[4096];
        // The read ends when fread gives 0. Appending by count keeps a short last block exact and
        // lets zero bytes through.
        for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;)
            page.append(block, n);
        fclose(f);
        // The search runs in an upper-case copy so that attribute names match in either case. The
        // copy has the same length, so offsets found in it are valid in the page, from which the
        // target is taken in its own case.
        std::string upper = page;
        for (char& c : upper)
            c = (char)toupper((unsigned char)c);
        for (const char* attr : {"HREF=\"", "SRC=\""}) {
            for (size_t at = upper.find(attr); at != std::string::npos; at = upper.find(attr, at + 1)) {
                size_t begin = at + strlen(attr), end = page.find('"', begin);
                ASSERT_NE(end, std::string::npos);
                std::string target = page.substr(begin, end - begin);
                // A fragment is dropped first: "A.HTM#top" becomes "A.HTM". A link within the
                // page, such as "#top", becomes empty and is skipped along with targets that
                // contain a colon, as an address with a scheme does.
                target = target.substr(0, target.find('#'));
                if (target.empty() || target.find(':') != std::string::npos)
                    continue;
                ++links;
                EXPECT_LE(target.size(), 12u) << found.cFileName << " links to " << target;
                EXPECT_NE(GetFileAttributesA((dir + target).c_str()), INVALID_FILE_ATTRIBUTES)
                    << found.cFileName << " links to " << target;
            }
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Without this the test would also pass if the search for attributes stopped matching and no
    // link was checked at all.
    EXPECT_GT(links, 0);
}

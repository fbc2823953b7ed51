// Language modules, their strings and the help path, with the modules the build makes.
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qortest::FixtureDir;

// One key of QORWIN.INI for the length of a test.
class IniKey {
public:
    // Only the pointers to section and key are kept, so both must outlive the object, as string
    // literals do. The value is used up here and may be a temporary.
    IniKey(const char* section, const char* key, const std::string& value) : section_(section), key_(key)
    {
        WritePrivateProfileStringA(section, key, value.c_str(), QORWIN_INI);
    }
    // A null value deletes the key, so the next test starts without it.
    ~IniKey() { WritePrivateProfileStringA(section_, key_, nullptr, QORWIN_INI); }

private:
    const char* section_;
    const char* key_;
};

// A module loaded for its file name and resources.
struct Module {
    // Null when the load failed, in which case the destructor frees nothing. A Module is not to be
    // copied, since both copies would free the same handle.
    HMODULE handle;
    explicit Module(const std::string& path) : handle(LoadLibraryA(path.c_str())) {}
    ~Module()
    {
        if (handle)
            FreeLibrary(handle);
    }
    operator HINSTANCE() const { return handle; }
};

// Returns the language module name for the module at `path`. The buffer is filled with x
// beforehand, so a terminator in the wrong place shows up in the result. `size` must not exceed
// the 144 bytes of the buffer.
std::string nameOf(const std::string& path, int size = 144)
{
    Module m(path);
    EXPECT_TRUE(m.handle) << path;
    char buffer[144];
    std::memset(buffer, 'x', sizeof buffer);
    NLSGetLibraryName(m, buffer, size);
    return buffer;
}

TEST(LanguageModuleName, FollowsTheNamingRule)
{
    // Names shorter than eight characters are filled up from RES: ZTFTP takes all three letters,
    // QORUUE takes RE and QORMAIL takes R. With eight characters the last one that is not an R is
    // replaced, so ENCLOSWN becomes ENCLOSWR. Longer names stay as they are.
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"ZTFTP.DLL", "ZTFTPRES.NLS"},
        {"QORUUE.DLL", "QORUUERE.NLS"},
        {"QORMAIL.DLL", "QORMAILR.NLS"},
        {"ENCLOSWN.DLL", "ENCLOSWR.NLS"},
        {"ABCDEFRR.DLL", "ABCDERRR.NLS"},  // trailing R's stay, the one before becomes R
        {"RRRRRRRR.DLL", "RRRRRRRR.NLS"},
        {"LONGERNAME9.DLL", "LONGERNAME9.NLS"},
        {"CUSTOM.DLL", "SPECIAL.NLS"},     // string 19500 wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(FixtureDir() + "names\\" + c.file), c.name) << c.file;
}

TEST(LanguageModuleName, IsCutToTheBuffer)
{
    // The five bytes include the terminator, which leaves four characters.
    EXPECT_EQ(nameOf(FixtureDir() + "names\\ZTFTP.DLL", 5), "ZTFT");
}

class LanguageModule : public testing::Test {
protected:
    // Runs even after a failed ASSERT, so a language directory never leaks into the next test.
    void TearDown() override
    {
        WritePrivateProfileStringA("Language", "Directory", nullptr, QORWIN_INI);
    }
    std::string title(HINSTANCE module)
    {
        // Starts empty, so a module without the title gives an empty string.
        char text[256] = "";
        LoadStringA(module, IDS_NLS_APPTITLE, text, sizeof text);
        return text;
    }
};

TEST_F(LanguageModule, LoadsFromEnglishBesideTheProgram)
{
    Module program(FixtureDir() + "prog\\NLSPROG.DLL");
    HINSTANCE module = NLSLoadLibrary(program);
    ASSERT_TRUE(NLSIsLoaded(module));
    EXPECT_EQ(title(module), "Fixture English");
    // This string is a copy owned by the caller and goes back through NLSFreeString, unlike the
    // ring texts of NLSGetString.
    LPSTR settings = NLSLoadString(module, IDS_NLS_SETTINGSFILE);
    ASSERT_TRUE(settings);
    EXPECT_STREQ(settings, "fixture.ini");
    NLSFreeString(settings);
    NLSFreeLibrary(module);
}

TEST_F(LanguageModule, LanguageDirectoryWinsAndNothingElseIsTried)
{
    Module program(FixtureDir() + "prog\\NLSPROG.DLL");
    {
        IniKey key("Language", "Directory", FixtureDir() + "otherlang");
        HINSTANCE module = NLSLoadLibrary(program);
        ASSERT_TRUE(NLSIsLoaded(module));
        EXPECT_EQ(title(module), "Fixture Other");
        NLSFreeLibrary(module);
    }
    // One directory is written with a trailing backslash and one without, so both spellings are
    // covered.
    for (const char* dir : {"emptylang\\", "badlang"}) {
        // The english module beside the program is not tried.
        IniKey key("Language", "Directory", FixtureDir() + dir);
        HINSTANCE module = NLSLoadLibrary(program);
        EXPECT_FALSE(NLSIsLoaded(module)) << dir;
        // Called for the failed load as well, as a program would at its end.
        NLSFreeLibrary(module);
    }
}

TEST_F(LanguageModule, BareNameIsFoundOnThePathButNeverInTheCurrentDirectory)
{
    // PATH belongs to the whole process. It is saved here and put back before the second half, so
    // that the appdir folder cannot supply the module there.
    std::string path = qortest::Env("PATH");
    SetEnvironmentVariableA("PATH", (path + ";" + FixtureDir() + "appdir").c_str());
    {
        Module program(FixtureDir() + "prog2\\FALLBACK.DLL");
        HINSTANCE module = NLSLoadLibrary(program);
        ASSERT_TRUE(NLSIsLoaded(module));
        EXPECT_EQ(title(module), "Fixture Other");
        NLSFreeLibrary(module);
    }
    SetEnvironmentVariableA("PATH", path.c_str());

    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA((FixtureDir() + "cwd").c_str());
    Module program(FixtureDir() + "prog3\\CWDONLY.DLL");
    HINSTANCE module = NLSLoadLibrary(program);
    EXPECT_FALSE(NLSIsLoaded(module));
    NLSFreeLibrary(module);
    SetCurrentDirectoryA(previous);
}

TEST_F(LanguageModule, SettingsFileMissingOrWithEndlessLines)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string ini = std::string(windows) + "\\" + QORWIN_INI;
    // The test deletes and rewrites the real settings file in the Windows directory, so its
    // content is kept here and restored at the end.
    std::string saved = qortest::ReadFile(ini);
    Module program(FixtureDir() + "prog\\NLSPROG.DLL");

    DeleteFileA(ini.c_str());
    HINSTANCE module = NLSLoadLibrary(program);
    EXPECT_EQ(title(module), "Fixture English");
    NLSFreeLibrary(module);

    // A directory line far longer than any buffer: read cut, so it names no directory.
    qortest::WriteFile(ini, "[Language]\r\nDirectory=" + std::string(100000, 'D') + "\r\n" +
                                std::string(50000, 'x') + "\r\n");
    module = NLSLoadLibrary(program);
    EXPECT_FALSE(NLSIsLoaded(module));
    NLSFreeLibrary(module);

    // An empty copy is taken as no file, so the file is removed instead of being left behind
    // empty.
    if (saved.empty())
        DeleteFileA(ini.c_str());
    else
        qortest::WriteFile(ini, saved);
}

TEST(Strings, MissingOrEmptyGivesNoCopyAndAnEmptyRingText)
{
    Module english(FixtureDir() + "prog\\english\\NLSPROGR.NLS");
    // The two calls report a missing string differently: null from the one that allocates, an
    // empty text from the ring, which can be used without a null check.
    EXPECT_EQ(NLSLoadString(english, 4242), nullptr);
    EXPECT_STREQ(NLSGetString(english, 4242), "");
    // A module that failed to load has no strings.
    EXPECT_EQ(NLSLoadString((HINSTANCE)2, 23000), nullptr);
    EXPECT_STREQ(NLSGetString((HINSTANCE)2, 23000), "");
    LPSTR copy = NLSLoadString(english, 104);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy, "short");
    NLSFreeString(copy);
}

TEST(Strings, RingKeepsTheThreeMostRecent)
{
    Module english(FixtureDir() + "prog\\english\\NLSPROGR.NLS");
    // Each of these fills the 256 bytes a ring slot may take.
    LPSTR a = NLSGetString(english, 100);
    LPSTR b = NLSGetString(english, 101);
    LPSTR c = NLSGetString(english, 102);
    EXPECT_EQ(std::strlen(a), 255u);
    EXPECT_EQ(a[0], 'A');
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(c[0], 'C');
    EXPECT_EQ(std::string(a), std::string(255, 'A'));
    // With the fourth text the first is no longer among the three most recent, so `a` must not be
    // read from here on, while `b` and `c` still have to stand.
    LPSTR d = NLSGetString(english, 103);
    EXPECT_EQ(d[0], 'D');
    EXPECT_EQ(std::string(b).substr(0, 4), "BBBB");
    EXPECT_EQ(std::string(c).substr(0, 4), "CCCC");
    // Short strings pack behind one another.
    LPSTR s1 = NLSGetString(english, 104);
    LPSTR s2 = NLSGetString(english, 104);
    // "short" takes five characters and a terminator, so the next text begins 6 bytes on. Asking
    // for the same string again makes a new copy.
    EXPECT_EQ(s2, s1 + 6);
}

TEST(HelpPath, LanguageModuleDirectoryElseTheProgramsOwn)
{
    Module program(FixtureDir() + "prog\\NLSPROG.DLL");
    char path[MAX_PATH * 2];

    // Not bound: the program's own path with .HLP; no such file, so only its name is copied.
    int length = NLSGetHelpPath(program, path, sizeof path);
    // The length is that of the full path even when only the bare name is copied, so it can be
    // greater than the length of the text in the buffer.
    EXPECT_EQ(length, (int)(FixtureDir() + "prog\\NLSPROG.HLP").size());
    EXPECT_STREQ(path, "NLSPROG.HLP");

    // From here on the loaded language module decides the directory, so the help file is looked
    // for beside it in english.
    HINSTANCE module = NLSLoadLibrary(program);
    ASSERT_TRUE(NLSIsLoaded(module));
    std::string help = FixtureDir() + "prog\\english\\NLSPROG.HLP";
    // A file left by a run that stopped early would make the full path appear here.
    DeleteFileA(help.c_str());
    length = NLSGetHelpPath(program, path, sizeof path);
    EXPECT_STREQ(path, "NLSPROG.HLP");
    EXPECT_EQ(length, (int)help.size());

    qortest::WriteFile(help, "help");
    length = NLSGetHelpPath(program, path, sizeof path);
    EXPECT_EQ(path, help);

    // Too small a buffer: -1 and the buffer untouched.
    char small[8] = "keep";
    // Even the bare name NLSPROG.HLP needs 12 bytes with its terminator, so nothing fits into 8.
    EXPECT_EQ(NLSGetHelpPath(program, small, sizeof small), -1);
    EXPECT_STREQ(small, "keep");

    qortest::FunnelRecorder recorder;
    // NLSWinHelp must arrive at the same path as NLSGetHelpPath. The recorder catches the file
    // name it asks for.
    EXPECT_TRUE(NLSWinHelp(nullptr, program, HELP_INDEX, 0));
    ASSERT_EQ(recorder.helpFiles.size(), 1u);
    EXPECT_EQ(recorder.helpFiles[0], help);

    NLSFreeLibrary(module);
    DeleteFileA(help.c_str());
}

TEST_F(LanguageModule, DeepInstallDirectoryStillLoads)
{
    // Deeper than the 143 characters the module name was once read with, yet
    // within MAX_PATH for the files below it, wherever the build tree lies.
    std::string dir = qortest::FreshDir("deep");
    // Each turn adds one level, and CreateDirectoryA makes only one level at a time. From 100
    // characters the path grows by 30 letters and a backslash to 131, 162 and 193, then by 7
    // letters and a backslash to 201. The letter changes with each level.
    for (char c = 'a'; dir.size() < 200; ++c) {
        dir += std::string(dir.size() < 170 ? 30 : 200 - dir.size(), c) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    ASSERT_GT(dir.size(), 143u);
    CreateDirectoryA((dir + "english").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((FixtureDir() + "prog\\NLSPROG.DLL").c_str(), (dir + "NLSPROG.DLL").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((FixtureDir() + "prog\\english\\NLSPROGR.NLS").c_str(),
                          (dir + "english\\NLSPROGR.NLS").c_str(), FALSE));
    Module program(dir + "NLSPROG.DLL");
    ASSERT_TRUE(program.handle);
    HINSTANCE module = NLSLoadLibrary(program);
    ASSERT_TRUE(NLSIsLoaded(module));
    EXPECT_EQ(title(module), "Fixture English");
    char path[MAX_PATH];
    // No help file exists here, so the buffer gets only the name, and the length shows that the
    // deep path was put together uncut.
    EXPECT_EQ(NLSGetHelpPath(program, path, sizeof path), (int)(dir + "english\\NLSPROG.HLP").size());
    NLSFreeLibrary(module);
}

} // namespace

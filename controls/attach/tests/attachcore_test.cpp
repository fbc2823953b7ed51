// What the attachment window decides without a window: titles, extensions,
// programs from the registration database and WIN.INI, the grid and scrolling.
#include "attachcore.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The title is in lower case and cut to 12 characters, while extension and dot are taken from the
// full name with its case kept. report_final.docx shows no extension in its title and still has
// docx.
TEST(AttachNames, TitleExtensionAndDotComeFromTheWholeName)
{
    // dot is separate from the extension because a name can have a dot and no extension: "..." has
    // one, "readme" has not, and both give an empty extension.
    struct Case {
        const char* path;
        const char* title;
        const char* extension;
        bool dot;
    } cases[] = {
        {"C:\\MAIL\\NOTES.TXT", "notes.txt", "TXT", true},
        {"C:\\mail\\readme", "readme", "", false},
        // A long name keeps its extension and its dot though its title is cut.
        {"C:\\docs\\report_final.docx", "report_final", "docx", true},
        {"C:\\docs\\archive.tar.gz", "archive.tar.", "gz", true},
        {"D:relative.qortest", "relative.qor", "qortest", true},
        {"Z:/unix/style.Doc", "style.doc", "Doc", true},
        {"C:\\x\\...", "...", "", true},
        {"C:\\x\\", "", "", false},
        {"C:\\x\\\xC4RGER.TXT", "\xE4rger.txt", "TXT", true},  // code page 1252
    };
    for (const Case& c : cases) {
        // The name begins after the last backslash, slash or colon, so D:relative.qortest without
        // any slash is split as well.
        std::string name = attach::FileName(c.path);
        EXPECT_EQ(attach::Title(c.path), c.title) << c.path;
        EXPECT_EQ(attach::Extension(name), c.extension) << c.path;
        EXPECT_EQ(attach::HasDot(name), c.dot) << c.path;
    }
    // An extension of 200 letters comes back whole; the title keeps the a, the dot and ten
    // letters.
    std::string longExtension(200, 'x');
    EXPECT_EQ(attach::Extension("a." + longExtension), longExtension);
    EXPECT_EQ(attach::Title("C:\\a." + longExtension), "a.xxxxxxxxxx");

    // The comparison ignores case and takes the whole extension: neither the beginning ex nor the
    // longer exe1 counts as a program.
    for (const char* program : {"exe", "COM", "bat", "Cmd", "pif", "scr"})
        EXPECT_TRUE(attach::IsProgramExtension(program)) << program;
    for (const char* other : {"", "txt", "exe1", "ex", "qortest"})
        EXPECT_FALSE(attach::IsProgramExtension(other)) << other;
}

// Covers the two notations a program can be registered in, and the command line built from the
// result.
TEST(AttachPrograms, FromOpenCommandsAndExtensionsValues)
{
    // Set for the commands with %QOR_APPDIR%, which has to be expanded while %1 is left alone.
    SetEnvironmentVariableA("QOR_APPDIR", "C:\\Apps");
    struct Case {
        const char* command;
        const char* program;
    } commands[] = {
        {"\"C:\\Program Files\\App\\app.exe\" \"%1\"", "C:\\Program Files\\App\\app.exe"},
        {"notepad.exe %1", "notepad.exe"},
        {"C:\\WINDOWS\\WRITE.EXE", "C:\\WINDOWS\\WRITE.EXE"},
        {"  \"C:\\a b\\c.exe\"", "C:\\a b\\c.exe"},
        {"\"C:\\unterminated quote\\x.exe", "C:\\unterminated quote\\x.exe"},
        {"%QOR_APPDIR%\\view.exe /p %1", "C:\\Apps\\view.exe"},
        {"\"%QOR_APPDIR%\\My View.exe\" %1", "C:\\Apps\\My View.exe"},
        {"\"%1\" %*", ""},  // the file runs itself
        {"%1", ""},
        {"", ""},
        {"   ", ""},
    };
    // A quoted program ends at the closing quote, or at the end if there is none; an unquoted one
    // ends at the first blank. An empty result means that no separate program is named.
    for (const Case& c : commands)
        EXPECT_EQ(attach::ProgramFromCommand(c.command), c.program) << c.command;
    SetEnvironmentVariableA("QOR_APPDIR", nullptr);

    Case values[] = {
        {"notepad.exe ^.txt", "notepad.exe"},
        {"pbrush.exe^.bmp", "pbrush.exe"},
        {"C:\\TOOLS\\VIEW.EXE", "C:\\TOOLS\\VIEW.EXE"},
        {"^", ""},
        {"^.txt", ""},
        {"", ""},
    };
    // The program ends at the caret, and blanks before it are dropped; the caret may also follow
    // without one.
    for (const Case& c : values)
        EXPECT_EQ(attach::ProgramFromExtensionsValue(c.command), c.program) << c.command;

    // Paths with blanks stay whole on the command line.
    EXPECT_EQ(attach::OpenCommandLine("C:\\Program Files\\App\\app.exe", "C:\\My Mail\\a b.txt"),
              "\"C:\\Program Files\\App\\app.exe\" \"C:\\My Mail\\a b.txt\"");
    // Without a program the file itself is what gets run, again in quotes.
    EXPECT_EQ(attach::OpenCommandLine("", "C:\\My Mail\\setup.exe"), "\"C:\\My Mail\\setup.exe\"");

    EXPECT_EQ(attach::FormatText("Cannot open file %s.", "C:\\100%\\a.txt"), "Cannot open file C:\\100%\\a.txt.");
    // The inserted text must not be read as a format again, or a percent sign in a file name would
    // be taken for a placeholder.
    EXPECT_EQ(attach::FormatText("%s is a program. Run it?", "%s%n"), "%s%n is a program. Run it?");
    EXPECT_EQ(attach::FormatNumber("Cannot start the program (error %d).", 2), "Cannot start the program (error 2).");
}

// File types of the registration database and WIN.INI entries, for one test.
class Associations : public testing::Test {
protected:
    // The keys and the WIN.INI entries are kept by the system beyond the test, so they are removed
    // by name.
    void TearDown() override
    {
        for (const char* key : {".qorcore1", ".qorcore2", ".qorcore3", ".qorcore4", "QorCore.One", "QorCore.Two",
                                "QorCore.Three"})
            RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        // A null value deletes the entry instead of emptying it.
        WriteProfileStringA("Extensions", "qorcore5", nullptr);
        WriteProfileStringA("Extensions", "qorcore6", nullptr);
        WriteProfileStringA("Extensions", "qorcore4", nullptr);
        SetEnvironmentVariableA("QOR_CORE_DIR", nullptr);
    }
    // Writes the key's default value and creates the keys above it as needed. type and nul allow
    // values stored in ways that a reader of strings has to cope with.
    static void set(const std::string& key, const std::string& value, DWORD type = REG_SZ, bool nul = true)
    {
        HKEY handle;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        // Without nul the stored size leaves the terminator out, so the code under test has to go
        // by the size and not search for an end.
        RegSetValueExA(handle, nullptr, 0, type, (const BYTE*)value.c_str(), (DWORD)value.size() + (nul ? 1 : 0));
        RegCloseKey(handle);
    }
};

// Each extension takes a different way through the lookup: registration database first, then
// WIN.INI, then nothing.
TEST_F(Associations, RegistrationDatabaseThenWinIni)
{
    // The blank is deliberate. The unquoted command of qorcore2 still yields C:\Core Dir\two.exe,
    // so it must be cut at its first blank before the variable is expanded; the other way round
    // would leave C:\Core.
    SetEnvironmentVariableA("QOR_CORE_DIR", "C:\\Core Dir");
    set(".qorcore1", "QorCore.One");
    set("QorCore.One\\shell\\open\\command", "\"C:\\Program Files\\Viewer\\viewer.exe\" \"%1\"");
    // Without a terminating NUL, and a command in environment strings.
    set(".qorcore2", "QorCore.Two", REG_SZ, false);
    set("QorCore.Two\\shell\\open\\command", "%QOR_CORE_DIR%\\two.exe %1", REG_EXPAND_SZ, false);
    // An empty file type names the extension's own key.
    set(".qorcore3", "");
    set(".qorcore3\\shell\\open\\command", std::string(300, 'p') + ".exe %1");
    // A type without a command falls back to WIN.INI.
    set(".qorcore4", "QorCore.Three");
    WriteProfileStringA("Extensions", "qorcore4", "four.exe ^.qorcore4");
    WriteProfileStringA("Extensions", "qorcore5", "C:\\TOOLS\\FIVE.EXE ^.qorcore5");
    WriteProfileStringA("Extensions", "qorcore6", "^");

    struct Case {
        const char* extension;
        std::string program;
    } cases[] = {
        {"qorcore1", "C:\\Program Files\\Viewer\\viewer.exe"},
        {"QORCORE1", "C:\\Program Files\\Viewer\\viewer.exe"},
        {"qorcore2", "C:\\Core Dir\\two.exe"},
        {"qorcore3", std::string(300, 'p') + ".exe"},
        {"qorcore4", "four.exe"},
        {"qorcore5", "C:\\TOOLS\\FIVE.EXE"},
        {"qorcore6", ""},
        {"qornothing", ""},
        {"", ""},
        {std::string(200, 'x').c_str(), ""},
    };
    // Extensions are passed without their dot, and case does not matter. The program of qorcore3
    // has 304 characters, more than MAX_PATH, and must not be cut.
    for (const Case& c : cases)
        EXPECT_EQ(attach::AssociatedProgram(c.extension), c.program) << c.extension;
}

TEST(AttachGrid, RowsAndNextPositions)
{
    // Left edge, top edge and row height, in pixels: a half, a quarter and the whole of a spacing
    // of 75.
    const attach::Grid grid{37, 18, 75};
    // Room for another icon of the same width: to its right; else a new row.
    EXPECT_EQ(attach::NextPosition(grid, {37, 18}, 32, 300).x, 37 + 32 + 6);
    POINT wrap = attach::NextPosition(grid, {200, 18}, 60, 300);  // 200 + 126 > 300
    EXPECT_EQ(wrap.x, 37);
    EXPECT_EQ(wrap.y, 18 + 75);
    // Reaching the right edge exactly still counts as fitting. The new x is 200 + 47 + 6 = 253.
    POINT fits = attach::NextPosition(grid, {200, 18}, 47, 300);  // 200 + 100 = 300
    EXPECT_EQ(fits.x, 253);
    EXPECT_EQ(fits.y, 18);

    // Without icons there are no rows, whatever the position says; otherwise the row is (y - 18) /
    // 75 + 1, so 93 gives 2.
    EXPECT_EQ(attach::RowsHolding(grid, false, 0), 0);
    EXPECT_EQ(attach::RowsHolding(grid, true, 18), 1);
    EXPECT_EQ(attach::RowsHolding(grid, true, 18 + 75), 2);
    EXPECT_EQ(attach::RowsHolding(grid, true, 18 + 499 * 75), 500);
}

// Positions are thousandths of the height of all rows, so four rows make 300 pixels and 500 rows
// 37 500.
TEST(AttachGrid, ScrollModelFrom0To1000)
{
    const attach::Grid grid{37, 18, 75};
    using attach::Scroll;
    // thumb matters for the Thumb action alone. A line of 10 pixels in 37 500 would round to 0 and
    // is raised to 1, and with no rows the position stays as it was.
    struct Case {
        int rows, position;
        Scroll action;
        int thumb, next;
    } cases[] = {
        {4, 0, Scroll::LineDown, 0, 33},     // 10 px of 300
        {4, 0, Scroll::PageDown, 0, 250},    // one row of four
        {4, 900, Scroll::PageDown, 0, 1000}, // clamped
        {4, 20, Scroll::LineUp, 0, 0},
        {4, 500, Scroll::Top, 0, 0},
        {4, 500, Scroll::Bottom, 0, 1000},
        {4, 0, Scroll::Thumb, 640, 640},
        {4, 0, Scroll::Thumb, 5000, 1000},
        {500, 0, Scroll::LineDown, 0, 1},    // 37 500 px high: a line still moves
        {500, 1000, Scroll::LineDown, 0, 1000},
        {0, 300, Scroll::PageDown, 0, 300},  // nothing without rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(attach::ScrollPosition(grid, c.rows, c.position, c.action, c.thumb), c.next)
            << c.rows << " rows at " << c.position << " action " << (int)c.action;
    // 250 thousandths of 300 pixels are 75, exactly one row, and the end of the scale stands for
    // the full height.
    EXPECT_EQ(attach::ScrollOffset(grid, 4, 250), 75);
    EXPECT_EQ(attach::ScrollOffset(grid, 4, 1000), 300);
}

} // namespace

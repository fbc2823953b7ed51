// The attachment window as the mail client and the news reader use it: in a
// dialog on the harness's display, driven by messages, clicks and keys.
#include "attachwin.h"
#include "qortest.h"
#include "support.h"

#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qortest::FunnelLog;

// QOR_DIST_DIR names the directory with the built files. The separator is added here, so `file`
// starts without one; a subdirectory goes into the argument, as in english\ENCLOSWR.NLS.
std::string distPath(const std::string& file)
{
    return qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\" + file;
}

// The lookup runs under the test program's instance, not the library's. A class registered by the
// library is found this way because it is a global class.
bool classExists(const char* name)
{
    WNDCLASSA wc;
    return GetClassInfoA(GetModuleHandleA(nullptr), name, &wc) != 0;
}

// A funnel log line holds its texts with backslashes doubled.
std::string logged(const std::string& text)
{
    // The search text has to be doubled in the same way before it is compared: C:\a.txt is looked
    // for as C:\\a.txt.
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// Callers pass the plain text, because the doubling happens here; a text doubled beforehand would
// not match. The lines are asked for anew on each call, so this can serve as the condition of a
// pump loop.
bool logHas(const FunnelLog& log, const std::string& part)
{
    for (const std::string& line : log.Lines())
        if (line.find(logged(part)) != std::string::npos)
            return true;
    return false;
}

// The same DLL is loaded twice from a fresh directory, first alone and then with its language
// module. A refused load must report itself and leave no window class behind.
TEST(AttachLibrary, LoadsOnlyWithItsLanguageModule)
{
    // Copying the DLL away from the distribution keeps it from finding the language module that
    // lies beside the original.
    std::string dir = qortest::FreshDir("library");
    ASSERT_TRUE(CopyFileA(distPath("ENCLOSWN.DLL").c_str(), (dir + "ENCLOSWN.DLL").c_str(), FALSE));
    {
        // This log ends with its block. The good load below is checked against a log of its own,
        // which must stay empty.
        FunnelLog log;
        EXPECT_FALSE(LoadLibraryA((dir + "ENCLOSWN.DLL").c_str()));
        EXPECT_TRUE(logHas(log, "box|0x10|ENCLOSWN|Unable to load NLS resource library"));
        EXPECT_FALSE(classExists(ATTACHWIN_CLASS));
        EXPECT_FALSE(classExists(ATTACHWINCHILD_CLASS));
    }
    // An english folder beside the DLL, with the module in it, is the one difference between the
    // failing and the succeeding load.
    CreateDirectoryA((dir + "english").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(distPath("english\\ENCLOSWR.NLS").c_str(), (dir + "english\\ENCLOSWR.NLS").c_str(), FALSE));
    FunnelLog log;
    HMODULE library = LoadLibraryA((dir + "ENCLOSWN.DLL").c_str());
    ASSERT_TRUE(library);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(classExists(ATTACHWIN_CLASS));
    EXPECT_TRUE(classExists(ATTACHWINCHILD_CLASS));
    WNDCLASSA wc;
    GetClassInfoA(nullptr, ATTACHWINCHILD_CLASS, &wc);
    // Without CS_DBLCLKS Windows would send a child two plain button presses and no
    // WM_LBUTTONDBLCLK, and a double click is how the user opens a file.
    EXPECT_TRUE(wc.style & CS_DBLCLKS);
    // CS_GLOBALCLASS lets a dialog of another module create the control by its class name alone.
    EXPECT_TRUE(wc.style & CS_GLOBALCLASS);
    // Interval 1.1 to 1.4, and an empty list of its own that passes.
    BYTE version[LIBVERSION_SIZE];
    // The rows sit on both ends of the interval and one step outside each: 1.0 is below it, so the
    // library is too new for that caller; 1.5 is above it, so the library is too old.
    struct {
        int minor, code;
    } versions[] = {{1, LIBCHECK_INSIDE}, {4, LIBCHECK_INSIDE}, {0, LIBCHECK_TOONEW}, {5, LIBCHECK_TOOOLD}};
    for (auto v : versions) {
        LibMakeVersion(version, 1, v.minor);
        EXPECT_EQ(LibCheckInterval(library, version), v.code) << "1." << v.minor;
    }
    EXPECT_TRUE(FindResourceA(library, MAKEINTRESOURCEA(10000), MAKEINTRESOURCEA(256)));
    EXPECT_TRUE(LibCheckRequired(library, library, nullptr));
    // GetProcAddress compares names with their case, so the exports must be spelled in capitals
    // exactly like this.
    EXPECT_TRUE(GetProcAddress(library, "ENCLOSWNDPROC"));
    EXPECT_TRUE(GetProcAddress(library, "ATTACHEDFILEWNDPROC"));
    // The first load failed and holds no reference, so this call unloads the library. Both classes
    // must go with it, or they would point to window procedures that are no longer in memory.
    FreeLibrary(library);
    EXPECT_FALSE(classExists(ATTACHWIN_CLASS));
    EXPECT_FALSE(classExists(ATTACHWINCHILD_CLASS));
}

// WM_COMMAND notifications the dialog received.
struct Notice {
    // id and code are the low and high words of wParam, and control is the window handle from
    // lParam.
    WORD id, code;
    HWND control;
};
// A dialog procedure is a plain callback without access to the fixture, so the notices are
// collected in a global. SetUp empties it, which keeps one test's notices out of the next.
std::vector<Notice> g_notices;

// A command is recorded and nothing more, so even IDOK leaves the dialog open. FALSE for the other
// messages leaves them to the default dialog handling.
INT_PTR CALLBACK testDialog(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        g_notices.push_back({LOWORD(wParam), HIWORD(wParam), (HWND)lParam});
        return TRUE;
    }
    return FALSE;
}

// A path in a buffer with room for the "." a name without extension gets.
struct PathBuffer {
    // MAX_PATH characters of path, one for the dot and one for the terminating NUL: 260 + 2 = 262
    // bytes.
    char text[MAX_PATH + 2];
    explicit PathBuffer(const std::string& path)
    {
        // strncpy writes no NUL when the path has MAX_PATH characters or more. The two bytes after
        // the copy stay zero from here and end the string.
        std::memset(text, 0, sizeof text);
        std::strncpy(text, path.c_str(), MAX_PATH);
    }
};

// Builds what a file manager hands over in a drop: the header, then each path with its NUL, then
// one empty string as the end of the list. The handle goes along with WM_DROPFILES, and the tests
// do not free it.
HGLOBAL makeDrop(const std::vector<std::string>& paths)
{
    // The extra byte is the NUL that ends the list. With the single path C:\a.txt the block takes
    // the header, 1 and 9 bytes.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths)
        size += p.size() + 1;
    // Zeroed memory supplies that last NUL and also leaves fWide at zero, which marks the paths as
    // ANSI text.
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* files = (DROPFILES*)GlobalLock(drop);
    // pFiles is an offset from the start of the structure, not a pointer, so it stays right
    // wherever the block is moved.
    files->pFiles = sizeof(DROPFILES);
    char* out = (char*)(files + 1);
    for (const std::string& p : paths) {
        std::memcpy(out, p.c_str(), p.size() + 1);
        out += p.size() + 1;
    }
    GlobalUnlock(drop);
    return drop;
}

// Holds copies of the strings, so an entry remains usable after the control's list has been freed.
struct Entry {
    std::string path, title;
};

// Fetches at most `most` entries, checks how the list was allocated, copies it and frees it again.
// gotHandle tells an empty list from no list at all, since both return an empty vector.
std::vector<Entry> getList(HWND control, WPARAM most, bool* gotHandle = nullptr)
{
    std::vector<Entry> entries;
    HGLOBAL list = (HGLOBAL)SendMessageA(control, ATW_GETLIST, most, 0);
    if (gotHandle)
        *gotHandle = list != nullptr;
    if (!list)
        return entries;
    int count = (int)SendMessageA(control, ATW_GETCOUNT, 0, 0);
    // The list holds the smaller of what was asked for and what is there: with three files, asking
    // for 10 gives 3 and asking for 2 gives 2.
    int n = (int)std::min<WPARAM>(most, count);
    // Even a list of no entries must have room for one, hence the max with 1.
    EXPECT_GE(GlobalSize(list), std::max(n, 1) * sizeof(ATTACHENTRY));
    auto* array = (ATTACHENTRY*)GlobalLock(list);
    for (int i = 0; i < n; ++i) {
        entries.push_back({array[i].path, array[i].title});
        // Each string in its own locked block.
        EXPECT_EQ(GlobalFlags(GlobalHandle(array[i].path)) & GMEM_LOCKCOUNT, 1u);
    }
    GlobalUnlock(list);
    // The count has to be passed because the array does not carry it, and the block may be larger
    // than n entries. The strings were copied above, since this call releases them.
    AttachFreeList(list, n);
    return entries;
}

// An empty result means the control returned no block, as it does once its last file is removed.
std::string selectedPath(HWND control)
{
    HGLOBAL block = (HGLOBAL)SendMessageA(control, ATW_GETSELPATH, 0, 0);
    if (!block)
        return {};
    // The text is copied while the block is locked; the pointer must not be used after the unlock.
    std::string path = (LPCSTR)GlobalLock(block);
    GlobalUnlock(block);
    return path;
}

// Trying the ids in rising order yields the children in the order they were added, because new ids
// count upward. A removed child leaves a gap: of three files without the second, ids 1 and 3 are
// returned. Children with ids from 1000 on are not seen.
std::vector<HWND> childrenOf(HWND control)
{
    std::vector<HWND> list;
    for (int id = 1; id < 1000; ++id)
        if (HWND child = GetDlgItem(control, id))
            list.push_back(child);
    return list;
}

// Up to 255 characters are read. An empty or failed read gives an empty string, since no byte of
// the buffer is used then.
std::string textOf(HWND window)
{
    char text[256];
    int n = GetWindowTextA(window, text, sizeof text);
    return std::string(text, n > 0 ? n : 0);
}

// Messages pumped as a modeless dialog's owner pumps them.
bool pumpDialog(HWND dialog, const std::function<bool()>& done, DWORD waitMs = 5000)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // The queue is emptied before the condition is tested. IsDialogMessage gets each message
        // first, so Enter, Tab and the arrow keys take the same way as in a real dialog and reach
        // the control only if it claims them.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (done())
            return true;
        // The unsigned difference stays right when the tick count wraps to zero during the wait.
        if (GetTickCount() - start > waitMs)
            return false;
        // The wait ends after 10 ms even without a message, because some conditions depend on
        // another process, such as a line in the recorder's log, and no message announces those.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The condition never holds, so this pumps for the full 100 ms. That lets painting and posted
// messages finish before pixels or notices are examined.
void settle(HWND dialog)
{
    pumpDialog(dialog, [] { return false; }, 100);
}

// Each test gets a fresh dialog with two attachment controls. The library must be loaded before
// the dialog exists and freed after it is gone.
class AttachDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // Loading registers the classes. A dialog whose template names an unknown class is
        // normally not created at all, so this comes first.
        library_ = LoadLibraryA(distPath("ENCLOSWN.DLL").c_str());
        ASSERT_TRUE(library_);
        dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100), nullptr, testDialog, 0);
        ASSERT_TRUE(dialog_);
        // Away from the other display tests' windows, which may be up meanwhile.
        SetWindowPos(dialog_, HWND_TOPMOST, 560, 380, 0, 0, SWP_NOSIZE);
        ShowWindow(dialog_, SW_SHOW);
        // Some tests send real keys and clicks through the display, and keys go to the window that
        // has the focus.
        SetForegroundWindow(dialog_);
        editable_ = GetDlgItem(dialog_, 101);
        readOnly_ = GetDlgItem(dialog_, 102);
        ASSERT_TRUE(editable_ && readOnly_);
        // The directory is named after the running test, so tests do not meet each other's files.
        dir_ = qortest::FreshDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        g_notices.clear();
        settle(dialog_);
    }
    // This also runs when SetUp stopped at a failed assertion, hence the null checks. The windows
    // go first, because their procedures lie in the library.
    void TearDown() override
    {
        if (dialog_)
            DestroyWindow(dialog_);
        if (library_)
            FreeLibrary(library_);
    }
    // Writes the file and returns its full path. The control refuses a file that is not there, so
    // tests create their files before adding them.
    std::string file(const std::string& name, const std::string& data = "attached\r\n")
    {
        std::string path = dir_ + name;
        qortest::WriteFile(path, data);
        return path;
    }
    // Returns the control's answer, 1 for a file taken and 0 for one refused. The buffer is a
    // temporary one, so a test that wants to see the dot written into it has to send ATW_ADDFILE
    // itself.
    LRESULT add(HWND control, const std::string& path)
    {
        PathBuffer buffer(path);
        return SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)buffer.text);
    }

    HMODULE library_ = nullptr;
    HWND dialog_ = nullptr;
    // The control with id 101 takes drops and lets the user remove files; 102 is read-only, shows
    // what a program adds and asks before it runs a received program.
    HWND editable_ = nullptr;
    HWND readOnly_ = nullptr;
    // Ends in a backslash, so names are appended directly.
    std::string dir_;
};

// One sequence from the first file to the empty control and on to the next file. The steps build
// on each other: child ids and the selection depend on all adds and removals before them.
TEST_F(AttachDialog, AddsListsAndRemovesFiles)
{
    std::string notes = file("NOTES.TXT"), readme = file("readme"), chart = file("chart.qortest");
    // Kept here rather than inside add(), so the change the control makes to the buffer can be
    // checked.
    PathBuffer noExtension(readme);
    EXPECT_EQ(add(editable_, notes), 1);
    EXPECT_EQ(SendMessageA(editable_, ATW_ADDFILE, 0, (LPARAM)noExtension.text), 1);
    EXPECT_EQ(std::string(noExtension.text), readme + ".");  // the caller's buffer gains the dot
    EXPECT_EQ(add(editable_, chart), 1);
    EXPECT_EQ(SendMessageA(editable_, ATW_GETCOUNT, 0, 0), 3);

    std::vector<HWND> icons = childrenOf(editable_);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(textOf(icons[0]), "notes.txt");
    EXPECT_EQ(textOf(icons[1]), "readme");
    // A title has at most 12 characters, and chart.qortest has 13. The dot added to readme is left
    // out of its title.
    EXPECT_EQ(textOf(icons[2]), "chart.qortes");
    for (HWND icon : icons)
        EXPECT_TRUE(IsWindowVisible(icon));
    // One row, left to right.
    RECT first, second;
    GetWindowRect(icons[0], &first);
    GetWindowRect(icons[1], &second);
    EXPECT_EQ(first.top, second.top);
    EXPECT_GT(second.left, first.right);

    std::vector<Entry> two = getList(editable_, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].path, notes);  // as given, capitals kept
    EXPECT_EQ(two[0].title, "notes.txt");
    EXPECT_EQ(two[1].path, readme + ".");
    EXPECT_EQ(two[1].title, "readme");
    EXPECT_EQ(getList(editable_, 10).size(), 3u);
    bool gotHandle = false;
    // Asking for nothing is no failure: a handle still comes back and has to be freed like the
    // others.
    EXPECT_TRUE(getList(editable_, 0, &gotHandle).empty());
    EXPECT_TRUE(gotHandle);

    // The last file added is selected; removing the middle one selects the third.
    EXPECT_EQ(selectedPath(editable_), chart);
    // A button press sent straight to the child selects it without moving the real mouse.
    SendMessageA(icons[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(selectedPath(editable_), readme + ".");
    EXPECT_EQ(SendMessageA(editable_, ATW_REMOVESEL, 0, 0), 1);
    EXPECT_FALSE(IsWindow(icons[1]));
    EXPECT_EQ(selectedPath(editable_), chart);
    // A notice that was posted rather than sent would arrive during this pumping, so the check
    // after it covers both ways.
    settle(dialog_);
    EXPECT_TRUE(g_notices.empty());

    // Then the one before it, then nothing is left: the parent hears of it once.
    EXPECT_EQ(SendMessageA(editable_, ATW_REMOVESEL, 0, 0), 1);
    EXPECT_EQ(selectedPath(editable_), notes);
    EXPECT_TRUE(g_notices.empty());
    // Nothing is pumped between this removal and the check, so the notice must have been sent
    // before the call returned.
    EXPECT_EQ(SendMessageA(editable_, ATW_REMOVESEL, 0, 0), 1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].id, 101);
    EXPECT_EQ(g_notices[0].code, ATWN_EMPTY);
    EXPECT_EQ(g_notices[0].control, editable_);
    // On an empty control removing, asking for the selection and counting all answer 0, and no
    // second notice is sent.
    EXPECT_EQ(SendMessageA(editable_, ATW_REMOVESEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(editable_, ATW_GETSELPATH, 0, 0), 0);
    EXPECT_EQ(SendMessageA(editable_, ATW_GETCOUNT, 0, 0), 0);

    // Ids are not reused: a new file after removals is child 4.
    EXPECT_EQ(add(editable_, notes), 1);
    EXPECT_TRUE(GetDlgItem(editable_, 4));
}

TEST_F(AttachDialog, DropsAddFilesExceptOnAReadOnlyControl)
{
    // A path of 259 characters without an extension gets its dot.
    std::string shortDir = "C:\\qat\\";
    CreateDirectoryA(shortDir.c_str(), nullptr);
    // The directory takes 7 characters and the name 252, together 259. With the dot the path has
    // 260 and with its NUL 261, one more than a MAX_PATH buffer holds.
    std::string longName = shortDir + std::string(259 - shortDir.size(), 'n');
    ASSERT_EQ(longName.size(), 259u);
    qortest::WriteFile(longName, "long");
    std::string plain = file("dropped.txt");

    // This style makes the system offer dropped files to a window at all.
    EXPECT_TRUE(GetWindowLongPtrA(editable_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_FALSE(GetWindowLongPtrA(readOnly_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The message is sent although the style is missing, so the control itself has to refuse the
    // drop and cannot rely on never being offered one.
    SendMessageA(readOnly_, WM_DROPFILES, (WPARAM)makeDrop({plain}), 0);
    EXPECT_EQ(SendMessageA(readOnly_, ATW_GETCOUNT, 0, 0), 0);

    // One drop carries both files. They must be added in the order of the drop, and the longest
    // path must not be cut.
    SendMessageA(editable_, WM_DROPFILES, (WPARAM)makeDrop({plain, longName}), 0);
    std::vector<Entry> list = getList(editable_, 5);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, plain);
    EXPECT_EQ(list[1].path, longName + ".");
    EXPECT_EQ(list[1].title, "nnnnnnnnnnnn");
    DeleteFileA(longName.c_str());
    RemoveDirectoryA(shortDir.c_str());

    // Files a program adds are shown, but the user cannot remove them.
    EXPECT_EQ(add(readOnly_, plain), 1);
    EXPECT_EQ(selectedPath(readOnly_), plain);
    // The answer 0 and the unchanged count belong together: the file stays selected and in the
    // list.
    EXPECT_EQ(SendMessageA(readOnly_, ATW_REMOVESEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(readOnly_, ATW_GETCOUNT, 0, 0), 1);
}

TEST_F(AttachDialog, BadFilesEndInABoxOrTheirResult)
{
    // One log serves the whole test. Each search includes the path in question, so a box for an
    // earlier case cannot satisfy a later one.
    FunnelLog log;
    std::string shortDir = "C:\\qat2\\";
    CreateDirectoryA(shortDir.c_str(), nullptr);
    std::string longExtension = shortDir + "a." + std::string(200, 'x');
    qortest::WriteFile(longExtension, "x");
    // Exactly 260 characters, one too many for a path whose NUL has to fit into MAX_PATH as well.
    std::string maxPath = dir_ + std::string(MAX_PATH - dir_.size(), 'm');
    ASSERT_EQ(maxPath.size(), (size_t)MAX_PATH);

    // A case with result 0 must also have put up its box. The long extension is the one that
    // succeeds; it is unusual but valid.
    struct Case {
        std::string path;
        LRESULT result;
    } cases[] = {
        {maxPath, 0},
        {dir_ + "missing.txt", 0},
        {dir_ + "...", 0},
        {dir_, 0},
        {longExtension, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(add(editable_, c.path), c.result) << c.path;
        // The dot after the path ends the sentence of the message and is not part of the file
        // name.
        if (c.result == 0)
            EXPECT_TRUE(logHas(log, "box|0x10|Attachments|Cannot open file " + c.path.substr(0, MAX_PATH) + "."))
                << c.path;
    }
    // Four of the five cases were refused, so the one entry asked for must be the file with the
    // long extension.
    std::vector<Entry> list = getList(editable_, 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, longExtension);
    EXPECT_EQ(list[0].title, "a.xxxxxxxxxx");
    DeleteFileA(longExtension.c_str());
    RemoveDirectoryA(shortDir.c_str());

    // A file that vanished between adding and opening: its start fails with a box.
    std::string vanishing = file("gone.qorzz");
    ASSERT_EQ(add(editable_, vanishing), 1);
    DeleteFileA(vanishing.c_str());
    // This is child 2: the long extension took id 1, and the refused files used up none.
    SendMessageA(GetDlgItem(editable_, 2), ATW_OPENFILE, 0, 0);
    // The attempt is logged even though it fails. No program is associated with this extension, so
    // the command line is the quoted path alone.
    EXPECT_TRUE(logHas(log, "exec|1|\"" + vanishing + "\""));
    EXPECT_TRUE(logHas(log, "box|0x10|Attachments|Cannot start the program (error "));
    ASSERT_EQ(SendMessageA(editable_, ATW_GETLIST, 0, 0) != 0, true);
}

// Which pixels of a child's title area have the colour.
int titlePixels(HWND child, COLORREF colour)
{
    RECT r;
    GetClientRect(child, &r);
    // GetDC reads what is on the screen, so the child must be visible and painted. Callers settle
    // the dialog first.
    HDC dc = GetDC(child);
    int count = 0;
    // The upper 32 rows belong to the icon's picture; the title starts below them.
    for (int y = 32; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if (GetPixel(dc, x, y) == colour)
                ++count;
    ReleaseDC(child, dc);
    return count;
}

// The selected title is drawn in the colour of an active caption while the control has the focus
// and in that of an inactive one otherwise. The checks need these two system colours to differ.
TEST_F(AttachDialog, SelectedTitleShowsTheFocus)
{
    std::vector<std::string> names = {"alpha.txt", "beta.txt", "gamma.txt"};
    for (const std::string& name : names)
        ASSERT_EQ(add(editable_, file(name)), 1);
    std::vector<HWND> icons = childrenOf(editable_);
    ASSERT_EQ(icons.size(), 3u);
    SendMessageA(icons[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The focus goes to the control and not to the clicked child, because the control handles the
    // keys for all its icons.
    EXPECT_EQ(GetFocus(), editable_);
    settle(dialog_);
    qortest::Screenshot("attach-selected-focused");
    const COLORREF active = GetSysColor(COLOR_ACTIVECAPTION), inactive = GetSysColor(COLOR_INACTIVECAPTION);
    // Letters cover part of the title's background, so a minimum is asked for and not an exact
    // area.
    EXPECT_GT(titlePixels(icons[1], active), 20);
    EXPECT_EQ(titlePixels(icons[0], active), 0);
    EXPECT_EQ(titlePixels(icons[2], active), 0);
    EXPECT_EQ(titlePixels(icons[1], inactive), 0);

    // Moving the focus to a button must change the colour and leave the selection where it is.
    SetFocus(GetDlgItem(dialog_, IDOK));
    settle(dialog_);
    qortest::Screenshot("attach-selected-unfocused");
    EXPECT_EQ(titlePixels(icons[1], active), 0);
    EXPECT_GT(titlePixels(icons[1], inactive), 20);
    EXPECT_EQ(titlePixels(icons[0], inactive), 0);
    // The icon above the title is drawn.
    HDC dc = GetDC(icons[0]);
    int painted = 0;
    RECT r;
    GetClientRect(icons[0], &r);
    // Child 0 is not selected, so a pixel that differs from the window colour comes from the icon
    // itself.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < r.right; ++x)
            painted += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
    ReleaseDC(icons[0], dc);
    EXPECT_GT(painted, 100);
}

// The pixels of a child's icon area.
std::vector<COLORREF> iconPixels(HWND child)
{
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(child);
    RECT r;
    GetClientRect(child, &r);
    // The picture is centred in a child as wide as its title needs. A child of 60 pixels gives x
    // from 14 to 45, so the same 32 by 32 pixels can be compared between children of different
    // widths.
    for (int y = 0; y < 32; ++y)
        for (int x = (r.right - 32) / 2; x < (r.right - 32) / 2 + 32; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(child, dc);
    return pixels;
}

// Icons are compared by their pixels with each other, not with stored pictures, so the test does
// not depend on how this system draws them.
TEST_F(AttachDialog, IconsComeFromTheFileItsProgramOrTheLibrary)
{
    // Files of this system: a program with its own icon, a settings file
    // whose program (in Wine's registration database) is that one, and files
    // without a program.
    char system[MAX_PATH], windows[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string notepad = std::string(system) + "\\notepad.exe";
    // What matters here is the extension .ini, which decides on the program; the contents are a
    // copy of a file known to exist.
    std::string text = file("settings.ini", qortest::ReadFile(std::string(windows) + "\\win.ini"));
    // Wine maps Z: to the root of the host's file system. The test needs this file there, chosen
    // because its name has no extension.
    std::string license = "Z:\\usr\\share\\common-licenses\\GPL-3";
    std::string unknown = file("data.qorunknown");
    for (const std::string& path : {notepad, text, license, unknown})
        ASSERT_EQ(add(editable_, path), 1) << path;
    settle(dialog_);
    qortest::Screenshot("attach-icons");
    std::vector<HWND> icons = childrenOf(editable_);
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(textOf(icons[2]), "gpl-3");
    EXPECT_EQ(iconPixels(icons[0]), iconPixels(icons[1]));  // the text file shows its program's icon
    // Without this the two equalities could hold merely because all icons look alike.
    EXPECT_NE(iconPixels(icons[0]), iconPixels(icons[3]));
    EXPECT_EQ(iconPixels(icons[2]), iconPixels(icons[3]));  // the library's own
    EXPECT_EQ(getList(editable_, 3)[2].path, license + ".");
}

// Covers the layout from one row to three, the scroll bar that comes and goes with it, and the way
// from a scroll position to pixels.
TEST_F(AttachDialog, NarrowControlPlacesOneIconPerRow)
{
    const int x0 = GetSystemMetrics(SM_CXICONSPACING) / 2, spacing = GetSystemMetrics(SM_CYICONSPACING);
    // From the first icon's left edge 60 pixels remain. Two pictures of 32 with the gap of 6 would
    // need 70, so no second icon fits into a row, whatever the icon spacing is.
    HWND narrow = CreateWindowExA(0, ATTACHWIN_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, x0 + 60, 200, dialog_,
                                  (HMENU)103, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(narrow);
    std::string path = file("a.txt");
    ASSERT_EQ(add(narrow, path), 1);
    settle(dialog_);
    EXPECT_FALSE(GetWindowLongPtrA(narrow, GWL_STYLE) & WS_VSCROLL);  // one icon, one row
    // The same path may be added again; each time it gets an icon of its own.
    ASSERT_EQ(add(narrow, path), 1);
    ASSERT_EQ(add(narrow, path), 1);
    settle(dialog_);
    EXPECT_TRUE(GetWindowLongPtrA(narrow, GWL_STYLE) & WS_VSCROLL);
    std::vector<HWND> icons = childrenOf(narrow);
    ASSERT_EQ(icons.size(), 3u);
    for (size_t i = 0; i < icons.size(); ++i) {
        RECT r;
        GetWindowRect(icons[i], &r);
        // A RECT is passed as its two corner points, which turns screen coordinates into those of
        // the control.
        MapWindowPoints(nullptr, narrow, (POINT*)&r, 2);
        EXPECT_EQ(r.left, x0) << i;
        // The first row starts a quarter of the spacing down and each further row one spacing
        // lower: 18, 93 and 168 with a spacing of 75.
        EXPECT_EQ(r.top, GetSystemMetrics(SM_CYICONSPACING) / 4 + (int)i * spacing) << i;
    }
    // Scrolled down, the icons move up; a relayout puts them back at the top.
    SendMessageA(narrow, WM_VSCROLL, SB_PAGEDOWN, 0);
    RECT r;
    GetWindowRect(icons[0], &r);
    MapWindowPoints(nullptr, narrow, (POINT*)&r, 2);
    EXPECT_EQ(r.top, GetSystemMetrics(SM_CYICONSPACING) / 4 - spacing);
    EXPECT_EQ(GetScrollPos(narrow, SB_VERT), 333);
    // The relayout must reset the scroll position together with the icons, or the bar would show a
    // place the icons are not at.
    SendMessageA(narrow, ATW_RELAYOUT, 0, 0);
    GetWindowRect(icons[0], &r);
    MapWindowPoints(nullptr, narrow, (POINT*)&r, 2);
    EXPECT_EQ(r.top, GetSystemMetrics(SM_CYICONSPACING) / 4);
    EXPECT_EQ(GetScrollPos(narrow, SB_VERT), 0);
    // Back to one file: the scroll bar goes.
    SendMessageA(narrow, ATW_REMOVESEL, 0, 0);
    SendMessageA(narrow, ATW_REMOVESEL, 0, 0);
    settle(dialog_);
    EXPECT_FALSE(GetWindowLongPtrA(narrow, GWL_STYLE) & WS_VSCROLL);
    qortest::Screenshot("attach-narrow");
}

// Every icon takes a row here, which makes the contents far higher than the window and tries the
// limits of layout, scrolling and list allocation.
TEST_F(AttachDialog, FiveHundredFilesInAFortyPixelControl)
{
    HWND thin = CreateWindowExA(0, ATTACHWIN_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 40, 200, dialog_,
                                (HMENU)104, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(thin);
    std::string path = file("many.txt");
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(add(thin, path), 1) << i;
    settle(dialog_);
    EXPECT_EQ(SendMessageA(thin, ATW_GETCOUNT, 0, 0), 500);
    // The order runs into both ends: to the bottom and back up, then to the top and down by a
    // line.
    for (WPARAM action : {SB_BOTTOM, SB_LINEUP, SB_PAGEUP, SB_TOP, SB_LINEDOWN})
        SendMessageA(thin, WM_VSCROLL, action, 0);
    // The high word carries the thumb's place on the scale of 0 to 1000, not in pixels: with rows
    // of 75 pixels, 700 stands for 26 250 of 37 500.
    SendMessageA(thin, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 700), 0);
    EXPECT_EQ(GetScrollPos(thin, SB_VERT), 700);
    // Paints at once in the scrolled state instead of waiting for the queue.
    UpdateWindow(thin);
    EXPECT_EQ(getList(thin, 500).size(), 500u);
    DestroyWindow(thin);
}

// The ".qortest" file type, opened by the recorder program from a folder
// with a blank in its name; and the recorder's log.
class AttachOpening : public AttachDialog {
protected:
    void SetUp() override
    {
        // The base comes first, because the log's path is built from the directory it creates.
        AttachDialog::SetUp();
        std::string programs = qortest::FreshDir("Program Files");
        CreateDirectoryA((programs + "App").c_str(), nullptr);
        recorder_ = programs + "App\\recorder.exe";
        // Running the program from a path with a blank shows whether it is quoted correctly all
        // the way to the new process.
        ASSERT_TRUE(CopyFileA((qortest::ProgramDir() + "RECORDER.EXE").c_str(), recorder_.c_str(), FALSE));
        // The extension names a file type, and the type's open command names the program. The
        // control has to follow both steps.
        setClass(".qortest", "QorTest.File");
        setClass("QorTest.File\\shell\\open\\command", "\"" + recorder_ + "\" \"%1\"");
        log_ = dir_ + "recorder.log";
        // A started program inherits the environment, which is how the recorder learns where to
        // write.
        SetEnvironmentVariableA("QOR_RECORDER_LOG", log_.c_str());
    }
    // Registry keys outlive the process and the variables last for the following tests, so all of
    // them are removed here before the base closes the dialog.
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ".qortest");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "QorTest.File");
        SetEnvironmentVariableA("QOR_RECORDER_LOG", nullptr);
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", nullptr);
        AttachDialog::TearDown();
    }
    // RegSetValue writes the key's default value and creates the keys missing on the way, so the
    // whole path down to the command can be given at once.
    static void setClass(const std::string& key, const std::string& value)
    {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), (DWORD)value.size()),
                  ERROR_SUCCESS);
    }
    // Returns one string for each start recorded so far. A last line without its line end is left
    // out, so a line the recorder is still writing is not taken for a complete one.
    std::vector<std::string> starts() const
    {
        std::vector<std::string> lines;
        std::string text = qortest::ReadFile(log_);
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
    // n counts all starts since the test began, not new ones: a test that has seen two waits for
    // 3.
    bool waitForStarts(size_t n)
    {
        return pumpDialog(dialog_, [&] { return starts().size() >= n; }, 10000);
    }
    // Where a person clicks on an icon: the middle of its picture.
    static POINT iconPoint(HWND icon)
    {
        // Screen coordinates, as the mouse is moved on the whole display. 16 is half the height of
        // the 32 pixel picture.
        RECT r;
        GetWindowRect(icon, &r);
        return {(r.left + r.right) / 2, r.top + 16};
    }
    // Uses the real mouse, so hit testing and double click detection are part of the test. Two
    // clicks 80 ms apart are well within the usual double click time. Returns the exit code of the
    // tool, 0 when it worked.
    static int click(HWND icon, int times = 1)
    {
        POINT p = iconPoint(icon);
        EXPECT_EQ(WindowFromPoint(p), icon) << "another window covers the icon";
        return qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click --repeat " +
                                std::to_string(times) + " --delay 80 1");
    }

    std::string recorder_;
    std::string log_;
};

TEST_F(AttachOpening, DoubleClickStartsTheAssociatedProgramWithTheQuotedPath)
{
    std::string chart = file("my chart.qortest");
    // A first file makes the target the second child, so the path that is opened must come from
    // the clicked icon.
    ASSERT_EQ(add(editable_, file("first.txt")), 1);
    ASSERT_EQ(add(editable_, chart), 1);
    settle(dialog_);
    HWND icon = GetDlgItem(editable_, 2);
    ASSERT_EQ(click(icon, 2), 0);
    ASSERT_TRUE(waitForStarts(1)) << "the recorder did not start";
    std::vector<std::string> lines = starts();
    ASSERT_EQ(lines.size(), 1u);
    // The quotes are part of the search: the blank in the name would otherwise split the path into
    // two arguments.
    EXPECT_NE(lines[0].find("\"" + chart + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("App\\recorder.exe\""), std::string::npos) << lines[0];
    EXPECT_EQ(GetFocus(), editable_);
    qortest::Screenshot("attach-after-double-click");
}

TEST_F(AttachOpening, KeysActOnTheSelection)
{
    std::string one = file("one.qortest"), two = file("two.qortest"), three = file("three.qortest");
    for (const std::string& path : {one, two, three})
        ASSERT_EQ(add(editable_, path), 1);
    settle(dialog_);
    // The keys go to the window with the focus, so the click has to have arrived before the first
    // key is sent.
    ASSERT_EQ(click(GetDlgItem(editable_, 1)), 0);
    ASSERT_TRUE(pumpDialog(dialog_, [&] { return selectedPath(editable_) == one && GetFocus() == editable_; }));

    // The key travels through the display's queue and takes effect after the call has returned, so
    // the selection is waited for.
    auto key = [&](const char* name, const std::string& selected) {
        EXPECT_EQ(qortest::Xdotool(std::string("key ") + name), 0);
        EXPECT_TRUE(pumpDialog(dialog_, [&] { return selectedPath(editable_) == selected; }))
            << name << " should select " << selected << ", not " << selectedPath(editable_);
    };
    key("Right", two);
    key("Right", three);
    key("Right", three);  // nothing beyond the last
    key("Left", two);
    // With the middle file gone the next one takes over the selection, and Left then has to step
    // over the gap to the first.
    key("Delete", three);
    EXPECT_EQ(SendMessageA(editable_, ATW_GETCOUNT, 0, 0), 2);
    key("Left", one);

    // Enter opens the selected file, not the dialog's default button.
    g_notices.clear();
    EXPECT_EQ(qortest::Xdotool("key Return"), 0);
    ASSERT_TRUE(waitForStarts(1));
    EXPECT_NE(starts()[0].find("\"" + one + "\""), std::string::npos) << starts()[0];
    // IsDialogMessage turns Enter into IDOK unless the focused control asks for the key itself.
    for (const Notice& n : g_notices)
        EXPECT_NE(n.id, IDOK);
}

// Starts are counted through the whole test, so each step relies on the number before it: none
// after No, then 1, 2 and 3.
TEST_F(AttachOpening, ReceivedProgramsAskFirst)
{
    // In a read-only control: an .exe asks and No starts nothing; Yes runs it.
    std::string program = dir_ + "setup.exe";
    // The program is a copy of the recorder and leaves a line in the log when it runs.
    ASSERT_TRUE(CopyFileA((qortest::ProgramDir() + "RECORDER.EXE").c_str(), program.c_str(), FALSE));
    std::string document = file("plan.qortest");
    ASSERT_EQ(add(readOnly_, program), 1);
    ASSERT_EQ(add(readOnly_, document), 1);
    settle(dialog_);
    {
        FunnelLog log;
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", "7");  // No
        ASSERT_EQ(click(GetDlgItem(readOnly_, 1), 2), 0);
        ASSERT_TRUE(pumpDialog(dialog_, [&] { return logHas(log, "is a program. Run it?"); }));
        // Gives a start that should not happen time to show up before its absence is checked.
        settle(dialog_);
        std::vector<std::string> lines = log.Lines();
        // A single line means one question, no second box and no attempt to run the program.
        ASSERT_EQ(lines.size(), 1u);
        char type[16];
        // The flags give 0x134: Yes and No, an exclamation mark, and No as the default button, so
        // a hasty Enter runs nothing.
        std::snprintf(type, sizeof type, "%#x", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        EXPECT_EQ(lines[0], logged(std::string("box|") + type + "|Attachments|" + program + " is a program. Run it?"));
        EXPECT_TRUE(starts().empty());

        // A document with its program opens without asking.
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", nullptr);
        ASSERT_EQ(click(GetDlgItem(readOnly_, 2), 2), 0);
        ASSERT_TRUE(waitForStarts(1));
        EXPECT_NE(starts()[0].find("\"" + document + "\""), std::string::npos);
        EXPECT_FALSE(logHas(log, "plan.qortest is a program"));
    }
    {
        // A new log, so the question from the step before cannot count for this one.
        FunnelLog log;
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", "6");  // Yes
        SendMessageA(GetDlgItem(readOnly_, 1), ATW_OPENFILE, 0, 0);
        ASSERT_TRUE(waitForStarts(2));
        // Position 0 means that the program's own path opens the command line, with no other
        // program in front of it.
        EXPECT_EQ(starts()[1].find("\"" + program + "\""), 0u) << starts()[1];
        EXPECT_TRUE(logHas(log, "exec|1|\"" + program + "\""));
    }
    // The same program in a control that is not read-only runs as asked for.
    {
        FunnelLog log;
        // The answer is No on purpose: if the control asked here, the program would not start and
        // the wait for the third start would fail.
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", "7");
        ASSERT_EQ(add(editable_, program), 1);
        SendMessageA(GetDlgItem(editable_, 1), ATW_OPENFILE, 0, 0);
        ASSERT_TRUE(waitForStarts(3));
        EXPECT_FALSE(logHas(log, "is a program"));
    }
    // A received file without a program asks too.
    {
        FunnelLog log;
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", "7");
        std::string bare = file("INSTALL");
        ASSERT_EQ(add(readOnly_, bare), 1);
        SendMessageA(GetDlgItem(readOnly_, 3), ATW_OPENFILE, 0, 0);
        // The name has no extension and gets its dot, so the question reads "INSTALL. is a
        // program."
        EXPECT_TRUE(logHas(log, bare + ". is a program. Run it?"));
        EXPECT_FALSE(logHas(log, "exec|"));
    }
}

} // namespace

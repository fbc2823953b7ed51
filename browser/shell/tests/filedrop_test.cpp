// Links dropped on other programs: the drop block as a drop target reads
// it, and the directory under a point of a File Manager of our
// own in another process, found through its windows and left as it was.
#include "filedrop.h"
#include "qortest.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A program of the test's own directory, ended with WM_CLOSE to its window.
class Peer {
public:
    Peer(const std::string& exe, const std::string& argument, const char* windowClass)
    {
        std::string command = "\"" + qortest::ProgramDir() + exe + "\" \"" + argument + "\"";
        STARTUPINFOA si = {sizeof si};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_)) {
            ADD_FAILURE() << command << " did not start: " << GetLastError();
            return;
        }
        qortest::PumpUntil([&] {
            window = FindWindowA(windowClass, nullptr);
            return window && IsWindowVisible(window);
        });
        DWORD code = 0;
        if (!window && GetExitCodeProcess(process_.hProcess, &code))
            ADD_FAILURE() << command << " shows no window; exit code " << code;
    }
    ~Peer()
    {
        if (window)
            PostMessageA(window, WM_CLOSE, 0, 0);
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }
    HWND window = nullptr;

private:
    PROCESS_INFORMATION process_ = {};
};

// The File Manager's drive window and the first child of one of its panes.
HWND Drive(HWND frame)
{
    return FindWindowExA(frame, nullptr, "WFS_Tree", nullptr);
}

HWND PaneList(HWND frame, const char* pane)
{
    return GetWindow(FindWindowExA(Drive(frame), nullptr, pane, nullptr), GW_CHILD);
}

std::string Caption(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The client point in the middle of row `row` of a list, at x.
POINT RowPoint(HWND list, int row, int x = 40)
{
    RECT item;
    SendMessageA(list, LB_GETITEMRECT, row, (LPARAM)&item);
    return {x, (item.top + item.bottom) / 2};
}

std::string Directory(HWND list, POINT point)
{
    char found[MAX_PATH] = "x";
    EXPECT_TRUE(FileDrop_fromFileManager(list, point, found, sizeof found));
    return found;
}

class FileDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The File Manager's captions end the directory at a blank or '-'.
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        dir = std::string(temp) + "qordrop" + std::to_string(GetCurrentProcessId()) + "\\";
        root = dir + "root\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        CreateDirectoryA(root.c_str(), nullptr);
        for (const char* sub : {"alpha", "beta", "beta\\gamma"})
            CreateDirectoryA((root + sub).c_str(), nullptr);
        qortest::WriteFile(root + "file.txt", "text");
        qortest::WriteFile(root + "beta\\longfile.htm", "old");
    }
    std::string dir, root;
};

// A window that accepts dropped files and records each drop as
// "x,y,client|name|bytes" the way DragQueryFile and DragQueryPoint read it.
// In this process: under Wine a global block posted to another process
// does not arrive there.
struct DropTarget {
    static std::vector<std::string>* drops;
    HWND window = nullptr;
    std::vector<std::string> got;
    DropTarget()
    {
        drops = &got;
        WNDCLASSA cls = {};
        cls.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m != WM_DROPFILES)
                return DefWindowProcA(w, m, wp, lp);
            HDROP drop = (HDROP)wp;
            POINT point = {};
            BOOL client = DragQueryPoint(drop, &point);
            char name[MAX_PATH] = "";
            UINT files = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
            DragQueryFileA(drop, 0, name, sizeof name);
            drops->push_back(std::to_string(files) + ":" + std::to_string(point.x) + "," + std::to_string(point.y) +
                             (client ? ",client|" : ",outside|") + name + "|" + qortest::ReadFile(name));
            DragFinish(drop);
            return 0;
        };
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "QorDropTarget";
        RegisterClassA(&cls);
        window = CreateWindowExA(WS_EX_ACCEPTFILES, "QorDropTarget", "Drop target",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 640, 60, 320, 240, nullptr, nullptr, cls.hInstance,
                                 nullptr);
    }
    ~DropTarget() { DestroyWindow(window); }
    bool WaitForDrops(size_t n)
    {
        return qortest::PumpUntil([&] { return got.size() >= n; });
    }
};
std::vector<std::string>* DropTarget::drops;

TEST_F(FileDropTest, TheBlockIsWhatDragQueryFileAndDragQueryPointRead)
{
    DropTarget target;
    ASSERT_TRUE(target.window);
    std::string file = dir + "dropped file.htm";
    qortest::WriteFile(file, "<p>served bytes</p>");
    RECT client;
    GetClientRect(target.window, &client);
    POINT inside = {client.right / 2, client.bottom / 2};
    POINT screen = inside;
    ClientToScreen(target.window, &screen);
    ASSERT_TRUE(FileDrop_post(screen, target.window, file.c_str()));
    // On the caption: the point is outside the client area.
    RECT frame;
    GetWindowRect(target.window, &frame);
    POINT caption = {(frame.left + frame.right) / 2, frame.top + GetSystemMetrics(SM_CYFRAME) + 4};
    ASSERT_TRUE(FileDrop_post(caption, target.window, file.c_str()));
    ASSERT_TRUE(target.WaitForDrops(2));
    EXPECT_EQ(target.got[0], "1:" + std::to_string(inside.x) + "," + std::to_string(inside.y) + ",client|" + file +
                                 "|<p>served bytes</p>");
    EXPECT_NE(target.got[1].find(",outside|" + file), std::string::npos) << target.got[1];
    EXPECT_FALSE(FileDrop_post(screen, nullptr, file.c_str()));
}

TEST_F(FileDropTest, TheTreeGivesTheDirectoryUnderThePointAndIsClickedBack)
{
    Peer manager("fakewinfile.exe", root, FILEMANAGER_FRAME_CLASS);
    ASSERT_TRUE(manager.window);
    HWND drive = Drive(manager.window);
    HWND tree = PaneList(manager.window, "DirTree");
    ASSERT_TRUE(drive && tree);
    std::string before = Caption(drive);
    EXPECT_EQ(before, root + "*.* - [FAKE]");
    // Rows: root, alpha, beta, gamma.
    struct Case {
        int row;
        std::string directory;
    };
    const Case cases[] = {
        {0, root.substr(0, root.size() - 1)},
        {1, root + "alpha"},
        {3, root + "beta\\gamma"},
        {7, ""},  // below the last directory
    };
    for (const Case& c : cases) {
        POINT point = c.row < 4 ? RowPoint(tree, c.row) : POINT{40, 4 * 16 + 30};
        EXPECT_EQ(Directory(tree, point), c.directory) << c.row;
        EXPECT_EQ(Caption(drive), before) << c.row;
        EXPECT_EQ(SendMessageA(tree, LB_GETCURSEL, 0, 0), 0) << c.row;
    }
    // A buffer too small for the path: empty and FALSE.
    char small[8] = "x";
    EXPECT_FALSE(FileDrop_fromFileManager(tree, RowPoint(tree, 1), small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST_F(FileDropTest, TheDirectoryPaneGivesWhatItsEntryStandsFor)
{
    Peer manager("fakewinfile.exe", root, FILEMANAGER_FRAME_CLASS);
    ASSERT_TRUE(manager.window);
    HWND drive = Drive(manager.window);
    HWND tree = PaneList(manager.window, "DirTree");
    HWND list = PaneList(manager.window, "WFS_Dir");
    ASSERT_TRUE(drive && list);
    UpdateWindow(manager.window);
    qortest::PumpUntil([&] { return FileDrop_entryKind(list, RowPoint(list, 0)) == 0; }, 3000);
    // Root entries: alpha, beta, file.txt.
    struct Case {
        int row;
        int kind;
        std::string directory;
    };
    const Case atRoot[] = {
        {0, 0, root + "alpha"},                        // a directory: opened, read, taken back
        {1, 0, root + "beta"},
        {2, 2, root.substr(0, root.size() - 1)},       // a file: the directory shown
        {9, 2, root.substr(0, root.size() - 1)},       // empty space
    };
    std::string before = Caption(drive);
    for (const Case& c : atRoot) {
        POINT point = c.row < 3 ? RowPoint(list, c.row) : POINT{40, 9 * 16 + 4};
        EXPECT_EQ(FileDrop_entryKind(list, point), c.kind) << c.row;
        EXPECT_EQ(Directory(list, point), c.directory) << c.row;
        qortest::PumpUntil([&] { return Caption(drive) == before; }, 3000);
        EXPECT_EQ(Caption(drive), before) << c.row;
    }
    // In beta: "..", gamma, longfile.htm; ".." gives beta's parent.
    SendMessageA(tree, WM_LBUTTONDOWN, 0, MAKELPARAM(40, RowPoint(tree, 2).y));
    SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(40, RowPoint(tree, 2).y));
    ASSERT_EQ(Caption(drive), root + "beta\\*.* - [FAKE]");
    UpdateWindow(list);
    qortest::PumpUntil([&] { return FileDrop_entryKind(list, RowPoint(list, 0)) == 1; }, 3000);
    EXPECT_EQ(FileDrop_entryKind(list, RowPoint(list, 0)), 1);
    EXPECT_EQ(Directory(list, RowPoint(list, 0)), root.substr(0, root.size() - 1));
    EXPECT_EQ(Directory(list, RowPoint(list, 1)), root + "beta\\gamma");

    // Not a File Manager: nothing, without touching the window.
    HWND other = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Directory(other, POINT{1, 1}), "");
    DestroyWindow(other);
}

struct Saves {
    static Saves* current;
    std::vector<std::string> paths;
    bool fail = false;
    Saves() { current = this; }
    ~Saves() { current = nullptr; }
    static FileDropSaver saver()
    {
        FileDropSaver s;
        s.localFile = [](LPCSTR, int n) {
            return n == 0 ? std::string("longfile.htm") : "longfil" + std::to_string(n) + ".htm";
        };
        s.save = [](LPCSTR url, LPCSTR path) {
            current->paths.push_back(path);
            if (current->fail) {
                qortest::WriteFile(path, "half");  // a save that broke off
                return FALSE;
            }
            qortest::WriteFile(path, std::string("document of ") + url);
            return TRUE;
        };
        return s;
    }
};
Saves* Saves::current;

TEST_F(FileDropTest, ALinkIsSavedUnderTheFileManagerPointOrHandedToTheTarget)
{
    {
        Peer manager("fakewinfile.exe", root, FILEMANAGER_FRAME_CLASS);
        ASSERT_TRUE(manager.window);
        HWND tree = PaneList(manager.window, "DirTree");
        // On beta in the tree: longfile.htm is taken there, so longfil1.htm.
        POINT point = RowPoint(tree, 2);
        ClientToScreen(tree, &point);
        Saves saves;
        EXPECT_EQ(FileDrop_link("http://127.0.0.1/longfile.htm", manager.window, point, Saves::saver()),
                  root + "beta\\longfil1.htm");
        EXPECT_EQ(qortest::ReadFile(root + "beta\\longfil1.htm"), "document of http://127.0.0.1/longfile.htm");
        EXPECT_EQ(qortest::ReadFile(root + "beta\\longfile.htm"), "old");
        // Below the tree's last directory: nowhere to save.
        POINT below = {40, 4 * 16 + 30};
        ClientToScreen(tree, &below);
        EXPECT_EQ(FileDrop_link("http://127.0.0.1/x.htm", manager.window, below, Saves::saver()), "");
        EXPECT_EQ(saves.paths.size(), 1u);
    }
    DropTarget target;
    ASSERT_TRUE(target.window);
    RECT frame;
    GetWindowRect(target.window, &frame);
    POINT point = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string saved = std::string(temp) + "longfile.htm";
    DeleteFileA(saved.c_str());
    {
        // A save that fails: no drop, and its remains are gone.
        Saves saves;
        saves.fail = true;
        EXPECT_EQ(FileDrop_link("http://127.0.0.1/longfile.htm", target.window, point, Saves::saver()), "");
        EXPECT_EQ(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    Saves saves;
    EXPECT_EQ(FileDrop_link("http://127.0.0.1/longfile.htm", target.window, point, Saves::saver()), saved);
    ASSERT_TRUE(target.WaitForDrops(1));
    EXPECT_NE(target.got[0].find("|" + saved + "|document of http://127.0.0.1/longfile.htm"), std::string::npos)
        << target.got[0];
    qortest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(target.got.size(), 1u);  // one drop only
    DeleteFileA(saved.c_str());
}

} // namespace

// Links dropped on other programs: the drop block as a drop target reads
// it, the file handed to a drop target in another process, and the
// directory under a point of a File Manager of our own in another process,
// found through its windows and left as it was; and links of the installed
// browser dragged with xdotool onto both, served by Python's http.server.
#include "afxres.h"
#include "filedrop.h"
#include "qorvdlres.h"
#include "qortest.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A program of the test's own directory, ended with WM_CLOSE to its window.
class Peer {
public:
    Peer(const std::string& exe, const std::vector<std::string>& arguments, const char* windowClass)
    {
        std::string command = "\"" + qortest::ProgramDir() + exe + "\"";
        for (const std::string& argument : arguments)
            command += " \"" + argument + "\"";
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
    bool Running() const { return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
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
        dir = std::string(temp) + "qordrop" + std::to_string(GetCurrentProcessId()) +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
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
    Peer manager("fakewinfile.exe", {root}, FILEMANAGER_FRAME_CLASS);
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
    Peer manager("fakewinfile.exe", {root}, FILEMANAGER_FRAME_CLASS);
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
        // Shown again as it was, once the File Manager has repainted.
        EXPECT_TRUE(qortest::PumpUntil([&] { return FileDrop_entryKind(list, RowPoint(list, 0)) == 0; }, 3000)) << c.row;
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
        Peer manager("fakewinfile.exe", {root}, FILEMANAGER_FRAME_CLASS);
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

    // A window of this program that takes no files: nothing handed over, nothing kept.
    HWND plain = CreateWindowExA(0, "QorDropTarget", "Plain", WS_POPUP | WS_VISIBLE, 640, 320, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    EXPECT_EQ(FileDrop_link("http://127.0.0.1/longfile.htm", plain, POINT{690, 370}, Saves::saver()), "");
    EXPECT_EQ(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    DestroyWindow(plain);
    qortest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(target.got.size(), 1u);
}

// The lines the drop-target program logged, one per drop.
std::vector<std::string> Logged(const std::string& log)
{
    std::vector<std::string> lines;
    std::string text = qortest::ReadFile(log);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(FileDropTest, ASavedFileReachesADropTargetOfAnotherProgram)
{
    // With an OLE drop target the file arrives whole, the point in the
    // window's client coordinates; not when the pointer has left the
    // program meanwhile. A window that only accepts files in another
    // process cannot be given one (Wine carries no drop block across), and
    // is left alone rather than sent a block it cannot read. A file nobody
    // took is not left behind.
    struct Case {
        const char* mode;
        bool pointerThere;
        bool taken;
    };
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string saved = std::string(temp) + "served.htm";
    FileDropSaver saver;
    saver.localFile = [](LPCSTR, int n) { return "served" + (n ? std::to_string(n) : "") + ".htm"; };
    saver.save = [](LPCSTR, LPCSTR path) {
        qortest::WriteFile(path, "<p>served bytes</p>");
        return TRUE;
    };
    for (const Case& c : {Case{"ole", true, true}, Case{"ole", false, false}, Case{"files", true, false}}) {
        std::string log = dir + c.mode + (c.pointerThere ? "" : "_away") + ".log";
        Peer peer("droptarget.exe", {log, c.mode}, "QorDropPeer");
        ASSERT_TRUE(peer.window) << c.mode;
        RECT client;
        GetClientRect(peer.window, &client);
        POINT inside = {client.right / 3, client.bottom / 2};
        POINT screen = inside;
        ClientToScreen(peer.window, &screen);
        RECT frame;
        GetWindowRect(peer.window, &frame);
        POINT pointer = c.pointerThere ? screen : POINT{frame.left - 20, frame.top + 10};
        // Where a person put it: Wine does not move the display's pointer
        // for a program that is not in front.
        ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(pointer.x) + " " + std::to_string(pointer.y)), 0);
        qortest::PumpUntil([&] {
            POINT at;
            return GetCursorPos(&at) && at.x == pointer.x && at.y == pointer.y;
        }, 2000);
        DeleteFileA(saved.c_str());
        EXPECT_EQ(FileDrop_link("http://127.0.0.1/served.htm", peer.window, screen, saver), c.taken ? saved : "")
            << c.mode;
        if (c.taken) {
            ASSERT_TRUE(qortest::PumpUntil([&] { return !Logged(log).empty(); })) << c.mode;
            EXPECT_EQ(Logged(log)[0], "ole:1:" + std::to_string(inside.x) + "," + std::to_string(inside.y) +
                                          ",client|" + saved + "|<p>served bytes</p>");
        } else {
            qortest::PumpUntil([] { return false; }, 300);
            EXPECT_TRUE(Logged(log).empty()) << Logged(log)[0];
            EXPECT_EQ(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES) << c.mode;
        }
        EXPECT_TRUE(peer.Running()) << c.mode;
    }
    DeleteFileA(saved.c_str());
}

// The installed browser on a page, arranged beside the peers.
class BrowserDrag : public FileDropTest {
protected:
    void SetUp() override
    {
        FileDropTest::SetUp();
        qortest::Server http = qortest::ServerAddress("http_files");
        base = "http://" + http.host + ":" + std::to_string(http.port) + "/";
        www = qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\http_files\\www\\";
        std::string dist = qortest::WinPath(qortest::Env("QOR_DIST_DIR"));
        settings = dir + "qorvdl.ini";
        qortest::WriteFile(settings, qortest::ReadFile(dist + "\\QORVDL.INI"));
    }
    void TearDown() override
    {
        if (!browser.hProcess)
            return;
        if (WaitForSingleObject(browser.hProcess, 0) != WAIT_OBJECT_0) {
            PostMessageA(frame, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(browser.hProcess, 5000) != WAIT_OBJECT_0)
                TerminateProcess(browser.hProcess, 1);
        }
        CloseHandle(browser.hProcess);
        CloseHandle(browser.hThread);
    }

    // A page of one link, served; the browser started on it or sent to it.
    void ShowLink(const std::string& name, const std::string& href)
    {
        qortest::WriteFile(www + name, "<HTML><HEAD><TITLE>" + name + "</TITLE></HEAD><BODY><H1><A HREF=\"" + href +
                                           "\">Drag this link</A></H1></BODY></HTML>");
        if (!browser.hProcess) {
            std::string dist = qortest::WinPath(qortest::Env("QOR_DIST_DIR"));
            std::string line = "\"" + dist + "\\QORVDL.EXE\" " + base + name;
            SetEnvironmentVariableA("VINDEL.INI", settings.c_str());
            STARTUPINFOA si = {sizeof si};
            ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dist.c_str(), &si, &browser));
            SetEnvironmentVariableA("VINDEL.INI", nullptr);
            ASSERT_TRUE(qortest::PumpUntil([&] { return (frame = FindWindowA("QORVindel", nullptr)) && IsWindowVisible(frame); }, 20000));
            // The left of the screen; the peers stand on the right.
            SetWindowPos(frame, nullptr, 0, 0, 500, 560, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            // Typed into the URL bar.
            HWND edit = FindWindowExA(Combo(IDC_URL_COMBO), nullptr, "Edit", nullptr);
            ASSERT_TRUE(edit);
            RECT r;
            GetWindowRect(edit, &r);
            ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " +
                                       std::to_string((r.top + r.bottom) / 2) + " click 1 key End shift+Home"),
                      0);
            ASSERT_EQ(qortest::Xdotool("type --delay 2 " + qortest::ShellQuote(base + name)), 0);
            ASSERT_EQ(qortest::Xdotool("key Return"), 0);
        }
        ASSERT_TRUE(qortest::PumpUntil([&] { return LinkAt(name); }, 10000)) << name;
    }

    // Whether the page titled `title` shows its link; `link` is then its
    // screen point.
    bool LinkAt(const std::string& title)
    {
        if (Title() != title)
            return false;
        RECT view = {};
        GetWindowRect(GetDlgItem(frame, AFX_IDW_PANE_FIRST), &view);
        std::string out;
        std::string crop = std::to_string(view.right - view.left) + "x" + std::to_string(view.bottom - view.top) + "+" +
                           std::to_string(view.left) + "+" + std::to_string(view.top);
        qortest::RunHost("convert " + qortest::ShellQuote(qortest::Screenshot("drop_page")) + " -crop " + crop +
                             " +repage -fill black +opaque '#0000FF' -fill white -opaque '#0000FF' -bordercolor black -border 1 -format '%@' info:",
                         &out);
        int w = 0, h = 0, x = 0, y = 0;
        if (std::sscanf(out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w < 40)
            return false;
        link = {view.left + x - 1 + 10, view.top + y - 1 + h / 2};
        return true;
    }

    // The bar's combo box `id`.
    HWND Combo(int id)
    {
        struct Find {
            int id;
            HWND found;
        } find = {id, nullptr};
        EnumChildWindows(
            frame,
            [](HWND child, LPARAM data) -> BOOL {
                auto* f = (Find*)data;
                char cls[32] = "";
                GetClassNameA(child, cls, sizeof cls);
                if (GetDlgCtrlID(child) != f->id || lstrcmpiA(cls, "ComboBox") != 0)
                    return TRUE;
                f->found = child;
                return FALSE;
            },
            (LPARAM)&find);
        return find.found;
    }

    std::string Title()
    {
        char text[300] = "";
        SendMessageTimeoutA(Combo(IDC_TITLE_COMBO), WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                            nullptr);
        return text;
    }

    // A person's drag from the link to `to`, the button let go there.
    void Drag(POINT to, const std::string& shot)
    {
        std::string from = std::to_string(link.x) + " " + std::to_string(link.y);
        std::string there = std::to_string(to.x) + " " + std::to_string(to.y);
        ASSERT_EQ(qortest::Xdotool("mousemove " + from + " mousedown 1 mousemove_relative 5 5 sleep 0.1 mousemove " +
                                   there + " sleep 0.1 mousemove_relative 2 2 sleep 0.1 mousemove " + there + " sleep 0.1"),
                  0);
        qortest::Screenshot(shot);
        ASSERT_EQ(qortest::Xdotool("mouseup 1"), 0);
    }

    std::string base, www, settings;
    PROCESS_INFORMATION browser = {};
    HWND frame = nullptr;
    POINT link = {};
};

TEST_F(BrowserDrag, ALinkDraggedOntoAnotherProgramIsSavedThere)
{
    qortest::WriteFile(www + "drop_served.html", "<HTML><BODY>The served bytes of a dragged link.</BODY></HTML>");
    qortest::WriteFile(www + "longfile.htm", "<HTML><BODY>A long file, fetched anew.</BODY></HTML>");
    std::string log = dir + "browser.log";
    Peer target("droptarget.exe", {log}, "QorDropPeer");
    Peer manager("fakewinfile.exe", {root}, FILEMANAGER_FRAME_CLASS);
    ASSERT_TRUE(target.window && manager.window);
    SetWindowPos(manager.window, nullptr, 520, 10, 500, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(target.window, nullptr, 560, 420, 420, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND tree = PaneList(manager.window, "DirTree");
    HWND drive = Drive(manager.window);
    const std::string shownBefore = Caption(drive);

    // Onto the drop target: the document saved in the temporary directory
    // and handed over, as the server sent it.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string saved = std::string(temp) + "drop_ser.htm";
    DeleteFileA(saved.c_str());
    ShowLink("drop_link1.html", "drop_served.html");
    RECT r;
    GetWindowRect(target.window, &r);
    Drag(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, "drop_onto_target");
    ASSERT_TRUE(qortest::PumpUntil([&] { return !Logged(log).empty(); }, 10000));
    EXPECT_EQ(Logged(log)[0].substr(0, 6), "ole:1:");
    EXPECT_NE(Logged(log)[0].find("|" + saved + "|<HTML><BODY>The served bytes of a dragged link.</BODY></HTML>"),
              std::string::npos)
        << Logged(log)[0];
    qortest::Screenshot("drop_target_took_it");

    // Onto beta in the File Manager's tree, where longfile.htm is taken.
    ShowLink("drop_link2.html", "longfile.htm");
    POINT beta = RowPoint(tree, 2);
    ClientToScreen(tree, &beta);
    Drag(beta, "drop_onto_manager");
    std::string longfil1 = root + "beta\\longfil1.htm";
    EXPECT_TRUE(qortest::PumpUntil([&] { return qortest::ReadFile(longfil1).find("fetched anew") != std::string::npos; }, 10000));
    EXPECT_EQ(qortest::ReadFile(root + "beta\\longfile.htm"), "old");
    EXPECT_TRUE(qortest::PumpUntil([&] { return Caption(drive) == shownBefore; }, 3000)) << Caption(drive);

    // The server's root onto alpha: index.htm, and the drag is over: the
    // next click on the link follows it.
    ShowLink("drop_link3.html", "/");
    POINT alpha = RowPoint(tree, 1);
    ClientToScreen(tree, &alpha);
    Drag(alpha, "drop_root_onto_manager");
    EXPECT_TRUE(qortest::PumpUntil([&] {
        return qortest::ReadFile(root + "alpha\\index.htm").find("drop_link3.html") != std::string::npos;
    }, 10000));
    ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(link.x) + " " + std::to_string(link.y) + " click 1"), 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return Title().find("Directory listing") != std::string::npos; }, 10000))
        << Title();
    qortest::Screenshot("drop_link_followed_after");
    EXPECT_EQ(Logged(log).size(), 1u);
    DeleteFileA(saved.c_str());
}

} // namespace

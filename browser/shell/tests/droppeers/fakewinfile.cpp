// A small File Manager of our own, for the drop tests: the frame
// "WFS_Frame" holds one drive window "WFS_Tree" whose caption is the
// directory shown and its pattern ("Z:\dir\*.* - [FAKE]"), with the tree
// pane "DirTree" (its first child lists every directory below the root) and
// the directory pane "WFS_Dir" (its first child lists the entries of the
// directory shown: ".." first below the root, drawn with the icons' colours
// the drop code tells apart). A click in the tree shows that directory; a
// double click on a directory or ".." opens it a little later, as a busy
// File Manager would. The root is the first argument.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    int kind;  // 0 directory, 1 parent, 2 file
};

// All state of the program. The rows of the two list boxes are found by index: row n of tree is
// dirs[n], row n of list is entries[n]. Neither box has a sorting style, which would break that
// match.
struct State {
    std::string root;                 // with a closing '\'
    std::vector<std::string> dirs;    // the tree's directories, root first
    std::string shown;                // with a closing '\'
    std::vector<Entry> entries;
    // Empty while no opening is waiting.
    std::string pending;              // the directory a double click opens
    HWND frame, drive, treePane, tree, dirPane, list;
} g;

const UINT kOpenTimer = 1;

void listDirectories(const std::string& dir)
{
    g.dirs.push_back(dir);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> subs;
    do {
        std::string name = found.cFileName;
        // Following "." or ".." would make the recursion endless.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            subs.push_back(name);
    } while (FindNextFileA(search, &found));
    // Closed before descending, so only one search is open at a time however deep the tree is.
    FindClose(search);
    std::sort(subs.begin(), subs.end());
    for (const std::string& sub : subs)
        listDirectories(dir + sub + "\\");
}

// Expects a path with its closing backslash, as the comparisons with g.root and g.dirs depend on
// it. A directory that cannot be searched shows an empty list, or just ".." below the root.
void show(const std::string& dir)
{
    g.shown = dir;
    SetWindowTextA(g.drive, (dir + "*.* - [FAKE]").c_str());
    g.entries.clear();
    if (dir != g.root)
        g.entries.push_back({"..", 1});
    std::vector<Entry> dirs, files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? dirs : files).push_back({name, dirs.size() ? 0 : 0});
            // Everything is pushed as kind 0; the real kind is set here on the entry just added.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                dirs.back().kind = 0;
            else
                files.back().kind = 2;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Compares bytes, so capitals come first: "B" sorts before "a".
    auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    g.entries.insert(g.entries.end(), dirs.begin(), dirs.end());
    g.entries.insert(g.entries.end(), files.begin(), files.end());
    // The entries are complete before the rows are added, because a row is drawn from g.entries by
    // its index.
    SendMessageA(g.list, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : g.entries)
        SendMessageA(g.list, LB_ADDSTRING, 0, (LPARAM)e.name.c_str());
    // Keeps the tree's selection in step when the directory was opened from the list. LB_SETCURSEL
    // sends no LBN_SELCHANGE, so this does not lead back into show.
    auto at = std::find(g.dirs.begin(), g.dirs.end(), dir);
    if (at != g.dirs.end())
        SendMessageA(g.tree, LB_SETCURSEL, at - g.dirs.begin(), 0);
}

void openLater(const std::string& dir)
{
    g.pending = dir;
    // Setting the same timer again restarts it: a second double click within 100 ms replaces the
    // pending directory and the wait begins anew.
    SetTimer(g.frame, kOpenTimer, 100, nullptr);
}

void drawEntry(const DRAWITEMSTRUCT* d)
{
    // Also turns away the item number -1 that an empty list box sends for its focus; unsigned, it
    // exceeds any size.
    if (d->itemID >= g.entries.size())
        return;
    const Entry& e = g.entries[d->itemID];
    HDC dc = d->hDC;
    RECT r = d->rcItem;
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Fills the columns from x1 up to but not including x2, counted from the row's left edge, and
    // leaves one pixel free above and below. fill(2, 3, ...) is thus a line one pixel wide, 14
    // high in a row of 16.
    auto fill = [&](int x1, int x2, COLORREF colour) {
        RECT cell = {r.left + x1, r.top + 1, r.left + x2, r.bottom - 1};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &cell, brush);
        DeleteObject(brush);
    };
    fill(2, 3, RGB(0, 0, 0));
    if (e.kind == 0) {
        fill(3, 4, RGB(255, 255, 255));
        fill(4, 14, RGB(255, 255, 0));
    } else if (e.kind == 1) {
        fill(3, 14, RGB(0, 255, 255));
    } else {
        fill(3, 14, RGB(128, 128, 128));
    }
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, r.left + 20, r.top, e.name.c_str(), (int)e.name.size());
}

// Shared by the drive window and both panes. A list box notifies its parent, so the control's
// handle in lParam tells which list the message is about.
LRESULT CALLBACK paneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if ((HWND)lParam == g.tree && HIWORD(wParam) == LBN_SELCHANGE) {
            int sel = (int)SendMessageA(g.tree, LB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < (int)g.dirs.size())
                show(g.dirs[(size_t)sel]);
        } else if ((HWND)lParam == g.list && HIWORD(wParam) == LBN_DBLCLK) {
            int sel = (int)SendMessageA(g.list, LB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < (int)g.entries.size()) {
                const Entry& e = g.entries[(size_t)sel];
                if (e.kind == 0) {
                    openLater(g.shown + e.name + "\\");
                } else if (e.kind == 1) {
                    // The closing backslash is cut first, or the search would find that one:
                    // "Z:\a\b\" becomes "Z:\a\b", whose last backslash is at 4, and the first 5
                    // characters are "Z:\a\".
                    std::string up = g.shown.substr(0, g.shown.size() - 1);
                    openLater(up.substr(0, up.rfind('\\') + 1));
                }
            }
        }
        return 0;
    // Arrives while the list box is still being created, before g.list is set, so it must not
    // depend on that handle.
    case WM_MEASUREITEM: ((MEASUREITEMSTRUCT*)lParam)->itemHeight = 16; return TRUE;
    case WM_DRAWITEM: drawEntry((const DRAWITEMSTRUCT*)lParam); return TRUE;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        // A window timer repeats until it is killed; this makes it fire once.
        KillTimer(window, kOpenTimer);
        if (!g.pending.empty())
            show(g.pending);
        // Cleared only after show, which holds a reference to this very string.
        g.pending.clear();
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND make(DWORD exStyle, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent)
{
    return CreateWindowExA(exStyle, cls, text, style, x, y, w, h, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    g.root = commandLine;
    // Takes what stands between the quotes: "Z:\dir" in quotes has its closing quote at 7, so 6
    // characters are kept from position 1.
    if (!g.root.empty() && g.root.front() == '"')
        g.root = g.root.substr(1, g.root.find('"', 1) - 1);
    // From here on each directory path ends in a backslash. An empty argument becomes "\", the
    // root of the current drive.
    if (g.root.empty() || g.root.back() != '\\')
        g.root += '\\';
    WNDCLASSA cls = {};
    cls.hInstance = instance;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    cls.lpfnWndProc = frameProc;
    cls.lpszClassName = "WFS_Frame";
    RegisterClassA(&cls);
    cls.lpfnWndProc = paneProc;
    for (const char* name : {"WFS_Tree", "DirTree", "WFS_Dir"}) {
        cls.lpszClassName = name;
        RegisterClassA(&cls);
    }
    // Parents are created before their children, and all the windows exist before show fills them.
    g.frame = make(0, "WFS_Frame", "File Manager", WS_OVERLAPPEDWINDOW, 40, 40, 560, 360, nullptr);
    g.drive = make(0, "WFS_Tree", "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 0, 540, 320, g.frame);
    g.treePane = make(0, "DirTree", "", WS_CHILD | WS_VISIBLE, 0, 0, 260, 280, g.drive);
    g.tree = make(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL, 0, 0, 260, 280, g.treePane);
    g.dirPane = make(0, "WFS_Dir", "", WS_CHILD | WS_VISIBLE, 270, 0, 260, 280, g.drive);
    g.list = make(0, "LISTBOX", "",
                  WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL, 0, 0, 260,
                  280, g.dirPane);
    listDirectories(g.root);
    for (const std::string& dir : g.dirs) {
        // Counts the backslashes behind the root and indents two blanks for each. With the root
        // Z:\, "Z:\a\c\" has depth 2 and becomes four blanks and "c"; the root keeps its full
        // path.
        size_t depth = std::count(dir.begin() + (long)g.root.size(), dir.end(), '\\');
        std::string row = std::string(depth * 2, ' ') + (dir == g.root ? dir : dir.substr(0, dir.size() - 1).substr(dir.rfind('\\', dir.size() - 2) + 1));
        SendMessageA(g.tree, LB_ADDSTRING, 0, (LPARAM)row.c_str());
    }
    show(g.root);
    // Seen only once it is complete.
    ShowWindow(g.frame, SW_SHOW);
    UpdateWindow(g.frame);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

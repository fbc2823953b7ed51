// The installed browser started as a person starts it, on the harness's X
// display, and handled from outside with xdotool: the welcome page, typed
// addresses, Back and Forward on the tool bar, the History window, a page
// that trickles in while the logo turns and is clicked, and a close refused
// during a transfer; a page previewed as printed, and the print margins set;
// a link followed, looked ahead at, copied and dragged, Reload and Find from
// the keyboard, and a name and password typed for a protected page.
// Pages come from Python's http.server, httpcases.py and the trickle server
// on loopback.
#include "afxres.h"
#include "qorvdlres.h"
#include "qortest.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kFrameClass[] = "QORVindel";  // the frame's window class

std::string Text(HWND window)
{
    // GetWindowText does not ask a window of another process for its text.
    char text[1024] = "";
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

// The descendant of `parent` with control id `id` and window class `cls`.
HWND Descendant(HWND parent, int id, const char* cls)
{
    struct Find {
        int id;
        const char* cls;
        HWND found;
    } find{id, cls, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            Find* f = (Find*)data;
            char name[64] = "";
            GetClassNameA(child, name, sizeof name);
            if ((f->id < 0 || GetDlgCtrlID(child) == f->id) && lstrcmpiA(name, f->cls) == 0) {
                f->found = child;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&find);
    return find.found;
}

// The box of the process `pid` whose text contains `text`.
HWND BoxWith(DWORD pid, const std::string& text)
{
    struct Find {
        DWORD pid;
        const std::string* text;
        HWND found;
    } find{pid, &text, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Find* f = (Find*)data;
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char name[64] = "";
            GetClassNameA(window, name, sizeof name);
            if (owner != f->pid || lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window))
                return TRUE;
            EnumChildWindows(
                window,
                [](HWND child, LPARAM data) -> BOOL {
                    Find* f = (Find*)data;
                    if (Text(child).find(*f->text) != std::string::npos) {
                        f->found = GetParent(child);
                        return FALSE;
                    }
                    return TRUE;
                },
                data);
            return f->found == nullptr;
        },
        (LPARAM)&find);
    return find.found;
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(POINT p)
{
    ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1"), 0);
}

class Browser : public testing::Test {
protected:
    void SetUp() override
    {
        dir = qortest::FreshDir("browser_screen");
        settings = dir + "qorvdl.ini";
        // The suite's own faces, and a cache that holds the session.
        std::string ini = qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\QORVDL.INI");
        qortest::WriteFile(settings, ini + "\r\n[Document Caching]\r\nNumber=10\r\n");
        qortest::Server http = qortest::ServerAddress("http_files");
        base = "http://" + http.host + ":" + std::to_string(http.port) + "/";
        www = qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\http_files\\www\\";
        qortest::Server trickle = qortest::ServerAddress("http_trickle");
        slow = "http://" + trickle.host + ":" + std::to_string(trickle.port) + "/screen.html";
    }
    void TearDown() override
    {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
                PostMessageA(frame, WM_COMMAND, ID_CANCEL_TASK, 0);
                PostMessageA(frame, WM_CLOSE, 0, 0);
                if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
                    TerminateProcess(process.hProcess, 1);
            }
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }

    void StartBrowser(const std::string& arguments)
    {
        std::string dist = qortest::WinPath(qortest::Env("QOR_DIST_DIR"));
        std::string line = "\"" + dist + "\\QORVDL.EXE\" " + arguments;
        SetEnvironmentVariableA("VINDEL.INI", settings.c_str());
        STARTUPINFOA si = {sizeof si};
        ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dist.c_str(), &si, &process));
        SetEnvironmentVariableA("VINDEL.INI", nullptr);
        ASSERT_TRUE(qortest::PumpUntil([&] {
            frame = FindWindowA(kFrameClass, nullptr);
            return frame && IsWindowVisible(frame);
        }, 20000));
        titleCombo = Descendant(frame, IDC_TITLE_COMBO, "ComboBox");
        urlCombo = Descendant(frame, IDC_URL_COMBO, "ComboBox");
        toolBar = Descendant(frame, -1, "QorToolBar");
        urlBar = GetParent(urlCombo);  // the bar a load disables
        ASSERT_TRUE(titleCombo && urlCombo && toolBar);
    }

    bool TitleBecomes(const std::string& title, DWORD waitMs = 10000)
    {
        return qortest::PumpUntil([&] { return Text(titleCombo) == title && IsWindowEnabled(urlBar); }, waitMs);
    }

    // Clicks into the URL bar, replaces its text and presses Enter.
    void Type(const std::string& address)
    {
        HWND edit = FindWindowExA(urlCombo, nullptr, "Edit", nullptr);
        ASSERT_TRUE(edit);
        RECT r;
        GetWindowRect(edit, &r);
        Click(Centre(r));
        ASSERT_EQ(qortest::Xdotool("key End shift+Home"), 0);
        ASSERT_EQ(qortest::Xdotool("type --delay 2 " + qortest::ShellQuote(address)), 0);
        ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    }

    // The screen rectangle of a tool-bar button, read in the browser's memory.
    RECT Button(UINT command)
    {
        RECT r = {};
        int index = (int)SendMessageA(toolBar, TB_COMMANDTOINDEX, command, 0);
        HANDLE p = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process.dwProcessId);
        void* remote = p ? VirtualAllocEx(p, nullptr, sizeof r, MEM_COMMIT, PAGE_READWRITE) : nullptr;
        if (remote && SendMessageA(toolBar, TB_GETITEMRECT, index, (LPARAM)remote))
            ReadProcessMemory(p, remote, &r, sizeof r, nullptr);
        if (remote)
            VirtualFreeEx(p, remote, 0, MEM_RELEASE);
        if (p)
            CloseHandle(p);
        MapWindowPoints(toolBar, nullptr, (POINT*)&r, 2);
        return r;
    }

    std::string Page(const std::string& name, const std::string& title)
    {
        qortest::WriteFile(www + "screen_" + name,
                           "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD><BODY><H1>" + title +
                               "</H1><P>A page served on loopback for the browser's screen test.</BODY></HTML>");
        return base + "screen_" + name;
    }

    // The logo is the frame's child named as the program names it.
    HWND Logo() const { return FindWindowExA(frame, nullptr, nullptr, "IconWnd"); }

    // Pixels that differ between two screenshots in the logo's square.
    long LogoChanges(const std::string& first, const std::string& second)
    {
        RECT r;
        GetWindowRect(Logo(), &r);
        std::string crop = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                           std::to_string(r.left) + "+" + std::to_string(r.top);
        std::string out;
        qortest::RunHost("compare -metric AE -extract " + crop + " " + qortest::ShellQuote(first) + " " +
                             qortest::ShellQuote(second) + " null: 2>&1",
                         &out);
        return std::atol(out.c_str());
    }

    // The modal box of this process captioned `caption`.
    HWND DialogCaptioned(const std::string& caption)
    {
        HWND found = nullptr;
        qortest::PumpUntil([&] {
            found = nullptr;
            for (HWND w = FindWindowA("#32770", caption.c_str()); w; w = FindWindowExA(nullptr, w, "#32770", caption.c_str())) {
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner == process.dwProcessId && IsWindowVisible(w))
                    found = w;
            }
            return found != nullptr;
        });
        return found;
    }

    // A menu command chosen from the keyboard: Alt, the menu's letter, the item's.
    void Menu(const std::string& keys)
    {
        SetForegroundWindow(frame);
        ASSERT_EQ(qortest::Xdotool("key " + keys), 0);
    }

    // The screen rectangle of the view, the pane a page is drawn in.
    RECT View() const
    {
        RECT r = {};
        GetWindowRect(GetDlgItem(frame, AFX_IDW_PANE_FIRST), &r);
        return r;
    }

    static std::string Crop(const RECT& r)
    {
        return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
               std::to_string(r.left) + "+" + std::to_string(r.top);
    }

    // How many pixels of `colour` a screenshot has inside `r`.
    static long Pixels(const std::string& shot, const RECT& r, const std::string& colour)
    {
        std::string out;
        qortest::RunHost("convert " + qortest::ShellQuote(shot) + " -crop " + Crop(r) + " +repage -fill black +opaque '" +
                             colour + "' -fill white -opaque '" + colour + "' -format '%[fx:mean*w*h]' info:",
                         &out);
        return std::lround(std::atof(out.c_str()));
    }

    // The box around the pixels of `colour` inside `r`, in screen
    // coordinates; empty when there are none.
    static RECT Painted(const std::string& shot, const RECT& r, const std::string& colour)
    {
        std::string out;
        qortest::RunHost("convert " + qortest::ShellQuote(shot) + " -crop " + Crop(r) + " +repage -fill black +opaque '" +
                             colour + "' -fill white -opaque '" + colour + "' -bordercolor black -border 1 -format '%@' info:",
                         &out);
        int w = 0, h = 0, x = 0, y = 0;
        RECT box = {};
        if (Pixels(shot, r, colour) > 0 && std::sscanf(out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) == 4)
            box = RECT{r.left + x - 1, r.top + y - 1, r.left + x - 1 + w, r.top + y - 1 + h};
        return box;
    }

    std::string Margin(const char* key)
    {
        char text[64] = "";
        GetPrivateProfileStringA("Print Margins", key, "(none)", text, sizeof text, settings.c_str());
        return text;
    }

    std::string dir, settings, base, www, slow;
    PROCESS_INFORMATION process = {};
    HWND frame = nullptr, titleCombo = nullptr, urlCombo = nullptr, urlBar = nullptr, toolBar = nullptr;
};

TEST_F(Browser, APersonBrowsesBackAndForthAndClosesTheWindow)
{
    std::string welcome = qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\html\\welcome.htm";
    StartBrowser(welcome);
    bool welcomed = TitleBecomes("Welcome to QOR Vindel");
    ASSERT_TRUE(welcomed) << Text(titleCombo);
    EXPECT_EQ(Text(frame), "QOR Vindel");
    // The globe is drawn from its own pixels: its sky and hills in the view,
    // which the placeholder bitmap has none of.
    long sky = 0, hills = 0;
    qortest::PumpUntil([&] {
        std::string shot = qortest::Screenshot("browser_welcome");
        sky = Pixels(shot, View(), "#00FFFF");
        hills = Pixels(shot, View(), "#008000");
        return sky >= 11000 && hills >= 4500;
    }, 5000);
    EXPECT_GE(sky, 11000);
    EXPECT_GE(hills, 4500);

    std::vector<std::string> pages = {Page("a.html", "Page A"), Page("b.html", "Page B"), Page("c.html", "Page C"),
                                      Page("d.html", "Page D")};
    for (int i = 0; i < 3; ++i) {
        Type(pages[i]);
        ASSERT_TRUE(TitleBecomes("Page " + std::string(1, char('A' + i)))) << Text(titleCombo);
        EXPECT_EQ(Text(urlCombo), pages[i]);
        EXPECT_EQ(Text(frame), "QOR Vindel");
    }
    qortest::Screenshot("browser_page_c");

    Click(Centre(Button(ID_NAV_BACK)));
    ASSERT_TRUE(TitleBecomes("Page B")) << Text(titleCombo);
    Click(Centre(Button(ID_NAV_FORWARD)));
    ASSERT_TRUE(TitleBecomes("Page C")) << Text(titleCombo);
    Click(Centre(Button(ID_NAV_BACK)));
    ASSERT_TRUE(TitleBecomes("Page B"));
    Type(pages[3]);
    ASSERT_TRUE(TitleBecomes("Page D"));
    Click(Centre(Button(ID_NAV_BACK)));
    ASSERT_TRUE(TitleBecomes("Page C")) << Text(titleCombo);

    // The History window lists all five, oldest first, C selected.
    PostMessageA(frame, WM_COMMAND, ID_NAV_HISTORY, 0);
    HWND history = nullptr;
    ASSERT_TRUE(qortest::PumpUntil([&] {
        history = FindWindowA(nullptr, "QOR Vindel Window History");
        return history && IsWindowVisible(history);
    }));
    HWND list = GetDlgItem(history, IDC_HISTORY_LIST);
    ASSERT_TRUE(qortest::PumpUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 5; }));
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        // Across processes the list's text comes as wide characters.
        wchar_t wide[512] = L"";
        SendMessageW(list, LB_GETTEXT, i, (LPARAM)wide);
        char text[512] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        shown.push_back(text);
    }
    std::string welcomeAddress = "file:///Z|" + welcome.substr(2);
    for (char& c : welcomeAddress)
        if (c == '\\')
            c = '/';
    EXPECT_EQ(shown, (std::vector<std::string>{welcomeAddress, pages[0], pages[1], pages[2], pages[3]}));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    qortest::Screenshot("browser_history");
    PostMessageA(history, WM_COMMAND, IDC_HISTORY_CLOSE, 0);
    // Gone before the next address is typed, or the keys may reach it.
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(history) || !IsWindowVisible(history); }));

    // A page that trickles in: the logo turns; a click on it ends the load.
    Type(slow);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindowEnabled(urlBar); }));
    std::string first = qortest::Screenshot("browser_trickle_1");
    std::string second;
    long changed = 0;
    qortest::PumpUntil([&] {
        second = qortest::Screenshot("browser_trickle_2");
        changed = LogoChanges(first, second);
        return changed > 0;
    }, 5000);
    EXPECT_GT(changed, 0) << "the logo did not turn";

    // Closing now is refused with the transfer message.
    SetForegroundWindow(frame);
    ASSERT_EQ(qortest::Xdotool("key alt+F4"), 0);
    HWND box = nullptr;
    ASSERT_TRUE(qortest::PumpUntil([&] { return (box = BoxWith(process.dwProcessId, "A network transfer is in progress")) != nullptr; }));
    EXPECT_EQ(Text(box), "QOR Vindel");
    qortest::Screenshot("browser_close_refused");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindowVisible(box) || !IsWindow(box); }));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), (DWORD)WAIT_TIMEOUT);

    RECT logo;
    HWND logoWindow = Logo();
    ASSERT_TRUE(logoWindow);
    GetWindowRect(logoWindow, &logo);
    Click(Centre(logo));
    DWORD clicked = GetTickCount();
    ASSERT_TRUE(qortest::PumpUntil([&] { return IsWindowEnabled(urlBar) != FALSE; }, 2000));
    EXPECT_LT(GetTickCount() - clicked, 200u);
    EXPECT_EQ(Text(titleCombo), "Page C");

    // With the transfer over, the window closes and the program ends.
    SetForegroundWindow(frame);
    ASSERT_EQ(qortest::Xdotool("key alt+F4"), 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    char newest[512] = "";
    GetPrivateProfileStringA("FIFO", "URL 0", "", newest, sizeof newest, settings.c_str());
    EXPECT_STREQ(newest, pages[2].c_str());
}

TEST_F(Browser, BackFromATallPageShowsTheShortOneAsAFreshPaintWould)
{
    std::string welcome = qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\html\\welcome.htm";
    StartBrowser(welcome);
    ASSERT_TRUE(TitleBecomes("Welcome to QOR Vindel")) << Text(titleCombo);
    std::string tall = "<HTML><HEAD><TITLE>Tall</TITLE></HEAD><BODY>";
    for (int i = 0; i < 120; ++i)
        tall += "<P>Paragraph " + std::to_string(i) + " of a page taller than the window.";
    qortest::WriteFile(www + "screen_tall.html", tall + "</BODY></HTML>");
    Type(base + "screen_tall.html");
    ASSERT_TRUE(TitleBecomes("Tall")) << Text(titleCombo);
    // The tall page brought a vertical bar; the welcome page has none, and
    // its paragraphs wrap at the wider width.
    Click(Centre(Button(ID_NAV_BACK)));
    ASSERT_TRUE(TitleBecomes("Welcome to QOR Vindel")) << Text(titleCombo);
    qortest::PumpUntil([] { return false; }, 1000);
    RECT view = View();
    std::string shown = qortest::Screenshot("browser_back_short");
    RedrawWindow(GetDlgItem(frame, AFX_IDW_PANE_FIRST), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    qortest::PumpUntil([] { return false; }, 1000);
    std::string fresh = qortest::Screenshot("browser_back_short_fresh");
    ASSERT_FALSE(shown.empty() || fresh.empty());
    std::string out;
    // The view's part of each, compared pixel by pixel.
    const std::string a = qortest::ShellQuote(shown + ".view.png"), b = qortest::ShellQuote(fresh + ".view.png");
    qortest::RunHost("convert " + qortest::ShellQuote(shown) + " -crop " + Crop(view) + " +repage " + a + " && convert " +
                         qortest::ShellQuote(fresh) + " -crop " + Crop(view) + " +repage " + b +
                         " && compare -metric AE " + a + " " + b + " null: 2>&1; true",
                     &out);
    // A failed crop or compare prints words, not a count.
    ASSERT_TRUE(!out.empty() && std::isdigit((unsigned char)out[0])) << out;
    EXPECT_EQ(std::atol(out.c_str()), 0) << "pixels unlike a fresh paint: " << out;
}

TEST_F(Browser, APersonPreviewsAPageAndSetsThePrintMargins)
{
    // Wide top and bottom margins: the page needs two sheets.
    qortest::WriteFile(settings, qortest::ReadFile(settings) + "[Print Margins]\r\nLeft=1.0\"\r\nRight=1.0\"\r\n"
                                                               "Top=3.0\"\r\nBottom=3.0\"\r\n");
    std::string html = "<HTML><HEAD><TITLE>Printed</TITLE></HEAD><BODY><H1>Printed</H1><PRE>";
    for (int i = 1; i <= 60; ++i)
        html += "Line " + std::to_string(i) + "\n";
    qortest::WriteFile(www + "screen_printed.html", html + "</PRE></BODY></HTML>");
    StartBrowser(base + "screen_printed.html");
    ASSERT_TRUE(TitleBecomes("Printed")) << Text(titleCombo);

    // File > Print Preview takes the view's place.
    Menu("alt+f v");
    HWND preview = nullptr;
    ASSERT_TRUE(qortest::PumpUntil([&] {
        preview = FindWindowExA(frame, nullptr, nullptr, "Print Preview");
        return preview && IsWindowVisible(preview);
    }, 10000));
    HWND pageText = GetDlgItem(preview, AFX_ID_PREVIEW_PAGE);
    ASSERT_TRUE(qortest::PumpUntil([&] { return Text(pageText).rfind("Page 1 of ", 0) == 0; })) << Text(pageText);
    const std::string pages = Text(pageText).substr(10);
    ASSERT_GE(std::atoi(pages.c_str()), 2) << Text(pageText);
    qortest::Screenshot("browser_preview_1");
    RECT r;
    GetWindowRect(GetDlgItem(preview, AFX_ID_PREVIEW_NEXT), &r);
    Click(Centre(r));
    ASSERT_TRUE(qortest::PumpUntil([&] { return Text(pageText) == "Page 2 of " + pages; })) << Text(pageText);
    qortest::Screenshot("browser_preview_2");

    // An address typed meanwhile is refused until the preview is closed.
    Type(base + "screen_elsewhere.html");
    HWND box = nullptr;
    ASSERT_TRUE(qortest::PumpUntil([&] {
        return (box = BoxWith(process.dwProcessId, "Please exit Print Preview before loading a document.")) != nullptr;
    }));
    qortest::Screenshot("browser_preview_refused");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
    EXPECT_EQ(Text(titleCombo), "Printed");

    GetWindowRect(GetDlgItem(preview, AFX_ID_PREVIEW_CLOSE), &r);
    Click(Centre(r));
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(preview); }));
    HWND pane = GetDlgItem(frame, AFX_IDW_PANE_FIRST);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(IsWindowVisible(pane));
    EXPECT_TRUE(IsWindowVisible(toolBar) && IsWindowEnabled(urlBar));
    qortest::Screenshot("browser_preview_closed");

    // File > Print Margins: OK writes the four margins, Cancel none.
    auto margins = [&](const std::vector<std::string>& values, const char* last) {
        Menu("alt+f m");
        HWND dialog = DialogCaptioned("Print Margins");
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(qortest::PumpUntil([&] { return GetForegroundWindow() == dialog; }));
        for (size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(qortest::Xdotool("key End shift+Home"), 0);
            ASSERT_EQ(qortest::Xdotool("type --delay 2 " + qortest::ShellQuote(values[i])), 0);
            ASSERT_EQ(qortest::Xdotool(i + 1 < values.size() ? "key Tab" : "sleep 0"), 0);
        }
        qortest::Screenshot("browser_print_margins");
        ASSERT_EQ(qortest::Xdotool(std::string("key ") + last), 0);
        ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(dialog); }));
    };
    margins({"0.5\"", "0.6\"", "0.7\"", "0.8\""}, "Return");
    ASSERT_TRUE(qortest::PumpUntil([&] { return Margin("Bottom") == "0.8\""; }, 5000));
    margins({"2\"", "2\"", "2\"", "2\""}, "Escape");

    // The frame closes as before, and Cancel left the file as OK wrote it.
    SetForegroundWindow(frame);
    ASSERT_EQ(qortest::Xdotool("key alt+F4"), 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(Margin("Left"), "0.5\"");
    EXPECT_EQ(Margin("Right"), "0.6\"");
    EXPECT_EQ(Margin("Top"), "0.7\"");
    EXPECT_EQ(Margin("Bottom"), "0.8\"");
}

// A dialog of the browser's process with this caption, once it is shown.
HWND DialogNamed(DWORD pid, const char* caption, DWORD waitMs = 10000)
{
    HWND found = nullptr;
    qortest::PumpUntil([&] {
        found = FindWindowA("#32770", caption);
        DWORD owner = 0;
        if (found)
            GetWindowThreadProcessId(found, &owner);
        return found && owner == pid && IsWindowVisible(found);
    }, waitMs);
    // Keys typed next go to the focused window: wait until the dialog has it.
    if (found)
        qortest::PumpUntil([&] { return GetForegroundWindow() == found; }, 3000);
    return found;
}

void ClickItem(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    Click(Centre(r));
}

TEST_F(Browser, APageAddedToANewHotlistIsOnItsMenuAfterARestart)
{
    std::string page = Page("hot.html", "Hot Page");
    StartBrowser(page);
    ASSERT_TRUE(TitleBecomes("Hot Page")) << Text(titleCombo);

    // Hotlists on the tool bar, then Open/New with the name of a new file.
    Click(Centre(Button(ID_HOTLISTS)));
    HWND manager = DialogNamed(process.dwProcessId, "Hotlists");
    ASSERT_TRUE(manager);
    ClickItem(manager, 105);
    HWND open = DialogNamed(process.dwProcessId, "Open Hotlist/Create New Hotlist");
    ASSERT_TRUE(open);
    std::string file = dir + "mine.hot";
    ASSERT_EQ(qortest::Xdotool("type --delay 2 " + qortest::ShellQuote(file)), 0);
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    HWND name = DialogNamed(process.dwProcessId, "Name this hotlist...");
    ASSERT_TRUE(name);
    ASSERT_EQ(qortest::Xdotool("key ctrl+a BackSpace"), 0);
    ASSERT_EQ(qortest::Xdotool("type --delay 2 Mine"), 0);
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return SendMessageA(GetDlgItem(manager, 179), LB_GETCOUNT, 0, 0) == 1; }));

    // Add..., a document, the page's own title and address.
    ClickItem(manager, 102);
    HWND kind = DialogNamed(process.dwProcessId, "Add New...");
    ASSERT_TRUE(kind);
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    HWND document = DialogNamed(process.dwProcessId, "Add Document");
    ASSERT_TRUE(document);
    EXPECT_EQ(Text(GetDlgItem(document, 129)), "Hot Page");
    EXPECT_EQ(Text(GetDlgItem(document, 130)), page);
    qortest::Screenshot("hotlist_add_document");
    ClickItem(document, IDOK);
    ASSERT_TRUE(qortest::PumpUntil([&] { return qortest::ReadFile(file).find(page) != std::string::npos; }));
    ClickItem(manager, 181);
    // Menus of another process are not read here: the setting shows the change.
    ASSERT_TRUE(qortest::PumpUntil([&] {
        char flag[8] = "";
        GetPrivateProfileStringA("Hotlists", "Is Menu 0", "", flag, sizeof flag, settings.c_str());
        return std::string(flag) == "yes";
    }));
    qortest::Screenshot("hotlist_manager_in_browser");

    SetForegroundWindow(frame);
    ASSERT_EQ(qortest::Xdotool("key alt+F4"), 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};

    // After the restart the hotlist's menu stands before Help; its entry loads the page.
    StartBrowser(Page("other.html", "Other Page"));
    ASSERT_TRUE(TitleBecomes("Other Page")) << Text(titleCombo);
    SetForegroundWindow(frame);
    ASSERT_EQ(qortest::Xdotool("key alt+m"), 0);
    qortest::PumpUntil([] { return false; }, 300);
    qortest::Screenshot("hotlist_menu_open");
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    EXPECT_TRUE(TitleBecomes("Hot Page")) << Text(titleCombo);
}

// What the display's clipboard holds as text, as another X program reads it.
std::string Clipboard()
{
    std::string out;
    if (qortest::RunHost("timeout 3 xclip -o -selection clipboard", &out, 5000) != 0)
        return "(nothing)";
    return out;
}

// How many requests of `method` for `path` the server's log has.
int Logged(const char* server, const std::string& method, const std::string& path)
{
    std::string log = qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + server + "\\log");
    std::string wanted = "\"" + method + " " + path + " ";
    int n = 0;
    for (size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1))
        ++n;
    return n;
}

TEST_F(Browser, APersonFollowsFindsCopiesAndDragsALink)
{
    qortest::WriteFile(www + "screen_target.html", "<HTML><HEAD><TITLE>Target</TITLE></HEAD><BODY>Arrived.</BODY></HTML>");
    // The query in mixed case: a lookahead asks for the address lower-cased.
    const std::string href = base + "screen_target.html?Q=AbC";
    qortest::WriteFile(www + "screen_links.html", "<HTML><HEAD><TITLE>Links</TITLE></HEAD><BODY><H1><A HREF=\"" + href +
                                                      "\">Follow this link</A></H1><P>A zephyr blew once.</BODY></HTML>");
    const std::string page = base + "screen_links.html";
    StartBrowser(page);
    ASSERT_TRUE(TitleBecomes("Links")) << Text(titleCombo);

    // The link is where the anchor colour is painted.
    RECT box = {};
    ASSERT_TRUE(qortest::PumpUntil([&] {
        box = Painted(qortest::Screenshot("browser_links"), View(), "#0000FF");
        return box.right - box.left > 40;
    }, 5000));
    const POINT link = {box.left + 10, (box.top + box.bottom) / 2};
    const std::string at = std::to_string(link.x) + " " + std::to_string(link.y);

    // A click follows it; B comes back.
    Click(link);
    ASSERT_TRUE(TitleBecomes("Target")) << Text(titleCombo);
    EXPECT_EQ(Text(urlCombo), href);
    qortest::Screenshot("browser_link_followed");
    ASSERT_EQ(qortest::Xdotool("key b"), 0);
    ASSERT_TRUE(TitleBecomes("Links")) << Text(titleCombo);

    // R asks the server once more, and only once.
    const int before = Logged("http_files", "GET", "/screen_links.html");
    ASSERT_GE(before, 1);
    ASSERT_EQ(qortest::Xdotool("key r"), 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return Logged("http_files", "GET", "/screen_links.html") > before; }, 5000));
    ASSERT_TRUE(TitleBecomes("Links")) << Text(titleCombo);
    qortest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Logged("http_files", "GET", "/screen_links.html"), before + 1);

    // Ctrl+click: a HEAD for the lower-cased address, its head in a box; the page stays.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at + " keydown ctrl click 1 keyup ctrl"), 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return Logged("http_files", "HEAD", "/screen_target.html?q=abc") == 1; }, 5000));
    HWND head = nullptr;
    ASSERT_TRUE(qortest::PumpUntil([&] { return (head = BoxWith(process.dwProcessId, "Server: ")) != nullptr; }));
    qortest::Screenshot("browser_lookahead");
    PostMessageA(head, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(head) || !IsWindowVisible(head); }));
    EXPECT_EQ(Text(titleCombo), "Links");

    // Ctrl+Shift+click: the address on the clipboard, for other programs too.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at + " keydown ctrl keydown shift click 1 keyup shift keyup ctrl"), 0);
    std::string copied;
    qortest::PumpUntil([&] { return (copied = Clipboard()) == href; }, 5000);
    EXPECT_EQ(copied, href);
    EXPECT_EQ(Text(titleCombo), "Links");

    // Edit > Find, the word, Find Next twice: found, then the end.
    Menu("alt+e f");
    HWND find = DialogCaptioned("Find");
    ASSERT_TRUE(find);
    ASSERT_TRUE(qortest::PumpUntil([&] { return GetForegroundWindow() == find; }));
    ASSERT_EQ(qortest::Xdotool("type --delay 2 zephyr"), 0);
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    qortest::PumpUntil([] { return false; }, 300);
    qortest::Screenshot("browser_find_found");
    EXPECT_FALSE(BoxWith(process.dwProcessId, "Reached end of document!"));
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    HWND end = nullptr;
    ASSERT_TRUE(qortest::PumpUntil([&] { return (end = BoxWith(process.dwProcessId, "Reached end of document!")) != nullptr; }));
    EXPECT_EQ(Text(end), "Find String");
    qortest::Screenshot("browser_find_end");
    PostMessageA(end, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(end) || !IsWindowVisible(end); }));
    PostMessageA(find, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(find) || !IsWindowVisible(find); }));

    // The link dragged onto the tool bar is followed.
    RECT bar;
    GetWindowRect(toolBar, &bar);
    const std::string drop = std::to_string(bar.right - 20) + " " + std::to_string((bar.top + bar.bottom) / 2);
    ASSERT_EQ(qortest::Xdotool("mousemove " + at + " mousedown 1 mousemove_relative 5 5 sleep 0.1 mousemove_relative 10 -20 "
                               "sleep 0.1 mousemove " + drop + " sleep 0.1"), 0);
    qortest::Screenshot("browser_dragging");
    // Nothing is followed while the button is held.
    EXPECT_EQ(Text(titleCombo), "Links");
    EXPECT_TRUE(IsWindowEnabled(urlBar));
    ASSERT_EQ(qortest::Xdotool("mouseup 1"), 0);
    EXPECT_TRUE(TitleBecomes("Target")) << Text(titleCombo);
}

TEST_F(Browser, APersonGivesANameAndPasswordForAProtectedPage)
{
    qortest::Server cases = qortest::ServerAddress("http_cases");
    StartBrowser("http://" + cases.host + ":" + std::to_string(cases.port) + "/auth/screen.html");
    const char* answers[][2] = {{"Enter username for realm \"qor test\"", "reader"},
                                {"Enter password to authenticate yourself", "open sesame"}};
    for (const auto& a : answers) {
        HWND prompt = nullptr;
        ASSERT_TRUE(qortest::PumpUntil([&] { return (prompt = BoxWith(process.dwProcessId, a[0])) != nullptr; }, 10000)) << a[0];
        ASSERT_TRUE(qortest::PumpUntil([&] { return GetForegroundWindow() == prompt; }));
        ASSERT_EQ(qortest::Xdotool("type --delay 2 " + qortest::ShellQuote(a[1])), 0);
        qortest::Screenshot(std::string("browser_auth_") + a[1][0]);
        ASSERT_EQ(qortest::Xdotool("key Return"), 0);
        ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }));
    }
    EXPECT_TRUE(TitleBecomes("secret")) << Text(titleCombo);
    qortest::Screenshot("browser_auth_page");
}

} // namespace

TEST_F(Browser, ToolBarUntickedInConfigurationStaysGoneAfterARestart)
{
    StartBrowser(Page("config.html", "Config Page"));
    ASSERT_TRUE(TitleBecomes("Config Page")) << Text(titleCombo);
    ASSERT_TRUE(IsWindowVisible(toolBar));
    RECT viewBefore = View();

    // Options > Configuration from the keyboard, the box unticked with the mouse.
    Menu("alt+o c");
    HWND config = DialogNamed(process.dwProcessId, "Configuration");
    ASSERT_TRUE(config);
    HWND box = GetDlgItem(config, 169);
    ASSERT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    ClickItem(config, 169);
    ASSERT_TRUE(qortest::PumpUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
    qortest::Screenshot("configuration_toolbar_unticked");
    // Its buttons open the Fonts and viewer dialogs, which come back to it.
    ClickItem(config, 158);
    HWND fonts = DialogNamed(process.dwProcessId, "Fonts");
    ASSERT_TRUE(fonts);
    qortest::Screenshot("configuration_fonts");
    ClickItem(fonts, IDCANCEL);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(fonts); }));
    ClickItem(config, 32828);
    HWND viewers = DialogNamed(process.dwProcessId, "External Viewer Configuration");
    ASSERT_TRUE(viewers);
    qortest::Screenshot("configuration_viewers");
    ClickItem(viewers, IDOK);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(viewers); }));
    ClickItem(config, IDOK);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !IsWindow(config) && !IsWindowVisible(toolBar); }));
    // The view takes the place the bar had.
    ASSERT_TRUE(qortest::PumpUntil([&] { return View().top < viewBefore.top; })) << View().top;
    qortest::Screenshot("configuration_toolbar_gone");
    char value[16] = "";
    GetPrivateProfileStringA("Main", "Toolbar", "", value, sizeof value, settings.c_str());
    EXPECT_STREQ(value, "no");

    SetForegroundWindow(frame);
    ASSERT_EQ(qortest::Xdotool("key alt+F4"), 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};

    StartBrowser(Page("config2.html", "Config Again"));
    ASSERT_TRUE(TitleBecomes("Config Again")) << Text(titleCombo);
    EXPECT_FALSE(IsWindowVisible(toolBar));
    qortest::Screenshot("configuration_toolbar_after_restart");
}

// The mouse on a page of the browser program, and Load To Disk: the status
// line and pointer over links, a click that follows a link or an image
// map, Ctrl for a lookahead, Ctrl+Shift for the clipboard, Shift for a
// save, the end of the program during a drag, and the saved file with its
// dialog and its DOS name.
#include "browsertest.h"
#include "afxdlgs.h"
#include "docres.h"
#include "layout.h"
#include "loadstate.h"
#include "options.h"
#include "qorvdlres.h"
#include "services.h"

#include <cctype>
#include <cstring>

namespace {

// Answers the save dialog: the name it offered is kept, `path` chosen
// (an empty path cancels).
struct SaveAnswer {
    std::string offered;
    std::string path;
    DWORD helpContext = 0;
    int asked = 0;
};
SaveAnswer* g_answer;

BOOL AnswerSave(void*, AfxCommonDialogKind kind, void* data)
{
    if (kind != afxSaveFile || !g_answer)
        return FALSE;
    auto* ofn = (OPENFILENAMEA*)data;
    ++g_answer->asked;
    g_answer->offered = ofn->lpstrFile;
    if (CQorVindelApp* app = Browser_app())
        g_answer->helpContext = app->m_helpContext;
    if (g_answer->path.empty())
        return FALSE;
    lstrcpynA(ofn->lpstrFile, g_answer->path.c_str(), ofn->nMaxFile);
    return TRUE;
}

class Clicks : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        g_answer = &answer;
        AfxSetCommonDialogProc(AnswerSave, nullptr);
    }
    void TearDown() override
    {
        BrowserTest::TearDown();
        AfxSetCommonDialogProc(nullptr, nullptr);
        g_answer = nullptr;
    }
    // The client point on the first item of the element whose link is `href`.
    CPoint On(const std::string& href, int dx = 2, int dy = 2)
    {
        CPoint scrolled = view->GetScrollPosition();
        for (LineNode* node = view->lineList; node; node = node->next)
            for (LineItem* item = node->line; item; item = item->next)
                if (item->element && item->element->href && *item->element->href == href.c_str())
                    return CPoint(item->x + dx - scrolled.x, item->y + dy - scrolled.y);
        ADD_FAILURE() << "no link to " << href;
        return CPoint(-1, -1);
    }
    // A press on the view and a release at the same place.
    void Click(CPoint at, UINT keys = 0)
    {
        // The release is looked up on the screen: no window of a test
        // running beside this one may cover the frame there.
        ::SetWindowPos(frame->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        view->PostMessage(WM_LBUTTONUP, keys, MAKELPARAM(at.x, at.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x, at.y));
    }
    std::string Status()
    {
        return (LPCSTR)frame->m_statusBar.GetPaneText(0);
    }
    // The status pane once it shows `text` (its texts are painted at a
    // bounded rate), or what it shows after the wait.
    std::string StatusBecomes(const std::string& text)
    {
        qortest::PumpUntil([&] { return Status() == text; }, 2000);
        return Status();
    }
    std::string Path(const std::string& address) { return address.substr(address.find('/', address.find("//") + 2)); }
    SaveAnswer answer;
};

TEST_F(Clicks, ThePointerAndTheStatusLineFollowLinksAndImageMaps)
{
    ASSERT_TRUE(Start("", Ini("Main", "Show URLs", "yes") + "Anchor Cursor=yes\r\nDisplay Inline Images=no\r\n"));
    frame->MoveWindow(0, 0, 700, 500);
    std::string target = ServePage("t.html", "<TITLE>T</TITLE>");
    std::string page = ServePage("links.html", "<TITLE>Links</TITLE><P><A HREF=\"" + target +
                                                   "\">a link</A> and plain words<P><A HREF=\"" + target +
                                                   "?map\"><IMG SRC=\"pic.gif\" ISMAP></A>");
    ASSERT_TRUE(Load(page));
    view->UpdateWindow();
    CPoint link = On(target);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(link.x, link.y));
    EXPECT_EQ(StatusBecomes(target), target);
    EXPECT_EQ(currentCursor, ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_ANCHOR_HAND)));
    EXPECT_NE(currentCursor, nullptr);

    // On a map the point within the picture is added, kept inside it.
    CMyImage* map = nullptr;
    for (CHyperTextObj* e = view->GetDocument()->firstElement; e; e = e->next)
        if (e->kind == ELEMENT_IMAGE)
            map = (CMyImage*)e->object;
    ASSERT_TRUE(map);
    CPoint scrolled = view->GetScrollPosition();
    CPoint corner(map->displaySize.x - scrolled.x, map->displaySize.y - scrolled.y);
    struct Case {
        CPoint at;
        std::string status;
    } cases[] = {
        {CPoint(corner.x + 7, corner.y + 9), target + "?map?7,9"},
        {CPoint(corner.x + map->width + 3, corner.y + map->height + 3), target + "?map?" + std::to_string(map->width) + "," +
                                                              std::to_string(map->height)},
        {CPoint(corner.x - 3, corner.y + 5), target + "?map?0,5"},
    };
    for (const Case& c : cases) {
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(StatusBecomes(c.status), c.status);
    }
    // The click sends the same point.
    Click(cases[1].at);
    EXPECT_EQ(Requests("http_files", Path(target) + "?map?" + std::to_string(map->width) + "," +
                                         std::to_string(map->height)),
              1);
    ASSERT_TRUE(Load(page));
    view->UpdateWindow();

    // Off a link: the arrow and an empty pane.
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(link.x, link.y + 400));
    EXPECT_EQ(StatusBecomes(""), "");
    EXPECT_EQ(currentCursor, ::LoadCursorA(nullptr, IDC_ARROW));

    // With Show URLs off the pane keeps what it showed.
    browserOptions.flags &= ~OPT_SHOW_URLS;
    Status_setText("kept");
    ASSERT_EQ(StatusBecomes("kept"), "kept");
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(link.x, link.y));
    qortest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Status(), "kept");
}

TEST_F(Clicks, ClicksFollowAskAboutCopyOrSaveTheLink)
{
    ASSERT_TRUE(Start());
    frame->MoveWindow(0, 0, 700, 500);
    // The address in mixed case: the lookahead asks for all of it lower-cased.
    std::string name = prefix + "target.html";
    for (char& c : name)
        c = (char)std::tolower((unsigned char)c);
    qortest::WriteFile(ServerFolder("http_files") + "www\\" + name, "<TITLE>Mixed</TITLE>Target page.");
    std::string mixed = Base("http_files") + "/" + name + "?Q=AbC";
    std::string lower = Base("http_files") + "/" + name + "?q=abc";
    std::string page = ServePage("clicks.html", "<TITLE>Clicks</TITLE><P><A HREF=\"" + mixed + "\">mixed</A><P>" +
                                                    "<A HREF=\"gopher://127.0.0.1/\">gopher</A>");
    ASSERT_TRUE(Load(page));
    view->UpdateWindow();

    // Ctrl: a HEAD request for the lower-cased address; the page stays.
    Click(On(mixed), MK_CONTROL);
    EXPECT_EQ(Logged("http_files", "HEAD", Path(lower)), 1);
    EXPECT_EQ(Shown(), page);
    EXPECT_EQ(requestMethod, REQUEST_GET);
    // The lookahead shows the reply's head; one on another protocol is refused.
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_NE(boxes->boxes[0].text.find("Server: "), std::string::npos) << boxes->boxes[0].text;
    Click(On("gopher://127.0.0.1/"), MK_CONTROL);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_NE(boxes->boxes[1].text.find("Lookahead is not available"), std::string::npos);

    // Ctrl+Shift: the address on the clipboard, whatever it held before.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL old = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::memcpy(GlobalLock(old), L"old text", 18);
    GlobalUnlock(old);
    SetClipboardData(CF_UNICODETEXT, old);
    CloseClipboard();
    Click(On(mixed), MK_CONTROL | MK_SHIFT);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(wide);
    char copied[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)GlobalLock(wide), -1, copied, sizeof copied, nullptr, nullptr);
    GlobalUnlock(wide);
    CloseClipboard();
    EXPECT_EQ(std::string(copied), mixed);
    EXPECT_EQ(Shown(), page);

    // Shift: the linked page saved where the dialog says.
    answer.path = dir + "shifted.html";
    Click(On(mixed), MK_SHIFT);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(qortest::ReadFile(answer.path), "<TITLE>Mixed</TITLE>Target page.");
    EXPECT_EQ(Shown(), page);

    // A plain click follows the link, sending the page it is on as referrer.
    Click(On(mixed));
    EXPECT_EQ(Shown(), mixed);
    EXPECT_EQ(referringAddress, nullptr);
    EXPECT_EQ(boxes->boxes.size(), 2u);
}

TEST_F(Clicks, TheEndOfTheProgramDuringADragEndsTheDragAndReachesTheLoop)
{
    ASSERT_TRUE(Start());
    std::string target = ServePage("q.html", "<TITLE>Q</TITLE>");
    ASSERT_TRUE(Load(ServePage("drag.html", "<TITLE>Drag</TITLE><A HREF=\"" + target + "\">link</A>")));
    view->UpdateWindow();
    CPoint at = On(target);
    PostQuitMessage(7);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_NE(Shown(), target);
    EXPECT_EQ(GetCapture(), nullptr);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(Clicks, LoadToDiskSavesTheDocumentByteForByte)
{
    ASSERT_TRUE(Start());
    std::string big(10 * 1024 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& c : big) {
        seed = seed * 1103515245u + 12345u;
        c = (char)(seed >> 24);
    }
    std::string address = ServePage("big.bin", big);
    answer.path = dir + "big.bin";
    EXPECT_FALSE(view->LoadDocument(address.c_str(), TRUE, FALSE, 0, nullptr));
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(answer.offered, "");
    EXPECT_EQ(answer.helpContext, 0xC01Au);
    EXPECT_EQ(app->m_helpContext, 0u);
    EXPECT_TRUE(qortest::ReadFile(answer.path) == big);
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_FALSE(loadBusy);
    EXPECT_TRUE(::IsWindowEnabled(frame->m_urlBar.m_hWnd));

    struct Case {
        const char* what;
        std::string address;
        std::string path;  // chosen in the dialog; empty: cancelled
        const char* offered;
        int boxes;  // the last one "Unable to transfer file"
    };
    const Case cases[] = {
        {"a cancelled dialog", address, "", "", 0},
        {"a file that cannot be made", address, dir + "no\\such\\folder\\x.bin", "", 0},
        // The load's own box, then the save's.
        {"a page that is not there", Base("http_files") + "/" + prefix + "absent.bin", dir + "absent.bin", "", 2},
        {"the page shown, when none is", "#", dir + "shown.html", nullptr, 1},
        {"a news article", "news:some.group", "", "news.htm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->boxes.clear();
        answer = SaveAnswer{"", c.path};
        EXPECT_FALSE(view->LoadDocument(c.address.c_str(), TRUE, FALSE, 0, nullptr));
        EXPECT_EQ(answer.asked, c.offered ? 1 : 0);
        if (c.offered)
            EXPECT_EQ(answer.offered, c.offered);
        ASSERT_EQ(boxes->boxes.size(), (size_t)c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes->boxes.back().text, "Unable to transfer file");
            EXPECT_EQ(boxes->boxes.back().caption, "Vindel");
        }
        if (!c.path.empty())
            EXPECT_EQ(GetFileAttributesA(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(loadBusy);
    }

    // A page shown saved through '#', to a file named beforehand: no dialog.
    std::string small = ServePage("small.html", "<TITLE>Small</TITLE>text");
    ASSERT_TRUE(Load(small));
    answer = SaveAnswer{};
    CString file((dir + "named.html").c_str());
    EXPECT_FALSE(view->LoadDocument("#", TRUE, FALSE, 0, &file));
    EXPECT_EQ(answer.asked, 0);
    EXPECT_EQ(qortest::ReadFile(dir + "named.html"), "<TITLE>Small</TITLE>text");
}

TEST(NewsUrlLocalFile, NamesAreDosNamesWhateverTheAddress)
{
    struct Case {
        const char* url;
        int n;
        const char* name;
    };
    const Case cases[] = {
        {"http://h/dir/longfilename.html", 0, "longfile.htm"},
        {"http://h/dir/longfilename.html", 3, "longfil3.htm"},
        {"http://h/dir/longfilename.html", 12, "longfi12.htm"},
        {"news:comp.lang.c", 0, "news.htm"},
        {"news:comp.lang.c", 2, "news2.htm"},
        {"http://h/dir/README", 0, "README"},
        {"http://h/dir/README", 4, "README4"},
        {"http://h/dir/averylongname", 1, "averylo1"},
        {"http://h/", 0, "index.htm"},
        {"http://h/dir/", 5, "index5.htm"},
        {"http://h/a.b.c.d", 0, "a.b_c"},
        {"http://h/.profile", 0, "_profile"},
        {"http://h/x/..", 0, "__"},
        {"http://h/cgi?q=a*b:c", 0, "cgi_q_a_"},
        {"http://h/con.htm", 0, "_con.htm"},
        {"http://h/com.txt", 1, "_com1.txt"},
        {"http://h/a\"<>|.h\tm", 0, "a____.h_m"},
        {"http://h/page.html", 32767, "pag32767.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(NewsUrl_localFile(c.url, (int16_t)c.n)), c.name) << c.url << " " << c.n;

    // Hostile addresses: always a legal 8.3 name.
    const char* hostile[] = {"",       "/",         "\\\\server\\share\\file.exe", "C:\\windows\\win.ini",
                             "http://h/..\\..\\autoexec.bat", "http://h/\x01\x02\x7f\xff.\x80", "http://h/nul",
                             "http://h/LPT1.txt", "file:///c|/dir/...", "http://h/ .  ", "http://h/%2e%2e%2fx"};
    for (const char* url : hostile)
        for (int n : {0, 1, 9, 10, 99, 100, 32767}) {
            std::string name = (LPCSTR)NewsUrl_localFile(url, (int16_t)n);
            size_t dot = name.find('.');
            std::string base = name.substr(0, dot), suffix = dot == std::string::npos ? "" : name.substr(dot + 1);
            SCOPED_TRACE(std::string(url) + " " + std::to_string(n) + " -> " + name);
            EXPECT_GE(base.size(), 1u);
            EXPECT_LE(base.size(), 8u);
            EXPECT_LE(suffix.size(), 3u);
            EXPECT_FALSE(dot != std::string::npos && suffix.empty());
            for (char c : base + suffix)
                EXPECT_TRUE(std::isalnum((unsigned char)c) || std::strchr("!#$%&'()-@^_`{}~", c)) << (int)c;
            std::string lower = base;
            for (char& c : lower)
                c = (char)std::tolower((unsigned char)c);
            for (const char* device : {"con", "prn", "aux", "nul", "com1", "lpt1", "lpt9"})
                EXPECT_NE(lower, device);
        }
}

} // namespace

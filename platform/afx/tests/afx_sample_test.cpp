// A small single-document program on the library, driven the way a user
// and the system would drive it.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "afxext.h"
#include "afxdlgs.h"
#include "qortest.h"
#include "sample_res.h"

#include <string>
#include <vector>

namespace {

// Shared by the handlers of application, document, view and frame, in the order they run. The
// fixtures clear it in SetUp, and tests that send several groups of commands clear it again
// between groups, so a test can compare size and entries exactly.
std::vector<std::string> g_log;   // which object handled what

// The fields below are switches a test sets before InitInstance runs, either called directly by a
// fixture or through AfxWinMain. The two counters let a test see afterwards how far start and
// shutdown got.
class SampleApp : public CWinApp {
public:
    SampleApp() : CWinApp("Sample") {}
    // With makeFrame false it returns at once, so no template and no main window exist. Otherwise
    // a new document is made through the template just added, which creates the frame and view and
    // leaves the frame in m_pMainWnd. The three class pointers are null by default and must be set
    // first.
    BOOL InitInstance() override
    {
        ++initCalls;
        if (!makeFrame)
            return initResult;
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, docClass, frameClass, viewClass));
        OnFileNew();
        // Posted, not sent: the frame must still be there when InitInstance returns, and the
        // message waits in the queue until the message loop takes it.
        if (closeAtOnce && m_pMainWnd)
            m_pMainWnd->PostMessage(WM_CLOSE);
        return initResult;
    }
    int ExitInstance() override
    {
        ++exitCalls;
        // The 40 marks the exit code as having come through this override. With a base result of 0
        // the program's code is 40, which a run that skipped ExitInstance could not give by
        // chance.
        return CWinApp::ExitInstance() + 40;
    }
    void OnAppOnly() { g_log.push_back("app"); }

    CRuntimeClass* docClass = nullptr;
    CRuntimeClass* frameClass = nullptr;
    CRuntimeClass* viewClass = nullptr;
    bool makeFrame = true;
    bool closeAtOnce = false;
    BOOL initResult = TRUE;
    int initCalls = 0;
    int exitCalls = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SampleApp, CWinApp)
    ON_COMMAND(ID_SAMPLE_APPONLY, OnAppOnly)
END_MESSAGE_MAP()

class SampleDoc : public CDocument {
    DECLARE_DYNCREATE(SampleDoc)
public:
    void OnDocCommand() { g_log.push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SampleDoc, CDocument)
BEGIN_MESSAGE_MAP(SampleDoc, CDocument)
    ON_COMMAND(ID_SAMPLE_DOCCMD, OnDocCommand)
END_MESSAGE_MAP()

class SampleView : public CView {
    DECLARE_DYNCREATE(SampleView)
public:
    void OnDraw(CDC*) override {}
    // Counts calls so that a test can tell a single initial update from none or from a repeated
    // one.
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnViewCommand() { g_log.push_back("view"); }
    void OnDocCommandFirst() { g_log.push_back("view-doc"); }
    // The checked field is read only when an update pass asks, so changing it shows nowhere until
    // the menu is opened again or idle processing runs.
    void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(checked); }
    // Works as a pair with OnDisabled, which is mapped to the same id. The command therefore has a
    // real handler, and only this update handler keeps it from running; "disabled ran" in the log
    // would mean the state was ignored.
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnDisabled() { g_log.push_back("disabled ran"); }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        // Recording the code shows that the split Win32 messages arrive as one handler with the
        // right number. Returning a different brush for buttons than for the rest shows that the
        // handler's own result travels back to the sender.
        colorCodes.push_back(nCtlColor);
        return (HBRUSH)GetStockObject(nCtlColor == CTLCOLOR_BTN ? LTGRAY_BRUSH : WHITE_BRUSH);
    }
    int checked = 1;
    int initialUpdates = 0;
    bool takeDocCommand = false;
    std::vector<UINT> colorCodes;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SampleView, CView)
BEGIN_MESSAGE_MAP(SampleView, CView)
    ON_COMMAND(ID_SAMPLE_VIEWCMD, OnViewCommand)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_CHECK, OnUpdateCheck)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_DISABLED, OnUpdateDisabled)
    ON_COMMAND(ID_SAMPLE_DISABLED, OnDisabled)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

static const UINT kButtons[] = {ID_SAMPLE_APPONLY, ID_SEPARATOR, ID_SAMPLE_NOHANDLER, ID_SAMPLE_CHECK};
// Position here is the pane index used in the tests: 0 is the message pane, 1 the BUSY pane, for
// which no class here has an update handler, and 2 the CAPS pane.
static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_BUSY, ID_INDICATOR_CAPS};
// RegisterWindowMessage gives the same number for the same string, so frame and find dialog agree
// on it without sharing a constant. The number is known only at run time, hence the
// registered-message entry in the frame's map.
static UINT g_findMessage = ::RegisterWindowMessageA(FINDMSGSTRINGA);

class SampleFrame : public CFrameWnd {
    DECLARE_DYNCREATE(SampleFrame)
public:
    // The base runs first so that the frame's own creation is done before bars are added. The
    // order of the bars matters: those on the same side stack in creation order, so the tool bar
    // lies above the URL bar. Returning -1 from WM_CREATE makes the window's creation fail, so a
    // missing bar stops the frame from coming up.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!toolBar.Create(this) || !toolBar.LoadBitmap(IDB_BUTTONS))
            return -1;
        // Buttons are 24 x 22 and pictures 16 x 15. Centring gives the picture offset the pixel
        // tests count on: (24 - 16) / 2 = 4 across and (22 - 15) / 2 = 3 down.
        toolBar.SetSizes(CSize(24, 22), CSize(16, 15));
        toolBar.SetButtons(kButtons, 4);
        if (!statusBar.Create(this) || !statusBar.SetIndicators(kIndicators, 3))
            return -1;
        // The same id serves as dialog template and as the bar's control id.
        if (!urlBar.Create(this, IDD_URLBAR, CBRS_TOP | WS_VISIBLE, IDD_URLBAR))
            return -1;
        return 0;
    }
    // Mapped to IDOK, the command that Enter in the dialog bar turns into.
    void OnEnter() { g_log.push_back("enter"); }
    void OnUrlPicked() { g_log.push_back("picked"); }
    LRESULT OnFindReplace(WPARAM, LPARAM lParam)
    {
        // lParam carries the find structure, from which the dialog object is recovered; the frame
        // keeps no pointer of its own to the dialog.
        CFindReplaceDialog* dlg = CFindReplaceDialog::GetNotifier(lParam);
        // Closing is tested before searching, so a terminating message is never logged as a
        // search. A search for "needle" with match case set logs "find needle case"; a message
        // that is neither logs nothing.
        if (dlg->IsTerminating())
            g_log.push_back("find closed");
        else if (dlg->FindNext())
            g_log.push_back(std::string("find ") + (LPCSTR)dlg->GetFindString() + (dlg->MatchCase() ? " case" : ""));
        return 0;
    }
    CToolBar toolBar;
    CStatusBar statusBar;
    CDialogBar urlBar;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SampleFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(SampleFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(IDOK, OnEnter)
    ON_CBN_SELENDOK(IDC_URL, OnUrlPicked)
    ON_REGISTERED_MESSAGE(g_findMessage, OnFindReplace)
END_MESSAGE_MAP()

// A running sample: application, template, document, frame and view.
class SampleProgram : public ::testing::Test {
protected:
    // Builds the program by calling InitInstance directly, without a message loop. A test that
    // needs idle work or timers must therefore call OnIdle or pump messages itself. A failed
    // assertion here skips the test body, while TearDown still runs.
    void SetUp() override
    {
        g_log.clear();
        app.docClass = RUNTIME_CLASS(SampleDoc);
        app.frameClass = RUNTIME_CLASS(SampleFrame);
        app.viewClass = RUNTIME_CLASS(SampleView);
        // AfxWinMain would receive the instance and show command as parameters; since it is not
        // used here, both are filled in by hand before InitInstance creates windows.
        app.m_hInstance = GetModuleHandleA(nullptr);
        app.m_nCmdShow = SW_SHOWNOACTIVATE;
        ASSERT_TRUE(app.InitInstance());
        // Unchecked cast, right as long as frameClass above is SampleFrame; the same holds for the
        // view below. TemplateBuildsDocumentFrameAndView checks both with IsKindOf.
        frame = (SampleFrame*)app.m_pMainWnd;
        ASSERT_NE(frame, nullptr);
        view = (SampleView*)frame->GetActiveView();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // A test may have closed the frame already, in which case m_pMainWnd is null and there is
        // nothing left to destroy.
        if (app.m_pMainWnd)
            app.m_pMainWnd->DestroyWindow();
        MSG m;
        // Destroying the main window leaves WM_QUIT in the queue of this thread, which the next
        // test shares. Left there, it would end that test's message loop before it began. Windows
        // go first because PeekMessage does not remove a pending WM_PAINT, and nothing here
        // dispatches one.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // A notification code of 0 and no control handle make it look like a menu choice. It is sent,
    // not posted, so the log is complete when this returns.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Sends the message Windows sends before a popup opens, which makes the frame run the update
    // handlers for its items. The menu states are a snapshot of that moment: call it again after
    // changing what a handler reports.
    HMENU FileMenu()
    {
        HMENU file = GetSubMenu(GetMenu(frame->m_hWnd), 0);
        frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)file, MAKELPARAM(0, FALSE));
        return file;
    }
    // Goes through screen coordinates, since GetWindowRect answers in those, and returns a
    // rectangle relative to the frame's client area. That makes bars and view directly comparable.
    CRect ChildRect(CWnd* child)
    {
        CRect r;
        child->GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    }

    // The application object is a member, so it outlives the window destruction in TearDown. The
    // two pointers below are borrowed and deleted nowhere in the fixture; after a test destroys
    // the frame it works with app.m_pMainWnd or a saved window handle instead.
    SampleApp app;
    SampleFrame* frame = nullptr;
    SampleView* view = nullptr;
};

TEST_F(SampleProgram, TemplateBuildsDocumentFrameAndView)
{
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(SampleFrame)));
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(SampleView)));
    ASSERT_NE(view->GetDocument(), nullptr);
    EXPECT_TRUE(view->GetDocument()->IsKindOf(RUNTIME_CLASS(SampleDoc)));
    EXPECT_EQ(frame->GetActiveDocument(), view->GetDocument());
    // The frame finds the window that fills its middle by this id, so the view must carry it.
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(view->GetParentFrame(), frame);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_EQ(AfxGetApp(), &app);
    // The handle map must give back the very object that created the window, not a temporary
    // wrapper.
    EXPECT_EQ(CWnd::FromHandle(frame->m_hWnd), frame);
    char title[64];
    GetWindowTextA(frame->m_hWnd, title, sizeof title);
    // The program's name comes first and the document's title after it; a new document without a
    // file is "Untitled".
    EXPECT_STREQ(title, "Sample - Untitled");
}

// The command is sent to the frame in all cases, yet the handlers sit in the view, the document
// and the application. One log entry per command shows that the route found the handler and
// stopped there.
TEST_F(SampleProgram, CommandsTravelViewDocumentFrameApplication)
{
    struct Case {
        UINT id;
        const char* handler;
    } cases[] = {
        {ID_SAMPLE_VIEWCMD, "view"},
        {ID_SAMPLE_DOCCMD, "doc"},
        {ID_SAMPLE_APPONLY, "app"},
    };
    for (const auto& c : cases) {
        g_log.clear();
        Command(c.id);
        // Fatal on purpose, as the next line indexes the log.
        ASSERT_EQ(g_log.size(), 1u) << c.id;
        EXPECT_EQ(g_log[0], c.handler);
    }
    g_log.clear();
    Command(ID_SAMPLE_NOHANDLER);
    EXPECT_TRUE(g_log.empty());
}

// Checks the two ways an item goes grey, with no handler on the route or with an update handler
// that disables it, and that a handler without an update handler is enough to keep an item
// enabled.
TEST_F(SampleProgram, MenuShowsTheStateOfEachCommand)
{
    HMENU file = FileMenu();
    auto state = [&](UINT id) { return GetMenuState(file, id, MF_BYCOMMAND); };
    EXPECT_FALSE(state(ID_SAMPLE_APPONLY) & MF_GRAYED);
    EXPECT_FALSE(state(ID_SAMPLE_VIEWCMD) & MF_GRAYED);
    EXPECT_TRUE(state(ID_SAMPLE_NOHANDLER) & MF_GRAYED);   // nobody handles it
    EXPECT_TRUE(state(ID_SAMPLE_DISABLED) & MF_GRAYED);    // its update handler says so
    EXPECT_TRUE(state(ID_SAMPLE_CHECK) & MF_CHECKED);
    EXPECT_FALSE(state(ID_APP_EXIT) & MF_GRAYED);          // the application's own command

    view->checked = 0;
    // The second pass is what carries the changed field into the menu; without it the check mark
    // from the first pass would still be there.
    file = FileMenu();
    EXPECT_FALSE(GetMenuState(file, ID_SAMPLE_CHECK, MF_BYCOMMAND) & MF_CHECKED);
}

// Both keys are reported as handled, but only one entry reaches the log. The key of a disabled
// command is thus swallowed, not passed on to the window as ordinary input.
TEST_F(SampleProgram, AcceleratorOfADisabledCommandDoesNothing)
{
    HWND viewWnd = view->m_hWnd;
    for (UINT key : {(UINT)'D', (UINT)'A'}) {
        MSG m = {viewWnd, WM_KEYDOWN, key, 0};
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // The high bit means the key is down. Accelerator translation reads Ctrl from the thread's
        // keyboard state, not from the message, so the state has to be set before
        // PreTranslateMessage.
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        EXPECT_TRUE(app.PreTranslateMessage(&m)) << key;   // the frame's accelerators
        // Ctrl is released again, or later tests on this thread would see it held.
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "app");
}

TEST_F(SampleProgram, IdleTimeUpdatesToolBarAndStatusBar)
{
    // The bars get their states from idle processing. No loop runs here, so without this call the
    // buttons would keep the state they were created with.
    app.OnIdle(0);
    HWND tb = frame->toolBar.m_hWnd;
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONENABLED, ID_SAMPLE_APPONLY, 0));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONENABLED, ID_SAMPLE_NOHANDLER, 0));
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, ID_SAMPLE_CHECK, 0));
    // The dialog bar's button has no handler either.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame->urlBar.m_hWnd, ID_SAMPLE_NOHANDLER)));
    // The combo has no command or update handler either and stays enabled: going grey for want of
    // a handler applies to the bar's button, not to this control.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame->urlBar.m_hWnd, IDC_URL)));

    // A pane without an update handler keeps its text; CAP follows the key.
    EXPECT_STREQ(frame->statusBar.GetPaneText(1), "BUSY");
    EXPECT_EQ(frame->statusBar.CommandToIndex(ID_INDICATOR_CAPS), 2);
    // The question mark shows that the bar wrote an answer. If the message did nothing, the text
    // would stay "?" and match neither expected value.
    char text[32] = "?";
    SendMessageA(frame->statusBar.m_hWnd, SB_GETTEXTA, 2, (LPARAM)text);
    // The low bit of GetKeyState is the toggle state, so the test passes whether Caps Lock happens
    // to be on or off.
    EXPECT_STREQ(text, (GetKeyState(VK_CAPITAL) & 1) ? "CAP" : "");
    frame->statusBar.SetPaneText(1, "");
    SendMessageA(frame->statusBar.m_hWnd, SB_GETTEXTA, 1, (LPARAM)text);
    EXPECT_STREQ(text, "");
}

// The notification is built by hand, with idFrom naming the command as a tool tip would. The frame
// looks up the command's string and returns the part after the newline.
TEST_F(SampleProgram, ToolTipTextIsTheStringAfterTheNewline)
{
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = frame->toolBar.m_hWnd;
    info.hdr.idFrom = ID_SAMPLE_APPONLY;
    info.hdr.code = TTN_GETDISPINFOA;
    frame->SendMessage(WM_NOTIFY, 0, (LPARAM)&info);
    EXPECT_STREQ(info.lpszText, "App command");
    info.hdr.idFrom = ID_SAMPLE_NOHANDLER;   // a prompt without a tip
    frame->SendMessage(WM_NOTIFY, 0, (LPARAM)&info);
    // The same structure is used again and still held "App command", so the empty text proves that
    // the frame overwrote it for a string that has no tip part.
    EXPECT_STREQ(info.lpszText, "");
}

// The new set replaces the old one instead of adding to it: four entries, the separator counted,
// become two, and an id that was dropped gives index -1.
TEST_F(SampleProgram, ToolBarTakesANewButtonSetWhileLive)
{
    EXPECT_EQ(SendMessageA(frame->toolBar.m_hWnd, TB_BUTTONCOUNT, 0, 0), 4);
    static const UINT fewer[] = {ID_SAMPLE_CHECK, ID_SAMPLE_APPONLY};
    frame->toolBar.SetSizes(CSize(52, 36), CSize(16, 15));
    frame->toolBar.SetButtons(fewer, 2);
    EXPECT_EQ(SendMessageA(frame->toolBar.m_hWnd, TB_BUTTONCOUNT, 0, 0), 2);
    EXPECT_EQ(frame->toolBar.CommandToIndex(ID_SAMPLE_APPONLY), 1);
    EXPECT_EQ(frame->toolBar.CommandToIndex(ID_SAMPLE_NOHANDLER), -1);
    // Sizes and buttons change the bar, but the places of the bars belong to the frame's layout,
    // so this runs before anything is measured.
    frame->RecalcLayout();
    // The bar is 6 pixels taller than its buttons: 36 + 6 = 42, which is also where the URL bar
    // starts on the next line.
    EXPECT_EQ(ChildRect(&frame->toolBar).Height(), 36 + 6);
    EXPECT_EQ(ChildRect(&frame->urlBar).top, 36 + 6);
}

// What a bar paints, read back from a 32-bit picture.
struct Painted {
    // Has the bar draw into a memory bitmap and copies the pixels out, so the result does not
    // depend on the window being visible or uncovered. The object is a snapshot; take a new one
    // after changing the bar's state.
    explicit Painted(HWND bar)
    {
        RECT r;
        GetClientRect(bar, &r);
        width = r.right;
        height = r.bottom;
        BITMAPINFO bi = {};
        // The negative height makes the bitmap top-down, so row 0 is the top line. At 32 bits a
        // pixel the rows need no padding, which is why At can index with y * width + x.
        bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bmp);
        SendMessageA(bar, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
        // GDI may hold drawing calls in a batch; they must be carried out before the bits are read
        // directly.
        GdiFlush();
        // Copied now because the bits belong to the bitmap and go with it when it is deleted
        // below.
        pixels.assign((const uint32_t*)bits, (const uint32_t*)bits + (size_t)width * height);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // The bitmap stores red in the high byte and blue in the low one, while COLORREF is the other
    // way round. A pixel of 0x000000C8 becomes RGB(0, 0, 200). The caller keeps x and y inside
    // width and height.
    COLORREF At(int x, int y) const
    {
        uint32_t p = pixels[(size_t)y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The sample's pictures are 16 x 15: light grey round a dark block at
// (3, 3)-(12, 11) and a white dot at (14, 1); a 24 x 22 button shows its
// picture from (4, 3).
TEST_F(SampleProgram, ToolBarButtonsShowTheirPictureAndState)
{
    app.OnIdle(0);   // no handler: disabled; the view checks ID_SAMPLE_CHECK
    HWND tb = frame->toolBar.m_hWnd;
    const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                   light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // TB_GETITEMRECT takes an index, not a command, so the id is translated first. Separators
    // count as entries: the button after the first separator has index 2.
    auto origin = [&](UINT id) {
        RECT r = {};
        EXPECT_TRUE(SendMessageA(tb, TB_GETITEMRECT, SendMessageA(tb, TB_COMMANDTOINDEX, id, 0), (LPARAM)&r));
        return POINT{r.left, r.top};
    };
    Painted bar(tb);
    // From here on the local point named app hides the fixture's application, so calls such as
    // OnIdle have to come before this line.
    POINT app = origin(ID_SAMPLE_APPONLY), none = origin(ID_SAMPLE_NOHANDLER), check = origin(ID_SAMPLE_CHECK);
    EXPECT_EQ(none.x, 24 + CToolBar::separatorWidth);   // the separator is a gap

    // An enabled button: the picture's grey is the face, its colours stay,
    // no frame while the mouse is elsewhere.
    EXPECT_EQ(bar.At(app.x + 4, app.y + 3), face);
    // Picture pixel (5, 5) lies in the dark block, and (14, 1) on the next line is the white dot;
    // both keep their colours, since only the light grey is replaced by the face colour.
    EXPECT_EQ(bar.At(app.x + 4 + 5, app.y + 3 + 5), RGB(0, 0, 200));
    EXPECT_EQ(bar.At(app.x + 4 + 14, app.y + 3 + 1), RGB(255, 255, 255));
    EXPECT_EQ(bar.At(app.x, app.y), face);

    // A disabled one is embossed: only face, shadow and highlight, the block
    // in shadow with its highlight one pixel down and right.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF c = bar.At(none.x + 4 + x, none.y + 3 + y);
            ASSERT_TRUE(c == face || c == shadow || c == light) << x << "," << y;
        }
    EXPECT_EQ(bar.At(none.x + 4 + 5, none.y + 3 + 5), shadow);
    // The block ends at (12, 11), so its highlight copy, shifted by one, reaches (13, 12). That
    // pixel is outside the shadow copy and is where the highlight must show.
    EXPECT_EQ(bar.At(none.x + 4 + 13, none.y + 3 + 12), light);

    // A checked one is pressed in: a sunken frame, the picture a pixel
    // down and right.
    EXPECT_EQ(bar.At(check.x, check.y), shadow);
    // With the picture shifted by one, this spot shows picture pixel (2, 2), still outside the
    // block. The next line reads one pixel further and shows (3, 3), the block's first pixel, in
    // its own colour.
    EXPECT_EQ(bar.At(check.x + 4 + 3, check.y + 3 + 3), face);
    EXPECT_EQ(bar.At(check.x + 4 + 4, check.y + 3 + 4), RGB(200, 0, 0));
}

// The table holds a press point and a release point in the bar's client coordinates. The first
// button covers x 0 to 23 and y 0 to 21, so (13, 11) is still on it, while x = 26 and y = 25 are
// off it. Only a press and a release on the same enabled button may log a command.
TEST_F(SampleProgram, ToolBarClickIsAReleaseOverTheButtonPressed)
{
    app.OnIdle(0);
    HWND tb = frame->toolBar.m_hWnd;
    const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        const char* what;
        POINT down, up;
        bool pressedLook;
        const char* logged;
    } cases[] = {
        {"release over the button", {12, 10}, {13, 11}, true, "app"},
        {"dragged off before the release", {12, 10}, {100, 10}, true, nullptr},
        {"a disabled button", {40, 10}, {40, 10}, false, nullptr},
        {"the separator's gap", {26, 10}, {26, 10}, false, nullptr},
        {"below the buttons", {12, 25}, {12, 25}, false, nullptr},
    };
    for (const Case& c : cases) {
        g_log.clear();
        SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.down.x, c.down.y));
        // Pixel (0, 0) is the corner of the first button's frame: shadow while the button is
        // pressed in, face otherwise. It is read before the release, as the look goes back
        // afterwards.
        EXPECT_EQ(Painted(tb).At(0, 0) == shadow, c.pressedLook) << c.what;
        SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.up.x, c.up.y));
        SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(c.up.x, c.up.y));
        // The capture must be gone after a release on or off the button; a bar that kept it would
        // go on taking the mouse input of the whole thread.
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        EXPECT_EQ(Painted(tb).At(0, 0) == shadow, false) << c.what;
        if (c.logged) {
            ASSERT_EQ(g_log.size(), 1u) << c.what;
            EXPECT_EQ(g_log[0], c.logged) << c.what;
        } else {
            EXPECT_TRUE(g_log.empty()) << c.what;
        }
    }
    // Held and dragged off, the button comes out; back over it, it goes in.
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 10));
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 10));
    EXPECT_EQ(Painted(tb).At(0, 0), face);
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Painted(tb).At(0, 0), shadow);
    // WM_CANCELMODE drops the press, so the release that follows lies over the button and still
    // runs nothing. The log was cleared for the last table case, which logs nothing, so it must
    // still be empty here.
    SendMessageA(tb, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(g_log.empty());
}

// The tip is made on first need, below the mouse resting on a button.
TEST_F(SampleProgram, ToolTipShowsWhenTheMouseRestsOnAButton)
{
    // Looks through this thread's top-level windows for the tip's class and returns null if there
    // is none.
    auto tip = [] {
        HWND found = nullptr;
        // The callback must be a plain function pointer and so captures nothing; the result goes
        // out through the LPARAM. Returning TRUE continues the search, so the last match is kept.
        EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM l) {
            char cls[64];
            GetClassNameA(w, cls, sizeof cls);
            if (lstrcmpA(cls, AFX_TOOLTIP_CLASS) == 0)
                *(HWND*)l = w;
            return TRUE;
        }, (LPARAM)&found);
        return found;
    };
    EXPECT_EQ(tip(), nullptr);
    // Above the windows of other programs that share the display.
    ::SetWindowPos(frame->m_hWnd, HWND_TOPMOST, 0, 0, 400, 300, SWP_NOACTIVATE);
    HWND tb = frame->toolBar.m_hWnd;
    POINT at = {12, 10};
    ClientToScreen(tb, &at);
    // The real cursor is put where the message below says the mouse is, so that position and
    // message agree while the tip's delay runs.
    SetCursorPos(at.x, at.y);
    SendMessageA(tb, WM_MOUSEMOVE, 0, MAKELPARAM(12, 10));
    // Pumping is needed because the tip appears after a delay, not within the mouse message. The
    // wait ends as soon as the tip is visible and fails after five seconds.
    ASSERT_TRUE(qortest::PumpUntil([&] { return tip() && IsWindowVisible(tip()); }, 5000));
    char text[64] = "";
    GetWindowTextA(tip(), text, sizeof text);
    EXPECT_STREQ(text, "App command");
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 10));
    EXPECT_FALSE(IsWindowVisible(tip()));
    // Released away from the button, so the press is ended without running the command.
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(300, 10));
}

TEST_F(SampleProgram, StatusPanesSitSideBySideAndTheMessagePaneStretches)
{
    HWND sb = frame->statusBar.m_hWnd;
    // Returns the rectangles by value, so the ones taken at 500 pixels stay valid for comparison
    // after the frame has been resized.
    auto panes = [&] {
        std::vector<RECT> r(3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, i, (LPARAM)&r[i]));
        return r;
    };
    frame->MoveWindow(0, 0, 500, 300);
    std::vector<RECT> narrow = panes();
    frame->MoveWindow(0, 0, 700, 300);
    std::vector<RECT> wide = panes();
    RECT client;
    GetClientRect(sb, &client);
    EXPECT_EQ(wide[0].left, 0);
    for (int i = 1; i < 3; ++i) {
        // Neighbouring panes are 2 pixels apart, and the last one ends at the bar's right edge.
        EXPECT_EQ(wide[i].left, wide[i - 1].right + 2) << i;
        EXPECT_EQ(wide[i].bottom, client.bottom) << i;
    }
    EXPECT_EQ(wide[2].right, client.right);
    EXPECT_EQ(wide[0].right - narrow[0].right, 200);   // the message pane takes the room
    EXPECT_EQ(wide[1].right - wide[1].left, narrow[1].right - narrow[1].left);
    CRect item;
    frame->statusBar.GetItemRect(1, &item);
    EXPECT_EQ(item, CRect(wide[1]));

    // Inset panes with their text; the message pane has a border of its own
    // once it is given one.
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), ink = GetSysColor(COLOR_BTNTEXT);
    // Leaves out the outermost pixel on all four sides, so that the pane's border is not taken for
    // text.
    auto inked = [&](const Painted& p, const RECT& r) {
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                if (p.At(x, y) == ink)
                    return true;
        return false;
    };
    Painted before(sb);
    EXPECT_EQ(before.At(wide[1].left, wide[1].top), shadow);
    // The message pane starts without a border, unlike the panes beside it.
    EXPECT_NE(before.At(wide[0].left, wide[0].top), shadow);
    EXPECT_TRUE(inked(before, wide[1]));   // "BUSY"
    frame->statusBar.SetPaneText(1, "");
    // The style given here has the stretch flag but no flag against borders, so the same corner
    // pixel that was not shadow before is shadow afterwards.
    frame->statusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
    Painted after(sb);
    EXPECT_FALSE(inked(after, wide[1]));
    EXPECT_EQ(after.At(wide[0].left, wide[0].top), shadow);
}

// Measures the layout, then hides bars and checks that the others move up and the view grows by
// exactly the room set free.
TEST_F(SampleProgram, BarsTakeTheirSidesAndHiddenBarsGiveTheirRoom)
{
    frame->MoveWindow(0, 0, 640, 480);
    CRect client;
    frame->GetClientRect(&client);
    CRect tool = ChildRect(&frame->toolBar), url = ChildRect(&frame->urlBar), status = ChildRect(&frame->statusBar);
    CRect pane = ChildRect(view);
    EXPECT_EQ(tool.top, 0);
    EXPECT_EQ(url.top, tool.bottom);   // top bars in creation order
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(pane, CRect(0, url.bottom, client.right, status.top));
    EXPECT_EQ(tool.Width(), client.Width());

    // The last argument asks for no delay, so the new layout is in place when the call returns and
    // can be measured at once.
    frame->ShowControlBar(&frame->toolBar, FALSE, FALSE);
    EXPECT_EQ(ChildRect(&frame->urlBar).top, 0);
    EXPECT_EQ(ChildRect(view).top, url.Height());
    frame->ShowControlBar(&frame->statusBar, FALSE, FALSE);
    EXPECT_EQ(ChildRect(view).bottom, client.bottom);

    // The library's bar command toggles a bar and its menu check follows.
    Command(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(frame->toolBar.IsVisible());
    // Uses the heights measured before the bar was hidden: shown again, it must take the same room
    // as before.
    EXPECT_EQ(ChildRect(view).top, tool.Height() + url.Height());
}

TEST_F(SampleProgram, MenuPromptGoesToTheFirstPane)
{
    HMENU file = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_SAMPLE_APPONLY, MF_STRING), (LPARAM)file);
    EXPECT_STREQ(frame->statusBar.GetPaneText(0), "Runs the application's command");
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_SAMPLE_NOHANDLER, MF_STRING), (LPARAM)file);
    EXPECT_STREQ(frame->statusBar.GetPaneText(0), "Nobody handles this");
    // A popup entry has no command and so no prompt; the pane is cleared rather than left with the
    // text of the item before.
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), (LPARAM)file);
    EXPECT_STREQ(frame->statusBar.GetPaneText(0), "");
    // Flags of 0xFFFF with no menu handle are how Windows reports that the menu was closed, which
    // brings the idle text back.
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_STREQ(frame->statusBar.GetPaneText(0), "Ready");
}

TEST_F(SampleProgram, DialogBarEnterArrivesAsCommandOneAndNotificationsReachTheFrame)
{
    HWND combo = GetDlgItem(frame->urlBar.m_hWnd, IDC_URL);
    // The combo's edit field is a child window of its own and is where the keyboard focus would
    // be, so the key message has to name it, not the combo.
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    MSG m = {edit, WM_KEYDOWN, VK_RETURN, 0};
    // Enter is caught before dispatch and becomes command IDOK to the frame, which logs "enter".
    EXPECT_TRUE(app.PreTranslateMessage(&m));
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "http://a/");
    // Sent to the bar because a control notifies its parent. The handler is in the frame, so the
    // bar has to pass the notification on for "picked" to appear.
    SendMessageA(frame->urlBar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_URL, CBN_SELENDOK), (LPARAM)combo);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "enter");
    EXPECT_EQ(g_log[1], "picked");
}

TEST_F(SampleProgram, FindDialogNotifiesTheFrameAndDeletesItself)
{
    // Made with new because the dialog deletes itself once closed; there must be no delete here,
    // and the pointer is not used after the cancel below.
    auto* find = new CFindReplaceDialog;
    ASSERT_TRUE(find->Create(TRUE, "needle", nullptr, FR_HIDEUPDOWN | FR_HIDEWHOLEWORD | FR_MATCHCASE));
    // The handle is kept apart from the object, since the checks at the end are made when the
    // object no longer exists.
    HWND h = find->m_hWnd;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindow(h, GW_OWNER), frame->m_hWnd);   // no parent given: the main window
    EXPECT_EQ(CWnd::FromHandlePermanent(h), find);
    // IDOK is the dialog's Find Next button. The text and the match-case flag passed to Create are
    // what the frame then reads back: "find needle case".
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(h, IDOK));
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDCANCEL));
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "find needle case");
    EXPECT_EQ(g_log[1], "find closed");
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(SampleProgram, SplitControlColorMessagesArriveWithTheirCodes)
{
    HDC dc = GetDC(view->m_hWnd);
    // The order of this list must match that of codes below, as the view appends one code per
    // message and the two vectors are compared whole.
    const UINT messages[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
                             WM_CTLCOLORDLG, WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC};
    for (UINT msg : messages) {
        LRESULT brush = view->SendMessage(msg, (WPARAM)dc, (LPARAM)frame->toolBar.m_hWnd);
        EXPECT_EQ((HGDIOBJ)brush, GetStockObject(msg == WM_CTLCOLORBTN ? LTGRAY_BRUSH : WHITE_BRUSH));
    }
    ReleaseDC(view->m_hWnd, dc);
    const std::vector<UINT> codes = {CTLCOLOR_MSGBOX, CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN,
                                     CTLCOLOR_DLG, CTLCOLOR_SCROLLBAR, CTLCOLOR_STATIC};
    EXPECT_EQ(view->colorCodes, codes);
}

TEST_F(SampleProgram, CloseCheckCanRefuseAndClosingEndsTheLoop)
{
    // The close hook is a plain function pointer, so its lambda cannot capture a local; a static
    // is reachable without capturing. It is reset by hand because it would keep its value if the
    // test ran again.
    static int asked;
    asked = 0;
    frame->m_lpfnCloseProc = [](CFrameWnd*) -> BOOL { ++asked; return FALSE; };
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(asked, 1);
    // A refused close must leave everything in place: the main window pointer as well as the
    // window itself.
    ASSERT_EQ(app.m_pMainWnd, frame);
    EXPECT_TRUE(IsWindow(frame->m_hWnd));

    frame->m_lpfnCloseProc = nullptr;
    // Saved before the close, since the frame object should not be asked for its handle
    // afterwards.
    HWND h = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    MSG m;
    // The filter looks for WM_QUIT alone and takes it out of the queue, so that it does not reach
    // a later loop.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));   // the main window's end quits
}


TEST_F(SampleProgram, DocumentOutlivesItsLastViewAndViewsFollowUpdates)
{
    CDocument* first = view->GetDocument();
    // Made by the test and not by a template, so no one else owns it; the delete at the end is the
    // test's job.
    auto* second = new SampleDoc;
    // The view is taken from the old document before it is given to the new one, so it belongs to
    // one document at a time.
    first->RemoveView(view);
    second->AddView(view);
    EXPECT_EQ(view->GetDocument(), second);
    EXPECT_EQ(first->GetFirstViewPosition(), nullptr);   // left without views, and still alive
    first->SetTitle("kept");
    EXPECT_STREQ(first->GetTitle(), "kept");
    POSITION pos = second->GetFirstViewPosition();
    // GetNextView returns the view at pos and moves pos on; with a single view pos is null
    // afterwards, which is how a loop over views ends.
    EXPECT_EQ(second->GetNextView(pos), view);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(frame->GetActiveDocument(), second);
    Command(ID_SAMPLE_DOCCMD);   // the route follows the view to its new document
    EXPECT_EQ(g_log, std::vector<std::string>{"doc"});

    frame->DestroyWindow();   // the view goes; the document stays with its owner
    EXPECT_EQ(second->GetFirstViewPosition(), nullptr);
    delete second;
}


// The multiple-document frame

class MdiProgram : public ::testing::Test {
protected:
    // Puts the parts together by hand rather than through InitInstance, so the class pointers in
    // app stay null and unused. The template is registered before the frame exists; File New then
    // finds it through the application.
    void SetUp() override
    {
        g_log.clear();
        app.m_hInstance = GetModuleHandleA(nullptr);
        tmpl = new CMultiDocTemplate(IDR_SESSION, RUNTIME_CLASS(SampleDoc), RUNTIME_CLASS(CMDIChildWnd),
                                     RUNTIME_CLASS(SampleView));
        app.AddDocTemplate(tmpl);
        frame = new CMDIFrameWnd;
        // The scroll bar styles are asked of the frame here so that a test can check that they end
        // up on the client window instead.
        ASSERT_TRUE(frame->LoadFrame(IDR_MDIFRAME, WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL));
        // Tells the application which window is the main one. TearDown relies on this to destroy
        // it, and sees null once a test has done so.
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOWNOACTIVATE);
    }
    void TearDown() override
    {
        if (app.m_pMainWnd)
            app.m_pMainWnd->DestroyWindow();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    SampleApp app;
    CMultiDocTemplate* tmpl = nullptr;
    CMDIFrameWnd* frame = nullptr;
};

TEST_F(MdiProgram, ClientTakesTheScrollBarsAndChildrenComeFromTheTemplate)
{
    ASSERT_NE(frame->m_hWndMDIClient, nullptr);
    // The styles must have moved, not been copied: present on the client window and absent from
    // the frame.
    LONG_PTR clientStyle = GetWindowLongPtrA(frame->m_hWndMDIClient, GWL_STYLE);
    EXPECT_TRUE(clientStyle & WS_HSCROLL);
    EXPECT_TRUE(clientStyle & WS_VSCROLL);
    EXPECT_FALSE(frame->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(GetDlgCtrlID(frame->m_hWndMDIClient), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);

    Command(ID_FILE_NEW);   // the application's File New
    Command(ID_FILE_NEW);
    EXPECT_EQ(tmpl->GetDocCount(), 2);
    CMDIChildWnd* active = frame->MDIGetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(GetParent(active->m_hWnd), frame->m_hWndMDIClient);
    // The template numbers its new documents, so the second is "Session2", and the child window
    // takes its caption from that title.
    EXPECT_STREQ(active->GetActiveDocument()->GetTitle(), "Session2");
    char caption[32];
    GetWindowTextA(active->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Session2");
    EXPECT_EQ(frame->GetActiveDocument(), active->GetActiveDocument());
    EXPECT_EQ(GetMenu(frame->m_hWnd), tmpl->m_hMenuShared);   // the document type's menu

    // The frame goes with its children; the borrowed menu and the
    // documents stay with the template.
    HWND activeWnd = active->m_hWnd;
    // The child's handle was saved above because its object goes with the frame. Afterwards the
    // shared menu is still a menu and the template still counts two documents, so neither was
    // destroyed along with the window.
    frame->DestroyWindow();
    EXPECT_FALSE(IsWindow(activeWnd));
    EXPECT_TRUE(IsMenu(tmpl->m_hMenuShared));
    EXPECT_EQ(tmpl->GetDocCount(), 2);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// The frame gets the commands, but they go through the active child: its view, then its document,
// and at last the application. Activating the other child redirects later commands to it.
TEST_F(MdiProgram, CommandsReachTheActiveChildsViewAndDocumentFirst)
{
    Command(ID_FILE_NEW);
    CMDIChildWnd* first = frame->MDIGetActive();
    Command(ID_FILE_NEW);
    CMDIChildWnd* second = frame->MDIGetActive();
    ASSERT_NE(first, second);
    auto* secondView = (SampleView*)second->GetActiveView();
    secondView->checked = 0;
    auto* firstView = (SampleView*)first->GetActiveView();
    firstView->checked = 1;

    Command(ID_SAMPLE_VIEWCMD);
    Command(ID_SAMPLE_DOCCMD);
    Command(ID_SAMPLE_APPONLY);
    EXPECT_EQ(g_log, (std::vector<std::string>{"view", "doc", "app"}));

    HMENU menu = GetMenu(frame->m_hWnd);
    HMENU window = CMDIFrameWnd::FindWindowMenu(menu);
    ASSERT_NE(window, nullptr);
    // The low word of lParam is the popup's position in the menu bar and the high word is 0. The
    // update pass must leave the window commands enabled while children are open.
    frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)window, 2);
    EXPECT_FALSE(GetMenuState(window, ID_WINDOW_CASCADE, MF_BYCOMMAND) & MF_GRAYED);

    frame->MDIActivate(first);
    EXPECT_EQ(frame->MDIGetActive(), first);
    g_log.clear();
    Command(ID_SAMPLE_VIEWCMD);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(frame->GetActiveFrame(), first);
}

// The frame's own menu is remembered before the first child exists, because an active child
// replaces it with its document type's menu. Only when the last child is gone must the first menu
// be back, with the frame still open.
TEST_F(MdiProgram, ClosingAChildClosesItsDocumentAndTheLastGivesTheMenuBack)
{
    HMENU own = GetMenu(frame->m_hWnd);
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    CMDIChildWnd* second = frame->MDIGetActive();
    HWND secondWnd = second->m_hWnd;
    second->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(secondWnd));
    EXPECT_EQ(tmpl->GetDocCount(), 1);
    CMDIChildWnd* first = frame->MDIGetActive();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetActiveDocument()->GetTitle(), "Session1");
    first->SendMessage(WM_CLOSE);
    EXPECT_EQ(tmpl->GetDocCount(), 0);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(GetMenu(frame->m_hWnd), own);
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
}


// Maps the same command as SampleView but logs other words, so the log tells which of two panes
// the command went to.
class OtherView : public CView {
    DECLARE_DYNCREATE(OtherView)
public:
    void OnDraw(CDC*) override {}
    void OnViewCommand() { g_log.push_back("other view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(OtherView, CView)
BEGIN_MESSAGE_MAP(OtherView, CView)
    ON_COMMAND(ID_SAMPLE_VIEWCMD, OnViewCommand)
END_MESSAGE_MAP()

// A session window: a static splitter with the template's view on the left.
class SplitFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(SplitFrame)
public:
    // Fills the child frame with a splitter in place of a single view. The grid must exist before
    // panes can be put into it, and && stops at the first failure, so the result is FALSE if a
    // step fails. The left class comes from the template, the right one is fixed. Passing the same
    // context twice is what ties both views to one document.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        return splitter.CreateStatic(this, 1, 2) &&
               splitter.CreateView(0, 0, pContext->m_pNewViewClass, CSize(120, 50), pContext) &&
               splitter.CreateView(0, 1, RUNTIME_CLASS(OtherView), CSize(0, 0), pContext);
    }
    CSplitterWnd splitter;
};
IMPLEMENT_DYNCREATE(SplitFrame, CMDIChildWnd)

TEST_F(MdiProgram, StaticSplitterHoldsTwoViewsOfOneDocument)
{
    auto* split = new CMultiDocTemplate(IDR_SESSION, RUNTIME_CLASS(SampleDoc), RUNTIME_CLASS(SplitFrame),
                                        RUNTIME_CLASS(SampleView));
    app.AddDocTemplate(split);
    // Opened through this template directly, since two are registered by now. A null path means a
    // new document.
    CDocument* doc = split->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    auto* child = (SplitFrame*)frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->IsKindOf(RUNTIME_CLASS(SplitFrame)));
    CWnd* left = child->splitter.GetPane(0, 0);
    CWnd* right = child->splitter.GetPane(0, 1);
    ASSERT_TRUE(left && left->IsKindOf(RUNTIME_CLASS(SampleView)));
    ASSERT_TRUE(right && right->IsKindOf(RUNTIME_CLASS(OtherView)));
    // The splitter takes the id a single view would have, so the frame's layout treats it as the
    // window to stretch.
    EXPECT_EQ(child->GetDlgItem(AFX_IDW_PANE_FIRST), &child->splitter);
    EXPECT_EQ(((CView*)left)->GetDocument(), doc);
    EXPECT_EQ(((CView*)right)->GetDocument(), doc);
    EXPECT_EQ(child->GetActiveView(), left);
    EXPECT_EQ(((CView*)right)->GetParentFrame(), child);

    child->MoveWindow(0, 0, 400, 300);
    CRect client, l, r;
    child->splitter.GetClientRect(&client);
    auto place = [&](CWnd* w) {
        CRect rc;
        w->GetWindowRect(&rc);
        child->splitter.ScreenToClient(&rc);
        return rc;
    };
    l = place(left);
    r = place(right);
    EXPECT_EQ(l, CRect(0, 0, 120, client.bottom));
    // The left pane keeps the 120 pixels asked for at creation. The bar takes 4, so the right pane
    // starts at 124 and runs to the edge, whatever width was given for it.
    EXPECT_EQ(r, CRect(124, 0, client.right, client.bottom));

    // Dragging the bar moves it.
    child->splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(121, 10));
    child->splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 10));
    child->splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 10));
    // The press at 121 is inside the bar, which covers 120 to 123. The pane's edge lands at the
    // release point itself, 200, not at 120 plus the 79 pixels moved, and the right pane follows 4
    // pixels later.
    EXPECT_EQ(place(left).right, 200);
    EXPECT_EQ(place(right).left, 204);

    Command(ID_SAMPLE_VIEWCMD);
    child->splitter.SetActivePane(0, 1);
    Command(ID_SAMPLE_VIEWCMD);
    EXPECT_EQ(g_log, (std::vector<std::string>{"view", "other view"}));
}

// Dialogs

class SettingsDlg : public CDialog {
public:
    SettingsDlg() : CDialog(IDD_SETTINGS) {}
    // The lists are filled before the base call, because the base copies the fields into the
    // controls. A selection of "Memory" can only be made once that string is in the list.
    BOOL OnInitDialog() override
    {
        CComboBox* mode = (CComboBox*)GetDlgItem(IDC_MODE);
        mode->AddString("Number");
        mode->AddString("Memory");
        CComboBox* host = (CComboBox*)GetDlgItem(IDC_HOST);
        host->AddString("alpha");
        return CDialog::OnInitDialog();
    }
    // One function for both directions: fields to controls at the start, controls to fields on OK.
    // The mode combo is bound twice, as text and as index, so both fields must name the same
    // entry; "Memory" was added second and has index 1.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Check(pDX, IDC_ENABLED, enabled);
        DDX_CBString(pDX, IDC_MODE, mode);
        DDX_CBIndex(pDX, IDC_MODE, modeIndex);
        DDX_Text(pDX, IDC_COUNT, count);
        DDX_CBString(pDX, IDC_HOST, host);
        // Ties hostBox to the control's window, so that the member can be used in place of a
        // lookup by id.
        DDX_Control(pDX, IDC_HOST, hostBox);
    }
    CString name = "first";
    int enabled = 1;
    CString mode = "Memory";
    int modeIndex = 1;
    int count = 7;
    CString host = "beta";
    CComboBox hostBox;
};

TEST(Dialogs, ModalDialogRoundTripsTextCheckAndComboValues)
{
    // Catches message boxes, so that one raised by the unreadable number would be counted, not
    // block the test.
    qortest::FunnelRecorder boxes;
    std::string seenName, seenMode, seenHost;
    // Starting values that no control can deliver, so a callback that never ran shows up as a
    // failure.
    int seenCheck = -1, seenCount = -1;
    bool controlAttached = false;
    SettingsDlg dlg;
    // DoModal does not return until the dialog closes, so the answers are prepared beforehand. The
    // callback reads what the dialog shows first, then changes it, which tests both directions in
    // one run.
    qortest::DialogAnswerer answer([&](HWND h) {
        char text[64];
        GetDlgItemTextA(h, IDC_NAME, text, sizeof text);
        seenName = text;
        seenCheck = (int)IsDlgButtonChecked(h, IDC_ENABLED);
        GetDlgItemTextA(h, IDC_MODE, text, sizeof text);
        seenMode = text;
        GetDlgItemTextA(h, IDC_HOST, text, sizeof text);
        seenHost = text;
        seenCount = (int)GetDlgItemInt(h, IDC_COUNT, nullptr, TRUE);
        controlAttached = dlg.hostBox.m_hWnd == GetDlgItem(h, IDC_HOST);
        SetDlgItemTextA(h, IDC_NAME, "second");
        CheckDlgButton(h, IDC_ENABLED, BST_UNCHECKED);
        SendDlgItemMessageA(h, IDC_MODE, CB_SETCURSEL, 0, 0);
        SetDlgItemTextA(h, IDC_COUNT, "many");   // no number: reads as 0, no box
        SetDlgItemTextA(h, IDC_HOST, "gamma");
        // Posted so that the callback finishes with the dialog still open.
        PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answer.seen, 1);
    EXPECT_EQ(seenName, "first");
    EXPECT_EQ(seenCheck, 1);
    EXPECT_EQ(seenMode, "Memory");
    EXPECT_EQ(seenHost, "beta");   // not in the list: the edit shows it anyway
    EXPECT_EQ(seenCount, 7);
    EXPECT_TRUE(controlAttached);
    EXPECT_STREQ(dlg.name, "second");
    EXPECT_EQ(dlg.enabled, 0);
    EXPECT_STREQ(dlg.mode, "Number");
    EXPECT_EQ(dlg.modeIndex, 0);
    EXPECT_EQ(dlg.count, 0);
    EXPECT_STREQ(dlg.host, "gamma");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The control is changed before the cancel. The field keeping "first" shows that only OK copies
// the controls back.
TEST(Dialogs, CancelLeavesTheValuesAlone)
{
    SettingsDlg dlg;
    qortest::DialogAnswerer answer([](HWND h) {
        SetDlgItemTextA(h, IDC_NAME, "changed");
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_STREQ(dlg.name, "first");
}

TEST(Dialogs, ApplicationDialogColoursPaintEveryDialog)
{
    // The dialog looks up its colours through the running application, so one has to exist for the
    // length of this test.
    SampleApp app;
    app.SetDialogBkColor();   // light grey, black text
    SettingsDlg dlg;
    HBRUSH dialogBrush = nullptr, editBrush = nullptr;
    COLORREF background = 0;
    qortest::DialogAnswerer answer([&](HWND h) {
        HDC dc = GetDC(h);
        dialogBrush = (HBRUSH)SendMessageA(h, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)h);
        // Read after the message, because the handler sets the colour on the device context it was
        // given, besides returning the brush.
        background = GetBkColor(dc);
        editBrush = (HBRUSH)SendMessageA(h, WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)GetDlgItem(h, IDC_NAME));
        ReleaseDC(h, dc);
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    });
    dlg.DoModal();
    EXPECT_EQ(dialogBrush, app.m_hDlgBkBrush);
    EXPECT_EQ(background, RGB(192, 192, 192));
    EXPECT_NE(editBrush, app.m_hDlgBkBrush);   // edit fields keep their own colours
}

class NotesDlg : public CDialog {
public:
    NotesDlg() : CDialog(IDD_NOTES) {}
    ~NotesDlg() override { ++deleted; }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NOTE, note); }
    // Ends the object when its window is gone, so a NotesDlg must be made with new and not be
    // touched after closing. The static counter is there because nothing can be read from the
    // object by then.
    void PostNcDestroy() override { delete this; }
    CString note;
    static int deleted;
};
int NotesDlg::deleted = 0;

TEST_F(SampleProgram, ModelessDialogStaysOpenAfterOkAndDeletesItselfWhenClosed)
{
    NotesDlg::deleted = 0;
    auto* notes = new NotesDlg;
    ASSERT_TRUE(notes->Create(IDD_NOTES));   // no parent: the main window owns it
    HWND h = notes->m_hWnd;
    EXPECT_EQ(GetWindow(h, GW_OWNER), frame->m_hWnd);
    SetDlgItemTextA(h, IDC_NOTE, "remember");
    // OK on this modeless dialog copies the control into note but leaves the window open, unlike
    // the modal dialogs above.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(h, IDOK));
    EXPECT_TRUE(IsWindow(h));
    EXPECT_STREQ(notes->note, "remember");
    EXPECT_EQ(NotesDlg::deleted, 0);

    // Keys for a modeless dialog go through IsDialogMessage: Escape closes it.
    MSG m = {GetDlgItem(h, IDC_NOTE), WM_KEYDOWN, VK_ESCAPE, 0};
    // Closing happens inside this call, so notes is invalid from here on; the remaining checks use
    // the handle and the static counter.
    EXPECT_TRUE(app.PreTranslateMessage(&m));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(NotesDlg::deleted, 1);
}

class OwnerListDlg : public CDialog {
public:
    OwnerListDlg() : CDialog(IDD_OWNERLIST) {}
    // Notes whether it ran before OnInitDialog. An owner-drawn list asks for its item height while
    // it is being created, so the object must already be connected to the window by then for its
    // map to be used.
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpmis)
    {
        measuredId = nIDCtl;
        measuredBeforeInit = !initDone;
        lpmis->itemHeight = 23;
    }
    BOOL OnInitDialog() override
    {
        initDone = true;
        return CDialog::OnInitDialog();
    }
    int measuredId = 0;
    bool measuredBeforeInit = false;
    bool initDone = false;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerListDlg, CDialog)
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

TEST(Dialogs, OwnerDrawnListIsMeasuredByTheObjectBeforeInitDialog)
{
    OwnerListDlg dlg;
    int height = 0;
    qortest::DialogAnswerer answer([&](HWND h) {
        // Asks the list itself, so the 23 must have travelled from the handler back into the
        // control.
        height = (int)SendDlgItemMessageA(h, IDC_ITEMS, LB_GETITEMHEIGHT, 0, 0);
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.measuredId, IDC_ITEMS);
    EXPECT_TRUE(dlg.measuredBeforeInit);
    EXPECT_EQ(height, 23);
}

TEST(CommonDialogs, FileDialogSplitsTheFilterAndReturnsThePath)
{
    struct Seen {
        AfxCommonDialogKind kind;
        std::vector<std::string> filter;
        std::string initial;
    } seen = {};
    // Puts a function in place of the system dialog, so nothing appears on screen. It must capture
    // nothing, which is why the results go through the context pointer.
    AfxSetCommonDialogProc(
        [](void* ctx, AfxCommonDialogKind kind, void* p) -> BOOL {
            auto* s = (Seen*)ctx;
            auto* ofn = (OPENFILENAMEA*)p;
            s->kind = kind;
            // The filter is a row of strings ended by an empty one, so the step is the length plus
            // its terminator. The bars in the caller's text have become those terminators, giving
            // four strings here.
            for (const char* f = ofn->lpstrFilter; f && *f; f += strlen(f) + 1)
                s->filter.push_back(f);
            s->initial = ofn->lpstrFile;
            // Plays the user's choice: the path goes into the dialog's own buffer, within its
            // size, and TRUE stands for OK.
            lstrcpynA(ofn->lpstrFile, "C:\\WEB\\PAGE.HTM", ofn->nMaxFile);
            return TRUE;
        },
        &seen);
    CFileDialog dlg(FALSE, nullptr, "news.htm", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "HTML Files (*.htm)|*.htm;*.html|All Files (*.*)|*.*||");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The context is a local, so the function is taken out before the test ends.
    AfxSetCommonDialogProc(nullptr, nullptr);
    EXPECT_EQ(seen.kind, afxSaveFile);
    const std::vector<std::string> filter = {"HTML Files (*.htm)", "*.htm;*.html", "All Files (*.*)", "*.*"};
    EXPECT_EQ(seen.filter, filter);
    EXPECT_EQ(seen.initial, "news.htm");
    EXPECT_STREQ(dlg.GetPathName(), "C:\\WEB\\PAGE.HTM");
    EXPECT_STREQ(dlg.GetFileName(), "PAGE.HTM");
    EXPECT_STREQ(dlg.GetFileExt(), "HTM");
}

TEST(CommonDialogs, FontDialogOffersThePrintersFontsThroughItsDeviceContext)
{
    // The test prefix has a printer; afx_noprinter_tests has none.
    struct Seen {
        DWORD flags = 0;
        HDC dc = nullptr;
        int dcType = 0;
    } seen;
    AfxSetCommonDialogProc(
        [](void* ctx, AfxCommonDialogKind, void* p) -> BOOL {
            auto* cf = (CHOOSEFONTA*)p;
            auto* s = (Seen*)ctx;
            s->flags = cf->Flags;
            s->dc = cf->hDC;
            // Looked up inside the callback, while the device context still exists. After the
            // dialog the same handle gives type 0, which shows that it was released.
            s->dcType = GetObjectType(cf->hDC);
            // Reports a cancel, which DoModal must turn into IDCANCEL.
            return FALSE;
        },
        &seen);
    LOGFONTA lf = {};
    lf.lfHeight = -12;
    CFontDialog dlg(&lf, CF_EFFECTS | CF_BOTH);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    AfxSetCommonDialogProc(nullptr, nullptr);
    EXPECT_TRUE(seen.flags & CF_PRINTERFONTS);
    EXPECT_TRUE(seen.flags & CF_INITTOLOGFONTSTRUCT);
    EXPECT_EQ(seen.dcType, OBJ_DC);
    // The dialog's printer DC is gone with it.
    EXPECT_EQ(GetObjectType(seen.dc), 0u);
    EXPECT_EQ(dlg.m_cf.hDC, nullptr);
}

// Application

TEST(Application, InitInstanceWithoutAMainWindowEndsRunAtOnce)
{
    // AfxWinMain takes no application argument and works on the object that exists, so it is
    // constructed first.
    SampleApp app;
    app.makeFrame = false;
    DWORD start = GetTickCount();
    int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
    // A message loop with no window and no WM_QUIT would wait without end; returning within a
    // second shows that it was not entered.
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(app.initCalls, 1);
    EXPECT_EQ(app.exitCalls, 1);
    EXPECT_EQ(code, 40);
}

TEST(Application, ProgramWithoutAMainWindowEndsAtOnce)
{
    std::string exe = qortest::ProgramDir() + "afx_noframe.exe";
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    DWORD start = GetTickCount();
    ASSERT_TRUE(CreateProcessA(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The wait is limited so that a program that hangs fails the test instead of stopping the
    // whole run.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 7u);
    EXPECT_LT(GetTickCount() - start, 5000u);
    TerminateProcess(pi.hProcess, 1);   // only if it did not end
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// The bars draw themselves: a program with them never loads the common
// controls, whose start costs tens of milliseconds under Wine.
TEST(Application, ProgramWithBothBarsRunsWithoutTheCommonControls)
{
    std::string exe = qortest::ProgramDir() + "afx_bars.exe";
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    // Starts as a failure value, so a code that could not be read does not pass as 0.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u) << "2: a bar was not made, 3: comctl32 loaded";
    TerminateProcess(pi.hProcess, 1);   // only if it did not end
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Application, FailedInitInstanceRunsExitInstanceAndNoLoop)
{
    SampleApp app;
    app.makeFrame = false;
    app.initResult = FALSE;
    // Goes to this thread's own queue before the start. Finding it there at the end proves that no
    // loop ran; taking it out also keeps it from later tests.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);   // a loop would take it
    AfxWinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
    EXPECT_EQ(app.exitCalls, 1);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
}

TEST(Application, RunEndsWhenTheMainFrameCloses)
{
    SampleApp app;
    app.docClass = RUNTIME_CLASS(SampleDoc);
    app.frameClass = RUNTIME_CLASS(SampleFrame);
    app.viewClass = RUNTIME_CLASS(SampleView);
    // The posted close is the only thing that ends this run, so the loop must take it from the
    // queue for AfxWinMain to return at all.
    app.closeAtOnce = true;
    int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
    EXPECT_EQ(code, 40);
    EXPECT_EQ(app.exitCalls, 1);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_STREQ(app.m_pszAppName, "Sample");
}

TEST(Application, ProfileCallsUseTheNamedSettingsFile)
{
    SampleApp app;
    std::string file = qortest::FreshDir("afx_profile") + "sample.ini";
    // A pointer into the string is stored, so file must stay alive and unchanged while app uses
    // the settings.
    app.m_pszProfileName = file.c_str();
    EXPECT_TRUE(app.WriteProfileString("Main", "Home Page", "http://home/"));
    EXPECT_TRUE(app.WriteProfileInt("Main Window", "x", -100));
    // Section and key are asked for in lower case although they were written in mixed case: lookup
    // ignores case.
    EXPECT_STREQ(app.GetProfileString("main", "home page"), "http://home/");
    // The call returns an unsigned number, so the cast is needed to see -100 again.
    EXPECT_EQ((int)app.GetProfileInt("Main Window", "x", 5), -100);
    EXPECT_EQ(app.GetProfileInt("Main Window", "y", 5), 5u);
    EXPECT_STREQ(app.GetProfileString("Main", "Missing", "dflt"), "dflt");
    // Without a default argument a missing key gives an empty string, not null.
    EXPECT_STREQ(app.GetProfileString("Main", "Missing"), "");
    std::string text = qortest::ReadFile(file);
    EXPECT_NE(text.find("[Main]"), std::string::npos);
    EXPECT_NE(text.find("Home Page=http://home/"), std::string::npos);
    EXPECT_NE(text.find("x=-100"), std::string::npos);
    EXPECT_TRUE(app.WriteProfileString("Main", "Home Page", nullptr));   // removes the key
    EXPECT_STREQ(app.GetProfileString("Main", "Home Page", "gone"), "gone");
}

TEST(Application, MessageBoxesAndHelpGoThroughTheFunnel)
{
    SampleApp app;
    app.m_pszHelpFilePath = "SAMPLE.HLP";
    // Takes the place of the real boxes and help, records them and answers IDNO, so no window
    // waits for a user.
    qortest::FunnelRecorder funnel(IDNO);
    EXPECT_EQ(AfxMessageBox("Failed to initialize!", MB_YESNO | MB_ICONSTOP), IDNO);
    // This overload takes a string id and loads the text, the same string the menu prompt shows.
    EXPECT_EQ(AfxMessageBox(ID_SAMPLE_NOHANDLER), IDNO);
    app.WinHelp(0xC001);
    ASSERT_EQ(funnel.boxes.size(), 2u);
    EXPECT_EQ(funnel.boxes[0].text, "Failed to initialize!");
    EXPECT_EQ(funnel.boxes[0].caption, "Sample");
    EXPECT_EQ(funnel.boxes[0].type, (UINT)(MB_YESNO | MB_ICONSTOP));
    EXPECT_EQ(funnel.boxes[1].text, "Nobody handles this");
    ASSERT_EQ(funnel.helpFiles.size(), 1u);
    // Searched and not compared, so a directory put before the name does not matter.
    EXPECT_NE(funnel.helpFiles[0].find("SAMPLE.HLP"), std::string::npos);
}

// The table mixes decimal and hexadecimal as they come: 57344 is 0xE000 and 57606 is 0xE106.
// Resources and code meet only through these numbers, so a changed value would break that link
// without a compile error.
TEST(Application, LibraryIdsHaveTheirUsualNumbers)
{
    struct Case {
        UINT id;
        UINT number;
    } cases[] = {
        {AFX_IDS_APP_TITLE, 57344}, {ID_FILE_NEW, 0xE100},     {ID_FILE_OPEN, 0xE101},
        {ID_FILE_PRINT_SETUP, 57606}, {ID_EDIT_COPY, 57634},  {ID_EDIT_FIND, 57636},
        {ID_APP_ABOUT, 57664},      {ID_HELP_INDEX, 57666},   {ID_HELP_USING, 57667},
        {ID_CONTEXT_HELP, 57668},   {ID_HELP, 57669},         {ID_DEFAULT_HELP, 57670},
        {ID_INDICATOR_CAPS, 0xE701}, {ID_VIEW_TOOLBAR, 0xE800}, {AFX_IDW_STATUS_BAR, 0xE801},
        {AFX_IDW_PANE_FIRST, 0xE900},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, c.number);
}

// Window objects

TEST(Windows, HandleMapGivesTemporaryWrappersForForeignWindows)
{
    HWND foreign = CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    // No object was attached to this window, so the map makes a wrapper and returns it again on
    // the next request.
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandle(foreign), temp);   // the same wrapper until idle time
    EXPECT_EQ(temp->m_hWnd, foreign);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // Does here what idle time does in a running program. The temp pointer is invalid afterwards;
    // only the raw handle is used, and the test destroys the window itself.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(IsWindow(foreign));   // freeing a wrapper leaves the window
    DestroyWindow(foreign);
}

TEST(Windows, DestroyingTheObjectDestroysALiveWindow)
{
    HWND h;
    {
        // The inner scope ends the object while its window is still open, to check that the
        // destructor takes the window and its map entry along.
        CWnd w;
        // A null class name selects the library's default class, read back below as "AfxWnd".
        ASSERT_TRUE(w.CreateEx(0, nullptr, "own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        h = w.m_hWnd;
        EXPECT_EQ(CWnd::FromHandlePermanent(h), &w);
        char cls[16];
        GetClassNameA(h, cls, sizeof cls);
        EXPECT_STREQ(cls, "AfxWnd");
    }
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);

    // A window destroyed first leaves an object that is safe to delete.
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    DestroyWindow(w.m_hWnd);
    // The window was destroyed through the plain Win32 call, so the object must have noticed by
    // itself and cleared its handle. Its destructor then has no window left to destroy.
    EXPECT_EQ(w.m_hWnd, nullptr);
}

class Recorder : public CWnd {
public:
    // The sum shows that both parameters arrive and the result goes back: 2 and 3 give 5. The
    // registered handler adds 1000 so that the two cannot be confused.
    LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) { return wParam + lParam; }
    LRESULT OnRegistered(WPARAM wParam, LPARAM) { return 1000 + wParam; }
    void OnSize(UINT nType, int cx, int cy) { size = CSize(cx, cy); }
    void OnTimer(UINT_PTR id) { timer = id; }
    void OnClicked() { ++clicks; }
    CSize size;
    UINT_PTR timer = 0;
    int clicks = 0;
    static UINT registered;
    DECLARE_MESSAGE_MAP()
};
// Defined before the map that names it, and filled at program start, before a test can send the
// message.
UINT Recorder::registered = RegisterWindowMessageA("qor_afx_test");
BEGIN_MESSAGE_MAP(Recorder, CWnd)
    ON_MESSAGE(WM_USER + 0x66, OnPrivate)
    ON_REGISTERED_MESSAGE(registered, OnRegistered)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_BN_CLICKED(77, OnClicked)
END_MESSAGE_MAP()

TEST(Windows, MessageMapEntriesUnpackWin32Parameters)
{
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "rec", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.SendMessage(WM_USER + 0x66, 2, 3), 5);
    EXPECT_EQ(w.SendMessage(Recorder::registered, 7, 0), 1007);
    // Width is in the low word of lParam and height in the high word. The handler gets them as
    // separate numbers, and 300 and 200 differ so that a swap would show.
    w.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_EQ(w.size, CSize(300, 200));
    w.SendMessage(WM_TIMER, 1001, 0);
    EXPECT_EQ(w.timer, 1001u);
    CButton button;
    ASSERT_TRUE(button.Create("b", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 5, 5), &w, 77));
    w.SendMessage(WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), (LPARAM)button.m_hWnd);
    // Same button handle but control id 78, for which the map has no entry, so clicks stays at 1:
    // the id in the message decides.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(78, BN_CLICKED), (LPARAM)button.m_hWnd);
    EXPECT_EQ(w.clicks, 1);
    // An unmapped message takes the window's own default.
    EXPECT_EQ(w.SendMessage(WM_GETTEXTLENGTH), 3);
}

TEST(CommonDialogs, ColorDialogStartsFromTheGivenColour)
{
    COLORREF initial = 0;
    AfxSetCommonDialogProc(
        [](void* ctx, AfxCommonDialogKind, void* p) -> BOOL {
            auto* cc = (CHOOSECOLORA*)p;
            *(COLORREF*)ctx = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 1;
            // Written after the given colour has been read, as the same field carries the starting
            // colour in and the chosen colour out.
            cc->rgbResult = RGB(1, 2, 3);
            return TRUE;
        },
        &initial);
    CColorDialog dlg(RGB(0, 0, 255));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    AfxSetCommonDialogProc(nullptr, nullptr);
    EXPECT_EQ(initial, RGB(0, 0, 255));
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));
}

TEST(Windows, RegisteredClassesKeepTheirTraits)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HBRUSH grey = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    UINT style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW;
    // The class name is made from the traits. Asking twice with the same ones gives the same name,
    // while another brush gives another, so windows share a class only if they look alike.
    LPCSTR a = AfxRegisterWndClass(style, arrow, grey);
    LPCSTR b = AfxRegisterWndClass(style, arrow, grey);
    LPCSTR c = AfxRegisterWndClass(style, arrow, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, b);
    EXPECT_STRNE(a, c);
    WNDCLASSA wc = {};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), a, &wc));
    EXPECT_EQ(wc.style, style);
    EXPECT_EQ(wc.hbrBackground, grey);
    EXPECT_EQ(wc.hCursor, arrow);
    EXPECT_EQ(wc.hIcon, nullptr);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, a, "classed", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
}

TEST(Gdi, WrappersOwnTheirHandlesTemporariesDoNot)
{
    HGDIOBJ pen, brush, font;
    {
        CPen p(PS_SOLID, 1, RGB(1, 2, 3));
        CBrush b(RGB(4, 5, 6));
        CFont f;
        LOGFONTA lf = {};
        lf.lfHeight = -12;
        lstrcpyA(lf.lfFaceName, "Arial");
        ASSERT_TRUE(f.CreateFontIndirect(&lf));
        // The raw handles are kept because the wrappers end with this scope; the checks after it
        // ask GDI whether the objects still exist.
        pen = p.m_hObject;
        brush = b.m_hObject;
        font = f.m_hObject;
        LOGFONTA back = {};
        f.GetLogFont(&back);
        EXPECT_EQ(back.lfHeight, -12);

        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
        CGdiObject* old = mem.SelectObject(&b);
        ASSERT_NE(old, nullptr);   // a temporary wrapper for the DC's own brush
        // Puts the context's own brush back, and in doing so gets b as the one replaced. A brush
        // that is still selected should not be deleted. The context is also declared after the
        // brush and so goes first.
        EXPECT_EQ(mem.SelectObject(CBrush::FromHandle((HBRUSH)old->m_hObject))->m_hObject, brush);
    }
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(font), 0u);

    HBRUSH stock = (HBRUSH)GetStockObject(GRAY_BRUSH);
    CBrush* temp = CBrush::FromHandle(stock);
    // The map returns the existing wrapper for a handle it already knows, as it does for windows.
    EXPECT_EQ(CBrush::FromHandle(stock), temp);
    CWnd::DeleteTempMap();

    // LOGPALETTE has room for one entry; the array behind it supplies the other three, so that the
    // count of 4 in the header matches the memory.
    struct Entry {
        LOGPALETTE header;
        PALETTEENTRY more[3];
    } lp = {{0x300, 4, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&lp.header));
    EXPECT_EQ(palette.GetEntryCount(), 4);
    PALETTEENTRY e[4];
    EXPECT_EQ(palette.GetPaletteEntries(0, 4, e), 4u);
    // The last entry comes from the added array, so a 10 shows that the entries beyond the header
    // were read as well.
    EXPECT_EQ(e[3].peRed, 10);
}

} // namespace

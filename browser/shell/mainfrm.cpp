// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "mainfrm.h"
#include "configdlg.h"
#include "ctl3d.h"
#include "document.h"
#include "history.h"
#include "hotlistmenu.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "options.h"
#include "qorvdlres.h"
#include "resource.h"
#include "services.h"
#include "startup.h"
#include "view.h"
#include "afxdlgs.h"
#include "austream.h"
#include "ztcomdlg.h"
#include "funnel.h"
#include "profile.h"

#include <cstring>

// Builds the main window and steers it from messages. OnCreate makes the bars, combos and logo,
// LayoutBars fits them together after each change of size, and OnDestroy takes them apart.
// Commands that open a page end in the active view's LoadDocument; a load reports back through
// ShowBusy, SetStatusText and the history methods, which share the current position and a
// recording flag. Handlers look up view and combos afresh and do nothing when one is missing.
// Closing goes through a hook that refuses while a transfer runs.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BOOL CMainFrame::KioskNoticeShown = FALSE;

namespace {

// The frame's own timer, running only while SetStatusText holds back a text; OnTimer hands any
// other id to Default.
enum { STATUS_TIMER = 2 };

// The find dialog reports to its owner by a registered message, whose number is known only at run
// time; the message map therefore refers to this variable.
const UINT kFindMessage = ::RegisterWindowMessageA(FINDMSGSTRINGA);

// Pane 0 is the stretching text that SetStatusText and FlushStatus write by index, so ID_SEPARATOR
// must stay first. The busy pane is looked up by its id.
const UINT kIndicators[] = {ID_SEPARATOR,       ID_INDICATOR_DISK, ID_INDICATOR_BUSY,
                            ID_INDICATOR_CAPS,  ID_INDICATOR_NUM,  ID_INDICATOR_SCRL};

// The three button sets: pictures and text, pictures only, text only.
const UINT kButtonsBoth[] = {ID_OPEN_LOCAL_FILE, ID_HOTLISTS, 0, 0, ID_NAV_BACK, ID_NAV_FORWARD, 0, 0,
                             ID_NAV_RELOAD, ID_NAV_HOME, 0, 0, ID_EDIT_FIND, 0, 0, ID_KIOSK_MODE,
                             ID_CANCEL_TASK, 0, 0, ID_ADD_TO_HOTLIST};
// The same ten commands in the same order as kButtonsBoth, with one separator (0) between groups
// instead of two. Buttons take their pictures from the bitmap in sequence, separators not counted,
// so a command added or moved here needs its picture moved in both small bitmaps.
const UINT kButtonsSmall[] = {ID_OPEN_LOCAL_FILE, ID_HOTLISTS, 0, ID_NAV_BACK, ID_NAV_FORWARD, 0, ID_NAV_RELOAD,
                              ID_NAV_HOME, 0, ID_EDIT_FIND, 0, ID_KIOSK_MODE, ID_CANCEL_TASK, 0, ID_ADD_TO_HOTLIST};

// Gives 0 for a null window, so a missing label simply takes no room in LayoutBars.
int clientWidthOf(HWND window)
{
    RECT r = {};
    if (window)
        ::GetClientRect(window, &r);
    return r.right - r.left;
}

// The outer height, borders included, or 0 for a null window.
int heightOf(HWND window)
{
    RECT r = {};
    if (window)
        ::GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// A combo box keeps its own height and takes the given one for the list it
// drops down, so its window never shows the height it was placed with: it
// moves only when it is not where it was last placed, or is to go elsewhere
// (a move is dozens of round trips to the display under Wine).
void placeCombo(HWND combo, RECT& placed, int x, int y, int w, int h)
{
    RECT now;
    // The window's real place comes in screen coordinates and is turned into the parent's, the
    // ones x and y are in.
    if (::GetWindowRect(combo, &now)) {
        ::MapWindowPoints(nullptr, ::GetParent(combo), (POINT*)&now, 2);
        // Two records are compared: `now` notices a move made elsewhere, `placed` the last height
        // asked for. A closed combo 24 high that was given 224 still measures 24, so `now` cannot
        // tell whether h has changed.
        if (now.left == x && now.top == y && now.right - now.left == w && placed.left == x && placed.top == y &&
            placed.right == x + w && placed.bottom == y + h)
            return;
    }
    ::MoveWindow(combo, x, y, w, h, TRUE);
    ::SetRect(&placed, x, y, x + w, y + h);
}

int widthOf(HWND window)
{
    RECT r = {};
    if (window)
        ::GetWindowRect(window, &r);
    return r.right - r.left;
}

// Works on its own copy, so the caller's string keeps its blanks.
CString trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

} // namespace

// The dialog bars pass their controls' notices on to the frame, which is why combo and search
// button handlers stand here. CBN_SELENDOK comes when a choice is accepted, not when the list is
// dismissed. IDOK is Enter in a bar, taken as "load the address typed".
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_TIMER()
    ON_WM_GETMINMAXINFO()
    ON_WM_KEYDOWN()
    ON_WM_DROPFILES()
    ON_WM_PALETTECHANGED()
    ON_REGISTERED_MESSAGE(kFindMessage, OnFindReplace)
    ON_MESSAGE(MM_WOM_DONE, OnWaveDone)
    ON_COMMAND(ID_NAV_BACK, OnBack)
    ON_UPDATE_COMMAND_UI(ID_NAV_BACK, OnUpdateBack)
    ON_COMMAND(ID_NAV_FORWARD, OnForward)
    ON_UPDATE_COMMAND_UI(ID_NAV_FORWARD, OnUpdateForward)
    ON_COMMAND(ID_NAV_HISTORY, OnHistory)
    ON_COMMAND(ID_CANCEL_TASK, OnCancelTask)
    ON_UPDATE_COMMAND_UI(ID_CANCEL_TASK, OnUpdateEnabled)
    ON_COMMAND(ID_HTTP09, OnHttp09)
    ON_UPDATE_COMMAND_UI(ID_HTTP09, OnUpdateHttp09)
    ON_COMMAND(ID_TOOLBAR_STYLE, OnToolbarStyle)
    ON_COMMAND(ID_CONFIGURATION, OnConfiguration)
    ON_COMMAND(ID_KIOSK_MODE, OnKioskMode)
    ON_COMMAND(ID_KIOSK_ESCAPE, OnKioskEscape)
    ON_COMMAND(ID_EDIT_COPY, OnCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCopy)
    ON_COMMAND(IDOK, OnEnter)
    ON_CBN_SELENDOK(IDC_TITLE_COMBO, OnTitlePicked)
    ON_CBN_SELENDOK(IDC_URL_COMBO, OnUrlPicked)
    ON_BN_CLICKED(IDC_SEARCH_BUTTON, OnSearch)
    ON_UPDATE_COMMAND_UI(IDC_SEARCH_BUTTON, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_DISK, OnUpdateDisk)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_BUSY, OnUpdateEnabled)
    ON_COMMAND(ID_HELP, OnAppHelp)
    ON_COMMAND_RANGE(HOTLIST_COMMAND_FIRST, HOTLIST_COMMAND_LAST, OnHotlistCommand)
    ON_COMMAND(ID_HOTLISTS, OnHotlists)
    ON_COMMAND(ID_ADD_TO_HOTLIST, OnAddToHotlist)
    ON_UPDATE_COMMAND_UI(ID_ADD_TO_HOTLIST, OnUpdateAddToHotlist)
    ON_COMMAND(ID_MENU_IMPORT, OnMenuImport)
END_MESSAGE_MAP()

BOOL CSearchBar::Show(BOOL show)
{
    // Both sides are reduced to true or false first, since a BOOL may hold any non-zero value.
    // FALSE means nothing changed: no window yet, or already as asked.
    if (!m_hWnd || (IsWindowVisible() != FALSE) == (show != FALSE))
        return FALSE;
    ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    // The view gives up or regains the bar's room only when the frame lays out again.
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    return TRUE;
}

// Declared ahead because the constructor installs it; its body follows CanCloseNow, which it
// calls.
static BOOL CALLBACK closeCheck(CFrameWnd* frame);

CMainFrame::CMainFrame()
{
    // CFrameWnd::OnClose calls this hook first and leaves the window open when it returns FALSE.
    m_lpfnCloseProc = closeCheck;
}

CMainFrame::~CMainFrame()
{
    // OnDestroy normally has deleted the dialog and set the pointer to null, which makes this a
    // no-op; it counts for a frame that never got that far.
    delete m_historyDlg;
}

// Null before the main window exists, after it is gone, or when it is of another class, so callers
// must test the result.
CMainFrame* CMainFrame::Main()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !main->IsKindOf(RUNTIME_CLASS(CMainFrame)))
        return nullptr;
    return (CMainFrame*)main;
}

// The cast is made only after the class check. Another kind of view, such as the one print preview
// puts in place, gives null, and the commands that need a page then do nothing.
CWinvindeView* CMainFrame::ActiveView() const
{
    CView* view = GetActiveView();
    return view && view->IsKindOf(RUNTIME_CLASS(CWinvindeView)) ? (CWinvindeView*)view : nullptr;
}

// Looked up at each call rather than kept. FromHandle may return a temporary object that the class
// library deletes when idle, so use the pointer at once and never store it. Null while the bar has
// no window.
CComboBox* CMainFrame::TitleCombo()
{
    HWND h = m_titleBar.m_hWnd ? ::GetDlgItem(m_titleBar.m_hWnd, IDC_TITLE_COMBO) : nullptr;
    return (CComboBox*)CWnd::FromHandle(h);
}

CComboBox* CMainFrame::UrlCombo()
{
    HWND h = m_urlBar.m_hWnd ? ::GetDlgItem(m_urlBar.m_hWnd, IDC_URL_COMBO) : nullptr;
    return (CComboBox*)CWnd::FromHandle(h);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    // Runs once, on the first call: later calls reuse the result. A class already registered under
    // the name counts as success, since registering it twice would fail.
    static LPCSTR frameClass = [] {
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        // The class library puts its own window procedure in place as it creates the window, so
        // the class needs only the default one.
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = QORVDL_FRAME_CLASS;
        WNDCLASSA existing;
        return GetClassInfoA(wc.hInstance, wc.lpszClassName, &existing) || RegisterClassA(&wc)
                   ? QORVDL_FRAME_CLASS
                   : nullptr;
    }();
    cs.lpszClass = frameClass;
    LPCSTR file = Shell_settingsFile();
    int screenWidth = GetSystemMetrics(SM_CXFULLSCREEN), screenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    // Wine gives a full-screen height beyond the screen's (779 of 768): the
    // default window ends at the work area's edge, its status bar in sight.
    RECT work;
    // An empty or failed work area is ignored; otherwise the smaller of the two sizes wins in each
    // direction.
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left && work.bottom > work.top) {
        screenWidth = std::min<int>(screenWidth, work.right - work.left);
        screenHeight = std::min<int>(screenHeight, work.bottom - work.top);
    }
    // The keys "width" and "height" hold the right and bottom edges, not sizes, just as OnClose
    // writes them. With x = 100 and width = 740 the window is 640 wide.
    int x = (int)Profile_getInt("Main Window", "x", 0, file);
    int y = (int)Profile_getInt("Main Window", "y", 0, file);
    int right = (int)Profile_getInt("Main Window", "width", screenWidth, file);
    int bottom = (int)Profile_getInt("Main Window", "height", screenHeight, file);
    // A place no one could see or grab (negative sizes, beyond every
    // screen) is no place: the default one is taken.
    RECT place = {x, y, right, bottom}, screen, seen;
    // The virtual screen spans all monitors, and its left and top are negative when one stands
    // left of or above the main one.
    screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // The place must be at least 100 x 100 and show at least 50 x 20 of itself. On a screen
    // starting at 0, edges -600 to 40 make a window 640 wide with only 40 in sight, so the default
    // is taken.
    if (right - x < 100 || bottom - y < 100 || !IntersectRect(&seen, &place, &screen) ||
        seen.right - seen.left < 50 || seen.bottom - seen.top < 20) {
        x = y = 0;
        right = screenWidth;
        bottom = screenHeight;
    }
    // The frame paints only around its bars and view.
    cs.style |= WS_CLIPCHILDREN;
    cs.x = x;
    cs.y = y;
    cs.cx = right - x;
    cs.cy = bottom - y;
    return CFrameWnd::PreCreateWindow(cs);
}

// Returning -1 makes the creation of the window fail. The order matters: the combos exist only
// once their bars do, and the final layout needs every bar made and the unwanted ones hidden.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Each bar made would lay out every bar before it again: the layout
    // waits until all are made.
    struct HeldLayout {
        // RecalcLayout does nothing while this flag is set. The destructor clears it on each early
        // return; the normal path clears it by hand near the end, because `hold` lives until the
        // method returns and the last RecalcLayout must take effect.
        BOOL& held;
        explicit HeldLayout(BOOL& flag) : held(flag) { held = TRUE; }
        ~HeldLayout() { held = FALSE; }
    } hold(m_bInRecalcLayout);
    LPCSTR file = Shell_settingsFile();
    // Read before LoadButtons, which chooses the button set by it. Any value but 1 and 2 gives
    // pictures with text.
    m_toolbarStyle = (uint16_t)Profile_getInt("Main", "Toolbar Style", 0, file);

    if (!m_toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) || !LoadButtons())
        return -1;
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_statusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
        return -1;
    // The text pane takes the width the indicators leave.
    m_statusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
    // The pane keeps the width measured from its string resource, but stays blank until ShowBusy
    // writes to it.
    m_statusBar.SetPaneText(m_statusBar.CommandToIndex(ID_INDICATOR_BUSY), "", FALSE);
    m_statusBar.UpdateWindow();

    if (!m_titleBar.Create(this, IDD_TITLE_BAR, WS_VISIBLE | CBRS_TOP, IDD_TITLE_BAR) ||
        !m_urlBar.Create(this, IDD_URL_BAR, WS_VISIBLE | CBRS_TOP, IDD_URL_BAR))
        return -1;
    Ctl3dSubclassDlg(m_titleBar.m_hWnd, CTL3D_ALL);
    Ctl3dSubclassDlg(m_urlBar.m_hWnd, CTL3D_ALL);
    // Fills both lists, so it has to come after the bars are made; OnDestroy saves them again.
    UrlHistory_load(CWnd::SafeHwnd(TitleCombo()), CWnd::SafeHwnd(UrlCombo()));
    CreateHotlistManager();

    CRect client;
    GetClientRect(&client);
    // A first place only: LayoutBars gives the logo its real position and size.
    if (!m_logo.Create(this, CRect(client.right - 32, 0, client.right, 32)))
        return -1;
    // Above the title and URL bars, whose right end it covers.
    ::SetWindowPos(m_logo.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    BuildHotlistMenus();

    struct {
        CControlBar* bar;
        LPCSTR key;
    } bars[] = {{&m_toolBar, "Toolbar"}, {&m_statusBar, "Status bar"}, {&m_titleBar, "Title Display"},
                {&m_urlBar, "URL Display"}};
    // The bars were made visible; those switched off are hidden before the layout below, so that
    // they take no room in it.
    for (const auto& b : bars)
        if (!Settings_ruleB("Main", b.key, "yes", file))
            b.bar->ShowWindow(SW_HIDE);
    if (Settings_ruleB("Main", "Logo Animation", "yes", file))
        browserOptions.flags |= OPT_LOGO_ANIMATION;
    else
        browserOptions.flags &= ~OPT_LOGO_ANIMATION;
    m_audioDlg.SetFrame(this);
    m_bInRecalcLayout = FALSE;
    // RecalcLayout places the bars, then LayoutBars measures them to fit what is inside and the
    // logo.
    RecalcLayout();
    LayoutBars();
    return 0;
}

// Sets button size, bitmap and buttons for the current style, and is used both at creation and
// when the style changes. Each button is 7 or 8 pixels wider and 7 taller than its picture (24 x
// 22 for 16 x 15), which leaves room for the border. FALSE when the bitmap or the buttons fail.
BOOL CMainFrame::LoadButtons()
{
    switch (m_toolbarStyle) {
    case 1:
        m_toolBar.SetSizes(CSize(24, 22), CSize(16, 15));
        return m_toolBar.LoadBitmap(IDB_TOOLBAR_PICTURES) &&
               m_toolBar.SetButtons(kButtonsSmall, sizeof kButtonsSmall / sizeof kButtonsSmall[0]);
    case 2:
        m_toolBar.SetSizes(CSize(52, 22), CSize(45, 15));
        return m_toolBar.LoadBitmap(IDB_TOOLBAR_TEXT) &&
               m_toolBar.SetButtons(kButtonsSmall, sizeof kButtonsSmall / sizeof kButtonsSmall[0]);
    default:
        m_toolBar.SetSizes(CSize(52, 36), CSize(45, 29));
        return m_toolBar.LoadBitmap(IDB_TOOLBAR_BOTH) &&
               m_toolBar.SetButtons(kButtonsBoth, sizeof kButtonsBoth / sizeof kButtonsBoth[0]);
    }
}

// Places the combos, the logo and the search bar's controls from the measured sizes of the bars,
// so it must follow whatever moves, shows or hides a bar. It may be called at any time: what has
// no window yet is skipped.
void CMainFrame::LayoutBars()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    HWND titleLabel = m_titleBar.m_hWnd ? ::GetDlgItem(m_titleBar.m_hWnd, IDC_TITLE_LABEL) : nullptr;
    HWND titleCombo = CWnd::SafeHwnd(TitleCombo()), urlCombo = CWnd::SafeHwnd(UrlCombo());
    const int label = clientWidthOf(titleLabel);
    // The logo is a square as high as the visible title and URL bars together; with both hidden
    // its side is 0 and it vanishes.
    int side = 0;
    if (titleCombo && titleLabel && urlCombo) {
        if (m_titleBar.IsVisible())
            side += heightOf(m_titleBar.m_hWnd);
        if (m_urlBar.IsVisible())
            side += heightOf(m_urlBar.m_hWnd);
        // With a frame 640 wide, a label of 50 and two bars of 28, side is 56: the combo starts at
        // 60, is 519 wide and ends at 579, 5 pixels short of the logo at 584. The 200 added to the
        // height is for the list that drops down.
        placeCombo(titleCombo, m_titleComboPlace, label + 10, 4, width - side - label - 15, heightOf(titleCombo) + 200);
        // Uses the title label's width too, so that the two combos line up.
        placeCombo(urlCombo, m_urlComboPlace, label + 10, 4, width - side - label - 15, heightOf(urlCombo) + 200);
    }
    if (m_logo.m_hWnd) {
        // The logo begins under the tool bar, or at the top edge when that is hidden.
        int top = m_toolBar.IsVisible() ? heightOf(m_toolBar.m_hWnd) : 0;
        AfxPlaceWindow(m_logo.m_hWnd, width - side, top, side, side);
    }
    HWND edit = m_searchBar.m_hWnd ? ::GetDlgItem(m_searchBar.m_hWnd, IDC_SEARCH_EDIT) : nullptr;
    HWND searchLabel = m_searchBar.m_hWnd ? ::GetDlgItem(m_searchBar.m_hWnd, IDC_SEARCH_LABEL) : nullptr;
    HWND button = m_searchBar.m_hWnd ? ::GetDlgItem(m_searchBar.m_hWnd, IDC_SEARCH_BUTTON) : nullptr;
    if (edit && searchLabel && button) {
        ::EnableWindow(button, TRUE);
        const int editHeight = heightOf(edit), buttonWidth = widthOf(button);
        // Centres the box in the bar: a bar 30 high with a box of 20 gives 5. The button takes the
        // same offset and height.
        const int d = (heightOf(m_searchBar.m_hWnd) - editHeight) / 2;
        AfxPlaceWindow(edit, clientWidthOf(searchLabel) + 5, d, width - buttonWidth - label - 20, editHeight);
        AfxPlaceWindow(button, width - buttonWidth - 5, d, buttonWidth, editHeight);
    }
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    // The base class goes first: it lays out the bars, whose new sizes LayoutBars then reads.
    CFrameWnd::OnSize(nType, cx, cy);
    LayoutBars();
}

void CMainFrame::OnMove(int, int)
{
    Default();
    LayoutBars();
}

// Draws nothing itself, but the pair must run: it marks the area as painted, without which
// WM_PAINT would keep coming. BeginPaint also has the background erased where that is due, through
// OnEraseBkgnd.
void CMainFrame::OnPaint()
{
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

// Fills only the box that needs it, and the frame's WS_CLIPCHILDREN keeps the fill off bars and
// view. TRUE tells the system the background is done.
BOOL CMainFrame::OnEraseBkgnd(CDC* pDC)
{
    RECT box;
    if (pDC && ::GetClipBox(pDC->m_hDC, &box) != ERROR)
        ::FillRect(pDC->m_hDC, &box, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

// Replaces the class library's own title, which would include the document's name: the caption
// stays the program's name.
void CMainFrame::OnUpdateFrameTitle(BOOL)
{
    ResetCaption(this);
}

void CMainFrame::ResetCaption(CWnd* window)
{
    if (!window || !window->m_hWnd)
        return;
    // Each load resets it: a caption set to what it shows is repainted all the same.
    const std::string name = Shell_loadString(IDS_APP_NAME, "QOR Vindel");
    CString shown;
    window->GetWindowText(shown);
    if (name != (LPCSTR)shown)
        window->SetWindowText(name.c_str());
}

// Loads

void CMainFrame::ShowBusy(BOOL busy)
{
    // A disabled bar gives its children no mouse or keyboard input, so no second load can be
    // started from the combos while one runs. The tool bar stays enabled, and with it the cancel
    // button.
    if (m_titleBar.m_hWnd)
        m_titleBar.EnableWindow(!busy);
    if (m_urlBar.m_hWnd)
        m_urlBar.EnableWindow(!busy);
    int pane = m_statusBar.m_hWnd ? m_statusBar.CommandToIndex(ID_INDICATOR_BUSY) : -1;
    if (pane >= 0) {
        m_statusBar.SetPaneText(pane, busy ? "BUSY" : "", TRUE);
    }
    if (busy)
        m_logo.StartAnimation();
    else
        m_logo.StopAnimation();
}

// Paints at most once per LOGO_REPAINT_MS and lets the newest text win. Texts at 0, 20 and 40 ms:
// the first is painted at once, the second starts the timer, the third replaces the second, and
// the timer paints the third at about 70 ms.
void CMainFrame::SetStatusText(LPCSTR text)
{
    if (!m_statusBar.m_hWnd)
        return;
    double now = Shell_milliseconds();
    // A running timer also forces the text to wait. Painted directly, it would soon be overwritten
    // by the older one still held in m_statusWaiting.
    if (now - m_lastStatusPaint >= LOGO_REPAINT_MS && !m_statusTimer) {
        m_lastStatusPaint = now;
        ++m_statusPaints;
        m_statusBar.SetPaneText(0, text ? text : "", TRUE);
        return;
    }
    m_statusWaiting = text ? text : "";
    if (!m_statusTimer)
        m_statusTimer = SetTimer(STATUS_TIMER, (UINT)LOGO_REPAINT_MS) != 0;
    // Without a timer nothing would ever bring the text up, so it is painted now.
    if (!m_statusTimer)
        FlushStatus();
}

// Paints the held text and stops the timer, which would otherwise repeat. The clock restarts here,
// so the next direct paint is a full interval away.
void CMainFrame::FlushStatus()
{
    if (m_statusTimer)
        KillTimer(STATUS_TIMER);
    m_statusTimer = FALSE;
    m_lastStatusPaint = Shell_milliseconds();
    ++m_statusPaints;
    if (m_statusBar.m_hWnd)
        m_statusBar.SetPaneText(0, m_statusWaiting, TRUE);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == STATUS_TIMER)
        FlushStatus();
    else
        Default();
}

BOOL CMainFrame::ShowSearchBar(BOOL show)
{
    // The bar is made the first time a page asks for it: most never do, and
    // every window made at start-up is a wait.
    if (show && !m_searchBar.m_hWnd && m_hWnd) {
        // Made without WS_VISIBLE: Show below makes it appear, after LayoutBars has placed its
        // controls. Hiding a bar never made comes to nothing, as Show returns FALSE without a
        // window.
        if (!m_searchBar.Create(this, IDD_SEARCH_BAR, CBRS_BOTTOM, IDD_SEARCH_BAR))
            return FALSE;
        Ctl3dSubclassDlg(m_searchBar.m_hWnd, CTL3D_ALL);
        LayoutBars();
    }
    return m_searchBar.Show(show);
}

// Window history

void CMainFrame::RepaintHistoryWindow()
{
    if (m_historyDlg && m_historyDlg->m_hWnd) {
        m_historyDlg->Invalidate();
        m_historyDlg->UpdateWindow();
    }
}

// Appends at the tail wherever the user stands; entries ahead are kept. In A B C, gone back to B,
// loading D gives A B C D with D current, and Back from there leads to C.
void CMainFrame::AddWindowHistory(LPCSTR address)
{
    if (!m_recordHistory || !address)
        return;
    // Remembered so that DropWindowHistory can put the user back if the load comes to nothing: B
    // in that example, not C.
    m_positionBeforeAdd = m_historyPos;
    m_history.AddTail(address);
    m_historyPos = m_history.GetTailPosition();
    RepaintHistoryWindow();
}

void CMainFrame::DropWindowHistory(LPCSTR address)
{
    // Mirrors the guard of AddWindowHistory: with recording off nothing was added, so nothing may
    // be taken away.
    if (!m_recordHistory || !address || m_history.IsEmpty() || m_history.GetTail() != address)
        return;
    // Only the entry a load has just added is current at the tail: an older
    // entry of the same address stays, and so does the place the user was at.
    POSITION tail = m_history.GetTailPosition();
    if (m_historyPos != tail)
        return;
    POSITION before = tail;
    m_history.GetPrev(before);
    // Falls back to the entry before the tail when no earlier place is known, which is null if the
    // tail was the only entry. This is settled before RemoveTail, after which the tail's position
    // is no longer valid.
    m_historyPos = m_positionBeforeAdd && m_positionBeforeAdd != tail ? m_positionBeforeAdd : before;
    // Serves for one drop only; a second one must not return to a stale position.
    m_positionBeforeAdd = nullptr;
    m_history.RemoveTail();
    RepaintHistoryWindow();
}

void CMainFrame::HistoryLoadStarts(LPCSTR address)
{
    // The user loads the entry shown again (a Reload, or the entry gone
    // back to): nothing new is seen.
    if (m_recordHistory && m_historyPos && address && m_history.GetAt(m_historyPos) == address) {
        m_recordHistory = FALSE;
        // Tells HistoryLoadEnded that the pause was made here. When MoveInHistory has switched
        // recording off, this branch is not entered and the flag stays clear, so the end of the
        // load leaves recording to MoveInHistory.
        m_historyPaused = TRUE;
    }
}

void CMainFrame::HistoryLoadEnded()
{
    if (m_historyPaused)
        m_recordHistory = TRUE;
    m_historyPaused = FALSE;
}

// Goes one entry back or forward and loads it. The position moves before the load and returns to
// `was` if the load fails.
void CMainFrame::MoveInHistory(BOOL forward)
{
    CWinvindeView* view = ActiveView();
    if (!m_historyPos || !view)
        return;
    POSITION was = m_historyPos, next = m_historyPos;
    // GetNext and GetPrev step the position they are given, to null past either end; the entry
    // they return is not needed.
    if (forward)
        m_history.GetNext(next);
    else
        m_history.GetPrev(next);
    if (!next)
        return;
    m_historyPos = next;
    // Off during the load, so that visiting an old entry does not append it again.
    m_recordHistory = FALSE;
    BOOL shown = view->LoadDocument(m_history.GetAt(next), loadToDiskMode, FALSE, 0, nullptr);
    m_recordHistory = TRUE;
    // A refused or failed move leaves the page shown, and so its place.
    if (!shown)
        m_historyPos = was;
    RepaintHistoryWindow();
}

void CMainFrame::OnBack()
{
    MoveInHistory(FALSE);
}

void CMainFrame::OnForward()
{
    MoveInHistory(TRUE);
}

// Steps a copy, leaving the real position alone: null after the step means there is nothing before
// the current entry.
void CMainFrame::OnUpdateBack(CCmdUI* pCmdUI)
{
    POSITION p = m_historyPos;
    if (p)
        m_history.GetPrev(p);
    pCmdUI->Enable(p != nullptr);
}

void CMainFrame::OnUpdateForward(CCmdUI* pCmdUI)
{
    POSITION p = m_historyPos;
    if (p)
        m_history.GetNext(p);
    pCmdUI->Enable(p != nullptr);
}

void CMainFrame::OnHistory()
{
    // Made hidden on first use and then kept until OnDestroy. If that fails the pointer goes back
    // to null, so the next command tries again.
    if (!m_historyDlg) {
        m_historyDlg = new CWindowHistoryDlg;
        if (!m_historyDlg->CreateHidden()) {
            delete m_historyDlg;
            m_historyDlg = nullptr;
            return;
        }
    }
    m_historyDlg->Invalidate();
    m_historyDlg->ShowWindow(SW_SHOWNORMAL);
    m_historyDlg->UpdateWindow();
    m_historyDlg->BringWindowToTop();
}

// Commands

void CMainFrame::OnCancelTask()
{
    // Set even when no call is blocking, so the request also stands between two network calls; a
    // call that is blocking is broken off as well.
    cancelRequested = 1;
    if (ws11_WSAIsBlocking())
        ws11_WSACancelBlockingCall();
}

void CMainFrame::OnUpdateEnabled(CCmdUI* pCmdUI)
{
    // Shared by the cancel button, the search button and the busy pane. A status pane that is not
    // enabled does not show its text, so "BUSY" depends on this.
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdateDisk(CCmdUI* pCmdUI)
{
    // Enabling a status pane shows its text, so the indicator appears only in load-to-disk mode.
    pCmdUI->Enable(loadToDiskMode != 0);
}

void CMainFrame::OnHttp09()
{
    // The command is worded for 0.9 but the variable counts the other way: the menu item is
    // checked when http10Requests is 0.
    http10Requests = http10Requests ? 0 : 1;
}

void CMainFrame::OnUpdateHttp09(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(http10Requests ? 0 : 1);
}

void CMainFrame::OnToolbarStyle()
{
    // The dialog works on a copy, so cancelling changes nothing.
    WORD style = m_toolbarStyle;
    if (!ZTTOOLBARSTYLEDLG(m_hWnd, &style))
        return;
    m_toolbarStyle = style;
    char text[16];
    wsprintfA(text, "%u", (unsigned)m_toolbarStyle);
    Profile_writeString("Main", "Toolbar Style", text, Shell_settingsFile());
    // The sets differ in button height (22 or 36), so the bars have to be laid out again, and
    // LayoutBars has to follow to move the logo.
    LoadButtons();
    RecalcLayout();
    LayoutBars();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CMainFrame::OnConfiguration()
{
    CConfigDlg dialog;
    // The dialog's result is not looked at: layout and repaint follow a cancel as well.
    dialog.DoModal();
    LayoutBars();
    if (CWinvindeView* view = ActiveView())
        view->ClearTracking();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CMainFrame::OnKioskMode()
{
    // Static, so the notice is shown once per run and not at each switch.
    if (!KioskNoticeShown) {
        Funnel_MessageBox(m_hWnd,
                          Shell_loadString(IDS_KIOSK_NOTICE, "To exit Kiosk mode, press Control-K or the Escape key.")
                              .c_str(),
                          "Kiosk Mode", MB_OK | MB_ICONEXCLAMATION);
        KioskNoticeShown = TRUE;
    }
    // Toggled before anything moves, because OnGetMinMaxInfo reads it while MoveWindow runs.
    m_kiosk = !m_kiosk;
    LPCSTR file = Shell_settingsFile();
    if (!m_kiosk) {
        // The bars return as the settings say, not as they happened to be before kiosk mode.
        m_toolBar.ShowWindow(Settings_ruleB("Main", "Toolbar", "yes", file) ? SW_SHOWNOACTIVATE : SW_HIDE);
        m_titleBar.ShowWindow(Settings_ruleB("Main", "Title Display", "yes", file) ? SW_SHOWNOACTIVATE : SW_HIDE);
        m_urlBar.ShowWindow(Settings_ruleB("Main", "URL Display", "yes", file) ? SW_SHOWNOACTIVATE : SW_HIDE);
        if (m_hMenuDefault)
            ::SetMenu(m_hWnd, m_hMenuDefault);
        // The menu bar must be back on the window first; the way in goes in reverse, removing the
        // hotlist menus before the menu bar is detached.
        BuildHotlistMenus();
        const RECT& r = m_kioskRect;
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    } else {
        // Taken before anything is hidden or moved; leaving kiosk mode and OnClose both rely on
        // it.
        GetWindowRect(&m_kioskRect);
        m_toolBar.ShowWindow(SW_HIDE);
        m_titleBar.ShowWindow(SW_HIDE);
        m_urlBar.ShowWindow(SW_HIDE);
        RemoveHotlistMenus();
        ::SetMenu(m_hWnd, nullptr);
        const int frame = GetSystemMetrics(SM_CXFRAME), frameHeight = GetSystemMetrics(SM_CYFRAME);
        const int caption = GetSystemMetrics(SM_CYCAPTION);
        // Pushes border and caption off the screen. With a border of 4, a caption of 19 and a 1024
        // x 768 screen the window starts at (-4, -23) and is 1032 wide, so its inside covers the
        // width from 0 to 1024.
        MoveWindow(-frame, -(caption + frameHeight), GetSystemMetrics(SM_CXSCREEN) + 2 * frame,
                   GetSystemMetrics(SM_CYSCREEN) + 2 * (caption + frameHeight), TRUE);
    }
    RecalcLayout();
    LayoutBars();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CMainFrame::OnKioskEscape()
{
    // Only leaves kiosk mode, so Escape in the normal window does nothing.
    if (m_kiosk)
        OnKioskMode();
}

// The system normally holds a window to about the screen's size, too little for kiosk mode. With a
// border of 4, a caption of 19 and a screen height of 768 the limit becomes 795: from -23 the
// window reaches 772, its lower border just out of sight.
void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    Default();
    if (m_kiosk) {
        LONG tall = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSCREEN) + GetSystemMetrics(SM_CYCAPTION);
        lpMMI->ptMaxSize.y = tall;
        lpMMI->ptMaxTrackSize.y = tall;
    }
}

// Keys that reach the frame instead of the view are turned into the matching scroll messages, as
// if the scroll bar had been used; other keys are dropped.
void CMainFrame::OnKeyDown(UINT nChar, UINT, UINT)
{
    UINT code;
    switch (nChar) {
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    case VK_UP: code = SB_LINEUP; break;
    case VK_DOWN: code = SB_LINEDOWN; break;
    default: return;
    }
    if (CWinvindeView* view = ActiveView())
        view->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo)
{
    // A view takes over the drop handle; without one it is released here, or its memory would be
    // lost.
    if (CWinvindeView* view = ActiveView())
        view->OpenFileOrUrl(hDropInfo);
    else
        ::DragFinish(hDropInfo);
}

LRESULT CMainFrame::OnFindReplace(WPARAM, LPARAM lParam)
{
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
    CWinvindeView* view = ActiveView();
    if (!dialog || !view)
        return 0;
    if (dialog->IsTerminating()) {
        // Only the view's present dialog may clear its pointer; the end of an earlier one must not
        // disturb a newer.
        if (view->findDialog == dialog)
            view->FindClosed();
        return 0;
    }
    if (dialog->FindNext()) {
        CString text = dialog->GetFindString();
        // A new text starts the search afresh, while the same text again goes on without a reset.
        if (text != m_lastFind)
            view->ResetFind();
        m_lastFind = text;
        view->FindString(dialog->MatchCase(), text);
    }
    return 0;
}

LRESULT CMainFrame::OnWaveDone(WPARAM wParam, LPARAM)
{
    // A reset device reports its clip done too, after a newer clip may have
    // started: only the clip playing now is stopped.
    if ((HWAVEOUT)wParam == Sound_device())
        m_audioDlg.OnStop();
    return 0;
}

void CMainFrame::OnPaletteChanged(CWnd* pFocusWnd)
{
    CFrameWnd::OnPaletteChanged(pFocusWnd);
    HWND changer = SafeHwnd(pFocusWnd);
    CView* view = GetActiveView();
    // A palette change made by the frame or its view needs no answer; repainting for it could set
    // off the next change.
    if (changer != m_hWnd && (!view || changer != view->m_hWnd)) {
        Invalidate();
        UpdateWindow();
    }
}

void CMainFrame::OnCopy()
{
    if (CComboBox* combo = UrlCombo())
        combo->SendMessage(WM_COPY);
}

void CMainFrame::OnUpdateCopy(CCmdUI* pCmdUI)
{
    CComboBox* combo = UrlCombo();
    // The start of the selection is in the low word and its end in the high word, so equal words
    // mean nothing is selected. An error result of -1 has equal words too and disables the
    // command.
    DWORD selection = combo ? combo->GetEditSel() : 0;
    pCmdUI->Enable(combo && LOWORD(selection) != HIWORD(selection));
}

void CMainFrame::OnEnter()
{
    CComboBox* combo = UrlCombo();
    CWinvindeView* view = ActiveView();
    if (!combo || !view)
        return;
    CString text;
    combo->GetWindowText(text);
    text = trimmed(text);
    // An address of blanks only is ignored. A typed address follows load-to-disk mode, whereas one
    // picked from a list is always loaded for display.
    if (!text.IsEmpty())
        view->LoadDocument(text, loadToDiskMode, FALSE, 0, nullptr);
}

// Both lists run in step, title n belonging to address n. The index comes from the list used, the
// address always from the URL list, so whatever adds or removes entries must treat both alike.
void CMainFrame::Picked(CComboBox* chosen)
{
    CComboBox* urls = UrlCombo();
    CWinvindeView* view = ActiveView();
    if (!chosen || !urls || !view)
        return;
    int index = chosen->GetCurSel();
    // Negative when nothing is selected.
    if (index < 0)
        return;
    CString address;
    urls->GetLBText(index, address);
    if (address.IsEmpty())
        return;
    // Closed before the load, which may take long.
    chosen->ShowDropDown(FALSE);
    if (!view->LoadDocument(address, FALSE, FALSE, 0, nullptr) && chosen->m_hWnd)
        chosen->SetCurSel(0);
}

void CMainFrame::OnTitlePicked()
{
    Picked(TitleCombo());
}

void CMainFrame::OnUrlPicked()
{
    Picked(UrlCombo());
}

void CMainFrame::OnSearch()
{
    // The search bar may never have been made, so its absence is an ordinary case.
    HWND edit = m_searchBar.m_hWnd ? ::GetDlgItem(m_searchBar.m_hWnd, IDC_SEARCH_EDIT) : nullptr;
    CWinvindeView* view = ActiveView();
    CWinvindeDoc* doc = view ? view->GetDocument() : nullptr;
    if (!edit || !doc || !doc->anchor)
        return;
    CString words;
    CWnd::FromHandle(edit)->GetWindowText(words);
    Access_searchIndex(doc->anchor, words);
    if (m_hWnd) {
        Invalidate();
        UpdateWindow();
    }
}

void CMainFrame::OnAppHelp()
{
    // Goes straight to the application object: the frame has its own entry for ID_HELP, and
    // routing through it would end up here again.
    if (CWinApp* app = AfxGetApp())
        app->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr);
}

// Closing

BOOL CMainFrame::CanCloseNow()
{
    // Both are asked, since a load can be under way at a moment when no network call is blocking.
    if (!ws11_WSAIsBlocking() && !loadBusy)
        return TRUE;
    Funnel_MessageBox(m_hWnd, "A network transfer is in progress.\r\nPlease cancel before exiting.", "QOR Vindel",
                      MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

static BOOL CALLBACK closeCheck(CFrameWnd* frame)
{
    // A frame of another class has no transfer to wait for and may close.
    return frame && frame->IsKindOf(RUNTIME_CLASS(CMainFrame)) ? ((CMainFrame*)frame)->CanCloseNow() : TRUE;
}

void CMainFrame::OnClose()
{
    // Saved before the base class closes the window, after which it could not be measured.
    if ((browserOptions.flags & OPT_SAVE_POSITION) && AfxGetMainWnd()) {
        WINDOWPLACEMENT placement;
        // rcNormalPosition is the restored place even when the window is minimized or maximized.
        if (GetWindowPlacement(&placement)) {
            // In kiosk mode the window is the whole screen: its own place is the one before.
            RECT r = m_kiosk ? m_kioskRect : placement.rcNormalPosition;
            LPCSTR file = Shell_settingsFile();
            char number[16];
            const struct {
                LPCSTR key;
                LONG value;
            } keys[] = {{"x", r.left}, {"y", r.top}, {"width", r.right}, {"height", r.bottom}};
            // Right and bottom are written as edges under "width" and "height", the form
            // PreCreateWindow reads back.
            for (const auto& k : keys) {
                wsprintfA(number, "%ld", k.value);
                Profile_writeString("Main Window", k.key, number, file);
            }
        }
    }
    CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    // Must come first: the combos it reads go away with their bars below.
    UrlHistory_save(CWnd::SafeHwnd(TitleCombo()), CWnd::SafeHwnd(UrlCombo()));
    // Taken out while the menu bar still stands, because DestroyMenu also destroys every submenu
    // attached to it.
    RemoveHotlistMenus();
    if (m_statusTimer)
        KillTimer(STATUS_TIMER);
    m_statusTimer = FALSE;
    // The search bar has a window only if a page asked for it.
    for (CDialogBar* bar : {(CDialogBar*)&m_titleBar, (CDialogBar*)&m_urlBar, (CDialogBar*)&m_searchBar})
        if (bar->m_hWnd)
            bar->DestroyWindow();
    DeleteHotlistManager();
    if (m_historyDlg) {
        if (m_historyDlg->m_hWnd)
            m_historyDlg->DestroyWindow();
        delete m_historyDlg;
        m_historyDlg = nullptr;
    }
    // Detached before it is destroyed, so the window does not hold a dead menu.
    HMENU menu = ::GetMenu(m_hWnd);
    ::SetMenu(m_hWnd, nullptr);
    if (menu)
        ::DestroyMenu(menu);
    // In kiosk mode the window carries no menu and the default one hangs loose, so it is destroyed
    // here. Otherwise the two are the same and must not be destroyed twice.
    if (m_hMenuDefault && m_hMenuDefault != menu && ::IsMenu(m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);
    // CFrameWnd::OnDestroy would put a default menu still named here back on the window.
    m_hMenuDefault = nullptr;
    char text[16];
    wsprintfA(text, "%u", (unsigned)m_toolbarStyle);
    Profile_writeString("Main", "Toolbar Style", text, Shell_settingsFile());
    CFrameWnd::OnDestroy();
}

void CMainFrame::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState)
{
    // The class library keeps CanCloseNow aside meanwhile and puts it back.
    CFrameWnd::OnSetPreviewMode(bPreview, pState);
    // Set after the base call, so during the switch it still tells the old mode.
    m_inPreview = bPreview;
}

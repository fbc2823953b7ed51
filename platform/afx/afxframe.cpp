// CFrameWnd: made from one resource id, lays out its bars and view, routes
// commands (active view, its document, the frame, the application), keeps
// menus and bars up to date and shows menu prompts.
#include "afximpl.h"
#include "afxext.h"
#include "afxprint.h"

// Runs a frame window from its creation to its own deletion. LoadFrame names the resource and
// calls Create; OnCreate then makes the view while the window is being created, and
// InitialUpdateFrame picks the active view, sets the title and shows the frame. RecalcLayout
// shares the client area between the listed bars and the first pane, and runs again on sizing or
// when a bar is shown or hidden. Commands are routed in OnCmdMsg, which starts at the active view.
// OnClose asks for consent, OnDestroy lets go of view and menu, and PostNcDestroy deletes the
// object.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_WM_ERASEBKGND()
    ON_WM_ACTIVATEAPP()
    ON_WM_PALETTECHANGED()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // Bars still listed forget the frame, so none keeps a pointer to it after it has gone.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;)
        ((CControlBar*)m_listControlBars.GetNext(pos))->m_pDockSite = nullptr;
    m_listControlBars.RemoveAll();
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    AfxDefaultClass();   // a derived frame may ask for "AfxWnd" by name
    // LoadFrame gives Create no class name, so this class is used. Its icon is looked up under
    // m_nIDHelp, which LoadFrame therefore sets before it calls Create.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1),
                                           ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDHelp)));
    // These bits mean something to the frame, not to Windows; Create has already kept the two
    // title bits in m_nAddTitle.
    cs.style &= ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE | FWS_SNAPTOBARS);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU menu = nullptr;
    if (lpszMenuName)
        menu = ::LoadMenuA(AfxGetResourceHandle(), lpszMenuName);
    // The members are set before CreateEx, because messages arrive during creation and a failed
    // creation may already have deleted this object.
    m_strTitle = lpszWindowName;
    m_hMenuDefault = menu;
    DWORD keep = dwStyle & (FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    // rectDefault holds 0 as right and bottom, so no size can be taken from it; all four values
    // become CW_USEDEFAULT and Windows chooses place and size.
    if (CRect(rect) == rectDefault)
        x = y = cx = cy = CW_USEDEFAULT;
    m_nAddTitle = keep;
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy, SafeHwnd(pParentWnd), menu,
                  pContext))
        return FALSE;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString full = AfxLoadString(nIDResource);
    int nl = full.Find('\n');
    // Only the part before the first newline is the title: the string Paint\nPicture gives Paint.
    CString title = nl >= 0 ? full.Left(nl) : full;
    if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCEA(nIDResource), 0,
                pContext))
        return FALSE;   // the window, if it was made, has deleted this object
    LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
    // Without a context the first update is sent here; with one it is left to the caller, who can
    // use InitialUpdateFrame.
    if (!pContext)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName)
{
    if (m_hAccelTable)
        return FALSE;
    m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), lpszResourceName);
    return m_hAccelTable != nullptr;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (Default() == -1)
        return -1;
    if (!OnCreateClient(lpcs, (CCreateContext*)lpcs->lpCreateParams))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    if (!object || !object->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete object;
        return nullptr;
    }
    CWnd* view = (CWnd*)object;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;   // a view deletes itself when its window goes
    return view;
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar listed twice would have its height taken off the client area twice in RecalcLayout.
    if (!m_listControlBars.Find(pBar))
        m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    if (POSITION pos = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* bar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (bar->m_hWnd && (UINT)bar->GetDlgCtrlID() == nID)
            return bar;
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    // RecalcLayout skips hidden bars, so the space has to be shared out anew after each change.
    RecalcLayout();
}

BOOL AfxPlaceWindow(HWND child, int x, int y, int w, int h)
{
    RECT now;
    if (::GetWindowRect(child, &now)) {
        ::MapWindowPoints(nullptr, ::GetParent(child), (POINT*)&now, 2);
        if (now.left == x && now.top == y && now.right - now.left == w && now.bottom - now.top == h)
            return FALSE;
    }
    return ::MoveWindow(child, x, y, w, h, TRUE);
}

// The bars are laid out again after each one is made: only those whose
// place changed move.
void CFrameWnd::RecalcLayout(BOOL)
{
    // Moving a child can bring a layout request back here; the flag ends such a nested call.
    if (!m_hWnd || m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = TRUE;
    CRect rest;
    GetClientRect(&rest);
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* bar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (!bar->IsVisible())
            continue;
        // Bars take full-width strips in list order. In a 640 by 480 client area, a 28-high top
        // bar and a 20-high bottom bar leave rest from 28 to 460, so the pane becomes 432 high.
        int h = bar->CalcFixedLayout(TRUE, TRUE).cy;
        if (bar->m_dwStyle & CBRS_ALIGN_BOTTOM) {
            AfxPlaceWindow(bar->m_hWnd, rest.left, rest.bottom - h, rest.Width(), h);
            rest.bottom -= h;
        } else {
            AfxPlaceWindow(bar->m_hWnd, rest.left, rest.top, rest.Width(), h);
            rest.top += h;
        }
        // When the bars need more height than there is, the remainder is held at zero instead of
        // turning negative: 30 high with a top bar of 28 and a bottom bar of 20 gives top 28 and
        // bottom 10, and bottom is raised to 28.
        if (rest.bottom < rest.top)
            rest.bottom = rest.top;
    }
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        AfxPlaceWindow(pane, rest.left, rest.top, rest.Width(), rest.Height());
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    Default();
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    if (m_pViewActive)
        return TRUE;   // the view covers the client area
    return (BOOL)Default();
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1) {
        CWinApp* app = AfxGetApp();
        // The application's start-up show state is used once, for the main window, and then marked
        // as spent with -1.
        if (app && app->m_pMainWnd == this && app->m_nCmdShow != -1) {
            nCmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1;
        } else {
            nCmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
            if (IsIconic())
                nCmdShow = SW_RESTORE;
        }
    }
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE)
        BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // The active view is settled first, because the title takes its document from it and the focus
    // goes to it at the end.
    if (!m_pViewActive) {
        // The first pane: the view itself, or the first view inside it (a splitter).
        HWND h = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
        CWnd* pane = CWnd::FromHandlePermanent(h);
        if (pane && !pane->IsKindOf(RUNTIME_CLASS(CView)))
            pane = pane->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
            SetActiveView((CView*)pane, FALSE);
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    OnUpdateFrameTitle(TRUE);
    RecalcLayout();
    if (bMakeVisible) {
        ActivateFrame(-1);
        if (m_pViewActive && ::IsWindowVisible(m_hWnd))
            m_pViewActive->SetFocus();
    }
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Set before the two notifications, so that a handler asking the frame already finds the new
    // view. Both calls get the same pair, the old view's first.
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (!bAddToTitle || !(m_nAddTitle & FWS_ADDTOTITLE) || !doc)
        return;
    CString title = doc->GetTitle();
    if (title.IsEmpty())
        return;
    // With the frame title Paint and the document a.bmp this shows "a.bmp - Paint", without
    // FWS_PREFIXTITLE "Paint - a.bmp". m_strTitle itself is not changed, so repeated calls do not
    // pile up.
    if (m_nAddTitle & FWS_PREFIXTITLE)
        SetWindowText(title + " - " + m_strTitle);
    else
        SetWindowText(m_strTitle + " - " + title);
}

// Messages before dispatch: accelerators of the frame.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
        return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (GetStyle() & WS_CHILD)
        return FALSE;   // a child frame's route goes on in its parent frame
    if (CWinApp* app = AfxGetApp())
        if (app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return FALSE;
}

namespace {
// Records what the update handlers say, to refuse disabled commands.
class StateTest : public CCmdUI {
public:
    void Enable(BOOL bOn) override { enabled = bOn; m_bEnableChanged = TRUE; }
    void SetCheck(int) override {}
    void SetText(LPCSTR) override {}
    // Starts TRUE, so a command on which Enable is never called still runs.
    BOOL enabled = TRUE;
};
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // lParam is 0 for menus and accelerators and holds a window handle for controls, so control
    // notifications skip the test.
    if (lParam == 0 && nID != 0) {
        // A menu item or an accelerator: a disabled command does not run.
        StateTest state;
        state.m_nID = nID;
        // The update handlers that set the menu item's state are asked now, since an accelerator
        // can arrive without its menu ever having been opened.
        state.DoUpdate(this, m_bAutoMenuEnable);
        if (!state.enabled)
            return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = (NMHDR*)lParam;
    if (hdr && hdr->code == TTN_GETDISPINFOA) {
        auto* info = (NMTTDISPINFOA*)lParam;
        UINT id = (UINT)hdr->idFrom;
        if (info->uFlags & TTF_IDISHWND)
            id = (UINT)::GetDlgCtrlID((HWND)hdr->idFrom);
        CString text = AfxLoadString(id);
        int nl = text.Find('\n');
        // The tip is the part after the newline, the status prompt in SetMessageText the part
        // before it: of Open a file\nOpen the tip is Open. Without a newline the tip is empty.
        // lstrcpynA cuts it to the size of szText, ending zero included.
        text = nl >= 0 ? text.Mid(nl + 1) : CString();
        lstrcpynA(info->szText, text, sizeof info->szText);
        info->lpszText = info->szText;
        info->hinst = nullptr;
        *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    Default();
    if (bSysMenu || !pPopupMenu)
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        UINT id = pPopupMenu->GetMenuItemID(state.m_nIndex);
        if (id == 0 || id == (UINT)-1 || id >= 0xF000)
            continue;   // separators, pop-ups and system commands
        state.m_nID = id;
        state.DoUpdate(this, m_bAutoMenuEnable);
    }
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    // This test comes first, because 0xFFFF also contains the MF_SEPARATOR and MF_POPUP bits and
    // would be taken for one of them.
    if (nFlags == 0xFFFF && !hSysMenu) {
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;   // the menu closed
    } else if (nFlags & (MF_SEPARATOR | MF_POPUP)) {
        // For a pop-up nItemID is a position and not a command, so no prompt is looked up; id 0
        // clears the text.
        m_nIDTracking = 0;
    } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
        m_nIDTracking = 0;
    } else {
        m_nIDTracking = nItemID;
    }
    SetMessageText(m_nIDTracking);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    if (lParam)
        SetMessageText((LPCSTR)lParam);
    else
        SetMessageText((UINT)wParam);
    return 0;
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString prompt;
    if (nID)
        prompt.LoadString(nID);
    int nl = prompt.Find('\n');
    if (nl >= 0)
        prompt = prompt.Left(nl);
    SetMessageText(prompt);
}

void CFrameWnd::SetMessageText(LPCSTR lpszText)
{
    CWnd* bar = GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
    if (bar && bar->IsKindOf(RUNTIME_CLASS(CStatusBar)))
        ((CStatusBar*)bar)->SetPaneText(0, lpszText ? lpszText : "");
    else if (bar)
        bar->SetWindowText(lpszText);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
}

void CFrameWnd::OnClose()
{
    // Each check can keep the frame open: first the hook, then the document, then, for the main
    // window, the application's modified documents.
    if (m_lpfnCloseProc && !m_lpfnCloseProc(this))
        return;
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this && !app->SaveAllModified())
        return;
    if (doc && (GetStyle() & WS_CHILD) && doc->GetDocTemplate()) {
        // A child frame holding the last views of its document closes the
        // document with it.
        BOOL other = FALSE;
        for (POSITION pos = doc->GetFirstViewPosition(); pos && !other;) {
            CView* v = doc->GetNextView(pos);
            // One view in another frame is enough to keep the document open; then just this window
            // goes.
            other = v->GetParentFrame() != this;
        }
        if (!other) {
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // A preview still shown ends first, while its view still lives.
    if (m_pPreviewState && m_pPreviewState->pPreview)
        m_pPreviewState->pPreview->Close();
    // WM_DESTROY comes before the child windows are destroyed, so the pointer is dropped while it
    // is still valid.
    m_pViewActive = nullptr;
    // The window destroys the menu it holds: give it back its own, so that a
    // menu it borrowed (a document type's) survives.
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault) && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    m_hMenuDefault = nullptr;
    Default();
}

void CFrameWnd::PostNcDestroy()
{
    // WM_NCDESTROY is a window's last message. Frames must therefore come from new, and pointers
    // to them end with the window.
    delete this;
}

void CFrameWnd::OnPaletteChanged(CWnd* pFocusWnd)
{
    Default();
    if (m_pViewActive)
        m_pViewActive->SendMessage(WM_PALETTECHANGED, (WPARAM)SafeHwnd(pFocusWnd));
}

BOOL CFrameWnd::OnQueryNewPalette()
{
    if (m_pViewActive && m_pViewActive->SendMessage(WM_QUERYNEWPALETTE))
        return TRUE;
    return (BOOL)Default();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (m_pPreviewState && m_pPreviewState->pPreview && m_pPreviewState->pPreview->m_hWnd)
        m_pPreviewState->pPreview->SetFocus();
    else if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        Default();
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    // The command id is also the control id of the bar. FALSE lets the command go on to other
    // handlers.
    CControlBar* bar = GetControlBar(nID);
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(bar->IsVisible());
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int key = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
    // The low bit of GetKeyState is the toggle state, whether or not the key is down just now.
    pCmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

void CFrameWnd::OnHelp()
{
    // A frame with id 128 asks for context 0x20080; without an id the context is 0.
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(m_nIDHelp ? 0x20000 + m_nIDHelp : 0, HELP_CONTEXT);
}

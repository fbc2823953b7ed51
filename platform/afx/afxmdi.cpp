// The multiple-document frame: an MDI client in the frame's pane, child
// frames made through it, commands offered to the active child first.
#include "afximpl.h"
#include "afxmdi.h"

// Runs a frame window whose documents live in child frames managed by the system's MDICLIENT
// window. A template makes a document and a child frame. The child asks the client to create its
// window, and its creation context travels inside the MDI create structure to OnCreate. From then
// on activation, destruction and menu changes go through messages to the client, which keeps the
// window list and the active child. The main frame asks the client for that child each time it
// routes a command or translates a key. Template, child and frame share menu handles, which the
// template owns.
#define AFX_IDM_FIRST_MDICHILD 0xFF00

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_DESTROY()
    ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
END_MESSAGE_MAP()

// CMDIFrameWnd

HMENU CMDIFrameWnd::FindWindowMenu(HMENU hMenu)
{
    // A window without a menu gives null here, and CreateClient then runs without a window list.
    if (!hMenu)
        return nullptr;
    int n = ::GetMenuItemCount(hMenu);
    // Searches from the last pop-up backwards, so if two pop-ups hold Window commands the
    // rightmost wins.
    for (int i = n - 1; i >= 0; --i) {
        HMENU popup = ::GetSubMenu(hMenu, i);
        if (!popup)
            continue;
        // A failed count is -1, which skips the inner loop.
        int items = ::GetMenuItemCount(popup);
        for (int j = 0; j < items; ++j) {
            UINT id = ::GetMenuItemID(popup, j);
            // GetMenuItemID gives 0xFFFFFFFF for an item that opens a submenu. That lies above the
            // range, so nested pop-ups never match.
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT)
                return popup;
        }
    }
    return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*)
{
    return CreateClient(lpcs, CMenu::FromHandle(FindWindowMenu(::GetMenu(m_hWnd))));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT lpcs, CMenu* pWindowMenu)
{
    CLIENTCREATESTRUCT ccs = {};
    ccs.hWindowMenu = pWindowMenu ? pWindowMenu->m_hMenu : nullptr;
    // The client numbers its children upwards from here: the third child's entry in the window
    // list has the ID 0xFF02. OnCommand relies on the same base, so ordinary command IDs must stay
    // below it.
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // MDIS_ALLCHILDSTYLES makes the client accept whatever style bits a child asks for; without it
    // the client imposes its own set.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES;
    // Scroll bars asked of the frame belong on the client, since that is the area that scrolls.
    // They are removed from the frame once the client exists, or both windows would show them.
    DWORD scroll = lpcs->style & (WS_HSCROLL | WS_VSCROLL);
    style |= scroll;
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, style, 0, 0, 0, 0, m_hWnd,
                                        (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST, AfxGetInstanceHandle(), &ccs);
    if (!m_hWndMDIClient)
        return FALSE;
    if (scroll)
        ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0, SWP_NOREDRAW | SWP_FRAMECHANGED);
    return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefFrameProc must stand in for the usual default procedure, because it works with the client
    // on menus, sizing, focus and the window list.
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// Asks the client afresh on each call, so no cached pointer can go stale. The result is null
// without a client, and also when the active window is not a CMDIChildWnd object. Without a
// client, *pbMaximized is left unwritten.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (!m_hWndMDIClient)
        return nullptr;
    HWND h = (HWND)::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)pbMaximized);
    CWnd* p = FromHandlePermanent(h);
    return p && p->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? (CMDIChildWnd*)p : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)SafeHwnd(pWndActivate), 0);
}

// With no active child the frame answers for itself, so the result is never null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? (CFrameWnd*)child : (CFrameWnd*)this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // The client's own keys, such as Ctrl+F4 and Ctrl+F6, come before accelerator tables.
    if (m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
        return TRUE;
    CMDIChildWnd* child = MDIGetActive();
    // The child's table is used but the frame's window is the target, so the resulting WM_COMMAND
    // enters at the frame and is routed like a menu choice. The child's own PreTranslateMessage
    // does nothing, which keeps a key from being translated twice.
    if (child && child->m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorA(m_hWnd, child->m_hAccelTable, pMsg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A TRUE from the child ends the routing. The frame's handlers are reached just for what the
    // child leaves unhandled, so a child can override a frame command.
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // A zero lParam means a menu or accelerator, not a control's notification. Control messages
    // with high IDs therefore still take the normal path.
    if (lParam == 0 && nID >= AFX_IDM_FIRST_MDICHILD) {
        // The window list's entries belong to the client.
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

void CMDIFrameWnd::OnDestroy()
{
    // Children go through their client, one after the other, before the
    // frame takes the client down.
    if (m_hWndMDIClient) {
        // Fetches the first child again after each round, because destroying one changes the list.
        // WM_MDIDESTROY is sent, not posted, so the window should be gone on return. If it still
        // exists the loop must stop, or it would fetch the same window for ever.
        while (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD)) {
            ::SendMessageA(m_hWndMDIClient, WM_MDIDESTROY, (WPARAM)child, 0);
            if (::IsWindow(child))
                break;   // not a child the client can destroy
        }
    }
    CFrameWnd::OnDestroy();
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); return TRUE;
    case ID_WINDOW_CASCADE: MDICascade(); return TRUE;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); return TRUE;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); return TRUE;
    }
    // FALSE tells the message map that the command is still unhandled, and the search goes on.
    return FALSE;
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

// Opens a second frame on the active child's document, with that child as the model for the new
// frame. Without an active child, a document or a template it does nothing.
void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl)
        return;
    if (CFrameWnd* frame = tmpl->CreateNewFrame(doc, child))
        tmpl->InitialUpdateFrame(frame, doc);
}

// CMDIChildWnd

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The icon comes from resource m_nIDHelp, so LoadFrame has to set that field before it calls
    // Create.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1),
                                           ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDHelp)));
    // These bits are the library's own and mean nothing to the system as frame styles. Create has
    // already kept the two title bits in m_nAddTitle.
    cs.style &= ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE | FWS_SNAPTOBARS);
    return TRUE;
}

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    // Without a parent the program's main window serves, provided it is an MDI frame; otherwise
    // creation fails before any field is set.
    if (!pParentWnd) {
        CWnd* main = AfxGetMainWnd();
        if (!main || !main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
            return FALSE;
        pParentWnd = (CMDIFrameWnd*)main;
    }
    m_pMDIFrame = pParentWnd;
    m_strTitle = lpszWindowName;
    m_nAddTitle = dwStyle & (FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    CREATESTRUCTA cs = {};
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle | WS_CHILD;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    // A given rectangle becomes position and size: left 10, top 20, right 210, bottom 120 gives
    // 200 by 100 at (10, 20). With rectDefault the client chooses the place.
    if (CRect(rect) != rectDefault) {
        cs.x = rect.left;
        cs.y = rect.top;
        cs.cx = rect.right - rect.left;
        cs.cy = rect.bottom - rect.top;
    }
    cs.hwndParent = pParentWnd->m_hWndMDIClient;
    cs.hInstance = AfxGetInstanceHandle();
    if (!PreCreateWindow(cs))
        return FALSE;
    // The client takes this smaller structure, filled after PreCreateWindow so that its changes
    // count. It has no place for an extended style or a menu, so changes to those do not reach the
    // window.
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // The window is created hidden and unmaximized. The untouched bits in cs.style decide below
    // how it is shown, once creation has succeeded.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    mcs.lParam = (LPARAM)pContext;
    // The hook ties this object to the window the client is about to create. WM_MDICREATE returns
    // after WM_CREATE has been handled, so OnCreate runs between hook and unhook.
    AfxHookWindowCreate(this);
    HWND h = (HWND)::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    AfxUnhookWindowCreate();
    if (!h)
        return FALSE;
    if (cs.style & WS_VISIBLE) {
        ::ShowWindow(h, (cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString full = AfxLoadString(nIDResource);
    int nl = full.Find('\n');
    // Only the text before the first newline is the title: "Chart\nSheet" gives "Chart", and a
    // string starting with a newline gives an empty title.
    CString title = nl >= 0 ? full.Left(nl) : full;
    CMDIFrameWnd* parent = nullptr;
    // A parent of another kind is not an error here: parent stays null and Create falls back to
    // the main window.
    if (pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        parent = (CMDIFrameWnd*)pParentWnd;
    if (!Create(nullptr, title, dwDefaultStyle | WS_CHILD, rectDefault, parent, pContext))
        return FALSE;
    LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
    return TRUE;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // The default procedure sees WM_CREATE first, and its refusal ends creation before any client
    // window is made.
    if (Default() == -1)
        return -1;
    // For an MDI child lpCreateParams points to the MDICREATESTRUCT, not to the context. The
    // context is one step further, in the lParam that Create filled, and may be null.
    auto* mcs = (MDICREATESTRUCTA*)lpcs->lpCreateParams;
    auto* context = mcs ? (CCreateContext*)mcs->lParam : nullptr;
    if (context && context->m_pNewDocTemplate && context->m_pNewDocTemplate->IsKindOf(RUNTIME_CLASS(CMultiDocTemplate)))
        m_hMenuShared = ((CMultiDocTemplate*)context->m_pNewDocTemplate)->m_hMenuShared;
    // A -1 makes the system destroy the window, WM_MDICREATE return null and Create return FALSE.
    return OnCreateClient(lpcs, context) ? 0 : -1;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    MDIDestroy();
    return TRUE;
}

void CMDIChildWnd::MDIDestroy()
{
    // Destruction goes through the client so that it can activate another child and update its
    // window list.
    HWND client = ::GetParent(m_hWnd);
    if (client)
        ::SendMessageA(client, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
    else
        ::DestroyWindow(m_hWnd);
}

void CMDIChildWnd::MDIActivate()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIMaximize()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIRestore()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, (WPARAM)m_hWnd, 0);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*)
{
    return FALSE;   // the MDI frame translates for its active child
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    // -1 stands for "no preference" and becomes SW_SHOW, which keeps the current size and
    // position.
    if (nCmdShow == -1)
        nCmdShow = SW_SHOW;
    ShowWindow(nCmdShow);
    MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc && !doc->GetTitle().IsEmpty())
        SetWindowText(doc->GetTitle());
}

// WM_MDIACTIVATE: wParam the child losing activation, lParam the one gaining it.
LRESULT CMDIChildWnd::OnMDIActivate(WPARAM wParam, LPARAM lParam)
{
    LRESULT r = Default();
    // On a switch from A to B both get this message. A sees B's handle in lParam and leaves the
    // menu alone; B sees its own handle and installs its menu. So the menu changes once per
    // switch.
    BOOL active = (HWND)lParam == m_hWnd;
    CMDIFrameWnd* frame = m_pMDIFrame;
    if (frame && frame->m_hWndMDIClient) {
        // A child without a menu leaves the current one in place. The second argument of
        // WM_MDISETMENU names the pop-up that receives the window list, and DrawMenuBar is needed
        // because the message does not redraw the bar.
        if (active && m_hMenuShared) {
            ::SendMessageA(frame->m_hWndMDIClient, WM_MDISETMENU, (WPARAM)m_hMenuShared,
                           (LPARAM)CMDIFrameWnd::FindWindowMenu(m_hMenuShared));
            ::DrawMenuBar(frame->m_hWnd);
        } else if (!active && !lParam && frame->m_hMenuDefault) {
            // The last child went: the frame's own menu comes back.
            ::SendMessageA(frame->m_hWndMDIClient, WM_MDISETMENU, (WPARAM)frame->m_hMenuDefault,
                           (LPARAM)CMDIFrameWnd::FindWindowMenu(frame->m_hMenuDefault));
            ::DrawMenuBar(frame->m_hWnd);
        }
    }
    // Keyboard input should reach the view, not its frame. The handle test covers a view object
    // whose window does not exist.
    if (active && m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    return r;
}

// CMultiDocTemplate

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
    // Menu and frame share one resource ID. If there is no such menu the handle is null and
    // OnMDIActivate skips the switch.
    m_hMenuShared = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // The template owns its documents. Each is taken off the list and loses its back pointer
    // before deletion, so it no longer refers to a template that is being destroyed.
    while (!m_docList.IsEmpty()) {
        auto* doc = (CDocument*)m_docList.RemoveHead();
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
    if (m_hMenuShared)
        ::DestroyMenu(m_hMenuShared);
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    // The test keeps a document from being listed, and later deleted, twice.
    if (!m_docList.Find(pDoc))
        m_docList.AddTail(pDoc);
    CDocTemplate::AddDocument(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
    CDocTemplate::RemoveDocument(pDoc);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
        delete doc;
        return nullptr;
    }
    BOOL ok;
    // The frame already exists when the document loads. The path is recorded only after a
    // successful load.
    if (lpszPathName) {
        ok = doc->OnOpenDocument(lpszPathName);
        if (ok)
            doc->SetPathName(lpszPathName);
    } else {
        CString base;
        GetDocString(base, 1);
        if (base.IsEmpty())
            base = "Untitled";
        CString title;
        // With the base "Memo" the first two new documents are "Memo1" and "Memo2". The count
        // rises before OnNewDocument runs, so a failed attempt uses up its number.
        title.Format("%s%d", (LPCSTR)base, ++m_nUntitledCount);
        doc->SetTitle(title);
        ok = doc->OnNewDocument();
    }
    if (!ok) {
        frame->DestroyWindow();
        delete doc;
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

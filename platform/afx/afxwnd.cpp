// Window objects: the handle map, the creation hook that ties a new window
// to its object, and the one window procedure every object window runs.
#include "afximpl.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

// A local static is built on first use, so global objects in other files can reach it from their
// constructors whatever the initialization order. There is one state for the process and no lock,
// so window work belongs on one thread.
AfxState& AfxGetState()
{
    static AfxState state;
    return state;
}

// Holds objects without owning them. An entry lasts from Attach until Detach.
static std::unordered_map<HWND, CWnd*>& permanentMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// Owns its wrappers: DeleteTempMap is what deletes them.
static std::unordered_map<HWND, CWnd*>& temporaryMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    // Uses find rather than indexing, which would insert a null entry for each unknown handle. A
    // null handle is never stored, so it gives null too.
    auto& map = permanentMap();
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // The permanent map comes first, so a window with its own object yields that object even if an
    // older wrapper still exists.
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    auto& temp = temporaryMap();
    auto it = temp.find(hWnd);
    if (it != temp.end())
        return it->second;
    // The wrapper is remembered, so repeated calls for one handle return the same pointer until
    // the map is emptied.
    CWnd* p = new CWnd;
    p->m_hWnd = hWnd;
    p->m_bTemporary = TRUE;
    temp[hWnd] = p;
    return p;
}

void CWnd::DeleteTempMap()
{
    auto& temp = temporaryMap();
    std::vector<CWnd*> objects;
    for (auto& entry : temp)
        objects.push_back(entry.second);
    // The map is emptied before anything is deleted, so no entry ever points to a dead wrapper.
    // Clearing m_hWnd first leaves the destructor nothing to destroy or detach.
    temp.clear();
    for (CWnd* p : objects) {
        p->m_hWnd = nullptr;
        delete p;
    }
}

BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    auto& temp = temporaryMap();
    auto it = temp.find(hWnd);
    if (it != temp.end()) {
        // A wrapper handed out earlier stays valid until idle time.
        it->second->m_hWnd = hWnd;
    }
    // Replaces an earlier entry for this handle. Detach checks who owns the entry, so the replaced
    // object cannot later remove the new one.
    permanentMap()[hWnd] = this;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        auto& map = permanentMap();
        auto it = map.find(h);
        if (it != map.end() && it->second == this)
            map.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // The pairing must exist before the procedure changes, because AfxWndProc sends messages of
    // unmapped windows straight to DefWindowProcA.
    if (!Attach(hWnd))
        return FALSE;
    WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    // If the window already ran AfxWndProc, storing that as the former procedure would make
    // DefWindowProc call back into AfxWndProc without end.
    if (old != AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND h = ::GetDlgItem(pParent->m_hWnd, nID);
    return h && SubclassWindow(h);
}

HWND CWnd::UnsubclassWindow()
{
    // Needs m_hWnd, so it comes before Detach clears it.
    if (m_pfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

CWnd::~CWnd()
{
    // By now the derived part is gone, so a derived WM_DESTROY handler or PostNcDestroy is not
    // reached from here. Classes that need them must destroy the window earlier.
    if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);   // reaches WM_NCDESTROY, which detaches
    // Still set for a wrapper, or for an object whose map entry was taken over by another.
    if (m_hWnd)
        Detach();
}

// Creation

// The hook lives only until the window it waits for is made: a hook left in
// place is called, at three round trips to the server under Wine, for every
// later window, focus change and activation of the thread.
static void removeCreateHook(AfxState& st)
{
    if (st.cbtHook)
        ::UnhookWindowsHookEx(st.cbtHook);
    // Makes a second call do nothing. CreateEx relies on this, since cbtHook has normally removed
    // the hook before AfxUnhookWindowCreate runs.
    st.cbtHook = nullptr;
}

static LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    AfxState& st = AfxGetState();
    // Saved because removeCreateHook clears the stored handle, while CallNextHookEx below still
    // takes it.
    HHOOK self = st.cbtHook;
    // This notice comes before the window gets its first messages, which is why the object sees
    // its creation from the start.
    if (code == HCBT_CREATEWND && st.wndInit) {
        HWND hWnd = (HWND)wParam;
        CWnd* p = st.wndInit;
        // Cleared before subclassing, so that a further window made meanwhile cannot be tied to
        // the same object.
        st.wndInit = nullptr;
        removeCreateHook(st);
        if (!CWnd::FromHandlePermanent(hWnd))
            p->SubclassWindow(hWnd);
    }
    // The next hook's answer is passed back unchanged, because a nonzero one stops the creation.
    return CallNextHookEx(self, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* pWnd)
{
    AfxState& st = AfxGetState();
    if (!st.cbtHook)
        st.cbtHook = SetWindowsHookExA(WH_CBT, cbtHook, nullptr, GetCurrentThreadId());
    st.wndInit = pWnd;
}

BOOL AfxUnhookWindowCreate()
{
    AfxState& st = AfxGetState();
    // An object still waiting means no window was made for it. It must be forgotten here, or the
    // next hooked window could be tied to an object that may be gone by then.
    BOOL unused = st.wndInit != nullptr;
    st.wndInit = nullptr;
    removeCreateHook(st);
    return !unused;
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::deque<std::string> names;   // stable storage: callers keep the pointers
    char name[128];
    // The traits form the name, so equal traits find the same class and any difference gives a new
    // one. With 16-digit pointers the text takes about 80 characters, within the 128 available.
    wsprintfA(name, "Afx:%p:%x:%p:%p:%p", (void*)AfxGetInstanceHandle(), nClassStyle, (void*)hCursor,
              (void*)hbrBackground, (void*)hIcon);
    for (const std::string& known : names)
        if (known == name)
            return known.c_str();
    WNDCLASSA wc = {};
    wc.style = nClassStyle;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    WNDCLASSA existing;
    // Registering a name twice fails, so a class already present under this instance is accepted
    // as it is.
    if (!GetClassInfoA(wc.hInstance, name, &existing) && !RegisterClassA(&wc))
        return nullptr;
    names.emplace_back(name);
    return names.back().c_str();
}

// The plain class every window object may use: "AfxWnd".
LPCSTR AfxDefaultClass()
{
    // Stays false when registering fails, so the next call tries again.
    static bool registered;
    if (!registered) {
        WNDCLASSA wc = {};
        // Without CS_DBLCLKS Windows sends no double-click messages; the redraw styles repaint the
        // whole client area when its size changes.
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "AfxWnd";
        WNDCLASSA existing;
        registered = GetClassInfoA(wc.hInstance, "AfxWnd", &existing) || RegisterClassA(&wc);
    }
    return "AfxWnd";
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxDefaultClass();
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // Refusal comes before the hook is set, so there is nothing to undo.
    if (!PreCreateWindow(cs))
        return FALSE;
    AfxHookWindowCreate(this);
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // Uses the local handle, not m_hWnd. If WM_CREATE was refused, WM_NCDESTROY has already run,
    // and a PostNcDestroy override may have deleted this object.
    return h != nullptr;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, SafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID,
                    pContext);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy()
{
}

// The window procedure

const MSG* CWnd::GetCurrentMessage()
{
    return &AfxGetState().lastMsg;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* p = CWnd::FromHandlePermanent(hWnd);
    if (!p)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    AfxState& st = AfxGetState();
    // Handlers can send messages that re-enter this procedure. Saving and restoring gives the
    // outer handler its own message back, so a later call to Default forwards the right one.
    MSG saved = st.lastMsg;
    st.lastMsg.hwnd = hWnd;
    st.lastMsg.message = message;
    st.lastMsg.wParam = wParam;
    st.lastMsg.lParam = lParam;
    LRESULT result = p->WindowProc(message, wParam, lParam);
    st.lastMsg = saved;
    if (message == WM_NCDESTROY) {
        // Restores the former procedure only while AfxWndProc is still the current one. If someone
        // subclassed the window later, their procedure stays in place.
        if ((WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == AfxWndProc && p->m_pfnSuper)
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)p->m_pfnSuper);
        p->m_pfnSuper = nullptr;
        p->Detach();
        // Comes before PostNcDestroy, which may delete the object; the application must not be
        // left with a pointer to it.
        if (st.app && st.app->m_pMainWnd == p) {
            st.app->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        p->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // CallWindowProcA is required instead of a direct call, because the stored value can be a
    // handle standing for a procedure of the other character set.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG& m = AfxGetState().lastMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->PreTranslateMessage(pMsg))
            return TRUE;
        // Tested after the window had its turn, so hWndStop itself takes part. With a null
        // hWndStop the walk continues through parents and owners to the top.
        if (h == hWndStop)
            break;
    }
    return FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    // Handles are collected first because a handler may destroy or reorder windows during the
    // loop. IsWindow is asked again before each use for the same reason.
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    for (HWND h : children) {
        if (!::IsWindow(h))
            continue;
        ::SendMessageA(h, message, wParam, lParam);
        if (bDeep && ::IsWindow(h)) {
            // Borrows the handle just for the recursion, without entering a map. Clearing it
            // afterwards leaves the destructor with no window.
            CWnd w;
            w.m_hWnd = h;
            w.SendMessageToDescendants(message, wParam, lParam, TRUE);
            w.m_hWnd = nullptr;
        }
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // A zero lParam means a menu or accelerator. An accelerator for ID 100 arrives as 0x00010064;
    // its high word 1 is dropped, so both sources give ID 100 with CN_COMMAND.
    int nCode = lParam ? HIWORD(wParam) : CN_COMMAND;
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT)
{
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), ::GetMenu(m_hWnd) != nullptr, GetExStyle());
}

// Everyday helpers

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Style 6 with 2 removed and 1 added gives 5.
    DWORD changed = (style & ~dwRemove) | dwAdd;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, changed);
    // Frame styles show only after SWP_FRAMECHANGED, which the caller passes here. The zero
    // position and size are ignored because of the fixed flags.
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& s) const
{
    int n = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, s.GetBuffer(n), n + 1);
    // Finds the real length again, since the length Windows reports may be larger than the text it
    // copies.
    s.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& s) const
{
    HWND h = ::GetDlgItem(m_hWnd, id);
    if (!h) {
        s.Empty();
        return 0;
    }
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, s.GetBuffer(n), n + 1);
    s.ReleaseBuffer();
    return s.GetLength();
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts above this window, so a frame asking for its parent frame does not get itself.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return (CFrameWnd*)p;
    }
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    // Stops at the first window that is not a child, so a popup is its own top level and its owner
    // is not followed.
    while (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) {
        HWND parent = ::GetParent(h);
        if (!parent)
            break;
        h = parent;
    }
    return FromHandle(h);
}

static HWND findDescendant(HWND hWnd, int nID)
{
    for (HWND h = ::GetWindow(hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(h) == nID)
            return h;
        // The search finishes one child's subtree before its next sibling, so a nested match under
        // an earlier child wins over a later direct child.
        if (HWND found = findDescendant(h, nID))
            return found;
    }
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    HWND h = findDescendant(m_hWnd, nID);
    return bOnlyPerm ? FromHandlePermanent(h) : FromHandle(h);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect inside;
    HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is placed within its parent's client area, and this overrides pAlternateOwner. Other
    // windows are placed in screen coordinates, as SetWindowPos expects in each case.
    if (GetStyle() & WS_CHILD)
        owner = ::GetParent(m_hWnd);
    if (owner && !(GetStyle() & WS_CHILD))
        ::GetWindowRect(owner, &inside);
    else if (owner)
        ::GetClientRect(owner, &inside);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &inside, 0);
    CRect r;
    GetWindowRect(&r);
    // Only the size of r is used. In a work area of 1920 by 1040, a window of 400 by 300 goes to
    // (760, 370).
    int x = inside.left + (inside.Width() - r.Width()) / 2;
    int y = inside.top + (inside.Height() - r.Height()) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::RepositionBars(UINT, UINT, UINT nIDLeftOver)
{
    CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? (CFrameWnd*)this : nullptr;
    // The IDs are not used; a window that is no frame is left unchanged.
    if (frame)
        frame->RecalcLayout();
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CWinApp* app = AfxGetApp();
    char cls[16] = "";
    ::GetClassNameA(m_hWnd, cls, sizeof cls);
    // "#32770" is the class name of Windows dialogs. Edit and list box colours are not in the
    // list, so those controls keep their default look.
    if (app && app->m_hDlgBkBrush && lstrcmpA(cls, "#32770") == 0 &&
        (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN ||
         nCtlColor == CTLCOLOR_MSGBOX)) {
        // The brush fills only the area around the text, so the text background must be set to the
        // same colour.
        pDC->SetBkColor(app->m_crDlgBk);
        pDC->SetTextColor(app->m_crDlgText);
        return app->m_hDlgBkBrush;
    }
    return (HBRUSH)Default();
}


// Message maps: finding an entry along the base maps and calling it with
// the arguments its signature takes; commands and their CCmdUI state.
#include "afximpl.h"

#pragma GCC diagnostic ignored "-Wcast-function-type"

// Turns window messages and commands into calls of handler methods listed in static tables. A
// search starts at the table of the object's own class and follows the links to its base classes,
// so a derived entry is met before an inherited one. OnWndMsg serves window messages and hands
// WM_COMMAND to OnCommand, while OnCmdMsg serves commands and their update requests. Each entry's
// signature code decides how the arguments are unpacked and which type the handler pointer is cast
// back to. CCmdUI uses the same routing to set the state of a menu item or control.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The table holds just the end mark, and the null base below ends each walk along the maps.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

static const AFX_MSGMAP* baseOf(const AFX_MSGMAP* map)
{
    return map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = baseOf(map)) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            // An entry covers the range nID to nLastID, both included; a single command has the
            // same value in both.
            if (e->nMessage != WM_COMMAND || e->nCode != (UINT)nCode || nID < e->nID || nID > e->nLastID)
                continue;
            // With pHandlerInfo the call is only a question: it reports who would handle the
            // command and runs nothing. DoUpdate depends on this.
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pmf = e->pfn;
                return TRUE;
            }
            switch (e->nSig) {
            case AfxSig_vv:
                (this->*e->pfn)();
                return TRUE;
            case AfxSig_vw:
                (this->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
                return TRUE;
            case AfxSig_bw:
                // A handler that returns FALSE declines. The continue belongs to the entry loop,
                // so later entries and then the base maps get their chance.
                if ((this->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(e->pfn))(nID))
                    return TRUE;
                continue;
            case AfxSig_cmdui: {
                CCmdUI* ui = (CCmdUI*)pExtra;
                // Cleared first, so calling the handler counts as handling unless it sets the flag
                // again. In that case FALSE goes back at once, without trying this object's other
                // entries, and the caller can offer the command to its next target.
                ui->m_bContinueRouting = FALSE;
                (this->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(ui);
                return !ui->m_bContinueRouting;
            }
            default:
                continue;
            }
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    // This passes 1 and EndWaitCursor passes -1, so the calls must pair up. RestoreWaitCursor
    // passes 0 and leaves the balance as it is.
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
}

// CCmdUI: a menu item (m_pMenu, by position) or a window (m_pOther).

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
    } else if (m_pOther) {
        // A disabled window that kept the focus would swallow the keyboard, so the focus moves to
        // the next control first.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SendMessageA(::GetParent(m_pOther->m_hWnd), WM_NEXTDLGCTL, 0, 0);
        ::EnableWindow(m_pOther->m_hWnd, bOn);
    }
    // Tells DoUpdate that the state was chosen on purpose and must not be replaced by its default.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    // A menu item knows only on and off, so 2 shows as a plain check. A button receives the number
    // itself and can show 2 as indeterminate.
    if (m_pMenu) {
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        if (::SendMessageA(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            ::SendMessageA(m_pOther->m_hWnd, BM_SETCHECK, nCheck, 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (m_pMenu) {
        // ModifyMenu replaces the item's flags along with its text, so the check and grey states
        // are read first and passed back in.
        UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
        ::ModifyMenuA(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    } else if (m_pOther) {
        ::SetWindowTextA(m_pOther->m_hWnd, lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // If no update handler settled the matter, the item is enabled exactly when some target has a
    // command handler. A command with neither kind of handler turns grey. A handler that called
    // Enable and then let routing continue keeps its choice.
    if (!handled && bDisableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info = {};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

// Window messages

static const AFX_MSGMAP_ENTRY* findEntry(const AFX_MSGMAP* map, UINT message)
{
    for (; map; map = baseOf(map)) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            // The number of a registered message is known only at run time, so the entry points to
            // a variable. The 0xC000 test keeps a variable that is still 0 from matching message
            // 0.
            if (e->pnRegistered) {
                if (message >= 0xC000 && *e->pnRegistered == message)
                    return e;
            } else if (e->nMessage == message && message != WM_COMMAND) {
                // WM_COMMAND entries are skipped because they are also chosen by ID and code,
                // which is OnCmdMsg's work.
                return e;
            }
        }
    }
    return nullptr;
}

// Restores the handler's real type before the call. The signature code in the entry must agree
// with the method's declaration, since nothing checks it here.
template <class F>
static F as(AFX_PMSG pfn)
{
    return reinterpret_cast<F>(pfn);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        return OnNotify(wParam, lParam, pResult);
    }
    UINT lookup = message;
    // The lookup number is changed but message is kept, because the AfxSig_hDWw case derives the
    // control type from it: WM_CTLCOLORSTATIC minus WM_CTLCOLORMSGBOX is 6, the value of
    // CTLCOLOR_STATIC.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        lookup = WM_CTLCOLORMSGBOX;   // one handler for the split messages
    const AFX_MSGMAP_ENTRY* e = findEntry(GetMessageMap(), lookup);
    if (!e)
        return FALSE;
    AFX_PMSG f = e->pfn;
    switch (e->nSig) {
    // Cases for void handlers mostly leave r at 0, the usual answer for a processed message.
    case AfxSig_vv:
        (this->*as<void (CWnd::*)()>(f))();
        break;
    case AfxSig_bv:
        r = (this->*as<BOOL (CWnd::*)()>(f))();
        break;
    case AfxSig_lwl:
        r = (this->*as<LRESULT (CWnd::*)(WPARAM, LPARAM)>(f))(wParam, lParam);
        break;
    case AfxSig_is:
        // The handler's int goes back unchanged, so a -1 from OnCreate stops the creation of the
        // window.
        r = (this->*as<int (CWnd::*)(LPCREATESTRUCT)>(f))((LPCREATESTRUCT)lParam);
        break;
    // The casts to short keep the sign: a low word of 0xFFF6 arrives as -10, not 65526. Mouse
    // positions left of or above the window need this.
    case AfxSig_vwii:
        (this->*as<void (CWnd::*)(UINT, int, int)>(f))((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    case AfxSig_vvii:
        (this->*as<void (CWnd::*)(int, int)>(f))((short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    case AfxSig_vwww:
        (this->*as<void (CWnd::*)(UINT, UINT, UINT)>(f))((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vwp:
        (this->*as<void (CWnd::*)(UINT, CPoint)>(f))((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
        break;
    // Objects from FromHandle may be temporary and are freed at idle time, so a handler must not
    // keep the pointer after it returns.
    case AfxSig_bWww:
        r = (this->*as<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(f))(FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_hDWw:
        r = (LRESULT)(this->*as<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(f))(
            CDC::FromHandle((HDC)wParam), FromHandle((HWND)lParam), message - WM_CTLCOLORMSGBOX);
        break;
    case AfxSig_vOWNER:
        // One signature serves two messages whose lParam points to different structures, so the
        // message number picks the type. Both answer TRUE.
        if (message == WM_MEASUREITEM)
            (this->*as<void (CWnd::*)(int, LPMEASUREITEMSTRUCT)>(f))((int)wParam, (LPMEASUREITEMSTRUCT)lParam);
        else
            (this->*as<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(f))((int)wParam, (LPDRAWITEMSTRUCT)lParam);
        r = TRUE;
        break;
    // The low word of wParam is the key and the high word the list position, while lParam is the
    // list box.
    case AfxSig_iwWw:
        r = (this->*as<int (CWnd::*)(UINT, CListBox*, UINT)>(f))(
            LOWORD(wParam), (CListBox*)FromHandle((HWND)lParam), HIWORD(wParam));
        break;
    case AfxSig_vt:
        (this->*as<void (CWnd::*)(UINT_PTR)>(f))((UINT_PTR)wParam);
        break;
    case AfxSig_vh:
        (this->*as<void (CWnd::*)(HDROP)>(f))((HDROP)wParam);
        break;
    case AfxSig_vmm:
        (this->*as<void (CWnd::*)(MINMAXINFO*)>(f))((MINMAXINFO*)lParam);
        break;
    case AfxSig_vW:
        (this->*as<void (CWnd::*)(CWnd*)>(f))(FromHandle((HWND)wParam));
        break;
    case AfxSig_vbh:
        (this->*as<void (CWnd::*)(BOOL, DWORD)>(f))((BOOL)wParam, (DWORD)lParam);
        break;
    case AfxSig_vwwh:
        (this->*as<void (CWnd::*)(UINT, UINT, HMENU)>(f))(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
        break;
    case AfxSig_vMwb:
        (this->*as<void (CWnd::*)(CMenu*, UINT, BOOL)>(f))(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_bD:
        r = (this->*as<BOOL (CWnd::*)(CDC*)>(f))(CDC::FromHandle((HDC)wParam));
        break;
    case AfxSig_vwwX:
        (this->*as<void (CWnd::*)(UINT, UINT, CScrollBar*)>(f))(
            LOWORD(wParam), (short)HIWORD(wParam), (CScrollBar*)FromHandle((HWND)lParam));
        break;
    case AfxSig_vbw:
        (this->*as<void (CWnd::*)(BOOL, UINT)>(f))((BOOL)wParam, (UINT)lParam);
        break;
    case AfxSig_vwWb:
        (this->*as<void (CWnd::*)(UINT, CWnd*, BOOL)>(f))(LOWORD(wParam), FromHandle((HWND)lParam), HIWORD(wParam));
        break;
    case AfxSig_vFb:
        (this->*as<void (CWnd::*)(CFont*, BOOL)>(f))(CFont::FromHandle((HFONT)wParam), (BOOL)lParam);
        break;
    default:
        // An unknown signature counts as unhandled, and *pResult stays untouched.
        return FALSE;
    }
    *pResult = r;
    return TRUE;
}

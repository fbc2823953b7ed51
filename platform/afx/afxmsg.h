// Command targets, message maps and command state (part of afxwin.h).
#pragma once
#include "afx.h"
#include "afxres.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDC;
class CFrameWnd;
class CView;
class CDocument;
class CDocTemplate;
class CWinApp;
class CControlBar;
class CListBox;
class CScrollBar;
class CFont;
struct CCreateContext;

// Private messages of the library.
#define WM_SETMESSAGESTRING 0x0362  // wParam: string id, or lParam: the text
#define WM_IDLEUPDATECMDUI 0x0363   // wParam: disable commands without a handler
#define WM_INITIALUPDATE   0x0364

// Codes OnCmdMsg is called with besides control notifications.
#define CN_COMMAND          0
#define CN_UPDATE_COMMAND_UI ((UINT)-1)

// Message maps

typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig {
    AfxSig_end = 0,
    AfxSig_vv,        // void ()                       commands, notifications, WM_PAINT ...
    AfxSig_bv,        // BOOL ()
    AfxSig_vw,        // void (UINT id)                 command ranges
    AfxSig_bw,        // BOOL (UINT id)                 ON_COMMAND_EX
    AfxSig_cmdui,     // void (CCmdUI*)
    AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)       ON_MESSAGE, ON_REGISTERED_MESSAGE
    AfxSig_is,        // int (LPCREATESTRUCT)           WM_CREATE
    AfxSig_vwii,      // void (UINT, int, int)          WM_SIZE
    AfxSig_vvii,      // void (int, int)                WM_MOVE
    AfxSig_vwww,      // void (UINT, UINT, UINT)        WM_KEYDOWN, WM_CHAR, ...
    AfxSig_vwp,       // void (UINT, CPoint)            mouse messages
    AfxSig_bWww,      // BOOL (CWnd*, UINT, UINT)       WM_SETCURSOR
    AfxSig_hDWw,      // HBRUSH (CDC*, CWnd*, UINT)     WM_CTLCOLOR*
    AfxSig_vOWNER,    // void (int, LPxxxITEMSTRUCT)    WM_MEASUREITEM, WM_DRAWITEM
    AfxSig_iwWw,      // int (UINT, CListBox*, UINT)    WM_VKEYTOITEM, WM_CHARTOITEM
    AfxSig_vt,        // void (UINT_PTR)                WM_TIMER
    AfxSig_vh,        // void (HDROP)                   WM_DROPFILES
    AfxSig_vmm,       // void (MINMAXINFO*)             WM_GETMINMAXINFO
    AfxSig_vW,        // void (CWnd*)                   WM_PALETTECHANGED, WM_SETFOCUS, WM_KILLFOCUS
    AfxSig_vbh,       // void (BOOL, DWORD)             WM_ACTIVATEAPP
    AfxSig_vwwh,      // void (UINT, UINT, HMENU)       WM_MENUSELECT
    AfxSig_vMwb,      // void (CMenu*, UINT, BOOL)      WM_INITMENUPOPUP
    AfxSig_bD,        // BOOL (CDC*)                    WM_ERASEBKGND
    AfxSig_vwwX,      // void (UINT, UINT, CScrollBar*) WM_HSCROLL, WM_VSCROLL
    AfxSig_vbw,       // void (BOOL, UINT)              WM_SHOWWINDOW
    AfxSig_vwWb,      // void (UINT, CWnd*, BOOL)       WM_ACTIVATE
    AfxSig_vFb,       // void (CFont*, BOOL)            WM_SETFONT
    AfxSig_ws,        // int (LPCSTR)                   unused slot kept for order
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;        // WM_COMMAND for commands and notifications
    UINT nCode;           // notification code, or CN_UPDATE_COMMAND_UI
    UINT nID;             // first control or command id
    UINT nLastID;         // last id of a range
    UINT nSig;            // AfxSig
    AFX_PMSG pfn;
    const UINT* pnRegistered;   // ON_REGISTERED_MESSAGE: the registered number
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        (void)sizeof(ThisClass); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP() \
            {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}}; \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
        return &messageMap; \
    }

// An entry keeps its handler as AFX_PMSG and is called only through the
// type its signature names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class F>
inline AFX_PMSG AfxToPmsg(F f)
{
    return reinterpret_cast<AFX_PMSG>(f);
}
#pragma GCC diagnostic pop
#define AFX_FN(type, fn) AfxToPmsg(static_cast<type>(fn))
#define AFX_WM(msg, sig, type, fn) {msg, 0, 0, 0, sig, AFX_FN(type, &ThisClass::fn), nullptr},

#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_vv, AFX_FN(void (CCmdTarget::*)(), &ThisClass::fn), nullptr},
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_bw, AFX_FN(BOOL (CCmdTarget::*)(UINT), &ThisClass::fn), nullptr},
#define ON_COMMAND_RANGE(id, idLast, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_vw, AFX_FN(void (CCmdTarget::*)(UINT), &ThisClass::fn), nullptr},
#define ON_UPDATE_COMMAND_UI(id, fn) {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui, AFX_FN(void (CCmdTarget::*)(CCmdUI*), &ThisClass::fn), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSig_cmdui, AFX_FN(void (CCmdTarget::*)(CCmdUI*), &ThisClass::fn), nullptr},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_vv, AFX_FN(void (CCmdTarget::*)(), &ThisClass::fn), nullptr},
#define ON_MESSAGE(msg, fn) {(UINT)(msg), 0, 0, 0, AfxSig_lwl, AFX_FN(LRESULT (CWnd::*)(WPARAM, LPARAM), &ThisClass::fn), nullptr},
#define ON_REGISTERED_MESSAGE(var, fn) {0xC000, 0, 0, 0, AfxSig_lwl, AFX_FN(LRESULT (CWnd::*)(WPARAM, LPARAM), &ThisClass::fn), &(var)},

#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)

#define ON_WM_CREATE() AFX_WM(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_SIZE() AFX_WM(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, AfxSig_vvii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WM(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_LBUTTONDOWN() AFX_WM(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WM(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_SETCURSOR() AFX_WM(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_CTLCOLOR() AFX_WM(WM_CTLCOLORMSGBOX, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_MEASUREITEM() AFX_WM(WM_MEASUREITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_DRAWITEM() AFX_WM(WM_DRAWITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_VKEYTOITEM() AFX_WM(WM_VKEYTOITEM, AfxSig_iwWw, int (CWnd::*)(UINT, CListBox*, UINT), OnVKeyToItem)
#define ON_WM_CHARTOITEM() AFX_WM(WM_CHARTOITEM, AfxSig_iwWw, int (CWnd::*)(UINT, CListBox*, UINT), OnCharToItem)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_DROPFILES() AFX_WM(WM_DROPFILES, AfxSig_vh, void (CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_GETMINMAXINFO() AFX_WM(WM_GETMINMAXINFO, AfxSig_vmm, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_PALETTECHANGED() AFX_WM(WM_PALETTECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnPaletteChanged)
#define ON_WM_QUERYNEWPALETTE() AFX_WM(WM_QUERYNEWPALETTE, AfxSig_bv, BOOL (CWnd::*)(), OnQueryNewPalette)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_ACTIVATEAPP() AFX_WM(WM_ACTIVATEAPP, AfxSig_vbh, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
#define ON_WM_ACTIVATE() AFX_WM(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_MENUSELECT() AFX_WM(WM_MENUSELECT, AfxSig_vwwh, void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect)
#define ON_WM_INITMENUPOPUP() AFX_WM(WM_INITMENUPOPUP, AfxSig_vMwb, void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_HSCROLL() AFX_WM(WM_HSCROLL, AfxSig_vwwX, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_WM(WM_VSCROLL, AfxSig_vwwX, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_SETFONT() AFX_WM(WM_SETFONT, AfxSig_vFb, void (CWnd::*)(CFont*, BOOL), OnSetFont)

// Commands and their user-interface state

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    // Finds a handler for a command (code CN_COMMAND or a notification) or
    // its state (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI). With
    // pHandlerInfo the handler is only looked up, not called.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
};

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);   // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks the target for the state; with bDisableIfNoHandler a command that
    // has no handler at all is disabled.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// The class library's windows: command targets and message maps, windows
// with a handle map, GDI wrappers, controls, the application and its loop,
// frames, documents and views, dialogs with data exchange.
#pragma once
#include "afx.h"
#include "afxres.h"

#include <commctrl.h>
#include <shellapi.h>

#include "afxmsg.h"
#include "afxgdi.h"

// Windows

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    // A permanent window object destroys its live window.
    ~CWnd() override;

    // Null means no window is attached. For an attached object AfxWndProc clears it at
    // WM_NCDESTROY, so a handle destroyed by Windows itself does not linger here.
    HWND m_hWnd = nullptr;
    // Lets an object go straight into Win32 calls. It reads a member, so a pointer that may be
    // null has to go through SafeHwnd instead.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The handle of a window object that may be null.
    static HWND SafeHwnd(const CWnd* p) { return p ? p->m_hWnd : nullptr; }

    // The object of a window: its own object, or a temporary wrapper that
    // lives until the next idle time (null for a null handle).
    static CWnd* FromHandle(HWND hWnd);
    // Looks in the permanent map alone and makes no wrapper, so null means that no object is
    // attached. Use it where overrides matter, since a wrapper is a plain CWnd.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Deletes the wrappers FromHandle made. A pointer obtained for a window without its own object
    // dangles afterwards, so keep the HWND rather than the CWnd pointer.
    static void DeleteTempMap();
    // Fails for a null handle or when this object already has a window. It only records the
    // pairing and leaves the window procedure alone, so messages do not reach the object until
    // SubclassWindow is used.
    BOOL Attach(HWND hWnd);
    // Breaks the pairing and returns the old handle. The window lives on, and the caller becomes
    // responsible for it.
    HWND Detach();
    // Attach plus a swap of the window procedure to AfxWndProc. The former procedure is kept in
    // m_pfnSuper so that unhandled messages still reach it.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    // Puts the former procedure back before detaching, so the window goes on working without the
    // object.
    HWND UnsubclassWindow();

    // Makes a child window: WS_CHILD is added to the style, and nID travels in the menu argument,
    // which Win32 reads as the control ID of a child.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    // The object is attached while the window is being made, so its handlers already see
    // WM_CREATE. FALSE means that PreCreateWindow refused or Windows made no window.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    // Returns FALSE when there is no window. It destroys the window, not the object, unless an
    // override of PostNcDestroy deletes the object; do not touch members afterwards in that case.
    virtual BOOL DestroyWindow();
    // The last chance to change class, style, position or size before creation. Returning FALSE
    // cancels it; an override should call the base, which supplies a class name when none was
    // given.
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // TRUE means the message was consumed here, which ends the walk in WalkPreTranslateTree.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE means handled, with the answer in *pResult. On FALSE, WindowProc drops that answer and
    // uses what DefWindowProc returns.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Turns WM_COMMAND into an ID and a notification code and hands them to OnCmdMsg. The return
    // value tells whether a handler took the command.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The last call AfxWndProc makes on the object, after the handle is detached. An override may
    // therefore delete this, provided the object came from new.
    virtual void PostNcDestroy();
    // Grows a client rectangle in place to the window rectangle for the current styles. The base
    // ignores nAdjustType.
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);
    virtual BOOL ContinueModal() { return TRUE; }
    // Passes on the message as AfxWndProc received it, not the values a handler holds in its
    // parameters. To forward changed values, call DefWindowProc with them.
    LRESULT Default();

    // Runs PreTranslateMessage from the message's window up to hWndStop.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // Sends a message to every descendant (only the direct children
    // unless bDeep).
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
    // Points into shared state that is overwritten by the next message, nested ones included. Copy
    // the structure to keep it.
    static const MSG* GetCurrentMessage();

    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
    // Removal comes before adding, so a bit named in both ends up set. FALSE means the style was
    // already as asked, and then nFlags has no effect either.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID); }
    // For an owned popup Win32 answers with the owner, so the result need not contain this window.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* p) { return FromHandle(::SetParent(m_hWnd, SafeHwnd(p))); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CFrameWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextDlgTabItem(CWnd* pCtl, BOOL bPrev = FALSE) const { return FromHandle(::GetNextDlgTabItem(m_hWnd, SafeHwnd(pCtl), bPrev)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* FindWindow(LPCSTR cls, LPCSTR name) { return FromHandle(::FindWindowA(cls, name)); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

    void SetWindowText(LPCSTR s) { ::SetWindowTextA(m_hWnd, s); }
    // The count n includes the terminating null: a buffer of 16 holds at most 15 characters, and
    // longer text is cut.
    int GetWindowText(LPSTR s, int n) const { return ::GetWindowTextA(m_hWnd, s, n); }
    void GetWindowText(CString& s) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetDlgItemText(int id, LPCSTR s) { ::SetDlgItemTextA(m_hWnd, id, s); }
    int GetDlgItemText(int id, LPSTR s, int n) const { return (int)::GetDlgItemTextA(m_hWnd, id, s, n); }
    int GetDlgItemText(int id, CString& s) const;
    void SetDlgItemInt(int id, UINT v, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, v, bSigned); }
    UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL bSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, id, ok, bSigned); }
    void CheckDlgButton(int id, UINT n) { ::CheckDlgButton(m_hWnd, id, n); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int id) { ::CheckRadioButton(m_hWnd, first, last, id); }
    LRESULT SendDlgItemMessage(int id, UINT m, WPARAM w = 0, LPARAM l = 0) { return ::SendDlgItemMessageA(m_hWnd, id, m, w, l); }
    // A null font selects the system font. The control keeps only the handle, so the CFont must
    // outlive its use there.
    void SetFont(CFont* f, BOOL bRedraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)(f ? f->m_hObject : nullptr), bRedraw); }
    CFont* GetFont() const { return CFont::FromHandle((HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }

    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageA(m_hWnd, m, w, l); }
    // Returns before the message is handled, so anything a parameter points to must still exist
    // when the message is taken from the queue.
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageA(m_hWnd, m, w, l); }

    // The result is whether the window was visible before, not whether the call succeeded.
    BOOL ShowWindow(int n) { return ::ShowWindow(m_hWnd, n); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    // Nonzero means the window was disabled before the call, so a zero result is no sign of
    // failure.
    BOOL EnableWindow(BOOL b = TRUE) { return ::EnableWindow(m_hWnd, b); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsChild(const CWnd* p) const { return ::IsChild(m_hWnd, SafeHwnd(p)); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT r, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, r, bErase); }
    void ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
    BOOL RedrawWindow(LPCRECT r = nullptr, HRGN rgn = nullptr, UINT f = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) { return ::RedrawWindow(m_hWnd, r, rgn, f); }
    void MoveWindow(int x, int y, int w, int h, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, bRepaint); }
    // Turns edges into a size: left 10, top 20, right 110, bottom 70 gives a window of 100 by 50
    // at (10, 20).
    void MoveWindow(LPCRECT r, BOOL bRepaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int w, int h, UINT f) { return ::SetWindowPos(m_hWnd, SafeHwnd(after), x, y, w, h, f); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    // Windows rejects a structure whose length is not set, so it is filled in here.
    // SetWindowPlacement takes a const structure and leaves that to its caller.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* p) const { p->length = sizeof *p; return ::GetWindowPlacement(m_hWnd, p); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    // A RECT is laid out as two POINTs, top left then bottom right, so each corner is converted by
    // itself.
    void ClientToScreen(LPRECT r) const { ::ClientToScreen(m_hWnd, (LPPOINT)r); ::ClientToScreen(m_hWnd, ((LPPOINT)r) + 1); }
    void ScreenToClient(LPRECT r) const { ::ScreenToClient(m_hWnd, (LPPOINT)r); ::ScreenToClient(m_hWnd, ((LPPOINT)r) + 1); }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    // Every device context taken here must go back through ReleaseDC on the same window.
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    int ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC ? pDC->m_hDC : nullptr); }
    CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
    BOOL SetMenu(CMenu* m) { return ::SetMenu(m_hWnd, m ? m->m_hMenu : nullptr); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    // With bRevert TRUE Win32 restores the standard menu and returns a null handle, so only the
    // FALSE form gives a menu to edit.
    CMenu* GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
    // Without a callback the timer arrives as WM_TIMER, for OnTimer. Setting an ID that is already
    // running on this window replaces that timer.
    UINT_PTR SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, ms, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    void DragAcceptFiles(BOOL b = TRUE) { ::DragAcceptFiles(m_hWnd, b); }
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
    void SetScrollRange(int bar, int lo, int hi, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, bar, lo, hi, redraw); }
    void GetScrollRange(int bar, LPINT lo, LPINT hi) const { ::GetScrollRange(m_hWnd, bar, lo, hi); }
    void ScrollWindow(int dx, int dy, LPCRECT r = nullptr, LPCRECT clip = nullptr) { ::ScrollWindow(m_hWnd, dx, dy, r, clip); }
    // Size and mask are filled in here, so the caller may pass an uninitialized structure. Only
    // the fields the mask selects come back filled.
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const
    {
        info->cbSize = sizeof *info;
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, bar, info);
    }
    // Only the size is filled in. The caller must set fMask, because it decides which of the
    // fields are applied.
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE)
    {
        info->cbSize = sizeof *info;
        return ::SetScrollInfo(m_hWnd, bar, info, redraw);
    }
    void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, bar, show); }
    BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, bar, arrows); }
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // The parameter names the class in place because CDataExchange is defined further down.
    virtual void DoDataExchange(class CDataExchange* pDX);
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver);

    // Message handlers: each does what the window would do without it.
    int OnCreate(LPCREATESTRUCT lpcs) { return (int)Default(); }
    // These handlers are not virtual: a derived class declares its own and routes to it with a
    // message map entry. The arguments are unused because Default reads the stored message, so
    // calling OnSize with a different width does not forward that width.
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    void OnSize(UINT nType, int cx, int cy) { Default(); }
    void OnMove(int x, int y) { Default(); }
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    void OnLButtonDown(UINT nFlags, CPoint point) { Default(); }
    void OnLButtonUp(UINT nFlags, CPoint point) { Default(); }
    void OnLButtonDblClk(UINT nFlags, CPoint point) { Default(); }
    void OnRButtonDown(UINT nFlags, CPoint point) { Default(); }
    void OnRButtonUp(UINT nFlags, CPoint point) { Default(); }
    void OnMouseMove(UINT nFlags, CPoint point) { Default(); }
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) { return (BOOL)Default(); }
    // The brush returned for dialog colours still belongs to the application, so the receiver must
    // not delete it.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpmis) { Default(); }
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpdis) { Default(); }
    int OnVKeyToItem(UINT nKey, CListBox* pListBox, UINT nIndex) { return (int)Default(); }
    int OnCharToItem(UINT nKey, CListBox* pListBox, UINT nIndex) { return (int)Default(); }
    void OnTimer(UINT_PTR nIDEvent) { Default(); }
    void OnDropFiles(HDROP hDropInfo) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) { Default(); }
    void OnPaletteChanged(CWnd* pFocusWnd) { Default(); }
    BOOL OnQueryNewPalette() { return (BOOL)Default(); }
    void OnSetFocus(CWnd* pOldWnd) { Default(); }
    void OnKillFocus(CWnd* pNewWnd) { Default(); }
    void OnActivateApp(BOOL bActive, DWORD dwThreadID) { Default(); }
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) { Default(); }
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) { Default(); }
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) { Default(); }
    BOOL OnEraseBkgnd(CDC* pDC) { return (BOOL)Default(); }
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) { Default(); }
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) { Default(); }
    void OnShowWindow(BOOL bShow, UINT nStatus) { Default(); }
    void OnSetFont(CFont* pFont, BOOL bRedraw) { Default(); }

    // The procedure the window had before subclassing, called by DefWindowProc. When null,
    // unhandled messages go to Win32's DefWindowProcA.
    WNDPROC m_pfnSuper = nullptr;
    // Set on wrappers made by FromHandle. It keeps the destructor from destroying a window that
    // the wrapper merely refers to.
    BOOL m_bTemporary = FALSE;
    DECLARE_MESSAGE_MAP()
};

// Finds the object by handle on each message, and also does the final detaching when the window
// dies.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers (once) and names a window class with these traits.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);

#include "afxctl.h"

// Dialogs and data exchange

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    // The direction of the exchange. By the MFC convention TRUE moves control contents into
    // variables and FALSE fills the controls.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int nIDC);      // null when the control is missing
    HWND PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
    // Sets a flag and returns, without throwing. Statements after the failing one in
    // DoDataExchange still run, so they must cope with a value that was refused.
    void Fail() { m_bFailed = TRUE; }
    // Nothing in the class clears it, so one failure marks the whole exchange. Use a new object
    // for each exchange.
    BOOL m_bFailed = FALSE;
    int m_idLastControl = 0;
};

// Numbers are read leniently: text that is no number reads as 0, and no
// validation box is shown.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A non-const reference accepts no conversion, so each variable type needs its own overload; a
// variable of another type does not compile.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The text comes in as const, so the check can judge its length but cannot shorten it.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modal: the dialog's result, or -1 when it could not be made.
    virtual int DoModal();
    // Modeless; without a parent the main window owns the dialog.
    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // The ID travels in the pointer itself: ID 100 becomes the pointer value 100. Code that
    // receives a template name must not read it as text before ruling this out.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }
    BOOL CreateIndirect(const void* lpDialogTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    BOOL IsModal() const { return m_bModal; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // With lParam 0, wParam gives the direction: 0 for the next control, nonzero for the previous.
    // Going through the message lets the dialog update its default button, which a bare SetFocus
    // does not.
    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    // With lParam 1, wParam is the handle of the control that gets the focus.
    void GotoDlgCtrl(CWnd* p) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)SafeHwnd(p), 1); }
    void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
    // The low word is the ID and the high word is DC_HASDEFID when there is one, so take LOWORD
    // before comparing with an ID. Zero means no default button.
    DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
    // Converts dialog units to pixels in place, using the dialog's font. The window has to be a
    // real dialog box.
    void MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    HWND PreModal();
    BOOL m_bModal = FALSE;
    BOOL CreateCommon(LPCSTR lpszTemplateName, const void* lpTemplate, CWnd* pParentWnd);
    DECLARE_MESSAGE_MAP()
};

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Application

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication() { return TRUE; }
    // Returning FALSE keeps the message loop from starting, so an override must return TRUE once
    // the program is ready to run.
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    // The message loop; ends at WM_QUIT, and at once when there is no
    // main window.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnIdle(LONG lCount);
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    virtual BOOL SaveAllModified() { return TRUE; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // One message: false at WM_QUIT.
    BOOL PumpMessage();

    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetFirstDocTemplate() const { return m_pDocTemplate; }
    void CloseAllDocuments(BOOL bEndSession);

    // Profile: the settings file m_pszProfileName names, or WIN.INI.
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    void LoadStdProfileSettings(UINT nMaxMRU = 4) {}

    // Icons and cursors loaded this way are shared, so callers must not destroy them.
    HICON LoadIcon(UINT nID) const { return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID)); }
    HICON LoadIcon(LPCSTR name) const { return ::LoadIconA(AfxGetResourceHandle(), name); }
    // A null instance selects the icons built into Windows, so the name must be one of the IDI_
    // constants.
    HICON LoadStandardIcon(LPCSTR name) const { return ::LoadIconA(nullptr, name); }
    HCURSOR LoadCursor(UINT nID) const { return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID)); }
    HCURSOR LoadCursor(LPCSTR name) const { return ::LoadCursorA(AfxGetResourceHandle(), name); }
    HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursorA(nullptr, name); }
    void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));
    void DoWaitCursor(int nCode);   // 1 on, -1 off, 0 restore

    // Commands every application has.
    void OnFileNew();
    void OnAppExit();
    void OnHelpUsing();
    void OnHelpIndex();
    void OnHelp();

    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    // When this window is destroyed, AfxWndProc clears the pointer and posts WM_QUIT. Whichever
    // window is stored here therefore decides when the program ends.
    CWnd* m_pMainWnd = nullptr;
    // While null, CWnd::OnCtlColor leaves dialogs in the system colours. The two colours below
    // count only together with this brush.
    HBRUSH m_hDlgBkBrush = nullptr;
    COLORREF m_crDlgText = 0;
    COLORREF m_crDlgBk = 0;
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;

protected:
    CDocTemplate* m_pDocTemplate = nullptr;
    MSG m_msgCur = {};
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
// Through the message-box funnel; the caption is the application's name.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// The program's entry: InitInstance, then Run, or ExitInstance alone when
// InitInstance fails.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// Installs the creation hook that ties the next window made to pWnd.
// Moves a child to (x, y, w, h) in its parent's client area unless it is
// there already (a move is a server round trip under Wine): TRUE if moved.
BOOL AfxPlaceWindow(HWND child, int x, int y, int w, int h);
// Call it right before creating the window: the next window made on this thread takes pWnd, unless
// that window already has an object.
void AfxHookWindowCreate(CWnd* pWnd);
// FALSE means pWnd was still waiting, so no window was tied to it. TRUE also results when nothing
// was waiting.
BOOL AfxUnhookWindowCreate();

#include "afxdoc.h"
#include "afxmdi.h"

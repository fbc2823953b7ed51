// The standard controls (part of afxwin.h).
#pragma once
#include "afxwin.h"

// Controls

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // Returns the icon that was set before, or null; the control does not destroy it, so the
    // caller still has to.
    HICON SetIcon(HICON h) { return (HICON)SendMessage(STM_SETICON, (WPARAM)h); }
};

// Like the other controls here, it keeps no state of its own: each call asks or tells the window,
// so the window must exist first.
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("BUTTON", text, style, r, parent, id); }
    // Not a plain yes or no: a three-state box can also return BST_INDETERMINATE, which is 2.
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int n) { SendMessage(BM_SETCHECK, n); }
    // Returns a set of bits, with the pushed and focus flags beside the check state, so test it
    // with a mask.
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    // Changes the pressed look, not the check mark.
    void SetState(BOOL b) { SendMessage(BM_SETSTATE, b); }
    void SetButtonStyle(UINT s, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, s, redraw); }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("EDIT", nullptr, style, r, parent, id); }
    // Packs start in the low word and end in the high word: a selection from 2 to 5 gives
    // 0x00050002. Positions above 65535 do not fit; the overload below returns them whole.
    DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
    void GetSel(int& start, int& end) const { SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end); }
    // SetSel(0, -1) selects everything. EM_SETSEL does not scroll by itself, hence the second
    // message.
    void SetSel(int start, int end, BOOL bNoScroll = FALSE) { SendMessage(EM_SETSEL, start, end); if (!bNoScroll) SendMessage(EM_SCROLLCARET); }
    // The 0 means the user cannot undo the replacement. With nothing selected the text goes in at
    // the caret.
    void ReplaceSel(LPCSTR s) { SendMessage(EM_REPLACESEL, 0, (LPARAM)s); }
    // Limits what the user types, not text set by the program; 0 stands for the control's own
    // maximum.
    void LimitText(int n = 0) { SendMessage(EM_LIMITTEXT, n); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    // -1 asks for the line with the caret. The result is the index of that line's first character.
    int LineIndex(int n = -1) const { return (int)SendMessage(EM_LINEINDEX, n); }
    int LineLength(int n = -1) const { return (int)SendMessage(EM_LINELENGTH, n); }
    BOOL SetReadOnly(BOOL b = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, b); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL b = TRUE) { SendMessage(EM_SETMODIFY, b); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("LISTBOX", nullptr, style, r, parent, id); }
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    // LB_ERR, which is -1, means no selection in a single-selection list.
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    int SetCurSel(int n) { return (int)SendMessage(LB_SETCURSEL, n); }
    int GetSel(int n) const { return (int)SendMessage(LB_GETSEL, n); }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int n) { return (int)SendMessage(LB_SETTOPINDEX, n); }
    // Returns the index the item landed at, which in a sorted list need not be the last.
    int AddString(LPCSTR s) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)s); }
    // Ignores the sort order; -1 appends at the end.
    int InsertString(int n, LPCSTR s) { return (int)SendMessage(LB_INSERTSTRING, n, (LPARAM)s); }
    // Returns how many items are left. Later items move down by one, so delete from the end when
    // removing several.
    int DeleteString(UINT n) { return (int)SendMessage(LB_DELETESTRING, n); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // The buffer must hold GetTextLen(n) characters and a NUL, as the message carries no size.
    int GetText(int n, LPSTR s) const { return (int)SendMessage(LB_GETTEXT, n, (LPARAM)s); }
    void GetText(int n, CString& s) const;
    int GetTextLen(int n) const { return (int)SendMessage(LB_GETTEXTLEN, n); }
    DWORD_PTR GetItemData(int n) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, n); }
    int SetItemData(int n, DWORD_PTR d) { return (int)SendMessage(LB_SETITEMDATA, n, (LPARAM)d); }
    void* GetItemDataPtr(int n) const { return (void*)GetItemData(n); }
    // The list stores the bare pointer and does not free what it points to.
    int SetItemDataPtr(int n, void* p) { return SetItemData(n, (DWORD_PTR)p); }
    int GetItemRect(int n, LPRECT r) const { return (int)SendMessage(LB_GETITEMRECT, n, (LPARAM)r); }
    // The index matters only for a list with LBS_OWNERDRAWVARIABLE; otherwise one height serves
    // all items.
    int SetItemHeight(int n, UINT h) { return (int)SendMessage(LB_SETITEMHEIGHT, n, MAKELPARAM(h, 0)); }
    int GetItemHeight(int n) const { return (int)SendMessage(LB_GETITEMHEIGHT, n); }
    // Matches the start of an item, ignoring case. The search begins after start and wraps round,
    // so -1 covers the list from the top.
    int FindString(int start, LPCSTR s) const { return (int)SendMessage(LB_FINDSTRING, start, (LPARAM)s); }
    int FindStringExact(int start, LPCSTR s) const { return (int)SendMessage(LB_FINDSTRINGEXACT, start, (LPARAM)s); }
    int SelectString(int start, LPCSTR s) { return (int)SendMessage(LB_SELECTSTRING, start, (LPARAM)s); }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    // For a drop-down style, the height of r includes the opened list, not just the closed box.
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("COMBOBOX", nullptr, style, r, parent, id); }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int n) { return (int)SendMessage(CB_SETCURSEL, n); }
    DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
    // Both positions share one lParam at 16 bits each, unlike in CEdit::SetSel. An end of -1
    // selects to the end of the text.
    BOOL SetEditSel(int start, int end) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }
    BOOL LimitText(int n) { return (BOOL)SendMessage(CB_LIMITTEXT, n); }
    int AddString(LPCSTR s) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)s); }
    int InsertString(int n, LPCSTR s) { return (int)SendMessage(CB_INSERTSTRING, n, (LPARAM)s); }
    int DeleteString(UINT n) { return (int)SendMessage(CB_DELETESTRING, n); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // The buffer needs room for GetLBTextLen(n) characters and a NUL.
    int GetLBText(int n, LPSTR s) const { return (int)SendMessage(CB_GETLBTEXT, n, (LPARAM)s); }
    void GetLBText(int n, CString& s) const;
    int GetLBTextLen(int n) const { return (int)SendMessage(CB_GETLBTEXTLEN, n); }
    DWORD_PTR GetItemData(int n) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, n); }
    int SetItemData(int n, DWORD_PTR d) { return (int)SendMessage(CB_SETITEMDATA, n, (LPARAM)d); }
    int FindString(int start, LPCSTR s) const { return (int)SendMessage(CB_FINDSTRING, start, (LPARAM)s); }
    // Compares the whole item but still ignores case.
    int FindStringExact(int start, LPCSTR s) const { return (int)SendMessage(CB_FINDSTRINGEXACT, start, (LPARAM)s); }
    int SelectString(int start, LPCSTR s) { return (int)SendMessage(CB_SELECTSTRING, start, (LPARAM)s); }
    void ShowDropDown(BOOL b = TRUE) { SendMessage(CB_SHOWDROPDOWN, b); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("SCROLLBAR", nullptr, style, r, parent, id); }
    // SB_CTL says that m_hWnd is the bar itself, not a window with bars along its edges.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // Returns the position before the change.
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void GetScrollRange(LPINT lo, LPINT hi) const { ::GetScrollRange(m_hWnd, SB_CTL, lo, hi); }
    void SetScrollRange(int lo, int hi, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, lo, hi, redraw); }
    void ShowScrollBar(BOOL b = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, b); }
    // The value names the arrows to disable, so the default, 0, enables both.
    BOOL EnableScrollBar(UINT n = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, n); }
};

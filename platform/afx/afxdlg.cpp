// CDialog, modal and modeless. The object is tied to the dialog window at
// its very first message (the creation hook), so messages that come before
// WM_INITDIALOG, such as an owner-drawn list's WM_MEASUREITEM, reach it.
#include "afximpl.h"

// Runs dialogs from templates and moves values between their controls and the program's variables.
// DoModal and CreateCommon set the creation hook, let the system build the window, and AfxDlgProc
// then passes WM_INITDIALOG to OnInitDialog. That calls UpdateData(FALSE) to fill the controls,
// and OnOK calls UpdateData(TRUE) to read them back. Both run the same DoDataExchange, where the
// DDX functions look at the direction flag in CDataExchange. The m_bModal flag decides how a
// dialog closes and whether it translates its own keyboard messages.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_WM_CTLCOLOR()   // the application's dialog colours, when it set them
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    // FALSE lets the system's default dialog handling go on.
    if (message != WM_INITDIALOG)
        return FALSE;
    CWnd* p = CWnd::FromHandlePermanent(hWnd);
    if (!p || !p->IsKindOf(RUNTIME_CLASS(CDialog)))
        return TRUE;
    // TRUE lets the system set the first focus; an override that sets it itself returns FALSE.
    return ((CDialog*)p)->OnInitDialog();
}

CDialog::CDialog() = default;

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
    // A template name may be a number held in a pointer; that number then serves as the help ID. A
    // real string leaves the help ID alone.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((ULONG_PTR)lpszTemplateName);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    // Destroys the window only while the handle map still ties it to this object. The derived
    // parts are already gone, so overrides in derived classes no longer run.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
}

// Picks the owner: the given parent, else the main window's last active popup, so that a dialog
// opened from another one sits above it. Null when there is no main window.
HWND CDialog::PreModal()
{
    if (m_pParentWnd)
        return m_pParentWnd->m_hWnd;
    HWND main = SafeHwnd(AfxGetMainWnd());
    return main ? ::GetLastActivePopup(main) : nullptr;
}

int CDialog::DoModal()
{
    HWND parent = PreModal();
    // Set before the window exists, because OnInitDialog may already call EndDialog, which looks
    // at this flag.
    m_bModal = TRUE;
    AfxHookWindowCreate(this);
    INT_PTR result = ::DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, parent, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    m_bModal = FALSE;
    // Drops a handle still held after the box has closed, so the object can be run again.
    if (m_hWnd)
        Detach();
    // The parent may have been destroyed while the dialog ran.
    if (parent && ::IsWindow(parent))
        ::SetActiveWindow(parent);
    return (int)result;
}

BOOL CDialog::CreateCommon(LPCSTR lpszTemplateName, const void* lpTemplate, CWnd* pParentWnd)
{
    // The order is the argument, the parent given earlier, then the main window.
    if (!pParentWnd)
        pParentWnd = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    AfxHookWindowCreate(this);
    HWND h;
    // A template in memory wins over a name; each public caller passes one and leaves the other
    // null.
    if (lpTemplate)
        h = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), (LPCDLGTEMPLATEA)lpTemplate, SafeHwnd(pParentWnd),
                                         AfxDlgProc, 0);
    else
        h = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, SafeHwnd(pParentWnd), AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return h != nullptr;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    return CreateCommon(lpszTemplateName, nullptr, pParentWnd);
}

BOOL CDialog::CreateIndirect(const void* lpDialogTemplate, CWnd* pParentWnd)
{
    return CreateCommon(nullptr, lpDialogTemplate, pParentWnd);
}

void CDialog::EndDialog(int nResult)
{
    // ::EndDialog is meant for DialogBoxParam dialogs: it marks the loop to end, and the window
    // goes after the handler returns. A modeless dialog is destroyed at once and nResult is
    // dropped.
    if (m_bModal)
        ::EndDialog(m_hWnd, nResult);
    else
        DestroyWindow();
}

BOOL CDialog::OnInitDialog()
{
    // An override should call this before it uses members bound by DDX_Control, as they are
    // attached here.
    UpdateData(FALSE);
    return TRUE;
}

// OK takes the values; a modal dialog then ends, a modeless one stays open
// for its owner to use them.
void CDialog::OnOK()
{
    // A failed exchange leaves the dialog open for the user to correct.
    if (!UpdateData(TRUE))
        return;
    if (m_bModal)
        ::EndDialog(m_hWnd, IDOK);
}

void CDialog::OnCancel()
{
    if (m_bModal)
        ::EndDialog(m_hWnd, IDCANCEL);
    else
        DestroyWindow();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // The system's modal loop already does this for a modal dialog.
    if (m_bModal || !m_hWnd)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Data exchange

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // TRUE moves data from controls to variables. A routine called by DoDataExchange reports bad
    // input by setting m_bFailed, which turns the result to FALSE.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CWnd::DoDataExchange(CDataExchange*)
{
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    CCmdUI state;
    // One CWnd borrows each child's handle in turn, so DoUpdate has a window object to work on.
    CWnd probe;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        UINT id = (UINT)::GetDlgCtrlID(h);
        // Labels and other controls without an ID of their own carry these values and have no
        // command to update.
        if (id == 0 || id == 0xFFFF)
            continue;
        probe.m_hWnd = h;
        state.m_pOther = &probe;
        state.m_nID = id;
        // Only push buttons are disabled for want of a handler.
        DWORD type = (DWORD)::GetWindowLongPtrA(h, GWL_STYLE) & 0x0F;
        char cls[16] = "";
        ::GetClassNameA(h, cls, sizeof cls);
        // The class must be checked too, since BS_PUSHBUTTON is 0 and other classes use these
        // style bits for their own ends.
        BOOL push = lstrcmpiA(cls, "Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
        state.DoUpdate(pTarget, bDisableIfNoHandler && push);
    }
    // Gives the last handle back before probe is destroyed, as probe does not own that window.
    probe.m_hWnd = nullptr;
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    // Recorded even if the control is missing; DDV_MaxChars reads it to find the control just
    // exchanged.
    m_idLastControl = nIDC;
    return h;
}

static CString windowText(HWND h)
{
    CString s;
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, s.GetBuffer(n), n + 1);
    // The reported length can be larger than the text, so the final length is measured at the NUL.
    s.ReleaseBuffer();
    return s;
}

// Leading blanks, a sign and digits; anything else reads as 0.
static long lenientNumber(HWND h, bool* negative = nullptr)
{
    // "  -12abc" gives -12, "1,234" gives 1 and "abc" gives 0.
    CString s = windowText(h);
    const char* p = s;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool neg = false;
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    // Unsigned, so that large DWORD values survive: "4294967295" becomes -1 as a 32-bit long and
    // turns back into 4294967295 when cast to DWORD.
    unsigned long v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + (unsigned long)(*p++ - '0');
    if (negative)
        *negative = neg;
    return neg ? -(long)v : (long)v;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = windowText(h);
    else
        ::SetWindowTextA(h, value);
}

template <class T>
static void textNumber(CDataExchange* pDX, int nIDC, T& value, bool isSigned)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = (T)lenientNumber(h);
    } else {
        char text[32];
        // The flag picks the format, so a DWORD of 4294967295 is not shown as -1.
        if (isSigned)
            wsprintfA(text, "%ld", (long)value);
        else
            wsprintfA(text, "%lu", (unsigned long)value);
        ::SetWindowTextA(h, text);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { textNumber(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { textNumber(pDX, nIDC, value, false); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { textNumber(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { textNumber(pDX, nIDC, value, false); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { textNumber(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { textNumber(pDX, nIDC, value, false); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(h, BM_SETCHECK, value, 0);
}

// nIDC must be the first button of the group. The value is the position among its radio buttons:
// the second one checked gives 1, none gives -1, and writing -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    do {
        if (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageA(h, BM_GETCHECK, 0, 0))
                    value = index;
            } else {
                ::SendMessageA(h, BM_SETCHECK, index == value, 0);
            }
            // Counts radio buttons only, so a label between them does not shift the index.
            ++index;
        }
        // Moves on before testing WS_GROUP, so the first button's own flag does not end the loop.
        h = ::GetWindow(h, GW_HWNDNEXT);
    } while (h && !(::GetWindowLongPtrA(h, GWL_STYLE) & WS_GROUP));
}

static bool hasEdit(HWND combo)
{
    // The low two bits hold the combo type, and CBS_DROPDOWNLIST is the one without an edit field.
    return (::GetWindowLongPtrA(combo, GWL_STYLE) & 3) != CBS_DROPDOWNLIST;
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        int sel = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
        // Without an edit field the selected item is the value; with one, the typed text counts
        // even if an item is selected.
        if (!hasEdit(h) && sel != CB_ERR) {
            int n = (int)::SendMessageA(h, CB_GETLBTEXTLEN, sel, 0);
            ::SendMessageA(h, CB_GETLBTEXT, sel, (LPARAM)value.GetBuffer(n));
            value.ReleaseBuffer(n);
        } else {
            value = windowText(h);
        }
    } else {
        // Matches by prefix, so "Red" may select "Redwood"; where there is an edit field, the
        // exact value is then written over it.
        int found = (int)::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value);
        if (found == CB_ERR || hasEdit(h))
            ::SetWindowTextA(h, value);
    }
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, nIDC, value);
    } else {
        // Needs the whole item to match, ignoring case. With no match, a list without an edit
        // field keeps its selection.
        int found = (int)::SendMessageA(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCSTR)value);
        if (found != CB_ERR)
            ::SendMessageA(h, CB_SETCURSEL, found, 0);
        else if (hasEdit(h))
            ::SetWindowTextA(h, value);
    }
}

// -1 means no selection in both directions: it is read as CB_ERR, and writing it clears the box.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(h, CB_SETCURSEL, index, 0);
}

// Saving with nothing selected empties the value. Loading selects the first item that starts with
// it.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        int sel = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
        if (sel == LB_ERR) {
            value.Empty();
        } else {
            int n = (int)::SendMessageA(h, LB_GETTEXTLEN, sel, 0);
            ::SendMessageA(h, LB_GETTEXT, sel, (LPARAM)value.GetBuffer(n));
            value.ReleaseBuffer(n);
        }
    } else {
        ::SendMessageA(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(h, LB_SETCURSEL, index, 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs many times, but a control is subclassed just once. This return also leaves
    // m_idLastControl as it was.
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h)
        rControl.SubclassWindow(h);
}

// Must directly follow the DDX call for the same control, as it finds it through m_idLastControl.
// It limits typing when the dialog is filled; on saving it does nothing.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    HWND h = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, pDX->m_idLastControl);
    if (!pDX->m_bSaveAndValidate && h)
        ::SendMessageA(h, EM_LIMITTEXT, nChars, 0);
}

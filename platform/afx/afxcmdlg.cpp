// The common dialogs on comdlg32. The modal ones go through one
// replaceable procedure, so that no test waits for a person.
#include "afximpl.h"
#include "afxdlgs.h"

#include <string.h>

// Fills the comdlg32 structures, shows the dialogs and hands back what the user chose. The file,
// colour and font classes keep the system structure as a member, so the results are still there
// after DoModal returns. Each DoModal sets the owner window and goes through AfxRunCommonDialog,
// and the getters then read the members the dialog wrote to. The find dialog is modeless and calls
// the system directly: it is tied to its window during creation, reports through messages, and
// deletes itself at the end.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFindReplaceDialog, CCommonDialog)

static AfxCommonDialogProc s_proc;
// Handed to s_proc as its first argument on each call; nothing here reads or frees it.
static void* s_context;

void AfxSetCommonDialogProc(AfxCommonDialogProc proc, void* context)
{
    s_proc = proc;
    s_context = context;
}

BOOL AfxRunCommonDialog(AfxCommonDialogKind kind, void* p)
{
    // The replacement gets the same structure the system would fill, so it must write its results
    // there, such as a path into lpstrFile, for the getters to see them.
    if (s_proc)
        return s_proc(s_context, kind, p);
    // The kind decides which structure p is cast to, so the two must agree.
    switch (kind) {
    case afxOpenFile: return GetOpenFileNameA((OPENFILENAMEA*)p);
    case afxSaveFile: return GetSaveFileNameA((OPENFILENAMEA*)p);
    case afxChooseColor: return ChooseColorA((CHOOSECOLORA*)p);
    case afxChooseFont: return ChooseFontA((CHOOSEFONTA*)p);
    case afxPrintDlg: return PrintDlgA((PRINTDLGA*)p);
    }
    return FALSE;
}

// CFileDialog

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    memset(&m_ofn, 0, sizeof m_ofn);
    m_szFileName[0] = 0;
    m_szFileTitle[0] = 0;
    // Cuts an overlong name to fit and still ends it with a NUL.
    if (lpszFileName)
        lstrcpynA(m_szFileName, lpszFileName, sizeof m_szFileName);
    m_strDefExt = lpszDefExt;
    m_ofn.lStructSize = sizeof m_ofn;
    // Input and output share this buffer: the name above is what the dialog starts with, and the
    // chosen path replaces it.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrDefExt = lpszDefExt ? (LPCSTR)m_strDefExt : nullptr;
    // The system wants NUL-ended pairs closed by an empty string. "Text|*.txt||" becomes Text,
    // NUL, *.txt, NUL, NUL, so the doubled bar at the end supplies the closing one.
    if (lpszFilter) {
        m_strFilter = lpszFilter;
        LPSTR p = m_strFilter.GetBuffer(0);
        // The length is taken before the bars become NULs. No ReleaseBuffer follows, since one
        // that measures the text would stop at the first NUL and lose the rest of the list.
        int n = m_strFilter.GetLength();
        for (int i = 0; i < n; ++i)
            if (p[i] == '|')
                p[i] = 0;
        m_ofn.lpstrFilter = m_strFilter;
    }
}

int CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerHwnd();
    m_ofn.hInstance = AfxGetResourceHandle();
    // Fetched again because m_strDefExt may have changed since construction, and its text may then
    // lie elsewhere.
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : (LPCSTR)m_strDefExt;
    BOOL ok = AfxRunCommonDialog(m_bOpenFileDialog ? afxOpenFile : afxSaveFile, &m_ofn);
    // A cancel and a failed system call both end up as IDCANCEL.
    return ok ? IDOK : IDCANCEL;
}

// With no backslash ReverseFind gives -1, so Mid(0) returns the whole text. For C:\a\b.txt the
// last one is at 4 and Mid(5) gives b.txt.
CString CFileDialog::GetFileName() const
{
    CString path(m_szFileName);
    int slash = path.ReverseFind('\\');
    return path.Mid(slash + 1);
}

// Searches the bare name, so a dot in a folder name does not count. "a.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Drops the last extension only: "a.tar.gz" gives "a.tar".
CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

// CColorDialog

COLORREF CColorDialog::clrSavedCustom[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    // The array is static, so custom colours the user defines in one dialog show up in the next.
    m_cc.lpCustColors = clrSavedCustom;
    m_cc.Flags = dwFlags;
    // Black is 0 and so counts as no initial colour, but the system starts at black then anyway.
    if (clrInit) {
        m_cc.rgbResult = clrInit;
        m_cc.Flags |= CC_RGBINIT;
    }
}

int CColorDialog::DoModal()
{
    m_cc.hwndOwner = OwnerHwnd();
    return AfxRunCommonDialog(afxChooseColor, &m_cc) ? IDOK : IDCANCEL;
}

// CFontDialog

CFontDialog::CFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    memset(&m_cf, 0, sizeof m_cf);
    memset(&m_lf, 0, sizeof m_lf);
    m_cf.lStructSize = sizeof m_cf;
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    if (pdcPrinter && pdcPrinter->m_hDC) {
        m_cf.hDC = pdcPrinter->m_hDC;
        m_cf.Flags |= CF_PRINTERFONTS;
    }
}

// The default printer's device context, or null when there is none.
static HDC defaultPrinterDC()
{
    char device[256] = "";
    ::GetProfileStringA("windows", "device", "", device, sizeof device);
    // The entry reads name,driver,port. "Office,winspool,Ne00:" is split in place at its commas;
    // an empty entry has none and returns null.
    char* driver = strchr(device, ',');
    if (!driver)
        return nullptr;
    *driver++ = 0;
    char* port = strchr(driver, ',');
    if (port)
        *port++ = 0;
    return ::CreateDCA(driver, device, port, nullptr);
}

int CFontDialog::DoModal()
{
    m_cf.hwndOwner = OwnerHwnd();
    HDC printer = nullptr;
    if ((m_cf.Flags & CF_PRINTERFONTS) && !m_cf.hDC) {
        printer = defaultPrinterDC();
        if (printer) {
            m_cf.hDC = printer;
        } else {
            m_cf.Flags &= ~CF_PRINTERFONTS;   // no printer: screen fonts only
            m_cf.Flags |= CF_SCREENFONTS;
        }
    }
    BOOL ok = AfxRunCommonDialog(afxChooseFont, &m_cf);
    // Deletes only a context made here, never the caller's. Clearing hDC makes the next run create
    // a fresh one.
    if (printer) {
        m_cf.hDC = nullptr;
        ::DeleteDC(printer);
    }
    return ok ? IDOK : IDCANCEL;
}

// CFindReplaceDialog

CFindReplaceDialog::CFindReplaceDialog() : CCommonDialog(nullptr)
{
    memset(&m_fr, 0, sizeof m_fr);
    m_szFindWhat[0] = 0;
    m_szReplaceWith[0] = 0;
    m_fr.lStructSize = sizeof m_fr;
    m_fr.lpstrFindWhat = m_szFindWhat;
    m_fr.wFindWhatLen = sizeof m_szFindWhat;
    m_fr.lpstrReplaceWith = m_szReplaceWith;
    m_fr.wReplaceWithLen = sizeof m_szReplaceWith;
    // Lets GetNotifier get from the structure in a notification back to this object.
    m_fr.lCustData = (LPARAM)this;
}

// The object must come from new, because PostNcDestroy deletes it, and it must outlive the window,
// which keeps using m_fr and both buffers.
BOOL CFindReplaceDialog::Create(BOOL bFindDialogOnly, LPCSTR lpszFindWhat, LPCSTR lpszReplaceWith, DWORD dwFlags,
                                CWnd* pParentWnd)
{
    if (!pParentWnd)
        pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    m_fr.hwndOwner = SafeHwnd(pParentWnd);
    m_fr.Flags = dwFlags;
    if (lpszFindWhat)
        lstrcpynA(m_szFindWhat, lpszFindWhat, sizeof m_szFindWhat);
    if (lpszReplaceWith)
        lstrcpynA(m_szReplaceWith, lpszReplaceWith, sizeof m_szReplaceWith);
    AfxHookWindowCreate(this);
    HWND h = bFindDialogOnly ? ::FindTextA(&m_fr) : ::ReplaceTextA(&m_fr);
    AfxUnhookWindowCreate();
    return h != nullptr;
}

CFindReplaceDialog* CFindReplaceDialog::GetNotifier(LPARAM lParam)
{
    auto* fr = (FINDREPLACEA*)lParam;
    return fr ? (CFindReplaceDialog*)fr->lCustData : nullptr;
}

// A modeless dialog has no message loop of its own, so Tab and the arrow keys work only if the
// application's loop offers messages here. TRUE means the message is already handled.
BOOL CFindReplaceDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CFindReplaceDialog::PostNcDestroy()
{
    delete this;
}

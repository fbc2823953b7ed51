// The small dialogs of the protocol layer and the view, and the engine's
// dialog slots that run them.
#include "dialogs.h"
#include "dialogres.h"
#include "funnel.h"
#include "payment.h"
#include "services.h"
#include "winmem.h"

#include <cstring>

namespace {

DWORD g_helpContext = 0;

// A winmem copy of `text`, wiped from the dialog's string afterwards by the caller.
char* winmemCopy(const CString& text)
{
    // The length excludes the NUL, so one more byte is allocated. An empty text still gives a
    // non-null, one-byte string, which keeps it distinct from Cancel.
    const int n = text.GetLength();
    char* copy = (char*)winmem_alloc((uint32_t)n + 1);
    if (!copy)
        return nullptr;
    std::memcpy(copy, (LPCSTR)text, (size_t)n);
    copy[n] = '\0';
    return copy;
}

void wipe(CString& text)
{
    const int n = text.GetLength();
    if (n > 0) {
        char* p = text.GetBuffer(n);
        // Writing through a volatile pointer keeps the compiler from dropping stores to a buffer
        // that is not read again.
        for (int i = 0; i < n; ++i)
            ((volatile char*)p)[i] = 0;
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

} // namespace

RECT CenterDialog_place(const RECT& window, const RECT* parent, int screenWidth, int screenHeight)
{
    const int w = window.right - window.left, h = window.bottom - window.top;
    // Without a parent the centre of the screen is used; with one, the centre of its rectangle.
    int cx = screenWidth / 2, cy = screenHeight / 2;
    if (parent) {
        cx = (parent->left + parent->right) / 2;
        cy = (parent->top + parent->bottom) / 2;
    }
    int x = cx - w / 2, y = cy - h / 2;
    // On a screen 800 wide, a window 300 wide over a parent from 600 to 800 starts at 550 and
    // would end at 850, so it moves left to 500.
    if (x + w > screenWidth)
        x -= x + w - screenWidth;
    if (y + h > screenHeight)
        y -= y + h - screenHeight;
    // Done after the right and bottom corrections, which can turn the position negative for a
    // window larger than the screen. Its top left corner then stays visible.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    return RECT{x, y, x + w, y + h};
}

void CenterDialog(HWND window, HWND parent)
{
    if (!window)
        return;
    RECT own, outer;
    ::GetWindowRect(window, &own);
    // A parent whose rectangle cannot be read is treated as no parent.
    const bool hasParent = parent && ::GetWindowRect(parent, &outer);
    RECT place = CenterDialog_place(own, hasParent ? &outer : nullptr, GetSystemMetrics(SM_CXFULLSCREEN),
                                    GetSystemMetrics(SM_CYFULLSCREEN));
    ::MoveWindow(window, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

void Dialog_setHelpContext(DWORD context)
{
    g_helpContext = context;
}

DWORD Dialog_helpContext()
{
    return g_helpContext;
}

// Prompts

CPromptDlg::CPromptDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

void CPromptDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PROMPT_EDIT, m_text);
    DDX_Text(pDX, IDC_PROMPT_LABEL, m_prompt);
}

BOOL CPromptDlg::OnInitDialog()
{
    // The base call runs DoDataExchange and puts m_text into the edit field, so it must come
    // before the text is selected below.
    CDialog::OnInitDialog();
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    if (CWnd* edit = GetDlgItem(IDC_PROMPT_EDIT)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
    // FALSE tells Windows that the focus was set here; TRUE would move it to the first control.
    return FALSE;
}

CFtpLoginDlg::CFtpLoginDlg(CWnd* parent) : CDialog(IDD_FTP_LOGIN, parent) {}

void CFtpLoginDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_FTP_LOGIN, m_login);
    DDX_Text(pDX, IDC_FTP_PASSWORD, m_password);
}

BOOL CFtpLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    // The login is known when the address names it: the password is asked.
    if (CWnd* edit = GetDlgItem(m_login.IsEmpty() ? IDC_FTP_LOGIN : IDC_FTP_PASSWORD))
        edit->SetFocus();
    return FALSE;
}

// Text entry

BEGIN_MESSAGE_MAP(CTextEntryDlg, CDialog)
    ON_BN_CLICKED(IDC_DIALOG_HELP, OnHelp)
END_MESSAGE_MAP()

CTextEntryDlg::CTextEntryDlg(CWnd* parent, LPCSTR caption, LPCSTR text, UINT templateId, DWORD helpContext)
    : CDialog(templateId, parent), m_text(text ? text : ""), m_helpContext(helpContext)
{
    // The loaded string is a temporary that lives until the end of this statement, long enough for
    // m_caption to copy it.
    m_caption = caption && *caption ? caption
                                    : Shell_loadString(IDS_TEXT_ENTRY_CAPTION, "Text Entry Dialog").c_str();
}

BOOL CTextEntryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    // This class has no DoDataExchange, so the text is put into the field by hand here and read
    // back in OnOK.
    SetDlgItemText(IDC_TEXT_ENTRY, m_text);
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    if (CWnd* edit = GetDlgItem(IDC_TEXT_ENTRY)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
    return FALSE;
}

void CTextEntryDlg::OnOK()
{
    // Read before the base class ends the dialog, as callers use m_text after the window is gone.
    GetDlgItemText(IDC_TEXT_ENTRY, m_text);
    CDialog::OnOK();
}

void CTextEntryDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(m_helpContext, HELP_CONTEXT);
}

CNoticeDlg::CNoticeDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CNoticeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    return TRUE;
}

// The engine's slots

char* Dialogs_prompt(int dialog, LPCSTR message, LPCSTR defaultText)
{
    // Any id other than the password template gives the plain prompt.
    CPromptDlg dlg(dialog == IDD_PROMPT_PASSWORD ? IDD_PROMPT_PASSWORD : IDD_PROMPT, AfxGetMainWnd());
    dlg.m_prompt = message ? message : "";
    dlg.m_text = defaultText ? defaultText : "";
    // The copy is made before the dialog's string is wiped and belongs to the caller. Null can
    // also mean that the allocation failed, not just Cancel.
    char* answer = dlg.DoModal() == IDOK ? winmemCopy(dlg.m_text) : nullptr;
    wipe(dlg.m_text);
    return answer;
}

char* Dialogs_ftpLogin(LPCSTR login)
{
    CFtpLoginDlg dlg(AfxGetMainWnd());
    dlg.m_login = login ? login : "";
    char* answer = dlg.DoModal() == IDOK ? winmemCopy(dlg.m_password) : nullptr;
    // The typed password is cleared after Cancel too, as this runs on both paths.
    wipe(dlg.m_password);
    return answer;
}


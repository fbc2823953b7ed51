/*
 * Asks for one line of text in a modal dialog: the constructor's text fills the edit, and OK
 * copies the edit back into m_text, which Cancel leaves alone.
 */
#include "textentry.h"
#include "support.h"

BEGIN_MESSAGE_MAP(CTextEntryDlg, CDialog)
    ON_BN_CLICKED(157, OnHelp)
END_MESSAGE_MAP()

CTextEntryDlg::CTextEntryDlg(CWnd* parent, LPCSTR caption, LPCSTR text, UINT templateId, DWORD helpContext)
    : CDialog(templateId, parent), m_caption(caption), m_text(text), m_helpContext(helpContext)
{
    if (m_caption.IsEmpty() && !m_caption.LoadString(IDS_TEXT_ENTRY_CAPTION))
        m_caption = "Text Entry Dialog";
}

BOOL CTextEntryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    SetDlgItemText(IDC_TEXT_ENTRY_EDIT, m_text);
    DialogCenterOverParent(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TEXT_ENTRY_EDIT);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose the
    // control itself.
    return FALSE;
}

void CTextEntryDlg::OnOK()
{
    GetDlgItemText(IDC_TEXT_ENTRY_EDIT, m_text);
    CDialog::OnOK();
}

void CTextEntryDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(m_helpContext, HELP_CONTEXT);
}

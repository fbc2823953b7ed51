/*
 * Sets up the hotlist dialogs and moves their text between controls and members; the two derived
 * OnInitDialog versions prepare their own controls, then end in the shared one, which centres the
 * window and sets the focus.
 */
#include "hotlistdlg.h"
#include "support.h"

BOOL HotlistDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    DialogCenterOverParent(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    if (HWND first = ::GetDlgItem(m_hWnd, (int)FirstField()))
        ::SetFocus(first);
    return FALSE;  // the focus is set
}

BEGIN_MESSAGE_MAP(HotlistNewDialog, CDialog)
    ON_BN_CLICKED(IDC_HOTLIST_DOCUMENT, OnDocument)
    ON_BN_CLICKED(IDC_HOTLIST_FOLDER, OnFolder)
END_MESSAGE_MAP()

BOOL HotlistNewDialog::OnInitDialog()
{
    CheckDlgButton(IDC_HOTLIST_DOCUMENT, m_folder ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_HOTLIST_FOLDER, m_folder ? BST_CHECKED : BST_UNCHECKED);
    return HotlistDialog::OnInitDialog();
}

void HotlistNewDialog::OnDocument()
{
    // The choice has no data exchange: m_folder follows the clicks, so it already holds the answer
    // when the dialog closes.
    m_folder = FALSE;
}

void HotlistNewDialog::OnFolder()
{
    m_folder = TRUE;
}

void HotlistDocumentDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_HOTLIST_TITLE, m_title);
    DDX_Text(pDX, IDC_HOTLIST_URL, m_url);
}

void HotlistFolderDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_HOTLIST_TITLE, m_title);
}

BOOL HotlistEditDialog::OnInitDialog()
{
    // The address field is hidden, not removed, because DoDataExchange still fills and reads it;
    // m_url comes back as it was preset.
    if (!m_showUrl) {
        if (CWnd* url = GetDlgItem(IDC_HOTLIST_URL))
            url->ShowWindow(SW_HIDE);
        if (CWnd* label = GetDlgItem(IDC_HOTLIST_URL_LABEL))
            label->EnableWindow(FALSE);
    }
    return HotlistDialog::OnInitDialog();
}

void HotlistEditDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_HOTLIST_TITLE, m_title);
    DDX_Text(pDX, IDC_HOTLIST_URL, m_url);
}

/*
 * Runs the dialog around the menu import: it gathers the two file names and the chosen row, and
 * leaves checking and writing to MenuImport_run. The result decides whether the dialog stays, ends
 * as cancelled, or has the hotlist manager open the new file and ends with IDOK. Browsing for an
 * INI file goes straight on to listing its menus.
 */
#include "menuimportdlg.h"
#include "afxdlgs.h"
#include "hotlistmgr.h"
#include "menuimport.h"
#include "support.h"

namespace {

// A file chosen in the file-open dialog (a new file allowed), or empty.
CString chooseFile(CWnd* owner, LPCSTR defaultExtension, LPCSTR filter, LPCSTR title)
{
    CFileDialog dialog(TRUE, defaultExtension, nullptr, OFN_HIDEREADONLY, filter, owner);
    dialog.m_ofn.lpstrTitle = title;
    const HotlistManagerHooks& hooks = HotlistManager_hooks();
    // The help context holds just while the file dialog is up; it is put back to 0 whether a file
    // was chosen or not. Either step is skipped when no hook is set.
    if (hooks.setHelpContext)
        hooks.setHelpContext(HELP_CONTEXT_MENU_IMPORT);
    int result = dialog.DoModal();
    if (hooks.setHelpContext)
        hooks.setHelpContext(0);
    return result == IDOK ? dialog.GetPathName() : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(MenuImportDialog, CDialog)
    ON_BN_CLICKED(IDC_IMPORT_BROWSE_INI, OnBrowseIni)
    ON_BN_CLICKED(IDC_IMPORT_BROWSE_HOTLIST, OnBrowseHotlist)
    ON_BN_CLICKED(IDC_IMPORT_LIST, OnListMenus)
    ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
    ON_EN_CHANGE(IDC_IMPORT_INI, OnIniChanged)
    ON_LBN_DBLCLK(IDC_IMPORT_MENUS, OnMenuDoubleClick)
END_MESSAGE_MAP()

MenuImportDialog::MenuImportDialog(HotlistManagerDialog* manager, CWnd* parent)
    : CDialog(IDD_MENU_IMPORT, parent), m_manager(manager)
{
}

BOOL MenuImportDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    DialogCenterOverParent(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    // No change has been notified yet, so the List button gets its first state here: disabled
    // while the INI field is empty.
    OnIniChanged();
    return TRUE;
}

CString MenuImportDialog::FieldText(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    return text;
}

void MenuImportDialog::OnIniChanged()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_IMPORT_LIST), ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_IMPORT_INI)) > 0);
}

void MenuImportDialog::OnBrowseIni()
{
    // The patterns without the blanks around them, which no file name matches.
    CString path = chooseFile(this, "INI", "Windows INI files (*.ini)|*.ini|All files (*.*)|*.*||", "Browse for INI file");
    if (path.IsEmpty())
        return;
    SetDlgItemText(IDC_IMPORT_INI, path);
    OnListMenus();
}

void MenuImportDialog::OnBrowseHotlist()
{
    CString path = chooseFile(this, "HOT", "Vindel Hotlists (*.hot)|*.hot|All files (*.*)|*.*||",
                              "Enter Filename for New Hotlist");
    if (!path.IsEmpty())
        SetDlgItemText(IDC_IMPORT_HOTLIST, path);
}

void MenuImportDialog::OnListMenus()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_IMPORT_MENUS);
    for (const std::string& row : MenuImport_listMenus(FieldText(IDC_IMPORT_INI)))
        ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)row.c_str());
}

void MenuImportDialog::OnOK()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_IMPORT_MENUS);
    CString ini = FieldText(IDC_IMPORT_INI), hotlist = FieldText(IDC_IMPORT_HOTLIST);
    // Without a selection this is LB_ERR, which is -1; MenuImport_run answers that with a box.
    int row = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
    int rows = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    int result = MenuImport_run(m_hWnd, ini, hotlist, row, rows, HotlistManager_namePrompt(m_hWnd));
    // The user has already been told what is missing; the dialog stays open with its fields as
    // they were.
    if (result == MENUIMPORT_INCOMPLETE)
        return;
    // The path is stored for a cancelled or failed write too, so it means a written file just
    // after IDOK.
    m_hotlistPath = hotlist;
    if (result == MENUIMPORT_WRITTEN && m_manager)
        m_manager->HotlistManager_openOrCreate(hotlist, FALSE);
    EndDialog(result == MENUIMPORT_WRITTEN ? IDOK : IDCANCEL);
}

void MenuImportDialog::OnHelp()
{
    const HotlistManagerHooks& hooks = HotlistManager_hooks();
    if (hooks.help)
        hooks.help(HELP_CONTEXT_MENU_IMPORT);
}

void MenuImportDialog::OnMenuDoubleClick()
{
    // The first click of the double click has already selected the row, so OnOK finds it as the
    // current one.
    OnOK();
}

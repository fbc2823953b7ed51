// The Import Menu dialog: another browser's INI file, its user menus and
// quick list listed, one chosen and written as a new hotlist file, which
// then opens in the Hotlists window.
#pragma once
#include "afxwin.h"
#include "hotlistres.h"

class HotlistManagerDialog;

class MenuImportDialog : public CDialog {
public:
    // `manager` opens what was written; may be null.
    MenuImportDialog(HotlistManagerDialog* manager, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnBrowseIni();
    void OnBrowseHotlist();
    void OnListMenus();
    void OnIniChanged();
    void OnHelp();
    void OnMenuDoubleClick();

    // After IDOK: the hotlist file written.
    CString m_hotlistPath;

private:
    CString FieldText(int id) const;
    HotlistManagerDialog* m_manager;
    DECLARE_MESSAGE_MAP()
};

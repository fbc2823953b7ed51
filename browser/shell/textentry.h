// The browser's general text entry: a caption over one edit, OK and Cancel,
// and on template 221 a Help button. The caller reads m_text after IDOK.
#pragma once
#include "afxwin.h"
#include "textentryres.h"

class CTextEntryDlg : public CDialog {
public:
    // A null or empty caption is string 61232 ("Text Entry Dialog").
    CTextEntryDlg(CWnd* parent, LPCSTR caption, LPCSTR text, UINT templateId = IDD_TEXT_ENTRY_HELP,
                  DWORD helpContext = 0);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelp();

    CString m_caption;
    CString m_text;
    DWORD m_helpContext;

protected:
    DECLARE_MESSAGE_MAP()
};

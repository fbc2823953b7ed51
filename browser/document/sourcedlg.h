// The Document Source window: the kept source text of the page shown, with
// Save As, Copy and Select All; one per view, made on first use.
#pragma once
#include "afxwin.h"

class CWinvindeView;

class CSourceDlg : public CDialog {
public:
    explicit CSourceDlg(CWinvindeView* view);
    // Made hidden; TRUE when the window exists.
    BOOL CreateHidden();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // The text the window shows: the page's kept source, or the two
    // explanation strings when there is none.
    static CString SourceText();
    // Writes m_source into `path`: FALSE when it cannot be created or written.
    BOOL WriteSource(LPCSTR path);

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnSaveAs();
    void OnCopy();
    void OnSelectAll();
    void OnHelp();

    CString m_source;

private:
    CWinvindeView* m_view;
    DECLARE_MESSAGE_MAP()
};

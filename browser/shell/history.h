// The browser's two histories: the URL history of the title and URL bars'
// drop-down lists, kept across runs in [FIFO], and the Window History
// window that lists the frame's window history of this run.
#pragma once
#include "afxwin.h"

class CMainFrame;

// Entries the drop-down lists keep: [Main] Remember Last (default 5).
int UrlHistory_rememberCount();
// Fills the two lists from [FIFO] "URL %d" and "Title %d", newest first.
void UrlHistory_load(HWND titles, HWND urls);
// Writes the lists back into [FIFO]; higher keys already there stay.
void UrlHistory_save(HWND titles, HWND urls);
// The page shown goes to the top of both lists (merged with an immediate
// repeat), which are cut to RememberCount; FALSE when there is no main
// frame, no address or a list is missing.
BOOL UrlHistory_noteVisit(LPCSTR title, LPCSTR address);
// The same on the lists given.
BOOL UrlHistory_noteVisitIn(HWND titles, HWND urls, LPCSTR title, LPCSTR address);

class CWindowHistoryDlg : public CDialog {
public:
    CWindowHistoryDlg();
    // Modeless and hidden; shown by the frame's History command.
    BOOL CreateHidden();

    BOOL OnInitDialog() override;
    void OnOK() override;      // Enter: the default button, Close
    void OnCancel() override;  // Escape hides as Close does

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnDoubleClick();
    void OnLoad();
    void OnClose();
    void OnHelp();

private:
    // The selected entry loaded through the view; TRUE when it is shown.
    BOOL LoadSelected();
    DECLARE_MESSAGE_MAP()
};

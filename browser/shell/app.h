// The browser's application object: start-up in its fixed order, the exit
// that undoes it, About and help, and the names of the temporary files
// deleted at exit.
#pragma once
#include "afxwin.h"

#include <string>

class CQorVindelApp : public CWinApp {
public:
    CQorVindelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Tab and Shift+Tab move between the fields of the page's forms.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The context Help opens while a dialog runs (0: none).
    void SetDialogHelpContext(DWORD context);
    // A file for an external viewer, deleted at exit.
    void RememberTempFile(LPCSTR name);

    void OnAbout();
    // The Print Margins dialog, its help context set meanwhile.
    void OnPrintMargins();
    void OnHelpContents();
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);

    // Each name preceded by '|'.
    CString m_tempFiles;
    DWORD m_helpContext = 0;

    // [Main] Timing Log: a file that gets one line per start-up milestone,
    // page laid out and exit step, each with the time it happened.
    void LogTiming(LPCSTR event, LPCSTR detail = nullptr);

private:
    std::string m_settingsFile;
    std::string m_timingLog;
    BOOL m_socketsStarted = FALSE;
    DECLARE_MESSAGE_MAP()
};

// The running application, or null.
CQorVindelApp* Browser_app();
// ".,*(" (string 25): characters the view looks for in an address.
extern char addressMarks[5];

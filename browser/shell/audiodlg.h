// The Audio Control window of a playing sound clip: Pause or Resume, and
// Stop, which the frame also calls when the clip has played.
#pragma once
#include "afxwin.h"

class CAudioControlDlg : public CDialog {
public:
    CAudioControlDlg();
    // Made hidden with the frame.
    BOOL CreateHidden(CWnd* frame);
    // A clip has started: the window shows with "Pause".
    void ShowPlaying();
    void OnPause();
    // Stops the clip, frees it and hides the window; a Stop while one runs does nothing.
    void OnStop();
    void OnCancel() override;
    void OnOK() override {}

    BOOL m_paused = FALSE;

private:
    BOOL m_stopping = FALSE;
    DECLARE_MESSAGE_MAP()
};

// The Audio Control window of a playing sound clip: Pause or Resume, and
// Stop, which the frame also calls when the clip has played.
#pragma once
#include "afxwin.h"

class CAudioControlDlg : public CDialog {
public:
    CAudioControlDlg();
    // The frame the window belongs to; the window itself is made, hidden,
    // when a clip first plays (every window made at start-up is a wait).
    void SetFrame(CWnd* frame) { m_frame = frame; }
    BOOL CreateHidden(CWnd* frame);
    // A clip has started: the window (made if need be) shows with "Pause".
    void ShowPlaying();
    void OnPause();
    // Stops the clip, frees it and hides the window; a Stop while one runs does nothing.
    void OnStop();
    void OnCancel() override;
    void OnOK() override {}

    BOOL m_paused = FALSE;

private:
    BOOL m_stopping = FALSE;
    CWnd* m_frame = nullptr;
    DECLARE_MESSAGE_MAP()
};

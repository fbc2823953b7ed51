// The Audio Control window.
#include "audiodlg.h"
#include "austream.h"
#include "dialogres.h"
#include "dialogs.h"

// Runs one modeless window that is hidden and shown again rather than made anew for each clip. The
// button names what the next click will do, and m_paused holds the state behind it; ShowPlaying
// resets both. Closing the window goes through OnCancel to OnStop, so it also ends the sound.
BEGIN_MESSAGE_MAP(CAudioControlDlg, CDialog)
    ON_BN_CLICKED(IDC_AUDIO_PAUSE, OnPause)
    ON_BN_CLICKED(IDC_AUDIO_STOP, OnStop)
END_MESSAGE_MAP()

CAudioControlDlg::CAudioControlDlg() : CDialog(IDD_AUDIO_CONTROL, nullptr) {}

BOOL CAudioControlDlg::CreateHidden(CWnd* frame)
{
    return Create(IDD_AUDIO_CONTROL, frame) && m_hWnd;
}

void CAudioControlDlg::ShowPlaying()
{
    m_paused = FALSE;
    if (!m_hWnd && m_frame && m_frame->m_hWnd)
        CreateHidden(m_frame);
    if (!m_hWnd)
        return;
    SetDlgItemText(IDC_AUDIO_PAUSE, "Pause");
    CenterDialog(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    ShowWindow(SW_SHOWNORMAL);
}

void CAudioControlDlg::OnPause()
{
    HWAVEOUT device = Sound_device();
    if (m_paused) {
        SetDlgItemText(IDC_AUDIO_PAUSE, "Pause");
        if (device)
            waveOutRestart(device);
    } else {
        SetDlgItemText(IDC_AUDIO_PAUSE, "Resume");
        if (device)
            waveOutPause(device);
    }
    // Flipped even when there is no device, because the button's text has changed in either case.
    m_paused = !m_paused;
}

void CAudioControlDlg::OnStop()
{
    // The device's reset reports the clip done, which comes back here.
    if (m_stopping)
        return;
    m_stopping = TRUE;
    Sound_stop();
    m_paused = FALSE;
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    m_stopping = FALSE;
}

void CAudioControlDlg::OnCancel()
{
    OnStop();
}

// The browser's only top-level window: the tool bar, the status bar, the
// title and URL bars, the search bar and the logo around the view; the
// window history with Back, Forward and the Window History window; kiosk
// mode; the position kept across runs; and the refusal to close while a
// transfer runs.
#pragma once
#include "afxwin.h"
#include "afxext.h"
#include "audiodlg.h"
#include "logo.h"

#include <cstdint>
#include <string>

class CWinvindeView;
class CWindowHistoryDlg;
class HotlistManagerDialog;

// The frame's window class, by which other programs and tests find it.
#define QORVDL_FRAME_CLASS "QORVindel"

class CSearchBar : public CDialogBar {
public:
    // Shows or hides the bar; TRUE when that changed what is seen.
    BOOL Show(BOOL show);
};

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnSetPreviewMode(BOOL bPreview, struct CPrintPreviewState* pState) override;
    // The caption is the program's name, never a document's title.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // The frame of the running program, or null.
    static CMainFrame* Main();
    CWinvindeView* ActiveView() const;

    void AddWindowHistory(LPCSTR address);
    void DropWindowHistory(LPCSTR address);
    // Before and after a network load of `address` (the view's step 10).
    void HistoryLoadStarts(LPCSTR address);
    void HistoryLoadEnded();
    static void ResetCaption(CWnd* window);
    void OnKioskMode();
    void LayoutBars();
    BOOL CanCloseNow();
    // The busy look of a load (bars, BUSY pane, logo).
    void ShowBusy(BOOL busy);
    // Pane 0 of the status bar; a text that follows the last one within
    // LOGO_REPAINT_MS waits on a timer, so a transfer's per-block texts
    // cost at most one repaint each interval.
    void SetStatusText(LPCSTR text);
    BOOL ShowSearchBar(BOOL show);
    CComboBox* TitleCombo();
    CComboBox* UrlCombo();

    // Window history: every address shown in this run, oldest first.
    CStringList m_history{10};
    CWindowHistoryDlg* m_historyDlg = nullptr;
    POSITION m_historyPos = nullptr;
    BOOL m_recordHistory = TRUE;
    RECT m_kioskRect = {};
    uint16_t m_toolbarStyle = 0;
    // Where LayoutBars last placed the two combo boxes, with their lists.
    RECT m_titleComboPlace = {}, m_urlComboPlace = {};
    CString m_lastFind;
    BOOL m_inPreview = FALSE;
    CToolBar m_toolBar;
    CStatusBar m_statusBar;
    CDialogBar m_titleBar;
    CDialogBar m_urlBar;
    // The Hotlists window once it has been needed; null before, or when it could not be made.
    HotlistManagerDialog* m_hotlistManager = nullptr;
    // The Hotlists window, made hidden the first time it is asked for.
    HotlistManagerDialog* HotlistManager();
    CLogoWnd m_logo;
    CSearchBar m_searchBar;
    BOOL m_kiosk = FALSE;
    CAudioControlDlg m_audioDlg;
    static BOOL KioskNoticeShown;

    // Status texts painted at once (for the benchmark and the tests).
    long m_statusPaints = 0;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnDestroy();
    void OnPaint();
    // The bars draw on the frame's background: it is the buttons' face.
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    void OnTimer(UINT_PTR nIDEvent);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnDropFiles(HDROP hDropInfo);
    void OnPaletteChanged(CWnd* pFocusWnd);
    // The Find dialog's notifications: Find Next goes to the view, the
    // dialog's end makes the view forget it.
    LRESULT OnFindReplace(WPARAM wParam, LPARAM lParam);
    // The wave device has played the clip.
    LRESULT OnWaveDone(WPARAM wParam, LPARAM lParam);
    void OnBack();
    void OnForward();
    void OnUpdateBack(CCmdUI* pCmdUI);
    void OnUpdateForward(CCmdUI* pCmdUI);
    void OnHistory();
    void OnCancelTask();
    void OnUpdateEnabled(CCmdUI* pCmdUI);
    void OnHttp09();
    void OnUpdateHttp09(CCmdUI* pCmdUI);
    void OnToolbarStyle();
    // The Configuration dialog, then the bars laid out and the page shown anew.
    void OnConfiguration();
    void OnKioskEscape();
    void OnCopy();
    void OnUpdateCopy(CCmdUI* pCmdUI);
    void OnEnter();
    void OnTitlePicked();
    void OnUrlPicked();
    void OnSearch();
    void OnUpdateDisk(CCmdUI* pCmdUI);
    // Help belongs to the application, which knows the context.
    void OnAppHelp();

    // Hotlists (hotlistframe.cpp): the menu bar is a fresh copy of the
    // frame's menu with a pop-up before Help for each hotlist on it.
    void BuildHotlistMenus();
    void RemoveHotlistMenus();
    void CreateHotlistManager();
    void DeleteHotlistManager();
    void OnHotlistCommand(UINT id);
    void OnHotlists();
    void OnAddToHotlist();
    void OnUpdateAddToHotlist(CCmdUI* pCmdUI);
    void OnMenuImport();

private:
    // The tool bar's button set of m_toolbarStyle.
    BOOL LoadButtons();
    void MoveInHistory(BOOL forward);
    void Picked(CComboBox* combo);
    void FlushStatus();
    void RepaintHistoryWindow();
    CString m_statusWaiting;
    BOOL m_statusTimer = FALSE;
    double m_lastStatusPaint = -1e9;
    BOOL m_historyPaused = FALSE;   // HistoryLoadStarts switched recording off
    POSITION m_positionBeforeAdd = nullptr;  // current before the last AddWindowHistory
    DECLARE_MESSAGE_MAP()
};

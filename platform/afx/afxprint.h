// Printing and print preview: the print dialog, what one print job carries
// from the view's preparation to its last page, and the preview window that
// shows the pages in the frame in place of the view.
#pragma once
#include "afxwin.h"
#include "afxdlgs.h"

// The print dialog; modal through the common-dialog procedure like the
// other common dialogs. The device names and mode it returns are freed with
// the object; a device context it returns is the caller's.
class CPrintDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    ~CPrintDialog() override;
    int DoModal() override;
    // The default printer without a dialog (PD_RETURNDEFAULT); FALSE when
    // there is none.
    BOOL GetDefaults();
    // A device context for the printer chosen, or null.
    HDC CreatePrinterDC();
    CString GetDeviceName() const;
    CString GetDriverName() const;
    CString GetPortName() const;
    BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    void FreeHandles();

    PRINTDLGA m_pd;

private:
    CString DevName(int which) const;
};

// One print job or preview, from OnPreparePrinting to OnEndPrinting.
struct CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = (WORD)nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = (WORD)nMaxPage; }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    // The pages the user asked for, or every page.
    UINT GetFromPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nFromPage : GetMinPage(); }
    UINT GetToPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nToPage : GetMaxPage(); }

    CPrintDialog* m_pPD;
    BOOL m_bDirect = FALSE;            // the default printer, no dialog
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;   // a page follows; the view clears it at the end
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CString m_strPageDesc;
    LPVOID m_lpUserData = nullptr;     // the view's own per-job data
    CRect m_rectDraw;                  // the page's printable area, logical units
    // Where StartDoc writes; empty: the printer itself. DoPreparePrinting
    // asks for it when the printer is a file port or the user chose
    // "Print to file" (Wine would otherwise ask with a dialog of its own).
    CString m_strOutputFile;
};

// What a frame keeps aside while it shows a print preview.
struct CPrintPreviewState {
    HMENU hMenu = nullptr;
    HACCEL hAccel = nullptr;
    CPtrList hiddenBars;     // HWNDs of the bars hidden for the preview
    BOOL (CALLBACK* lpfnCloseProc)(CFrameWnd* pFrameWnd) = nullptr;
    class CPreviewView* pPreview = nullptr;
};

// The close check of a frame in preview: closing ends the preview, the
// frame stays.
BOOL CALLBACK AfxPreviewCloseProc(CFrameWnd* pFrameWnd);

// The preview window: takes the main pane's place in the frame, renders
// each page by the view's own OnPrint into an enhanced metafile whose
// reference is the printer, and shows it scaled on a picture of the paper.
// Print, Next Page, Prev Page and Close along its top; Page Down, Page Up,
// Home, End and Escape do the same from the keyboard.
class CPreviewView : public CWnd {
    DECLARE_DYNAMIC(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    // Starts the preview of `view` in `frame` with a prepared job (the
    // object takes `info` and `printer`); FALSE when it could not.
    BOOL Start(CView* view, CFrameWnd* frame, CPrintInfo* info, CDC* printer);
    // Back to the view; the object goes with its window.
    void Close();
    // Closes the preview and prints through the view's own Print command.
    void Print();
    void ShowPage(UINT page);
    UINT CurrentPage() const { return m_nPage; }
    // The page as a metafile of the printer's printable area (the caller's).
    HENHMETAFILE RenderPage(UINT page);
    // The page shown fills `where` (device units of `dc`).
    void PlayPage(HDC dc, const RECT& where);

    CView* m_pPrintView = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    CPrintInfo* m_pInfo = nullptr;
    CDC* m_pPrinterDC = nullptr;
    CPrintPreviewState m_state;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }

private:
    void Layout();
    void UpdateControls();
    void Restore();

    UINT m_nPage = 1;
    HENHMETAFILE m_hPage = nullptr;
    HWND m_hPane = nullptr;      // the frame's main pane, hidden meanwhile
    HWND m_hButtons[4] = {};
    HWND m_hPageText = nullptr;
    BOOL m_bEnding = FALSE;    // the view is ending the job
    BOOL m_bClosing = FALSE;   // the frame is being given back
    DECLARE_MESSAGE_MAP()
};

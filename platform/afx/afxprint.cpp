// Printing: the print dialog, the job loop of a view, and print preview in
// the frame (pages rendered by the view's own OnPrint into metafiles).
#include "afximpl.h"
#include "afxprint.h"
#include "afxext.h"

#include <algorithm>
#include <cstring>

// Runs a view's pages to a printer or into an on-screen preview. OnFilePrint gets a printer DC
// through CPrintDialog, then drives OnPrepareDC and OnPrint page by page. OnFilePrintPreview
// prepares the same way but hands the CPrintInfo and printer DC to a heap-allocated CPreviewView,
// which records the current page as an enhanced metafile and scales it into its window. Meanwhile
// the preview stands in for the frame's main pane, and the frame's menu, accelerators and standard
// bars are parked in its state. Close puts them back and ends with the preview deleting itself.
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPreviewView, CWnd)

// CPrintDialog

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    std::memset(&m_pd, 0, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
    m_pd.nFromPage = 1;
    m_pd.nToPage = 0xFFFF;
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
    FreeHandles();
}

void CPrintDialog::FreeHandles()
{
    if (m_pd.hDevMode)
        ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames)
        ::GlobalFree(m_pd.hDevNames);
    m_pd.hDevMode = nullptr;
    m_pd.hDevNames = nullptr;
}

int CPrintDialog::DoModal()
{
    m_pd.hwndOwner = OwnerHwnd();
    return AfxRunCommonDialog(afxPrintDlg, &m_pd) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults()
{
    // The dialog fills the handles only when it is given none.
    FreeHandles();
    DWORD flags = m_pd.Flags;
    m_pd.hwndOwner = OwnerHwnd();
    // PD_RETURNDEFAULT fetches the default printer without showing a dialog. Of the caller's flags
    // only PD_RETURNDC is passed on; the rest come back afterwards for a later DoModal.
    m_pd.Flags = (flags & PD_RETURNDC) | PD_RETURNDEFAULT;
    BOOL ok = AfxRunCommonDialog(afxPrintDlg, &m_pd);
    m_pd.Flags = flags & ~PD_RETURNDEFAULT;
    return ok;
}

CString CPrintDialog::DevName(int which) const
{
    CString name;
    if (!m_pd.hDevNames)
        return name;
    auto* names = (const DEVNAMES*)::GlobalLock(m_pd.hDevNames);
    if (!names)
        return name;
    SIZE_T size = ::GlobalSize(m_pd.hDevNames);
    WORD offset = which == 0 ? names->wDeviceOffset : which == 1 ? names->wDriverOffset : names->wOutputOffset;
    // DEVNAMES offsets count characters from the start of the block, which are bytes for this ANSI
    // text. An offset past the block gives an empty name, and the length is capped at the room
    // left in case the terminator is missing.
    if (offset < size) {
        const char* text = (const char*)names + offset;
        size_t room = size - offset;
        name = CString(text, (int)strnlen(text, room));
    }
    ::GlobalUnlock(m_pd.hDevNames);
    return name;
}

CString CPrintDialog::GetDeviceName() const { return DevName(0); }
CString CPrintDialog::GetDriverName() const { return DevName(1); }
CString CPrintDialog::GetPortName() const { return DevName(2); }

HDC CPrintDialog::CreatePrinterDC()
{
    CString device = GetDeviceName();
    if (device.IsEmpty())
        return nullptr;
    const DEVMODEA* mode = m_pd.hDevMode ? (const DEVMODEA*)::GlobalLock(m_pd.hDevMode) : nullptr;
    CString driver = GetDriverName();
    CString port = GetPortName();
    HDC dc = ::CreateDCA(driver.IsEmpty() ? nullptr : (LPCSTR)driver, device, port.IsEmpty() ? nullptr : (LPCSTR)port,
                         mode);
    if (mode)
        ::GlobalUnlock(m_pd.hDevMode);
    return dc;
}

// CPrintInfo

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) {}

CPrintInfo::~CPrintInfo()
{
    // A DC is still here only if no job took it over: OnFilePrint and OnFilePrintPreview null the
    // field once their own CDC holds the handle.
    if (m_pPD->m_pd.hDC)
        ::DeleteDC(m_pPD->m_pd.hDC);
    delete m_pPD;
}

// The view's side of a job

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo)
{
    if (pInfo && pInfo->m_nCurPage > pInfo->GetMaxPage())
        pInfo->m_bContinuePrinting = FALSE;
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CPrintDialog* dialog = pInfo->m_pPD;
    if (dialog->m_pd.hDC) {
        ::DeleteDC(dialog->m_pd.hDC);
        dialog->m_pd.hDC = nullptr;
    }
    dialog->m_pd.Flags |= PD_RETURNDC;
    if (pInfo->m_bPreview || pInfo->m_bDirect) {
        if (!dialog->GetDefaults())
            return FALSE;
    } else if (dialog->DoModal() != IDOK) {
        return FALSE;
    }
    if (!dialog->m_pd.hDC)
        dialog->m_pd.hDC = dialog->CreatePrinterDC();
    if (!dialog->m_pd.hDC)
        return FALSE;
    if (pInfo->m_bPreview || !pInfo->m_strOutputFile.IsEmpty())
        return TRUE;
    if (dialog->PrintToFile() || dialog->GetPortName().CompareNoCase("FILE:") == 0) {
        CFileDialog file(FALSE, "prn", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                         "Printer Files (*.prn)|*.prn|PostScript Files (*.ps)|*.ps|All Files (*.*)|*.*||", this);
        file.m_ofn.lpstrTitle = "Print to File";
        if (file.DoModal() != IDOK || file.GetPathName().IsEmpty()) {
            ::DeleteDC(dialog->m_pd.hDC);
            dialog->m_pd.hDC = nullptr;
            return FALSE;
        }
        pInfo->m_strOutputFile = file.GetPathName();
    }
    return TRUE;
}

namespace {

// The printable area of the page in the DC's logical units.
CRect printableArea(CDC* dc)
{
    CRect area(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    // The conversion uses the map mode set by OnPrepareDC, so this has to run after it. With a y
    // axis pointing up the bottom comes out negative, and NormalizeRect then swaps it with the
    // top.
    dc->DPtoLP(&area);
    area.NormalizeRect();
    return area;
}

CString jobName(CView* view)
{
    CString name;
    if (CDocument* doc = view->GetDocument())
        name = doc->GetTitle();
    if (name.IsEmpty())
        if (CWnd* main = AfxGetMainWnd())
            main->GetWindowText(name);
    if (name.IsEmpty())
        name = AfxGetAppName();
    return name;
}

} // namespace

// Once OnBeginPrinting has run, every path below reaches OnEndPrinting and then DeleteDC, also
// after a refused StartDoc or with an empty page range.
void CView::OnFilePrint()
{
    CPrintInfo info;
    if (!OnPreparePrinting(&info))
        return;
    CDC dc;
    dc.Attach(info.m_pPD->m_pd.hDC);
    info.m_pPD->m_pd.hDC = nullptr;   // the job's own from now on
    dc.m_bPrinting = TRUE;

    OnBeginPrinting(&dc, &info);
    UINT first = std::max(info.GetFromPage(), info.GetMinPage());
    // The requested range is cut to the view's. Pages 3 to 20 of a document with 1 to 10 print as
    // 3 to 10; a request for 12 to 15 gives first 12 and last 10, so nothing is printed.
    UINT last = std::min(info.GetToPage(), info.GetMaxPage());
    if (info.m_bContinuePrinting && first <= last) {
        CString name = jobName(this);
        DOCINFOA doc = {};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = name;
        doc.lpszOutput = info.m_strOutputFile.IsEmpty() ? nullptr : (LPCSTR)info.m_strOutputFile;
        if (dc.StartDoc(&doc) <= 0) {
            AfxMessageBox("The print job could not be started.", MB_OK | MB_ICONEXCLAMATION);
        } else {
            BOOL failed = FALSE;
            for (info.m_nCurPage = first; info.m_nCurPage <= last; ++info.m_nCurPage) {
                OnPrepareDC(&dc, &info);
                // Tested before StartPage, so a view that finds in OnPrepareDC that no page is
                // left does not eject a blank sheet. The test after EndPage serves a view that
                // clears the flag in OnPrint; that page is still completed.
                if (!info.m_bContinuePrinting)
                    break;
                if (dc.StartPage() <= 0) {
                    failed = TRUE;
                    break;
                }
                info.m_rectDraw = printableArea(&dc);
                OnPrint(&dc, &info);
                if (dc.EndPage() <= 0) {
                    failed = TRUE;
                    break;
                }
                if (!info.m_bContinuePrinting)
                    break;
            }
            if (failed) {
                dc.AbortDoc();
                AfxMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
            } else {
                dc.EndDoc();
            }
        }
    }
    OnEndPrinting(&dc, &info);
    dc.DeleteDC();
}

void CView::OnFilePrintPreview()
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame || frame->InPrintPreview())
        return;
    // On the heap because the preview outlives this call. Until Start succeeds, info and the
    // printer CDC belong to this function, and each early exit below frees what exists by then.
    auto* info = new CPrintInfo;
    info->m_bPreview = TRUE;
    if (!OnPreparePrinting(info)) {
        delete info;
        return;
    }
    auto* printer = new CDC;
    printer->Attach(info->m_pPD->m_pd.hDC);
    info->m_pPD->m_pd.hDC = nullptr;
    printer->m_bPrinting = TRUE;
    OnBeginPrinting(printer, info);
    if (!info->m_bContinuePrinting || info->GetMaxPage() < info->GetMinPage()) {
        OnEndPrinting(printer, info);
        printer->DeleteDC();
        delete printer;
        delete info;
        return;
    }
    auto* preview = new CPreviewView;
    if (!preview->Start(this, frame, info, printer)) {
        // Start gave the job back untouched; the window, if any, is gone.
        OnEndPrinting(printer, info);
        printer->DeleteDC();
        delete printer;
        delete info;
        if (!preview->m_hWnd)
            delete preview;
    }
}

// OnEndPrinting has to come first, while the DC and the info still exist: Close, called again from
// here, destroys the preview and both of them with it. None of the three pointers may be used
// afterwards.
void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CPreviewView* pView)
{
    OnEndPrinting(pDC, pInfo);
    pView->Close();
}

// The frame in preview

BOOL CALLBACK AfxPreviewCloseProc(CFrameWnd* pFrameWnd)
{
    // The state is a member of the preview object and is gone once Close has finished, so it is
    // not touched after that call.
    CPrintPreviewState* state = pFrameWnd->m_pPreviewState;
    if (state && state->pPreview)
        state->pPreview->Close();
    return FALSE;
}

void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState)
{
    if (bPreview) {
        pState->hMenu = ::GetMenu(m_hWnd);
        ::SetMenu(m_hWnd, nullptr);
        pState->hAccel = m_hAccelTable;
        m_hAccelTable = nullptr;
        // The standard bars go; the status bar and the program's own bars stay.
        pState->hiddenBars.RemoveAll();
        for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
            auto* bar = (CControlBar*)m_listControlBars.GetNext(pos);
            // Bars that are already hidden stay out of the list, so leaving the preview does not
            // reveal one that was switched off before.
            if (!bar->m_hWnd || !bar->IsVisible())
                continue;
            UINT id = (UINT)bar->GetDlgCtrlID();
            if (id < AFX_IDW_TOOLBAR || id > AFX_IDW_TOOLBAR + 31 || id == AFX_IDW_STATUS_BAR)
                continue;
            bar->ShowWindow(SW_HIDE);
            pState->hiddenBars.AddTail(bar->m_hWnd);
        }
        pState->lpfnCloseProc = m_lpfnCloseProc;
        m_lpfnCloseProc = AfxPreviewCloseProc;
        m_pPreviewState = pState;
    } else {
        // The state is part of the CPreviewView, so the frame must drop the pointer before that
        // object dies; Restore runs this ahead of DestroyWindow.
        m_pPreviewState = nullptr;
        m_lpfnCloseProc = pState->lpfnCloseProc;
        m_hAccelTable = pState->hAccel;
        pState->hAccel = nullptr;
        for (POSITION pos = pState->hiddenBars.GetHeadPosition(); pos;) {
            HWND bar = (HWND)pState->hiddenBars.GetNext(pos);
            if (::IsWindow(bar))
                ::ShowWindow(bar, SW_SHOWNOACTIVATE);
        }
        pState->hiddenBars.RemoveAll();
        if (pState->hMenu && ::IsMenu(pState->hMenu))
            ::SetMenu(m_hWnd, pState->hMenu);
        pState->hMenu = nullptr;
    }
    RecalcLayout();
}

// CPreviewView

BEGIN_MESSAGE_MAP(CPreviewView, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

const int kBarHeight = 32;       // the row of buttons
const int kButtonWidth = 84;
const int kButtonHeight = 24;
const int kGap = 6;

struct ButtonDef {
    UINT id;
    LPCSTR text;
};
// UpdateControls reaches the Next and Prev buttons as m_hButtons[1] and [2], so their positions in
// this table must not change.
const ButtonDef kButtons[4] = {
    {AFX_ID_PREVIEW_PRINT, "Print..."},
    {AFX_ID_PREVIEW_NEXT, "Next Page"},
    {AFX_ID_PREVIEW_PREV, "Prev Page"},
    {AFX_ID_PREVIEW_CLOSE, "Close"},
};

} // namespace

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView()
{
    if (m_hPage)
        ::DeleteEnhMetaFile(m_hPage);
    if (m_pPrinterDC) {
        m_pPrinterDC->DeleteDC();
        delete m_pPrinterDC;
    }
    delete m_pInfo;
}

BOOL CPreviewView::Start(CView* view, CFrameWnd* frame, CPrintInfo* info, CDC* printer)
{
    m_pPrintView = view;
    m_pFrame = frame;
    m_hPane = ::GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST);
    LPCSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // Created without WS_VISIBLE, since OnPaint reads m_pPrinterDC, which is set only further
    // down. The id stays 0 until the old pane has given up AFX_IDW_PANE_FIRST.
    if (!CreateEx(0, cls, "Print Preview", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, frame->m_hWnd, nullptr))
        return FALSE;
    HFONT font = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    for (int i = 0; i < 4; ++i) {
        m_hButtons[i] = ::CreateWindowA("BUTTON", kButtons[i].text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                                        m_hWnd, (HMENU)(UINT_PTR)kButtons[i].id, nullptr, nullptr);
        ::SendMessageA(m_hButtons[i], WM_SETFONT, (WPARAM)font, FALSE);
    }
    m_hPageText = ::CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 0, m_hWnd,
                                  (HMENU)(UINT_PTR)AFX_ID_PREVIEW_PAGE, nullptr, nullptr);
    ::SendMessageA(m_hPageText, WM_SETFONT, (WPARAM)font, FALSE);

    // From here on the job is this window's.
    m_pInfo = info;
    m_pPrinterDC = printer;
    m_state.pPreview = this;
    frame->OnSetPreviewMode(TRUE, &m_state);
    // The preview takes the main pane's place and its id, so that the
    // frame's layout sizes it.
    if (m_hPane) {
        ::ShowWindow(m_hPane, SW_HIDE);
        ::SetWindowLongPtrA(m_hPane, GWLP_ID, AFX_IDW_PANE_LAST);
    }
    SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    // OnSetPreviewMode has already laid out the frame, but with the old pane still under
    // AFX_IDW_PANE_FIRST; this second pass gives the preview its size.
    frame->RecalcLayout();
    m_nPage = std::max<UINT>(info->GetMinPage(), 1);
    ShowPage(m_nPage);
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
}

void CPreviewView::Restore()
{
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    CFrameWnd* frame = m_pFrame;
    // The ids are swapped back first, because OnSetPreviewMode ends in RecalcLayout, which must
    // find the old pane under AFX_IDW_PANE_FIRST again.
    SetDlgCtrlID(0);
    if (m_hPane && ::IsWindow(m_hPane)) {
        ::SetWindowLongPtrA(m_hPane, GWLP_ID, AFX_IDW_PANE_FIRST);
        ::ShowWindow(m_hPane, SW_SHOW);
    }
    frame->OnSetPreviewMode(FALSE, &m_state);
    if (m_pPrintView && m_pPrintView->m_hWnd)
        m_pPrintView->SetFocus();
}

// Usually runs nested. The outer call sets m_bEnding and calls OnEndPrintPreview; the view ends
// the job and calls Close again, which skips that block, restores the frame and destroys the
// window, deleting the object. m_bClosing, set by Restore, turns away further calls during the
// teardown.
void CPreviewView::Close()
{
    if (m_bClosing)
        return;
    if (m_pPrintView && !m_bEnding) {
        // The view ends the job and calls Close again, which then goes on;
        // a view that does not is closed here.
        m_bEnding = TRUE;
        HWND self = m_hWnd;
        m_pPrintView->OnEndPrintPreview(m_pPrinterDC, m_pInfo, CPoint(0, 0), this);
        // self was copied beforehand because this object may be freed by now. IsWindow alone is
        // not enough, as Windows can reuse a handle; the permanent map must still tie it to this
        // object.
        if (!::IsWindow(self) || CWnd::FromHandlePermanent(self) != this)
            return;   // closed, and this object gone
    }
    Restore();
    DestroyWindow();
}

void CPreviewView::Print()
{
    // Close deletes this object, so the view's handle is taken first and only locals are used
    // after it. The print command then starts a job of its own, with the frame already restored.
    HWND view = m_pPrintView ? m_pPrintView->m_hWnd : nullptr;
    Close();
    if (view && ::IsWindow(view))
        ::SendMessageA(view, WM_COMMAND, ID_FILE_PRINT, 0);
}

// The window's last call makes the object free itself, so it must come from new, and callers of
// Close or Print must not touch members afterwards.
void CPreviewView::PostNcDestroy()
{
    delete this;
}

HENHMETAFILE CPreviewView::RenderPage(UINT page)
{
    HDC printer = m_pPrinterDC->m_hDC;
    int width = ::GetDeviceCaps(printer, HORZRES);
    int height = ::GetDeviceCaps(printer, VERTRES);
    // Kept at 1 or more because MulDiv divides by it. A width of 4800 pixels at 600 dpi gives 4800
    // * 2540 / 600 = 20320, which is 203.2 mm.
    int dpiX = std::max(::GetDeviceCaps(printer, LOGPIXELSX), 1);
    int dpiY = std::max(::GetDeviceCaps(printer, LOGPIXELSY), 1);
    // The metafile's frame is the printable area, in hundredths of a millimetre.
    RECT frame = {0, 0, ::MulDiv(width, 2540, dpiX), ::MulDiv(height, 2540, dpiY)};
    HDC recording = ::CreateEnhMetaFileA(printer, nullptr, &frame, nullptr);
    if (!recording)
        return nullptr;
    CDC dc;
    dc.Attach(recording);
    dc.m_bPrinting = TRUE;
    m_pInfo->m_nCurPage = page;
    // OnPrepareDC may have cleared the flag for an earlier page; left so, later pages would come
    // out without their OnPrint output.
    m_pInfo->m_bContinuePrinting = TRUE;
    m_pPrintView->OnPrepareDC(&dc, m_pInfo);
    if (m_pInfo->m_bContinuePrinting) {
        m_pInfo->m_rectDraw = printableArea(&dc);
        m_pPrintView->OnPrint(&dc, m_pInfo);
    }
    // Detached so that the destructor of dc does not delete a handle that CloseEnhMetaFile
    // consumes.
    dc.Detach();
    return ::CloseEnhMetaFile(recording);
}

namespace {

struct Playing {
    HDC printer;
};

// Wine's playback sets a metric map mode (MM_LOENGLISH and the like) with
// the extents of the DC it plays on, not of the metafile's printer, which
// shrinks a printed page to a third on screen. Each such mode is played as
// MM_ANISOTROPIC with the extents the printer itself gives that mode.
int CALLBACK playRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM data)
{
    auto* p = (Playing*)data;
    if (record->iType == EMR_SETMAPMODE) {
        int mode = (int)((const EMRSETMAPMODE*)record)->iMode;
        if (mode >= MM_LOMETRIC && mode <= MM_TWIPS) {
            // The mode is set on the printer DC just to read its extents, then undone, because the
            // same DC is the reference for recording later pages.
            int saved = ::SaveDC(p->printer);
            ::SetMapMode(p->printer, mode);
            SIZE window, viewport;
            ::GetWindowExtEx(p->printer, &window);
            ::GetViewportExtEx(p->printer, &viewport);
            ::RestoreDC(p->printer, saved);
            // This record has to be played first: extents are ignored while a fixed-unit mode is
            // in force.
            EMRSETMAPMODE anisotropic = {{EMR_SETMAPMODE, sizeof(EMRSETMAPMODE)}, MM_ANISOTROPIC};
            EMRSETWINDOWEXTEX windowExt = {{EMR_SETWINDOWEXTEX, sizeof(EMRSETWINDOWEXTEX)}, window};
            EMRSETVIEWPORTEXTEX viewportExt = {{EMR_SETVIEWPORTEXTEX, sizeof(EMRSETVIEWPORTEXTEX)}, viewport};
            ::PlayEnhMetaFileRecord(dc, table, (const ENHMETARECORD*)&anisotropic, objects);
            ::PlayEnhMetaFileRecord(dc, table, (const ENHMETARECORD*)&windowExt, objects);
            ::PlayEnhMetaFileRecord(dc, table, (const ENHMETARECORD*)&viewportExt, objects);
            // Nonzero continues the enumeration. The recorded mode itself is not played, as it
            // would replace MM_ANISOTROPIC again.
            return 1;
        }
    }
    ::PlayEnhMetaFileRecord(dc, table, record, objects);
    return 1;
}

} // namespace

void CPreviewView::PlayPage(HDC dc, const RECT& where)
{
    Playing playing = {m_pPrinterDC->m_hDC};
    ::EnumEnhMetaFile(dc, m_hPage, playRecord, &playing, &where);
}

void CPreviewView::ShowPage(UINT page)
{
    // std::clamp needs an upper bound not below the lower one, so a maximum under the minimum is
    // raised to it. With pages 1 to 5 and page 5 shown, asking for 6 gives 5 and returns without
    // rendering again.
    UINT last = std::max(m_pInfo->GetMaxPage(), m_pInfo->GetMinPage());
    page = std::clamp(page, m_pInfo->GetMinPage(), last);
    if (m_hPage && page == m_nPage)
        return;
    if (m_hPage)
        ::DeleteEnhMetaFile(m_hPage);
    m_nPage = page;
    m_hPage = RenderPage(page);
    // Comes after RenderPage, because the view receives the CPrintInfo there and can correct the
    // maximum page while rendering.
    UpdateControls();
    Invalidate(FALSE);
}

void CPreviewView::UpdateControls()
{
    UINT last = m_pInfo->GetMaxPage();
    char text[64];
    wsprintfA(text, "Page %u of %u", m_nPage, last);
    ::SetWindowTextA(m_hPageText, text);
    ::EnableWindow(m_hButtons[1], m_nPage < last);
    ::EnableWindow(m_hButtons[2], m_nPage > m_pInfo->GetMinPage());
}

void CPreviewView::Layout()
{
    // y is (32 - 24) / 2 = 4 and the buttons start at x = 6, 96, 186 and 276. The loop leaves x at
    // 366, so the page text begins at 372.
    int x = kGap;
    int y = (kBarHeight - kButtonHeight) / 2;
    for (HWND button : m_hButtons) {
        ::MoveWindow(button, x, y, kButtonWidth, kButtonHeight, TRUE);
        x += kButtonWidth + kGap;
    }
    ::MoveWindow(m_hPageText, x + kGap, y, 160, kButtonHeight, TRUE);
}

void CPreviewView::OnSize(UINT, int, int)
{
    Layout();
    Invalidate(FALSE);
}

BOOL CPreviewView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    switch (id) {
    case AFX_ID_PREVIEW_NEXT:
        ShowPage(m_nPage + 1);
        break;
    case AFX_ID_PREVIEW_PREV:
        // m_nPage is unsigned: 0 - 1 would wrap to a huge number, which ShowPage would clamp to
        // the last page.
        ShowPage(m_nPage > 1 ? m_nPage - 1 : 1);
        break;
    case AFX_ID_PREVIEW_CLOSE:
        Close();   // this object is gone now
        return TRUE;
    case AFX_ID_PREVIEW_PRINT:
        Print();
        return TRUE;
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
    // Keys go to the preview again after a click on a button.
    SetFocus();
    return TRUE;
}

void CPreviewView::OnKeyDown(UINT nChar, UINT, UINT)
{
    switch (nChar) {
    case VK_NEXT:
    case VK_RIGHT:
    case VK_DOWN:
        ShowPage(m_nPage + 1);
        break;
    case VK_PRIOR:
    case VK_LEFT:
    case VK_UP:
        ShowPage(m_nPage > 1 ? m_nPage - 1 : 1);
        break;
    case VK_HOME:
        ShowPage(m_pInfo->GetMinPage());
        break;
    case VK_END:
        ShowPage(m_pInfo->GetMaxPage());
        break;
    case VK_ESCAPE:
        Close();
        break;
    default:
        Default();
    }
}

void CPreviewView::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect bar(client.left, client.top, client.right, client.top + kBarHeight);
    ::FillRect(dc.m_hDC, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
    CRect area(client.left, bar.bottom, client.right, client.bottom);
    ::FillRect(dc.m_hDC, &area, ::GetSysColorBrush(COLOR_APPWORKSPACE));

    HDC printer = m_pPrinterDC->m_hDC;
    int paperW = ::GetDeviceCaps(printer, PHYSICALWIDTH);
    int paperH = ::GetDeviceCaps(printer, PHYSICALHEIGHT);
    int width = ::GetDeviceCaps(printer, HORZRES);
    int height = ::GetDeviceCaps(printer, VERTRES);
    if (paperW < width || paperH < height) {
        paperW = width;   // a device that knows no paper: its printable area
        paperH = height;
    }
    int offsetX = paperW > width ? ::GetDeviceCaps(printer, PHYSICALOFFSETX) : 0;
    int offsetY = paperH > height ? ::GetDeviceCaps(printer, PHYSICALOFFSETY) : 0;
    const int margin = 12;
    int roomW = area.Width() - 2 * margin;
    int roomH = area.Height() - 2 * margin;
    // A window smaller than the margins would give a negative scale below, and a paper size of 0
    // would divide by zero.
    if (roomW <= 0 || roomH <= 0 || paperW <= 0 || paperH <= 0)
        return;
    // The paper as large as the window allows, in its own proportions.
    double scale = std::min((double)roomW / paperW, (double)roomH / paperH);
    // Paper of 5100 x 6600 pixels in a room of 1000 x 660 gets the scale min(0.196, 0.1) = 0.1 and
    // becomes 510 x 660. In an area 1024 wide and 684 high that starts at y = 32, it is centred at
    // left 257, top 44.
    int w = (int)(paperW * scale), h = (int)(paperH * scale);
    CRect paper(area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2, 0, 0);
    paper.right = paper.left + w;
    paper.bottom = paper.top + h;
    CRect shadow = paper;
    shadow.OffsetRect(4, 4);
    ::FillRect(dc.m_hDC, &shadow, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    ::FillRect(dc.m_hDC, &paper, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::FrameRect(dc.m_hDC, &paper, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    if (m_hPage) {
        // The metafile covers the printable area, not the whole sheet, so the scaled offsets place
        // it. At scale 0.1 an offset of 150 and a width of 4800 put it 15 pixels in from the left
        // and 480 wide.
        RECT printable = {paper.left + (int)(offsetX * scale), paper.top + (int)(offsetY * scale), 0, 0};
        printable.right = printable.left + (int)(width * scale);
        printable.bottom = printable.top + (int)(height * scale);
        // The clip keeps page output inside the paper's frame line and off the button row;
        // RestoreDC undoes it together with the stretch mode.
        int saved = ::SaveDC(dc.m_hDC);
        ::IntersectClipRect(dc.m_hDC, paper.left + 1, paper.top + 1, paper.right - 1, paper.bottom - 1);
        ::SetStretchBltMode(dc.m_hDC, HALFTONE);
        PlayPage(dc.m_hDC, printable);
        ::RestoreDC(dc.m_hDC, saved);
    }
}

// The print loop and print preview of a small program on the library,
// printing to the test prefix's PostScript printer and read back as text.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "afxext.h"
#include "afxprint.h"
#include "qortest.h"
#include "sample_res.h"

#include <string>
#include <vector>

namespace {

// Ordered log shared by the view, the frame and the close check. It is global because the library
// creates view and frame from their run-time classes, leaving no constructor to hand a recorder
// to. Tests compare it exactly, so they clear it before a new phase, and a new entry anywhere
// changes their expectations.
std::vector<std::string> g_calls;   // what the job asked of the view

class PrintApp : public CWinApp {
public:
    PrintApp() : CWinApp("Printing") {}
};

class PrintDoc : public CDocument {
    // The document template creates the document from its run-time class, which needs this macro.
    DECLARE_DYNCREATE(PrintDoc)
};
IMPLEMENT_DYNCREATE(PrintDoc, CDocument)

// Prints `pages` pages, each saying which it is; ends the job at once when
// `refuse` is set, as a view whose margins were cancelled does.
class PrintView : public CView {
    DECLARE_DYNCREATE(PrintView)
public:
    // CView requires this override. It stays empty because OnPrint below draws the page itself and
    // does not call the base.
    void OnDraw(CDC*) override {}
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        g_calls.push_back("prepare");
        // Must be set before DoPreparePrinting, which settles where the output goes. When
        // outputFile is empty the view names no file, and the file dialog may be asked for one.
        pInfo->m_strOutputFile = outputFile.c_str();
        // A FALSE result, from a cancelled dialog, ends the job here: neither OnBeginPrinting nor
        // OnEndPrinting is called.
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override
    {
        g_calls.push_back("begin");
        // The last page also limits a range asked for in the dialog: with 3 pages, a request for 2
        // to 9 stops after page 3.
        pInfo->SetMaxPage(pages);
        // Clearing the flag stops the job before its first page. OnEndPrinting is still called, so
        // whatever a view sets up here can be released there.
        if (refuse)
            pInfo->m_bContinuePrinting = FALSE;
        // Kept for comparison with seenWidth, which OnPrint takes from the device it draws on. In
        // a preview the two must agree although the drawing goes to the screen.
        printerWidth = pDC->GetDeviceCaps(HORZRES);
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        g_calls.push_back("page " + std::to_string(pInfo->m_nCurPage));
        seenWidth = pDC->GetDeviceCaps(HORZRES);
        seenPrinting = pDC->IsPrinting();
        // Units are hundredths of an inch and y grows upwards, so (100, -100) is one inch from the
        // left and one inch down. A positive y would put the text off the page.
        pDC->SetMapMode(MM_LOENGLISH);
        std::string text = "This is page " + std::to_string(pInfo->m_nCurPage);
        pDC->TextOut(100, -100, text.c_str(), (int)text.size());
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { g_calls.push_back("end"); }
    void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CPreviewView* pView) override
    {
        // Logged before the base call, since that call ends the preview and leads to the "end" and
        // "preview off" entries.
        g_calls.push_back("end preview");
        CView::OnEndPrintPreview(pDC, pInfo, point, pView);
    }
    // Only logs, so choosing Print in the preview can be observed without a second job starting.
    void OnPrintCommand() { g_calls.push_back("print command"); }

    std::string outputFile;
    UINT pages = 3;
    bool refuse = false;
    int printerWidth = 0;
    int seenWidth = 0;
    BOOL seenPrinting = FALSE;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PrintView, CView)
BEGIN_MESSAGE_MAP(PrintView, CView)
    ON_COMMAND(ID_FILE_PRINT, OnPrintCommand)
END_MESSAGE_MAP()

const UINT kButtons[] = {ID_SAMPLE_APPONLY};
const UINT kIndicators[] = {ID_SEPARATOR};

// Returning FALSE vetoes the close, so the frame survives a WM_CLOSE and the test can go on using
// it.
BOOL CALLBACK refuseToClose(CFrameWnd*)
{
    g_calls.push_back("close check");
    return FALSE;
}

class PrintFrame : public CFrameWnd {
    DECLARE_DYNCREATE(PrintFrame)
public:
    // The base class runs first, as it creates the view inside the frame. A result of -1 makes the
    // creation of the window fail, which SetUp then notices as a missing frame.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!toolBar.Create(this) || !toolBar.LoadBitmap(IDB_BUTTONS))
            return -1;
        toolBar.SetButtons(kButtons, 1);
        if (!statusBar.Create(this) || !statusBar.SetIndicators(kIndicators, 1))
            return -1;
        if (!urlBar.Create(this, IDD_URLBAR, CBRS_TOP | WS_VISIBLE, IDD_URLBAR))
            return -1;
        // A preview puts its own close check here for as long as it lasts, so the tests can verify
        // that this one comes back.
        m_lpfnCloseProc = refuseToClose;
        return 0;
    }
    void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override
    {
        // Logged before the base switches the mode, so "preview on" precedes the first page and
        // "preview off" comes last.
        g_calls.push_back(bPreview ? "preview on" : "preview off");
        CFrameWnd::OnSetPreviewMode(bPreview, pState);
    }
    CToolBar toolBar;
    CStatusBar statusBar;
    CDialogBar urlBar;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PrintFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(PrintFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

// The print dialog answered as a person choosing the default printer (and
// pages, when set); the file dialog with `file`.
struct Answers {
    // Affects only requests that would show a dialog. A request for the default printer shows
    // none, so there is nothing to cancel.
    bool cancelPrint = false;
    bool cancelFile = false;
    bool printToFile = false;
    // A from of 0 means that no page range is chosen, and to is then ignored.
    WORD from = 0, to = 0;
    std::string file;
    // Counts the silent requests for the default printer too, which is how a preview arrives at 1.
    int printDialogs = 0;
    int fileDialogs = 0;
    // The handles given out with the last answer, kept so a test can check that the job freed
    // them.
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
};

// Stands in for the system dialogs. The context is the Answers object registered in SetUp; a
// return of FALSE means cancelled, which is also the answer to any other kind of dialog.
BOOL answer(void* context, AfxCommonDialogKind kind, void* p)
{
    auto* a = (Answers*)context;
    if (kind == afxPrintDlg) {
        auto* pd = (PRINTDLGA*)p;
        EXPECT_EQ(pd->lStructSize, sizeof(PRINTDLGA));
        ++a->printDialogs;
        if (a->cancelPrint && !(pd->Flags & PD_RETURNDEFAULT))
            return FALSE;
        DWORD asked = pd->Flags;
        // With this flag PrintDlgA fills in the default printer's handles without opening a
        // window. The caller's flags are put back afterwards without it, so the result looks like
        // that of a dialog the user confirmed.
        pd->Flags |= PD_RETURNDEFAULT;
        BOOL ok = PrintDlgA(pd);
        pd->Flags = asked & ~PD_RETURNDEFAULT;
        if (a->printToFile)
            pd->Flags |= PD_PRINTTOFILE;
        if (a->from) {
            // The page numbers count only together with this flag; without it the job would print
            // the whole document.
            pd->Flags |= PD_PAGENUMS;
            pd->nFromPage = a->from;
            pd->nToPage = a->to;
        }
        a->devMode = pd->hDevMode;
        a->devNames = pd->hDevNames;
        return ok;
    }
    if (kind == afxSaveFile) {
        ++a->fileDialogs;
        if (a->cancelFile)
            return FALSE;
        auto* ofn = (OPENFILENAMEA*)p;
        EXPECT_STREQ(ofn->lpstrTitle, "Print to File");
        // Copies at most nMaxFile characters including the terminator, so a long path is cut
        // instead of overrunning the caller's buffer.
        lstrcpynA(ofn->lpstrFile, a->file.c_str(), ofn->nMaxFile);
        return TRUE;
    }
    return FALSE;
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        app.m_hInstance = GetModuleHandleA(nullptr);
        // Shows the frame without activating it. The preview tests need it shown because they
        // check which windows are visible.
        app.m_nCmdShow = SW_SHOWNOACTIVATE;
        auto* tmpl = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(PrintDoc), RUNTIME_CLASS(PrintFrame),
                                            RUNTIME_CLASS(PrintView));
        // The application takes over the template, which is why it is not deleted here.
        app.AddDocTemplate(tmpl);
        // Creates document, frame and view through the template. The main window and the active
        // view exist only after this call.
        app.OnFileNew();
        frame = (PrintFrame*)app.m_pMainWnd;
        ASSERT_NE(frame, nullptr);
        view = (PrintView*)frame->GetActiveView();
        ASSERT_NE(view, nullptr);
        // Named after the running test, so no test finds output left by another.
        dir = qortest::FreshDir("afx-print-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        answers.file = dir + "chosen.prn";
        AfxSetCommonDialogProc(answer, &answers);
    }
    void TearDown() override
    {
        // The hook holds a pointer to answers, a member of this fixture, and must be removed
        // before the fixture goes away.
        AfxSetCommonDialogProc(nullptr, nullptr);
        // One test destroys the frame itself, so the main window may already be gone.
        if (app.m_pMainWnd)
            app.m_pMainWnd->DestroyWindow();
        MSG m;
        // Empties the queue, including any WM_QUIT posted as the main window went, so the next
        // test does not start with leftovers.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // Null whenever no preview is open. PageText and Enabled use the result unchecked, so they may
    // be called only during a preview.
    CPreviewView* Preview() { return frame->m_pPreviewState ? frame->m_pPreviewState->pPreview : nullptr; }
    std::string PageText()
    {
        char text[64] = "";
        GetDlgItemTextA(Preview()->m_hWnd, AFX_ID_PREVIEW_PAGE, text, sizeof text);
        return text;
    }
    bool Enabled(UINT id) { return IsWindowEnabled(GetDlgItem(Preview()->m_hWnd, id)) != FALSE; }

    PrintApp app;
    // Neither pointer is owned: frame and view belong to the library and go when the window is
    // destroyed.
    PrintFrame* frame = nullptr;
    PrintView* view = nullptr;
    Answers answers;
    std::string dir;
};

TEST_F(Printing, AJobPrintsEveryPageIntoItsFileAndFreesTheDialogsHandles)
{
    view->outputFile = dir + "job.ps";
    view->OnFilePrint();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"prepare", "begin", "page 1", "page 2", "page 3", "end"}));
    EXPECT_TRUE(view->seenPrinting);
    EXPECT_EQ(answers.printDialogs, 1);
    EXPECT_EQ(answers.fileDialogs, 0);   // the view named the file
    // The device names and mode went with the job.
    ASSERT_TRUE(answers.devMode && answers.devNames);
    // GlobalSize reports 0 for a handle that has been freed, which shows that the job released
    // what the dialog gave it.
    EXPECT_EQ(GlobalSize(answers.devMode), 0u);
    EXPECT_EQ(GlobalSize(answers.devNames), 0u);
    auto pages = qortest::PostScriptPages(view->outputFile);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(pages[i].find("This is page " + std::to_string(i + 1)), std::string::npos) << pages[i];
}

TEST_F(Printing, PagesAskedForArePrintedAndARangePastTheEndPrintsNothing)
{
    struct Case {
        WORD from, to;
        std::vector<std::string> printed;
        size_t filePages;
    } cases[] = {
        {2, 2, {"page 2"}, 1},
        {2, 9, {"page 2", "page 3"}, 2},
        {4, 4, {}, 0},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        answers.from = c.from;
        answers.to = c.to;
        // The range is part of the name, so a file from an earlier row cannot satisfy or spoil the
        // check for this one.
        view->outputFile = dir + "range" + std::to_string(c.from) + "-" + std::to_string(c.to) + ".ps";
        view->OnFilePrint();
        std::vector<std::string> printed;
        // Keeps only the page entries; searching backwards from position 0 tests whether the entry
        // starts with "page ".
        for (const std::string& call : g_calls)
            if (call.rfind("page ", 0) == 0)
                printed.push_back(call);
        EXPECT_EQ(printed, c.printed) << c.from << "-" << c.to;
        EXPECT_EQ(g_calls.back(), "end");
        if (c.filePages == 0)
            EXPECT_FALSE(Exists(view->outputFile)) << "no job was started";
        else
            EXPECT_EQ(qortest::PostScriptPages(view->outputFile).size(), c.filePages);
    }
}

TEST_F(Printing, CancelAndRefusalEndTheJobWithoutOutput)
{
    // The print dialog cancelled: nothing begins.
    answers.cancelPrint = true;
    view->outputFile = dir + "cancelled.ps";
    view->OnFilePrint();
    EXPECT_EQ(g_calls, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(Exists(view->outputFile));

    // The view ends the job when it begins: no page, no file, but its end.
    answers.cancelPrint = false;
    g_calls.clear();
    view->refuse = true;
    view->OnFilePrint();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"prepare", "begin", "end"}));
    EXPECT_FALSE(Exists(view->outputFile));
}

TEST_F(Printing, PrintToFileAsksForTheFileAndItsCancelPrintsNothing)
{
    // The printer is on the FILE: port, and the view names no file: the
    // user is asked, as with "Print to file" ticked.
    for (bool tick : {false, true}) {
        g_calls.clear();
        answers.printToFile = tick;
        answers.fileDialogs = 0;
        answers.file = dir + (tick ? "ticked.prn" : "port.prn");
        view->OnFilePrint();
        EXPECT_EQ(answers.fileDialogs, 1);
        EXPECT_EQ(qortest::PostScriptPages(answers.file).size(), 3u) << answers.file;
    }
    g_calls.clear();
    answers.cancelFile = true;
    answers.file = dir + "never.prn";
    view->OnFilePrint();
    // The file is asked for while the job is being prepared, so cancelling there stops it before
    // "begin".
    EXPECT_EQ(g_calls, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(Exists(answers.file));
}

TEST_F(Printing, PreviewTakesTheViewsPlaceAndGivesTheFrameBack)
{
    // The menu and the accelerator table are remembered so that the very same handles can be
    // expected once the preview is over.
    HMENU menu = GetMenu(frame->m_hWnd);
    ASSERT_TRUE(menu);
    HACCEL accel = frame->m_hAccelTable;
    view->OnFilePrintPreview();
    CPreviewView* preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(answers.printDialogs, 1);   // the default printer, asked without a dialog
    EXPECT_EQ(g_calls, (std::vector<std::string>{"prepare", "begin", "preview on", "page 1"}));
    // The preview in the view's place; the menu, accelerators and tool bar
    // kept aside, the status bar and the program's own bar shown.
    EXPECT_EQ(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST), preview->m_hWnd);
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_TRUE(preview->IsWindowVisible());
    EXPECT_EQ(GetMenu(frame->m_hWnd), nullptr);
    EXPECT_EQ(frame->m_hAccelTable, nullptr);
    EXPECT_FALSE(frame->toolBar.IsWindowVisible());
    EXPECT_TRUE(frame->statusBar.IsWindowVisible());
    EXPECT_TRUE(frame->urlBar.IsWindowVisible());
    CRect pane, client;
    // The window rectangle comes in screen coordinates and must be converted before it is compared
    // with the frame's client area.
    preview->GetWindowRect(&pane);
    frame->ScreenToClient(&pane);
    frame->GetClientRect(&client);
    EXPECT_GT(pane.Height(), client.Height() / 2);
    // The page was drawn on a device with the printer's metrics.
    EXPECT_TRUE(view->seenPrinting);
    EXPECT_EQ(view->seenWidth, view->printerWidth);

    EXPECT_EQ(PageText(), "Page 1 of 3");
    EXPECT_FALSE(Enabled(AFX_ID_PREVIEW_PREV));
    // The button goes from page 1 to 2 and the Page Down key from 2 to 3, so both ways of turning
    // pages are covered before the end of the document is checked.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    preview->SendMessage(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(PageText(), "Page 3 of 3");
    EXPECT_FALSE(Enabled(AFX_ID_PREVIEW_NEXT));
    EXPECT_TRUE(Enabled(AFX_ID_PREVIEW_PREV));
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
    EXPECT_EQ(PageText(), "Page 2 of 3");
    EXPECT_EQ(g_calls.back(), "page 2");

    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_FALSE(frame->InPrintPreview());
    // Looks at the last three entries only, because the log already holds the pages drawn while
    // the preview was open.
    std::vector<std::string> tail(g_calls.end() - 3, g_calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"end preview", "end", "preview off"}));
    EXPECT_EQ(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST), view->m_hWnd);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(GetMenu(frame->m_hWnd), menu);
    EXPECT_EQ(frame->m_hAccelTable, accel);
    EXPECT_TRUE(frame->toolBar.IsWindowVisible());
    EXPECT_EQ(frame->m_lpfnCloseProc, refuseToClose);
}

TEST_F(Printing, ClosingTheFrameInPreviewEndsThePreviewOnly)
{
    view->OnFilePrintPreview();
    ASSERT_NE(Preview(), nullptr);
    g_calls.clear();
    // The first close is taken by the preview: the frame stays and "close check" is not logged.
    // Only the second close below reaches refuseToClose.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end preview", "end", "preview off"}));
    // Then the frame's own check runs again.
    g_calls.clear();
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(g_calls, std::vector<std::string>{"close check"});

    // Escape ends it too; Print ends it and runs the view's Print command.
    view->OnFilePrintPreview();
    ASSERT_NE(Preview(), nullptr);
    Preview()->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(Preview(), nullptr);
    view->OnFilePrintPreview();
    ASSERT_NE(Preview(), nullptr);
    g_calls.clear();
    Preview()->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT);
    EXPECT_EQ(Preview(), nullptr);
    // Only the last entry matters: closing the preview logs its own entries first, and the command
    // must run after them, once the view is back in place.
    EXPECT_EQ(g_calls.back(), "print command");
}

TEST_F(Printing, APreviewTheViewRefusesNeverStarts)
{
    view->refuse = true;
    view->OnFilePrintPreview();
    EXPECT_EQ(Preview(), nullptr);
    // The refusal comes in OnBeginPrinting, before the frame changes mode. There is no "preview
    // on", so the menu was never put aside.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"prepare", "begin", "end"}));
    EXPECT_TRUE(GetMenu(frame->m_hWnd));
}

TEST_F(Printing, DestroyingTheFrameInPreviewEndsTheJobFirst)
{
    view->OnFilePrintPreview();
    ASSERT_NE(Preview(), nullptr);
    g_calls.clear();
    // The frame and its view are gone after this, so nothing may be read through either pointer.
    // The log is global and outlives them.
    frame->DestroyWindow();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end preview", "end", "preview off"}));
}

} // namespace

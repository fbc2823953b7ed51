// Printing on a machine without a printer: Print Preview says so and never
// starts, Print finds no printer and prints nothing, and PrintDraw shows
// the "Print Error" box.
#include "viewfixture.h"
#include "afxprint.h"
#include "print.h"

namespace {

HWND g_owner = nullptr;

// The dialogs as the system answers them; the file dialog is never expected.
BOOL answer(void* context, AfxCommonDialogKind kind, void* p)
{
    ++*(int*)context;
    if (kind == afxPrintDlg)
        return PrintDlgA((PRINTDLGA*)p) ;
    return FALSE;
}

class NoPrinter : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        hooks.shellFrame.mainWindow = [] { return g_owner; };
        hooks.document.mainWindow = [] { return g_owner; };
        Engine_install(hooks);
        AfxSetCommonDialogProc(answer, &dialogs);
        ASSERT_TRUE(Show(Build("<P>a page"), 300, 200));
        g_owner = frame->m_hWnd;
        Paint();
    }
    void TearDown() override
    {
        AfxSetCommonDialogProc(nullptr, nullptr);
        ViewTest::TearDown();
    }
    int dialogs = 0;
    qortest::FunnelRecorder boxes;
};

TEST_F(NoPrinter, PreviewSaysThereIsNoDefaultPrinterAndPrintPrintsNothing)
{
    EXPECT_FALSE(Printer_hasDefault());
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_FALSE(frame->InPrintPreview());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No default printer has been specified.");
    EXPECT_EQ(boxes.boxes[0].caption, "QOR Vindel");

    // Print: the print dialog finds no printer (PD_RETURNDEFAULT here, as
    // a person would find none to pick); no job starts.
    dialogs = 0;
    boxes.boxes.clear();
    CPrintInfo info;
    info.m_bDirect = TRUE;
    EXPECT_FALSE(view->OnPreparePrinting(&info));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(info.m_pPD->m_pd.hDC, nullptr);
}

TEST_F(NoPrinter, PrintDrawShowsThePrintErrorBox)
{
    HDC memory = CreateCompatibleDC(nullptr);
    CDC dc;
    dc.Attach(memory);
    view->PrintDraw(&dc);
    dc.Detach();
    DeleteDC(memory);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No default printer has been specified.");
    EXPECT_EQ(boxes.boxes[0].caption, "Print Error");
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, (UINT)MB_ICONHAND);
    EXPECT_EQ(boxes.boxes[0].owner, view->m_hWnd);
}

} // namespace

// The library on a machine without a printer: the font dialog offers the
// screen's fonts, and neither a print job nor a preview starts.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "afxprint.h"

#include <string>
#include <vector>

namespace {

TEST(WithoutAPrinter, TheFontDialogOffersScreenFonts)
{
    DWORD flags = 0;
    AfxSetCommonDialogProc(
        [](void* ctx, AfxCommonDialogKind, void* p) -> BOOL {
            *(DWORD*)ctx = ((CHOOSEFONTA*)p)->Flags;
            return FALSE;
        },
        &flags);
    LOGFONTA lf = {};
    lf.lfHeight = -12;
    CFontDialog dlg(&lf, CF_EFFECTS | CF_BOTH);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    AfxSetCommonDialogProc(nullptr, nullptr);
    EXPECT_TRUE(flags & CF_SCREENFONTS);
    EXPECT_FALSE(flags & CF_PRINTERFONTS);
    EXPECT_TRUE(flags & CF_INITTOLOGFONTSTRUCT);
}

class CountingView : public CView {
public:
    void OnDraw(CDC*) override {}
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override { return DoPreparePrinting(pInfo); }
    void OnBeginPrinting(CDC*, CPrintInfo*) override { ++begun; }
    int begun = 0;
};

TEST(WithoutAPrinter, NoJobAndNoPreviewBegin)
{
    // The print dialog as the system answers it without a printer.
    int asked = 0;
    AfxSetCommonDialogProc(
        [](void* ctx, AfxCommonDialogKind kind, void* p) -> BOOL {
            ++*(int*)ctx;
            auto* pd = (PRINTDLGA*)p;
            pd->Flags |= PD_RETURNDEFAULT;
            return kind == afxPrintDlg && PrintDlgA(pd);
        },
        &asked);
    CountingView view;
    view.OnFilePrint();
    view.OnFilePrintPreview();
    AfxSetCommonDialogProc(nullptr, nullptr);
    EXPECT_EQ(asked, 1);   // a preview without a frame asks nothing
    EXPECT_EQ(view.begun, 0);
    CPrintDialog defaults(FALSE);
    EXPECT_FALSE(defaults.GetDefaults());
    EXPECT_EQ(defaults.m_pd.hDevMode, nullptr);
}

} // namespace

// The scrolling view and the DC's measuring and printing state.
#include <gtest/gtest.h>

#include "afxwin.h"

#include <string>

namespace {

// A view that keeps what its last draw saw: how many draws there were and the viewport origin the
// DC already had on entry to OnDraw. That lets a test read the scroll offset the paint path
// applied, without looking at pixels.
class ScrollingView : public CScrollView {
    DECLARE_DYNCREATE(ScrollingView)
public:
    void OnDraw(CDC* pDC) override
    {
        ++draws;
        origin = pDC->GetViewportOrg();
    }
    int draws = 0;
    CPoint origin;
};
IMPLEMENT_DYNCREATE(ScrollingView, CScrollView)

class ScrollView : public ::testing::Test {
protected:
    // A popup frame has no caption or border, so the view gets all 302 by 202 pixels, and its own
    // edge leaves a client area of 300 by 200. The view starts with both bars on, so a test that
    // finds none knows the view took them off.
    void SetUp() override
    {
        frame = new CFrameWnd;
        CCreateContext context;
        // The frame creates the view itself from this runtime class, which is why ScrollingView
        // has to be dynamically creatable.
        context.m_pNewViewClass = RUNTIME_CLASS(ScrollingView);
        ASSERT_TRUE(frame->Create(nullptr, "scroll", WS_POPUP, CRect(0, 0, 302, 202), nullptr, nullptr, 0, &context));
        view = (ScrollingView*)frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        ASSERT_TRUE(view);
        view->ModifyStyle(0, WS_VSCROLL | WS_HSCROLL);
        frame->RecalcLayout();
    }
    // Frames and views delete themselves once their windows are destroyed, so neither pointer may
    // be deleted here.
    void TearDown() override
    {
        if (frame)
            frame->DestroyWindow();
    }
    CSize Client() const
    {
        CRect r;
        view->GetClientRect(&r);
        return CSize(r.Width(), r.Height());
    }
    BOOL Bar(DWORD style) const { return (view->GetStyle() & style) != 0; }
    // The arrows of a bar as the system shows them: TRUE when both are greyed.
    BOOL ArrowsGreyed(LONG bar) const
    {
        SCROLLBARINFO info = {sizeof info};
        if (!GetScrollBarInfo(view->m_hWnd, bar, &info))
            return FALSE;
        // Entry 0 describes the bar as a whole, entry 1 its top or left arrow and entry 5 its
        // bottom or right arrow. A failed query also gives FALSE.
        return (info.rgstate[1] & STATE_SYSTEM_UNAVAILABLE) && (info.rgstate[5] & STATE_SYSTEM_UNAVAILABLE);
    }
    CFrameWnd* frame = nullptr;
    ScrollingView* view = nullptr;
};

TEST_F(ScrollView, BarsShowOnlyForWhatDoesNotFitAndTake32BitRanges)
{
    view->SetScrollSizes(MM_TEXT, CSize(100, 100));
    EXPECT_FALSE(Bar(WS_VSCROLL));
    EXPECT_FALSE(Bar(WS_HSCROLL));
    EXPECT_EQ(Client(), CSize(300, 200));

    // A width of 250 leaves 50 pixels for the vertical bar, so the horizontal one stays away.
    view->SetScrollSizes(MM_TEXT, CSize(250, 250000));
    EXPECT_TRUE(Bar(WS_VSCROLL));
    EXPECT_FALSE(Bar(WS_HSCROLL));
    SCROLLINFO info = {};
    view->GetScrollInfo(SB_VERT, &info);
    // The range is inclusive and starts at 0, so 250000 units end at 249999.
    EXPECT_EQ(info.nMax, 249999);
    EXPECT_EQ((int)info.nPage, Client().cy);
    EXPECT_EQ(view->GetTotalSize(), CSize(250, 250000));

    // Just as wide as the window: the vertical bar's width calls the other bar.
    view->SetScrollSizes(MM_TEXT, CSize(300, 250000));
    EXPECT_TRUE(Bar(WS_HSCROLL));
    view->SetScrollSizes(MM_TEXT, CSize(10, 10));
    EXPECT_FALSE(Bar(WS_VSCROLL));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(ScrollView, ScrollCodesMoveByLinesPagesAndToTheEnds)
{
    // The page is given and the line is not, so a line becomes 20 across and 15 down.
    view->SetScrollSizes(MM_TEXT, CSize(1000, 100000), CSize(200, 150));
    // Taken after the sizes are set, because the bars they bring up make the client area smaller.
    const CSize client = Client();
    struct Step {
        int bar;
        UINT code;
        LONG expected;
    } steps[] = {
        {WM_VSCROLL, SB_LINEDOWN, 15},   // a line: a tenth of the page
        {WM_VSCROLL, SB_PAGEDOWN, 165},
        {WM_VSCROLL, SB_LINEUP, 150},
        {WM_VSCROLL, SB_PAGEUP, 0},
        {WM_VSCROLL, SB_PAGEUP, 0},
        {WM_VSCROLL, SB_BOTTOM, 100000 - client.cy},
        {WM_VSCROLL, SB_LINEDOWN, 100000 - client.cy},
        {WM_VSCROLL, SB_TOP, 0},
        {WM_HSCROLL, SB_LINEDOWN, 20},
        {WM_HSCROLL, SB_BOTTOM, 1000 - client.cx},
        {WM_HSCROLL, SB_PAGEUP, 1000 - client.cx - 200},
    };
    for (const Step& s : steps) {
        // The message's 16-bit position is no place to scroll to.
        view->SendMessage(s.bar, MAKEWPARAM(s.code, 12345));
        CPoint at = view->GetScrollPosition();
        EXPECT_EQ(s.bar == WM_VSCROLL ? at.y : at.x, s.expected) << (s.bar == WM_VSCROLL ? "vertical " : "horizontal ")
                                                                   << s.code;
    }
    // The view has to ask the bar for the thumb's position. The bar still stands at 0 after
    // SB_TOP, so the 500 in the message must have no effect.
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500));
    EXPECT_EQ(view->GetScrollPosition().y, 0);
}

TEST_F(ScrollView, PositionsAreClampedAndMoveTheOriginOfScreenDCsOnly)
{
    view->SetScrollSizes(MM_TEXT, CSize(2000, 300000));
    const CSize client = Client();
    view->ScrollToPosition(CPoint(5000, 10000000));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(2000 - client.cx, 300000 - client.cy));
    // In MM_TEXT a logical unit is a pixel, so both positions agree.
    EXPECT_EQ(view->GetDeviceScrollPosition(), view->GetScrollPosition());
    // Each axis is clamped by itself: -5 becomes 0, while 70000 is in range and must survive
    // although it exceeds 16 bits.
    view->ScrollToPosition(CPoint(-5, 70000));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 70000));

    view->SendMessage(WM_PAINT);
    EXPECT_EQ(view->draws, 1);
    // Scrolling down by 70000 moves the origin up by as much, which brings that part of the
    // document to the top of the window.
    EXPECT_EQ(view->origin, CPoint(0, -70000));
    CDC printer;
    printer.Attach(CreateCompatibleDC(nullptr));
    // One memory DC serves both cases, so the flag alone decides whether the scroll offset is
    // applied.
    printer.m_bPrinting = TRUE;
    view->OnPrepareDC(&printer);
    EXPECT_EQ(printer.GetViewportOrg(), CPoint(0, 0));
    printer.m_bPrinting = FALSE;
    view->OnPrepareDC(&printer);
    EXPECT_EQ(printer.GetViewportOrg(), CPoint(0, -70000));
}

TEST_F(ScrollView, ANewSizeKeepsTheArrowsTheViewDisabled)
{
    view->SetScrollSizes(MM_TEXT, CSize(2000, 30000));
    view->EnableScrollBar(SB_BOTH, ESB_DISABLE_BOTH);
    EXPECT_TRUE(ArrowsGreyed(OBJID_VSCROLL));
    // The resize and the new range each make the view work out its bars again. The content stays
    // larger than the window both ways, so both bars remain and their arrows can be checked.
    frame->SetWindowPos(nullptr, 0, 0, 250, 180, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    frame->RecalcLayout();
    view->SetScrollSizes(MM_TEXT, CSize(2000, 40000));
    EXPECT_TRUE(ArrowsGreyed(OBJID_VSCROLL));
    EXPECT_TRUE(ArrowsGreyed(OBJID_HSCROLL));
    view->EnableScrollBar(SB_BOTH, ESB_ENABLE_BOTH);
    EXPECT_FALSE(ArrowsGreyed(OBJID_VSCROLL));
}

TEST(DeviceContext, TabbedWidthsMatchTheSystemAndGoPast16Bits)
{
    CDC dc;
    dc.Attach(CreateCompatibleDC(nullptr));
    for (std::string text : {"a\tb", "\t", "abc\t\tx", "no tabs", "tab at end\t", ""}) {
        // The system call packs the width into the low word and the height into the high word, so
        // it can only be compared for short texts.
        DWORD system = GetTabbedTextExtentA(dc.m_hDC, text.c_str(), (int)text.size(), 0, nullptr);
        CSize ours = dc.GetTabbedTextExtent(text.c_str(), (int)text.size(), 0, nullptr);
        EXPECT_EQ(ours.cx, (int)LOWORD(system)) << text;
        // A single stop repeats at its multiples: with 50, a lone tab is 50 wide and the "b" of
        // "a\tb" starts at 50.
        int stop = 50;
        system = GetTabbedTextExtentA(dc.m_hDC, text.c_str(), (int)text.size(), 1, &stop);
        EXPECT_EQ(dc.GetTabbedTextExtent(text.c_str(), (int)text.size(), 1, &stop).cx, (int)LOWORD(system)) << text;
    }
    // With 20000 letters, a width of four pixels each already gives 80000, more than a 16-bit
    // width can hold.
    std::string wide(20000, 'M');
    wide += "\tx";
    CSize size = dc.GetTabbedTextExtent(wide.c_str(), (int)wide.size(), 0, nullptr);
    EXPECT_GT(size.cx, 65535);
    EXPECT_EQ(size.cx % 8 == 0 || size.cx > 65535, true);
    int widths[4] = {};
    int fit = 0;
    SIZE whole;
    // The limit is exactly the width of "ab", so a prefix that just reaches it still counts as
    // fitting. Each entry of widths is the extent from the start of the text, so widths[1] covers
    // two characters.
    ASSERT_TRUE(dc.GetTextExtentExPoint("abcd", 4, dc.GetTextExtent("ab", 2).cx, &fit, widths, &whole));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(widths[1], dc.GetTextExtent("ab", 2).cx);
    // Without asking what fits, every prefix is measured.
    ASSERT_TRUE(dc.GetTextExtentExPoint("abcd", 4, 0, nullptr, widths, &whole));
    EXPECT_EQ(widths[3], whole.cx);
    EXPECT_EQ(widths[2], dc.GetTextExtent("abc", 3).cx);
}

TEST(DeviceContext, ObjectsGoToBothDCsAndQuestionsToTheAttributeDC)
{
    CDC dc;
    HDC output = CreateCompatibleDC(nullptr);
    HDC attributes = CreateCompatibleDC(nullptr);
    dc.Attach(output);
    dc.SetAttribDC(attributes);
    // A separate attribute DC does not by itself make the DC a printing one.
    EXPECT_FALSE(dc.IsPrinting());
    HFONT big = CreateFontA(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Mono");
    HGDIOBJ old = dc.SelectObject(big);
    EXPECT_EQ(GetCurrentObject(output, OBJ_FONT), big);
    EXPECT_EQ(GetCurrentObject(attributes, OBJ_FONT), big);
    // Selecting directly through GDI changes only this DC, so the two now hold different fonts and
    // the measured height shows which one was asked.
    SelectObject(attributes, GetStockObject(SYSTEM_FONT));
    // Measured where the attributes are.
    SIZE fromAttributes;
    GetTextExtentPoint32A(attributes, "M", 1, &fromAttributes);
    EXPECT_EQ(dc.GetTextExtent("M", 1).cy, fromAttributes.cy);
    // Puts the old font back into both DCs, since a font must not be deleted while it is selected.
    // The attribute DC is then released before its handle is deleted, so dc keeps no dead handle.
    dc.SelectObject(old);
    dc.ReleaseAttribDC();
    DeleteDC(attributes);
    DeleteObject(big);
}

} // namespace

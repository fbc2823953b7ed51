// The view around layout: when it lays out, how it scrolls, what it keeps
// of a page, and pages that try to break it.
#include "viewfixture.h"
#include "forms.h"

#include <cstdio>
#include <functional>

namespace {

// Gives the tests in this file short names for the layout pass counter and the scroll position,
// plus a page maker and a pixel counter. The counter starts at zero in each test because SetUp
// resets it, so the tests can expect absolute numbers of passes.
class View : public ViewTest {
protected:
    long Passes() const { return Layout_stats().passes; }
    CPoint Position() const { return view->GetScrollPosition(); }
    static std::string Numbered(int lines)
    {
        // Inside PRE each line end starts a new line, so the page's height grows with the count
        // and a line can be found again by its number.
        std::string page = "<PRE>";
        char line[32];
        for (int n = 0; n < lines; ++n) {
            std::snprintf(line, sizeof line, "line %d\n", n);
            page += line;
        }
        return page + "</PRE>";
    }
    // Dark pixels in rows [top, bottom) of the canvas.
    static int Ink(const Canvas& canvas, int top, int bottom)
    {
        // Clamped to the canvas, so a line that is partly scrolled out counts the rows that are
        // visible.
        RECT rows = {0, std::max(top, 0), canvas.width, std::min(bottom, canvas.height)};
        return canvas.Count(RGB(0, 0, 0), rows);
    }
};

TEST_F(View, APaintAtTheSameSizeLaysNothingOutAndAResizeLaysOutOnce)
{
    // 300 characters: too wide for one line at 400 pixels, yet short enough to need no vertical
    // bar at this height. A bar would add a pass and upset the counts below.
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word ";
    CWinvindeDoc* doc = Build(words);
    ASSERT_TRUE(Show(doc, 400, 400));
    Paint();
    EXPECT_EQ(Passes(), 1);
    size_t wide = Lines().size();
    Canvas again = Paint();
    EXPECT_EQ(Passes(), 1);
    EXPECT_GT(Ink(again, 0, 400), 100);   // the repaint draws the lines it kept
    Resize(250, 400);
    Paint();
    EXPECT_EQ(Passes(), 2);
    Paint();
    EXPECT_EQ(Passes(), 2);
    EXPECT_GT(Lines().size(), wide);   // narrower: the words wrap onto more lines
    // ClearTracking forgets the size the lines were made for, so the next paint lays out again
    // although the window has not changed.
    view->ClearTracking();
    Paint();
    EXPECT_EQ(Passes(), 3);
    // Too short now: the vertical bar the page brings narrows the window,
    // which lays it out once more, and no horizontal bar comes with it.
    Resize(250, 100);
    // This paint makes pass 4 at the full width and brings the bar. The next one makes pass 5 at
    // the narrower width, and the one after that must find nothing to do.
    Paint();
    EXPECT_TRUE(view->GetStyle() & WS_VSCROLL);
    Paint();
    EXPECT_EQ(Passes(), 5);
    Paint();
    EXPECT_EQ(Passes(), 5);
    EXPECT_FALSE(view->GetStyle() & WS_HSCROLL);
}

TEST_F(View, APageOf200000PixelsScrollsToItsLastLine)
{
    // The division rounds down, so one line is added to reach the height: with characters 15
    // pixels high, 200000 / 15 = 13333, and 13334 lines make 200010 pixels.
    const int count = 200000 / charHeight + 1;
    CWinvindeDoc* doc = Build(Numbered(count));
    ASSERT_TRUE(Show(doc, 300, 200));
    Paint();
    Paint();   // again at the width its vertical bar leaves
    EXPECT_EQ(Passes(), 2);
    ASSERT_GE(doc->viewSize.cy, 200000);
    SCROLLINFO bar = {};
    view->GetScrollInfo(SB_VERT, &bar);
    // A scroll range counts from 0 and includes its maximum, hence one less than the height.
    EXPECT_EQ(bar.nMax, doc->viewSize.cy - 1);
    CRect client;
    view->GetClientRect(&client);
    // A line is a tenth of a page, a page nine tenths of the window.
    view->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // With a client height of 200 the page step is 180 and the line step 18, so the position is 18
    // here and 198 after the page step below.
    EXPECT_EQ(Position().y, client.Height() * 9 / 10 / 10);
    view->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(Position().y, client.Height() * 9 / 10 / 10 + client.Height() * 9 / 10);
    view->SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(Position().y, doc->viewSize.cy - client.Height());
    Canvas end = Paint();
    EXPECT_EQ(Passes(), 2);
    LineItem* last = RunOf("line " + std::to_string(count - 1));
    ASSERT_TRUE(last);
    // Items keep page coordinates. Taking off the scroll position gives the row on the canvas.
    int top = last->y - Position().y;
    ASSERT_GE(top, 0);
    ASSERT_LT(top + charHeight, client.Height());
    EXPECT_GT(Ink(end, top, top + charHeight), 20);
    // A position far past the end must be held at the last full window, the same place SB_BOTTOM
    // reaches.
    view->ScrollToPosition(CPoint(0, 5000000));
    EXPECT_EQ(Position().y, doc->viewSize.cy - client.Height());
    view->SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(Position().y, 0);
}

TEST_F(View, APageShownAgainReturnsToWhereItWasLeft)
{
    CWinvindeDoc* doc = Build(Numbered(400));
    CWinvindeDoc* other = Build("other page");
    ASSERT_TRUE(Show(doc, 300, 200));
    Paint();
    // Ten page steps of nine tenths of 200 pixels come to 1800, well past the 1000 asked for below
    // and still inside 400 lines.
    for (int i = 0; i < 10; ++i)
        view->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    const long left = Position().y;
    ASSERT_GT(left, 1000);
    Paint();
    // The document holds the position, not the view, which is why it outlives the change to
    // another page.
    EXPECT_EQ(doc->scrollPosition.y, left);
    view->SetDocument(other);
    Paint();
    // A short page scrolls to its top.
    EXPECT_EQ(Position().y, 0);
    view->SetDocument(doc);
    // The first pass scrolls back, the second lays out where the page was left.
    Paint();
    EXPECT_EQ(Position().y, left);
    Canvas canvas = Paint();
    EXPECT_EQ(Position().y, left);
    LineItem* shown = RunOf("line " + std::to_string(left / charHeight + 1));
    ASSERT_TRUE(shown);
    EXPECT_GT(Ink(canvas, shown->y - left, shown->y - left + charHeight), 10);
}

TEST_F(View, PicturesAreQueuedOnceAndNotWhileImagesArrive)
{
    CWinvindeDoc* doc = Build("<IMG SRC=a.gif><IMG SRC=a.gif><IMG SRC=b.gif>");
    ASSERT_TRUE(Show(doc, 400, 200));
    Paint();
    // Three pictures but two sources: the second a.gif joins the entry that the first one made.
    EXPECT_EQ(doc->pendingImages.GetCount(), 2);
    // A new layout queues nothing twice.
    view->ClearTracking();
    Paint();
    EXPECT_EQ(doc->pendingImages.GetCount(), 2);
    doc->pendingImages.RemoveAll();
    // Stands for an image transfer under way. The layout that follows must leave the emptied queue
    // alone. The flag is global, so it is put back straight after the paint.
    fetchingImages = 1;
    view->ClearTracking();
    Paint();
    fetchingImages = 0;
    EXPECT_EQ(doc->pendingImages.GetCount(), 0);
    MSG message;
    // The filter takes this one message from the queue. Its lParam names the document whose
    // pictures are wanted.
    EXPECT_TRUE(PeekMessageA(&message, view->m_hWnd, WM_VIEW_LOAD_INLINE_IMAGES, WM_VIEW_LOAD_INLINE_IMAGES, PM_REMOVE));
    EXPECT_EQ(message.lParam, (LPARAM)doc);
}

// Layout and reuse tell picture sources apart without the system's compare
// where they can: the answer must be the system's for every kind of text.
TEST(PictureSources, CompareAsTheSystemDoes)
{
    // Near misses for a homemade compare: case, a trailing blank, a prefix, the empty string,
    // hyphens and apostrophes, which the system's word sort weighs specially, and letters beyond
    // ASCII. The brackets and braces of the last two differ by 0x20, just as upper and lower case
    // letters do, but are not equal. Every string meets every other in both orders, and itself.
    const char* kSources[] = {"p1.gif", "P1.GIF", "p1.gif ", "p1.gi", "p10.gif", "", "http://h/a b.gif",
                              "http://H/A B.GIF", "co-op.gif", "coop.gif", "it's.gif", "its.gif",
                              "caf\xe9.gif", "CAF\xc9.GIF", "cafe.gif", "a\tb.gif", "ab.gif", "[x]_~.gif",
                              "{X}_~.GIF"};
    for (const char* a : kSources)
        for (const char* b : kSources) {
            SCOPED_TRACE(std::string("'") + a + "' '" + b + "'");
            // The last argument asks for case to be ignored. Both sides are reduced to true or
            // false, since the system's compare also gives an order that does not matter here.
            EXPECT_EQ(InlineImage_sameSource(a, b, FALSE) != FALSE, lstrcmpA(a, b) == 0);
            EXPECT_EQ(InlineImage_sameSource(a, b, TRUE) != FALSE, lstrcmpiA(a, b) == 0);
        }
}

TEST_F(View, ADocumentThatGoesAwayTakesItsLinesAlong)
{
    CWinvindeDoc* doc = Build("<ISINDEX>text <A HREF=x>link</A>");
    ASSERT_TRUE(Show(doc, 300, 200));
    Paint();
    ASSERT_FALSE(g_frame.searchBar.empty());
    EXPECT_EQ(g_frame.searchBar.back(), 1);
    EXPECT_TRUE(view->lineList);
    // Deleting the pages while the view still shows one must clear the view's pointer, its lines
    // and its regions, as all of them lead into the page.
    DocCache_deleteAll();
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_EQ(view->lineList, nullptr);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(30, 5)), nullptr);
    // With no document the draw must leave the white background as it is.
    Canvas empty = Paint();
    EXPECT_EQ(Ink(empty, 0, empty.height), 0);
}

TEST_F(View, PagesThatTryToBreakLayoutEndWithLinesAndAPaintedBand)
{
    // One control on the stack serves the test. It is linked into a page by hand and has to be
    // unlinked before that page is deleted.
    CInputElement wide;
    wide.width = 5000;
    wide.height = 30;
    wide.state = 1;
    auto withControl = [&](View&, CWinvindeDoc* doc) {
        CHyperTextObj* control = new CHyperTextObj;
        control->kind = ELEMENT_FORM;
        control->object = &wide;
        // Linked in behind the first element, so the page must have at least one.
        control->next = doc->firstElement->next;
        doc->firstElement->next = control;
    };
    auto pictureSizes = [](int w, int h) {
        return [w, h](View&, CWinvindeDoc* doc) {
            for (CHyperTextObj* e = doc->firstElement; e; e = e->next)
                if (e->kind == ELEMENT_IMAGE) {
                    // Marks the picture as loaded at the wanted size without decoding anything, so
                    // layout uses these numbers.
                    CMyImage* image = (CMyImage*)e->object;
                    image->hasBitmap = 1;
                    image->width = (uint16_t)w;
                    image->height = (uint16_t)h;
                }
        };
    };
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<UL><LI>";
    deep += "deep item";
    for (int i = 0; i < 10000; ++i)
        deep += "</UL>";
    std::string breaks = "<PRE>top" + std::string(100000, '\n') + "bottom</PRE>";
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "a<BR>";
    struct Case {
        const char* name;
        std::string html;
        int width, height;
        // Runs between Build and Show, so the page is changed before its first layout.
        std::function<void(View&, CWinvindeDoc*)> setUp;
    } cases[] = {
        {"a word of 1 MB", "x " + std::string(1 << 20, 'w') + " y", 300, 200, nullptr},
        {"100 000 line ends in a row", breaks, 300, 200, nullptr},
        {"100 000 breaks each after a letter", lines, 300, 200, nullptr},
        {"lists nested 10 000 deep", deep, 300, 200, nullptr},
        {"runs of tabs only", "<PRE>\t\t\t\n" + std::string(30000, '\t') + "</PRE>", 300, 200, nullptr},
        {"pictures of 0 x 0", "<IMG SRC=a.gif>text<IMG SRC=b.gif>", 300, 200, pictureSizes(0, 0)},
        {"pictures of 32 767 x 32 767", "<A HREF=x><IMG SRC=a.gif></A>text", 300, 200, pictureSizes(32767, 32767)},
        {"a control wider than the window", "before after", 300, 200, withControl},
        {"a client area 1 pixel wide", "some words <B>in bold</B><UL><LI>item</UL><HR><IMG SRC=c.gif>", 1, 200,
         nullptr},
        {"a client area of no size", "some words <UL><LI>item</UL><HR>", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinvindeDoc* doc = Build(c.html);
        ASSERT_TRUE(doc);
        if (c.setUp)
            c.setUp(*this, doc);
        ASSERT_TRUE(Show(doc, c.width, c.height));
        Paint();
        EXPECT_FALSE(Lines().empty());
        EXPECT_GE(doc->viewSize.cy, 0);
        // Both ends of the page are painted, because the band of lines to draw is chosen from the
        // scroll position. SB_BOTTOM has the same value as SB_RIGHT, so it serves for the
        // horizontal bar too.
        view->SendMessage(WM_VSCROLL, SB_BOTTOM);
        view->SendMessage(WM_HSCROLL, SB_BOTTOM);
        Paint();
        view->SendMessage(WM_VSCROLL, SB_TOP);
        Paint();
        // The view lets go first: its lines point at the elements changed and deleted next. The
        // frame stays and Show resizes it for the next case.
        view->SetDocument(nullptr);
        for (CHyperTextObj* e = doc->firstElement; e; e = e->next)
            if (e->object == &wide)
                e->object = nullptr;
        DocCache_deleteAll();
    }
}

} // namespace

// Painting into a 24-bit picture: anchor colours, frames, bullets, tabs,
// and the rectangles the mouse hits.
#include "viewfixture.h"

namespace {

const COLORREF kAnchor = RGB(200, 0, 100);

class Painting : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        browserOptions.anchorColor = kAnchor;
    }
    static LineItem* ImageItem(const std::vector<LineView>& lines, int n = 0)
    {
        for (const LineView& line : lines)
            for (LineItem* item : line.items)
                if (item->image && n-- == 0)
                    return item;
        return nullptr;
    }
    static RECT Rect(long l, long t, long r, long b) { return RECT{l, t, r, b}; }
};

TEST_F(Painting, LinksAreDrawnInTheAnchorColourAndHitWhereDrawn)
{
    CWinvindeDoc* doc = Build("plain <A HREF=\"x.html\">link</A> <B><A HREF=\"y.html\">bold</A></B>"
                              "<P><A HREF=\"z.html\">bold</A>");
    ASSERT_TRUE(Show(doc, 400, 100));
    Canvas canvas = Paint();
    LineItem* plain = RunOf("plain");
    LineItem* link = RunOf("link");
    LineItem* bold = RunOf("bold");
    LineItem* upright = TextItems().back();
    ASSERT_TRUE(plain && link && bold && upright != bold);
    RECT linkRect = Rect(link->x, link->y, link->x + link->width, link->y + link->height);
    RECT boldRect = Rect(bold->x, bold->y, bold->x + bold->width, bold->y + bold->height);
    EXPECT_GT(canvas.Count(kAnchor, linkRect), 10);
    EXPECT_GT(canvas.Count(kAnchor, boldRect), 10);
    EXPECT_EQ(canvas.Count(kAnchor, Rect(plain->x, plain->y, plain->x + plain->width, plain->y + plain->height)), 0);
    EXPECT_GT(canvas.Count(RGB(0, 0, 0), Rect(plain->x, plain->y, plain->x + plain->width, plain->y + plain->height)),
              10);
    // Every anchor-coloured pixel lies in a rectangle of the anchor list,
    // and those rectangles are the runs as drawn.
    RECT painted = canvas.Bounds(kAnchor);
    RECT both;
    UnionRect(&both, &linkRect, &boldRect);
    RECT uprightRect = Rect(upright->x, upright->y, upright->x + upright->width, upright->y + upright->height);
    UnionRect(&both, &both, &uprightRect);
    EXPECT_TRUE(painted.left >= both.left && painted.right <= both.right && painted.top >= both.top &&
                painted.bottom <= both.bottom);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(link->x + 1, link->y + 1)), link->element);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(link->x + link->width - 1, link->y + link->height - 1)), link->element);
    EXPECT_NE(view->anchorRegions.Find(CPoint(link->x + link->width, link->y)), link->element);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(bold->x + 2, bold->y + 2)), bold->element);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(plain->x + 2, plain->y + 2)), nullptr);
    // Bold anchor text is drawn in a bold face: more ink than the same word upright.
    EXPECT_GT(canvas.Count(kAnchor, boldRect), canvas.Count(kAnchor, uprightRect) * 11 / 10);
}

TEST_F(Painting, ALinkedPictureHasAThreePixelFrameAndABuiltInIconNone)
{
    CWinvindeDoc* doc = Build("<A HREF=\"x.html\"><IMG SRC=\"p.gif\"> <IMG SRC=\"vindel-internal-dir\">icon</A>");
    ASSERT_TRUE(Show(doc, 400, 120));
    Canvas canvas = Paint();
    auto lines = Lines();
    LineItem* picture = ImageItem(lines, 0);
    LineItem* icon = ImageItem(lines, 1);
    ASSERT_TRUE(picture && icon);
    const int x = picture->x, y = picture->y, w = picture->image->width, h = picture->image->height;
    // The frame: three pixels wide, in the anchor colour, just outside the picture.
    for (int d = 1; d <= 3; ++d) {
        EXPECT_EQ(canvas.At(x + d, y + 20), kAnchor) << d;
        EXPECT_EQ(canvas.At(x + w + 3 + d, y + 20), kAnchor) << d;
        EXPECT_EQ(canvas.At(x + 15, y + d), kAnchor) << d;
        EXPECT_EQ(canvas.At(x + 15, y + h + 3 + d), kAnchor) << d;
    }
    EXPECT_NE(canvas.At(x, y + 20), kAnchor);
    EXPECT_NE(canvas.At(x + 4, y + 20), kAnchor);   // the picture itself
    EXPECT_NE(canvas.At(x + w + 7, y + 20), kAnchor);
    // The frame's rectangle is the anchor region; the placeholder is an
    // unloaded picture.
    RECT frame = canvas.Bounds(kAnchor);
    EXPECT_EQ(frame.left, x + 1);
    EXPECT_EQ(frame.top, y + 1);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(x, y)), picture->element);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(x + w + 7, y + h + 7)), picture->element);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(x + w + 8, y + 10)), nullptr);
    EXPECT_EQ(view->imageRegions.Find(CPoint(x + 10, y + 10)), picture->element);
    // The built-in icon: no frame, and only the text after it is an anchor.
    const int ix = icon->x, iy = icon->y, iw = icon->image->width, ih = icon->image->height;
    EXPECT_EQ(canvas.Count(kAnchor, Rect(ix, iy, ix + iw + 8, iy + ih + 8)), 0);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(ix + 5, iy + 5)), nullptr);
    LineItem* text = RunOf("icon");
    ASSERT_TRUE(text);
    EXPECT_EQ(view->anchorRegions.Find(CPoint(text->x + 2, text->y + 2)), text->element);
}

TEST_F(Painting, BulletsFollowTheLevelAndNumbersEndBeforeTheText)
{
    CWinvindeDoc* doc = Build("<UL><LI>one<UL><LI>two<UL><LI>three<UL><LI>four</UL></UL></UL></UL>"
                              "<OL STYLE=I><LI>a<LI>b</OL>");
    ASSERT_TRUE(Show(doc, 400, 200));
    Canvas canvas = Paint();
    const COLORREF navy = RGB(0, 0, 128);
    const int c = charHeight - charHeight % 4 + 2;
    // The centre of a bullet icon and its corners four pixels off: a disc
    // fills the first only, a ring neither, a square both.
    auto shape = [&](const char* text) {
        LineItem* item = RunOf(text);
        EXPECT_TRUE(item);
        if (!item)
            return std::string("?");
        int ix = item->x - (3 * c) / 4 - 16, iy = item->y + c / 2 - 16;
        bool centre = canvas.At(ix + 15, iy + 15) == navy && canvas.At(ix + 16, iy + 16) == navy;
        bool corner = canvas.At(ix + 12, iy + 12) == navy && canvas.At(ix + 19, iy + 19) == navy;
        return std::string(centre ? "filled" : "hollow") + (corner ? " square" : " round");
    };
    EXPECT_EQ(shape("one"), "filled round");
    EXPECT_EQ(shape("two"), "hollow round");
    EXPECT_EQ(shape("three"), "filled square");
    EXPECT_EQ(shape("four"), "filled round");   // level 4 takes level 1's bullet
    // Numbers: "I." and "II." end a quarter of the marker size before the text.
    LineItem* b = RunOf("b");
    ASSERT_TRUE(b);
    RECT before = Rect(b->x - c / 4 - 3 * charWidth - 1, b->y, b->x - c / 4, b->y + charHeight);
    EXPECT_GT(canvas.Count(RGB(0, 0, 0), before), 10);
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0), Rect(b->x - c / 4, b->y, b->x, b->y + charHeight)), 0);
}

TEST_F(Painting, TrailingTabsAreNotDrawnAndInnerTabsReachTheStops)
{
    browserOptions.flags |= OPT_ANCHOR_UNDERLINE;
    CWinvindeDoc* doc = Build("<PRE><A HREF=\"t.html\">ab\t\t</A>\nx\ty</PRE>");
    ASSERT_TRUE(Show(doc, 400, 100));
    Canvas canvas = Paint();
    LineItem* run = nullptr;
    for (LineItem* item : TextItems())
        if (item->element->href)
            run = item;
    ASSERT_TRUE(run);
    // The underline is the lowest anchor-coloured row under the letters.
    int underline = -1;
    for (int yy = run->y; yy < run->y + run->height; ++yy)
        if (canvas.At(run->x + charWidth / 2, yy) == kAnchor)
            underline = yy;
    ASSERT_GE(underline, 0);
    EXPECT_EQ(canvas.At(run->x + 2 * charWidth - 2, underline), kAnchor);
    EXPECT_NE(canvas.At(run->x + 5 * charWidth, underline), kAnchor);
    // The run still takes the width its tabs reach.
    EXPECT_EQ(run->width, 16 * charWidth);
    LineItem* tabbed = RunOf("x\ty");
    ASSERT_TRUE(tabbed);
    int column = tabbed->x + 8 * charWidth;
    EXPECT_GT(canvas.Count(RGB(0, 0, 0), Rect(column, tabbed->y, column + charWidth, tabbed->y + charHeight)), 5);
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0), Rect(tabbed->x + 2 * charWidth, tabbed->y, column - 1, tabbed->y + charHeight)),
              0);
}

TEST_F(Painting, RunsAreDrawnAsWideAsTheyWereMeasured)
{
    // A face Wine draws narrower than it measures at this size.
    qortest::WriteFile(Document_settingsFile(), "[Normal Font]\r\nFaceName=Liberation Serif\r\nHeight=-16\r\n");
    CWinvindeDoc* doc = Build("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii <B>next</B>");
    ASSERT_TRUE(Show(doc, 600, 100));
    Canvas canvas = Paint();
    LineItem* run = TextItems().front();
    LineItem* next = RunOf("next");
    ASSERT_TRUE(run && next);
    RECT ink = Rect(run->x, run->y, next->x, run->y + run->height);
    int right = -1;
    for (int x = ink.left; x < ink.right; ++x)
        for (int y = ink.top; y < ink.bottom; ++y)
            if (canvas.At(x, y) == RGB(0, 0, 0))
                right = x;
    // The last 'i' ends within a blank and a pixel of where the next run starts.
    EXPECT_GE(right, next->x - charWidth - 2);
}

TEST_F(Painting, RulesAreEtchedAcrossTheWindow)
{
    CWinvindeDoc* doc = Build("above<HR>below");
    ASSERT_TRUE(Show(doc, 300, 100));
    // A grey page shows both the dark and the light line.
    Canvas canvas = Paint();
    LineItem* below = RunOf("below");
    ASSERT_TRUE(below);
    int y = below->bounds.top - 10;
    EXPECT_EQ(canvas.At(20, y), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(279, y), RGB(0, 0, 0));
    EXPECT_NE(canvas.At(281, y), RGB(0, 0, 0));
    EXPECT_NE(canvas.At(10, y), RGB(0, 0, 0));
}

} // namespace

namespace {

TEST(HitRegions, TheFirstRectangleHoldingAPointWinsAndLongChainsEmptyAtOnce)
{
    HitRegionList list;
    CHyperTextObj* a = reinterpret_cast<CHyperTextObj*>(0x10);
    CHyperTextObj* b = reinterpret_cast<CHyperTextObj*>(0x20);
    EXPECT_EQ(list.Find(CPoint(0, 0)), nullptr);
    list.Add(RECT{0, 0, 10, 10}, a);
    list.Add(RECT{5, 5, 20, 20}, b);
    struct Case {
        POINT point;
        CHyperTextObj* found;
    } cases[] = {{{0, 0}, a}, {{7, 7}, a}, {{9, 9}, a}, {{10, 10}, b}, {{19, 19}, b}, {{20, 20}, nullptr}, {{-1, 3}, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(list.Find(c.point), c.found) << c.point.x << "," << c.point.y;
    EXPECT_EQ(list.RemoveAll(), 0);
    EXPECT_EQ(list.Find(CPoint(7, 7)), nullptr);
    EXPECT_TRUE(IsRectEmpty(&list.rect));
    // A page's worth of regions and more: added at once, removed without nesting.
    for (int i = 0; i < 200000; ++i)
        list.Add(RECT{i, 0, i + 1, 1}, (i % 2) ? a : b);
    EXPECT_EQ(list.Find(CPoint(199999, 0)), a);
    list.RemoveAll();
    list.Add(RECT{1, 1, 2, 2}, b);
    EXPECT_EQ(list.Find(CPoint(1, 1)), b);
    EXPECT_EQ(list.next, nullptr);
}

} // namespace

/*
 * Puts one real popup window over another with DialogCenterOverParent, reads its rectangle back in
 * screen coordinates and checks that the position is centred, held at zero or above, and the size
 * unchanged.
 */
#include "support.h"

#include <gtest/gtest.h>

namespace {

HWND popup(int x, int y, int w, int h)
{
    return CreateWindowExA(0, "STATIC", "", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

TEST(DialogCenter, OverTheParentNeverAboveOrLeftOfTheScreen)
{
    struct Case {
        RECT parent;  // x, y, width, height
        SIZE size;
        // In the first row 100 + (400 - 100) / 2 = 250 and 100 + (300 - 50) / 2 = 225. In the
        // third, -50 + 20 = -30 becomes 0 while 10 + 40 = 50 stands.
        POINT at;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 50}, {250, 225}},
        {{0, 0, 100, 80}, {300, 200}, {0, 0}},       // larger than its parent at the corner
        {{-50, 10, 100, 100}, {60, 20}, {0, 50}},
    };
    for (const Case& c : cases) {
        HWND parent = popup(c.parent.left, c.parent.top, c.parent.right, c.parent.bottom);
        HWND window = popup(7, 9, c.size.cx, c.size.cy);
        ASSERT_TRUE(parent && window);
        DialogCenterOverParent(window, parent);
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.at.x);
        EXPECT_EQ(r.top, c.at.y);
        EXPECT_EQ(r.right - r.left, c.size.cx);
        EXPECT_EQ(r.bottom - r.top, c.size.cy);
        DestroyWindow(window);
        DestroyWindow(parent);
    }
}

} // namespace

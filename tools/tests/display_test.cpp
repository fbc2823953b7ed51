// Windows on the harness's X display are really drawn.
#include "qortest.h"

#include <gtest/gtest.h>

namespace {

// Shared by the windows of both drawing tests through paintRed, so the click test sets the count
// to 0 before it clicks.
int g_clicks;
POINT g_clickAt;

LRESULT CALLBACK paintRed(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        ++g_clicks;
        // The cast to short keeps the sign of client coordinates, which can be negative.
        g_clickAt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // Only the invalid area is filled. BeginPaint also marks it valid; without that, WM_PAINT
        // would keep coming.
        FillRect(dc, &ps.rcPaint, red);
        DeleteObject(red);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(Display, VisibleWindowReachesTheScreen)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = paintRed;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QorDisplayTest";
    ASSERT_TRUE(RegisterClassA(&wc));
    // A popup without a border has a client area equal to its window rectangle, so screen points
    // convert by subtracting the corner. Topmost keeps other windows from covering the pixel
    // tested.
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "QorDisplayTest", "", WS_POPUP | WS_VISIBLE, 100, 100, 80, 60,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    UpdateWindow(window);
    COLORREF seen = 0;
    // Drawing may reach the screen late, so the pixel is polled up to 50 times with 20 ms between,
    // about one second, while messages are dispatched.
    for (int i = 0; i < 50 && seen != RGB(255, 0, 0); ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
        HDC screen = GetDC(nullptr);
        // The middle of the window: 100 + 80/2 is 140 and 100 + 60/2 is 130.
        seen = GetPixel(screen, 140, 130);
        ReleaseDC(nullptr, screen);
    }
    EXPECT_EQ(seen, RGB(255, 0, 0));
    DestroyWindow(window);
}

// Tests click and look as a person would: xdotool's clicks arrive as mouse
// messages at the point clicked, and a screenshot holds what was painted.
TEST(Display, XdotoolClicksAndScreenshotsSeeTheWindow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = paintRed;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QorDisplayClick";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "QorDisplayClick", "", WS_POPUP | WS_VISIBLE, 200, 150, 100, 80,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    UpdateWindow(window);
    g_clicks = 0;
    // The window's corner is at 200, 150, so a click at 230, 170 on the screen must arrive as 30,
    // 20 in client coordinates.
    ASSERT_EQ(qortest::Xdotool("mousemove 230 170 click 1"), 0);
    // The click comes from another process and is queued, so messages have to be pumped until the
    // handler has counted it.
    EXPECT_TRUE(qortest::PumpUntil([] { return g_clicks > 0; }));
    EXPECT_EQ(g_clickAt.x, 30);
    EXPECT_EQ(g_clickAt.y, 20);

    std::string shot = qortest::Screenshot("display-red-window");
    ASSERT_FALSE(shot.empty());
    std::string pixel;
    // Samples the middle of the window again: 200 + 100/2 is 250 and 150 + 80/2 is 190.
    ASSERT_EQ(qortest::RunHost("convert " + qortest::ShellQuote(shot) + " -format '%[pixel:p{250,190}]' info:", &pixel),
              0);
    // Only the three colour numbers are looked for, whatever text surrounds them.
    EXPECT_NE(pixel.find("255,0,0"), std::string::npos) << pixel;
    DestroyWindow(window);
}

TEST(Display, HostCommandsGiveStatusAndOutput)
{
    std::string output;
    EXPECT_EQ(qortest::RunHost("printf 'a b'; exit 3", &output), 3);
    EXPECT_EQ(output, "a b");
    // The command needs 5 s but is given 200 ms, and running out of time is reported as -1, apart
    // from the exit status 3 above.
    EXPECT_EQ(qortest::RunHost("sleep 5", nullptr, 200), -1);
}

} // namespace

// Windows on the harness's X display are really drawn.
#include "qortest.h"

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK paintRed(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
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
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "QorDisplayTest", "", WS_POPUP | WS_VISIBLE, 100, 100, 80, 60,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    UpdateWindow(window);
    COLORREF seen = 0;
    for (int i = 0; i < 50 && seen != RGB(255, 0, 0); ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
        HDC screen = GetDC(nullptr);
        seen = GetPixel(screen, 140, 130);
        ReleaseDC(nullptr, screen);
    }
    EXPECT_EQ(seen, RGB(255, 0, 0));
    DestroyWindow(window);
}

} // namespace

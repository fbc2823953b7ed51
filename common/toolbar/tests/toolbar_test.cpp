// The tool bar in a sample frame on the harness's display: layout, drawing
// of each button state, tooltips and menu help under a real mouse, clicks.
#include "toolbar.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The message number is not kept, because frameProc files each kind of message in a list of its
// own.
struct Message {
    WPARAM wParam;
    LPARAM lParam;
};
// frameProc fills both lists in order of arrival and SetUp empties them. A test clears a list
// again just before the action it measures, so that element 0 is the first effect of that action.
std::vector<Message> g_menuSelects;
std::vector<Message> g_commands;
// makeBar sets it and TearDown resets it. frameProc needs it to find the bar when the system
// colours change.
HWND g_bar;

// The bar reports to its parent with SendMessage, so a hover or a click is already recorded here
// when the bar's own handler returns. Both recorded messages end here and do not reach
// DefWindowProcA.
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MENUSELECT:
        g_menuSelects.push_back({wParam, lParam});
        return 0;
    case WM_COMMAND:
        g_commands.push_back({wParam, lParam});
        return 0;
    case WM_SYSCOLORCHANGE:
        // The system sends WM_SYSCOLORCHANGE to top-level windows, so a child such as the bar
        // learns of it from its parent.
        if (g_bar)
            SendMessageA(g_bar, WM_SYSCOLORCHANGE, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// 13 entries, 3 of them separators: 10 buttons.
const WORD kCommands[] = {1000, 1001, 0, 1002, 1003, 1004, 0, 1005, 1006, 0, 1007, 1008, 1009};
// The last character, here a semicolon, is what the bar takes as the separator. There are ten
// captions, one for each button; separators take none.
const char kCaptions[] = "Open;Save;Print;Cut;Copy;Paste;Find;Reply;Forward;Delete;";
// Entries 2, 6 and 9 are skipped, as their command is 0. This table must change together with
// kCommands.
const int kButtons[] = {0, 1, 3, 4, 5, 7, 8, 10, 11, 12};  // entry index of button k
// Width comes first, then height. An image of 16 by 15 centred in a button of 24 by 22 starts at
// (4, 3), since (24 - 16) / 2 is 4 and (22 - 15) / 2 rounds down to 3. The drawing tests add these
// offsets, so (4 + 8, 3 + 7) is pixel (8, 7) of the image.
const WORD kButtonSize[] = {24, 22}, kImageSize[] = {16, 15};

// makeImages leaves this colour at (0, 0), the pixel from which the bar takes its transparent
// colour.
const COLORREF kTransparent = RGB(255, 0, 255);
// Red runs from 10 for image 0 to 190 for image 9, so a wrong image shows as a wrong colour. From
// k = 13 on, red would no longer fit in a byte.
COLORREF unique(int k) { return RGB(10 + 20 * k, 200, 60); }

// Images 16 by 15: transparent but for black at (2, 2), grey at (5, 2), a
// colour of the image's own at (8, 7) and green at (12, 12).
HBITMAP makeImages(int count)
{
    HDC screen = GetDC(nullptr);
    // The bitmap is made for the screen and not for the memory DC, because a new memory DC holds a
    // monochrome bitmap and a bitmap compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16 * count, 15);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(kTransparent);
    RECT all = {0, 0, 16 * count, 15};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    for (int k = 0; k < count; ++k) {
        // Black and grey are among the colours that the disabled look embosses. The image's own
        // colour and green are not, so one image covers both outcomes.
        SetPixel(dc, 16 * k + 2, 2, RGB(0, 0, 0));
        SetPixel(dc, 16 * k + 5, 2, RGB(128, 128, 128));
        SetPixel(dc, 16 * k + 8, 7, unique(k));
        SetPixel(dc, 16 * k + 12, 12, RGB(0, 255, 0));
    }
    // A bitmap can be selected into one DC at a time, so it has to be released before the bar
    // copies it. The caller owns the result and must delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A memory canvas of one button to draw into through WM_DRAWITEM.
struct Canvas {
    // The DC stays open with the bitmap selected for the life of the object, so a test can draw
    // and read pixels in turn without any setup between.
    Canvas(int w, int h) : width(w), height(h)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The array belongs to the bar and is freed when the bar is destroyed, so the pointer must not
// outlive it. Its index is the position in kCommands, separators included, and not the number of
// the button.
ToolbarButtonEntry* entries(HWND bar)
{
    return (ToolbarButtonEntry*)GetWindowLongPtrA(bar, TBSLOT_ENTRIES * sizeof(LONG_PTR));
}

HWND tipOf(HWND bar)
{
    return (HWND)GetWindowLongPtrA(bar, TBSLOT_TIP * sizeof(LONG_PTR));
}

// Sends the drawing request directly, so the pixels are in the canvas when it returns and no paint
// has to be awaited. The bar ignores a request whose handle does not match the entry, or whose
// frame is hidden, so both must be right here.
void draw(HWND bar, int entry, UINT state, Canvas& canvas)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = entry;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    // The handle comes from the entry itself, which makes it agree with CtlID as the bar requires.
    dis.hwndItem = entries(bar)[entry].button;
    dis.hDC = canvas.dc;
    dis.rcItem = {0, 0, canvas.width, canvas.height};
    SendMessageA(bar, WM_DRAWITEM, entry, (LPARAM)&dis);
}

COLORREF sys(int index) { return GetSysColor(index); }

// The result is in screen coordinates, as moveMouse needs. A button 24 wide whose left edge is at
// 107 gives (107 + 131) / 2 = 119.
POINT centre(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void moveMouse(POINT p)
{
    // A fatal assertion ends only this helper. The calling test records the failure but runs on.
    ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)), 0);
}

void pump()
{
    // The condition never holds, so the limit of 50 ends the wait. This gives pending messages
    // time to be handled when there is no single result to wait for.
    qortest::PumpUntil([] { return false; }, 50);
}

// Reads what is really displayed, unlike Canvas::at, so it depends on the windows having been
// painted.
COLORREF screenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

// Without a text any visible tip counts. With one, the caption must match as well, which tells a
// new tip from the one of the button before.
bool tipShowing(HWND bar, const char* text = nullptr)
{
    HWND tip = tipOf(bar);
    if (!IsWindowVisible(tip))
        return false;
    char now[32] = "";
    GetWindowTextA(tip, now, sizeof now);
    return !text || std::string(now) == text;
}

// Each test gets its own frame, images and empty message lists. The class of the frame is
// registered once for the suite.
class Toolbar : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "ToolbarTestFrame";
        RegisterClassA(&wc);
    }

    void SetUp() override
    {
        g_menuSelects.clear();
        g_commands.clear();
        // A popup without a border has its client area at its window origin. A child at client x
        // therefore stands at screen x + 100, which is why the tests add or subtract 100.
        frame_ = CreateWindowExA(0, "ToolbarTestFrame", "Frame", WS_POPUP | WS_VISIBLE, 100, 100, 700, 120, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(frame_);
        images_ = makeImages(10);
        // The frame covers x from 100 to 800 and y from 100 to 220, so this point lies outside it
        // and no hover begins before a test wants one.
        moveMouse({900, 700});
    }
    void TearDown() override
    {
        // Reset before the frame goes, so that a late colour change is not forwarded to a bar that
        // is already destroyed.
        g_bar = nullptr;
        // This destroys the bar too, as a child of the frame. The bar holds its own copy of the
        // images, so deleting them is independent of it.
        DestroyWindow(frame_);
        DeleteObject(images_);
        pump();
    }

    // Makes the bar but leaves it hidden. The bitmap stays with the caller, and a null one stands
    // for the ten images of the fixture.
    HWND makeBar(const WORD* commands, UINT count, LPCSTR captions, const WORD* buttonSize = kButtonSize,
                 const WORD* imageSize = kImageSize, UINT mode = 1, HBITMAP bitmap = nullptr)
    {
        ToolbarCreateInfo info{};
        info.parent = frame_;
        info.bitmap = bitmap ? bitmap : images_;
        info.captions = captions;
        info.id = 100;
        info.mode = mode;
        info.buttonSize = buttonSize;
        info.imageSize = imageSize;
        info.commands = commands;
        info.count = count;
        HWND bar = ToolbarCreate(&info);
        g_bar = bar;
        return bar;
    }
    // Returns null when creation fails, so callers assert on the result. Showing and updating come
    // first because the bar renders its images at its first erase or button drawing.
    HWND standardBar()
    {
        HWND bar = makeBar(kCommands, 13, kCaptions);
        if (bar) {
            ShowWindow(bar, SW_SHOW);
            UpdateWindow(frame_);
            pump();
        }
        return bar;
    }

    HWND frame_ = nullptr;
    HBITMAP images_ = nullptr;
};

TEST_F(Toolbar, ThirteenEntriesGiveTenButtonsFromSevenOverlappingOnePixel)
{
    HWND bar = makeBar(kCommands, 13, kCaptions);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(IsWindowVisible(bar));  // the caller shows it
    EXPECT_EQ(GetDlgCtrlID(bar), 100);
    LONG_PTR style = GetWindowLongPtrA(bar, GWL_STYLE);
    EXPECT_TRUE(style & TBW_TIPS);       // buttons narrower than 40
    EXPECT_TRUE(style & TBW_MENUHELP);
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    // The bar is 7 pixels higher than its buttons. Centring leaves (29 - 22) / 2 = 3 above them,
    // the top offset expected below.
    EXPECT_EQ(r.bottom - r.top, 22 + 7);

    // Each button advances x by 23, one less than its width, and each separator adds 7. From 7 the
    // second button is at 30; then 30 + 23 + 7 puts the third at 60.
    const int x[] = {7, 30, 60, 83, 106, 136, 159, 189, 212, 235};
    ToolbarButtonEntry* e = entries(bar);
    for (int k = 0; k < 10; ++k) {
        const ToolbarButtonEntry& b = e[kButtons[k]];
        ASSERT_TRUE(b.button) << k;
        // Images are numbered by button and not by entry: entry 3, after the separator at 2, uses
        // image 2.
        EXPECT_EQ(b.image, k);
        EXPECT_EQ(b.flags, TBE_SHOWN);
        EXPECT_EQ(b.command, kCommands[kButtons[k]]);
        // The control ID is the index of the entry, not the command. The command is held in the
        // entry.
        EXPECT_EQ(GetDlgCtrlID(b.button), kButtons[k]);
        RECT br;
        GetWindowRect(b.button, &br);
        EXPECT_EQ(br.left - 100, x[k]) << k;
        EXPECT_EQ(br.top - 100, 3) << k;
        EXPECT_EQ(br.right - br.left, 24);
        EXPECT_EQ(br.bottom - br.top, 22);
    }
    for (int sep : {2, 6, 9}) {
        EXPECT_EQ(e[sep].flags, TBE_SHOWN | TBE_SEPARATOR);
        // In a separator the image field holds its width.
        EXPECT_EQ(e[sep].image, 7);
        EXPECT_EQ(e[sep].button, nullptr);
    }
    char caption[32];
    GetWindowTextA(e[12].button, caption, sizeof caption);
    EXPECT_STREQ(caption, "Delete");

    // On the screen each button shows its own image.
    ShowWindow(bar, SW_SHOW);
    UpdateWindow(frame_);
    for (int k = 0; k < 10; ++k) {
        // From the left these are the frame, the button, the inset of the centred image and the
        // column of the image's own colour. The vertical sum is the same with row 7.
        POINT p = {100 + x[k] + 4 + 8, 100 + 3 + 3 + 7};
        EXPECT_TRUE(qortest::PumpUntil([&] { return screenPixel(p.x, p.y) == unique(k); }, 2000)) << k;
    }
    qortest::Screenshot("toolbar-layout");
}

TEST_F(Toolbar, ButtonStatesDrawTheirImageRowAndFrame)
{
    HWND bar = standardBar();
    ASSERT_TRUE(bar);
    COLORREF face = sys(COLOR_BTNFACE), light = sys(COLOR_BTNHIGHLIGHT), shadow = sys(COLOR_BTNSHADOW),
             frame = sys(COLOR_WINDOWFRAME);
    // This is the dither as the brush paints it from origin (0, 0): highlight where x + y is odd,
    // face where it is even.
    auto dither = [&](int x, int y) { return (x + y) % 2 ? light : face; };
    int k = 3;  // image 3 on entry 4
    int entry = kButtons[k];
    {
        SCOPED_TRACE("normal");
        Canvas c(24, 22);
        // An item state of 0 is enabled and not pressed. The image then stands at (4, 3) without a
        // shift.
        draw(bar, entry, 0, c);
        EXPECT_EQ(c.at(4 + 2, 3 + 2), RGB(0, 0, 0));
        EXPECT_EQ(c.at(4 + 5, 3 + 2), RGB(128, 128, 128));
        EXPECT_EQ(c.at(4 + 8, 3 + 7), unique(k));
        EXPECT_EQ(c.at(4 + 12, 3 + 12), RGB(0, 255, 0));
        EXPECT_EQ(c.at(4 + 1, 3 + 1), face);  // transparent
        // Raised frame.
        EXPECT_EQ(c.at(0, 0), face);
        EXPECT_EQ(c.at(1, 0), frame);
        EXPECT_EQ(c.at(22, 0), frame);
        EXPECT_EQ(c.at(23, 0), face);
        EXPECT_EQ(c.at(0, 1), frame);
        EXPECT_EQ(c.at(23, 20), frame);
        EXPECT_EQ(c.at(1, 1), light);
        EXPECT_EQ(c.at(1, 19), light);
        EXPECT_EQ(c.at(1, 20), shadow);
        EXPECT_EQ(c.at(22, 1), shadow);
        EXPECT_EQ(c.at(21, 2), shadow);
        // The upper highlight runs from x 1 to 21, and the inner shadow column at 21 begins a row
        // lower. This pixel and the one before it in the checks tell the two apart.
        EXPECT_EQ(c.at(21, 1), light);
    }
    {
        SCOPED_TRACE("checked");
        // The pressed look of a checked button comes from the entry's flags, while the item state
        // stays 0 as for a button that nobody holds.
        ToolbarSetButtonState(bar, kCommands[entry], TBE_CHECK | TBE_DOWN);
        Canvas c(24, 22);
        draw(bar, entry, 0, c);
        // Dither behind, the image on the dither one pixel down and right.
        EXPECT_EQ(c.at(3, 10), dither(3, 10));
        EXPECT_EQ(c.at(3, 11), dither(3, 11));
        EXPECT_EQ(c.at(22, 10), dither(22, 10));
        EXPECT_EQ(c.at(5 + 2, 4 + 2), RGB(0, 0, 0));
        EXPECT_EQ(c.at(5 + 8, 4 + 7), unique(k));
        // The image brings its own dither from the strip, so the phase follows the image and not
        // the button. Here (6, 5) has an odd sum but shows the face, as (1, 1) of the image does.
        EXPECT_EQ(c.at(5 + 1, 4 + 1), dither(1, 1));
        EXPECT_EQ(c.at(5 + 1, 4 + 2), dither(1, 2));
        // Pressed frame.
        EXPECT_EQ(c.at(1, 0), frame);
        EXPECT_EQ(c.at(1, 1), shadow);
        EXPECT_EQ(c.at(22, 1), shadow);
        EXPECT_EQ(c.at(1, 20), shadow);
        // The pressed frame has shadow at the top and left only, so the lower right inside the
        // frame stays free.
        EXPECT_NE(c.at(22, 20), shadow);
        ToolbarSetButtonState(bar, kCommands[entry], 0);
    }
    {
        SCOPED_TRACE("pressed");
        Canvas c(24, 22);
        // The flags are back to 0, so this is a plain button. Pressing shifts its image by one and
        // leaves the face behind it, without a dither.
        draw(bar, entry, ODS_SELECTED, c);
        EXPECT_EQ(c.at(3, 10), face);
        EXPECT_EQ(c.at(5 + 2, 4 + 2), RGB(0, 0, 0));
        EXPECT_EQ(c.at(5 + 8, 4 + 7), unique(k));
        EXPECT_EQ(c.at(5 + 1, 4 + 1), face);
        EXPECT_EQ(c.at(1, 1), shadow);
        EXPECT_EQ(c.at(1, 19), shadow);
    }
    {
        SCOPED_TRACE("disabled");
        Canvas c(24, 22);
        draw(bar, entry, ODS_DISABLED, c);
        // Black and grey pixels embossed: shadow in place, highlight right and below.
        EXPECT_EQ(c.at(4 + 2, 3 + 2), shadow);
        EXPECT_EQ(c.at(4 + 3, 3 + 3), light);
        EXPECT_EQ(c.at(4 + 5, 3 + 2), shadow);
        EXPECT_EQ(c.at(4 + 6, 3 + 3), light);
        // Other colours leave the face showing.
        EXPECT_EQ(c.at(4 + 8, 3 + 7), face);
        EXPECT_EQ(c.at(4 + 12, 3 + 12), face);
        EXPECT_EQ(c.at(4 + 1, 3 + 1), face);
        EXPECT_EQ(c.at(1, 1), light);  // raised frame
    }
    // Focus changes draw nothing.
    Canvas c(24, 22);
    RECT all = {0, 0, 24, 22};
    // White is in neither the face nor the frame as drawn here, so any drawing by the bar would
    // replace it at (1, 0).
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DRAWITEMSTRUCT dis{ODT_BUTTON, (UINT)entry, 0, ODA_FOCUS, ODS_FOCUS, entries(bar)[entry].button, c.dc, all, 0};
    SendMessageA(bar, WM_DRAWITEM, entry, (LPARAM)&dis);
    EXPECT_EQ(c.at(1, 0), RGB(255, 255, 255));

    // The same states on the screen, for a person to look at.
    ToolbarSetButtonState(bar, 1001, TBE_CHECK | TBE_DOWN);
    ToolbarEnableButton(bar, 1002, FALSE);
    // kButtons[3] is entry 4 with command 1003, which is neither the checked nor the disabled
    // button.
    HWND held = entries(bar)[kButtons[3]].button;
    moveMouse(centre(held));
    ASSERT_EQ(qortest::Xdotool("mousedown 1"), 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return (SendMessageA(held, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }));
    UpdateWindow(bar);
    pump();
    EXPECT_FALSE(qortest::Screenshot("toolbar-states-normal-checked-disabled-pressed").empty());
    // The button is released away from the bar, because a release over it would count as a click
    // and send WM_COMMAND.
    moveMouse({900, 700});
    ASSERT_EQ(qortest::Xdotool("mouseup 1"), 0);
    pump();
    EXPECT_TRUE(g_commands.empty());  // released off the button: no click
}

TEST_F(Toolbar, TipsAndMenuHelpFollowTheMouse)
{
    HWND bar = standardBar();
    ASSERT_TRUE(bar);
    ToolbarButtonEntry* e = entries(bar);
    HWND first = e[kButtons[0]].button, second = e[kButtons[1]].button;

    moveMouse(centre(first));
    DWORD moved = GetTickCount();
    ASSERT_TRUE(qortest::PumpUntil([&] { return tipShowing(bar, "Open"); }, 3000));
    DWORD waited = GetTickCount() - moved;
    // The first delay is 1000 ms. The lower bound allows a little for the clock's steps, the upper
    // one for scheduling and the mouse tool.
    EXPECT_GE(waited, 950u);
    EXPECT_LE(waited, 1800u);
    RECT tip;
    GetWindowRect(tipOf(bar), &tip);
    POINT at = centre(first);
    // The tip hangs from the cursor, 2 pixels to the left and 18 below, and the cursor rests in
    // the centre of the button.
    EXPECT_EQ(tip.left, at.x - 2);
    EXPECT_EQ(tip.top, at.y + 18);
    ASSERT_FALSE(g_menuSelects.empty());
    // The low word is the command of the button and the high word the bar's help flags. The bar's
    // handle stands where a menu would send its own.
    EXPECT_EQ(g_menuSelects[0].wParam, MAKEWPARAM(1000, 0x8004));
    EXPECT_EQ(g_menuSelects[0].lParam, (LPARAM)bar);
    EXPECT_FALSE(qortest::Screenshot("toolbar-tip").empty());

    // The next button: the tip goes at once and comes back 100 ms later.
    g_menuSelects.clear();
    moveMouse(centre(second));
    moved = GetTickCount();
    EXPECT_TRUE(qortest::PumpUntil([&] { return !tipShowing(bar); }, 500));
    ASSERT_TRUE(qortest::PumpUntil([&] { return tipShowing(bar, "Save"); }, 2000));
    waited = GetTickCount() - moved;
    EXPECT_LE(waited, 700u);
    // There is one message for the crossing. Further cursor messages over the same button must add
    // none.
    ASSERT_EQ(g_menuSelects.size(), 1u);
    EXPECT_EQ(g_menuSelects[0].wParam, MAKEWPARAM(1001, 0x8004));

    // Onto the bar's own background: the tip goes and the help ends.
    g_menuSelects.clear();
    RECT last;
    GetWindowRect(e[12].button, &last);
    // To the right of the last button the bar itself is under the cursor, as it is as wide as the
    // screen.
    moveMouse({last.right + 60, (last.top + last.bottom) / 2});
    EXPECT_TRUE(qortest::PumpUntil([&] { return !tipShowing(bar); }, 500));
    ASSERT_EQ(g_menuSelects.size(), 1u);
    // A high word of 0xFFFF with a null menu is how Windows announces that a menu was closed, so
    // the frame can clear its help text.
    EXPECT_EQ(g_menuSelects[0].wParam, MAKEWPARAM(0, 0xFFFF));
    EXPECT_EQ(g_menuSelects[0].lParam, 0);
    // No tip comes back while the cursor rests on the bar.
    EXPECT_FALSE(qortest::PumpUntil([&] { return tipShowing(bar); }, 1300));

    // WM_CANCELMODE from the parent ends the help and hides the tip.
    moveMouse(centre(first));
    ASSERT_TRUE(qortest::PumpUntil([&] { return tipShowing(bar, "Open"); }, 3000));
    g_menuSelects.clear();
    PostMessageA(bar, WM_CANCELMODE, 0, 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return !tipShowing(bar); }, 500));
    ASSERT_EQ(g_menuSelects.size(), 1u);
    EXPECT_EQ(g_menuSelects[0].wParam, MAKEWPARAM(0, 0xFFFF));
}

TEST_F(Toolbar, ATipAtTheRightEdgeEndsAtTheEdge)
{
    int screen = GetSystemMetrics(SM_CXSCREEN);
    // The first button is then centred at screen - 40 + 7 + 12 = screen - 21. A tip wider than 23
    // pixels would cross the edge and has to move left.
    SetWindowPos(frame_, nullptr, screen - 40, 300, 40, 60, SWP_NOZORDER);
    HWND bar = standardBar();
    ASSERT_TRUE(bar);
    HWND first = entries(bar)[kButtons[0]].button;
    POINT at = centre(first);
    ASSERT_LT(at.x, screen);
    moveMouse(at);
    ASSERT_TRUE(qortest::PumpUntil([&] { return tipShowing(bar, "Open"); }, 3000));
    RECT tip;
    GetWindowRect(tipOf(bar), &tip);
    EXPECT_EQ(tip.right, screen);
    EXPECT_LT(tip.left, at.x - 2);
    EXPECT_EQ(tip.top, at.y + 18);
}

TEST_F(Toolbar, WideButtonsHaveNoTipsButMenuHelp)
{
    const WORD big[] = {52, 36}, bigImage[] = {45, 29};
    HWND bar = makeBar(kCommands, 13, kCaptions, big, bigImage);
    ASSERT_TRUE(bar);
    ShowWindow(bar, SW_SHOW);
    UpdateWindow(frame_);
    // Buttons of 40 pixels or more get no tips style. The help style does not depend on the width.
    EXPECT_FALSE(GetWindowLongPtrA(bar, GWL_STYLE) & TBW_TIPS);
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.bottom - r.top, 36 + 7);
    moveMouse(centre(entries(bar)[0].button));
    EXPECT_TRUE(qortest::PumpUntil([] { return !g_menuSelects.empty(); }, 2000));
    EXPECT_EQ(g_menuSelects[0].wParam, MAKEWPARAM(1000, 0x8004));
    // The tip window exists even here, so tipShowing has a valid handle. The wait exceeds the
    // first delay.
    EXPECT_FALSE(qortest::PumpUntil([&] { return tipShowing(bar); }, 1500));
}

TEST_F(Toolbar, GroupAndCheckClicks)
{
    HWND bar = standardBar();
    ASSERT_TRUE(bar);
    ToolbarButtonEntry* e = entries(bar);
    // 1002 and 1003 form group 1 with 1002 pressed; 1004 is a check button.
    EXPECT_EQ(ToolbarSetButtonGroup(bar, 1002, 1), (UINT)(TBE_SHOWN | TBE_GROUP));
    EXPECT_EQ(ToolbarSetButtonGroup(bar, 1003, 1), (UINT)(TBE_SHOWN | TBE_GROUP));
    // Setting the state does not release the others in the group. The test itself has to leave
    // just one of them down.
    ToolbarSetButtonState(bar, 1002, TBE_GROUP | TBE_DOWN);
    ToolbarSetButtonState(bar, 1004, TBE_CHECK);
    HWND b1002 = e[3].button, b1003 = e[4].button, b1004 = e[5].button;

    // The rows form one sequence, each starting from the state that the row before left. Rows one
    // and five click a group button that is already down: it stays down, yet the command is sent.
    struct Click {
        HWND button;
        WORD command;
        int s1002, s1003, s1004;  // flags afterwards
    } clicks[] = {
        {b1002, 1002, TBE_SHOWN | TBE_GROUP | TBE_DOWN, TBE_SHOWN | TBE_GROUP, TBE_SHOWN | TBE_CHECK},
        {b1003, 1003, TBE_SHOWN | TBE_GROUP, TBE_SHOWN | TBE_GROUP | TBE_DOWN, TBE_SHOWN | TBE_CHECK},
        {b1004, 1004, TBE_SHOWN | TBE_GROUP, TBE_SHOWN | TBE_GROUP | TBE_DOWN, TBE_SHOWN | TBE_CHECK | TBE_DOWN},
        {b1004, 1004, TBE_SHOWN | TBE_GROUP, TBE_SHOWN | TBE_GROUP | TBE_DOWN, TBE_SHOWN | TBE_CHECK},
        {b1003, 1003, TBE_SHOWN | TBE_GROUP, TBE_SHOWN | TBE_GROUP | TBE_DOWN, TBE_SHOWN | TBE_CHECK},
    };
    int n = 0;
    for (const Click& c : clicks) {
        SCOPED_TRACE(n);
        g_commands.clear();
        moveMouse(centre(c.button));
        ASSERT_EQ(qortest::Xdotool("click 1"), 0);
        ASSERT_TRUE(qortest::PumpUntil([] { return !g_commands.empty(); }, 3000));
        // The code is BN_CLICKED even where the button reported a double click, because the bar
        // builds the message anew.
        EXPECT_EQ(g_commands[0].wParam, MAKEWPARAM(c.command, BN_CLICKED));
        EXPECT_EQ(g_commands[0].lParam, (LPARAM)c.button);
        EXPECT_EQ(ToolbarGetButtonState(bar, 1002), c.s1002);
        EXPECT_EQ(ToolbarGetButtonState(bar, 1003), c.s1003);
        EXPECT_EQ(ToolbarGetButtonState(bar, 1004), c.s1004);
        // The two clicks on 1004 come fast enough to be a double click: both count.
        ++n;
    }
}

TEST_F(Toolbar, CaptionsSplitAtTheLastCharacter)
{
    struct Case {
        // The text is handed over whole, separator included. The expected captions are for entries
        // 0, 1 and 3.
        std::string text;
        std::vector<std::string> captions;  // of the first three buttons
    } cases[] = {
        {"Open;Save;Print;", {"Open", "Save", "Print"}},
        {"Open|Save;As|Print|", {"Open", "Save;As", "Print"}},
        {"Open\tSave\tPrint\t", {"Open", "Save", "Print"}},
        {"Open;", {"Open", "", ""}},           // fewer captions than buttons
        {"", {"", "", ""}},
        {std::string(150, 'A') + ";" + std::string(100, 'B') + ";",  // cut at 199: 'B' separates
         {std::string(150, 'A') + ";", "", ""}},
    };
    // The 0 makes a separator in third place. It uses up no caption, so the third one belongs to
    // entry 3.
    const WORD commands[] = {1, 2, 0, 3};
    for (const Case& c : cases) {
        HWND bar = makeBar(commands, 4, c.text.c_str());
        ASSERT_TRUE(bar);
        ToolbarButtonEntry* e = entries(bar);
        int k = 0;
        for (int entry : {0, 1, 3}) {
            char caption[256];
            GetWindowTextA(e[entry].button, caption, sizeof caption);
            EXPECT_EQ(caption, c.captions[k]) << c.text.substr(0, 20) << " button " << k;
            ++k;
        }
        // Each bar goes before the next is made, as all of them would use the same place and ID in
        // the frame.
        DestroyWindow(bar);
    }
    // No captions and no commands at all.
    HWND bar = makeBar(nullptr, 5, nullptr);
    ASSERT_TRUE(bar);
    // Without commands the count is taken as 0, whatever the caller passed, so there is nothing to
    // find.
    EXPECT_EQ(ToolbarFindButton(bar, 0), -1);
    DestroyWindow(bar);
}

TEST_F(Toolbar, TextButtonsDrawTheirCaption)
{
    const WORD textSize[] = {56, 22}, one[] = {1, 1};
    HWND bar = makeBar(kCommands, 13, kCaptions, textSize, one, TOOLBAR_MODE_TEXT);
    ASSERT_TRUE(bar);
    ShowWindow(bar, SW_SHOW);
    UpdateWindow(frame_);
    // Leaves out 3 pixels on every side, so frame lines, which also use shadow and highlight, are
    // not counted as text.
    auto count = [](const Canvas& c, COLORREF colour) {
        int n = 0;
        for (int x = 3; x < c.width - 3; ++x)
            for (int y = 3; y < c.height - 3; ++y)
                n += c.at(x, y) == colour;
        return n;
    };
    Canvas normal(56, 22), disabled(56, 22);
    draw(bar, 0, 0, normal);
    draw(bar, 0, ODS_DISABLED, disabled);
    EXPECT_GT(count(normal, sys(COLOR_BTNTEXT)), 10);
    EXPECT_EQ(count(disabled, sys(COLOR_BTNTEXT)), 0);
    EXPECT_GT(count(disabled, sys(COLOR_BTNSHADOW)), 10);
    // Disabled text is drawn twice, highlight first and shadow over it, so enough of both must
    // remain visible.
    EXPECT_GT(count(disabled, sys(COLOR_BTNHIGHLIGHT)), 10);
    pump();
    EXPECT_FALSE(qortest::Screenshot("toolbar-text").empty());

    // The bar keeps a copy of a font it is given.
    HFONT given = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SendMessageA(bar, WM_SETFONT, (WPARAM)given, TRUE);
    HFONT kept = (HFONT)SendMessageA(bar, WM_GETFONT, 0, 0);
    EXPECT_TRUE(kept);
    EXPECT_NE(kept, given);
    // The original is deleted first, so reading and drawing with the kept font proves that it is a
    // separate object.
    DeleteObject(given);
    LOGFONTA lf;
    ASSERT_TRUE(GetObjectA(kept, sizeof lf, &lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    Canvas bold(56, 22);
    draw(bar, 0, 0, bold);
    // Bold strokes are wider. More text pixels show that the new font is really used for drawing.
    EXPECT_GT(count(bold, sys(COLOR_BTNTEXT)), count(normal, sys(COLOR_BTNTEXT)));
}

// Operations on entries by command, including those the mail client adds.
TEST_F(Toolbar, OperationsByCommand)
{
    HWND bar = standardBar();
    ASSERT_TRUE(bar);
    ToolbarButtonEntry* e = entries(bar);
    EXPECT_EQ(ToolbarFindButton(bar, 1003), 4);
    EXPECT_EQ(ToolbarFindButton(bar, 0), -1);  // separators are not buttons
    EXPECT_EQ(ToolbarFindButton(bar, 4242), -1);
    EXPECT_EQ(ToolbarGetButtonState(bar, 4242), -1);
    EXPECT_EQ(ToolbarSetButtonGroup(bar, 4242, 1), 0u);

    // The state keeps TBE_SHOWN (and a button stays a button).
    ToolbarSetButtonState(bar, 1003, TBE_GROUP | TBE_DOWN | TBE_SEPARATOR);
    // The separator flag is dropped and the shown flag stays although it was not passed.
    EXPECT_EQ(ToolbarGetButtonState(bar, 1003), TBE_SHOWN | TBE_GROUP | TBE_DOWN);
    ToolbarSetButtonState(bar, 1003, 0);
    EXPECT_EQ(ToolbarGetButtonState(bar, 1003), TBE_SHOWN);

    // A hidden button takes no room; the ones after it move left.
    auto left = [&](int entry) {
        RECT r;
        GetWindowRect(e[entry].button, &r);
        return r.left - 100;
    };
    ToolbarShowButton(bar, 1003, FALSE);
    // A hidden button with no other flag gives 0, which must be told from -1 for an unknown
    // command.
    EXPECT_EQ(ToolbarGetButtonState(bar, 1003), 0);
    EXPECT_FALSE(IsWindowVisible(e[4].button));
    EXPECT_EQ(left(4), -1994);
    // Entry 5 takes the place of entry 4, and entry 12 moves by one step of 23, from 235 to 212.
    EXPECT_EQ(left(5), 83);
    EXPECT_EQ(left(12), 212);
    ToolbarShowButton(bar, 1003, TRUE);
    EXPECT_TRUE(IsWindowVisible(e[4].button));
    EXPECT_EQ(left(4), 83);
    EXPECT_EQ(left(5), 106);
    ToolbarShowButton(bar, 4242, FALSE);  // nothing

    // Enabling from a menu: grayed items disable, missing items leave the button.
    HMENU menu = CreateMenu(), popup = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1000, "Open");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 1001, "Save");
    // This item sits in a submenu, to check that the search by command reaches below the top
    // level.
    AppendMenuA(popup, MF_STRING | MF_GRAYED, 1005, "Find");
    AppendMenuA(popup, MF_STRING, 1006, "Reply");
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)popup, "More");
    // Both buttons start disabled. The menu holds 1006 as available and must enable it; it lacks
    // 1009, which must stay as it is.
    ToolbarEnableButton(bar, 1006, FALSE);
    ToolbarEnableButton(bar, 1009, FALSE);
    ToolbarEnableFromMenu(bar, menu);
    struct Case {
        WORD command;
        BOOL enabled;
    } cases[] = {{1000, TRUE}, {1001, FALSE}, {1005, FALSE}, {1006, TRUE}, {1009, FALSE}, {1002, TRUE}};
    for (const Case& c : cases)
        EXPECT_EQ(IsWindowEnabled(e[ToolbarFindButton(bar, c.command)].button), c.enabled) << c.command;
    // This destroys the submenu as well, since it is attached to the menu.
    DestroyMenu(menu);

    // Other sizes lay the buttons out again.
    const WORD bigger[] = {30, 26};
    ToolbarSetSizes(bar, bigger, nullptr);
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.bottom - r.top, 26 + 7);
    // With a width of 30 the step is 29, so the second button starts at 36.
    EXPECT_EQ(left(1), 7 + 29);
    GetWindowRect(e[1].button, &r);
    EXPECT_EQ(r.right - r.left, 30);
}

// A colour change renders the images again on the next erase.
TEST_F(Toolbar, ColourChangesRenderTheImagesAgain)
{
    HWND bar = standardBar();
    ASSERT_TRUE(bar);
    int elements[] = {COLOR_BTNFACE};
    COLORREF before[] = {GetSysColor(COLOR_BTNFACE)};
    COLORREF after[] = {RGB(200, 180, 160)};
    // The colours belong to the whole desktop, so the destructor puts them back even when an
    // assertion leaves the test early. It points to the two arrays, which are declared before it
    // and so outlive it.
    struct Restore {
        int* e;
        COLORREF* c;
        ~Restore() { SetSysColors(1, e, c); }
    } restore{elements, before};
    ASSERT_TRUE(SetSysColors(1, elements, after));
    SendMessageA(frame_, WM_SYSCOLORCHANGE, 0, 0);
    RECT r;
    GetWindowRect(entries(bar)[0].button, &r);
    // A transparent pixel of the first image shows the new face.
    EXPECT_TRUE(qortest::PumpUntil([&] { return screenPixel(r.left + 4 + 1, r.top + 3 + 1) == after[0]; }, 3000));
    Canvas c(24, 22);
    draw(bar, 0, ODS_DISABLED, c);
    // This pixel's colour is not one that gets embossed, so it shows the background of the
    // disabled row in the new face colour.
    EXPECT_EQ(c.at(4 + 8, 3 + 7), after[0]);
    EXPECT_EQ(c.at(4 + 2, 3 + 2), sys(COLOR_BTNSHADOW));
}

TEST_F(Toolbar, ABitmapNarrowerThanItsImages)
{
    HBITMAP three = makeImages(3);
    HWND bar = makeBar(kCommands, 13, kCaptions, kButtonSize, kImageSize, 1, three);
    ASSERT_TRUE(bar);
    ShowWindow(bar, SW_SHOW);
    UpdateWindow(frame_);
    Canvas c(24, 22);
    // Image 2 covers columns 32 to 47, the last ones of a bitmap 48 wide. Image 3 would start at
    // 48, where nothing is left.
    draw(bar, kButtons[2], 0, c);
    EXPECT_EQ(c.at(4 + 8, 3 + 7), unique(2));
    draw(bar, kButtons[3], 0, c);  // past the bitmap: no image
    // The canvas is used again without clearing, as the bar fills the whole button before it draws
    // the image.
    EXPECT_EQ(c.at(4 + 8, 3 + 7), sys(COLOR_BTNFACE));
    draw(bar, kButtons[9], ODS_DISABLED, c);
    EXPECT_EQ(c.at(4 + 2, 3 + 2), sys(COLOR_BTNFACE));
    DestroyWindow(bar);
    DeleteObject(three);
}

// Real images, from Wine's common controls: the bar draws them on the face,
// and their disabled look holds only the three face colours.
TEST_F(Toolbar, RealImagesInEveryState)
{
    HMODULE comctl = LoadLibraryA("comctl32.dll");
    ASSERT_TRUE(comctl);
    HBITMAP standard = LoadBitmapA(comctl, MAKEINTRESOURCEA(120));  // the standard small toolbar images
    ASSERT_TRUE(standard);
    BITMAP bm;
    GetObjectA(standard, sizeof bm, &bm);
    const WORD image[] = {16, (WORD)bm.bmHeight};
    HWND bar = makeBar(kCommands, 13, kCaptions, kButtonSize, image, 1, standard);
    ASSERT_TRUE(bar);
    ShowWindow(bar, SW_SHOW);
    UpdateWindow(frame_);
    HDC screen = GetDC(nullptr), source = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(source, standard);
    // This is the same pixel from which the bar takes the transparent colour of the strip.
    COLORREF transparent = GetPixel(source, 0, 0);
    COLORREF face = sys(COLOR_BTNFACE), light = sys(COLOR_BTNHIGHLIGHT), shadow = sys(COLOR_BTNSHADOW);
    // The bar centres the image by this same formula, so pixel y of the image lands on row top + y
    // of the button.
    int top = (22 - bm.bmHeight) / 2;
    for (int k = 0; k < 10 && (k + 1) * 16 <= bm.bmWidth; ++k) {
        Canvas normal(24, 22), disabled(24, 22);
        draw(bar, kButtons[k], 0, normal);
        draw(bar, kButtons[k], ODS_DISABLED, disabled);
        int odd = 0, wrong = 0;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < bm.bmHeight && top + y < 20; ++y) {
                COLORREF src = GetPixel(source, 16 * k + x, y), n = normal.at(4 + x, top + y),
                         d = disabled.at(4 + x, top + y);
                // Transparent pixels show the face, and never the shadow when disabled.
                if (src == transparent)
                    wrong += n != face || (d != face && d != light);
                else
                    wrong += n != src;
                odd += d != face && d != light && d != shadow;
            }
        EXPECT_EQ(wrong, 0) << "image " << k;
        EXPECT_EQ(odd, 0) << "image " << k;
    }
    SelectObject(source, old);
    DeleteDC(source);
    ToolbarSetButtonState(bar, 1001, TBE_CHECK | TBE_DOWN);
    ToolbarEnableButton(bar, 1002, FALSE);
    ToolbarEnableButton(bar, 1005, FALSE);
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
    EXPECT_FALSE(qortest::Screenshot("toolbar-real-images").empty());
    DestroyWindow(bar);
    // The bar was destroyed first, but it drew from its own copy in any case.
    DeleteObject(standard);
    FreeLibrary(comctl);
}

} // namespace

// The progress meter as the FTP file manager drives it, checked on the
// pixels it paints.
#include "meter.h"
#include "qortest.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A full path makes LoadLibraryA take the DLL from QOR_DIST_DIR and not one found on the search
// path.
std::string distPath(const char* file)
{
    return qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\" + file;
}

// Asks with the test program's own module handle. The DLL's class is found that way only because
// it is registered with CS_GLOBALCLASS.
bool classExists(const char* name)
{
    WNDCLASSA wc;
    return GetClassInfoA(GetModuleHandleA(nullptr), name, &wc) != 0;
}

// Follows the class through one load and unload. The first assertion needs earlier loads of the
// DLL to be released, which the fixture's TearDown does for its own tests.
TEST(MeterLibrary, RegistersItsClassWhileLoaded)
{
    ASSERT_FALSE(classExists(ZTMETER_CLASS));
    HMODULE library = LoadLibraryA(distPath("ZTMETER.DLL").c_str());
    ASSERT_TRUE(library);
    EXPECT_TRUE(classExists(ZTMETER_CLASS));
    EXPECT_TRUE(GetProcAddress(library, "METERWNDPROC"));
    // Interval 1.0 to 1.0 and no list of its own.
    BYTE version[LIBVERSION_SIZE];
    LibMakeVersion(version, 1, 0);
    EXPECT_EQ(LibCheckInterval(library, version), LIBCHECK_INSIDE);
    // A caller that asks for 1.1 lies above the interval's upper end, so the library counts as too
    // old for it.
    LibMakeVersion(version, 1, 1);
    EXPECT_EQ(LibCheckInterval(library, version), LIBCHECK_TOOOLD);
    EXPECT_FALSE(FindResourceA(library, MAKEINTRESOURCEA(10000), MAKEINTRESOURCEA(256)));
    FreeLibrary(library);
    EXPECT_FALSE(classExists(ZTMETER_CLASS));
}

// The divisions truncate: 2 * 100 / 3 gives 66, and 1 * 100 / 65535 gives 0. The largest product,
// 65535 * 100 = 6553500, still fits in 32 bits, so a range of 1 shows it in full.
TEST(MeterArithmetic, PercentagesAndColours)
{
    struct Case {
        WORD range, position;
        const char* text;
    } cases[] = {
        {0, 0, ""}, {0, 500, ""}, {2000, 1000, "50%"}, {3, 1, "33%"}, {3, 2, "66%"},
        {65535, 65535, "100%"}, {65535, 1, "0%"}, {1, 65535, "6553500%"}, {100, 250, "250%"},
    };
    for (const Case& c : cases) {
        char text[32];
        meter::PercentText(c.range, c.position, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.range << "/" << c.position;
    }
    EXPECT_EQ(meter::DarkColour(RGB(0, 0, 255)), RGB(0, 0, 128));
    EXPECT_EQ(meter::BrightColour(RGB(0, 0, 128)), RGB(0, 0, 255));
    // Only zero or non-zero matters in a component: 10 and 200 both become 128, and 0 stays 0.
    EXPECT_EQ(meter::DarkColour(RGB(10, 0, 200)), RGB(128, 0, 128));
    EXPECT_EQ(meter::BrightColour(RGB(1, 2, 0)), RGB(255, 255, 0));
    // A plain cast to WORD would give 70000 - 65536 = 4464 here.
    EXPECT_EQ(meter::Clamp16(70000), 65535);
}

// A visible host window with one meter in it, on the harness's display.
class Meter : public testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 24;

    // The library comes first because its loading registers the class that create() uses. A failed
    // ASSERT leaves the later members null, which TearDown allows for.
    void SetUp() override
    {
        library_ = LoadLibraryA(distPath("ZTMETER.DLL").c_str());
        ASSERT_TRUE(library_);
        // Topmost keeps other windows from covering the meter, since capture reads the pixels that
        // are really on the screen.
        host_ = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, 320, 120, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(host_);
        // Without antialiasing a text pixel has either the full text colour or the background, so
        // mismatches can compare colours exactly.
        font_ = CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Liberation Sans");
    }
    // The order matters: destroying the host also destroys its meters, after which neither the
    // font nor the window procedure in the DLL is in use.
    void TearDown() override
    {
        if (host_)
            DestroyWindow(host_);
        if (font_)
            DeleteObject(font_);
        if (library_)
            FreeLibrary(library_);
    }

    HWND create(DWORD style, int width = kWidth, int height = kHeight)
    {
        HWND meter = CreateWindowExA(0, ZTMETER_CLASS, "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                                     host_, (HMENU)1, GetModuleHandleA(nullptr), nullptr);
        // An EXPECT, because an ASSERT returns without a value and so cannot stand in a function
        // that returns a window.
        EXPECT_TRUE(meter);
        UpdateWindow(host_);
        return meter;
    }

    // Pixels are stored row by row from the top, so at(3, 2) in an image 200 wide reads index 403.
    // at() does not check its bounds.
    struct Image {
        int width = 0, height = 0;
        std::vector<COLORREF> pixels;
        COLORREF at(int x, int y) const { return pixels[y * width + x]; }
    };

    // What the window (client area, or the whole window) shows now.
    static Image capture(HWND window, bool whole = false)
    {
        Image image;
        RECT r;
        // Shifting the window rectangle to the origin makes right and bottom its width and height,
        // as they already are for a client rectangle.
        if (whole) {
            GetWindowRect(window, &r);
            OffsetRect(&r, -r.left, -r.top);
        } else {
            GetClientRect(window, &r);
        }
        image.width = r.right;
        image.height = r.bottom;
        HDC source = whole ? GetWindowDC(window) : GetDC(window);
        HDC memory = CreateCompatibleDC(source);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = image.width;
        // A negative height puts the top row first in memory, the order that Image::at relies on.
        info.bmiHeader.biHeight = -image.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, image.width, image.height, source, 0, 0, SRCCOPY);
        // GDI may still hold the BitBlt in its batch, and the bits are read directly below, so it
        // must be finished first.
        GdiFlush();
        for (int i = 0; i < image.width * image.height; ++i) {
            DWORD p = ((DWORD*)bits)[i];
            // A 32-bit DIB pixel keeps blue in its lowest byte and a COLORREF keeps red there, so
            // the components change places: 0x000080 becomes RGB(0, 0, 128).
            image.pixels.push_back(RGB((p >> 16) & 255, (p >> 8) & 255, p & 255));
        }
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(window, source);
        return image;
    }

    // Which pixels of a client area of this size the text covers, drawn
    // where the meter writes it: centred on the middle (or at 0), its top at
    // (height - height of "X") / 2.
    std::vector<bool> ink(const std::string& text, int width, int height, bool left)
    {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        // Compatible with the screen, because a bitmap made from the new memory context would be
        // monochrome.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        HGDIOBJ oldFont = SelectObject(memory, font_);
        RECT all = {0, 0, width, height};
        FillRect(memory, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        SIZE x;
        GetTextExtentPoint32A(memory, "X", 1, &x);
        SetTextAlign(memory, left ? TA_LEFT | TA_TOP : TA_CENTER | TA_TOP);
        SetTextColor(memory, RGB(0, 0, 0));
        SetBkMode(memory, TRANSPARENT);
        // Repeats the placement in the control's paint(), including the height of "X" in place of
        // the text's own height. A change there must be made here too.
        TextOutA(memory, left ? 0 : width / 2, (height - x.cy) / 2, text.c_str(), (int)text.size());
        // Filled in the same row order as Image::pixels, so one index serves both.
        std::vector<bool> covered;
        for (int y = 0; y < height; ++y)
            for (int xx = 0; xx < width; ++xx)
                covered.push_back(GetPixel(memory, xx, y) == RGB(0, 0, 0));
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return covered;
    }

    // Pixels that differ from a bar ending at `barRight` with `text` across
    // it, inverted over the bar (the raised edge's pixels not counted).
    int mismatches(const Image& image, const std::string& text, int barRight, COLORREF bar, COLORREF background,
                   bool left = false, bool raised = false)
    {
        std::vector<bool> covered = ink(text, image.width, image.height, left);
        // Guards against an empty pass: if the font drew nothing, neither picture would hold any
        // text and they would agree.
        if (!text.empty())
            EXPECT_GT(std::count(covered.begin(), covered.end(), true), 20) << "no ink for " << text;
        int bad = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                bool onBar = x < barRight;
                // The raised edge is one pixel wide on each side of the bar and is painted over
                // the text, so those pixels are left out.
                if (raised && onBar && (x == 0 || y == 0 || x == barRight - 1 || y == image.height - 1))
                    continue;
                bool isInk = covered[y * image.width + x];
                // Four cases: on the bar, ink has the background colour and the rest the bar
                // colour; beyond it, ink has the button text colour and the rest the background. A
                // letter that straddles barRight therefore changes colour within itself.
                COLORREF want = onBar ? (isInk ? background : bar) : (isInk ? GetSysColor(COLOR_BTNTEXT) : background);
                if (image.at(x, y) != want)
                    ++bad;
            }
        }
        return bad;
    }

    HMODULE library_ = nullptr;
    HWND host_ = nullptr;
    HFONT font_ = nullptr;
};

// Runs one meter through the whole list, so each case also shows that nothing of the previous
// picture remains.
TEST_F(Meter, PaintsBarAndPercentage)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF dark = RGB(0, 0, 128);
    struct Case {
        WPARAM range, position;
        const char* text;
        int barRight;
    } cases[] = {
        {0, 0, "", 0},
        {0, 65535, "", 0},
        {2000, 1000, "50%", kWidth / 2},
        {3, 1, "33%", MulDiv(kWidth, 1, 3)},
        {100, 250, "250%", kWidth},          // above the range: clipped to the control
        {65535, 65535, "100%", kWidth},
        {65535, 1, "0%", 0},
        {1, 65535, "6553500%", kWidth},
        {70000, 80000, "100%", kWidth},      // both clamped to 65535
    };
    HWND meter = create(0);
    // FALSE asks for no redraw. The font shows with the next paint, which MTR_SETPOS brings.
    SendMessageA(meter, WM_SETFONT, (WPARAM)font_, FALSE);
    SendMessageA(meter, MTR_SETRANGE, 3, 0);
    SendMessageA(meter, MTR_SETPOS, 1, 0);
    qortest::Screenshot("meter-33-percent");
    for (const Case& c : cases) {
        // The range goes first, since setting it to 0 clears the position. In the case 0/65535 the
        // position comes afterwards and is kept, so MTR_GETPOS returns 65535 although neither bar
        // nor text is drawn.
        SendMessageA(meter, MTR_SETRANGE, c.range, 0);
        SendMessageA(meter, MTR_SETPOS, c.position, 0);  // shown at once: no message pumped
        EXPECT_EQ(SendMessageA(meter, MTR_GETRANGE, 0, 0), (LRESULT)meter::Clamp16(c.range));
        EXPECT_EQ(SendMessageA(meter, MTR_GETPOS, 0, 0), (LRESULT)meter::Clamp16(c.position));
        EXPECT_EQ(mismatches(capture(meter), c.text, c.barRight, dark, window), 0)
            << c.range << "/" << c.position << " should show \"" << c.text << "\"";
    }
}

// Each expected value is what the message before it of the same kind stored. The first ones are
// the defaults from WM_CREATE: 0, 0 and blue.
TEST_F(Meter, MessagesReturnTheOldValues)
{
    HWND meter = create(0);
    EXPECT_EQ(SendMessageA(meter, MTR_SETRANGE, 500, 0), 0);
    EXPECT_EQ(SendMessageA(meter, MTR_SETPOS, 200, 0), 0);
    EXPECT_EQ(SendMessageA(meter, MTR_SETPOS, 300, 0), 200);
    EXPECT_EQ(SendMessageA(meter, MTR_SETRANGE, 0, 0), 500);
    EXPECT_EQ(SendMessageA(meter, MTR_GETPOS, 0, 0), 0);  // a range of 0 resets the position
    EXPECT_EQ((COLORREF)SendMessageA(meter, MTR_SETCOLOR, 0, RGB(255, 0, 0)), RGB(0, 0, 255));
    EXPECT_EQ((COLORREF)SendMessageA(meter, MTR_SETCOLOR, 0, RGB(0, 255, 0)), RGB(255, 0, 0));
    EXPECT_EQ(SendMessageA(meter, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// Both base colours must give the same picture, because the shades replace the component's value.
// With 2 of 4 the bar ends at 200 * 2 / 4 = 100.
TEST_F(Meter, RaisedBarInTheDarkAndBrightOfItsBaseColour)
{
    for (COLORREF base : {RGB(0, 0, 255), RGB(0, 0, 128)}) {
        HWND meter = create(MTRS_RAISEDBAR);
        SendMessageA(meter, MTR_SETCOLOR, 0, base);
        SendMessageA(meter, MTR_SETRANGE, 4, 0);
        SendMessageA(meter, MTR_SETPOS, 2, 0);
        Image image = capture(meter);
        int right = kWidth / 2;
        // The percentage is centred on x = 100, so a sample at 25 meets the plain bar and no
        // letter.
        EXPECT_EQ(image.at(right / 4, kHeight / 2), RGB(0, 0, 128));
        EXPECT_EQ(image.at(0, kHeight / 2), RGB(0, 0, 255));
        EXPECT_EQ(image.at(right / 2, 0), RGB(0, 0, 255));
        EXPECT_EQ(image.at(right - 1, kHeight / 2), RGB(0, 0, 0));
        EXPECT_EQ(image.at(right / 2, kHeight - 1), RGB(0, 0, 0));
        // Just past the bar in the bottom row, to show that the black edge ends with the bar.
        EXPECT_EQ(image.at(right + 10, kHeight - 1), GetSysColor(COLOR_WINDOW));
        DestroyWindow(meter);
    }
}

// The text is set last and captured without pumping messages, so the test fails unless WM_SETTEXT
// itself repaints. The bar ends at 200 * 3 / 10 = 60.
TEST_F(Meter, WindowTextShowsAtOnce)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    HWND meter = create(MTRS_TEXT);
    SendMessageA(meter, WM_SETFONT, (WPARAM)font_, FALSE);
    SendMessageA(meter, MTR_SETRANGE, 10, 0);
    SendMessageA(meter, MTR_SETPOS, 3, 0);
    SetWindowTextA(meter, "report.txt");
    EXPECT_EQ(mismatches(capture(meter), "report.txt", MulDiv(kWidth, 3, 10), RGB(0, 0, 128), window), 0);

    // Left-aligned, and a text of 10 000 characters shows its first 255.
    HWND left = create(MTRS_TEXT | MTRS_LEFT);
    SendMessageA(left, WM_SETFONT, (WPARAM)font_, FALSE);
    std::string longText;
    for (int i = 0; longText.size() < 10000; ++i)
        longText += std::to_string(i) + " ";
    longText.resize(10000);
    SetWindowTextA(left, longText.c_str());
    // No range was set, so there is no bar and barRight is 0. The limit of 255 comes from
    // paint()'s buffer of 256 bytes with its terminator.
    EXPECT_EQ(mismatches(capture(left), longText.substr(0, 255), 0, RGB(0, 0, 128), window, true), 0);
    // Only the painting is cut; the window keeps the whole text.
    EXPECT_EQ(GetWindowTextLengthA(left), 10000);
}

TEST_F(Meter, ThreeDStyleDrawsASunkenFrameOnButtonFace)
{
    // Two pixels larger each way, so that the client area inside the frame has the usual size.
    HWND meter = create(MTRS_3D, kWidth + 2, kHeight + 2);
    RECT client;
    GetClientRect(meter, &client);
    EXPECT_EQ(client.right, kWidth);  // the frame takes one pixel on every side
    EXPECT_EQ(client.bottom, kHeight);
    // The position does not change, but the message paints the client area before the capture.
    SendMessageA(meter, MTR_SETPOS, 0, 0);
    Image whole = capture(meter, true);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(whole.at(kWidth / 2, 0), shadow);
    EXPECT_EQ(whole.at(0, kHeight / 2), shadow);
    EXPECT_EQ(whole.at(kWidth / 2, kHeight + 1), light);
    // The window is 202 pixels wide, so kWidth + 1 = 201 is its last column.
    EXPECT_EQ(whole.at(kWidth + 1, kHeight / 2), light);
    // The range is still 0, so no percentage lies over the middle pixel.
    EXPECT_EQ(capture(meter).at(kWidth / 2, kHeight / 2), GetSysColor(COLOR_BTNFACE));

    // Inside a frame of the caller's own, the meter paints only its pixel of it.
    HWND bordered = create(MTRS_3D | WS_BORDER, kWidth + 2, kHeight + 2);
    GetClientRect(bordered, &client);
    // WS_BORDER already takes the pixel on each side. A second inset by the meter would leave 198.
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(capture(bordered, true).at(0, kHeight / 2), shadow);
}

// Checks that painting gets through sizes with little or no client area. A 3D meter 2 pixels wide
// loses both to its frame and has a client width of 0; at 1 by 1 the frame takes nothing.
TEST_F(Meter, DegenerateSizesPaintCleanly)
{
    for (DWORD style : {0ul, (DWORD)MTRS_3D, (DWORD)(MTRS_TEXT | MTRS_RAISEDBAR)}) {
        for (SIZE size : {SIZE{0, 0}, SIZE{1, 1}, SIZE{2, 200}}) {
            HWND meter = create(style, size.cx, size.cy);
            SetWindowTextA(meter, std::string(10000, 'W').c_str());
            SendMessageA(meter, MTR_SETRANGE, 65535, 0);
            EXPECT_EQ(SendMessageA(meter, MTR_SETPOS, 65535, 0), 0);
            UpdateWindow(meter);
            DestroyWindow(meter);
        }
    }
}

} // namespace

// COLHEAD.DLL as its callers drive it: messages by number, mouse drags and
// clicks, and what it paints.
#include "colhead.h"
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Notice {
    WORD id, code;
    HWND from;
};
std::vector<Notice> g_notices;

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_notices.push_back({LOWORD(wParam), HIWORD(wParam), (HWND)lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Colhead : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library_ = LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\COLHEAD.DLL").c_str());
        ASSERT_TRUE(library_);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ColheadTestParent";
        RegisterClassA(&wc);
    }
    static void TearDownTestSuite() { FreeLibrary(library_); }

    void SetUp() override
    {
        g_notices.clear();
        parent_ = CreateWindowExA(0, "ColheadTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 100, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(parent_);
        // Created with another instance than the library's: the class is global.
        header_ = CreateWindowExA(0, "colhead", "", WS_CHILD | WS_VISIBLE | CHS_BUTTONS, 0, 0, 600, 20, parent_,
                                  (HMENU)201, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(header_);
    }
    void TearDown() override { DestroyWindow(parent_); }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageA(header_, message, wParam, lParam);
    }
    void columns(std::initializer_list<int> widths)
    {
        send(CHM_SETCOUNT, widths.size());
        int i = 0;
        for (int w : widths)
            send(CHM_SETWIDTH, i++, w);
    }
    void mouse(UINT message, int x) { send(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, 8)); }

    static inline HMODULE library_;
    HWND parent_ = nullptr;
    HWND header_ = nullptr;
};

TEST_F(Colhead, CarriesTheVersionItsCallersRequire)
{
    BYTE required[LIBVERSION_SIZE];
    LibMakeVersion(required, 1, 2);
    EXPECT_EQ(LibCheckInterval(library_, required), LIBCHECK_INSIDE);
    WNDCLASSA wc;
    ASSERT_TRUE(GetClassInfoA(nullptr, COLHEAD_CLASS, &wc));
    EXPECT_TRUE(wc.style & CS_GLOBALCLASS);
}

TEST_F(Colhead, AnswersEveryMessage)
{
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    } steps[] = {
        {CHM_GETCOUNT, 0, 0, 0},
        {CHM_GETACTIVECOLUMN, 0, 0, -1},
        {CHM_SETCOUNT, 3, 0, TRUE},
        {CHM_GETCOUNT, 0, 0, 3},
        {CHM_SETCOUNT, CHM_MAXCOLUMNS + 1, 0, FALSE},
        {CHM_GETCOUNT, 0, 0, 3},
        {CHM_SETTEXT, 1, (LPARAM) "Address", TRUE},
        {CHM_SETWIDTH, 1, 128, TRUE},
        {CHM_GETWIDTH, 1, 0, 128},
        {CHM_SETWIDTH, 2, -5, TRUE},
        {CHM_GETWIDTH, 2, 0, 0},
        {CHM_GETWIDTH, 0, 0, 0},
        {CHM_SETCOLUMNOPTION, 0, CHO_LEFT, TRUE},
        {CHM_SETMINWIDTH, 0, 54, TRUE},
        {CHM_SETMAXWIDTH, 0, 662, TRUE},
        {CHM_SETCOLUMNDATA, 2, 0x7FFF1234, TRUE},
        {CHM_GETCOLUMNDATA, 2, 0, 0x7FFF1234},
        {CHM_GETCOLUMNDATA, 0, 0, 0},
        {CHM_GETVISIBLE, 1, 0, 1},
        {CHM_SETVISIBLE, 1, 0, TRUE},
        {CHM_GETVISIBLE, 1, 0, 0},
        {CHM_SETVISIBLE, 1, 7, TRUE},
        {CHM_GETVISIBLE, 1, 0, 1},
        {CHM_SETMARK, 2, 1, 0},
        {CHM_SETMARK, 2, 1, 1},
        {CHM_SETMARK, 2, 0, 1},
        // Columns that do not exist.
        {CHM_GETWIDTH, 3, 0, -1},
        {CHM_GETCOLUMNDATA, 99, 0, -1},
        {CHM_GETVISIBLE, (WPARAM)-1, 0, -1},
        {CHM_SETMARK, 3, 1, -1},
        {CHM_SETWIDTH, 3, 10, 0},
        {CHM_SETTEXT, 3, (LPARAM) "x", 0},
        {CHM_GETTEXT, MAKEWPARAM(3, 10), 0, -1},
        // A smaller count keeps the first columns.
        {CHM_SETCOUNT, 2, 0, TRUE},
        {CHM_GETWIDTH, 1, 0, 128},
        {CHM_GETWIDTH, 2, 0, -1},
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(send(s.message, s.wParam, s.lParam), s.result) << "step " << i << " message " << s.message;
        ++i;
    }

    char text[16];
    EXPECT_EQ(send(CHM_GETTEXT, MAKEWPARAM(1, sizeof text), (LPARAM)text), 7);
    EXPECT_STREQ(text, "Address");
    EXPECT_EQ(send(CHM_GETTEXT, MAKEWPARAM(1, 4), (LPARAM)text), 3);  // cut with its NUL
    EXPECT_STREQ(text, "Add");
    EXPECT_EQ(send(CHM_GETTEXT, MAKEWPARAM(1, 0), 0), 7);             // size 0: the length
    EXPECT_EQ(send(CHM_GETTEXT, MAKEWPARAM(0, sizeof text), (LPARAM)text), 0);
    EXPECT_STREQ(text, "");
    std::string longTitle(400, 'T');
    send(CHM_SETTEXT, 0, (LPARAM)longTitle.c_str());
    EXPECT_EQ(send(CHM_GETTEXT, MAKEWPARAM(0, 0), 0), 255);

    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    send(WM_SETFONT, (WPARAM)font, TRUE);
    EXPECT_EQ((HFONT)send(WM_GETFONT), font);
    send(WM_SETFONT, 0, FALSE);
    DeleteObject(font);
}

TEST_F(Colhead, RedrawOffLeavesChangesUnpainted)
{
    columns({100, 100});
    UpdateWindow(header_);
    ValidateRect(header_, nullptr);
    send(WM_SETREDRAW, FALSE);
    send(CHM_SETTEXT, 0, (LPARAM) "Name");
    send(CHM_SETWIDTH, 1, 50);
    EXPECT_FALSE(GetUpdateRect(header_, nullptr, FALSE));
    send(WM_SETREDRAW, TRUE);
    EXPECT_TRUE(GetUpdateRect(header_, nullptr, FALSE));
    EXPECT_EQ(send(CHM_GETWIDTH, 1), 50);
}

// Borders are dragged within the column's minimum and maximum; a hidden column
// takes no room, so the border after it belongs to the next shown column.
TEST_F(Colhead, BordersDragWithinTheLimitsAndHiddenColumnsTakeNoRoom)
{
    struct Case {
        int from, to;       // x of the button down and up
        int column;         // the column dragged
        int width;          // its width afterwards
        bool notified;
    } cases[] = {
        {100, 140, 0, 140, true},  // column 0: 100 wide, min 40, max 150
        {101, 300, 0, 150, true},  // the maximum holds
        {99, 0, 0, 40, true},      // the minimum holds
        {102, 102, -1, 100, false},  // no move, no notice
        {180, 200, 2, 100, true},  // column 1 is hidden: 100 + 80 is column 2's border
        {130, 170, -1, 100, false},  // inside a title: no drag
    };
    for (const Case& c : cases) {
        columns({100, 50, 80});
        send(CHM_SETMINWIDTH, 0, 40);
        send(CHM_SETMAXWIDTH, 0, 150);
        send(CHM_SETVISIBLE, 1, 0);
        g_notices.clear();
        mouse(WM_LBUTTONDOWN, c.from);
        mouse(WM_MOUSEMOVE, (c.from + c.to) / 2);
        mouse(WM_MOUSEMOVE, c.to);
        mouse(WM_LBUTTONUP, c.to);
        int column = c.column < 0 ? 0 : c.column;
        int start = column == 2 ? 80 : 100;
        EXPECT_EQ(send(CHM_GETWIDTH, column), c.column < 0 ? start : c.width) << c.from << " to " << c.to;
        bool resized = false;
        for (const Notice& n : g_notices)
            if (n.code == CHN_RESIZED) {
                resized = true;
                EXPECT_EQ(n.id, 201);
                EXPECT_EQ(n.from, header_);
            }
        EXPECT_EQ(resized, c.notified) << c.from << " to " << c.to;
        if (c.notified) {
            EXPECT_EQ(send(CHM_GETACTIVECOLUMN), c.column);
        }
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(Colhead, TitleClicksNotifyTheColumn)
{
    columns({100, 50, 80});
    send(CHM_SETVISIBLE, 0, 0);
    struct Case {
        int down, up;
        int column;  // -1: no notice
    } cases[] = {
        {10, 20, 1},     // column 0 is hidden: column 1 starts at 0
        {90, 100, 2},
        {30, 70, -1},    // released over another column
        {300, 300, -1},  // right of the last column
    };
    for (const Case& c : cases) {
        g_notices.clear();
        mouse(WM_LBUTTONDOWN, c.down);
        mouse(WM_MOUSEMOVE, c.up);
        mouse(WM_LBUTTONUP, c.up);
        if (c.column < 0) {
            EXPECT_TRUE(g_notices.empty()) << c.down;
        } else {
            ASSERT_EQ(g_notices.size(), 1u) << c.down;
            EXPECT_EQ(g_notices[0].code, CHN_CLICKED);
            EXPECT_EQ(send(CHM_GETACTIVECOLUMN), c.column);
        }
    }
}

// Painted columns follow the shown widths; the sort mark is drawn in its column.
TEST_F(Colhead, PaintsShownColumnsSideBySide)
{
    columns({100, 60, 120});
    send(CHM_SETVISIBLE, 1, 0);
    send(CHM_SETMARK, 2, 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    send(WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
             face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
    // Raised cells: light left edges at 0 and 100 (column 2 right after column 0),
    // dark right edges at 99 and 219; the face beyond the last column.
    EXPECT_EQ(GetPixel(dc, 0, 10), light);
    EXPECT_EQ(GetPixel(dc, 99, 10), dark);
    EXPECT_EQ(GetPixel(dc, 100, 10), light);
    EXPECT_EQ(GetPixel(dc, 219, 10), dark);
    EXPECT_EQ(GetPixel(dc, 300, 10), face);
    // The mark: a triangle near the right end of column 2 only.
    auto markPixels = [&](int left, int right) {
        int n = 0;
        for (int x = left; x < right; ++x)
            for (int y = 4; y < 16; ++y)
                n += GetPixel(dc, x, y) == text;
        return n;
    };
    EXPECT_GT(markPixels(200, 216), 5);
    EXPECT_EQ(markPixels(84, 98), 0);

    // A column running past the header's end centres its title in what shows.
    columns({100, 2000});
    send(CHM_SETVISIBLE, 1, 1);
    send(CHM_SETTEXT, 1, (LPARAM) "Description");
    send(WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    EXPECT_GT(markPixels(300, 400), 10);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

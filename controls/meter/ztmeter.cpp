// ZTMETER: a horizontal bar with its percentage or text written across it,
// the part of the text over the bar in inverse colours.
#include "meter.h"

#include <algorithm>

namespace {

// Kept from the attach for the detach, where the class is unregistered under the same instance.
HINSTANCE g_instance;

// Indexes of the cells in each window's extra bytes. A new entry also needs a larger cbWndExtra in
// DllMain.
enum Slot { SLOT_RANGE, SLOT_POS, SLOT_FONT, SLOT_COLOUR };

// The extra bytes are addressed by byte offset, so index 2 is at 16 in a 64-bit build and at 8 in
// a 32-bit one.
LONG_PTR slot(HWND window, int index)
{
    return GetWindowLongPtrA(window, index * (int)sizeof(LONG_PTR));
}

// Returns the cell's previous value, which MTR_SETCOLOR hands on as its result.
LONG_PTR setSlot(HWND window, int index, LONG_PTR value)
{
    return SetWindowLongPtrA(window, index * (int)sizeof(LONG_PTR), value);
}

// An opaque ExtTextOutA without text fills the rectangle and needs no brush. It leaves the
// context's background colour changed.
void fill(HDC dc, const RECT& area, COLORREF colour)
{
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

// Writes the same text twice from the same origin, once clipped to the bar and once to the rest,
// each time in that part's colours. Both calls also fill their rectangle, so together they cover
// the client area.
void paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        // Even with nothing to draw, BeginPaint and EndPaint must run to validate the window, or
        // WM_PAINT would keep coming.
        EndPaint(window, &ps);
        return;
    }
    LONG style = (LONG)GetWindowLongPtrA(window, GWL_STYLE);
    WORD range = (WORD)slot(window, SLOT_RANGE);
    WORD position = (WORD)slot(window, SLOT_POS);

    char text[256];
    int length;
    if (style & MTRS_TEXT) {
        length = GetWindowTextA(window, text, sizeof text);
    } else {
        meter::PercentText(range, position, text, sizeof text);
        length = lstrlenA(text);
    }
    if (length < 0)
        length = 0;

    HFONT font = (HFONT)slot(window, SLOT_FONT);
    // WM_SETFONT stores what it is given, so a null font is possible and means the system font.
    HGDIOBJ oldFont = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    SIZE x{0, 0};
    // Measuring "X" and not the text keeps the line at the same height whatever is written.
    GetTextExtentPoint32A(dc, "X", 1, &x);
    int textX = (style & MTRS_LEFT) ? 0 : client.right / 2;
    int textY = (client.bottom - x.cy) / 2;
    SetTextAlign(dc, (style & MTRS_LEFT) ? TA_LEFT | TA_TOP : TA_CENTER | TA_TOP);

    COLORREF background = GetSysColor((style & MTRS_3D) ? COLOR_BTNFACE : COLOR_WINDOW);
    COLORREF base = (COLORREF)slot(window, SLOT_COLOUR);
    RECT bar = client;
    bar.right = 0;
    // For 250 of 100 in a width of 200, BarRight gives 500 and the clip makes it 200, which leaves
    // no rest to paint. Range 0 leaves the bar empty.
    if (range) {
        // A position above the range draws a bar wider than the control.
        bar.right = std::min<int>(meter::BarRight(client.right, range, position), client.right);
        if (bar.right > 0) {
            SetTextColor(dc, background);
            SetBkColor(dc, meter::DarkColour(base));
            ExtTextOutA(dc, textX, textY, ETO_OPAQUE | ETO_CLIPPED, &bar, text, length, nullptr);
            if (style & MTRS_RAISEDBAR) {
                // Drawn after the text, so the edges stay unbroken. The black ones come last and
                // take the corners they share with the bright ones.
                RECT edge = {0, 0, bar.right, 1};
                fill(dc, edge, meter::BrightColour(base));
                edge = {0, 0, 1, bar.bottom};
                fill(dc, edge, meter::BrightColour(base));
                edge = {0, bar.bottom - 1, bar.right, bar.bottom};
                fill(dc, edge, RGB(0, 0, 0));
                edge = {bar.right - 1, 0, bar.right, bar.bottom};
                fill(dc, edge, RGB(0, 0, 0));
            }
        }
    }
    RECT rest = client;
    rest.left = std::max<LONG>(bar.right, 0);
    if (rest.left < rest.right) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, background);
        ExtTextOutA(dc, textX, textY, ETO_OPAQUE | ETO_CLIPPED, &rest, text, length, nullptr);
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

// The sunken one-pixel frame of MTRS_3D, in a border the control keeps for it.
bool hasBorder(HWND window)
{
    // With one of these styles DefWindowProcA already sets a border aside, so WM_NCCALCSIZE must
    // not take another pixel.
    LONG style = (LONG)GetWindowLongPtrA(window, GWL_STYLE);
    LONG exStyle = (LONG)GetWindowLongPtrA(window, GWL_EXSTYLE);
    return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ||
           (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME));
}

// Uses the window's own device context, since one for the client area cannot reach the frame.
void paintFrame(HWND window)
{
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    RECT edge = {0, 0, r.right, 1};
    fill(dc, edge, GetSysColor(COLOR_BTNSHADOW));
    edge = {0, 0, 1, r.bottom};
    fill(dc, edge, GetSysColor(COLOR_BTNSHADOW));
    edge = {0, r.bottom - 1, r.right, r.bottom};
    fill(dc, edge, GetSysColor(COLOR_BTNHIGHLIGHT));
    // Starts at 1, which leaves the top right corner in the shadow colour.
    edge = {r.right - 1, 1, r.right, r.bottom};
    fill(dc, edge, GetSysColor(COLOR_BTNHIGHLIGHT));
    ReleaseDC(window, dc);
}

// UpdateWindow sends WM_PAINT straight to the window procedure, so the change is visible before
// the caller's message returns, even if the caller pumps no messages.
void showNow(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

} // namespace

extern "C" LRESULT CALLBACK METERWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        setSlot(window, SLOT_RANGE, 0);
        setSlot(window, SLOT_POS, 0);
        setSlot(window, SLOT_FONT, (LONG_PTR)GetStockObject(SYSTEM_FONT));
        setSlot(window, SLOT_COLOUR, RGB(0, 0, 255));
        return 0;
    case WM_NCCALCSIZE: {
        LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        if ((GetWindowLongPtrA(window, GWL_STYLE) & MTRS_3D) && !hasBorder(window)) {
            // lParam points to a RECT or to a structure that begins with one, so the cast serves
            // both forms. By now it holds the client area, which shrinks only if both sides have
            // the 2 pixels to give.
            RECT* r = (RECT*)lParam;
            if (r->right - r->left >= 2 && r->bottom - r->top >= 2)
                InflateRect(r, -1, -1);
        }
        return result;
    }
    case WM_NCPAINT:
        if (GetWindowLongPtrA(window, GWL_STYLE) & MTRS_3D) {
            paintFrame(window);
            return 0;
        }
        break;
    // Claims the erasing as done, because paint() covers the whole client area and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(window); return 0;
    case MTR_SETRANGE: {
        WORD old = (WORD)slot(window, SLOT_RANGE);
        WORD range = meter::Clamp16(wParam);
        setSlot(window, SLOT_RANGE, range);
        if (range == 0)
            setSlot(window, SLOT_POS, 0);
        // Only marks the window for painting, unlike MTR_SETPOS, so a range followed by a position
        // is painted once.
        if (range != old)
            InvalidateRect(window, nullptr, FALSE);
        return old;
    }
    case MTR_GETRANGE: return (WORD)slot(window, SLOT_RANGE);
    case MTR_SETPOS: {
        WORD old = (WORD)slot(window, SLOT_POS);
        setSlot(window, SLOT_POS, meter::Clamp16(wParam));
        showNow(window);
        return old;
    }
    case MTR_GETPOS: return (WORD)slot(window, SLOT_POS);
    case MTR_SETCOLOR: return (LRESULT)(COLORREF)setSlot(window, SLOT_COLOUR, (COLORREF)lParam);
    case WM_SETFONT:
        setSlot(window, SLOT_FONT, (LONG_PTR)wParam);
        if (LOWORD(lParam))
            showNow(window);
        return 0;
    case WM_SETTEXT: {
        // Stores the text first, because paint() reads it back with GetWindowTextA.
        LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        showNow(window);
        return result;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
        WNDCLASSA wc{};
        // CS_GLOBALCLASS lets other modules create the control under their own instance. The
        // redraw styles repaint all of it on a size change, as the bar's end and the text's place
        // depend on the size.
        wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = METERWNDPROC;
        wc.cbWndExtra = 4 * sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = ZTMETER_CLASS;
        // A failed registration returns FALSE, which makes LoadLibrary fail as well.
        return RegisterClassA(&wc) != 0;
    }
    case DLL_PROCESS_DETACH:
        // A non-null reserved means that the process is ending; the class is removed only when the
        // library is freed earlier.
        if (!reserved)
            UnregisterClassA(ZTMETER_CLASS, g_instance);
        break;
    }
    return TRUE;
}

// The class table, what every control class shares, and the calls with
// which a dialog tells a control what to draw with.
#include "controls.h"
#include "trellis.h"

#include <cstring>
#include <new>

namespace {

enum ClassIndex { kStatic, kCanvas, kCheckBox, kRadioButton, kMeter, kClassCount };

// One line per control class, in ClassIndex order; the list ends with the empty entry.
const TrellisControlClass kControls[] = {
    {TL_STATIC, TrellisStaticProc, sizeof(LONG_PTR), CS_HREDRAW | CS_VREDRAW},
    {TL_CANVAS, TrellisCanvasProc, sizeof(LONG_PTR), CS_HREDRAW | CS_VREDRAW},
    {TL_CHECKBOX, TrellisCheckBoxProc, sizeof(LONG_PTR), CS_HREDRAW | CS_VREDRAW},
    {TL_RADIOBUTTON, TrellisRadioButtonProc, sizeof(LONG_PTR), CS_HREDRAW | CS_VREDRAW},
    {TL_METER, TrellisMeterProc, sizeof(LONG_PTR), CS_HREDRAW | CS_VREDRAW},
    {nullptr, nullptr, 0, 0},
};
static_assert(sizeof kControls / sizeof kControls[0] == kClassCount + 1);

ATOM g_atoms[kClassCount];

// What the exported setters send; private to the library, which checks the
// class before it sends them.
constexpr UINT kSetPicture = 4045;    // wParam the bitmap
constexpr UINT kSetTextColor = 4046;  // wParam the font, lParam the colour
constexpr UINT kSetBkBrush = 4047;    // wParam the brush

int classOf(HWND window)
{
    if (!window || !IsWindow(window))
        return -1;
    ATOM atom = (ATOM)GetClassLongPtrA(window, GCW_ATOM);
    for (int i = 0; i < kClassCount; ++i)
        if (atom && atom == g_atoms[i])
            return i;
    return -1;
}

// A change the control did not ask for shows at once; one made while it
// asks its parent is painted by the paint that asked.
void changed(HWND control, const TrellisControl* c)
{
    if (!c->asking)
        InvalidateRect(control, nullptr, FALSE);
}

void setBrush(HWND control, TrellisControl* c, HBRUSH brush)
{
    LOGBRUSH look{};
    if (brush && GetObjectA(brush, sizeof look, &look) != sizeof look)
        brush = nullptr;  // not a brush: draw as without one
    // Compared by looks: a parent that makes a new brush of the same colour
    // for every paint must not start the paint over.
    bool same = (brush == nullptr) == (c->brush == nullptr) &&
                (!brush || std::memcmp(&look, &c->brushLook, sizeof look) == 0);
    c->brush = brush;
    c->brushLook = look;
    if (!same)
        changed(control, c);
}

} // namespace

BOOL TrellisRegisterControls(HINSTANCE library)
{
    for (const TrellisControlClass* c = kControls; c->name; ++c) {
        WNDCLASSA wc{};
        wc.style = c->style | CS_GLOBALCLASS;
        wc.lpfnWndProc = c->proc;
        wc.cbWndExtra = c->extraBytes;
        wc.hInstance = library;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = c->name;
        ATOM atom = RegisterClassA(&wc);
        if (!atom) {
            for (const TrellisControlClass* d = kControls; d != c; ++d)
                UnregisterClassA(d->name, library);
            return FALSE;
        }
        g_atoms[c - kControls] = atom;
    }
    return TRUE;
}

void TrellisUnregisterControls(HINSTANCE library)
{
    for (const TrellisControlClass* c = kControls; c->name; ++c)
        UnregisterClassA(c->name, library);
}

TrellisControl* TrellisControlOf(HWND control)
{
    return (TrellisControl*)GetWindowLongPtrA(control, 0);
}

BOOL TrellisCommonMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    TrellisControl* c = TrellisControlOf(control);
    switch (message) {
    case WM_NCCREATE:
        c = new (std::nothrow) TrellisControl;
        if (!c) {
            *result = FALSE;
            return TRUE;
        }
        SetWindowLongPtrA(control, 0, (LONG_PTR)c);
        *result = DefWindowProcA(control, message, wParam, lParam);
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(control, 0, 0);
        delete c;
        *result = DefWindowProcA(control, message, wParam, lParam);
        return TRUE;
    }
    if (!c) {  // its record could not be made
        *result = DefWindowProcA(control, message, wParam, lParam);
        return TRUE;
    }
    switch (message) {
    case WM_SETFONT:
        c->font = (HFONT)wParam;
        if (LOWORD(lParam))
            InvalidateRect(control, nullptr, FALSE);
        *result = 0;
        return TRUE;
    case WM_GETFONT:
        *result = (LRESULT)c->font;
        return TRUE;
    case WM_SETTEXT:
        *result = DefWindowProcA(control, message, wParam, lParam);
        InvalidateRect(control, nullptr, FALSE);
        return TRUE;
    case WM_ENABLE:
        InvalidateRect(control, nullptr, FALSE);
        *result = 0;
        return TRUE;
    case WM_ERASEBKGND:
        *result = 1;  // each class paints all it shows
        return TRUE;
    case kSetPicture:
        if (c->picture != (HBITMAP)wParam) {
            c->picture = (HBITMAP)wParam;
            changed(control, c);
        }
        *result = TRUE;
        return TRUE;
    case kSetTextColor:
        if (c->textFont != (HFONT)wParam || c->textColor != (COLORREF)lParam) {
            c->textFont = (HFONT)wParam;
            c->textColor = (COLORREF)lParam;
            changed(control, c);
        }
        *result = TRUE;
        return TRUE;
    case kSetBkBrush:
        setBrush(control, c, (HBRUSH)wParam);
        *result = TRUE;
        return TRUE;
    }
    return FALSE;
}

BOOL TrellisAskParent(HWND control, WORD state, WORD kind)
{
    TrellisControl* c = TrellisControlOf(control);
    HWND parent = GetParent(control);
    if (!c)
        return FALSE;
    if (!parent || c->asking)
        return TRUE;
    c->asking = true;
    c->picture = nullptr;  // a picture holds for the paint it was given for
    SendMessageA(parent, TLN_PAINTING, (WPARAM)control, MAKELPARAM(state, kind));
    if (!IsWindow(control) || TrellisControlOf(control) != c)
        return FALSE;  // the parent destroyed it
    c->asking = false;
    return TRUE;
}

HFONT TrellisFont(HWND control, const TrellisControl* c)
{
    if (c->textFont)
        return c->textFont;
    if (c->font)
        return c->font;
    // Made by CreateWindow rather than by a template: the dialog's font.
    HWND parent = GetParent(control);
    HFONT font = parent ? (HFONT)SendMessageA(parent, WM_GETFONT, 0, 0) : nullptr;
    return font ? font : (HFONT)GetStockObject(SYSTEM_FONT);
}

HBRUSH TrellisPrepareDC(HWND control, const TrellisControl* c, HDC dc)
{
    SelectObject(dc, TrellisFont(control, c));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HWND parent = GetParent(control);
    HBRUSH brush = parent ? (HBRUSH)SendMessageA(parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)control) : nullptr;
    if (!brush)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    if (c->textColor != CLR_INVALID)
        SetTextColor(dc, c->textColor);
    if (!IsWindowEnabled(control))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);  // the background is filled first
    return brush;
}

std::string TrellisWindowText(HWND control)
{
    try {
        std::string text(GetWindowTextLengthA(control) + 1, '\0');
        text.resize(GetWindowTextA(control, text.data(), (int)text.size()));
        return text;
    } catch (...) {
        return {};
    }
}

LRESULT TrellisPaint(HWND control, UINT message, WPARAM wParam, TrellisPainter paint)
{
    TrellisControl* c = TrellisControlOf(control);
    PAINTSTRUCT ps;
    bool given = message == WM_PRINTCLIENT || (message == WM_PAINT && wParam);
    HDC dc = given ? (HDC)wParam : BeginPaint(control, &ps);
    if (dc && c) {
        int saved = SaveDC(dc);
        paint(control, c, dc);
        RestoreDC(dc, saved);
    }
    if (!given)
        EndPaint(control, &ps);
    return 0;
}

extern "C" {

BOOL WINAPI TLSETBUTTONBITMAP(HWND control, HBITMAP picture)
{
    int k = classOf(control);
    if (k != kCheckBox && k != kRadioButton)
        return FALSE;
    return (BOOL)SendMessageA(control, kSetPicture, (WPARAM)picture, 0);
}

BOOL WINAPI TLSETTEXTCOLOR(HWND control, HFONT font, COLORREF color)
{
    if (classOf(control) < 0)
        return FALSE;
    return (BOOL)SendMessageA(control, kSetTextColor, (WPARAM)font, (LPARAM)color);
}

BOOL WINAPI TLSETBKBRUSH(HWND control, HBRUSH brush)
{
    if (classOf(control) < 0)
        return FALSE;
    return (BOOL)SendMessageA(control, kSetBkBrush, (WPARAM)brush, 0);
}

} // extern "C"

// TLMeter: a bar that fills position / range of the control, with its
// window text over it. Drawn off screen first: a transfer moves it often.
#include "controls.h"
#include "trellis.h"

#include <cstdint>

namespace {

// Draws a progress bar and answers its range and position messages. A message goes first to
// TrellisCommonMessage; what it leaves is handled in TrellisMeterProc, where the setters store
// into the control's TrellisControl record, keep pos no greater than range, return the old value
// and repaint through show. Painting runs from TrellisPaint to paintMeter, which has draw fill a
// memory bitmap and then copies it over in one step.
DWORD clipped(WPARAM value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)value;
}

// The text is laid out in `all` but clipped to `part`, so two calls with the same `all` put the
// letters in the same place and a letter cut by the bar's end changes colour there.
void drawText(HDC dc, const std::string& text, RECT all, const RECT& part, COLORREF color)
{
    if (part.right <= part.left)
        return;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    SetTextColor(dc, color);
    DrawTextA(dc, text.c_str(), (int)text.size(), &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

void draw(HWND control, TrellisControl* c, HDC dc, RECT r)
{
    LONG style = GetWindowLongA(control, GWL_STYLE);
    if (style & TLMS_SUNKEN)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    LONG width = r.right > r.left ? r.right - r.left : 0;
    // The product needs 64 bits: 200 pixels at position 25000000 would overflow 32. With width
    // 200, pos 5 and range 10 the bar gets 100 pixels; a range of 0 gives none instead of dividing
    // by it.
    LONG filled = c->range ? (LONG)((uint64_t)width * (c->pos < c->range ? c->pos : c->range) / c->range) : 0;
    RECT bar{r.left, r.top, r.left + filled, r.bottom};
    RECT rest{bar.right, r.top, r.right, r.bottom};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    FillRect(dc, &rest, c->brush ? c->brush : GetSysColorBrush(COLOR_WINDOW));
    if (!(style & TLMS_TEXT))
        return;
    std::string text = TrellisWindowText(control);
    if (text.empty())
        return;
    SelectObject(dc, TrellisFont(control, c));
    SetBkMode(dc, TRANSPARENT);
    drawText(dc, text, r, bar, GetSysColor(COLOR_HIGHLIGHTTEXT));
    drawText(dc, text, r, rest, c->textColor != CLR_INVALID ? c->textColor : GetSysColor(COLOR_WINDOWTEXT));
}

void paintMeter(HWND control, TrellisControl* c, HDC dc)
{
    RECT r;
    GetClientRect(control, &r);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bits = memory ? CreateCompatibleBitmap(dc, r.right, r.bottom) : nullptr;
    if (!bits) {  // no memory for it: straight onto the screen
        if (memory)
            DeleteDC(memory);
        draw(control, c, dc, r);
        return;
    }
    // The old bitmap goes back before `bits` is deleted, since GDI does not delete a bitmap still
    // selected into a DC.
    HGDIOBJ old = SelectObject(memory, bits);
    draw(control, c, memory, r);
    BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bits);
    DeleteDC(memory);
}

// A new position shows at once: the caller is often in the middle of work
// and paints nothing until it is done.
void show(HWND control)
{
    InvalidateRect(control, nullptr, FALSE);
    if (IsWindowVisible(control))
        UpdateWindow(control);
}

} // namespace

LRESULT CALLBACK TrellisMeterProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    if (TrellisCommonMessage(control, message, wParam, lParam, &result))
        return result;
    TrellisControl* c = TrellisControlOf(control);
    switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return TrellisPaint(control, message, wParam, paintMeter);
    case TLM_SETRANGE: {
        DWORD old = c->range;
        c->range = clipped(wParam);
        if (c->pos > c->range)
            c->pos = c->range;
        show(control);
        return old;
    }
    case TLM_GETRANGE:
        return c->range;
    case TLM_SETPOS: {
        DWORD old = c->pos;
        DWORD pos = clipped(wParam);
        c->pos = pos > c->range ? c->range : pos;
        if (c->pos != old)
            show(control);
        return old;
    }
    }
    return DefWindowProcA(control, message, wParam, lParam);
}

// TLStatic, a text, and TLCanvas, a 3-D frame or group box. Neither takes
// the mouse: clicks go to what lies under them, as a group box lets them
// through to the controls it frames.
#include "controls.h"
#include "trellis.h"

namespace {

UINT textFormat(LONG style)
{
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
        format |= DT_SINGLELINE;
        break;
    case SS_LEFTNOWORDWRAP:
        break;
    default:
        format |= DT_WORDBREAK;
        break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE)
        format |= DT_SINGLELINE | DT_VCENTER;
    return format;
}

void paintStatic(HWND control, TrellisControl* c, HDC dc)
{
    RECT r;
    GetClientRect(control, &r);
    HBRUSH parentBrush = TrellisPrepareDC(control, c, dc);
    FillRect(dc, &r, c->brush ? c->brush : parentBrush);
    std::string text = TrellisWindowText(control);
    DrawTextA(dc, text.c_str(), (int)text.size(), &r, textFormat(GetWindowLongA(control, GWL_STYLE)));
}

// A canvas with a brush fills what it frames, but never over its siblings:
// the controls placed on it may have painted before it.
void excludeSiblings(HWND control, HDC dc)
{
    HWND parent = GetParent(control);
    RECT mine;
    GetWindowRect(control, &mine);
    for (HWND s = parent ? GetWindow(parent, GW_CHILD) : nullptr; s; s = GetWindow(s, GW_HWNDNEXT)) {
        if (s == control || !IsWindowVisible(s))
            continue;
        RECT r;
        GetWindowRect(s, &r);
        if (r.left <= mine.left && r.top <= mine.top && r.right >= mine.right && r.bottom >= mine.bottom)
            continue;  // a canvas this one lies on
        MapWindowPoints(nullptr, control, (POINT*)&r, 2);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
}

void paintCanvas(HWND control, TrellisControl* c, HDC dc)
{
    RECT r;
    GetClientRect(control, &r);
    HBRUSH parentBrush = TrellisPrepareDC(control, c, dc);
    std::string text = TrellisWindowText(control);
    TEXTMETRICA tm{};
    if (!text.empty())
        GetTextMetricsA(dc, &tm);
    RECT frame = r;
    frame.top += tm.tmHeight / 2;  // a group box's top line runs through its caption

    LONG style = GetWindowLongA(control, GWL_STYLE);
    UINT edge = EDGE_ETCHED;
    if ((style & (TLCS_SUNKEN | TLCS_RAISED)) == TLCS_SUNKEN)
        edge = EDGE_SUNKEN;
    else if ((style & (TLCS_SUNKEN | TLCS_RAISED)) == TLCS_RAISED)
        edge = EDGE_RAISED;

    int saved = SaveDC(dc);
    excludeSiblings(control, dc);
    if (!text.empty()) {
        RECT strip{r.left, r.top, r.right, r.top + tm.tmHeight};  // no tail of a longer caption stays
        FillRect(dc, &strip, parentBrush);
    }
    if (c->brush) {
        RECT inside = frame;
        InflateRect(&inside, -2, -2);
        FillRect(dc, &inside, c->brush);
    }
    RestoreDC(dc, saved);
    DrawEdge(dc, &frame, edge, BF_RECT);
    if (!text.empty()) {
        RECT caption{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
        UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP;
        RECT measured = caption;
        DrawTextA(dc, text.c_str(), (int)text.size(), &measured, format | DT_CALCRECT);
        caption.right = measured.right < caption.right ? measured.right : caption.right;
        RECT gap{caption.left - 2, frame.top, caption.right + 2, frame.top + 2};  // the top line stops for it
        FillRect(dc, &gap, parentBrush);
        DrawTextA(dc, text.c_str(), (int)text.size(), &caption, format);
    }
}

LRESULT staticLike(HWND control, UINT message, WPARAM wParam, LPARAM lParam, TrellisPainter paint)
{
    LRESULT result;
    if (TrellisCommonMessage(control, message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (!TrellisAskParent(control, 0, TLPK_SAMPLE))
            return 0;
        return TrellisPaint(control, message, wParam, paint);
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;  // a mnemonic in the text moves to the next control
    }
    return DefWindowProcA(control, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK TrellisStaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    return staticLike(control, message, wParam, lParam, paintStatic);
}

LRESULT CALLBACK TrellisCanvasProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    return staticLike(control, message, wParam, lParam, paintCanvas);
}

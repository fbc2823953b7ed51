// The column header control. Columns lie side by side from the left edge;
// a hidden column takes no room. Borders are dragged within each column's
// minimum and maximum, and the parent hears of every resize and title click
// through WM_COMMAND.
#include "colhead.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Kept from process attach, because the window class is unregistered under the same instance.
HINSTANCE g_instance;

// These are all pixels: the margin is left free on both sides of a title, and the mark's room is
// taken from its right end.
const int kBorderSlop = 3;  // pixels either side of a border that grab it
const int kTitleMargin = 4;
const int kMarkRoom = 12;

// The minimum and maximum bind only a drag with the mouse; a width set by message may lie outside
// them. A new column has width 0 and so cannot be seen until it gets one.
struct Column {
    std::string text;
    int width = 0;
    int minWidth = CH_DEFAULT_MINWIDTH;
    int maxWidth = CH_DEFAULT_MAXWIDTH;
    LPARAM data = 0;
    UINT option = 0;
    bool visible = true;
    int mark = 0;
};

// The state of one window. It is made at WM_NCCREATE, found through the window's extra bytes and
// deleted at WM_NCDESTROY. The font is only borrowed and is not deleted here. An index of -1 means
// that there is none.
struct Header {
    std::vector<Column> columns;
    HFONT font = nullptr;
    bool redraw = true;
    int active = -1;
    // A border drag.
    int dragColumn = -1;
    int dragStartX = 0;
    int dragStartWidth = 0;
    // A title held down.
    int pressColumn = -1;
    bool pressInside = false;
};

// Null before WM_NCCREATE and again after WM_NCDESTROY.
Header* headerOf(HWND window)
{
    return (Header*)GetWindowLongPtrA(window, 0);
}

// The index is unsigned, so a negative number from the caller becomes huge and gives null as well.
Column* columnOf(Header* h, WPARAM index)
{
    return index < h->columns.size() ? &h->columns[index] : nullptr;
}

// With redraw off nothing is invalidated; switching it on again repaints the whole window, so no
// change is lost.
void changed(HWND window, Header* h)
{
    if (h->redraw)
        InvalidateRect(window, nullptr, TRUE);
}

// The column whose right border lies within reach of x; the rightmost one
// when borders meet, so that a column dragged to nothing can be opened again.
int borderAt(const Header* h, int x)
{
    int found = -1, right = 0;
    for (size_t i = 0; i < h->columns.size(); ++i) {
        if (!h->columns[i].visible)
            continue;
        right += h->columns[i].width;
        // No early exit, so the last match wins. With widths 50 and 0 both borders lie at 50, and
        // any x from 47 to 53 finds the second column.
        if (x >= right - kBorderSlop && x <= right + kBorderSlop)
            found = (int)i;
    }
    return found;
}

// Each column owns its left edge but not its right one, so no x belongs to two columns. The space
// after the last column gives -1.
int columnAt(const Header* h, int x)
{
    int left = 0;
    for (size_t i = 0; i < h->columns.size(); ++i) {
        if (!h->columns[i].visible)
            continue;
        int right = left + h->columns[i].width;
        if (x >= left && x < right)
            return (int)i;
        left = right;
    }
    return -1;
}

// The active column is set before the message is sent, so the parent can ask for it with
// CHM_GETACTIVECOLUMN while handling it. Both callers do this last and touch neither the header
// nor a column afterwards, because the parent may change the columns or destroy the window during
// the call.
void notify(HWND window, Header* h, int column, WORD code)
{
    h->active = column;
    HWND parent = GetParent(window);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), (LPARAM)window);
}

// Draws everything, background included, for both WM_PAINT and WM_PRINTCLIENT. Whatever is
// selected into the DC is put back before the end, since the DC belongs to the caller.
void paint(HWND window, Header* h, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &client, face);
    HGDIOBJ oldFont = SelectObject(dc, h->font ? (HGDIOBJ)h->font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    bool buttons = (GetWindowLongPtrA(window, GWL_STYLE) & CHS_BUTTONS) != 0;
    int left = 0;
    for (size_t i = 0; i < h->columns.size(); ++i) {
        const Column& c = h->columns[i];
        if (!c.visible)
            continue;
        RECT cell = {left, client.top, left + c.width, client.bottom};
        // Moved on before the test below, so that the next column starts in the right place even
        // when this one is not drawn.
        left += c.width;
        if (c.width <= 0 || cell.left >= client.right)
            continue;
        bool pressed = buttons && h->pressColumn == (int)i && h->pressInside;
        DrawEdge(dc, &cell, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // The title and the mark go in the part of the column that shows.
        RECT text = cell;
        // A column that runs past the window's edge is cut there, so its ellipsis and mark stay in
        // sight.
        text.right = std::min(text.right, client.right);
        InflateRect(&text, -kTitleMargin, 0);
        if (pressed)
            OffsetRect(&text, 1, 1);
        // A title area of 12 pixels or less shows no mark. Otherwise the triangle is centred 6
        // pixels from the right end, and the title loses those 12 pixels.
        if (c.mark && text.right - text.left > kMarkRoom) {
            // A small triangle at the right end marks the sort column.
            int cx = text.right - kMarkRoom / 2, cy = (cell.top + cell.bottom) / 2;
            POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
            // System brushes and stock pens are shared objects, so they are deselected but not
            // deleted.
            HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, tri, 3);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            text.right -= kMarkRoom;
        }
        UINT align = (c.option & CHO_LEFT) ? DT_LEFT : DT_CENTER;
        DrawTextA(dc, c.text.c_str(), (int)c.text.size(), &text,
                  align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

// Handles the messages that concern one column, whose index is in wParam. A null or negative
// argument is turned into an empty text or 0, not refused.
LRESULT columnMessage(HWND window, Header* h, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CHM_GETTEXT) {
        // This message comes before the common lookup because its wParam holds two numbers: the
        // column in the low word and the buffer size in the high word.
        Column* c = columnOf(h, LOWORD(wParam));
        if (!c)
            return -1;
        UINT size = HIWORD(wParam);
        // A size of 0 asks for the length, and no buffer is needed.
        if (size == 0)
            return (LRESULT)c->text.size();
        LPSTR out = (LPSTR)lParam;
        if (!out)
            return -1;
        // One byte is kept for the NUL: "Subject" with a size of 5 copies "Subj" and returns 4.
        size_t n = std::min<size_t>(c->text.size(), size - 1);
        std::memcpy(out, c->text.data(), n);
        out[n] = '\0';
        return (LRESULT)n;
    }
    Column* c = columnOf(h, wParam);
    // For these messages 0 is a proper answer, so a bad index gives -1; the others report it as
    // FALSE.
    if (!c)
        return message == CHM_GETWIDTH || message == CHM_GETCOLUMNDATA || message == CHM_GETVISIBLE ||
                       message == CHM_SETMARK
                   ? -1
                   : 0;
    switch (message) {
    case CHM_SETTEXT: {
        LPCSTR text = (LPCSTR)lParam;
        // At most 255 characters are kept, and no more than that is read from the caller's text.
        c->text = text ? std::string(text, strnlen(text, 255)) : std::string();
        changed(window, h);
        return TRUE;
    }
    case CHM_SETWIDTH:
        c->width = std::max(0, (int)lParam);
        changed(window, h);
        return TRUE;
    case CHM_GETWIDTH:
        return c->width;
    case CHM_SETCOLUMNOPTION:
        c->option = (UINT)lParam;
        changed(window, h);
        return TRUE;
    case CHM_SETMARK: {
        int previous = c->mark;
        c->mark = lParam ? 1 : 0;
        // Setting the mark to what it already is causes no repaint. The old value goes back to the
        // caller.
        if (previous != c->mark)
            changed(window, h);
        return previous;
    }
    case CHM_SETMINWIDTH:
        // The present width stays as it is; the new limit counts from the next drag.
        c->minWidth = std::max(0, (int)lParam);
        return TRUE;
    case CHM_SETMAXWIDTH:
        c->maxWidth = std::max(0, (int)lParam);
        return TRUE;
    case CHM_GETCOLUMNDATA:
        return c->data;
    case CHM_SETCOLUMNDATA:
        c->data = lParam;
        return TRUE;
    case CHM_GETVISIBLE:
        return c->visible ? 1 : 0;
    case CHM_SETVISIBLE:
        c->visible = lParam != 0;
        changed(window, h);
        return TRUE;
    }
    return 0;
}

// Ends a border drag or a held title without telling the parent. It also does no harm when neither
// is going on.
void endDrag(HWND window, Header* h)
{
    bool wasPressed = h->pressColumn >= 0 && h->pressInside;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED back to this
    // window at once, and the handler must find nothing left to end.
    h->dragColumn = -1;
    h->pressColumn = -1;
    h->pressInside = false;
    if (GetCapture() == window)
        ReleaseCapture();
    if (wasPressed)
        InvalidateRect(window, nullptr, TRUE);
}

LRESULT headerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Header* h = headerOf(window);
    // Windows may send messages before WM_NCCREATE, and these get the default handling.
    if (!h) {
        if (message == WM_NCCREATE) {
            h = new Header;
            SetWindowLongPtrA(window, 0, (LONG_PTR)h);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_NCDESTROY:
        // The pointer is cleared before the delete, so that a later message finds null and not
        // freed memory.
        SetWindowLongPtrA(window, 0, 0);
        delete h;
        return DefWindowProcA(window, message, wParam, lParam);
    case CHM_SETCOUNT:
        if (wParam > CHM_MAXCOLUMNS)
            return FALSE;
        // Columns that remain keep their settings, and new ones start with the defaults.
        h->columns.resize(wParam);
        if (h->active >= (int)wParam)
            h->active = -1;
        // A drag or a held title may refer to a column that has just gone, so it is ended whatever
        // the new count is.
        endDrag(window, h);
        changed(window, h);
        return TRUE;
    case CHM_GETCOUNT:
        return (LRESULT)h->columns.size();
    case CHM_GETACTIVECOLUMN:
        return h->active;
    case CHM_SETTEXT:
    case CHM_GETTEXT:
    case CHM_SETWIDTH:
    case CHM_GETWIDTH:
    case CHM_SETCOLUMNOPTION:
    case CHM_SETMARK:
    case CHM_SETMINWIDTH:
    case CHM_SETMAXWIDTH:
    case CHM_GETCOLUMNDATA:
    case CHM_SETCOLUMNDATA:
    case CHM_GETVISIBLE:
    case CHM_SETVISIBLE:
        return columnMessage(window, h, message, wParam, lParam);
    case WM_SETFONT:
        h->font = (HFONT)wParam;
        if (LOWORD(lParam))
            changed(window, h);
        return 0;
    case WM_GETFONT:
        return (LRESULT)h->font;
    case WM_SETREDRAW:
        h->redraw = wParam != 0;
        if (h->redraw)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because paint fills it; erasing here too would make it
        // flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(window, h, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(window, h, (HDC)wParam);
        return 0;
    case WM_SETCURSOR:
        // Over a border the resize cursor is set and the message ends here; elsewhere the default
        // handling sets the class's arrow.
        if (LOWORD(lParam) == HTCLIENT && (HWND)wParam == window) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(window, &p);
            if (borderAt(h, p.x) >= 0) {
                SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN: {
        // The cast keeps the sign: with the mouse captured x can lie left of the window, and
        // 0xFFFB has to read as -5.
        int x = (short)LOWORD(lParam);
        // Borders come before titles, so a press within 3 pixels of a border drags it and does not
        // count as a click.
        int border = borderAt(h, x);
        if (border >= 0) {
            h->dragColumn = border;
            h->dragStartX = x;
            h->dragStartWidth = h->columns[border].width;
            SetCapture(window);
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        } else {
            int column = columnAt(h, x);
            if (column >= 0) {
                h->pressColumn = column;
                h->pressInside = true;
                SetCapture(window);
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        int x = (short)LOWORD(lParam);
        if (h->dragColumn >= 0) {
            Column& c = h->columns[h->dragColumn];
            // Reckoned from where the drag began and not from the last move, so rounding at the
            // limits does not add up. A width of 100 grabbed at x 200 is 70 at x 170.
            int width = h->dragStartWidth + (x - h->dragStartX);
            width = std::max(width, c.minWidth);
            // When the maximum is below the minimum, the minimum wins: limits of 50 and 20 give
            // 50.
            width = std::min(width, std::max(c.maxWidth, c.minWidth));
            width = std::max(width, 0);
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            if (width != c.width) {
                c.width = width;
                InvalidateRect(window, nullptr, TRUE);
                notify(window, h, h->dragColumn, CHN_RESIZED);
            }
        } else if (h->pressColumn >= 0) {
            // The title rises when the pointer leaves its column and sinks again when it returns.
            // Only x counts, so moving above or below the control changes nothing.
            bool inside = columnAt(h, x) == h->pressColumn;
            if (inside != h->pressInside) {
                h->pressInside = inside;
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        // Worked out before endDrag, which clears pressColumn. A click needs the button released
        // over the column where it was pressed.
        int clicked = h->pressColumn >= 0 && columnAt(h, (short)LOWORD(lParam)) == h->pressColumn
                          ? h->pressColumn
                          : -1;
        endDrag(window, h);
        if (clicked >= 0)
            notify(window, h, clicked, CHN_CLICKED);
        return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The capture went to another window or was cancelled. The held title is dropped without a
        // click, while a dragged column keeps the width it has reached.
        if (message == WM_CANCELMODE || (HWND)lParam != window) {
            if (h->dragColumn >= 0 || h->pressColumn >= 0)
                endDrag(window, h);
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// No C++ exception may pass through Windows' own calling code, so one such as a failed allocation
// ends here as 0. For WM_NCCREATE that answer makes the window's creation fail.
LRESULT CALLBACK COLHEADWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return headerProc(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
        WNDCLASSA wc{};
        // CS_GLOBALCLASS lets other modules of the process make windows of this class. The redraw
        // flags repaint everything on a resize, because titles are fitted to the window's right
        // edge.
        wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = COLHEADWNDPROC;
        // Room for the Header pointer; Windows sets it to zero, which headerProc takes as not made
        // yet.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = COLHEAD_CLASS;
        // Returning FALSE makes the loading of the library fail, so no program runs without the
        // class.
        if (!RegisterClassA(&wc))
            return FALSE;
    } else if (reason == DLL_PROCESS_DETACH) {
        // The class points at code in this library and must not outlive it.
        UnregisterClassA(COLHEAD_CLASS, g_instance);
    }
    return TRUE;
}

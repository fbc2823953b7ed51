// The OUTLINER window class and its exported calls.
#include "outliner.h"
#include "olmodel.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

using outliner::Model;
using outliner::Node;

namespace {

HINSTANCE g_module;
// Set when the class is registered. fromWindow compares it with a window's class before it reads
// the window's extra bytes.
ATOM g_atom;
HCURSOR g_dragCursor;

// Measuring and drawing must share this limit, or the highlight and the text would end at
// different places.
constexpr int kMaxDrawn = 4096;  // label characters measured and drawn
constexpr int kBox = 9;          // expand box size

// Pixels of one node image, cut to at most 256 by 256. Empty bits record that the bitmap could not
// be read, so it is not tried again on each paint.
struct Picture {
    int cx = 0, cy = 0;
    std::vector<DWORD> bits;  // top-down, 32 bits a pixel
};

struct Control {
    // The low word of the window style carries the control's own bits; whether several rows can be
    // selected is fixed here for the life of the model.
    explicit Control(HWND window, WORD bits) : hwnd(window), style(bits), model(bits & OLS_MULTISEL) {}

    HWND hwnd;
    WORD style;
    Model model;
    HFONT font = nullptr;
    int imageCx = 16, imageCy = 16;
    // gap lies between image and label, extra is added to the row height; both are pixels.
    int gap = 4, extra = 0;
    int fontHeight = 16, rowHeight = 18;
    // top is a row index, while xOffset and contentWidth are pixels. contentWidth grows as wider
    // rows get painted.
    int top = 0, xOffset = 0, contentWidth = 0;
    bool redraw = true;
    bool scrollPending = false, inScroll = false;
    bool focused = false;
    // tracking means a press that may still become a drag, dragging one the parent accepted.
    // deferSelect puts off selecting the pressed row until the button goes up.
    bool tracking = false, dragging = false, deferSelect = false;
    POINT pressAt{};
    int busy = 0;  // notifications out
    bool destroyed = false;
    SCROLLINFO shownV{}, shownH{};  // what the scroll bars were last given
    // Copies of the node images: selecting a bitmap into a DC for every row
    // costs more under Wine than drawing the whole row.
    std::unordered_map<HBITMAP, Picture> pictures;

    bool isTree() const { return !(style & OLS_LIST); }
    bool hasBoxColumn() const { return isTree() && (style & (OLS_BUTTONS | OLS_LINES)); }
    // Images narrower than 12 pixels leave too little room for the box, so the step is then 16.
    int indent() const { return imageCx >= 12 ? imageCx : 16; }
    int clientWidth() const
    {
        RECT r;
        GetClientRect(hwnd, &r);
        return r.right;
    }
    int fullRows() const
    {
        RECT r;
        GetClientRect(hwnd, &r);
        // At least one row, even in a window lower than a row, so that page and range sums do not
        // reach zero.
        return std::max(1, (int)r.bottom / rowHeight);
    }
};

// Where the parts of a node's row lie, in client coordinates.
struct RowLayout {
    int boxCenter;  // -1 without a box column
    int image;      // left of the image
    int label;      // left of the label
};

RowLayout layoutRow(const Control* c, const Node* node)
{
    int level = c->isTree() ? node->level : 0;
    // With level 2, 16 pixel images, gap 4 and no offset, x starts at 34, the box centre is 42,
    // the image begins at 50 and the label at 70. Hit testing and painting share this sum, so they
    // agree.
    int x = 2 - c->xOffset + level * c->indent();
    RowLayout l{-1, 0, 0};
    if (c->hasBoxColumn()) {
        l.boxCenter = x + c->indent() / 2;
        x += c->indent();
    }
    l.image = x;
    if (c->imageCx > 0)
        x += c->imageCx + c->gap;
    l.label = x;
    return l;
}

bool hasBox(const Control* c, const Node* node)
{
    // A collapsed node has no children left in the model; hadChildren is what keeps its box.
    return (c->style & OLS_BUTTONS) && c->isTree() && (node->firstChild || node->hadChildren);
}

Control* fromWindow(HWND hwnd)
{
    // The checks go from the cheapest fact to the pointer: a handle that is no window, or of
    // another class, must not have its extra bytes read as a Control.
    if (!hwnd || !g_atom || !IsWindow(hwnd) || GetClassWord(hwnd, GCW_ATOM) != g_atom)
        return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    // A window of the same class in another process holds a pointer that means nothing here.
    if (process != GetCurrentProcessId())
        return nullptr;
    Control* c = (Control*)GetWindowLongPtrA(hwnd, 0);
    return c && !c->destroyed ? c : nullptr;
}

void measureFont(Control* c)
{
    HDC dc = GetDC(c->hwnd);
    HGDIOBJ old = SelectObject(dc, c->font ? (HGDIOBJ)c->font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(c->hwnd, dc);
    c->fontHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
    // The tallest of image and text decides: a 16 pixel image and a 16 pixel font give max(16, 18)
    // = 18, plus extra.
    c->rowHeight = std::max(1, std::max(c->imageCy, c->fontHeight + 2) + c->extra);
}

void forgetWidths(Control* c)
{
    for (int i = 0; i < c->model.count(); ++i)
        c->model.row(i)->labelWidth = -1;
    // The width is learned again from the rows painted next, so the horizontal range may shrink at
    // first.
    c->contentWidth = 0;
}

void updateScroll(Control* c)
{
    // With redraw off the bars are left alone; WM_SETREDRAW calls this again when it is turned on.
    if (!c->redraw) {
        c->scrollPending = true;
        return;
    }
    // Setting a bar can change the client size and so send WM_SIZE, which leads back here; the
    // flag stops that loop.
    if (c->inScroll)
        return;
    c->inScroll = true;
    c->scrollPending = false;
    int rows = c->fullRows();
    // The last page stays full: 100 rows with 22 in view give a largest top of 78.
    int maxTop = std::max(0, c->model.count() - rows);
    c->top = std::clamp(c->top, 0, maxTop);
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS};
    // The range includes its maximum, so 100 rows end at 99. With a page of 22 the bar then stops
    // at 78, the same limit as maxTop.
    v.nMax = std::max(0, c->model.count() - 1);
    v.nPage = rows;
    v.nPos = c->top;
    int width = c->clientWidth();
    c->xOffset = std::clamp(c->xOffset, 0, std::max(0, c->contentWidth - width));
    SCROLLINFO h = v;
    h.nMax = std::max(0, c->contentWidth - 1);
    h.nPage = std::max(1, width);
    h.nPos = c->xOffset;
    // The bars are redrawn with the next paint: drawing them at once costs
    // milliseconds under Wine, twice per scroll step.
    auto same = [](const SCROLLINFO& a, const SCROLLINFO& b) {
        // The remembered records start with cbSize 0, so the first call sets both bars in any
        // case.
        return a.cbSize && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
    };
    bool changed = false;
    if (!same(c->shownV, v)) {
        SetScrollInfo(c->hwnd, SB_VERT, &v, FALSE);
        c->shownV = v;
        changed = true;
    }
    if (!same(c->shownH, h)) {
        SetScrollInfo(c->hwnd, SB_HORZ, &h, FALSE);
        c->shownH = h;
        changed = true;
    }
    if (changed)
        RedrawWindow(c->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    c->inScroll = false;
}

void invalidate(Control* c)
{
    if (c->redraw)
        InvalidateRect(c->hwnd, nullptr, FALSE);
}

// After a change of the nodes.
void changed(Control* c)
{
    updateScroll(c);
    invalidate(c);
}

void scrollTo(Control* c, int top, int xOffset)
{
    int rows = c->fullRows();
    // Clamping here lets callers pass positions beyond either end.
    top = std::clamp(top, 0, std::max(0, c->model.count() - rows));
    xOffset = std::clamp(xOffset, 0, std::max(0, c->contentWidth - c->clientWidth()));
    if (top == c->top && xOffset == c->xOffset)
        return;
    // Going from top 5 to 8 with rows of 18 gives dy = -54: the picture moves up and only the
    // strip below it is painted anew.
    int dy = (c->top - top) * c->rowHeight, dx = c->xOffset - xOffset;
    c->top = top;
    c->xOffset = xOffset;
    if (c->redraw) {
        RECT r;
        GetClientRect(c->hwnd, &r);
        // A move of a whole window or more leaves no pixel to reuse.
        if (std::abs(dy) < r.bottom && std::abs(dx) < r.right)
            ScrollWindowEx(c->hwnd, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        else
            InvalidateRect(c->hwnd, nullptr, FALSE);
    }
    updateScroll(c);
}

void ensureVisible(Control* c, const Node* node)
{
    if (!node)
        return;
    int rows = c->fullRows();
    if (node->index < c->top)
        scrollTo(c, node->index, c->xOffset);
    else if (node->index >= c->top + rows)
        scrollTo(c, node->index - rows + 1, c->xOffset);
}

// Sends a notification to the parent. False when the control went away
// meanwhile: the caller returns at once without touching it.
bool notify(Control* c, WORD code, Node* node, BYTE flags, WORD key = 0, LRESULT* answer = nullptr)
{
    if (node && (node->flags & OLNF_OPEN))
        flags |= OLNOTIFY_OPEN;
    OLNOTIFY record{code, flags, 0, key, node};
    // Set before the message goes out, so a parent that asks for the active node while handling it
    // gets the new one.
    if (code == OLN_FOCUSCHANGED)
        c->model.active = node;
    HWND parent = GetParent(c->hwnd);
    // The parent may delete nodes or destroy the window inside the call. The hold keeps node
    // memory and busy keeps the control until the call is back.
    ++c->busy;
    c->model.hold();
    LRESULT result = parent ? SendMessageA(parent, code, (WPARAM)c->hwnd, (LPARAM)&record) : 0;
    c->model.release();
    if (answer)
        *answer = result;
    // Notifications can nest; the outermost one frees a control that was destroyed meanwhile.
    if (--c->busy == 0 && c->destroyed) {
        delete c;
        return false;
    }
    return !c->destroyed;
}

// The focus moved by the user: the selection as the keys or the mouse ask.
bool moveFocus(Control* c, Node* target, bool shift, bool ctrl)
{
    Model& m = c->model;
    // No message for a focus that stays, so holding Up on the first row is quiet.
    if (!target || target == m.focus)
        return true;
    if (m.multi) {
        // The anchor stays put while Shift is down, so the range can grow, shrink and turn around
        // it. With Ctrl only the focus moves.
        if (shift)
            m.selectRange(m.anchor ? m.anchor : target, target);
        else if (!ctrl) {
            m.selectOnly(target);
            m.anchor = target;
        }
        m.focus = target;
    } else {
        m.setFocus(target);
        m.anchor = target;
    }
    ensureVisible(c, target);
    invalidate(c);
    // Kept last, as the control may be gone when it returns.
    return notify(c, OLN_FOCUSCHANGED, target, 0);
}

void hitTest(Control* c, int x, int y, OLNOTIFY& hit)
{
    hit = OLNOTIFY{};
    // A negative y must be caught first, because division rounds toward zero and -5 would fall on
    // the top row.
    Node* node = y >= 0 ? c->model.row(c->top + y / c->rowHeight) : nullptr;
    if (!node || x < 0)
        return;
    hit.node = node;
    RowLayout l = layoutRow(c, node);
    // Without a measured width the end is unknown, and the branches below count everything right
    // of the label's start as label.
    int labelEnd = l.label + (node->labelWidth >= 0 ? node->labelWidth : 0) + 4;
    // The target is wider than the box by two pixels a side: with a centre at 42, x from 36 to 48
    // hits. The whole row height counts.
    if (l.boxCenter >= 0 && hasBox(c, node) && x >= l.boxCenter - kBox / 2 - 2 && x <= l.boxCenter + kBox / 2 + 2)
        hit.area = OLHT_BUTTON;
    else if (x < l.image)
        hit.area = OLHT_INDENT;
    else if (x < l.label)
        hit.area = c->imageCx > 0 ? OLHT_IMAGE : OLHT_LABEL;
    else if (x < labelEnd || node->labelWidth < 0)
        hit.area = OLHT_LABEL;
    else
        hit.area = OLHT_RIGHT;
}

// Painting

int labelWidth(HDC dc, Node* node)
{
    // Measured once, on first paint. The DC must already hold the control's font; a change of font
    // resets the width to -1.
    if (node->labelWidth < 0) {
        SIZE size{};
        int n = (int)std::min<UINT>(node->textLength, kMaxDrawn);
        // Empty text skips the call and keeps the width 0, which counts as measured.
        if (n > 0)
            GetTextExtentPoint32A(dc, node->text, n, &size);
        node->labelWidth = size.cx;
    }
    return node->labelWidth;
}

const Picture& picture(Control* c, HDC dc, HBITMAP image)
{
    // Keyed by handle alone, so whoever gives a changed bitmap under the same handle must have its
    // entry erased.
    auto found = c->pictures.find(image);
    if (found != c->pictures.end())
        return found->second;
    Picture p;
    BITMAP bm{};
    if (GetObjectA(image, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
        p.cx = std::min<int>(bm.bmWidth, 256);
        p.cy = std::min<int>(bm.bmHeight, 256);
        BITMAPINFO bi{};
        // The negative height asks for rows from the top down, the order in which drawImage hands
        // them back.
        bi.bmiHeader = {sizeof bi.bmiHeader, p.cx, -p.cy, 1, 32, BI_RGB};
        p.bits.resize((size_t)p.cx * p.cy);
        // Rows are read from the top: a taller bitmap gives its first rows.
        if (GetDIBits(dc, image, bm.bmHeight - p.cy, p.cy, p.bits.data(), &bi, DIB_RGB_COLORS) != p.cy)
            p = Picture{};
    }
    // A failed read is stored as well. The reference stays good when more images are added, as the
    // map does not move its elements.
    return c->pictures.emplace(image, std::move(p)).first->second;
}

void forgetPicture(Control* c, HBITMAP image)
{
    if (image)
        c->pictures.erase(image);
}

void drawImage(Control* c, HDC dc, HBITMAP image, int x, int y)
{
    if (!image)
        return;
    const Picture& p = picture(c, dc, image);
    if (p.bits.empty())
        return;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof bi.bmiHeader, p.cx, -p.cy, 1, 32, BI_RGB};
    // The image is cut to the image size, not scaled: source and target use the same width and
    // height.
    int w = std::min(p.cx, c->imageCx), h = std::min(p.cy, c->imageCy);
    StretchDIBits(dc, x, y, w, h, 0, 0, w, h, p.bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
}

void drawLines(Control* c, HDC dc, Node* node, const RowLayout& l, int y)
{
    int h = c->rowHeight, mid = y + h / 2, w = c->indent();
    auto line = [&](int x0, int y0, int x1, int y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    // Columns of the ancestors that have siblings below.
    int column = l.boxCenter;
    // Each step up the tree moves one indent left: from a centre of 42 with indent 16, the
    // parent's column is 26 and the grandparent's 10.
    for (Node* a = node->parent; a; a = a->parent) {
        column -= w;
        if (a->next)
            line(column, y, column, y + h);
    }
    // The upper half joins the node to what is above it; the very first top-level node has nothing
    // there.
    if (node->prev || node->parent)
        line(l.boxCenter, y, l.boxCenter, mid);
    if (node->next)
        line(l.boxCenter, mid, l.boxCenter, y + h);
    line(l.boxCenter, mid, l.image - 1, mid);
}

void drawBox(HDC dc, const Node* node, int cx, int cy)
{
    // The box is 9 pixels wide around its centre, from cx - 4 to cx + 4, as the right and bottom
    // edges of a RECT are not drawn.
    RECT box{cx - kBox / 2, cy - kBox / 2, cx - kBox / 2 + kBox, cy - kBox / 2 + kBox};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT bar{box.left + 2, cy, box.right - 2, cy + 1};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
    // The bar alone is a minus. A node with a box but no children is collapsed, and the stem makes
    // it a plus.
    if (!node->firstChild) {
        RECT stem{cx, box.top + 2, cx + 1, box.bottom - 2};
        FillRect(dc, &stem, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

void paint(Control* c, HDC dc, const RECT& area)
{
    RECT client;
    GetClientRect(c->hwnd, &client);
    HGDIOBJ oldFont = SelectObject(dc, c->font ? (HGDIOBJ)c->font : GetStockObject(DEFAULT_GUI_FONT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    int h = c->rowHeight;
    // The lower edge is outside the area, hence the - 1: with rows of 18 and a bottom of 36 the
    // last row is 1, not 2.
    int first = std::max(0, (int)area.top / h), last = std::max(0, ((int)area.bottom - 1) / h);
    int widest = c->contentWidth;
    for (int r = first; r <= last; ++r) {
        int y = r * h;
        RECT row{client.left, y, client.right, y + h};
        // The background is filled here row by row because WM_ERASEBKGND does nothing. Rows below
        // the last node are filled too, or old pixels would stay.
        FillRect(dc, &row, GetSysColorBrush(COLOR_WINDOW));
        Node* node = c->model.row(c->top + r);
        if (!node)
            continue;
        RowLayout l = layoutRow(c, node);
        int width = labelWidth(dc, node);
        // The four extra pixels are the margin of two on each side of the text.
        RECT label{l.label, y, l.label + width + 4, y + h};
        bool selected = node->flags & OLNF_SELECTED;
        if (selected) {
            // The highlight covers image and label but leaves lines and box on the plain
            // background.
            RECT mark{c->imageCx > 0 ? l.image : l.label, y, label.right, y + h};
            FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        if (c->isTree() && (c->style & OLS_LINES))
            drawLines(c, dc, node, l, y);
        if (hasBox(c, node))
            drawBox(dc, node, l.boxCenter, y + h / 2);
        if (c->imageCx > 0) {
            HBITMAP image = selected && node->selectedImage ? node->selectedImage : node->normalImage;
            drawImage(c, dc, image, l.image, y + (h - c->imageCy) / 2);
        }
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        int n = (int)std::min<UINT>(node->textLength, kMaxDrawn);
        ExtTextOutA(dc, label.left + 2, y + (h - c->fontHeight) / 2, ETO_CLIPPED, &label, node->text, n, nullptr);
        if (c->focused && node == c->model.focus)
            DrawFocusRect(dc, &label);
        // Adding xOffset turns the window position back into a content position, so the width does
        // not depend on how far the view is scrolled.
        widest = std::max(widest, (int)label.right + c->xOffset + 2);
    }
    // The pen must be out of the DC before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
    // The horizontal range follows the widest row painted so far, so a wide row further down
    // extends it only when it comes into view.
    if (widest > c->contentWidth) {
        c->contentWidth = widest;
        updateScroll(c);
    }
}

// Input

void endMouse(Control* c)
{
    // Read first, as the next line clears both flags. They are down before ReleaseCapture, which
    // sends WM_CAPTURECHANGED to this window at once.
    bool captured = c->tracking || c->dragging;
    c->tracking = c->dragging = c->deferSelect = false;
    if (captured && GetCapture() == c->hwnd)
        ReleaseCapture();
}

void toggleNotify(Control* c, Node* node)
{
    // The control does not open or close the node itself. The parent decides, by inserting
    // children or collapsing the node.
    notify(c, OLN_NODEOPENED, node, OLNOTIFY_TOGGLE);
}

void onButtonDown(Control* c, int x, int y, WPARAM keys)
{
    HWND hwnd = c->hwnd;
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        // Taking the focus sends messages to other windows, and their handlers may destroy this
        // control, so it is fetched again from the handle.
        if (!(c = fromWindow(hwnd)))
            return;
    }
    OLNOTIFY hit;
    hitTest(c, x, y, hit);
    Node* node = (Node*)hit.node;
    if (!node)
        return;
    // A press on the box asks for the toggle and leaves focus, selection and anchor as they were.
    if (hit.area == OLHT_BUTTON) {
        toggleNotify(c, node);
        return;
    }
    Model& m = c->model;
    bool ctrl = keys & MK_CONTROL, shift = keys & MK_SHIFT;
    c->deferSelect = false;
    if (m.multi) {
        if (ctrl) {
            m.select(node, !(node->flags & OLNF_SELECTED));
            m.anchor = node;
        } else if (shift) {
            m.selectRange(m.anchor ? m.anchor : node, node);
        } else if ((node->flags & OLNF_SELECTED) && m.selectedCount() > 1) {
            c->deferSelect = true;  // a drag takes the whole selection; a click alone selects this row
            m.anchor = node;
        } else {
            m.selectOnly(node);
            m.anchor = node;
        }
        m.focus = node;
    } else {
        m.setFocus(node);
        m.anchor = node;
    }
    // If this row is removed before the mouse moves or the button rises, the model sets the
    // pointer to null, and both handlers test it.
    m.pressed = node;
    c->pressAt = {x, y};
    c->tracking = true;
    // With capture, moves outside the window still arrive, so a drag can be noticed there.
    SetCapture(c->hwnd);
    ensureVisible(c, node);
    invalidate(c);
    // Unlike a key press, a click reports the row even when it already had the focus.
    notify(c, OLN_FOCUSCHANGED, node, 0);
}

void onMouseMove(Control* c, int x, int y, WPARAM keys)
{
    if (c->dragging) {
        SetCursor(g_dragCursor);
        return;
    }
    if (!c->tracking)
        return;
    // The button went up without a message reaching this window, so the press is over.
    if (!(keys & MK_LBUTTON)) {
        endMouse(c);
        return;
    }
    if (std::abs(x - c->pressAt.x) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(y - c->pressAt.y) <= GetSystemMetrics(SM_CYDRAG))
        return;
    // Cleared before the parent is asked, so moves that arrive during the call do not start a
    // second drag.
    c->tracking = false;
    c->deferSelect = false;
    Node* node = c->model.pressed;
    if (!node) {
        endMouse(c);
        return;
    }
    // Stays 0 when there is no parent, which counts as a refusal.
    LRESULT answer = 0;
    if (!notify(c, OLN_BEGINDRAG, node, 0, 0, &answer))
        return;
    // The parent may have taken the mouse for a drag of its own.
    if (GetCapture() != c->hwnd)
        return;
    if (answer) {
        c->dragging = true;
        SetCursor(g_dragCursor);
    } else {
        ReleaseCapture();
    }
}

void onButtonUp(Control* c)
{
    // The press became no drag, so the click now narrows the selection to its row.
    if (c->tracking && c->deferSelect && c->model.pressed) {
        c->model.selectOnly(c->model.pressed);
        c->model.anchor = c->model.pressed;
        invalidate(c);
    }
    // Kept before endMouse clears it, to know whether the arrow has to come back.
    bool dragged = c->dragging;
    endMouse(c);
    if (dragged)
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void onDoubleClick(Control* c, int x, int y)
{
    OLNOTIFY hit;
    hitTest(c, x, y, hit);
    Node* node = (Node*)hit.node;
    if (!node)
        return;
    if (hit.area == OLHT_BUTTON)
        toggleNotify(c, node);
    else
        notify(c, OLN_NODEOPENED, node, 0);
}

bool onKey(Control* c, WPARAM vk)
{
    Model& m = c->model;
    // In an empty control the keys that move up and down are still taken, so they do not go on to
    // the default handling.
    if (m.count() == 0)
        return vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT;
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    Node* f = m.focus;
    // Without a focus the start is -1, so Down goes to row 0 and Up is clamped there. A page keeps
    // one row in view: 22 full rows move by 21.
    int at = f ? f->index : -1, last = m.count() - 1, page = std::max(1, c->fullRows() - 1);
    int target;
    switch (vk) {
    case VK_UP: target = std::max(0, at - 1); break;
    case VK_DOWN: target = std::min(last, at + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = last; break;
    case VK_PRIOR: target = std::max(0, at - page); break;
    // Without a focus the page is counted from row 0 rather than from -1.
    case VK_NEXT: target = std::min(last, std::max(0, at) + page); break;
    case VK_LEFT:
        // Left goes to the parent and Right to the first child; neither opens or closes anything,
        // and the key is taken even when there is nowhere to go.
        if (!f || !f->parent)
            return true;
        target = f->parent->index;
        break;
    case VK_RIGHT:
        if (!f || !f->firstChild)
            return true;
        target = f->firstChild->index;
        break;
    case VK_RETURN:
        if (f)
            notify(c, OLN_NODEOPENED, f, 0);
        // Nothing of the control is touched after the notification, as it may be gone.
        return true;
    case VK_SPACE:
        if (!f)
            return true;
        if (m.multi && ctrl) {
            m.select(f, !(f->flags & OLNF_SELECTED));
            m.anchor = f;
            invalidate(c);
            return true;
        }
        // Space leaves focus and selection alone and goes to the parent with its key code, which
        // tells it from a real change of focus.
        notify(c, OLN_FOCUSCHANGED, f, OLNOTIFY_KEY, VK_SPACE);
        return true;
    default: return false;
    }
    moveFocus(c, m.row(target), shift, ctrl);
    return true;
}

void onScroll(Control* c, int bar, int code)
{
    SCROLLINFO si{sizeof si, SIF_ALL};
    // The thumb position is taken from here because the message carries only 16 bits of it, too
    // few for a tree of more than 65535 rows.
    GetScrollInfo(c->hwnd, bar, &si);
    bool vertical = bar == SB_VERT;
    int pos = vertical ? c->top : c->xOffset;
    int line = vertical ? 1 : 16;
    int page = vertical ? std::max(1, c->fullRows() - 1) : std::max(1, c->clientWidth() - 16);
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    // Deliberately past the end; scrollTo clamps it to the last page.
    case SB_BOTTOM: pos = vertical ? c->model.count() : c->contentWidth; break;
    default: return;
    }
    if (vertical)
        scrollTo(c, pos, c->xOffset);
    else
        scrollTo(c, c->top, pos);
}

LRESULT CALLBACK outlinerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An exception must not leave a window procedure through the system code that called it.
    try {
        if (message == WM_NCCREATE) {
            auto* cs = (CREATESTRUCTA*)lParam;
            Control* c = new (std::nothrow) Control(hwnd, LOWORD(cs->style));
            // FALSE makes the creation fail, so the caller gets a null window.
            if (!c)
                return FALSE;
            SetWindowLongPtrA(hwnd, 0, (LONG_PTR)c);
            measureFont(c);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        Control* c = (Control*)GetWindowLongPtrA(hwnd, 0);
        // Messages sent before the control exists or after it is gone get the default handling.
        if (!c || c->destroyed)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        switch (message) {
        case WM_NCDESTROY:
            // Cleared first, so an exported call that still has the handle finds no control.
            SetWindowLongPtrA(hwnd, 0, 0);
            c->model.clear();
            if (c->busy > 0)
                c->destroyed = true;  // freed when the last notification returns
            else
                delete c;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(c, dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT r;
            GetClientRect(hwnd, &r);
            paint(c, (HDC)wParam, r);
            return 0;
        }
        // Answering 1 claims the erasing as done; paint fills each row itself, which avoids
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: changed(c); return 0;
        case WM_SETFONT:
            // The font stays the caller's: it is neither copied nor deleted here and must live as
            // long as the control uses it.
            c->font = (HFONT)wParam;
            measureFont(c);
            forgetWidths(c);
            updateScroll(c);
            if (LOWORD(lParam))
                invalidate(c);
            return 0;
        case WM_GETFONT: return (LRESULT)c->font;
        case WM_SETREDRAW:
            // With redraw off, invalidate and updateScroll hold back, so a long fill costs no
            // painting; turning it on catches up with both.
            c->redraw = wParam != 0;
            if (c->redraw) {
                updateScroll(c);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case WM_SYSCOLORCHANGE:  // the callers recolour their images in place
            c->pictures.clear();
            invalidate(c);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            c->focused = message == WM_SETFOCUS;
            invalidate(c);
            return 0;
        // In a dialog the arrow keys would otherwise move between controls and not reach this
        // window.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (onKey(c, wParam))
                return 0;
            break;
        // The casts keep the sign: with the mouse captured, positions left of or above the window
        // are negative.
        case WM_LBUTTONDOWN: onButtonDown(c, (short)LOWORD(lParam), (short)HIWORD(lParam), wParam); return 0;
        case WM_MOUSEMOVE: onMouseMove(c, (short)LOWORD(lParam), (short)HIWORD(lParam), wParam); return 0;
        case WM_LBUTTONUP: onButtonUp(c); return 0;
        case WM_LBUTTONDBLCLK: onDoubleClick(c, (short)LOWORD(lParam), (short)HIWORD(lParam)); return 0;
        case WM_SETCURSOR:
            if (c->dragging) {
                SetCursor(g_dragCursor);
                // TRUE ends the handling here, or the default would put the class arrow back on
                // each move.
                return TRUE;
            }
            break;
        case WM_CAPTURECHANGED:
            // Another window took the mouse, so the press or drag is dropped without releasing a
            // capture that is no longer ours.
            if ((HWND)lParam != hwnd)
                c->tracking = c->dragging = c->deferSelect = false;
            return 0;
        case WM_CANCELMODE: endMouse(c); return 0;
        case WM_VSCROLL: onScroll(c, SB_VERT, LOWORD(wParam)); return 0;
        case WM_HSCROLL: onScroll(c, SB_HORZ, LOWORD(wParam)); return 0;
        case WM_MOUSEWHEEL: {
            // One notch forward is 120 and gives -3, three rows up.
            int rows = -(short)HIWORD(wParam) * 3 / WHEEL_DELTA;
            scrollTo(c, c->top + rows, c->xOffset);
            return 0;
        }
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A drag cursor: the arrow with a page below it.
HCURSOR makeDragCursor()
{
    // X is black, a dot is white and a space lets the screen show through.
    static const char* const picture[] = {
        "X",           "XX",           "X.X",          "X..X",          "X...X",         "X....X",
        "X.....X",     "X......X",     "X.......X",    "X........X",    "X.....XXXXX",   "X..X..X",
        "X.X X..X",    "XX   X..X",    "X     X..X",   "       X..X",   "        XX",    "",
        "      XXXXXXXXXXX", "      X.........X", "      X.........X", "      X.........X",
        "      X.........X", "      X.........X", "      XXXXXXXXXXX",
    };
    int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
    if (cx < 32 || cy < 32)
        cx = cy = 32;
    int stride = cx / 8;
    // The masks start out transparent: AND 1 with XOR 0 keeps the screen. Clearing the AND bit
    // makes black, and setting the XOR bit as well makes white.
    std::vector<BYTE> andMask(stride * cy, 0xFF), xorMask(stride * cy, 0);
    for (int y = 0; y < (int)(sizeof picture / sizeof *picture) && y < cy; ++y)
        for (int x = 0; picture[y][x] && x < cx; ++x) {
            char p = picture[y][x];
            if (p == ' ')
                continue;
            // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of the row's second byte.
            BYTE bit = (BYTE)(0x80 >> (x % 8));
            andMask[y * stride + x / 8] &= (BYTE)~bit;
            if (p == '.')
                xorMask[y * stride + x / 8] |= bit;
        }
    // The hot spot 0, 0 is the tip of the arrow.
    return CreateCursor(g_module, 0, 0, cx, cy, andMask.data(), xorMask.data());
}

Control* control(HWND tree) { return fromWindow(tree); }

// Null comes back for a null node as well as for an unknown one; callers that accept null have to
// tell the two apart.
Node* nodeOf(Control* c, OLNODE* node) { return c ? c->model.find(node) : nullptr; }

HWND create(HINSTANCE instance, HWND parent, int x, int y, int cx, int cy, DWORD style, UINT id)
{
    // For a child window the menu argument carries its id.
    return CreateWindowExA(0, OUTLINER_CLASS, "", style, x, y, cx, cy, parent, (HMENU)(UINT_PTR)id,
                           instance ? instance : g_module, nullptr);
}

// A bitmap handed in again may be a new one under an old handle.
void forgetPictures(Control* c, int count, const OLNODEDEF* defs)
{
    // An empty cache has nothing to forget, so a large first fill leaves the loop at once.
    for (int i = 0; defs && i < count && !c->pictures.empty(); ++i) {
        forgetPicture(c, defs[i].normalImage);
        forgetPicture(c, defs[i].selectedImage);
    }
}

int inserted(Control* c, int count, OLNODEDEF* defs, int result)
{
    // After a failed insert the model is as it was, so nothing has to be scrolled or painted.
    if (result == 0 && count > 0) {
        forgetPictures(c, count, defs);
        changed(c);
    }
    return result;
}

} // namespace

// Exports. Every one checks its window and nodes and lets no exception out.

extern "C" {

HWND WINAPI OLCREATETREE(HINSTANCE instance, HWND parent, int x, int y, int cx, int cy, DWORD style,
                         LPVOID, UINT id)
{
    try {
        // The list bit is stripped or added by the two creating calls, so a caller's style cannot
        // choose the wrong kind.
        return create(instance, parent, x, y, cx, cy, style & ~(DWORD)OLS_LIST, id);
    } catch (...) {
        return nullptr;
    }
}

HWND WINAPI OLCREATELIST(HINSTANCE instance, HWND parent, int x, int y, int cx, int cy, DWORD style,
                         LPVOID, UINT id)
{
    try {
        return create(instance, parent, x, y, cx, cy, style | OLS_LIST, id);
    } catch (...) {
        return nullptr;
    }
}

BOOL WINAPI OLSETIMAGESIZE(HWND tree, int, int cx, int cy, BOOL redraw)
{
    try {
        Control* c = control(tree);
        // Zero is allowed and removes the image column. 256 is also the most that a cached picture
        // keeps.
        if (!c || cx < 0 || cy < 0 || cx > 256 || cy > 256)
            return FALSE;
        c->imageCx = cx;
        c->imageCy = cy;
        c->pictures.clear();
        // The row height must be known before the scroll range is worked out from it.
        measureFont(c);
        forgetWidths(c);
        updateScroll(c);
        if (redraw)
            invalidate(c);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL WINAPI OLSETFONT(HWND tree, HFONT font)
{
    if (!control(tree))
        return FALSE;
    // Sent as a message, so a font set through this call and one set by WM_SETFONT take the same
    // path.
    SendMessageA(tree, WM_SETFONT, (WPARAM)font, TRUE);
    return TRUE;
}

BOOL WINAPI OLINITLOOK57(HWND tree)
{
    Control* c = control(tree);
    if (!c)
        return FALSE;
    // Turning the lines on may also create the box column and so shift images and labels to the
    // right.
    c->style |= OLS_LINES;
    invalidate(c);
    return TRUE;
}

int WINAPI OLSETVALUE19(HWND tree, int pixels)
{
    Control* c = control(tree);
    if (!c)
        return 0;
    int old = c->gap;
    c->gap = std::clamp(pixels, 0, 64);
    // The gap is part of the content width, so that has to be learned again.
    forgetWidths(c);
    changed(c);
    return old;
}

int WINAPI OLSETVALUE61(HWND tree, int pixels)
{
    Control* c = control(tree);
    if (!c)
        return 0;
    int old = c->extra;
    c->extra = std::clamp(pixels, 0, 64);
    // Only the row height changes here, so the measured label widths stay valid.
    measureFont(c);
    changed(c);
    return old;
}

int WINAPI OLINSERTCHILDREN(HWND tree, OLNODE* parent, int count, OLNODEDEF* defs)
{
    try {
        Control* c = control(tree);
        Node* p = nodeOf(c, parent);
        // A parent that was given but not found is an error, while a null one means the top level.
        // Lists have no levels and refuse a parent.
        if (!c || (parent && !p) || (p && !c->isTree()))
            return OLERR_ARGUMENT;
        return inserted(c, count, defs, c->model.insert(p, p ? p->lastChild : c->model.lastTop(), count, defs));
    } catch (...) {
        return OLERR_MEMORY;
    }
}

int WINAPI OLINSERTSIBLINGS(HWND tree, OLNODE* node, BOOL before, int count, OLNODEDEF* defs)
{
    try {
        Control* c = control(tree);
        Node* n = nodeOf(c, node);
        if (!n)
            return OLERR_ARGUMENT;
        // Inserting before a node means after its previous sibling; for the first one that is
        // null, which puts the new nodes at the front.
        return inserted(c, count, defs, c->model.insert(n->parent, before ? n->prev : n, count, defs));
    } catch (...) {
        return OLERR_MEMORY;
    }
}

int WINAPI OLINSERTITEMS(HWND tree, int count, OLNODEDEF* defs)
{
    try {
        Control* c = control(tree);
        if (!c)
            return OLERR_ARGUMENT;
        return inserted(c, count, defs, c->model.insert(nullptr, c->model.lastTop(), count, defs));
    } catch (...) {
        return OLERR_MEMORY;
    }
}

BOOL WINAPI OLSETNODEIMAGES(HWND tree, int, OLNODE* node, HBITMAP normal, HBITMAP selected)
{
    Control* c = control(tree);
    Node* n = nodeOf(c, node);
    if (!n)
        return FALSE;
    // The caller may have redrawn the bitmap under the same handle, so the copy is dropped and
    // made again at the next paint.
    forgetPicture(c, normal);
    forgetPicture(c, selected);
    n->normalImage = normal;
    n->selectedImage = selected;
    invalidate(c);
    return TRUE;
}

BOOL WINAPI OLSETNODEIMAGE(HWND tree, int, OLNODE* node, HBITMAP normal)
{
    Control* c = control(tree);
    Node* n = nodeOf(c, node);
    if (!n)
        return FALSE;
    forgetPicture(c, normal);
    n->normalImage = normal;
    invalidate(c);
    return TRUE;
}

OLNODE* WINAPI OLGETROOT(HWND tree)
{
    Control* c = control(tree);
    return c ? c->model.root() : nullptr;
}

OLNODE* WINAPI OLGETFIRSTCHILD(HWND tree, OLNODE* node)
{
    Node* n = nodeOf(control(tree), node);
    return n ? n->firstChild : nullptr;
}

OLNODE* WINAPI OLGETNEXTSIBLING(HWND tree, OLNODE* node)
{
    Node* n = nodeOf(control(tree), node);
    return n ? n->next : nullptr;
}

OLNODE* WINAPI OLGETPARENT(HWND tree, OLNODE* node)
{
    Node* n = nodeOf(control(tree), node);
    return n ? n->parent : nullptr;
}

int WINAPI OLGETNODELEVEL(HWND tree, OLNODE* node)
{
    Node* n = nodeOf(control(tree), node);
    // Top-level nodes have level 0, so -1 is free to mean an unknown node.
    return n ? n->level : -1;
}

BOOL WINAPI OLISNODEOPEN(HWND tree, OLNODE* node)
{
    Node* n = nodeOf(control(tree), node);
    return n && (n->flags & OLNF_OPEN);
}

OLNODE* WINAPI OLGETFOCUSNODE(HWND tree)
{
    Control* c = control(tree);
    return c ? c->model.focus : nullptr;
}

BOOL WINAPI OLSETFOCUSNODE(HWND tree, OLNODE* node)
{
    try {
        Control* c = control(tree);
        if (!c)
            return FALSE;
        if (!node) {
            c->model.setFocus(nullptr);
            invalidate(c);
            return TRUE;
        }
        Node* n = nodeOf(c, node);
        if (!n)
            return FALSE;
        // With multiple selection the focus moves alone and the selection stays; in single mode
        // the selection goes with it.
        if (c->model.multi)
            c->model.focus = n;
        else
            c->model.setFocus(n);
        c->model.anchor = n;
        ensureVisible(c, n);
        invalidate(c);
        // The result can be ignored because the control is not used again after this call.
        notify(c, OLN_FOCUSCHANGED, n, 0);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

OLNODE* WINAPI OLGETACTIVENODE(HWND tree)
{
    Control* c = control(tree);
    return c ? c->model.active : nullptr;
}

BOOL WINAPI OLGETFLAG63(HWND tree)
{
    Control* c = control(tree);
    // False when the focus has moved without a notification, for example because the focused node
    // was removed.
    return c && c->model.active && c->model.active == c->model.focus;
}

OLNODE* WINAPI OLGETFIRSTSEL(HWND tree)
{
    Control* c = control(tree);
    return c ? c->model.nextSelected(nullptr) : nullptr;
}

OLNODE* WINAPI OLGETNEXTSEL(HWND tree, OLNODE* node)
{
    Control* c = control(tree);
    Node* n = nodeOf(c, node);
    return n ? c->model.nextSelected(n) : nullptr;
}

BOOL WINAPI OLSELECTNODE(HWND tree, OLNODE* node, BOOL select)
{
    Control* c = control(tree);
    Node* n = nodeOf(c, node);
    if (!n)
        return FALSE;
    // In single mode selecting replaces the old selection. Taking a selection away works the same
    // in both modes, and no notification is sent for either.
    if (select && !c->model.multi)
        c->model.selectOnly(n);
    else
        c->model.select(n, select != FALSE);
    invalidate(c);
    return TRUE;
}

int WINAPI OLGETSELCOUNT(HWND tree)
{
    Control* c = control(tree);
    return c ? c->model.selectedCount() : 0;
}

BOOL WINAPI OLCOLLAPSENODE(HWND tree, OLNODE* node)
{
    try {
        Control* c = control(tree);
        Node* n = nodeOf(c, node);
        if (!n)
            return FALSE;
        // The children are deleted, not hidden: their pointers are refused from now on, and
        // opening the node again means inserting them anew.
        c->model.removeChildren(n);
        changed(c);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL WINAPI OLDELETENODE(HWND tree, OLNODE* node)
{
    try {
        Control* c = control(tree);
        Node* n = nodeOf(c, node);
        if (!n)
            return FALSE;
        c->model.remove(n);
        changed(c);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL WINAPI OLDELETEALL(HWND tree)
{
    try {
        Control* c = control(tree);
        if (!c)
            return FALSE;
        c->model.clear();
        c->pictures.clear();
        // The view starts again at the top left, and the width is learned from the next nodes.
        c->top = c->xOffset = c->contentWidth = 0;
        changed(c);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

OLNOTIFY* WINAPI OLHITTEST(HWND tree, int x, int y)
{
    Control* c = control(tree);
    if (!c)
        return nullptr;
    // The caller gets a record that belongs to the control: the next hit test overwrites it, and
    // its node turns null when that node is removed.
    hitTest(c, x, y, c->model.hit);
    return &c->model.hit;
}

int WINAPI OLGETROWHEIGHT(HWND tree)
{
    Control* c = control(tree);
    return c ? c->rowHeight : 0;
}

int WINAPI OLGETNODECOUNT(HWND tree)
{
    Control* c = control(tree);
    return c ? c->model.count() : 0;
}

OLNODE* WINAPI OLGETNODEBYINDEX(HWND tree, int index)
{
    Control* c = control(tree);
    return c ? c->model.row(index) : nullptr;
}

int WINAPI OLGETTOPINDEX(HWND tree)
{
    Control* c = control(tree);
    return c ? c->top : 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
        WNDCLASSA wc{};
        // The global class lets the calling modules create the window. Double clicks arrive as
        // such only with the second flag.
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
        wc.lpfnWndProc = outlinerProc;
        // Room for the pointer to the Control, stored at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = OUTLINER_CLASS;
        g_atom = RegisterClassA(&wc);
        // Without the class no control could be created, so loading the library fails.
        if (!g_atom)
            return FALSE;
        // Comes after g_module is set, which the cursor is created with.
        g_dragCursor = makeDragCursor();
    } else if (reason == DLL_PROCESS_DETACH) {
        // A class registered by a DLL outlives it on its own, and its window procedure would then
        // point into unloaded code.
        UnregisterClassA(OUTLINER_CLASS, instance);
        if (g_dragCursor)
            DestroyCursor(g_dragCursor);
    }
    return TRUE;
}

} // extern "C"

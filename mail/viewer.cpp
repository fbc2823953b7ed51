// The view window: the header panel, the text view with its selection,
// copy and find, the attachment panel, and next and previous message.
#include "viewer.h"

#include "attachwin.h"
#include "maillibs.h"
#include "transfer.h"
#include "trellis.h"

#include <climits>
#include <cstring>

// Runs the message view window and its three children: a header panel, a scrolling text view and
// an attachment panel. The view keeps its state in window words and owns the message record and
// the font; the children borrow both, so Release destroys them first. A message comes in through
// MCM_SHOWMESSAGE, which hands the text to the text view, fills the header edit, decodes
// attachments and lays the parts out. The text view holds the place of its top row and works out
// rows and scroll position from there, while g_select carries the single mouse selection in
// progress.
#define IDC_HEADER_EDIT 13601
#define IDC_HEADER_OUTER 13602
#define IDC_HEADER_INNER 13603
#define IDC_ATTACH_SAVE 13301
#define IDC_ATTACH_WIN 13302
#define IDD_ATTACHPANEL 133
// An index into the window words like those of ViewWord, cast where it is used. The view's class
// therefore needs room for at least eight of them.
#define VIEW_CLOSING 7  // a close waits for the button's release

namespace {

// ---- Window words -------------------------------------------------------------------

MAILMSG* Record(HWND view)
{
    return (MAILMSG*)ViewWordGet(view, VIEW_RECORD);
}

// Locks the header block. Each call needs a HeaderDone on the same message once the text has been
// used, and before the block is freed.
const char* HeaderText(MAILMSG* msg)
{
    return msg && msg->header ? (const char*)GlobalLock(msg->header) : nullptr;
}

void HeaderDone(MAILMSG* msg)
{
    if (msg && msg->header)
        GlobalUnlock(msg->header);
}

HFONT ViewFont(HWND view)
{
    return (HFONT)ViewWordGet(view, VIEW_FONT);
}

// The average character width and full row height of a font; a null font measures the one the
// device context starts with. The fallbacks of 8 and 16 keep both above zero, because callers
// divide by them.
void FontMetrics(HWND window, HFONT font, int* cw, int* rh)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    *cw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
    *rh = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 16;
}

// ---- The text view ------------------------------------------------------------------

struct ViewText {
    // Borrowed from the view's record, which must outlive this pointer or be replaced through
    // MVM_SETTEXT.
    MAILMSG* text = nullptr;
    // The top row on screen. It has to be a row start for the current width, so a change of width
    // must snap it again.
    TextPlace first;
    // The fixed end and the moving end. Dragging upwards leaves selEnd before selStart, so readers
    // put them in order by offset.
    TextPlace selStart, selEnd;
    int selection = 0;
    int scroll = 0;
};

// While the mouse selects: the anchor and moving cells.
struct Selecting {
    // The text view being dragged in, or null. Mouse, timer and capture handling all test it.
    HWND view = nullptr;
    // Cells of the screen, not pixels. The anchor moves along when the text scrolls under it.
    POINT anchor{}, moving{};
} g_select;

// Null once WM_DESTROY has cleared the window word.
ViewText* Data(HWND tv)
{
    return (ViewText*)GetWindowLongPtrA(tv, 0);
}

struct Geometry {
    int cw, rh, columns, rows;  // rows: whole rows on screen
    RECT client;
};

// Measured afresh at each use, so a new font or size needs no stored copy to be updated. `rows`
// can be 0 in a very low window.
Geometry Measure(HWND tv)
{
    Geometry g{};
    FontMetrics(tv, ViewFont(GetParent(tv)), &g.cw, &g.rh);
    GetClientRect(tv, &g.client);
    g.columns = ViewColumns(g.client.right, g.cw);
    g.rows = g.client.bottom / g.rh;
    return g;
}

bool HasText(const ViewText* d)
{
    return d && d->text && d->text->firstNode && d->first.node;
}

// One row forward: false at the last row (the place after a final line
// feed is no row of its own).
bool NextRow(TextPlace* p, int width)
{
    // Steps on copies, so `*p` stays as it was when there is no further row.
    char* pos = p->pos;
    MAILTEXTNODE* node = p->node;
    if (TextStepLines(&pos, 1, &node, width) <= 0)
        return false;
    if (!node->next && pos >= node->data + node->used)
        return false;
    *p = {node, pos};
    return true;
}

bool PrevRow(TextPlace* p, int width)
{
    char* pos = p->pos;
    MAILTEXTNODE* node = p->node;
    // A step that reports no line may still have moved to the start of the current one. It fails
    // only if neither position nor block changed.
    if (TextStepLines(&pos, -1, &node, width) <= 0 && pos == p->pos && node == p->node)
        return false;
    *p = {node, pos};
    return true;
}

// The characters of the row starting at `p` (no line end).
int RowLength(TextPlace p, int width)
{
    // The length up to the line end, cut where a wrapped row stops: a line of 100 characters whose
    // next row starts 80 on gives 80.
    int len = TextLineLength(p.pos);
    TextPlace next = p;
    if (NextRow(&next, width) && next.node == p.node && next.pos - p.pos < len)
        len = (int)(next.pos - p.pos);
    return len;
}

// The start of screen row `row` (clamped to the last row of the text).
TextPlace RowPlace(const ViewText* d, int row, int width)
{
    TextPlace p = d->first;
    for (int i = 0; i < row && NextRow(&p, width); ++i) {
    }
    return p;
}

// True when the text's last row is the top one on screen, which is as far as scrolling goes.
bool AtLastRow(const ViewText* d, int width)
{
    TextPlace p = d->first;
    return !NextRow(&p, width);
}

// The thumb goes to the bottom once the last row is on top. A text of a single row has its last
// row on top from the start, so the test against the first block's data keeps the thumb at 0.
void UpdateScroll(HWND tv, ViewText* d, int width)
{
    if (!HasText(d))
        d->scroll = 0;
    else
        d->scroll = ViewScrollPosition(TextOffset(d->text, d->first), (long)d->text->totalLength,
                                       AtLastRow(d, width) && d->first.pos != d->text->firstNode->data);
    SetScrollPos(tv, SB_VERT, d->scroll, TRUE);
}

void EnableFrameItem(UINT id, bool enabled)
{
    if (HMENU menu = g_mail.frame ? GetMenu(g_mail.frame) : nullptr)
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void ClearSelection(HWND tv)
{
    ViewText* d = Data(tv);
    if (d && d->selection) {
        d->selection = 0;
        InvalidateRect(tv, nullptr, TRUE);
    }
}

void Paint(HWND tv)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tv, &ps);
    ViewText* d = Data(tv);
    if (HasText(d)) {
        Geometry g = Measure(tv);
        HGDIOBJ old = SelectObject(dc, ViewFont(GetParent(tv)));
        int tab = 8 * g.cw;
        long selA = 0, selB = 0;
        if (d->selection) {
            // Offsets let the two ends be ordered and compared with each row, even across blocks.
            selA = TextOffset(d->text, d->selStart);
            selB = TextOffset(d->text, d->selEnd);
            if (selA > selB)
                std::swap(selA, selB);
        }
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW);
        COLORREF hiText = GetSysColor(COLOR_HIGHLIGHTTEXT), hiBack = GetSysColor(COLOR_HIGHLIGHT);
        TextPlace p = d->first;
        // Continues while a row's top edge is visible, so a row cut off at the bottom is drawn
        // too.
        for (int row = 0; row * g.rh < g.client.bottom; ++row) {
            int len = RowLength(p, g.columns);
            int y = row * g.rh;
            long start = d->selection ? TextOffset(d->text, p) : 0;
            // Three parts: before, inside and after the selection.
            int cut[4] = {0, 0, 0, len};
            if (d->selection) {
                // For a row at offset 100 with 40 characters and a selection from 110 to 120, the
                // cuts are 0, 10, 20 and 40. Clamping makes all parts but one empty for a row
                // wholly outside or inside the selection.
                cut[1] = (int)std::min<long>(std::max<long>(selA - start, 0), len);
                cut[2] = (int)std::min<long>(std::max<long>(selB - start, 0), len);
            } else {
                cut[1] = cut[2] = len;
            }
            for (int part = 0; part < 3; ++part) {
                int n = cut[part + 1] - cut[part];
                if (n <= 0)
                    continue;
                bool hi = part == 1;
                SetTextColor(dc, hi ? hiText : text);
                SetBkColor(dc, hi ? hiBack : back);
                SetBkMode(dc, OPAQUE);
                // The part's start is found by column, since tabs before it make a character count
                // wrong. The tab origin is the left margin, so the drawn stops line up with the
                // computed columns.
                int x = kViewLeft + ViewCharToColumn(p.pos, len, cut[part]) * g.cw;
                TabbedTextOutA(dc, x, y, p.pos + cut[part], n, 1, &tab, kViewLeft);
            }
            if (!NextRow(&p, g.columns))
                break;
        }
        SelectObject(dc, old);
    }
    EndPaint(tv, &ps);
}

// Scrolls by whole rows (negative: up); the rows moved.
int ScrollRows(HWND tv, int rows)
{
    ViewText* d = Data(tv);
    if (!HasText(d))
        return 0;
    Geometry g = Measure(tv);
    int moved = 0;
    // Each step may fail at either end of the text, and the count of real steps decides how far
    // the pixels move.
    if (rows > 0)
        while (moved < rows && NextRow(&d->first, g.columns))
            ++moved;
    else
        while (moved < -rows && PrevRow(&d->first, g.columns))
            ++moved;
    if (moved == 0)
        return 0;
    // Asked for 3 rows down with only 2 left and a row height of 16, the contents move by -32.
    int dy = (rows > 0 ? -moved : moved) * g.rh;
    // Scrolling reuses the rows still visible and repaints the uncovered strip. After a full
    // screen or more nothing is left to reuse.
    if (moved < g.rows)
        ScrollWindow(tv, 0, dy, nullptr, nullptr);
    else
        InvalidateRect(tv, nullptr, TRUE);
    UpdateScroll(tv, d, g.columns);
    return moved;
}

// Puts the row that holds a place at the top. Callers check HasText beforehand.
void JumpTo(HWND tv, TextPlace place)
{
    ViewText* d = Data(tv);
    Geometry g = Measure(tv);
    d->first = TextRowStart(place, g.columns);
    InvalidateRect(tv, nullptr, TRUE);
    UpdateScroll(tv, d, g.columns);
}

void OnVScroll(HWND tv, int code, int thumb)
{
    ViewText* d = Data(tv);
    if (!HasText(d))
        return;
    Geometry g = Measure(tv);
    // One row less than the window, so the last row read stays in view, but at least one or a low
    // window would not move.
    int page = g.rows - 1 < 1 ? 1 : g.rows - 1;
    switch (code) {
    case SB_LINEUP: ScrollRows(tv, -1); break;
    case SB_LINEDOWN: ScrollRows(tv, 1); break;
    case SB_PAGEUP: ScrollRows(tv, -page); break;
    case SB_PAGEDOWN: ScrollRows(tv, page); break;
    case SB_TOP: JumpTo(tv, {d->text->firstNode, d->text->firstNode->data}); break;
    case SB_BOTTOM: {
        TextPlace p = d->first;
        char* pos = p.pos;
        // Asking for more lines than there are ends at the end of the text; JumpTo then finds the
        // start of that row.
        TextStepLines(&pos, INT_MAX, &p.node, g.columns);
        p.pos = pos;
        JumpTo(tv, p);
        break;
    }
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        JumpTo(tv, TextAtOffset(d->text, ViewThumbOffset(thumb, (long)d->text->totalLength)));
        // JumpTo has set the thumb from the row it found, which can differ a little from where the
        // user let go. On release, or at the very bottom, the user's own position is put back.
        if (code == SB_THUMBPOSITION || thumb >= kScrollRange)
            SetScrollPos(tv, SB_VERT, thumb, TRUE);
        break;
    }
}

// The text place of a cell of the screen.
TextPlace PointToText(HWND tv, int column, int row)
{
    ViewText* d = Data(tv);
    Geometry g = Measure(tv);
    // Rows beyond the text give its last row, and columns beyond a row give its end, so a click in
    // empty space selects up to the nearest text.
    TextPlace p = RowPlace(d, row, g.columns);
    int len = RowLength(p, g.columns);
    p.pos += ViewColumnToChar(p.pos, len, column);
    return p;
}

POINT CellOf(HWND tv, POINT pt, bool clampRow)
{
    Geometry g = Measure(tv);
    POINT cell;
    int x = pt.x - kViewLeft;
    // Half a character is added to find the nearest boundary: with 8 pixel characters, x = 11
    // gives column 1 and x = 13 gives column 2.
    cell.x = x < 0 ? 0 : (x + g.cw / 2) / g.cw;
    cell.y = pt.y < 0 ? 0 : pt.y / g.rh;
    int last = g.rows > 0 ? g.rows - 1 : 0;
    // Without the clamp the caller can see that the pointer is below the last whole row, which
    // OnTrack uses to scroll.
    if (clampRow && cell.y > last)
        cell.y = last;
    return cell;
}

// Begins a selection. It is marked as present at once though still empty, and OnButtonUp drops it
// again if the pointer has not left the cell.
void OnButtonDown(HWND tv, POINT pt)
{
    SetFocus(tv);
    ClearSelection(tv);
    ViewText* d = Data(tv);
    if (!HasText(d))
        return;
    POINT cell = CellOf(tv, pt, true);
    SetCapture(tv);
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    // Mouse messages stop when the pointer rests outside the window; the timer keeps the text
    // scrolling then.
    SetTimer(tv, MAIL_SELECT_TIMER, 100, nullptr);
    g_select.view = tv;
    g_select.anchor = g_select.moving = cell;
    d->selStart = d->selEnd = PointToText(tv, cell.x, cell.y);
    d->selection = 1;
}

void OnTrack(HWND tv, POINT pt)
{
    ViewText* d = Data(tv);
    if (g_select.view != tv || !HasText(d))
        return;
    Geometry g = Measure(tv);
    int last = g.rows > 0 ? g.rows - 1 : 0;
    POINT cell = CellOf(tv, pt, false);
    if (pt.y < 0) {
        // When the text moves down a row, the anchor's cell moves with it: row 3 becomes row 4.
        // selStart is a place in the text and needs no change.
        if (ScrollRows(tv, -1))
            ++g_select.anchor.y;
        cell.y = 0;
    } else if (cell.y > last) {
        // The text moved up, so the anchor goes up too, even to a negative row.
        if (ScrollRows(tv, 1))
            --g_select.anchor.y;
        cell.y = last;
    }
    g_select.moving = cell;
    d->selEnd = PointToText(tv, cell.x, cell.y);
    // Not erased first, since Paint draws the text opaque over the old pixels.
    InvalidateRect(tv, nullptr, FALSE);
}

void OnButtonUp(HWND tv)
{
    if (g_select.view != tv)
        return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which would
    // otherwise come back into this function.
    g_select.view = nullptr;
    KillTimer(tv, MAIL_SELECT_TIMER);
    if (GetCapture() == tv)
        ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    ViewText* d = Data(tv);
    // Same cell at both ends means a plain click, which leaves no selection.
    if (d && g_select.anchor.x == g_select.moving.x && g_select.anchor.y == g_select.moving.y) {
        ClearSelection(tv);
    } else if (d && d->selection) {
        EnableFrameItem(IDM_COPYTEXT, true);
    }
}

// Repeats the last pointer position as a drag step while it is outside the window; inside,
// WM_MOUSEMOVE does the work.
void OnTimer(HWND tv)
{
    if (g_select.view != tv)
        return;
    POINT pt;
    RECT r;
    GetCursorPos(&pt);
    GetWindowRect(tv, &r);
    if (!PtInRect(&r, pt)) {
        ScreenToClient(tv, &pt);
        // The coordinates are packed into 16 bits each, and the receiver reads them as signed, so
        // positions above or left of the window survive.
        SendMessageA(tv, MVM_TRACK, 0, MAKELPARAM(pt.x, pt.y));
    }
    SetTimer(tv, MAIL_SELECT_TIMER, 100, nullptr);
}

void OnCopy(HWND tv)
{
    ViewText* d = Data(tv);
    if (!HasText(d) || !d->selection)
        return;
    std::string text = TextBetween(d->text, d->selStart, d->selEnd);
    // One byte more than the text, as CF_TEXT ends with a NUL.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    char* p = block ? (char*)GlobalLock(block) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        MailOutOfMemory();
        return;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (OpenClipboard(tv)) {
        EmptyClipboard();
        // Once the clipboard has accepted the block it belongs to the system. It is freed here
        // only when that failed or the clipboard would not open.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
        CloseClipboard();
    } else {
        GlobalFree(block);
    }
    EnableFrameItem(IDM_PASTE, IsClipboardFormatAvailable(CF_TEXT) != 0);
}

// Selects the next match and returns its offset, or -1 when there is none.
LRESULT OnFind(HWND tv, const char* what)
{
    ViewText* d = Data(tv);
    if (!HasText(d) || !what || !*what)
        return -1;
    // Without a selection the search starts at what is on screen, not at the top of the text.
    TextPlace from = d->first;
    if (d->selection) {
        // Starting one character after the earlier end lets a repeated search go on: a hit at
        // offset 40 is followed by a search from 41. At a block's end the next block's start is
        // used.
        from = TextOffset(d->text, d->selStart) <= TextOffset(d->text, d->selEnd) ? d->selStart : d->selEnd;
        if (from.pos < from.node->data + from.node->used)
            ++from.pos;
        else if (from.node->next)
            from = {from.node->next, from.node->next->data};
        // The old selection goes even if nothing more is found.
        ClearSelection(tv);
    }
    TextPlace found;
    if (!TextFind(from, what, &found))
        return -1;
    Geometry g = Measure(tv);
    d->first = TextRowStart(found, g.columns);
    d->selStart = found;
    // Valid in the same node, because TextFind matches within one block.
    d->selEnd = {found.node, found.pos + std::strlen(what)};
    d->selection = 1;
    long offset = TextOffset(d->text, found);
    d->scroll = ViewScrollPosition(offset, (long)d->text->totalLength, false);
    SetScrollPos(tv, SB_VERT, d->scroll, TRUE);
    InvalidateRect(tv, nullptr, TRUE);
    return offset;
}

// Null when the panel or its edit is missing, as after the edit ran out of memory, so callers test
// the result.
HWND HeaderEdit(HWND view)
{
    HWND panel = GetDlgItem(view, VIEW_ID_HEADER);
    return panel ? GetDlgItem(panel, IDC_HEADER_EDIT) : nullptr;
}

// ---- The view window ------------------------------------------------------------------

void SetViewFont(HWND view, HFONT font, bool redraw)
{
    // Stored before the children are told: they read the font from this word through their parent
    // and keep no copy in WM_SETFONT.
    ViewWordSet(view, VIEW_FONT, (LONG_PTR)font);
    if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT))
        SendMessageA(tv, WM_SETFONT, (WPARAM)font, redraw);
    if (HWND edit = HeaderEdit(view))
        SendMessageA(edit, WM_SETFONT, (WPARAM)font, redraw);
    if (redraw) {
        RECT r;
        GetClientRect(view, &r);
        // The header panel's height depends on the font, so the parts must be placed again.
        PostMessageA(view, MFM_RELAYOUT, 0, MAKELPARAM(r.right, r.bottom));
    }
}

LRESULT CreateParts(HWND view)
{
    HWND panel = MailCreateHeaderPanel(view);
    HWND tv = panel ? MailCreateTextView(view) : nullptr;
    // Returned from WM_CREATE, -1 makes the creation of the whole view fail.
    if (!panel || !tv)
        return -1;
    std::string setting = MailSetting("MAIL", "viewwindow_font", 78);
    LOGFONTA lf;
    // The default also replaces a setting that cannot be parsed.
    if (setting.empty() || !MailParseFontSpec(view, setting.c_str(), &lf))
        MailParseFontSpec(view, "Courier New, 9, 400, 0", &lf);
    // Columns and selection assume equal widths: without the face asked for,
    // the font mapper must still pick a fixed-pitch one.
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    SetViewFont(view, CreateFontIndirectA(&lf), false);
    SetFocus(tv);
    return 0;
}

// Header on top, attachments at the bottom with the height they have, text in between. At a height
// of 400 with a header of 66 and attachments of 90, the text gets 244 from y = 66 and the panel
// starts at 310.
void Layout(HWND view, int width, int height)
{
    MAILMSG* msg = Record(view);
    int top = 0;
    if (HWND panel = GetDlgItem(view, VIEW_ID_HEADER)) {
        top = MailLayoutHeaderPanel(panel, width, HeaderText(msg));
        HeaderDone(msg);
    }
    int attachHeight = 0;
    if (HWND attach = GetDlgItem(view, VIEW_ID_ATTACH)) {
        RECT r;
        GetWindowRect(attach, &r);
        attachHeight = r.bottom - r.top;
        int y = height - attachHeight;
        // In a low window the attachment panel stops below the header and runs off the bottom
        // instead of covering it.
        MoveWindow(attach, 0, y < top ? top : y, width, attachHeight, TRUE);
    }
    if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT)) {
        int h = height - top - attachHeight;
        MoveWindow(tv, 0, top, width, h < 0 ? 0 : h, TRUE);
    }
}

void DeleteRecordFiles(MAILMSG* msg)
{
    if (!msg || !msg->attachments)
        return;
    ATTACHENTRY* entries = (ATTACHENTRY*)GlobalLock(msg->attachments);
    // The block is an array of attachCount entries, so this has to run before MailMsgFree gives it
    // up.
    for (int i = 0; entries && i < msg->attachCount; ++i)
        MailDeleteTemporaryFile(entries[i].path);  // never a file of the user's
    if (entries)
        GlobalUnlock(msg->attachments);
}

// Frees all that belongs to the shown message. The words are zeroed, so WM_DESTROY may follow an
// earlier MCM_RELEASE without freeing twice.
void Release(HWND view)
{
    // Children first: the text view points into the record, and all of them draw with the font.
    for (int id : {VIEW_ID_TEXT, VIEW_ID_HEADER, VIEW_ID_ATTACH})
        if (HWND child = GetDlgItem(view, id))
            DestroyWindow(child);
    if (HFONT font = ViewFont(view))
        DeleteObject(font);
    ViewWordSet(view, VIEW_FONT, 0);
    if (MAILMSG* msg = Record(view)) {
        DeleteRecordFiles(msg);
        MailMsgFree(msg);
        // The view owns the record, so whoever sends MCM_SHOWMESSAGE must have made it with new.
        delete msg;
    }
    ViewWordSet(view, VIEW_RECORD, 0);
}

void SetHeaderEdit(HWND view, const char* text)
{
    if (HWND edit = HeaderEdit(view)) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, WM_CLEAR, 0, 0);
        SetWindowTextA(edit, text ? text : "");
    }
}

void ShowMessage(HWND view, MAILMSG* msg)
{
    // The word is overwritten without freeing, so an earlier message goes through MCM_RELEASE
    // first, and MCM_CREATE makes the parts again.
    ViewWordSet(view, VIEW_RECORD, (LONG_PTR)msg);
    if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT))
        SendMessageA(tv, MVM_SETTEXT, 0, (LPARAM)msg);
    // The edit takes its own copy of the text, so the lock can end right after.
    SetHeaderEdit(view, HeaderText(msg));
    HeaderDone(msg);
    if (msg && msg->attachCount > 0 && msg->attachments) {
        HWND panel = MailCreateAttachPanel(g_app.module, view, VIEW_ID_ATTACH, IDD_ATTACHPANEL);
        MailSetStatusString(IDS_DECODING);
        {
            MailBusyScope busy(100);
            AttachDecodeAll(panel ? GetDlgItem(panel, IDC_ATTACH_WIN) : nullptr, msg->attachCount, msg->attachments,
                            &g_app.bintxt);
        }
        MailSetStatusText("");
    }
    RECT r;
    GetClientRect(view, &r);
    // Called once the attachment panel exists, so that the text view leaves room for it.
    Layout(view, r.right, r.bottom);
    InvalidateRect(view, nullptr, TRUE);
}

void SaveAttachment(HWND view)
{
    HWND panel = GetDlgItem(view, VIEW_ID_ATTACH);
    HWND control = panel ? GetDlgItem(panel, IDC_ATTACH_WIN) : nullptr;
    // The control answers with the movable block that holds the path.
    HGLOBAL block = control ? (HGLOBAL)SendMessageA(control, ATW_GETSELPATH, 0, 0) : nullptr;
    const char* source = block ? (const char*)GlobalLock(block) : nullptr;
    // Copied so that the block is not held locked while the dialog is open.
    std::string from = source ? source : "";
    if (source)
        GlobalUnlock(block);
    if (from.empty())
        return;
    size_t slash = from.find_last_of("\\/");
    std::string title = slash == std::string::npos ? from : from.substr(slash + 1);
    char path[260];
    // The same buffer offers the file's bare name to the dialog and brings back the path chosen.
    lstrcpynA(path, title.c_str(), sizeof path);
    std::string dir = MailSetting("MAIL", "savedir", 291);
    if (!MailFileDialog(view, IDS_SAVEFILTER, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, dir.c_str(), 0, 0, 0, path))
        return;
    if (!FileCopy(from.c_str(), path))
        MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_ATTACHSAVEFAILED, title.c_str()).c_str(), MB_ICONEXCLAMATION);
}

void Activate(HWND view, bool on)
{
    if (!on) {
        g_app.current = nullptr;
        return;
    }
    // These commands work on an open message; the group below belongs to lists, folders and
    // editing and is grayed while a view is active.
    for (UINT id : {IDM_SAVE, IDM_DELETE, IDM_FORWARD, IDM_REPLY, IDM_PRINT, IDM_COPYTEXT, IDM_PREVIOUS, IDM_NEXT})
        EnableFrameItem(id, true);
    for (UINT id : {IDM_OPEN, IDM_MOVE, IDM_COPY, IDM_NEWFOLDER, IDM_DELETEFOLDER, IDM_MOVEFOLDER, IDM_CUT, IDM_PASTE,
                    IDM_INSERTFILE, IDM_STANDARDCOLUMNS, IDM_CUSTOMCOLUMNS, IDM_SORTSENDER, IDM_SORTDATE, IDM_SORTSIZE,
                    IDM_SORTSUBJECT, IDM_SORTREVERSE, IDM_SPLIT})
        EnableFrameItem(id, false);
    MailRefreshToolbar(g_mail.frame, g_app.toolbar);
    if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT))
        SetFocus(tv);
    g_app.current = g_app.accelerators[2];
}

// An MDI child must go through its client window, which keeps track of the active child and the
// window menu. The other branch serves a view with a different parent.
void DestroyView(HWND view)
{
    if (g_app.mdiClient && GetParent(view) == g_app.mdiClient)
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)view, 0);
    else
        DestroyWindow(view);
}

bool ClassIs(HWND window, const char* name)
{
    char cls[32];
    // A class name longer than 31 characters is cut and so does not match.
    return window && GetClassNameA(window, cls, sizeof cls) && std::strcmp(cls, name) == 0;
}

// Compares at most the first 12 characters, without regard to case. A null name equals nothing,
// not even another null.
bool SameFolder(const char* a, const char* b)
{
    return a && b && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, (int)strnlen(a, 12), b,
                                    (int)strnlen(b, 12)) == CSTR_EQUAL;
}

HWND ActiveChild()
{
    return g_app.mdiClient ? (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

// In the order text view, header panel, attachment panel; 0 means not registered.
ATOM g_classes[3];

} // namespace

LONG_PTR ViewWordGet(HWND view, ViewWord word)
{
    // Turns the word's index into a byte offset: word 2 lies at byte 16 in a 64-bit build.
    return GetWindowLongPtrA(view, (int)word * (int)sizeof(LONG_PTR));
}

void ViewWordSet(HWND view, ViewWord word, LONG_PTR value)
{
    SetWindowLongPtrA(view, (int)word * (int)sizeof(LONG_PTR), value);
}

bool IsViewWindow(HWND window)
{
    return ClassIs(window, MAIL_VIEW_CLASS);
}

int MailRegisterViewClasses(HINSTANCE module)
{
    // Testing one class is enough, as a partial registration is undone below.
    if (g_classes[0])
        return 1;
    WNDCLASSA text{};
    text.style = CS_HREDRAW | CS_VREDRAW;
    text.lpfnWndProc = MYVIEWPROC;
    // Room for the one pointer to ViewText that Data reads.
    text.cbWndExtra = sizeof(LONG_PTR);
    text.hInstance = g_mail.instance;
    text.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    text.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_WINDOW + 1);
    text.lpszClassName = MAIL_VIEWTEXT_CLASS;
    WNDCLASSA panel = text;
    panel.lpfnWndProc = PANELPROC;
    panel.cbWndExtra = 0;
    panel.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_BTNFACE + 1);
    panel.lpszClassName = MAIL_VIEWPANEL_CLASS;
    // Template 133 names the class; a global one is found whatever module
    // the dialog is made from.
    WNDCLASSA attach{};
    attach.style = CS_HREDRAW | CS_GLOBALCLASS;
    attach.lpfnWndProc = ATTACHPANELWNDPROC;
    // DefDlgProcA keeps its own data in these extra bytes, so a class that uses it must reserve
    // them.
    attach.cbWndExtra = DLGWINDOWEXTRA;
    attach.hInstance = g_mail.instance;
    attach.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    attach.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_BTNFACE + 1);
    attach.lpszClassName = MAIL_ATTACHPANEL_CLASS;
    g_classes[0] = RegisterClassA(&text);
    g_classes[1] = RegisterClassA(&panel);
    g_classes[2] = RegisterClassA(&attach);
    if (g_classes[0] && g_classes[1] && g_classes[2])
        return 1;
    MailUnregisterViewClasses();
    return 0;
}

void MailUnregisterViewClasses()
{
    // Must stay in the same order as g_classes.
    const char* names[3] = {MAIL_VIEWTEXT_CLASS, MAIL_VIEWPANEL_CLASS, MAIL_ATTACHPANEL_CLASS};
    for (int i = 0; i < 3; ++i) {
        if (g_classes[i])
            UnregisterClassA(names[i], g_mail.instance);
        // Zeroed so that a later call can register the classes again.
        g_classes[i] = 0;
    }
}

HWND MailCreateTextView(HWND view)
{
    // Created without a size; Layout places it when the view gets its size.
    return CreateWindowExA(0, MAIL_VIEWTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0, view,
                           (HMENU)(INT_PTR)VIEW_ID_TEXT, g_mail.instance, nullptr);
}

HWND MailCreateHeaderPanel(HWND view)
{
    return CreateWindowExA(0, MAIL_VIEWPANEL_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, view,
                           (HMENU)(INT_PTR)VIEW_ID_HEADER, g_mail.instance, nullptr);
}

// Sizes the panel and its nested frames and returns the height, which Layout uses as the top of
// the text. Without a header the height is 0 and the panel vanishes.
int MailLayoutHeaderPanel(HWND panel, int width, const char* header)
{
    int cw, rh;
    FontMetrics(panel, ViewFont(GetParent(panel)), &cw, &rh);
    int h = MailHeaderPanelHeight(header, rh);
    MoveWindow(panel, 0, 0, width, h, TRUE);
    if (HWND outer = GetDlgItem(panel, IDC_HEADER_OUTER))
        MoveWindow(outer, 0, 0, width, h, TRUE);
    if (HWND inner = GetDlgItem(panel, IDC_HEADER_INNER))
        MoveWindow(inner, 4, 4, std::max(width - 8, 0), std::max(h - 8, 0), TRUE);
    // Eight pixels on each side, so a panel of 66 leaves 50 for the edit: three rows of 16 and 2
    // to spare.
    if (HWND edit = GetDlgItem(panel, IDC_HEADER_EDIT))
        MoveWindow(edit, 8, 8, std::max(width - 16, 0), std::max(h - 16, 0), TRUE);
    return h;
}

LRESULT CALLBACK PANELPROC(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        HWND outer = CreateWindowExA(0, TL_CANVAS, "", WS_CHILD | WS_VISIBLE | TLCS_RAISED, 0, 0, 0, 0, panel,
                                     (HMENU)IDC_HEADER_OUTER, g_mail.instance, nullptr);
        HWND inner = CreateWindowExA(0, TL_CANVAS, "", WS_CHILD | WS_VISIBLE | TLCS_SUNKEN, 0, 0, 0, 0, panel,
                                     (HMENU)IDC_HEADER_INNER, g_mail.instance, nullptr);
        HWND edit = CreateWindowExA(0, "EDIT", "",
                                    WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                    panel, (HMENU)IDC_HEADER_EDIT, g_app.editInstance ? g_app.editInstance : g_mail.instance,
                                    nullptr);
        // The panel's creation fails with this, and CreateParts passes the failure on to the view.
        if (!outer || !inner || !edit)
            return -1;
        // A header of many lines must fit: the edit's own limit is far smaller.
        SendMessageA(edit, EM_LIMITTEXT, 0, 0);
        HideCaret(edit);
        return 0;
    }
    // A read-only edit asks for its colors with the static message, so both are handled.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (GetDlgCtrlID((HWND)lParam) == IDC_HEADER_EDIT) {
            HDC dc = (HDC)wParam;
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, RGB(192, 192, 192));
            POINT origin{0, 0};
            ClientToScreen((HWND)lParam, &origin);
            // Ties the brush pattern to the edit's place on the screen, kept within 0 to 7: a
            // position of 203 gives 3.
            SetBrushOrgEx(dc, origin.x & 7, origin.y & 7, nullptr);
            return (LRESULT)(g_app.panelBrush ? g_app.panelBrush : GetStockObject(LTGRAY_BRUSH));
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_HEADER_EDIT) {
            HWND view = GetParent(panel);
            // The edit has no memory left for its text. Its controls are removed, and the close is
            // posted so that this notification can return first.
            if (HIWORD(wParam) == EN_ERRSPACE) {
                for (int id : {IDC_HEADER_EDIT, IDC_HEADER_INNER, IDC_HEADER_OUTER})
                    if (HWND child = GetDlgItem(panel, id))
                        DestroyWindow(child);
                MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NORESOURCES), MB_ICONEXCLAMATION);
                PostMessageA(view, WM_CLOSE, 0, 0);
            } else if (HIWORD(wParam) == EN_SETFOCUS) {
                // Only one of header and text shows a selection; WM_SETFOCUS in the text view does
                // the same the other way round.
                if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT))
                    ClearSelection(tv);
            }
            return 0;
        }
        break;
    }
    return DefWindowProcA(panel, message, wParam, lParam);
}

LRESULT CALLBACK MYVIEWPROC(HWND tv, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        ViewText* d = new (std::nothrow) ViewText;
        if (!d)
            return -1;
        // Stored at once, because the handlers below reach their state through this word.
        SetWindowLongPtrA(tv, 0, (LONG_PTR)d);
        SetScrollRange(tv, SB_VERT, 0, kScrollRange, FALSE);
        return 0;
    }
    case WM_DESTROY:
        if (g_select.view == tv)
            g_select.view = nullptr;
        KillTimer(tv, MAIL_SELECT_TIMER);
        // Deletes the view's own state; the message text belongs to the parent view.
        delete Data(tv);
        SetWindowLongPtrA(tv, 0, 0);
        return 0;
    case MVM_SETTEXT: {
        ViewText* d = Data(tv);
        // A null record empties the view, since HasText then fails everywhere.
        d->text = (MAILMSG*)lParam;
        d->selection = 0;
        d->first = d->text && d->text->firstNode ? TextPlace{d->text->firstNode, d->text->firstNode->data}
                                                  : TextPlace{};
        d->scroll = 0;
        SetScrollPos(tv, SB_VERT, 0, TRUE);
        InvalidateRect(tv, nullptr, TRUE);
        return 0;
    }
    case WM_PAINT:
        Paint(tv);
        return 0;
    case WM_SIZE:
        // A new width wraps the lines differently, so the old top place may now lie inside a row
        // and is moved back to that row's start.
        if (ViewText* d = Data(tv); HasText(d)) {
            Geometry g = Measure(tv);
            d->first = TextRowStart(d->first, g.columns);
            UpdateScroll(tv, d, g.columns);
        }
        return 0;
    case WM_VSCROLL:
        // The thumb position arrives in 16 bits, which limits how large kScrollRange may be.
        OnVScroll(tv, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_KEYDOWN: {
        // Stays -1 for keys that do not scroll.
        int code = -1;
        switch (wParam) {
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_END: code = SB_BOTTOM; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_UP: code = SB_LINEUP; break;
        case VK_DOWN: code = SB_LINEDOWN; break;
        }
        if (code >= 0)
            OnVScroll(tv, code, 0);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Read as signed: with the mouse captured, positions above or left of the window are
        // negative.
        OnButtonDown(tv, {(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        if (g_select.view == tv)
            OnTrack(tv, {(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    case MVM_TRACK:
        OnTrack(tv, {(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(tv);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the selection is finished as if the button had been
        // released.
        if (g_select.view == tv && (HWND)lParam != tv)
            OnButtonUp(tv);
        return 0;
    case WM_TIMER:
        if (wParam == MAIL_SELECT_TIMER)
            OnTimer(tv);
        return 0;
    case WM_SETCURSOR:
        if (g_select.view == tv) {
            SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
            return TRUE;
        }
        break;
    case WM_COPY:
        OnCopy(tv);
        return 0;
    case MCM_FIND:
        return OnFind(tv, (const char*)lParam);
    case WM_SETFOCUS:
        if (HWND edit = HeaderEdit(GetParent(tv)))
            SendMessageA(edit, EM_SETSEL, 0, 0);
        return 0;
    case WM_GETFONT:
        return (LRESULT)ViewFont(GetParent(tv));
    case WM_SETFONT:
        if (lParam)
            InvalidateRect(tv, nullptr, TRUE);
        return 0;
    }
    return DefWindowProcA(tv, message, wParam, lParam);
}

LRESULT CALLBACK VIEWWNDPROC(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // No message yet. MailStepMessage refuses a negative number.
        ViewWordSet(view, VIEW_NUMBER, -1);
        return CreateParts(view);
    case MCM_CREATE:
        // Builds the parts again after MCM_RELEASE, so one window can show another message.
        return CreateParts(view);
    case WM_SIZE:
        Layout(view, LOWORD(lParam), HIWORD(lParam));
        // Passed on, because DefMDIChildProcA needs WM_SIZE for maximizing and restoring MDI
        // children. MFM_RELAYOUT moves the same parts without that.
        break;
    case MFM_RELAYOUT:
        Layout(view, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFONT:
        SetViewFont(view, (HFONT)wParam, lParam != 0);
        return 0;
    case WM_GETFONT:
        return (LRESULT)ViewFont(view);
    case MCM_SHOWMESSAGE:
        ShowMessage(view, (MAILMSG*)lParam);
        return 0;
    case MCM_RELEASE:
        Release(view);
        return 0;
    case MCM_RELOADHEADER:
        return MailReloadHeader(view);
    case MCM_RENUMBER:
        // Numbers of folder messages do not depend on the server listing. A server message that
        // the listing does not cover gets -1.
        if (ViewWordGet(view, VIEW_FLAGS) & VIEW_SERVER)
            ViewWordSet(view, VIEW_NUMBER,
                        MailRenumberServerMessage((int)ViewWordGet(view, VIEW_NUMBER), (const STRLIST*)lParam));
        return 0;
    case MCM_FIND:
    case WM_COPY:
        if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT))
            return SendMessageA(tv, message, wParam, lParam);
        return message == MCM_FIND ? -1 : 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_ATTACH_SAVE) {
            SaveAttachment(view);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close is dropped, not put off, while work is going on.
        if (g_mail.busy > 0)
            return 0;
        if (GetKeyState(VK_LBUTTON) < 0) {
            // A double click on the system menu: gone now, destroyed at the release.
            ViewWordSet(view, (ViewWord)VIEW_CLOSING, 1);
            // With the capture the button's release reaches this window although it is hidden.
            SetCapture(view);
            ShowWindow(view, SW_HIDE);
            return 0;
        }
        DestroyView(view);
        return 0;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        if (ViewWordGet(view, (ViewWord)VIEW_CLOSING)) {
            ReleaseCapture();
            DestroyView(view);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // The release will not come here: the close is finished now.
        if (ViewWordGet(view, (ViewWord)VIEW_CLOSING) && (HWND)lParam != view) {
            // Cleared first, so that a second capture change does not ask for another close.
            ViewWordSet(view, (ViewWord)VIEW_CLOSING, 0);
            if (g_app.mdiClient)
                PostMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)view, 0);
            else
                PostMessageA(view, WM_CLOSE, 0, 0);
        }
        break;
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children are destroyed, so Release still finds them.
        Release(view);
        // Owned by the view, so it must have been allocated with new[].
        if (char* folder = (char*)ViewWordGet(view, VIEW_FOLDER))
            delete[] folder;
        ViewWordSet(view, VIEW_FOLDER, 0);
        MailSavePlacement(view, "view_window");
        break;
    case WM_MDIACTIVATE:
        // lParam names the window being activated; any other value means this view is losing its
        // place.
        Activate(view, (HWND)lParam == view);
        break;
    case WM_SETFOCUS:
        if (HWND tv = GetDlgItem(view, VIEW_ID_TEXT))
            SetFocus(tv);
        g_app.current = g_app.accelerators[2];
        return 0;
    // This can arrive before WM_CREATE, when no font is set; FontMetrics then measures the default
    // one.
    case WM_GETMINMAXINFO: {
        int cw, rh;
        FontMetrics(view, ViewFont(view), &cw, &rh);
        ((MINMAXINFO*)lParam)->ptMinTrackSize.x = 25 * cw;
        break;
    }
    }
    return DefMDIChildProcA(view, message, wParam, lParam);
}

// ---- Header lines ------------------------------------------------------------------

int MailReloadHeader(HWND view)
{
    // Reads the header lines again and shows them. Returns 1 when done, 0 when there is nothing to
    // read from, or the library's code if the server read failed; in those last two cases the old
    // header stays.
    MAILMSG* msg = Record(view);
    if (!msg)
        return 0;
    std::string option = MailSetting("MAIL", "view_header_option", 15);
    if (option.empty())
        option = "All";
    std::string text;
    // With "None" neither source is read, so the empty text below clears the header.
    bool none = lstrcmpiA(option.c_str(), "None") == 0;
    int number = (int)ViewWordGet(view, VIEW_NUMBER);
    if (!none && (ViewWordGet(view, VIEW_FLAGS) & VIEW_SERVER)) {
        MAILMSG header{};
        if (!MailMsgInit(&header)) {
            MailOutOfMemory();
            return 0;
        }
        // A server header needs a valid message number and an open session.
        if (number <= 0 || g_mail.session == -1) {
            MailMsgFree(&header);
            return 0;
        }
        int r;
        {
            MailBusyScope busy(1);
            r = Libs().ReadMailHeader(g_mail.session, g_mail.frame, number, &header);
        }
        // Gets the session's address, so it may change the session as well as report.
        MailReportError(1, &g_mail.session, r);
        if (r == 1 && header.header)
            if (const char* p = (const char*)GlobalLock(header.header)) {
                // Copied while locked, because the temporary record is freed just below.
                text = p;
                GlobalUnlock(header.header);
            }
        MailMsgFree(&header);
        if (r != 1)
            return r;
    } else if (!none) {
        const char* folder = (const char*)ViewWordGet(view, VIEW_FOLDER);
        std::string name = folder ? folder : "";
        // Upper case first, so the extension is found however it is written: "inbox.fld" becomes
        // INBOX.FLD and then INBOX.MSG.
        CharUpperBuffA(name.data(), (DWORD)name.size());
        size_t at = name.find(".FLD");
        if (at == std::string::npos)
            return 0;
        name.replace(at, 4, ".MSG");
        char* block = MessageReadHeaderBlock(g_mail.directory, name.c_str(), (int64_t)ViewWordGet(view, VIEW_OFFSET),
                                             (int64_t)ViewWordGet(view, VIEW_LENGTH));
        if (block) {
            text = block;
            MailStrFree(block);
        }
    }
    // The old header is given up only now, when no early return can follow. An empty text leaves
    // it null, which lays the panel out with height 0.
    if (msg->header)
        GlobalFree(msg->header);
    msg->header = nullptr;
    if (!text.empty()) {
        msg->header = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        if (char* p = msg->header ? (char*)GlobalLock(msg->header) : nullptr) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(msg->header);
        }
    }
    SetHeaderEdit(view, text.c_str());
    RECT r;
    GetClientRect(view, &r);
    // The number of header lines may have changed, and the panel's height with it.
    PostMessageA(view, MFM_RELAYOUT, 0, MAKELPARAM(r.right, r.bottom));
    return 1;
}

HWND MailFindViewWindow(const char* folderFile, int number, int server)
{
    if (!g_app.mdiClient)
        return nullptr;
    for (HWND child = GetWindow(g_app.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsViewWindow(child) || (int)ViewWordGet(child, VIEW_NUMBER) != number)
            continue;
        bool onServer = (ViewWordGet(child, VIEW_FLAGS) & VIEW_SERVER) != 0;
        // A server message is known by its number alone, whereas the same number can occur in
        // several folders, so there the folder must match too.
        if (server ? onServer : !onServer && SameFolder((const char*)ViewWordGet(child, VIEW_FOLDER), folderFile))
            return child;
    }
    return nullptr;
}

// Moves from the active view's message by `step` rows in the list and opens the one found there in
// the same view.
void MailStepMessage(int step)
{
    HWND view = ActiveChild();
    HWND list = MailListWindow();
    if (!IsViewWindow(view) || !g_mail.mailbox || !list)
        return;
    int number = (int)ViewWordGet(view, VIEW_NUMBER);
    if (number < 0) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NONUMBER), MB_ICONEXCLAMATION);
        return;
    }
    if (ViewWordGet(view, VIEW_FLAGS) & VIEW_SERVER) {
        if (!g_mail.loggedOn) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_STEPOFFLINE), MB_ICONEXCLAMATION);
            return;
        }
        // The list must show the server mailbox before the number is looked up in it.
        if (!ServerIsCurrent())
            MailSelectFolder(g_mail.mailbox, g_mail.current.root, MailString(IDS_SERVERMAILBOX), 1);
    } else if (!SameFolder((const char*)ViewWordGet(view, VIEW_FOLDER), g_mail.current.folderFile)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_OTHERFOLDER), MB_ICONSTOP);
        return;
    }
    // Numbers and rows can differ with the sort order, so the message's row is searched for before
    // stepping.
    int row = ListFindNumber(list, number, 0);
    if (row < 0)
        return;
    row += step;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (row < 0 || row >= count)
        return;
    int rows[256];
    // Earlier selections, up to 256, are taken back, leaving the new row selected. An error answer
    // of -1 skips the loop.
    int n = (int)SendMessageA(list, LB_GETSELITEMS, 256, (LPARAM)rows);
    for (int i = 0; i < n; ++i)
        SendMessageA(list, LB_SETSEL, FALSE, rows[i]);
    SendMessageA(list, LB_SETSEL, TRUE, row);
    SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
    MailBusyScope busy(1);
    MailOpenMessages(view, row);
}

// ---- The attachment panel -------------------------------------------------------------

namespace {

// Accepts the default focus and handles nothing else; the panel's work is done by its class
// procedure, ATTACHPANELWNDPROC.
INT_PTR CALLBACK AttachPanelDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

void StretchFirstChild(HWND panel)
{
    HWND child = GetWindow(panel, GW_CHILD);
    if (!child)
        return;
    RECT pr, cr;
    GetClientRect(panel, &pr);
    GetWindowRect(child, &cr);
    MapWindowPoints(nullptr, panel, (POINT*)&cr, 2);
    // Keeps the child's left edge and height and leaves two frame widths free on the right: a
    // panel 400 wide, a child at 8 and frames of 4 give 384.
    int w = pr.right - cr.left - 2 * GetSystemMetrics(SM_CXFRAME);
    SetWindowPos(child, nullptr, 0, 0, w < 0 ? 0 : w, cr.bottom - cr.top, SWP_NOMOVE | SWP_NOZORDER);
}

void PaintPanel(HWND panel)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(panel, &ps);
    RECT pr;
    GetClientRect(panel, &pr);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ old = SelectObject(dc, shadow);
    // A dark line above a light one marks the panel off from the text view.
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, pr.right, 0);
    SelectObject(dc, light);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, pr.right, 1);
    if (HWND child = GetWindow(panel, GW_CHILD)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, panel, (POINT*)&r, 2);
        InflateRect(&r, 1, 1);
        SelectObject(dc, frame);
        // Without a fill, so the frame does not paint over what lies inside it.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        // One pixel further out, dark on the left and top and light on the right and bottom, which
        // makes the child look sunken.
        InflateRect(&r, 1, 1);
        SelectObject(dc, shadow);
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.left, r.top);
        LineTo(dc, r.right, r.top);
        SelectObject(dc, light);
        MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
        LineTo(dc, r.right - 1, r.bottom - 1);
        LineTo(dc, r.left, r.bottom - 1);
    }
    // A pen must not be deleted while it is selected, so the original goes back first.
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(light);
    DeleteObject(frame);
    EndPaint(panel, &ps);
}

} // namespace

HWND MailCreateAttachPanel(HINSTANCE module, HWND parent, int id, int templateId)
{
    HWND panel = TLCREATEDIALOG(module, MAKEINTRESOURCEA(templateId), parent, AttachPanelDialog);
    // GetDlgItem on the view finds the panel by this id, in Layout, Release and SaveAttachment.
    if (panel)
        SetWindowLongPtrA(panel, GWLP_ID, id);
    return panel;
}

LRESULT CALLBACK ATTACHPANELWNDPROC(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
    case WM_MOVE:
        StretchFirstChild(panel);
        InvalidateRect(panel, nullptr, TRUE);
        break;
    case WM_PAINT:
        PaintPanel(panel);
        return 0;
    case WM_CTLCOLORDLG:
        return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_CTLCOLORSTATIC:
        SetBkMode((HDC)wParam, TRANSPARENT);
        return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_COMMAND:
        // The save button's command is handled by the view, so it is passed up unchanged.
        return SendMessageA(GetParent(panel), message, wParam, lParam);
    case WM_DESTROY:
        if (HWND control = GetDlgItem(panel, 13202))
            if (HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0)) {
                // The font is taken out of the control before it is deleted, so the control does
                // not keep a dead handle.
                SendMessageA(control, WM_SETFONT, 0, FALSE);
                DeleteObject(font);
            }
        break;
    }
    // The class serves a dialog, whose keyboard and focus handling comes from this procedure.
    return DefDlgProcA(panel, message, wParam, lParam);
}

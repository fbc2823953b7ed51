// The AttachWin control and its AttachWinChild icons.
#include "encloswn.h"
#include "attachwin.h"
#include "funnel.h"
#include "support.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// AttachWin window data, one pointer-sized slot each.
enum ControlSlot { SLOT_SELECTED, SLOT_LASTID, SLOT_NEXTX, SLOT_NEXTY, SLOT_ROWS, SLOT_SCROLL };
// AttachWinChild window data.
enum ChildSlot { SLOT_ICON, SLOT_PROGRAM, SLOT_PATH };

// Window data is addressed in bytes, so slot numbers are scaled: slot 4 lies at byte 32 in a
// 64-bit build. A new slot also needs the class's cbWndExtra raised, which now holds six for the
// control and three for a child.
LONG_PTR slot(HWND window, int index)
{
    return GetWindowLongPtrA(window, index * (int)sizeof(LONG_PTR));
}

void setSlot(HWND window, int index, LONG_PTR value)
{
    SetWindowLongPtrA(window, index * (int)sizeof(LONG_PTR), value);
}

// A string in a movable global block, as the control keeps and hands out paths.
HGLOBAL newTextBlock(const std::string& text)
{
    // One byte more than the text, so that the copy below takes the NUL with it. The caller owns
    // the block and gets null when the allocation fails.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (LPSTR p = block ? (LPSTR)GlobalLock(block) : nullptr) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    return block;
}

std::string blockText(HGLOBAL block)
{
    std::string text;
    if (LPCSTR p = block ? (LPCSTR)GlobalLock(block) : nullptr) {
        // The block size bounds the search for the NUL, so a block without one is not read past
        // its end. A null block gives an empty string.
        text.assign(p, strnlen(p, GlobalSize(block)));
        GlobalUnlock(block);
    }
    return text;
}

// The children in id order.
std::vector<std::pair<int, HWND>> children(HWND control)
{
    std::vector<std::pair<int, HWND>> list;
    for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        list.push_back({GetDlgCtrlID(child), child});
    // Windows lists siblings in z-order. Ids grow with each added file, so sorting by id gives the
    // order of adding, which layout, arrow keys and the returned list rely on.
    std::sort(list.begin(), list.end());
    return list;
}

HWND validSelection(HWND control)
{
    // The slot is only a remembered handle. It counts as a selection while the window still exists
    // and is a child of this control; a destroyed one reads as no selection.
    HWND selected = (HWND)slot(control, SLOT_SELECTED);
    return selected && IsWindow(selected) && GetParent(selected) == control ? selected : nullptr;
}

bool isReadOnly(HWND control)
{
    return (GetWindowLongPtrA(control, GWL_STYLE) & ATWS_READONLY) != 0;
}

void repaintTitle(HWND child)
{
    if (!child)
        return;
    RECT area;
    GetClientRect(child, &area);
    // The icon fills the top 32 pixels. Only the title below it changes colour with selection or
    // focus, so the icon is left alone and does not flicker.
    area.top = 32;
    InvalidateRect(child, &area, TRUE);
}

// Moves the selection; a null child clears it. The old child is looked up before the slot is
// overwritten, as both titles need a repaint and paintChild takes its colours from the slot.
void select(HWND control, HWND child)
{
    HWND previous = validSelection(control);
    setSlot(control, SLOT_SELECTED, (LONG_PTR)child);
    if (previous != child)
        repaintTitle(previous);
    repaintTitle(child);
}

void showScrollBar(HWND control, int rows)
{
    // One row needs no bar. With more, the range is fixed at 0 to 1000 whatever the content
    // height, and the range call leaves drawing to the position call after it. Showing or hiding
    // the bar changes the client width, which brings a WM_SIZE and so another layout.
    if (rows > 1) {
        ShowScrollBar(control, SB_VERT, TRUE);
        SetScrollRange(control, SB_VERT, 0, 1000, FALSE);
        SetScrollPos(control, SB_VERT, (int)slot(control, SLOT_SCROLL), TRUE);
    } else {
        ShowScrollBar(control, SB_VERT, FALSE);
    }
}

int clientWidth(HWND control)
{
    RECT client;
    GetClientRect(control, &client);
    return client.right;
}

int controlId(HWND control)
{
    return GetDlgCtrlID(control);
}

void box(HWND owner, const std::string& text, UINT type)
{
    Funnel_MessageBox(owner, text.c_str(), AttachCaption(), type);
}

// ATW_RELAYOUT: to the top, every icon placed anew in id order.
LRESULT relayout(HWND control)
{
    const attach::Grid& grid = g_attach.grid;
    int width = clientWidth(control);
    POINT at = {grid.x0, grid.y0};
    int lastY = 0;
    auto list = children(control);
    HDWP moves = BeginDeferWindowPos((int)list.size());
    for (auto& [id, child] : list) {
        RECT r;
        GetWindowRect(child, &r);
        int w = r.right - r.left;
        // Moves are collected and carried out together at the end. Without a deferral handle each
        // child is moved at once instead.
        if (moves)
            moves = DeferWindowPos(moves, child, nullptr, at.x, at.y, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        else
            SetWindowPos(child, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Kept apart from the next position, which may already be on a new row that holds no icon
        // yet and must not be counted.
        lastY = at.y;
        at = attach::NextPosition(grid, at, w, width);
    }
    if (moves)
        EndDeferWindowPos(moves);
    int rows = attach::RowsHolding(grid, !list.empty(), lastY);
    // The icons now stand at their unscrolled places, so the position must go back to 0, and
    // before showScrollBar, which copies this slot to the bar.
    setSlot(control, SLOT_SCROLL, 0);
    setSlot(control, SLOT_NEXTX, at.x);
    setSlot(control, SLOT_NEXTY, at.y);
    setSlot(control, SLOT_ROWS, rows);
    showScrollBar(control, rows);
    InvalidateRect(control, nullptr, TRUE);
    return 0;
}

HICON fileIcon(const std::string& path)
{
    HICON icon = ExtractIconA(g_attach.instance, path.c_str(), 0);
    // ExtractIcon returns null for a file without icons and 1 for a file of a kind that cannot
    // hold any. Neither is a handle, so both become null. A real icon belongs to the caller.
    return (UINT_PTR)icon > 1 ? icon : nullptr;
}

HICON sharedApplicationIcon()
{
    // A system icon, loaded once and shared. It must not be destroyed, and destroyChild compares
    // against this same handle.
    static HICON icon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
    return icon;
}

// ATW_ADDFILE
LRESULT addFile(HWND control, LPSTR path)
{
    if (!path)
        return 0;
    // Opened only to prove that it exists and can be read. The wide sharing flags let a file pass
    // that another program holds open.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        box(control, attach::FormatText(NLSGetString(g_attach.language, IDS_ATW_CANNOTOPEN), path),
            MB_OK | MB_ICONHAND);
        return 0;
    }
    CloseHandle(file);

    std::string given = path;
    std::string name = attach::FileName(given);
    std::string title = attach::Title(given);

    SIZE text{0, 0};
    if (HDC dc = GetDC(control)) {
        // The same font that paintChild uses, or the measured width would not fit the drawn title.
        HGDIOBJ old = SelectObject(dc, g_attach.font ? (HGDIOBJ)g_attach.font : GetStockObject(SYSTEM_FONT));
        GetTextExtentPoint32A(dc, title.c_str(), (int)title.size(), &text);
        // An empty text measures as zero high, so the height of the font is taken instead.
        if (title.empty()) {
            TEXTMETRICA tm;
            GetTextMetricsA(dc, &tm);
            text.cy = tm.tmHeight;
        }
        SelectObject(dc, old);
        ReleaseDC(control, dc);
    }
    // The child is never narrower than its icon: a title 20 pixels wide gives 32, one of 70 gives
    // 70. The height is the icon's 32 plus the title line.
    int width = std::max<int>(32, text.cx);
    int height = text.cy + 32;

    POINT at = {(LONG)slot(control, SLOT_NEXTX), (LONG)slot(control, SLOT_NEXTY)};
    int id = (int)slot(control, SLOT_LASTID) + 1;
    // Created hidden, so that nothing is painted before the icon and path are in their slots. The
    // window text holds the title, which painting and ATW_GETLIST read back.
    HWND child = CreateWindowExA(0, ATTACHWINCHILD_CLASS, title.c_str(), WS_CHILD, at.x, at.y, width, height,
                                 control, (HMENU)(INT_PTR)id, g_attach.instance, nullptr);
    if (!child)
        return 0;
    // Stored only once the child exists, so a failed creation uses up no id. Ids of removed files
    // are not given out again, which keeps id order equal to the order of adding.
    setSlot(control, SLOT_LASTID, id);
    POINT next = attach::NextPosition(g_attach.grid, at, width, clientWidth(control));
    setSlot(control, SLOT_NEXTX, next.x);
    setSlot(control, SLOT_NEXTY, next.y);
    // Counted from the row of the new icon, not from the next free position, which may be one row
    // further down.
    int rows = attach::RowsHolding(g_attach.grid, true, at.y);
    if (rows != (int)slot(control, SLOT_ROWS)) {
        setSlot(control, SLOT_ROWS, rows);
        showScrollBar(control, rows);
    }

    // The file's own icon, else its program's, else the library's.
    std::string program = attach::AssociatedProgram(attach::Extension(name));
    // Looked up with the path as given, before a dot is appended to it.
    HICON icon = fileIcon(given);
    if (!icon && !program.empty())
        icon = fileIcon(program);
    if (!icon)
        icon = g_attach.defaultIcon ? g_attach.defaultIcon : sharedApplicationIcon();
    setSlot(child, SLOT_ICON, (LONG_PTR)icon);
    if (!program.empty())
        setSlot(child, SLOT_PROGRAM, (LONG_PTR)newTextBlock(program));

    // A name without extension then runs as such.
    if (!attach::HasDot(name)) {
        // Writes into the caller's buffer, which is why ATW_ADDFILE demands room for one more
        // character: "README" becomes "README." there as well as in the stored path.
        std::strcat(path, ".");
        given += '.';
    }
    setSlot(child, SLOT_PATH, (LONG_PTR)newTextBlock(given));

    select(control, child);
    ShowWindow(child, SW_SHOWNA);
    // The next position is kept in unscrolled coordinates, while the other icons have been shifted
    // by scrolling. A fresh layout goes back to the top and brings them into line.
    if (slot(control, SLOT_SCROLL) > 0)
        PostMessageA(control, ATW_RELAYOUT, 0, 0);
    return 1;
}

// ATW_REMOVESEL
LRESULT removeSelected(HWND control)
{
    HWND selected = validSelection(control);
    if (isReadOnly(control) || !selected)
        return 0;
    // The id must be read while the window lives, since it decides the neighbour afterwards.
    int id = GetDlgCtrlID(selected);
    setSlot(control, SLOT_SELECTED, 0);
    DestroyWindow(selected);
    auto list = children(control);
    HWND next = nullptr;
    // The file after the removed one takes the selection, else the last one left. Of ids 1, 2 and
    // 4, removing 2 selects 4, and removing 4 selects 2. With nothing left the selection is
    // cleared.
    for (auto& [childId, child] : list) {
        if (childId > id) {
            next = child;
            break;
        }
    }
    if (!next && !list.empty())
        next = list.back().second;
    select(control, next);
    PostMessageA(control, ATW_RELAYOUT, 0, 0);
    // Sent last, so no step here touches the control after the parent has reacted to the empty
    // list.
    if (list.empty())
        SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(controlId(control), ATWN_EMPTY), (LPARAM)control);
    return 1;
}

// ATW_GETLIST: copies the caller owns.
LRESULT getList(HWND control, WPARAM most)
{
    auto list = children(control);
    size_t count = std::min<size_t>(list.size(), most);
    // At least one element is allocated, so an empty list still returns a handle and 0 can only
    // mean failure. Zeroed memory keeps unfilled strings null, which AttachFreeList skips.
    HGLOBAL array = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(count, 1) * sizeof(ATTACHENTRY));
    ATTACHENTRY* entries = array ? (ATTACHENTRY*)GlobalLock(array) : nullptr;
    if (!entries) {
        if (array)
            GlobalFree(array);
        return 0;
    }
    // The block stays locked on purpose: the bare pointer is all the caller gets, and it must stay
    // valid until AttachFreeList finds the block again through GlobalHandle.
    auto lockedCopy = [](const std::string& text) -> LPSTR {
        HGLOBAL block = newTextBlock(text);
        LPSTR p = block ? (LPSTR)GlobalLock(block) : nullptr;
        if (!p && block)
            GlobalFree(block);
        return p;
    };
    for (size_t i = 0; i < count; ++i) {
        HWND child = list[i].second;
        char title[64];
        int n = GetWindowTextA(child, title, sizeof title);
        entries[i].path = lockedCopy(blockText((HGLOBAL)slot(child, SLOT_PATH)));
        entries[i].title = lockedCopy(std::string(title, n > 0 ? n : 0));
        if (!entries[i].path || !entries[i].title) {
            GlobalUnlock(array);
            // Entry i may be half filled, so it is counted in: a failure at i = 2 frees three
            // entries.
            AttachFreeList(array, (int)i + 1);
            return 0;
        }
    }
    GlobalUnlock(array);
    return (LRESULT)array;
}

// Steps to the nearest higher or lower id without wrapping round; at either end the selection
// stays. With nothing selected, both directions pick the first file.
void selectNeighbour(HWND control, bool higher)
{
    auto list = children(control);
    if (list.empty())
        return;
    HWND selected = validSelection(control);
    if (!selected) {
        select(control, list.front().second);
        return;
    }
    int id = GetDlgCtrlID(selected);
    if (higher) {
        for (auto& [childId, child] : list)
            if (childId > id)
                return select(control, child);
    } else {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->first < id)
                return select(control, it->second);
    }
}

void scroll(HWND control, attach::Scroll action, int thumb)
{
    int rows = (int)slot(control, SLOT_ROWS);
    if (rows <= 0)
        return;
    int position = (int)slot(control, SLOT_SCROLL);
    int next = attach::ScrollPosition(g_attach.grid, rows, position, action, thumb);
    // The children are moved by the difference of two offsets, not to absolute places. A larger
    // position means a positive difference, and the minus sign below moves the content up.
    int pixels = attach::ScrollOffset(g_attach.grid, rows, next) - attach::ScrollOffset(g_attach.grid, rows, position);
    setSlot(control, SLOT_SCROLL, next);
    SetScrollPos(control, SB_VERT, next, TRUE);
    if (pixels)
        ScrollWindowEx(control, 0, -pixels, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void onVScroll(HWND control, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case SB_LINEUP: scroll(control, attach::Scroll::LineUp, 0); break;
    case SB_LINEDOWN: scroll(control, attach::Scroll::LineDown, 0); break;
    case SB_PAGEUP: scroll(control, attach::Scroll::PageUp, 0); break;
    case SB_PAGEDOWN: scroll(control, attach::Scroll::PageDown, 0); break;
    case SB_TOP: scroll(control, attach::Scroll::Top, 0); break;
    case SB_BOTTOM: scroll(control, attach::Scroll::Bottom, 0); break;
    case SB_THUMBPOSITION:
    // The thumb position fits the 16 bits of the message because the range ends at 1000.
    case SB_THUMBTRACK: scroll(control, attach::Scroll::Thumb, (short)HIWORD(wParam)); break;
    }
}

void onDropFiles(HWND control, HDROP drop)
{
    // Checked again here, as drops were switched on or off at creation and the style bit can
    // change later. The drop handle is released in either case.
    if (!isReadOnly(control)) {
        UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            UINT length = DragQueryFileA(drop, i, nullptr, 0);
            // Room for the "." a name without extension gets.
            std::vector<char> path(length + 2, '\0');
            if (DragQueryFileA(drop, i, path.data(), length + 1))
                SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)path.data());
        }
    }
    DragFinish(drop);
}

UINT dialogCode(LPARAM lParam)
{
    // Arrow keys are claimed from the dialog manager to move the selection. Enter is claimed only
    // when the query carries that very key press, so Tab and the rest keep their dialog meaning.
    UINT code = DLGC_WANTARROWS;
    // Enter opens the selected file instead of pressing the dialog's default button.
    if (const MSG* msg = (const MSG*)lParam)
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
    return code;
}

// ATW_OPENFILE of a child.
LRESULT openFile(HWND child)
{
    std::string path = blockText((HGLOBAL)slot(child, SLOT_PATH));
    std::string program = blockText((HGLOBAL)slot(child, SLOT_PROGRAM));
    HWND control = GetParent(child);
    // Files in a read-only control came in mail or news: a program among
    // them runs only when the user says so.
    if (control && isReadOnly(control) &&
        (program.empty() || attach::IsProgramExtension(attach::Extension(attach::FileName(path))))) {
        std::string question = attach::FormatText(NLSGetString(g_attach.language, IDS_ATW_RUNPROGRAM), path);
        if (Funnel_MessageBox(control, question.c_str(), AttachCaption(),
                              MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return 0;
    }
    UINT result = Funnel_WinExec(attach::OpenCommandLine(program, path).c_str(), SW_SHOWNORMAL);
    // WinExec reports success with values above 31; smaller ones are error codes, shown to the
    // user as a number.
    if (result < 32)
        box(control, attach::FormatNumber(NLSGetString(g_attach.language, IDS_ATW_CANNOTSTART), (int)result),
            MB_OK | MB_ICONHAND);
    return result;
}

void paintChild(HWND child)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(child, &ps);
    RECT client;
    GetClientRect(child, &client);
    if (HICON icon = (HICON)slot(child, SLOT_ICON))
        DrawIconEx(dc, (client.right - 32) / 2, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);

    HWND control = GetParent(child);
    // Selection and focus both belong to the control, not the child. The selected title takes the
    // active caption colours while the control has the focus and the inactive ones otherwise.
    bool selected = control && validSelection(control) == child;
    int back = COLOR_WINDOW, fore = COLOR_WINDOWTEXT;
    if (selected && GetFocus() == control) {
        back = COLOR_ACTIVECAPTION;
        fore = COLOR_CAPTIONTEXT;
    } else if (selected) {
        back = COLOR_INACTIVECAPTION;
        fore = COLOR_INACTIVECAPTIONTEXT;
    }
    char title[64];
    int n = GetWindowTextA(child, title, sizeof title);
    HGDIOBJ old = SelectObject(dc, g_attach.font ? (HGDIOBJ)g_attach.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(back));
    SetTextColor(dc, GetSysColor(fore));
    RECT area = client;
    area.top = 32;
    DrawTextA(dc, title, n > 0 ? n : 0, &area, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(child, &ps);
}

void destroyChild(HWND child)
{
    HICON icon = (HICON)slot(child, SLOT_ICON);
    // Extracted icons belong to this child alone. The library's icon and the system icon are
    // shared by other children and must outlive it.
    if (icon && icon != g_attach.defaultIcon && icon != sharedApplicationIcon())
        DestroyIcon(icon);
    for (int index : {SLOT_PROGRAM, SLOT_PATH})
        if (HGLOBAL block = (HGLOBAL)slot(child, index))
            GlobalFree(block);
    setSlot(child, SLOT_ICON, 0);
    setSlot(child, SLOT_PROGRAM, 0);
    setSlot(child, SLOT_PATH, 0);
}

void onCreate(HWND control)
{
    setSlot(control, SLOT_SELECTED, 0);
    setSlot(control, SLOT_LASTID, 0);
    setSlot(control, SLOT_NEXTX, g_attach.grid.x0);
    setSlot(control, SLOT_NEXTY, g_attach.grid.y0);
    setSlot(control, SLOT_ROWS, 0);
    setSlot(control, SLOT_SCROLL, 0);
    ShowScrollBar(control, SB_VERT, FALSE);
    DragAcceptFiles(control, !isReadOnly(control));
}

} // namespace

extern "C" LRESULT CALLBACK ENCLOSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: onCreate(window); return 0;
    // Posted, not sent, as showing the scroll bar during a layout itself causes a WM_SIZE, and the
    // layout must not be entered again from within.
    case WM_SIZE: PostMessageA(window, ATW_RELAYOUT, 0, 0); return 0;
    case WM_VSCROLL: onVScroll(window, wParam); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: repaintTitle(validSelection(window)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: SetFocus(window); return 0;
    case WM_GETDLGCODE: return dialogCode(lParam);
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RETURN:
            if (HWND selected = validSelection(window))
                PostMessageA(selected, ATW_OPENFILE, 0, 0);
            return 0;
        case VK_DELETE: PostMessageA(window, ATW_REMOVESEL, 0, 0); return 0;
        case VK_LEFT: selectNeighbour(window, false); return 0;
        case VK_RIGHT: selectNeighbour(window, true); return 0;
        }
        break;
    case WM_DROPFILES: onDropFiles(window, (HDROP)wParam); return 0;
    case ATW_RELAYOUT: return relayout(window);
    case ATW_ADDFILE: return addFile(window, (LPSTR)lParam);
    case ATW_REMOVESEL: return removeSelected(window);
    case ATW_GETLIST: return getList(window, wParam);
    case ATW_GETCOUNT: return (LRESULT)children(window).size();
    case ATW_GETSELPATH: {
        HWND selected = validSelection(window);
        // Hands out the child's own block, not a copy: it remains the child's and is freed when
        // the child is destroyed.
        return selected ? slot(selected, SLOT_PATH) : 0;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

extern "C" LRESULT CALLBACK ATTACHEDFILEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: paintChild(window); return 0;
    case WM_LBUTTONDOWN:
        if (HWND control = GetParent(window)) {
            // The focus goes to the control, which handles the keys for its icons. Only the left
            // button also selects.
            SetFocus(control);
            select(control, window);
        }
        return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (HWND control = GetParent(window))
            SetFocus(control);
        return 0;
    // Posted, so that the click is finished before a question box or a started program takes over.
    case WM_LBUTTONDBLCLK: PostMessageA(window, ATW_OPENFILE, 0, 0); return 0;
    case ATW_OPENFILE: return openFile(window);
    case WM_DESTROY: destroyChild(window); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

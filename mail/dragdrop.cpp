// Drag and drop in the mailbox window: the message list turns a press and
// a move of more than 8 pixels into a drag of its selected rows, the tree
// takes drops on its folders and draws a focus rectangle around the row
// under the cursor, and a folder dragged in the tree moves under another.
#include "dragdrop.h"

#include "folderops.h"
#include "maillist.h"

#include <windowsx.h>

#include <cstdlib>
#include <cstring>

// Runs two drags over one shared g_drag: rows pulled from the list box and a folder pulled inside
// the tree. Each starts with a press that captures the mouse; every move asks the window under the
// cursor with WM_QM_DRAGOVER, and tells the one just left with WM_QM_DRAGEND. On release the
// target is asked once more, then messages go out as WM_QM_DROP while a folder is moved directly.
// The mailbox window answers for its tree through MailboxDragMessage. MailRegisterDragMessages and
// MailRegisterDragList must have run first, because the ids are 0 and the list procedure is null
// until then.
UINT WM_QM_DRAGOVER, WM_QM_DRAGEND, WM_QM_DROP;

namespace {

// The order must match kCursorNames, which is indexed by these values. OnMove takes the two names
// ending in P for a copy and the two without it for a move.
enum { CURSOR_S, CURSOR_M, CURSOR_SP, CURSOR_MP, CURSOR_NODROP, CURSOR_F, CURSOR_COUNT };
const char* const kCursorNames[CURSOR_COUNT] = {"DRAGGINGS", "DRAGGINGM", "DRAGGINGSP",
                                                "DRAGGINGMP", "NODROP",   "DRAGGINGF"};
HCURSOR g_cursors[CURSOR_COUNT];
const int kThreshold = 8;
// Stands for "nothing drawn"; EraseFocus compares against it before it touches the screen.
const RECT kNoRect{-1, -1, -1, -1};

// Only one drag exists at a time, program-wide.
struct DragState {
    HWND list;             // the list pressed
    POINT press;           // in the list's coordinates
    bool pressed, dragging;
    bool pressSelected;    // the press selected its row
    bool releasing;        // our own ReleaseCapture, not a lost capture
    int move;              // 1 move, 0 copy
    HCURSOR cursor;        // the drag cursor in use
    // Differs from cursor while the no-drop cursor is up; MailDragCursor reports this one.
    HCURSOR shown;
    HWND lastTarget;
    // A folder dragged in the tree.
    OLNODE* folder;
    bool folderDragging;
    // The tree's focus rectangle drawn last.
    HWND focusTree;
    RECT focus = kNoRect;
};
DragState g_drag;
// The system list box's own procedure, which LISTBOXEXWNDPROC and Click pass messages on to.
WNDPROC g_listProc;

// Falls back to a system cursor while the module's cursor is not loaded, so a drag works without
// the language module.
HCURSOR Cursor(int which)
{
    if (g_cursors[which])
        return g_cursors[which];
    return LoadCursorA(nullptr, which == CURSOR_NODROP ? IDC_NO : IDC_ARROW);
}

void Show(HCURSOR cursor)
{
    g_drag.shown = cursor;
    SetCursor(cursor);
}

bool OwnWindow(HWND window)
{
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

// The window first, then its parent when it answers 0. Windows of other
// programs are not asked: the record lives in this process.
LRESULT SendToTarget(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND* answered = nullptr)
{
    if (answered)
        *answered = nullptr;
    // An unregistered message is 0, which is WM_NULL, so nothing is sent before registration.
    if (!message || !OwnWindow(window))
        return 0;
    HWND by = window;
    LRESULT r = SendMessageA(window, message, wParam, lParam);
    if (!r) {
        HWND parent = GetParent(window);
        if (parent && OwnWindow(parent)) {
            // The parent gets the same wParam, so it can still tell which of its children the
            // cursor is over.
            r = SendMessageA(parent, message, wParam, lParam);
            by = parent;
        }
    }
    if (answered && r)
        *answered = by;
    return r;
}

MailDragRecord Record(int kind, POINT screen)
{
    return MailDragRecord{(int16_t)kind, (int16_t)screen.x, (int16_t)screen.y};
}

// The window under the cursor is told it is left when it changes, and asked.
void DragStep(int kind, HCURSOR accepted, POINT screen)
{
    HWND under = WindowFromPoint(screen);
    // The old target is told before the new one is asked, so its focus rectangle is gone before
    // another is drawn. It may have been destroyed since the last move, hence IsWindow.
    if (under != g_drag.lastTarget) {
        if (g_drag.lastTarget && IsWindow(g_drag.lastTarget))
            SendToTarget(g_drag.lastTarget, WM_QM_DRAGEND, (WPARAM)g_drag.lastTarget, 0);
        g_drag.lastTarget = under;
    }
    MailDragRecord record = Record(kind, screen);
    LRESULT ok = SendToTarget(under, WM_QM_DRAGOVER, (WPARAM)under, (LPARAM)&record);
    Show(ok ? accepted : Cursor(CURSOR_NODROP));
}

// The window that accepts a drop at the point, or none.
HWND Acceptor(int kind, POINT screen)
{
    HWND under = WindowFromPoint(screen);
    MailDragRecord record = Record(kind, screen);
    HWND by = nullptr;
    SendToTarget(under, WM_QM_DRAGOVER, (WPARAM)under, (LPARAM)&record, &by);
    return by;
}

// Whatever the last target still shows of the drag goes.
void LeaveLastTarget()
{
    if (g_drag.lastTarget && IsWindow(g_drag.lastTarget))
        SendToTarget(g_drag.lastTarget, WM_QM_DRAGEND, (WPARAM)g_drag.lastTarget, 0);
    g_drag.lastTarget = nullptr;
}

void ResetList()
{
    g_drag.list = nullptr;
    g_drag.pressed = g_drag.dragging = g_drag.pressSelected = false;
    g_drag.cursor = g_drag.shown = nullptr;
}

// ReleaseCapture sends WM_CAPTURECHANGED before it returns. The flag is up just for that time, so
// the handlers do not take it for a lost capture and cancel the drag.
void Release(HWND window)
{
    g_drag.releasing = true;
    if (GetCapture() == window)
        ReleaseCapture();
    g_drag.releasing = false;
}

// ---- The list --------------------------------------------------------------------------

int RowAt(HWND list, int y)
{
    int height = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    return height > 0 && y >= 0 ? top + y / height : -1;
}

int Count(HWND list)
{
    return (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
}

bool Selected(HWND list, int row)
{
    return SendMessageA(list, LB_GETSEL, (WPARAM)row, 0) > 0;
}

// A click as the list box itself takes it.
void Click(HWND list, WPARAM keys, LPARAM at)
{
    CallWindowProcA(g_listProc, list, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
    CallWindowProcA(g_listProc, list, WM_LBUTTONUP, keys & ~(WPARAM)MK_LBUTTON, at);
}

LRESULT OnPress(HWND list, WPARAM wParam, LPARAM lParam)
{
    int row = RowAt(list, GET_Y_LPARAM(lParam));
    int count = Count(list);
    if (row < 0 || row > count)
        return CallWindowProcA(g_listProc, list, WM_LBUTTONDOWN, wParam, lParam);
    ResetList();
    // An unselected row is clicked at once so that the drag carries it. On a selected row the
    // click waits for OnRelease, because clicking now could drop the rest of a multiple selection.
    if (row < count && !Selected(list, row)) {
        Click(list, wParam, lParam);
        g_drag.pressSelected = true;
    } else if (GetFocus() != list) {
        SetFocus(list);
    }
    g_drag.list = list;
    g_drag.press = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    g_drag.pressed = true;
    // Comes after Click, whose button-up would give the capture away again.
    SetCapture(list);
    return 0;
}

void OnMove(HWND list, WPARAM wParam, LPARAM lParam)
{
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!g_drag.dragging) {
        // Each axis is checked alone and 8 pixels still count as a click; 9 in either direction
        // start the drag.
        if (std::abs(at.x - g_drag.press.x) <= kThreshold && std::abs(at.y - g_drag.press.y) <= kThreshold)
            return;
        int selected = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        // A single-selection list box answers the count with -1, so it starts no drag.
        if (Count(list) <= 0 || selected <= 0)
            return;
        // Move or copy is settled here, when the drag begins; pressing or letting go of Ctrl later
        // changes nothing.
        g_drag.move = (wParam & MK_CONTROL) || GetKeyState(VK_CONTROL) < 0 ? 0 : 1;
        int cursor = g_drag.move ? (selected > 1 ? CURSOR_M : CURSOR_S) : (selected > 1 ? CURSOR_MP : CURSOR_SP);
        g_drag.cursor = Cursor(cursor);
        g_drag.dragging = true;
        // The list counts as the first target, so it is told when the cursor leaves it.
        g_drag.lastTarget = list;
    }
    ClientToScreen(list, &at);
    DragStep(MAIL_DRAG_MESSAGES, g_drag.cursor, at);
}

void OnRelease(HWND list, WPARAM wParam, LPARAM lParam)
{
    bool dragging = g_drag.dragging, pressSelected = g_drag.pressSelected;
    int move = g_drag.move;
    Release(list);
    if (dragging) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(list, &at);
        HWND acceptor = Acceptor(MAIL_DRAG_MESSAGES, at);
        if (acceptor && Count(list) > 0)
            SendMessageA(acceptor, WM_QM_DROP, (WPARAM)move, MAKELPARAM(at.x, at.y));
        LeaveLastTarget();
    } else {
        int row = RowAt(list, GET_Y_LPARAM(lParam));
        int count = Count(list);
        // The click put off by OnPress. A row that the press itself selected has had its click and
        // gets no second one.
        if (row >= 0 && row < count && Selected(list, row) && !pressSelected)
            Click(list, wParam, lParam);
        else if (row >= count)
            CallWindowProcA(g_listProc, list, WM_LBUTTONUP, wParam, lParam);
    }
    ResetList();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// ---- The tree as target ------------------------------------------------------------------

HWND TreeOf(HWND mailbox)
{
    return mailbox ? GetDlgItem(mailbox, IDC_MAILBOX_TREE) : nullptr;
}

// DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. The stored
// rectangle must therefore be exactly the one on screen.
void EraseFocus()
{
    if (g_drag.focusTree && IsWindow(g_drag.focusTree) && !EqualRect(&g_drag.focus, &kNoRect)) {
        HDC dc = GetDC(g_drag.focusTree);
        DrawFocusRect(dc, &g_drag.focus);
        ReleaseDC(g_drag.focusTree, dc);
    }
    g_drag.focus = kNoRect;
    g_drag.focusTree = nullptr;
}

void DrawFocus(HWND tree, const RECT& r)
{
    // Drawing the same rectangle again would wipe it out instead of keeping it.
    if (g_drag.focusTree == tree && EqualRect(&g_drag.focus, &r))
        return;
    EraseFocus();
    HDC dc = GetDC(tree);
    DrawFocusRect(dc, &r);
    ReleaseDC(tree, dc);
    g_drag.focus = r;
    g_drag.focusTree = tree;
}

OLNODE* NodeAt(HWND tree, POINT screen)
{
    ScreenToClient(tree, &screen);
    OLNOTIFY* hit = OLHITTEST(tree, screen.x, screen.y);
    return hit ? hit->node : nullptr;
}

const char* NodeFile(const OLNODE* node)
{
    return node && node->data ? (const char*)node->data : "";
}

// Compares at most 12 characters, the length of an 8.3 name, without regard to case.
bool IsFile(const OLNODE* node, const char* file)
{
    return _strnicmp(NodeFile(node), file, 12) == 0;
}

// A dragged folder that a refresh of the tree took away is not used.
bool InTree(HWND tree, OLNODE* node)
{
    int count = OLGETNODECOUNT(tree);
    for (int i = 0; node && i < count; ++i)
        if (OLGETNODEBYINDEX(tree, i) == node)
            return true;
    return false;
}

} // namespace

void MailRegisterDragMessages()
{
    if (!WM_QM_DRAGOVER) {
        WM_QM_DRAGOVER = RegisterWindowMessageA("WM_QM_DRAGOVER");
        WM_QM_DRAGEND = RegisterWindowMessageA("WM_QM_DRAGEND");
        WM_QM_DROP = RegisterWindowMessageA("WM_QM_DROP");
    }
    // Runs on every call, unlike the registration above, so a later call fills in cursors that
    // could not be loaded before.
    for (int i = 0; i < CURSOR_COUNT; ++i)
        if (!g_cursors[i] && g_app.module)
            g_cursors[i] = (HCURSOR)LoadImageA(g_app.module, kCursorNames[i], IMAGE_CURSOR, 0, 0, 0);
}

void MailFreeDragCursors()
{
    for (HCURSOR& c : g_cursors) {
        if (c)
            DestroyCursor(c);
        // Cleared so that Cursor uses its fallback and a later registration loads the cursor anew.
        c = nullptr;
    }
}

int MailRegisterDragList(HINSTANCE instance)
{
    WNDCLASSA existing;
    if (g_listProc && GetClassInfoA(instance, "ddlistbox", &existing))
        return 1;
    WNDCLASSA wc;
    if (!GetClassInfoA(nullptr, "LISTBOX", &wc))
        return 0;
    // Stored before the class is registered, since every window of the class needs it from its
    // first message. The rest of the system class is copied, including the extra window bytes its
    // procedure expects.
    g_listProc = wc.lpfnWndProc;
    wc.lpfnWndProc = LISTBOXEXWNDPROC;
    wc.hInstance = instance;
    wc.lpszClassName = "ddlistbox";
    return RegisterClassA(&wc) || GetClassInfoA(instance, "ddlistbox", &existing) ? 1 : 0;
}

HCURSOR MailDragCursor()
{
    return g_drag.dragging || g_drag.folderDragging ? g_drag.shown : nullptr;
}

HCURSOR MailNamedDragCursor(const char* name)
{
    for (int i = 0; i < CURSOR_COUNT; ++i)
        if (name && std::strcmp(name, kCursorNames[i]) == 0)
            return Cursor(i);
    return nullptr;
}

LRESULT CALLBACK LISTBOXEXWNDPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The list accepts message drags, so the no-drop cursor stays away while the cursor is still
    // over it. Testing message first keeps WM_NULL from matching an unregistered id.
    if (message && message == WM_QM_DRAGOVER) {
        const MailDragRecord* record = (const MailDragRecord*)lParam;
        return record && record->kind == MAIL_DRAG_MESSAGES ? 1 : 0;
    }
    if (message && message == WM_QM_DROP)
        return 0;  // a drop on the list changes nothing
    bool ours = g_drag.pressed && g_drag.list == list;
    switch (message) {
    case WM_LBUTTONDOWN:
        return OnPress(list, wParam, lParam);
    case WM_MOUSEMOVE:
        if (ours) {
            OnMove(list, wParam, lParam);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (ours) {
            OnRelease(list, wParam, lParam);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // A box or another window took the mouse: the drag ends here.
        if (ours && !g_drag.releasing) {
            if (g_drag.dragging)
                LeaveLastTarget();
            ResetList();
        }
        break;
    }
    return CallWindowProcA(g_listProc, list, message, wParam, lParam);
}

LRESULT MailTreeDragOver(HWND mailbox, HWND window, const MailDragRecord* record)
{
    HWND tree = TreeOf(mailbox);
    if (!tree || window != tree || !record)
        return 0;
    OLNODE* node = NodeAt(tree, POINT{record->x, record->y});
    if (!node) {
        // Below the last folder a drop does nothing: no folder is marked.
        EraseFocus();
        return 48;
    }
    int top = OLGETTOPINDEX(tree), height = OLGETROWHEIGHT(tree);
    RECT client;
    GetClientRect(tree, &client);
    int row = -1;
    // Walks the visible rows to find the node's place on screen. With top 3, height 18 and the
    // node at index 5, row is 2 and the rectangle spans y 36 to 54. A zero height skips the loop,
    // which could otherwise not reach the bottom.
    for (int i = top; height > 0 && (i - top) * height < client.bottom; ++i) {
        OLNODE* shown = OLGETNODEBYINDEX(tree, i);
        if (!shown)
            break;
        if (shown == node) {
            row = i - top;
            break;
        }
    }
    if (row < 0)
        return 0;
    // By the folder file, not the label: a folder of the user's may bear
    // the name of a default one below another folder.
    bool root = IsFile(node, kRootFolder) || !OLGETPARENT(tree, node);
    // The server folder and the outbox refuse both kinds of drag. A top-level folder refuses
    // messages but still takes a folder.
    if (IsFile(node, kServerFolder) || IsFile(node, kOutboxFolder) || (root && record->kind == MAIL_DRAG_MESSAGES)) {
        EraseFocus();
        return 0;
    }
    DrawFocus(tree, RECT{1, row * height, client.right - 1, row * height + height});
    return 48;
}

LRESULT MailTreeDragEnd(HWND mailbox, HWND window)
{
    HWND tree = TreeOf(mailbox);
    if (!tree || window != tree)
        return 0;
    EraseFocus();
    return 1;
}

// Does not repeat the tests for refused folders: the sender must have had a yes from
// MailTreeDragOver at the same point, as OnRelease does through Acceptor.
LRESULT MailTreeDrop(HWND mailbox, int move, POINT screen)
{
    HWND tree = TreeOf(mailbox);
    OLNODE* node = tree ? NodeAt(tree, screen) : nullptr;
    if (!node)
        return 0;
    EraseFocus();
    // No store work while a server call or other long work runs.
    if (g_mail.busy > 0) {
        MessageBeep(MB_ICONHAND);
        return 1;
    }
    // File name and label are copied first, so the work below does not depend on the node should
    // the tree be rebuilt meanwhile.
    char file[13];
    StoreCopy(file, sizeof file, NodeFile(node));
    std::string label = node->text ? node->text : "";
    MailMoveCopyMessages(mailbox, file, label.c_str(), move);
    return 1;
}

// Needs a local store, otherwise it answers 0 and no drag begins. There is no pixel threshold
// here; the drag is on as soon as this is called.
LRESULT MailStartFolderDrag(HWND mailbox, OLNODE* node)
{
    if (!node || !mailbox || !g_mail.localStore)
        return 0;
    g_drag.folder = node;
    g_drag.folderDragging = true;
    g_drag.lastTarget = nullptr;
    SetCapture(mailbox);
    Show(Cursor(CURSOR_F));
    return 1;
}

void MailFolderDragMove(HWND mailbox, POINT screen)
{
    (void)mailbox;
    if (g_drag.folderDragging)
        DragStep(MAIL_DRAG_FOLDER, Cursor(CURSOR_F), screen);
}

void MailEndFolderDrag(HWND mailbox, POINT screen)
{
    if (!g_drag.folderDragging)
        return;
    // Cleared before anything else, so mouse messages that arrive during the move below are not
    // taken as part of the drag.
    g_drag.folderDragging = false;
    Release(mailbox);
    HWND acceptor = Acceptor(MAIL_DRAG_FOLDER, screen);
    HWND tree = TreeOf(mailbox);
    LeaveLastTarget();
    if (acceptor && tree && g_mail.busy > 0) {
        EraseFocus();
        MessageBeep(MB_ICONHAND);
    } else if (acceptor && tree) {
        HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        OLNODE* target = NodeAt(tree, screen);
        EraseFocus();
        // No target means a release below the last folder, which is accepted but moves nothing.
        if (target && InTree(tree, g_drag.folder)
            && FolderMoveCommand(g_mail.instance, mailbox, g_drag.folder, target))
            g_drag.folder = nullptr;
        SetCursor(old);
    }
    g_drag.folder = nullptr;
    g_drag.shown = nullptr;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

bool MailboxDragMessage(HWND mailbox, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)
{
    *answer = 0;
    if (!message)
        return false;
    if (message == WM_QM_DRAGOVER) {
        *answer = MailTreeDragOver(mailbox, (HWND)wParam, (const MailDragRecord*)lParam);
        return true;
    }
    if (message == WM_QM_DRAGEND) {
        *answer = MailTreeDragEnd(mailbox, (HWND)wParam);
        return true;
    }
    if (message == WM_QM_DROP) {
        *answer = MailTreeDrop(mailbox, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    }
    // The three registered messages are answered above for both kinds of drag. Mouse messages
    // belong to the drag only while a folder is being pulled, and otherwise go on to the window's
    // normal handling.
    if (!g_drag.folderDragging)
        return false;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_MOUSEMOVE:
        ClientToScreen(mailbox, &at);
        MailFolderDragMove(mailbox, at);
        return true;
    case WM_LBUTTONUP:
        ClientToScreen(mailbox, &at);
        MailEndFolderDrag(mailbox, at);
        return true;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the folder drag is dropped without a move and its
        // marks are erased.
        if (!g_drag.releasing) {
            g_drag.folderDragging = false;
            g_drag.folder = nullptr;
            LeaveLastTarget();
            EraseFocus();
        }
        return true;
    }
    return false;
}

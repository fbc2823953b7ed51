// The mailbox window: the folder tree, the splitter, the column header and
// the message list; opening and expanding folders, layout, drawing rows,
// sorting from the header, find, menu states, and what it keeps in the
// settings when it ends.
#include "dragdrop.h"
#include "maillist.h"
#include "transfer.h"

#include "colhead.h"
#include "sashctl.h"
#include "trellis.h"

#include <algorithm>
#include <cstring>

namespace {

// OnCreate calls MailRegisterDragList before it makes a window of this class, and gives up if that
// call fails.
const char kListClass[] = "ddlistbox";

// What the one mailbox window keeps besides its window words.
struct MailboxState {
    // Set from SM_CYCAPTION in OnCreate and used by Layout, so the header is as tall as a caption
    // bar.
    int headerHeight;   // the caption height
    // 14 is also the lower limit. The list asks for its row height while it is being created,
    // before the font has been measured, and gets this value then.
    int rowHeight = 14;
    // Owned here and deleted in OnDestroy. Null leaves the list with its default font.
    HFONT font;
};
MailboxState g_box;

HWND Control(HWND mailbox, int id)
{
    return GetDlgItem(mailbox, id);
}

// The sort order is a signed column number: 1 sender, 2 date, 3 size, 4 subject, negative for
// descending. The window word is its one home; WM_COMPAREITEM reads it for each comparison.
int Order(HWND mailbox)
{
    return (int)GetWindowLongPtrA(mailbox, MAILBOX_WORD_SORT);
}

void EnableItem(HMENU menu, UINT id, bool on)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// The message items by the list's selection.
void EnableForSelection(HWND mailbox)
{
    HMENU menu = g_mail.frame ? GetMenu(g_mail.frame) : nullptr;
    HWND list = Control(mailbox, IDC_MAILBOX_LIST);
    if (!menu || !list)
        return;
    // An error gives -1, which greys both groups just as an empty selection does. Forward and
    // reply need exactly one message.
    int selected = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    for (UINT id : {IDM_OPEN, IDM_SAVE, IDM_MOVE, IDM_COPY, IDM_DELETE, IDM_PRINT})
        EnableItem(menu, id, selected >= 1);
    for (UINT id : {IDM_FORWARD, IDM_REPLY})
        EnableItem(menu, id, selected == 1);
    // Comes last because the toolbar takes its button states from the menu.
    MailRefreshToolbar(g_mail.frame, g_app.toolbar);
}

// Needed when the list gains or loses the focus, since MailDrawListItem fills a selected row in
// the first case and only frames it in the second. Nothing is erased beforehand because drawing a
// row fills its background.
void RepaintSelected(HWND list)
{
    // More rows than are repainted one by one: the whole list.
    if (SendMessageA(list, LB_GETSELCOUNT, 0, 0) > kListRepaintLimit) {
        InvalidateRect(list, nullptr, FALSE);
        return;
    }
    int rows[kListRepaintLimit];
    int n = MailListSelection(list, rows, kListRepaintLimit);
    for (int k = 0; k < n; ++k) {
        RECT r;
        if (SendMessageA(list, LB_GETITEMRECT, (WPARAM)rows[k], (LPARAM)&r) != LB_ERR)
            InvalidateRect(list, &r, FALSE);
    }
}

void SelectFirstRow(HWND list)
{
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) {
        // Row -1 addresses all rows. In an extended-selection list, selecting row 0 would not
        // clear the others by itself.
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        SendMessageA(list, LB_SETSEL, TRUE, 0);
        SendMessageA(list, LB_SETCARETINDEX, 0, FALSE);
    }
}

// ---- Layout ------------------------------------------------------------------------------

void Layout(HWND mailbox, int width, int height)
{
    // Places the controls so that their outer borders fall outside the client area or overlap.
    // With borders of 1, a sash width of 3, a split at 145, a client area of 600 by 400 and a
    // header height of 19, the header goes to 148, -1 with width 453 and the list to 148, 17 with
    // height 384. Both end at 601, one past the right edge, and the list covers the header's
    // bottom border.
    HWND header = Control(mailbox, IDC_MAILBOX_HEADER), list = Control(mailbox, IDC_MAILBOX_LIST);
    HWND split = Control(mailbox, IDC_MAILBOX_SPLIT), tree = Control(mailbox, IDC_MAILBOX_TREE);
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    int w = std::max(GetSystemMetrics(SM_CXFRAME) - bx, 1);
    // The sash control holds the split position; no copy is kept here. Without a sash the list
    // takes the whole width and the tree has none.
    int s = split ? (int)SendMessageA(split, SCM_GETPOS, 0, 0) : 0;
    int ch = g_box.headerHeight;
    int right = width + bx - w - s;
    if (header)
        MoveWindow(header, s + w, -by, right, ch, TRUE);
    if (list)
        MoveWindow(list, s + w, ch - 2 * by, right, height + 3 * by - ch, TRUE);
    if (tree) {
        // Read before the tree moves, because the strip to repaint lies between its old and new
        // right edges. Moving from 145 to 200 invalidates 144 to 201.
        RECT old;
        GetWindowRect(tree, &old);
        MapWindowPoints(nullptr, mailbox, (POINT*)&old, 2);
        MoveWindow(tree, -bx, -by, s + bx, height + 2 * by, TRUE);
        RECT gap{std::min<LONG>(old.right, s) - 1, 0, std::max<LONG>(old.right, s) + 1, height};
        InvalidateRect(mailbox, &gap, TRUE);
    }
    if (split)
        MoveWindow(split, s, 0, w, height, TRUE);
}

// Posted, not called, so the layout runs after the sash control's notification has returned. The
// size is packed as in WM_SIZE.
void PostLayout(HWND mailbox)
{
    RECT r;
    GetClientRect(mailbox, &r);
    PostMessageA(mailbox, MBM_LAYOUT, 0, MAKELPARAM(r.right, r.bottom));
}

// ---- Folders -------------------------------------------------------------------------------

bool IsServer(const OLNODE* node)
{
    // The server mailbox is told from a folder by its displayed text alone, compared without
    // regard to case. The text used when the node is added must therefore stay the same string.
    return node && node->text && lstrcmpiA(node->text, MailString(IDS_SERVERMAILBOX)) == 0;
}

bool Expanded(const OLNODE* node)
{
    return node && (node->flags & OLNF_OPEN);
}

// The previous current node gets the image of a folder that is not current.
void UncurrentPrevious()
{
    // Must run before MailFreeFolderData, since the choice of image reads current.folder. It
    // leaves current.node for the caller to replace.
    OLNODE* previous = g_mail.current.node;
    if (!previous || !g_mail.tree)
        return;
    int image = IsServer(previous)                              ? IDB_SERVER
                : Expanded(previous)                            ? IDB_FOLDER_OPEN
                : FolderBlockHasEntries(g_mail.current.folder) ? IDB_FOLDER_SUBS
                                                                : IDB_FOLDER;
    MailSetNodeImage(previous, image);
}

void ClearCurrentNames()
{
    g_mail.current.folderFile[0] = g_mail.current.indexFile[0] = g_mail.current.messageFile[0] = '\0';
}

// The window word owns the list of strings. Clearing it afterwards lets this be called again, as
// OnDestroy does after a folder change, without freeing twice.
void FreeStrings(HWND mailbox)
{
    if (STRLIST* strings = (STRLIST*)GetWindowLongPtrA(mailbox, MAILBOX_WORD_STRINGS)) {
        StrListFree(strings);
        delete strings;
    }
    SetWindowLongPtrA(mailbox, MAILBOX_WORD_STRINGS, 0);
}

// Gives up the previous folder before loading the new one. If the load fails no folder is current,
// so OnFocusChanged does not take a second try at the same node for a repeat.
void MailOpenFolder(HWND mailbox, OLNODE* node)
{
    UncurrentPrevious();
    MailFreeFolderData();
    ClearCurrentNames();
    g_mail.current.node = nullptr;
    // 13 characters hold an 8.3 file name and its end. A node without data leaves the name empty.
    char file[13] = "";
    if (node->data)
        StoreCopy(file, sizeof file, (const char*)node->data);
    // The name must pass StorePlainName before it is joined to the mail directory and opened.
    FolderEntry* loaded = StorePlainName(file) ? FolderLoad(file, g_mail.directory) : nullptr;
    if (!loaded)
        return;
    g_mail.current.folder = loaded;
    g_mail.current.node = node;
    MailSetNodeImage(node, Expanded(node)                   ? IDB_FOLDER_CURRENTOPEN
                           : FolderBlockHasEntries(loaded) ? IDB_FOLDER_CURRENTSUBS
                                                            : IDB_FOLDER_CURRENT);
    StoreCopy(g_mail.current.folderFile, sizeof g_mail.current.folderFile, file);
    std::string index = StoreSwapExtension(file, ".HDR");
    StoreCopy(g_mail.current.indexFile, sizeof g_mail.current.indexFile, index.c_str());
    g_mail.current.index = IndexLoad(index.c_str(), g_mail.directory);
    // The message file is named only when the index was loaded; otherwise the name stays empty as
    // ClearCurrentNames left it.
    if (g_mail.current.index)
        StoreCopy(g_mail.current.messageFile, sizeof g_mail.current.messageFile,
                  StoreSwapExtension(file, ".MSG").c_str());
    STRLIST* strings = new (std::nothrow) STRLIST{};
    if (!strings || !StrListInit(strings, 0)) {
        delete strings;
        MailOutOfMemory();
        // Without memory for the strings the program shuts down. The close is posted so that this
        // call chain can unwind first.
        PostMessageA(g_mail.frame, WM_CLOSE, 0, 0);
        return;
    }
    // On success the window word takes over the strings, for FreeStrings to release later;
    // otherwise they are freed here.
    if (MailFillListFromIndex(mailbox, strings)) {
        SetWindowLongPtrA(mailbox, MAILBOX_WORD_STRINGS, (LONG_PTR)strings);
    } else {
        StrListFree(strings);
        delete strings;
    }
}

// The server mailbox has no files of its own, so the three names stay empty. The rows come from
// g_mail.listing, which is not put in the window word and so is not freed by FreeStrings. Without
// a listing the list stays empty.
void MailSelectServerMailbox(HWND mailbox, OLNODE* node)
{
    UncurrentPrevious();
    MailFreeFolderData();
    ClearCurrentNames();
    g_mail.current.node = node;
    MailSetNodeImage(node, IDB_SERVER_CURRENT);
    if (g_mail.listing)
        MailFillListFromStrings(mailbox, g_mail.listing, nullptr, 1);
}

// Runs when the tree's focus moves to another node. The old strings and rows go first, then the
// folder or server mailbox fills the list, and the count and selection follow from the new rows.
void OnFocusChanged(HWND mailbox, const OLNOTIFY* note)
{
    OLNODE* node = note ? note->node : nullptr;
    // The node already shown is left alone, which saves a reload and keeps the selection in the
    // list.
    if (!node || node == g_mail.current.node)
        return;
    FreeStrings(mailbox);
    MailFreeListItems(mailbox);
    if (IsServer(node))
        MailSelectServerMailbox(mailbox, node);
    else
        MailOpenFolder(mailbox, node);
    HWND list = Control(mailbox, IDC_MAILBOX_LIST);
    MailShowRowCount(list);
    SelectFirstRow(list);
    SetFocus(list);
}

// Toggles a folder: an open one is collapsed, a closed one has its folder file read and its
// children inserted. The image shows both whether the folder is open and whether it is current, so
// each outcome picks one of two.
void MailExpandFolder(HWND mailbox, OLNODE* node)
{
    HWND tree = g_mail.tree;
    if (!tree || !node || IsServer(node))
        return;
    bool current = node == g_mail.current.node;
    // The root is not collapsed or expanded; opening it only returns the focus to the current
    // folder.
    if (node == OLGETROOT(tree)) {
        if (g_mail.current.node)
            OLSETFOCUSNODE(tree, g_mail.current.node);
        return;
    }
    if (Expanded(node)) {
        OLCOLLAPSENODE(tree, node);
        MailSetNodeImage(node, current ? IDB_FOLDER_CURRENTSUBS : IDB_FOLDER_SUBS);
        return;
    }
    char file[13] = "";
    if (node->data)
        StoreCopy(file, sizeof file, (const char*)node->data);
    FolderEntry* loaded = StorePlainName(file) ? FolderLoad(file, g_mail.directory) : nullptr;
    if (!loaded)
        return;
    // Drawing is off during the insertion so that the tree repaints once, by the InvalidateRect
    // below, and not for each child.
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    int inserted = FolderInsertChildren(tree, node, loaded);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    // The loaded entries serve only the insertion and are freed whatever its result. A negative
    // result leaves the image as it was.
    FolderFree(loaded);
    if (inserted < 0)
        return;
    // A folder that is not current keeps the images of one that is not.
    if (inserted > 0)
        MailSetNodeImage(node, current ? IDB_FOLDER_CURRENTOPEN : IDB_FOLDER_OPEN);
    else
        MailSetNodeImage(node, current ? IDB_FOLDER_CURRENT : IDB_FOLDER);
}

// ---- Creation and destruction ---------------------------------------------------------------

int ReadSortOrder()
{
    // The saved number is used as a menu id offset and a column index, so it has to be from 1 to 4
    // with either sign. -3 is kept; 7 becomes 2, the date ascending.
    int order = MailSettingInt("MAIL", "sort_by", 2);
    // 0 sorts by no column and would check the status bar's menu item.
    return order < -4 || order > 4 || order == 0 ? 2 : order;
}

void ShowFirstFolder(HWND mailbox)
{
    OLNODE* root = g_mail.tree ? OLGETROOT(g_mail.tree) : nullptr;
    if (!root)
        return;
    // In inbox mode 1 the server's own list is shown after log-on, otherwise the local inbox. In
    // the other modes new mail is first downloaded and the local inbox opened.
    if (g_mail.inboxMode == 1) {
        if (!g_mail.loggedOn) {
            // Offline there is no server listing to show, so the local inbox is chosen instead.
            MailSelectFolder(mailbox, root, MailString(IDS_INBOX), 1);
        } else if (ServerListMailbox(g_mail.session, mailbox)) {
            // The node is added only after the listing has succeeded, and must be in the tree
            // before it can be selected by its name.
            ServerAddNode(g_mail.tree);
            MailSelectFolder(mailbox, root, MailString(IDS_SERVERMAILBOX), 1);
        }
        ServerHideEmptyInbox(g_mail.tree);
    } else {
        if (g_mail.loggedOn) {
            MailSetStatusString(IDS_CHECKING);
            {
                // The inner block ends the busy scope right after the download, before the status
                // text is cleared and the inbox opened.
                MailBusyScope busy(100);
                MailDownloadInbox();
            }
            MailSetStatusText("");
        }
        MailSelectFolder(mailbox, root, MailString(IDS_INBOX), 1);
    }
}

// An answer of -1 makes Windows destroy the window again, so OnDestroy can also run with only part
// of the controls made. The order matters: sort order before rows, images before the first folder.
LRESULT OnCreate(HWND mailbox)
{
    // Set first because MailListWindow and the list hooks reach the window through it, and the
    // steps below may already need them.
    g_mail.mailbox = mailbox;
    g_box.headerHeight = GetSystemMetrics(SM_CYCAPTION);
    HINSTANCE instance = g_mail.instance;
    CreateWindowExA(0, COLHEAD_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER | CHS_BUTTONS, 0, 0, 0, 0, mailbox,
                    (HMENU)(UINT_PTR)IDC_MAILBOX_HEADER, instance, nullptr);
    int order = ReadSortOrder();
    // Stored before the list has rows, since sorted insertion asks for comparisons that read it.
    SetWindowLongPtrA(mailbox, MAILBOX_WORD_SORT, order);
    MailSetSortReverseText(order);
    MailRegisterDragMessages();
    if (!MailRegisterDragList(g_mail.instance))
        return -1;
    // Owner-drawn without LBS_HASSTRINGS, so the list keeps only the item pointers. That is why
    // LBS_SORT sends WM_COMPAREITEM, and why a row's item data is a MailListItem.
    HWND list = CreateWindowExA(0, kListClass, "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT
                                    | LBS_OWNERDRAWFIXED | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL,
                                0, 0, 0, 0, mailbox, (HMENU)(UINT_PTR)IDC_MAILBOX_LIST, instance, nullptr);
    if (!list)
        return -1;
    int split = MailSettingInt("MAIL", "split_pos", 145);
    CreateWindowExA(0, SASHCTL_CLASS, "", WS_CHILD | WS_VISIBLE, split, 0, 0, 0, mailbox,
                    (HMENU)(UINT_PTR)IDC_MAILBOX_SPLIT, instance, nullptr);
    std::string detail = MailSetting("MAIL", "maillist_detail", 2);
    if (HMENU menu = g_mail.frame ? GetMenu(g_mail.frame) : nullptr) {
        // Relies on the four sort items having ids in column order: order -3 checks the item two
        // after IDM_SORTSENDER, the size.
        CheckMenuItem(menu, IDM_SORTSENDER - 1 + std::abs(order), MF_BYCOMMAND | MF_CHECKED);
        // A 0 in either of the first two places means custom columns: "10" checks custom, "11"
        // standard. An empty setting counts as standard.
        bool custom = (!detail.empty() && detail[0] == '0') || (detail.size() > 1 && detail[1] == '0');
        CheckMenuItem(menu, IDM_CUSTOMCOLUMNS, MF_BYCOMMAND | (custom ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(menu, IDM_STANDARDCOLUMNS, MF_BYCOMMAND | (custom ? MF_UNCHECKED : MF_CHECKED));
    }
    LOGFONTA lf;
    if (MailReadFontKey(list, "listbox_font", "MS Sans Serif, 10, 400, 0", &lf))
        g_box.font = CreateFontIndirectA(&lf);
    if (g_box.font)
        SendMessageA(list, WM_SETFONT, (WPARAM)g_box.font, FALSE);
    MailSetupColumns(mailbox);
    // Header columns count from 0 while sort orders count from 1, hence the subtraction.
    MailMarkSortColumn(Control(mailbox, IDC_MAILBOX_HEADER), std::abs(order) - 1);

    if (!StoreOpenTree(g_app.module, mailbox, IDC_MAILBOX_TREE))
        return -1;
    // The row height was answered as 14 when the list was made, so the measured one has to be set
    // explicitly. A font 16 high gives rows of 16, one 11 high keeps 14.
    if (g_box.font) {
        OLSETFONT(g_mail.tree, g_box.font);
        HDC dc = GetDC(list);
        HGDIOBJ old = SelectObject(dc, g_box.font);
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm))
            g_box.rowHeight = std::max<int>(tm.tmHeight, 14);
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        SendMessageA(list, LB_SETITEMHEIGHT, 0, g_box.rowHeight);
    }
    // Must come before ShowFirstFolder, which may add the server node and make it current.
    MailCreateServerImages(g_app.module);
    ShowFirstFolder(mailbox);
    SelectFirstRow(list);
    return 0;
}

} // namespace

// Only visible columns are written, so a hidden one keeps the width saved earlier and can come
// back with it.
void SaveColumns(HWND mailbox)
{
    HWND header = Control(mailbox, IDC_MAILBOX_HEADER);
    static const char* kKeys[4] = {"ListSender", "ListDate", "ListSize", "ListSubject"};
    for (int i = 0; header && i < 4; ++i)
        if (SendMessageA(header, CHM_GETVISIBLE, (WPARAM)i, 0) > 0) {
            int width = (int)SendMessageA(header, CHM_GETWIDTH, (WPARAM)i, 0);
            MailWriteSetting("MAIL", kKeys[i], std::to_string(width).c_str());
        }
}

namespace {

// WM_DESTROY reaches a parent before its children are destroyed, so the header and sash can still
// be asked for their widths and position. Each control is tested, since creation may have stopped
// halfway.
void OnDestroy(HWND mailbox)
{
    StoreCloseMaintenance();
    g_mail.current.node = g_mail.current.root = nullptr;
    MailFreeListItems(mailbox);
    FreeStrings(mailbox);
    ServerFreeListing(mailbox);
    SaveColumns(mailbox);
    MailWriteSetting("MAIL", "sort_by", std::to_string(Order(mailbox)).c_str());
    MailSavePlacement(mailbox, "list_window");
    if (HWND split = Control(mailbox, IDC_MAILBOX_SPLIT))
        MailWriteSetting("MAIL", "split_pos", std::to_string(SendMessageA(split, SCM_GETPOS, 0, 0)).c_str());
    MailDeleteServerImages();
    // The list must let go of the font before the font is deleted.
    if (HWND list = Control(mailbox, IDC_MAILBOX_LIST))
        SendMessageA(list, WM_SETFONT, 0, FALSE);
    if (g_box.font)
        DeleteObject(g_box.font);
    g_box.font = nullptr;
    // Leaves the global alone if it already names another window.
    if (g_mail.mailbox == mailbox)
        g_mail.mailbox = nullptr;
    g_app.current = nullptr;
}

// ---- Drawing ---------------------------------------------------------------------------------

void DrawDots(HDC dc, int x, int y, COLORREF colour)
{
    // The caller passes x as text end plus 3, so the dots lie 3, 6 and 9 pixels past the text.
    // That is the 9 MailDrawListItem keeps free.
    for (int k = 0; k < 3; ++k)
        SetPixel(dc, x + 3 * k, y, colour);
}

// Draws a row whole: background, selection, icon, then the four fields under the header's columns.
// A selected row is filled while the list has the focus and only framed otherwise.
void MailDrawListItem(HWND mailbox, const DRAWITEMSTRUCT* d)
{
    HDC dc = d->hDC;
    HWND list = d->hwndItem;
    HWND header = Control(mailbox, IDC_MAILBOX_HEADER);
    RECT row = d->rcItem;
    bool selected = d->itemState & ODS_SELECTED;
    bool focused = GetFocus() == list;
    COLORREF back = GetSysColor(selected && focused ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HBRUSH fill = CreateSolidBrush(back);
    FillRect(dc, &row, fill);
    DeleteObject(fill);
    if (selected && !focused) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        RECT edge = row;
        edge.left += 1;
        FrameRect(dc, &edge, frame);
        DeleteObject(frame);
    }
    const MailListItem* item = (const MailListItem*)d->itemData;
    if (item && item->text) {
        HGDIOBJ oldFont = g_box.font ? SelectObject(dc, g_box.font) : nullptr;
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(dc, fore);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The average character width is the gap between columns; 7 stands in when the font
        // metrics cannot be read.
        int average = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
        // The icon covers 2 to 18 from the row's left edge, leaving 2 pixels before the text at
        // 20.
        if (item->icon)
            DrawIconEx(dc, row.left + 2, (row.top + row.bottom - 14) / 2, item->icon, 16, 16, 0, nullptr, DI_NORMAL);
        MailRowFields fields = MailSplitRow(item->text);
        int x = row.left + 20;
        for (int i = 0; i < 4; ++i) {
            if (header && SendMessageA(header, CHM_GETVISIBLE, (WPARAM)i, 0) <= 0)
                continue;
            int width = header ? (int)SendMessageA(header, CHM_GETWIDTH, (WPARAM)i, 0) : 100;
            // A column dragged narrower than one average character is hidden in the header itself,
            // so later rows skip it at the visibility test.
            if (width < average) {
                SendMessageA(header, CHM_SETVISIBLE, (WPARAM)i, 0);
                continue;
            }
            // Keeps the text in step with the header edges. With widths 150 and 100 and an average
            // of 7, the sender runs from 20 to 150, the date starts at 157 and ends at 157 + 100 -
            // 7 = 250, and the size starts at 257. The subject takes the rest of the row.
            int right = i == 0 ? row.left + width : i == 3 ? row.right : x + width - average;
            std::string text = fields.field[i];
            RECT box{x, row.top, right, row.bottom};
            // Sender and date are shortened and marked with dots; size and subject are simply
            // clipped to their box by DrawTextA.
            if (i < 2) {
                SIZE extent;
                int room = right - x;
                GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &extent);
                if (extent.cx > room) {
                    // Drops characters from the end until the text leaves 9 pixels for the dots.
                    // In a room of 60 it must shrink to 51 or less; a very narrow column can end
                    // up with dots alone.
                    while (!text.empty()) {
                        text.pop_back();
                        GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &extent);
                        if (extent.cx <= room - 9)
                            break;
                    }
                    DrawDots(dc, x + extent.cx + 3, row.top + tm.tmAscent, fore);
                }
            }
            UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (i == 2 ? DT_RIGHT : DT_LEFT);
            DrawTextA(dc, text.c_str(), (int)text.size(), &box, format);
            x = right + average;
        }
        // The device context belongs to the list box, which expects its colours, mode and font
        // back as they were.
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
        if (oldFont)
            SelectObject(dc, oldFont);
    }
    if (d->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &row);
}

void OnDrawItem(HWND mailbox, const DRAWITEMSTRUCT* d)
{
    if (d->CtlID != IDC_MAILBOX_LIST)
        return;
    // Item -1 means an empty list that has the focus. DrawFocusRect inverts, so a second call at
    // the same place removes the frame; a pure focus change therefore needs no redraw of the row.
    if (d->itemID == (UINT)-1 || d->itemAction == ODA_FOCUS) {
        DrawFocusRect(d->hDC, &d->rcItem);
        return;
    }
    MailDrawListItem(mailbox, d);
}

// ---- Commands of the children ----------------------------------------------------------------

void OnHeader(HWND mailbox, int code)
{
    HWND header = Control(mailbox, IDC_MAILBOX_HEADER), list = Control(mailbox, IDC_MAILBOX_LIST);
    int active = (int)SendMessageA(header, CHM_GETACTIVECOLUMN, 0, 0);
    if (code == CHN_RESIZED) {
        // Adds up the visible columns left of the resized one. Those do not move, so only the part
        // from there to the right is repainted. Resizing column 2 after widths 150 and 100 starts
        // at 250.
        int x = 0;
        for (int i = 0; i < active; ++i)
            if (SendMessageA(header, CHM_GETVISIBLE, (WPARAM)i, 0) > 0)
                x += (int)SendMessageA(header, CHM_GETWIDTH, (WPARAM)i, 0);
        RECT r;
        GetClientRect(list, &r);
        r.left = x;
        InvalidateRect(list, &r, TRUE);
    } else if (code == CHN_CLICKED && active >= 0) {
        // Ctrl sorts the column descending, a plain click ascending; the
        // column already sorted that way stays as it is.
        int c = active + 1;
        MailSortList(g_mail.frame, mailbox, GetKeyState(VK_CONTROL) < 0 ? -c : c);
        // Read back from the window word and not taken from c, so the menu text follows the order
        // actually stored.
        MailSetSortReverseText(Order(mailbox));
    }
}

// While the sash is dragged the mailbox accelerators are off, so keys do not start mailbox
// commands in the middle of it. Both moving and moved lead to a layout, and the focus goes back to
// the list each time.
void OnSplitter(HWND mailbox, int code)
{
    if (IsIconic(mailbox))
        return;
    switch (code) {
    case SCN_DRAGSTART:
        g_app.current = nullptr;
        break;
    case SCN_DRAGEND:
        g_app.current = g_app.accelerators[1];
        break;
    case SCN_MOVING:
    case SCN_MOVED:
        PostLayout(mailbox);
        break;
    }
    SetFocus(Control(mailbox, IDC_MAILBOX_LIST));
}

void OnList(HWND mailbox, int code)
{
    HWND list = Control(mailbox, IDC_MAILBOX_LIST);
    switch (code) {
    case LBN_SELCHANGE:
        // The frame's menu is shared by the MDI children, so a selection change in a mailbox that
        // is not active must leave it alone.
        if (g_app.mdiClient && (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) == mailbox)
            EnableForSelection(mailbox);
        break;
    case LBN_SETFOCUS:
        EnableForSelection(mailbox);
        RepaintSelected(list);
        break;
    case LBN_KILLFOCUS:
        RepaintSelected(list);
        break;
    case LBN_DBLCLK: {
        // A Ctrl double-click can leave the row under the caret unselected; selecting it again
        // makes the open command find it.
        int caret = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
        if (caret >= 0)
            SendMessageA(list, LB_SETSEL, TRUE, caret);
        if (g_mail.frame)
            MailOnCommand(g_mail.frame, IDM_OPEN);
        break;
    }
    }
}

// Sets up the shared menu for the mailbox each time it becomes the active child, since another
// child may have left different states. Without an active child no accelerator table is current.
void OnActivate(HWND mailbox, bool active)
{
    if (!active) {
        g_app.current = nullptr;
        return;
    }
    if (HMENU menu = g_mail.frame ? GetMenu(g_mail.frame) : nullptr) {
        EnableForSelection(mailbox);
        for (UINT id : {IDM_NEWFOLDER, IDM_DELETEFOLDER, IDM_MOVEFOLDER})
            EnableItem(menu, id, g_mail.localStore != 0);
        for (UINT id : {IDM_CUT, IDM_COPYTEXT, IDM_PASTE, IDM_INSERTFILE})
            EnableItem(menu, id, false);
        // Checking is greyed in one case: inbox mode 1 without a log-on, when the mail to show is
        // on the server.
        EnableItem(menu, IDM_CHECKMAIL, !(g_mail.inboxMode == 1 && !g_mail.loggedOn));
        for (UINT id : {IDM_SPLIT, IDM_STANDARDCOLUMNS, IDM_CUSTOMCOLUMNS, IDM_SORTSENDER, IDM_SORTDATE, IDM_SORTSIZE,
                        IDM_SORTSUBJECT, IDM_SORTREVERSE})
            EnableItem(menu, id, true);
        for (UINT id : {IDM_PREVIOUS, IDM_NEXT})
            EnableItem(menu, id, false);
        // Follows the menu changes above, because the buttons copy their state from the menu.
        MailRefreshToolbar(g_mail.frame, g_app.toolbar);
    }
    g_app.current = g_app.accelerators[1];
    SetFocus(Control(mailbox, IDC_MAILBOX_LIST));
}

} // namespace

void MailSetSortReverseText(int order)
{
    HMENU menu = g_mail.frame ? GetMenu(g_mail.frame) : nullptr;
    // Text 1 belongs to an ascending order, text 0 to a descending one; only the sign counts.
    const char* text = g_app.sortTexts[order >= 0 ? 1 : 0];
    if (menu && text)
        ModifyMenuA(menu, IDM_SORTREVERSE, MF_BYCOMMAND | MF_STRING, IDM_SORTREVERSE, text);
}

LRESULT CALLBACK MAILMDIMAILBOXWNDPROC(HWND mailbox, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT dragAnswer;
    // Drag messages are registered at run time and have no constant for a case label, so they are
    // tried before the switch.
    if (MailboxDragMessage(mailbox, message, wParam, lParam, &dragAnswer))
        return dragAnswer;
    switch (message) {
    case WM_CREATE:
        return OnCreate(mailbox);
    // Goes on to DefMDIChildProcA, which needs WM_SIZE to keep the MDI state right. A minimized
    // window has no useful size to lay out.
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            Layout(mailbox, LOWORD(lParam), HIWORD(lParam));
        break;
    case MBM_LAYOUT:
        Layout(mailbox, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case OLN_FOCUSCHANGED:
        OnFocusChanged(mailbox, (const OLNOTIFY*)lParam);
        return 0;
    case OLN_NODEOPENED:
        if (lParam)
            MailExpandFolder(mailbox, ((const OLNOTIFY*)lParam)->node);
        return 0;
    case OLN_BEGINDRAG:
        return MailStartFolderDrag(mailbox, lParam ? ((const OLNOTIFY*)lParam)->node : nullptr);
    case MBM_FIND:
        return MailFindInList(Control(mailbox, IDC_MAILBOX_LIST), (const char*)lParam);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_MAILBOX_HEADER:
            OnHeader(mailbox, HIWORD(wParam));
            return 0;
        case IDC_MAILBOX_SPLIT:
            OnSplitter(mailbox, HIWORD(wParam));
            return 0;
        case IDC_MAILBOX_LIST:
            OnList(mailbox, HIWORD(wParam));
            return 0;
        }
        break;
    case WM_DRAWITEM:
        OnDrawItem(mailbox, (const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* m = (MEASUREITEMSTRUCT*)lParam;
        // Stays zero if the list cannot be found yet, as the message comes while the list is being
        // created.
        RECT r{};
        if (HWND list = Control(mailbox, IDC_MAILBOX_LIST))
            GetClientRect(list, &r);
        m->itemHeight = (UINT)g_box.rowHeight;
        m->itemWidth = (UINT)r.right;
        return TRUE;
    }
    // Sent during sorted insertion. Both pointers are MailListItem records, and the sign of the
    // order reverses the result.
    case WM_COMPAREITEM: {
        const COMPAREITEMSTRUCT* c = (const COMPAREITEMSTRUCT*)lParam;
        return MailCompareListItems((const MailListItem*)c->itemData1, (const MailListItem*)c->itemData2,
                                    Order(mailbox));
    }
    case WM_DELETEITEM:
        return TRUE;  // the items go with their array
    // lParam is the child being activated, so the same test serves for gaining and losing
    // activation.
    case WM_MDIACTIVATE:
        OnActivate(mailbox, (HWND)lParam == mailbox);
        break;
    case WM_SETFOCUS:
        // The MDI child is activated first, as a click on it would.
        DefMDIChildProcA(mailbox, message, wParam, lParam);
        SetFocus(Control(mailbox, IDC_MAILBOX_LIST));
        g_app.current = g_app.accelerators[1];
        return 0;
    // Closing only minimizes, so the mailbox stays available; OnDestroy runs when the window is
    // really destroyed.
    case WM_CLOSE:
        ShowWindow(mailbox, SW_MINIMIZE);
        return 0;
    case WM_SYSCOLORCHANGE:
        if (g_mail.tree) {
            MailRecolourTreeImages(g_app.module, message, wParam, lParam);
            MailRecolourServerImages(g_app.module);
        }
        return 0;
    case WM_DESTROY:
        OnDestroy(mailbox);
        break;
    }
    return DefMDIChildProcA(mailbox, message, wParam, lParam);
}

// ---- The store's list hooks ------------------------------------------------------------------

void MailFillFromListingHook(STRLIST* listing, int firstRow)
{
    // The store can report a listing at a moment when no mailbox window is open.
    if (!g_mail.mailbox)
        return;
    HWND list = Control(g_mail.mailbox, IDC_MAILBOX_LIST);
    MailFillListFromStrings(g_mail.mailbox, listing, nullptr, firstRow);
    MailShowRowCount(list);
}

void MailRemoveListRowHook(int number)
{
    HWND list = MailListWindow();
    // The message number is not the row, since the list is sorted, so the row is looked up first.
    // A message not in the list changes nothing.
    int row = ListFindNumber(list, number, 0);
    if (row >= 0) {
        MailListRemoveRow(list, row);
        MailShowRowCount(list);
    }
}

// ---- Find ------------------------------------------------------------------------------------

INT_PTR CALLBACK EDITFIND(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // lParam is the caller's buffer, kept for IDOK to write to. It must hold kFindTextLimit
        // characters and the end, and outlive the dialog.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        HWND edit = GetDlgItem(dialog, IDC_FIND_TEXT);
        SendMessageA(edit, EM_LIMITTEXT, kFindTextLimit, 0);
        SetWindowTextA(edit, lParam ? (const char*)lParam : "");
        SendMessageA(edit, EM_SETSEL, 0, -1);
        MailCentreWindow(dialog, GetParent(dialog));
        SetFocus(edit);
        // FALSE tells the dialog manager to keep the focus set just above.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (char* text = (char*)GetWindowLongPtrA(dialog, DWLP_USER))
                GetDlgItemTextA(dialog, IDC_FIND_TEXT, text, kFindTextLimit + 1);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Edits a copy, so the caller's text changes only on OK. The buffer behind text must hold
// kFindTextLimit + 1 characters.
int MailFindDialog(HWND owner, char* text)
{
    if (!text)
        return 0;
    char edited[kFindTextLimit + 1];
    StoreCopy(edited, sizeof edited, text);
    INT_PTR r = TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_FIND), owner, EDITFIND, (LPARAM)edited);
    // Covers both cancel, which is 0, and a dialog that could not be shown, which is -1.
    if (r != 1)
        return 0;
    StoreCopy(text, kFindTextLimit + 1, edited);
    return 1;
}

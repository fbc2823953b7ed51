// The message commands: open, save, delete and print the selected messages
// or the active view window's, read marking, the file and printer dialogs,
// and the frame's command ids for them.
#include "viewer.h"

#include "attachwin.h"
#include "maillibs.h"
#include "transfer.h"

#include <commdlg.h>
#include <cstring>

namespace {

// The dialog functions in use. They count only while g_dialogsSet is true; MailDialogs() fills in
// the system ones on its first call and after MailDialogs_set(nullptr).
MailDialogHooks g_dialogs;
bool g_dialogsSet;

BOOL SystemPrintDialog(PRINTDLGA* dialog)
{
    return PrintDlgA(dialog);
}

// A nonzero `open` shows the open dialog and zero the save dialog. Both take the same structure
// and write the chosen path into its lpstrFile buffer.
BOOL SystemFileDialog(OPENFILENAMEA* dialog, int open)
{
    return open ? GetOpenFileNameA(dialog) : GetSaveFileNameA(dialog);
}

bool AskPrintOutput(HWND owner, char* path, int size)
{
    // MailFileDialog takes no buffer size and tells the dialog it may write 260 characters, so a
    // smaller buffer is refused here.
    if (size < 260)
        return false;
    // The buffer is also input: the dialog shows its contents as the first file name, so it must
    // start as an empty string.
    path[0] = '\0';
    // The dialog itself asks about an existing file here. MailSaveMessages leaves
    // OFN_OVERWRITEPROMPT out because OpenSaveTarget puts its own question, with appending as a
    // choice.
    return MailFileDialog(owner, IDS_PRINTFILTER, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, nullptr, 0, 0, 0, path) != 0;
}

// Null when there is no MDI client yet or no child is open, so callers test the result before
// comparing it with the mailbox window.
HWND ActiveChild()
{
    return g_app.mdiClient ? (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

bool IsClass(HWND window, const char* name)
{
    // GetClassNameA cuts the name to 31 characters plus the terminator, so a longer `name` can
    // never match.
    char cls[32];
    return window && GetClassNameA(window, cls, sizeof cls) && std::strcmp(cls, name) == 0;
}

// The status icons in the order g_app.listIcons holds them.
const int kIconIds[7] = {IDI_MSG_READ, IDI_MSG_UNREAD, IDI_MSG_READATTACH, IDI_MSG_UNREADATTACH,
                         IDI_MSG_REPLYREQ, IDI_MSG_REPLYREQATTACH, IDI_ADDRESS};

// Returns 0 for a null or unknown icon. The null test keeps a row without an icon from matching a
// slot of g_app.listIcons that is itself null.
int IconId(HICON icon)
{
    for (int i = 0; i < 7; ++i)
        if (icon && g_app.listIcons[i] == icon)
            return kIconIds[i];
    return 0;
}

// The reverse of IconId: both walk kIconIds and g_app.listIcons by the same index, so the two
// arrays must stay in step.
HICON IconOf(int id)
{
    for (int i = 0; i < 7; ++i)
        if (kIconIds[i] == id)
            return g_app.listIcons[i];
    return nullptr;
}

// The caller owns the copy and frees it with delete[]. A null name gives an empty string; null
// comes back only when memory runs out.
char* CopyName(const char* name)
{
    size_t n = std::strlen(name ? name : "");
    char* copy = new (std::nothrow) char[n + 1];
    if (copy)
        std::memcpy(copy, name ? name : "", n + 1);
    return copy;
}

// Reads the message of a list row into a fresh record: the record, or null
// (with `stop` set when the command must end).
MAILMSG* ReadRow(const MailListItem* item, bool server, int split, bool* stop)
{
    MAILMSG* msg = MailNewRecord();
    if (!msg) {
        MailOutOfMemory();
        *stop = true;
        return nullptr;
    }
    // `split` matters only on this path, where ReadMail receives it; a stored row is read the same
    // way whatever its value.
    if (server) {
        int r;
        {
            MailBusyScope busy(1);
            r = Libs().ReadMail(g_mail.session, g_mail.frame, item->number, split, msg);
        }
        // A zero from MailReportError ends the whole command. Otherwise a failed read costs only
        // this row, and the null record with `stop` still false tells the caller so.
        if (!MailReportError(1, &g_mail.session, r))
            *stop = true;
        if (r != 1) {
            MailFreeRecord(msg);
            return nullptr;
        }
        return msg;
    }
    // MailReadStoredRow has already shown its message and `stop` stays false, so the caller
    // decides: MailOpenMessages goes on to the next row, MailPrintCommand ends.
    if (!MailReadStoredRow(item, msg)) {
        MailFreeRecord(msg);
        return nullptr;
    }
    return msg;
}

void Relayout(HWND view)
{
    RECT r;
    GetClientRect(view, &r);
    // The arguments are packed as WM_SIZE packs them: 2 for maximized, 0 otherwise, with width and
    // height in lParam. Posting lets the layout run after the messages now being sent to the view.
    PostMessageA(view, MFM_RELAYOUT, IsZoomed(view) ? 2 : 0, MAKELPARAM(r.right, r.bottom));
}

// ---- Saving ---------------------------------------------------------------------------

// The target file for saving: open and at its end (or new), or false.
bool OpenSaveTarget(HWND owner, const char* path, StoreFile& file)
{
    // A path without attributes counts as a new file and is created without a question.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!file.Open(path, StoreCreateNew)) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_CANTCREATE), MB_ICONSTOP);
            return false;
        }
        return true;
    }
    // The file is opened before the question is asked, so one that cannot be written is reported
    // first and nothing is cut until the user has answered.
    if (!file.Open(path, StoreOpenWrite)) {
        MailBox(MAIL_OWNER_ACTIVE, (std::string(path) + MailString(IDS_FILEINUSE)).c_str(), MB_ICONSTOP);
        return false;
    }
    int answer = MailConfirmOverwrite(owner, path);
    if (answer == IDCANCEL)
        return false;
    int64_t end;
    // Replace empties the file and starts at 0. Any other answer but cancel appends: with 5,000
    // bytes already there, writing starts at offset 5,000.
    if (answer == IDC_OVERWRITE_REPLACE)
        return file.CutBack(0) && file.Seek(0);
    return file.SeekEnd(&end);
}

bool SaveRows(HWND owner, HWND list, StoreFile& file)
{
    int rows[kListSelectionLimit];
    int n = MailListSelection(list, rows, kListSelectionLimit);
    bool server = ServerIsCurrent() != 0;
    // Stays 1 while the rows are worked through. The loop has no early return, so the reset below
    // it is always reached.
    g_mail.messageCommand = 1;
    bool ok = true;
    // One handle serves all stored rows, since their offsets all point into the current folder's
    // message file. Server rows come through the session and leave it unopened.
    StoreFile source;
    if (!server && !source.Open(StorePath(g_mail.directory, g_mail.current.messageFile), StoreOpenRead))
        ok = false;
    for (int i = 0; ok && i < n; ++i) {
        MailListItem* item = MailListGetItem(list, rows[i]);
        if (!item)
            continue;
        if (server) {
            int r;
            {
                MailBusyScope busy(1);
                r = Libs().SaveMail(g_mail.session, owner, file.handle(), item->number);
            }
            if (!MailReportError(1, &g_mail.session, r))
                ok = false;
            // When MailReportError lets a failure pass, this message is skipped without being
            // marked read and the loop goes on with the next.
            if (r != 1)
                continue;
        } else {
            MailBusyScope busy(100);
            if (!FileAppendRange(source, item->offset, item->size, file)) {
                MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_CANTREAD), MB_ICONEXCLAMATION);
                ok = false;
                continue;
            }
        }
        // Reached only when the row's message was written, so rows that failed keep their unread
        // state.
        MailMarkRead(list, rows[i], server);
    }
    g_mail.messageCommand = 0;
    return ok;
}

// ---- Deleting ----------------------------------------------------------------------------

void SelectAfter(HWND list, int row)
{
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;
    // Rows may have gone from the end: with 5 rows left and row 7 asked for, row 4 is selected.
    if (row >= count)
        row = count - 1;
    if (row < 0)
        row = 0;
    // An index of -1 with FALSE clears the whole selection of a multiple-selection list; without
    // it the new row would join whatever was still selected.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, row);
    // The caret moves too, so that the keyboard continues from the selected row.
    SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
}

// Does nothing when no view shows the message. Server messages are looked up with a null folder,
// stored ones with their folder's file name.
void CloseViewOf(const char* folder, int number, int server)
{
    if (HWND view = MailFindViewWindow(folder, number, server))
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)view, 0);
}

void MarkListing(int number)
{
    // The listing counts from 0 and messages from 1, so message 5 is entry 4. Its first character
    // is the status letter, overwritten in place; MailMarkRead writes the same position.
    if (char* line = g_mail.listing && number >= 1 ? StrListGet(g_mail.listing, number - 1) : nullptr)
        line[0] = 'd';
}

// Deletes the message first and destroys the view only once that has worked; every failed or
// refused deletion returns 0 with the view still open. `row` stays -1 when the message is not in
// the list on screen.
int DeleteView(HWND owner, HWND view)
{
    int number = (int)ViewWordGet(view, VIEW_NUMBER);
    HWND list = MailListWindow();
    int row = -1;
    if (ViewWordGet(view, VIEW_FLAGS) & VIEW_SERVER) {
        if (!g_mail.loggedOn) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_DELETEOFFLINE), MB_ICONEXCLAMATION);
            return 0;
        }
        if (number <= 0) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_DELETENONUMBER), MB_ICONEXCLAMATION);
            return 0;
        }
        char title[256];
        // The view's caption serves as the message's name in the question. Confirmation is on
        // unless the setting turns it off.
        GetWindowTextA(view, title, sizeof title);
        if (MailSettingInt("MAIL", "confirm_delete", 1) && MailConfirmDelete(owner, title, 0) != IDYES)
            return 0;
        int r;
        {
            MailBusyScope busy(1);
            r = Libs().DeleteMail(g_mail.session, owner, number);
        }
        if (r != 1) {
            MailReportError(1, &g_mail.session, r);
            return 0;
        }
        MarkListing(number);
        // The list may be showing a stored folder while this view holds a server message. Without
        // the ServerIsCurrent test, a stored row with the same number could be removed.
        if (ServerIsCurrent() && list && (row = ListFindNumber(list, number, 0)) >= 0) {
            if (MailListItem* item = MailListGetItem(list, row))
                item->deleted = 1;
            MailListRemoveRow(list, row);
        }
    } else {
        const char* folder = (const char*)ViewWordGet(view, VIEW_FOLDER);
        std::string source = folder ? folder : "";
        // MessagesTransfer takes a list of numbers ended by 0, so a number of 0 or less must not
        // be passed as a message.
        int numbers[2] = {number, 0};
        if (number <= 0 || !MessagesTransfer(g_mail.instance, owner, numbers, TRANSFER_DELETE, source.c_str(), nullptr,
                                             nullptr)) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_DELETEFAILED), MB_ICONEXCLAMATION);
            return 0;
        }
        // The row is dropped only if the list shows the view's own folder. If it shows the waste
        // folder instead, that folder is shown again to bring the list up to date.
        if (lstrcmpiA(source.c_str(), g_mail.current.folderFile) == 0) {
            if (list && (row = ListFindNumber(list, number, 0)) >= 0)
                MailListRemoveRow(list, row);
        } else if (lstrcmpiA(g_mail.current.folderFile, kWasteFolder) == 0 && MailUi().ShowFolder) {
            MailUi().ShowFolder(MailString(IDS_WASTEBASKET));
        }
    }
    SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)view, 0);
    if (list) {
        // The row that moved up into the removed one's place is selected, or the last row when
        // nothing was removed from the list.
        SelectAfter(list, row < 0 ? (int)SendMessageA(list, LB_GETCOUNT, 0, 0) - 1 : row);
        // LB_SETSEL sends no notification of its own, so the selection change is posted to the
        // mailbox by hand.
        PostMessageA(g_mail.mailbox, WM_COMMAND, MAKEWPARAM(IDC_MAILBOX_LIST, LBN_SELCHANGE), (LPARAM)list);
    }
    return 1;
}

int DeleteRows(HWND owner, HWND list)
{
    int rows[kListSelectionLimit];
    int n = MailListSelection(list, rows, kListSelectionLimit);
    if (n <= 0)
        return 0;
    // The last selected row is kept because, together with the number deleted, it gives the row to
    // select at the end.
    int deleted = 0, lastRow = rows[n - 1];
    bool cancelled = false;
    if (ServerIsCurrent()) {
        bool ask = MailSettingInt("MAIL", "confirm_delete", 1) != 0;
        // Painting is held back only when several rows go without questions. While questions are
        // asked the list stays live, so the user sees each row disappear.
        bool quiet = !ask && n > 1;
        if (quiet)
            SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        g_mail.messageCommand = 1;
        // From the last row up, so the rows still to come keep their places.
        for (int i = n - 1; i >= 0; --i) {
            MailListItem* item = MailListGetItem(list, rows[i]);
            if (!item)
                continue;
            if (ask) {
                std::string name = ListItemSubjectText(item->text);
                int answer = MailConfirmDelete(owner, name.c_str(), n > 1);
                if (answer == IDCANCEL) {
                    cancelled = true;
                    // Leaves the loop, not the function, so the flag and the redraw state are
                    // still restored below. Rows deleted before the cancel stay deleted.
                    break;
                }
                if (answer == IDNO)
                    continue;
                // This row and the remaining ones go without further questions. Redraw is turned
                // off only if rows are left to do (i > 0).
                if (answer == IDC_DELETE_YESTOALL) {
                    ask = false;
                    if (i > 0)
                        SendMessageA(list, WM_SETREDRAW, FALSE, 0), quiet = true;
                }
            }
            // Taken out now because the listing and the view lookup need the number after the row
            // has been removed.
            int number = item->number;
            int r;
            {
                MailBusyScope busy(1);
                r = Libs().DeleteMail(g_mail.session, owner, number);
            }
            // The row goes only after the server has confirmed the deletion. On failure it stays,
            // and MailReportError decides whether the loop carries on.
            if (r == 1) {
                MarkListing(number);
                item->deleted = 1;
                MailListRemoveRow(list, rows[i]);
                CloseViewOf(nullptr, number, 1);
                ++deleted;
            } else if (!MailReportError(1, &g_mail.session, r)) {
                break;
            }
        }
        g_mail.messageCommand = 0;
        if (quiet) {
            // Turning redraw back on does not paint what changed in between, so the list is
            // invalidated as well.
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(list, nullptr, TRUE);
        }
    } else {
        // Stored messages go in a single transfer before any row is touched, so a failure leaves
        // the list as it was.
        std::vector<int> numbers;
        for (int i = 0; i < n; ++i)
            if (MailListItem* item = MailListGetItem(list, rows[i]))
                numbers.push_back(item->number);
        // The 0 that ends the list for MessagesTransfer.
        numbers.push_back(0);
        std::string folder = g_mail.current.folderFile;
        if (!MessagesTransfer(g_mail.instance, owner, numbers.data(), TRANSFER_DELETE, folder.c_str(), nullptr,
                              nullptr)) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_DELETESFAILED), MB_ICONEXCLAMATION);
            return 0;
        }
        for (int i = n - 1; i >= 0; --i) {
            MailListItem* item = MailListGetItem(list, rows[i]);
            int number = item ? item->number : 0;
            MailListRemoveRow(list, rows[i]);
            if (number > 0)
                CloseViewOf(folder.c_str(), number, 0);
            ++deleted;
        }
    }
    // Selects the row after the last selected one at its new place. Deleting rows 2, 3 and 5 gives
    // 5 - 3 + 1 = 3, where the old row 6 now stands. After a cancel the selection is left alone.
    if (!cancelled)
        SelectAfter(list, lastRow - deleted + 1);
    MailShowRowCount(list);
    return 1;
}

// ---- Printing ------------------------------------------------------------------------

int PrintOne(HDC dc, MAILMSG* msg)
{
    // The abort window is up only while this one message prints, so a run over several messages
    // opens and closes it for each.
    HWND box = MailAbortStart(g_mail.frame, MailString(IDS_PRINTINGTEXT), IDD_PRINTABORT);
    int ok = MailPrintMessage(dc, msg);
    MailAbortEnd(box);
    return ok;
}

} // namespace

// The row's offset and size refer to the current folder's message file, so the row must come from
// the list of that folder. A failed read is reported here and callers need no message of their
// own.
bool MailReadStoredRow(const MailListItem* item, MAILMSG* msg)
{
    int ok;
    {
        MailBusyScope busy(100);
        ok = MessageRead(g_mail.directory, g_mail.current.messageFile, item->offset, item->size, msg);
    }
    if (!ok)
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_CANTREAD), MB_ICONEXCLAMATION);
    return ok != 0;
}

MAILMSG* MailNewRecord()
{
    // The braces zero the record before MailMsgInit sees it. Null covers both lack of memory and a
    // failed initialisation; anything else must be given back through MailFreeRecord.
    MAILMSG* msg = new (std::nothrow) MAILMSG{};
    if (msg && !MailMsgInit(msg)) {
        delete msg;
        msg = nullptr;
    }
    return msg;
}

void MailFreeRecord(MAILMSG* msg)
{
    if (!msg)
        return;
    // Files the reader split off are its own temporary ones.
    if (msg->attachments)
        if (ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(msg->attachments)) {
            for (int i = 0; i < msg->attachCount; ++i)
                MailDeleteTemporaryFile(e[i].path);
            GlobalUnlock(msg->attachments);
        }
    MailMsgFree(msg);
    delete msg;
}

void MailDialogs_set(const MailDialogHooks* hooks)
{
    // The hooks are copied, so the caller's structure need not outlive the call. Null makes the
    // next MailDialogs() call restore the system dialogs.
    if (hooks) {
        g_dialogs = *hooks;
        g_dialogsSet = true;
    } else {
        g_dialogsSet = false;
    }
}

// Single hooks may be null in a set passed in from outside; callers test each one before using it
// and treat null as a cancelled dialog.
const MailDialogHooks& MailDialogs()
{
    if (!g_dialogsSet) {
        g_dialogs = MailDialogHooks{SystemPrintDialog, SystemFileDialog, AskPrintOutput};
        g_dialogsSet = true;
    }
    return g_dialogs;
}

int MailFreeUserResources()
{
    // The process may hold 10,000 USER and GDI objects each; the scarcer
    // pool's free share stands for the old heaps'.
    const long quota = 10000;
    long user = (long)GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    long gdi = (long)GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // The larger count decides: 9,900 USER and 2,000 GDI objects leave 1 percent, below the 2 that
    // MailOpenMessages wants for a new view.
    long used = user > gdi ? user : gdi;
    long percent = (quota - used) * 100 / quota;
    // A process whose quota was raised can hold more than 10,000 objects, which would make the
    // share negative.
    return percent < 0 ? 0 : (int)percent;
}

// Returns 1 in every case, also when the row has no item or nothing needs changing.
int MailMarkRead(HWND list, int row, int server)
{
    MailListItem* item = MailListGetItem(list, row);
    if (!item)
        return 1;
    int icon;
    char letter;
    // The present icon tells the row's state. MailReadMarking gives the icon and status letter to
    // use instead, or false when the row needs no change.
    if (!MailReadMarking(IconId(item->icon), &icon, &letter))
        return 1;
    item->icon = IconOf(icon);
    char status[2] = {letter, 0};
    // A server message's status is kept in the listing in memory, a stored one's in the folder's
    // index.
    if (server) {
        if (char* line = g_mail.listing && item->number >= 1 ? StrListGet(g_mail.listing, item->number - 1) : nullptr)
            line[0] = letter;
    } else {
        IndexSetStatus(item->number, status);
    }
    MailListRepaintIcon(list, row);
    return 1;
}

int MailOpenMessages(HWND reuse, int row)
{
    HWND list = MailListWindow();
    if (!g_mail.mailbox || !list)
        return 0;
    int rows[kListSelectionLimit];
    // -1 means the selected rows; any other value opens just that row, and the comma expression
    // stores it and yields a count of 1.
    int n = row == -1 ? MailListSelection(list, rows, kListSelectionLimit) : (rows[0] = row, 1);
    if (n <= 0)
        return 0;
    MailSetStatusString(IDS_READING);
    g_mail.messageCommand = 1;
    bool server = ServerIsCurrent() != 0;
    HWND last = nullptr;
    int result = 1;
    for (int i = 0; i < n; ++i) {
        MailListItem* item = MailListGetItem(list, rows[i]);
        if (!item)
            continue;
        // A message already on screen is brought to the front instead of being read a second time.
        if (HWND shown = MailFindViewWindow(g_mail.current.folderFile, item->number, server)) {
            SendMessageA(g_app.mdiClient, WM_MDIRESTORE, (WPARAM)shown, 0);
            SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)shown, 0);
            last = shown;
            continue;
        }
        bool stop = false;
        MAILMSG* msg = ReadRow(item, server, 1, &stop);
        if (!msg) {
            if (stop) {
                result = 0;
                break;
            }
            continue;
        }
        // Copied because the caption is set separately from handing the record to the view.
        std::string subject = msg->subject ? msg->subject : "";
        HWND view = reuse;
        // The view's VIEW_FOLDER word will own this copy. Server messages get an empty name, as
        // they belong to no folder file.
        char* folder = CopyName(server ? "" : g_mail.current.folderFile);
        if (view) {
            // A reused view gives up its old message and sets itself up afresh. The layout follows
            // because the window's size has not changed and no WM_SIZE would come.
            SendMessageA(view, MCM_RELEASE, 0, 0);
            SendMessageA(view, MCM_CREATE, 0, 0);
            Relayout(view);
            if (!subject.empty())
                SetWindowTextA(view, subject.c_str());
            // The old name goes before the word is overwritten below; afterwards nothing would
            // point to it.
            delete[] (char*)ViewWordGet(view, VIEW_FOLDER);
        } else {
            // Checked only for a new window, since a reused view needs no further one. The record
            // and the folder name are still owned here, so both error exits free them.
            if (MailFreeUserResources() < 2) {
                MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NORESOURCES), MB_ICONSTOP);
                MailFreeRecord(msg);
                delete[] folder;
                result = 0;
                break;
            }
            view = MailCreateChild(subject.c_str(), MAIL_VIEW_CLASS);
            if (!view) {
                MailFreeRecord(msg);
                delete[] folder;
                MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NOVIEWWINDOW), MB_ICONSTOP);
                result = 0;
                break;
            }
        }
        ViewWordSet(view, VIEW_FOLDER, (LONG_PTR)folder);
        ViewWordSet(view, VIEW_NUMBER, item->number);
        ViewWordSet(view, VIEW_OFFSET, (LONG_PTR)item->offset);
        ViewWordSet(view, VIEW_LENGTH, (LONG_PTR)item->size);
        // The record goes to the view and is not freed here; saving and printing later fetch it
        // from VIEW_RECORD.
        SendMessageA(view, MCM_SHOWMESSAGE, 0, (LPARAM)msg);
        ViewWordSet(view, VIEW_FLAGS, server ? VIEW_SERVER : 0);
        MailMarkRead(list, rows[i], server);
        last = view;
    }
    // All the breaks above lead here, so the flag and the status line are reset after errors too.
    g_mail.messageCommand = 0;
    MailSetStatusText("");
    if (last && IsWindow(last)) {
        SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)last, 0);
        SetFocus(last);
    }
    return result;
}

int MailSaveMessages(HWND owner)
{
    HWND active = ActiveChild();
    HWND list = MailListWindow();
    // There are three sources: the mailbox's selected rows, the message in a view, or the text of
    // a compose window. Any other active window ends the command before a dialog appears.
    bool rows = active && active == g_mail.mailbox;
    if (rows && (!list || SendMessageA(list, LB_GETSELCOUNT, 0, 0) <= 0))
        return 0;
    if (!rows && !IsViewWindow(active) && !IsClass(active, MAIL_COMPOSE_CLASS))
        return 0;
    char path[260] = "";
    std::string dir = MailSetting("MAIL", "savedir", 291);
    if (!MailFileDialog(owner, IDS_SAVEFILTER, OFN_PATHMUSTEXIST, dir.c_str(), IDS_SAVETITLE, IDS_SAVEEXTENSION, 0,
                        path))
        return 0;
    std::string body;
    // The text is fetched before the target is opened, so an empty one creates or cuts no file.
    if (IsClass(active, MAIL_COMPOSE_CLASS)) {
        HWND edit = GetDlgItem(active, 1002);
        int n = edit ? GetWindowTextLengthA(edit) : 0;
        // GetWindowTextA also writes a terminator, so a text of 10 characters needs 11; the second
        // resize takes the extra one off again.
        body.resize((size_t)n + 1);
        if (n > 0)
            GetWindowTextA(edit, body.data(), n + 1);
        body.resize((size_t)(n > 0 ? n : 0));
        if (body.empty()) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_EMPTYBODY), MB_ICONSTOP);
            return 0;
        }
    }
    StoreFile file;
    if (!OpenSaveTarget(owner, path, file))
        return 0;
    bool ok = true;
    if (rows) {
        ok = SaveRows(owner, list, file);
    } else if (IsViewWindow(active)) {
        MAILMSG* msg = (MAILMSG*)ViewWordGet(active, VIEW_RECORD);
        ok = msg && MessageWriteDownloaded(msg, file);
    } else {
        ok = file.Write(body);
    }
    // Commit runs even after a failed write; the save counts only if both succeeded.
    if (!file.Commit())
        ok = false;
    file.Close();
    if (!ok) {
        MailBox(MAIL_OWNER_ACTIVE, (std::string(path) + MailString(IDS_FILEINUSE)).c_str(), MB_ICONSTOP);
        return 0;
    }
    MailSetStatusText(MailFormat(IDS_SAVED, path).c_str());
    return 1;
}

int MailDeleteMessages(HWND owner)
{
    // An active view takes precedence; the list's selection is used only when the mailbox itself
    // is the active window.
    HWND active = ActiveChild();
    if (IsViewWindow(active))
        return DeleteView(owner, active);
    HWND list = MailListWindow();
    if (!active || active != g_mail.mailbox || !list)
        return 0;
    return DeleteRows(owner, list);
}

// The caller owns the returned DC and also the hDevMode and hDevNames handles left in `dialog`,
// even when null is returned.
HDC MailGetPrinterDC(PRINTDLGA* dialog)
{
    std::memset(dialog, 0, sizeof *dialog);
    dialog->lStructSize = sizeof *dialog;
    dialog->hwndOwner = g_mail.frame;
    dialog->Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    dialog->nCopies = 1;
    if (!MailDialogs().PrintDialog || !MailDialogs().PrintDialog(dialog))
        return nullptr;
    HDC dc = dialog->hDC;
    // With no DC from the dialog, one is created from the names block. Its offsets count
    // characters from the start of the structure, which are bytes in the ANSI form. The blocks
    // stay locked until CreateDCA has read them.
    if (!dc && dialog->hDevNames) {
        DEVNAMES* names = (DEVNAMES*)GlobalLock(dialog->hDevNames);
        DEVMODEA* mode = dialog->hDevMode ? (DEVMODEA*)GlobalLock(dialog->hDevMode) : nullptr;
        if (names)
            dc = CreateDCA((const char*)names + names->wDriverOffset, (const char*)names + names->wDeviceOffset,
                           (const char*)names + names->wOutputOffset, mode);
        if (mode)
            GlobalUnlock(dialog->hDevMode);
        if (names)
            GlobalUnlock(dialog->hDevNames);
    }
    return dc;
}

void MailPrintCommand(HWND owner)
{
    PRINTDLGA pd;
    HDC dc = MailGetPrinterDC(&pd);
    // A printer on the FILE: port (or "print to file") needs its file now:
    // without one the spooler would ask in a box of its own.
    bool toFile = (pd.Flags & PD_PRINTTOFILE) != 0;
    if (pd.hDevNames)
        if (DEVNAMES* names = (DEVNAMES*)GlobalLock(pd.hDevNames)) {
            toFile = toFile || lstrcmpiA((const char*)names + names->wOutputOffset, "FILE:") == 0;
            GlobalUnlock(pd.hDevNames);
        }
    // Both blocks are freed before the DC is tested, so a cancelled dialog leaves nothing behind.
    if (pd.hDevNames)
        GlobalFree(pd.hDevNames);
    if (pd.hDevMode)
        GlobalFree(pd.hDevMode);
    if (!dc)
        return;
    char output[260] = "";
    // Cancelling the choice of file cancels the printing, and the DC already obtained is deleted.
    if (toFile && (!MailDialogs().PrintOutput || !MailDialogs().PrintOutput(owner, output, sizeof output))) {
        DeleteDC(dc);
        return;
    }
    MailSetPrintOutput(toFile ? output : nullptr);
    // GDI needs the abort procedure in place before a document is started, so it is set ahead of
    // the first PrintOne.
    SetAbortProc(dc, MailAbortProc);
    HWND active = ActiveChild();
    HWND list = MailListWindow();
    if (IsViewWindow(active)) {
        // This record belongs to the view and is not freed, unlike the records ReadRow makes for
        // list rows below.
        if (MAILMSG* msg = (MAILMSG*)ViewWordGet(active, VIEW_RECORD))
            PrintOne(dc, msg);
    } else if (active && active == g_mail.mailbox && list) {
        int rows[kListSelectionLimit];
        int n = MailListSelection(list, rows, kListSelectionLimit);
        bool server = ServerIsCurrent() != 0;
        g_mail.messageCommand = 1;
        MailSetStatusString(IDS_READING);
        for (int i = 0; i < n; ++i) {
            MailListItem* item = MailListGetItem(list, rows[i]);
            if (!item)
                continue;
            bool stop = false;
            MAILMSG* msg = ReadRow(item, server, 0, &stop);
            if (!msg) {
                // A stored message that cannot be read ends the run; a server message does so only
                // when ReadRow asks for it.
                if (stop || !server)
                    break;
                continue;
            }
            int ok = PrintOne(dc, msg);
            MailFreeRecord(msg);
            // A failed or aborted print ends the run before the row is marked read. The record is
            // already freed at this point.
            if (!ok)
                break;
            MailMarkRead(list, rows[i], server);
        }
        g_mail.messageCommand = 0;
    }
    MailSetPrintOutput(nullptr);
    MailSetStatusText("");
    DeleteDC(dc);
}

// `path` must have room for 260 characters; it supplies the first file name and receives the
// chosen one. Returns 0 on cancel, leaving the remembered filter and extension alone.
int MailFileDialog(HWND owner, int filterId, DWORD flags, LPCSTR directory, int titleId, int extensionId, int open,
                   LPSTR path)
{
    // What the last successful call chose, for the next call with that filter.
    static int lastFilter, lastIndex;
    static char lastExtension[8];
    if (!path)
        return 0;
    std::string filter = MailDialogFilter(MailString(filterId));
    // Together with the terminator c_str() adds, this gives the two nulls that end a filter list.
    filter.push_back('\0');
    std::string title = titleId ? MailString(titleId) : "";
    std::string extension = extensionId ? MailString(extensionId) : "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    // A lastFilter of 0 means nothing has been chosen yet. The remembered filter index applies
    // only to the same filter, and the remembered extension only if the caller named none.
    if (filterId == lastFilter && lastFilter) {
        ofn.nFilterIndex = (DWORD)lastIndex;
        if (extension.empty())
            extension = lastExtension;
    }
    ofn.lpstrFile = path;
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = directory && *directory ? directory : nullptr;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = flags | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!MailDialogs().FileDialog || !MailDialogs().FileDialog(&ofn, open))
        return 0;
    lastFilter = filterId;
    lastIndex = (int)ofn.nFilterIndex;
    // nFileExtension is the offset just past the dot: 13 for C:\mail\note.txt, which gives "txt".
    // It is 0 without an extension and points at the terminator when the name ends in a dot.
    const char* dot = ofn.nFileExtension && ofn.nFileExtension < 260 && path[ofn.nFileExtension]
                          ? path + ofn.nFileExtension
                          : nullptr;
    // Holds 7 characters and the terminator; a longer extension is cut.
    lstrcpynA(lastExtension, dot ? dot : "", sizeof lastExtension);
    return 1;
}

// True means the command was one of these, even if there was nothing to do; false leaves it to the
// caller.
bool MailMessageCommand(HWND frame, UINT command)
{
    // The program's find text, kept for the whole run.
    static char findText[63];
    HWND active = ActiveChild();
    switch (command) {
    case IDM_OPEN:
        MailOpenMessages(nullptr, -1);
        return true;
    case IDM_SAVE:
        MailSaveMessages(frame);
        return true;
    case IDM_DELETE:
        MailDeleteMessages(frame);
        return true;
    case IDM_PRINT:
        MailPrintCommand(frame);
        return true;
    case IDM_SWITCHFOCUS:
    case IDM_CONTEXTDELETE:
    case IDM_CONTEXTOPEN: {
        HWND tree = g_mail.mailbox ? GetDlgItem(g_mail.mailbox, IDC_MAILBOX_TREE) : nullptr;
        HWND list = g_mail.mailbox ? GetDlgItem(g_mail.mailbox, IDC_MAILBOX_LIST) : nullptr;
        HWND focus = GetFocus();
        // The focus may also lie in a child window of the tree, so that counts as being on the
        // tree.
        bool onTree = tree && (focus == tree || IsChild(tree, focus));
        bool onList = list && focus == list;
        if (command == IDM_SWITCHFOCUS) {
            // Switches between the two only when one of them has the focus; with the focus
            // elsewhere the key does nothing.
            if (onTree || onList)
                SetFocus(onTree ? list : tree);
        } else if (onList) {
            // Posted as the ordinary command, so it takes the same path as IDM_DELETE or IDM_OPEN
            // above.
            PostMessageA(frame, WM_COMMAND, command == IDM_CONTEXTDELETE ? IDM_DELETE : IDM_OPEN, 0);
        } else if (onTree) {
            // The tree's own keys open and delete folders.
            if (command == IDM_CONTEXTDELETE)
                PostMessageA(frame, WM_COMMAND, IDM_DELETEFOLDER, 0);
            else
                SendMessageA(tree, WM_KEYDOWN, VK_RETURN, 0);
        }
        return true;
    }
    case IDM_FIND:
    case IDM_FINDNEXT: {
        if (!active)
            return true;
        // Find next without a remembered text asks for one, just as find does.
        if (command == IDM_FIND || !findText[0]) {
            HWND focus = GetFocus();
            int ok = MailFindDialog(active, findText);
            // The focus goes back to where it was before the search, also when the dialog was
            // cancelled.
            SetFocus(focus);
            if (!ok)
                return true;
        }
        // A negative answer from the window means the text was not found.
        if (SendMessageA(active, MCM_FIND, 0, (LPARAM)findText) < 0)
            MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_NOTFOUND, findText).c_str(), MB_ICONINFORMATION);
        return true;
    }
    case IDM_SORTSENDER:
    case IDM_SORTDATE:
    case IDM_SORTSIZE:
    case IDM_SORTSUBJECT:
    case IDM_SORTREVERSE: {
        if (!g_mail.mailbox)
            return true;
        int order = (int)GetWindowLongPtrA(g_mail.mailbox, MAILBOX_WORD_SORT);
        // The ids must be consecutive from IDM_SORTSENDER on, as the column number comes from the
        // distance: the next id gives column 2.
        int column = (int)(command - IDM_SORTSENDER) + 1;
        // The size of the number is the column and its sign the direction. A new column keeps the
        // direction: column 2 chosen while -1 is in force gives -2, and reversing then gives 2. An
        // order of 0 counts as negative.
        int wanted = command == IDM_SORTREVERSE ? -order : (order <= 0 ? -column : column);
        MailSortList(frame, g_mail.mailbox, wanted);
        if (command == IDM_SORTREVERSE)
            MailSetSortReverseText(wanted);
        return true;
    }
    case IDM_SPLIT:
        if (g_mail.mailbox && !IsIconic(g_mail.mailbox))
            if (HWND sash = GetDlgItem(g_mail.mailbox, IDC_MAILBOX_SPLIT))
                SendMessageA(sash, 1126, 0, 0);
        return true;
    case IDM_CUT:
    case IDM_COPYTEXT:
    case IDM_PASTE:
        // The message goes to whatever control has the focus, and that control decides what it
        // does with it.
        if (HWND focus = GetFocus())
            SendMessageA(focus, command == IDM_CUT ? WM_CUT : command == IDM_COPYTEXT ? WM_COPY : WM_PASTE, 0, 0);
        return true;
    case IDM_PREVIOUS:
        MailStepMessage(-1);
        return true;
    case IDM_NEXT:
        MailStepMessage(1);
        return true;
    }
    return false;
}

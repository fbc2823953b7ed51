// The address book dialogs: the list of entries (10601, MAIL_ALIASFILE)
// and one entry (112, MAIL_ALIASADD).
#include "addrbook.h"

#include "colhead.h"
#include "mailapp.h"
#include "trellis.h"
#include "viewer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What dialog 10601 keeps while it runs (DWLP_USER).
struct Book {
    // May be null; AddressBookCollect then only reports whether a row was selected.
    STRLIST* picked;
    std::string path;
    // Decides whether entries may be changed and whether AddressBookSave writes anything.
    bool writable = false;
    // Set by add, edit and delete; leaving or opening another book saves only when it is set.
    bool modified = false;
    int found = -1;              // the row the find edit selected, -1 none
    // The selection the found row had before the search selected it, given back when the search
    // moves on.
    bool foundWasSelected = false;
    HFONT font = nullptr;
    HICON icon = nullptr;
    // True only for an icon loaded by this dialog; the one from g_app.listIcons is shared and must
    // not be destroyed here.
    bool ownIcon = false;
    int average = 7;             // of the list font
};

// Dialog 112's entry. Whole strings rather than the 60 + 140 bytes of the
// old buffer: an entry read from a longer line must not be cut by an edit.
struct Entry {
    std::string name, address;
    HFONT font = nullptr;
    int pasteInto = IDC_ADDRENTRY_NAME;  // the edit that changed last
};

const int kFindMax = 200;
// The book's place is kept under the name its placement key is listed by.
const char kPlacementClass[] = "address book";
// The least row height in pixels, also the height the icon is centred by.
const int kRowMin = 15;
const int kWidthMax = 662;

// Null until WM_INITDIALOG stores the pointer. An owner-drawn list sends messages such as
// WM_MEASUREITEM before that, so code they reach has to cope with null.
Book* BookOf(HWND dialog)
{
    return reinterpret_cast<Book*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_ADDRBOOK_LIST);
}

HWND Header(HWND dialog)
{
    return GetDlgItem(dialog, IDC_ADDRBOOK_HEADER);
}

// An error counts as an empty list, so loops over the rows do nothing.
int Count(HWND list)
{
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    return n == LB_ERR ? 0 : (int)n;
}

// The item data of a row is the pointer to its text. The list owns that memory and WM_DELETEITEM
// frees it, so the pointer must not be used after the row is deleted.
const char* RowText(HWND list, int row)
{
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<const char*>(data);
}

std::string WindowText(HWND window)
{
    // The buffer has one byte more than the text for the NUL. The final resize drops it and
    // follows the number of characters actually copied, which can be below the reported length.
    int n = window ? GetWindowTextLengthA(window) : 0;
    std::string text((size_t)std::max(n, 0) + 1, '\0');
    n = n > 0 ? GetWindowTextA(window, text.data(), n + 1) : 0;
    text.resize((size_t)std::max(n, 0));
    return text;
}

int AverageWidth(HWND window, HFONT font)
{
    int average = 7;
    if (HDC dc = GetDC(window)) {
        // A fresh device context holds the system font, so the window's own font has to be
        // selected before measuring, and the old one put back before the release.
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > 0)
            average = tm.tmAveCharWidth;
        if (old)
            SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return average;
}

// Measures the font the list has now, so it must be called again after the font changes. A font 13
// pixels high gives 15, one of 20 gives 20.
int RowHeight(HWND list)
{
    int height = kRowMin;
    if (HDC dc = GetDC(list)) {
        HFONT font = (HFONT)SendMessageA(list, WM_GETFONT, 0, 0);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm))
            height = std::max<int>(tm.tmHeight, kRowMin);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(list, dc);
    }
    return height;
}

// Add, edit, delete and select all after the rows and the file's state.
void EnableButtons(HWND dialog, const Book* book)
{
    bool rows = Count(List(dialog)) > 0;
    EnableWindow(GetDlgItem(dialog, IDC_ADDRBOOK_ADD), book->writable);
    EnableWindow(GetDlgItem(dialog, IDC_ADDRBOOK_EDIT), book->writable && rows);
    EnableWindow(GetDlgItem(dialog, IDC_ADDRBOOK_DELETE), book->writable && rows);
    EnableWindow(GetDlgItem(dialog, IDC_ADDRBOOK_ALL), rows);
}

// The ':' is a separator too, so "C:BOOK.TXT" gives "BOOK.TXT" just as a full path does.
std::string FileTitle(const std::string& path)
{
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The open dialog for another book; false on Cancel.
bool ChooseFile(HWND owner, std::string* path)
{
    char chosen[MAX_PATH] = "";
    std::string dir = MailSetting("MAIL", "savedir", MAX_PATH);
    // OFN_PATHMUSTEXIST asks only for an existing folder. A new file name is accepted, and
    // AddressBookLoad then makes an empty book of it.
    if (!MailFileDialog(owner, IDS_ADDRBOOKFILTER, OFN_PATHMUSTEXIST, dir.c_str(), IDS_ADDRBOOKTITLE,
                        IDS_ADDRBOOKEXTENSION, 1, chosen))
        return false;
    *path = chosen;
    return !path->empty();
}

// Only the name column's width is kept, since the address column is drawn up to the right edge of
// the row. AddressBookColumns reads the value back.
void SaveWidth(HWND dialog)
{
    if (HWND header = Header(dialog))
        MailWriteSetting("MAIL", "aliasname_width",
                         std::to_string((int)SendMessageA(header, CHM_GETWIDTH, 0, 0)).c_str());
}

// ---- Dialog 112 --------------------------------------------------------------------

// What the user typed made fit for a row: a tab or line break (pasted)
// would split the entry when it is saved, so it becomes a blank as the
// reading rules would make it.
std::string Field(HWND dialog, int id)
{
    std::string text = WindowText(GetDlgItem(dialog, id));
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

// Runs after each change, paste and activation, so the enabled state of OK always reflects the two
// fields; the IDOK handler relies on it.
void UpdateEntryButtons(HWND dialog)
{
    std::string name = WindowText(GetDlgItem(dialog, IDC_ADDRENTRY_NAME));
    std::string address = WindowText(GetDlgItem(dialog, IDC_ADDRENTRY_ADDRESS));
    EnableWindow(GetDlgItem(dialog, IDOK), AddressBookEntryAllowed(name.c_str(), address.c_str()));
    EnableWindow(GetDlgItem(dialog, IDC_ADDRENTRY_PASTE), IsClipboardFormatAvailable(CF_TEXT));
}

INT_PTR EntryInit(HWND dialog, Entry* entry)
{
    // Stored before the texts are set: SetWindowTextA can make an edit send EN_CHANGE, and the
    // handler for it writes through this pointer.
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)entry);
    MailCentreWindow(dialog, GetParent(dialog) ? GetParent(dialog) : GetDesktopWindow());
    HWND name = GetDlgItem(dialog, IDC_ADDRENTRY_NAME), address = GetDlgItem(dialog, IDC_ADDRENTRY_ADDRESS);
    // A longer entry of the file stays editable as a whole.
    SendMessageA(name, EM_LIMITTEXT, std::max<size_t>(ADDRBOOK_NAME_SIZE - 1, entry->name.size()), 0);
    // A 150-character address raises the limit to 150, while a short one leaves it at 139.
    SendMessageA(address, EM_LIMITTEXT, std::max<size_t>(ADDRBOOK_ADDRESS_SIZE - 1, entry->address.size()), 0);
    if (entry->font) {
        SendMessageA(name, WM_SETFONT, (WPARAM)entry->font, FALSE);
        SendMessageA(address, WM_SETFONT, (WPARAM)entry->font, FALSE);
    }
    SetWindowTextA(name, entry->name.c_str());
    SetWindowTextA(address, entry->address.c_str());
    UpdateEntryButtons(dialog);
    SetFocus(name);
    // FALSE keeps the dialog manager from moving the focus just set.
    return FALSE;
}

// The caller's Entry gets its new texts only on OK, so after Cancel its name and address are as
// they were passed in.
INT_PTR CALLBACK MAIL_ALIASADD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return EntryInit(dialog, reinterpret_cast<Entry*>(lParam));
    case WM_ACTIVATE:
        // The clipboard may have changed while another window was active.
        if (LOWORD(wParam) != WA_INACTIVE)
            UpdateEntryButtons(dialog);
        return FALSE;
    case WM_COMMAND: {
        auto* entry = reinterpret_cast<Entry*>(GetWindowLongPtrA(dialog, DWLP_USER));
        UINT id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_ADDRENTRY_NAME:
        case IDC_ADDRENTRY_ADDRESS:
            if (code == EN_CHANGE) {
                entry->pasteInto = (int)id;
                UpdateEntryButtons(dialog);
            }
            return TRUE;
        case IDC_ADDRENTRY_PASTE: {
            HWND target = GetDlgItem(dialog, entry->pasteInto);
            if (target) {
                // The edit that changed last gets the text, because clicking the button has taken
                // the focus away from it.
                SetFocus(target);
                SendMessageA(target, WM_PASTE, 0, 0);
            }
            UpdateEntryButtons(dialog);
            return TRUE;
        }
        case IDOK:
            // The command can arrive without a click on the button, so the rule for valid entries
            // is enforced here through the button's state.
            if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)))
                return TRUE;
            entry->name = Field(dialog, IDC_ADDRENTRY_NAME);
            entry->address = Field(dialog, IDC_ADDRENTRY_ADDRESS);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// Only 1, the result of OK, counts as success; a dialog that could not be shown is treated like a
// cancelled one.
int RunEntry(HWND owner, Entry* entry)
{
    return TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_ADDRBOOKENTRY), owner, MAIL_ALIASADD,
                            (LPARAM)entry) == 1;
}

// ---- Dialog 10601 ------------------------------------------------------------------

void Modified(HWND dialog, Book* book)
{
    book->modified = true;
    // Rows have moved, so the remembered index may now mean another row, and restoring its
    // selection would change the wrong one.
    book->found = -1;
    EnableButtons(dialog, book);
}

void AddCommand(HWND dialog, Book* book)
{
    Entry entry;
    entry.font = book->font;
    if (!RunEntry(dialog, &entry))
        return;
    // When the row could not be added, the book is not marked as changed.
    if (AddressBookInsert(List(dialog), AddressBookMakeRow(entry.name, entry.address).c_str()))
        Modified(dialog, book);
}

void EditCommand(HWND dialog, Book* book)
{
    HWND list = List(dialog);
    int row = -1;
    // The index buffer has room for a single row, so exactly one may be selected. Several or none
    // bring up the message instead.
    if (SendMessageA(list, LB_GETSELCOUNT, 0, 0) != 1
        || SendMessageA(list, LB_GETSELITEMS, 1, (LPARAM)&row) != 1 || row < 0) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_ADDRBOOKEDITONE), MB_ICONINFORMATION);
        return;
    }
    Entry entry;
    entry.font = book->font;
    const char* text = RowText(list, row);
    // The texts are copied out of the row here, as deleting it below frees the memory that text
    // points to.
    AddressBookSplitRow(text ? text : "", &entry.name, &entry.address);
    if (!RunEntry(dialog, &entry))
        return;
    // The row is deleted and inserted anew instead of being changed in place, because a changed
    // name can belong elsewhere in the sorted list.
    SendMessageA(list, LB_DELETESTRING, (WPARAM)row, 0);
    AddressBookInsert(list, AddressBookMakeRow(entry.name, entry.address).c_str());
    Modified(dialog, book);
}

void DeleteCommand(HWND dialog, Book* book)
{
    HWND list = List(dialog);
    int n = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (n <= 0)
        return;
    std::vector<int> rows((size_t)n);
    n = (int)SendMessageA(list, LB_GETSELITEMS, (WPARAM)n, (LPARAM)rows.data());
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // From the last row to the first, so the remaining indexes stay valid. With rows 2 and 5
    // selected, deleting 2 first would move row 5 to 4 and the wrong entry would go.
    for (int i = n - 1; i >= 0; --i)
        SendMessageA(list, LB_DELETESTRING, (WPARAM)rows[(size_t)i], 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint what changed meanwhile.
    InvalidateRect(list, nullptr, TRUE);
    Modified(dialog, book);
}

// The first row the typed text begins (the compare rule); the one found
// before gets back the selection it had.
void FindCommand(HWND dialog, Book* book)
{
    HWND list = List(dialog);
    std::string typed = WindowText(GetDlgItem(dialog, IDC_ADDRBOOK_FIND));
    int found = -1;
    // The comparison covers only the shorter text, so "an" finds "Ann" followed by its tab and
    // address. The list is sorted, and the topmost match wins. An empty search finds nothing and
    // so undoes the last find.
    for (int i = 0, n = Count(list); i < n && !typed.empty(); ++i)
        if (AddressBookCompare(RowText(list, i), typed.c_str()) == 0) {
            found = i;
            break;
        }
    // Going on with the same row would record the selection made by the search itself as the
    // user's, and it would never be taken back.
    if (found == book->found)
        return;
    if (book->found >= 0 && book->found < Count(list))
        SendMessageA(list, LB_SETSEL, book->foundWasSelected, book->found);
    book->found = found;
    if (found >= 0) {
        // Read before the row is selected on the next line, or it would always be true.
        book->foundWasSelected = SendMessageA(list, LB_GETSEL, (WPARAM)found, 0) > 0;
        SendMessageA(list, LB_SETSEL, TRUE, found);
        // FALSE as the last argument scrolls the row fully into view.
        SendMessageA(list, LB_SETCARETINDEX, (WPARAM)found, FALSE);
    }
}

void OpenCommand(HWND dialog, Book* book)
{
    std::string path;
    // The file is chosen before anything is saved, so Cancel leaves the current book and its edits
    // alone.
    if (!ChooseFile(dialog, &path))
        return;
    // Edits of the current book are kept first; a failed save keeps it open.
    if (book->modified && !AddressBookSave(List(dialog), book->path.c_str()))
        return;
    book->modified = false;
    // AddressBookLoad leaves the list and the path as they were on failure, so the book shown
    // stays in use. It has just been saved if it had edits, which is why the flag could be cleared
    // above.
    if (!AddressBookLoad(dialog, path.c_str())) {
        MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), path.c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // Remembered only after the book has loaded, so a file that failed to open does not replace
    // the working one in the settings.
    MailWriteSetting("MAIL", "aliasfile", path.c_str());
}

void EndBook(HWND dialog, int result)
{
    MailSavePlacement(dialog, "address_book");
    EndDialog(dialog, result);
}

// OK and Cancel: a failed save keeps the dialog, so no edit is lost.
void EndCommand(HWND dialog, Book* book, bool ok)
{
    HWND list = List(dialog);
    // Cancel leaves at once when there are no edits or the user declines to save them. Answering
    // yes goes on to the same save as OK, but without collecting addresses.
    if (!ok && (!book->modified
                || MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_ADDRBOOKSAVE), MB_YESNO | MB_ICONQUESTION) != IDYES)) {
        EndBook(dialog, 0);
        return;
    }
    if (book->modified && !AddressBookSave(list, book->path.c_str()))
        return;
    book->modified = false;
    // The selection is read before the dialog ends, while the list still has its rows.
    int result = ok ? AddressBookCollect(list, book->picked) : 0;
    SaveWidth(dialog);
    EndBook(dialog, result);
}

INT_PTR BookInit(HWND dialog, Book* book)
{
    // Comes first because AddressBookColumns and AddressBookLoad find the book through the dialog,
    // not through a parameter.
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)book);
    RECT place;
    // Only the position is restored; SWP_NOSIZE keeps the size the dialog template gave. Without a
    // stored position the dialog is centred.
    if (MailLoadPlacement(kPlacementClass, &place) >= 0 && place.left != CW_USEDEFAULT)
        SetWindowPos(dialog, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        MailCentreWindow(dialog, GetParent(dialog) ? GetParent(dialog) : GetDesktopWindow());
    HWND list = List(dialog), find = GetDlgItem(dialog, IDC_ADDRBOOK_FIND);
    LOGFONTA lf;
    if (MailReadFontKey(list, "addressbook_font", "MS Sans Serif, 10, 400, 0", &lf))
        book->font = CreateFontIndirectA(&lf);
    if (book->font) {
        SendMessageA(list, WM_SETFONT, (WPARAM)book->font, FALSE);
        SendMessageA(find, WM_SETFONT, (WPARAM)book->font, FALSE);
    }
    // The list asked for its row height when it was created, before this font was set, so the
    // height has to be given again.
    SendMessageA(list, LB_SETITEMHEIGHT, 0, RowHeight(list));
    SendMessageA(find, EM_LIMITTEXT, kFindMax, 0);
    book->icon = g_app.listIcons[6];
    if (!book->icon) {
        book->icon = (HICON)LoadImageA(g_app.module, MAKEINTRESOURCEA(IDI_ADDRESS), IMAGE_ICON, 16, 16, 0);
        book->ownIcon = book->icon != nullptr;
    }
    // Needs the list's final font, since the default column widths are multiples of its average
    // character.
    AddressBookColumns(dialog, list);

    std::string path = MailSetting("MAIL", "aliasfile", MAX_PATH);
    // Repeats until some book opens. Cancel in the file dialog is the only other way out and ends
    // the address book with 0.
    while (path.empty() || !AddressBookLoad(dialog, path.c_str())) {
        if (!ChooseFile(dialog, &path)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        MailWriteSetting("MAIL", "aliasfile", path.c_str());
    }
    book->modified = false;
    book->found = -1;
    SetFocus(find);
    return FALSE;
}

void BookDestroy(HWND dialog, Book* book)
{
    // The window can be destroyed before WM_INITDIALOG stored a book.
    if (!book)
        return;
    if (HWND list = List(dialog)) {
        // The rows go now, while their owner still answers WM_DELETEITEM.
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // The child windows still exist during WM_DESTROY, so the font is taken from them before
        // it is deleted.
        SendMessageA(list, WM_SETFONT, 0, FALSE);
    }
    SendDlgItemMessageA(dialog, IDC_ADDRBOOK_FIND, WM_SETFONT, 0, FALSE);
    if (book->font)
        DeleteObject(book->font);
    // Destroying the shared icon would break its other users.
    if (book->ownIcon)
        DestroyIcon(book->icon);
    book->font = nullptr;
    book->icon = nullptr;
}

// The dots stand at x, x + 3 and x + 6.
void DrawDots(HDC dc, int x, int y, COLORREF colour)
{
    for (int k = 0; k < 3; ++k)
        SetPixel(dc, x + 3 * k, y, colour);
}

} // namespace

bool AddressBookEntryAllowed(const char* name, const char* address)
{
    // A ':' in the name would be read back as the end of the name.
    return name && *name && address && *address && !std::strchr(name, ':');
}

int AddressBookInsert(HWND list, LPCSTR text)
{
    size_t n = text ? std::strlen(text) : 0;
    // The zeroed extra byte ends the text. Memory from calloc matches the free in WM_DELETEITEM,
    // which takes over once the row is in the list.
    char* copy = static_cast<char*>(std::calloc(n + 1, 1));
    if (!copy) {
        MailOutOfMemory();
        return 0;
    }
    if (n)
        std::memcpy(copy, text, n);
    // After the last row not ordered after it; a book read in order only
    // ever looks at the last row.
    int count = Count(list), at = count;
    if (count > 0 && AddressBookOrder(RowText(list, count - 1), copy) > 0) {
        // Finds the first row ordered after the new one. The row at high is always such a row, and
        // the rows below low never are. For C in A, C, C, E the range narrows from 0..3 to 2..3
        // and then to 3, so the new C goes in front of E, behind its equals.
        int low = 0, high = count - 1;
        while (low < high) {
            int mid = (low + high) / 2;
            if (AddressBookOrder(RowText(list, mid), copy) > 0)
                high = mid;
            else
                low = mid + 1;
        }
        at = low;
    }
    // LB_INSERTSTRING puts the row exactly at the given index and does no sorting of its own.
    LRESULT r = SendMessageA(list, LB_INSERTSTRING, (WPARAM)at, (LPARAM)copy);
    // The list did not take the text, so no WM_DELETEITEM will free it.
    if (r == LB_ERR || r == LB_ERRSPACE) {
        std::free(copy);
        MailOutOfMemory();
        return 0;
    }
    return 1;
}

int AddressBookLoad(HWND dialog, LPCSTR path)
{
    Book* book = BookOf(dialog);
    std::vector<std::string> rows;
    bool writable = false;
    // The file is read into a local vector first, so a failure returns before the book or the list
    // has changed.
    if (!book || !path || !AddressBookReadFile(path, &rows, &writable))
        return 0;
    // Sorting first lets each AddressBookInsert below settle its place with one look at the last
    // row.
    AddressBookSort(&rows);
    book->path = path;
    book->writable = writable;
    book->found = -1;
    HWND list = List(dialog);
    {
        MailBusyScope busy(100);
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        // Each old row is freed through WM_DELETEITEM.
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // No bytes are reserved for strings, because the list holds only pointers to the texts.
        SendMessageA(list, LB_INITSTORAGE, rows.size(), 0);
        for (const std::string& row : rows)
            if (!AddressBookInsert(list, row.c_str())) {
                // A list without all of the book must never be saved over it.
                book->writable = false;
                break;
            }
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    }
    InvalidateRect(list, nullptr, TRUE);
    std::string title = std::string(MailString(IDS_ADDRBOOKTITLE)) + ": " + FileTitle(book->path);
    // A long title goes without the read-only note: it is added only while the title has fewer
    // than 54 characters.
    if (!book->writable && title.size() < 54)
        title += std::string(" ") + MailString(IDS_ADDRBOOKREADONLY);
    SetWindowTextA(dialog, title.c_str());
    EnableButtons(dialog, book);
    return 1;
}

int AddressBookSave(HWND list, LPCSTR path)
{
    Book* book = BookOf(GetParent(list));
    // Returns success without writing, so callers go on to close the book or open another.
    if (book && !book->writable)
        return 1;
    std::vector<std::string> rows;
    // The list itself is the only copy of the entries, so the file's rows are gathered from it in
    // display order.
    for (int i = 0, n = Count(list); i < n; ++i) {
        const char* text = RowText(list, i);
        rows.emplace_back(text ? text : "");
    }
    if (!AddressBookWriteFile(path ? path : "", rows)) {
        MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), path ? path : "", MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

int AddressBookCollect(HWND list, STRLIST* picked)
{
    int n = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (n <= 0)
        return 0;
    std::vector<int> rows((size_t)n);
    n = (int)SendMessageA(list, LB_GETSELITEMS, (WPARAM)n, (LPARAM)rows.data());
    // Without a list to fill, the answer is only whether anything was selected.
    if (!picked)
        return n > 0;
    for (int i = 0; i < n; ++i) {
        std::string name, address;
        const char* text = RowText(list, rows[(size_t)i]);
        AddressBookSplitRow(text ? text : "", &name, &address);
        // When memory runs out, the addresses appended so far stay in the list and the result is
        // still 1.
        if (!StrListAppend(picked, address.c_str())) {
            MailOutOfMemory();
            break;
        }
    }
    return n > 0;
}

void AddressBookColumns(HWND dialog, HWND list)
{
    HWND header = Header(dialog);
    // The header is created on the first call; later calls only set up its columns again.
    if (!header) {
        RECT r;
        GetWindowRect(list, &r);
        // Converts both corners from screen to dialog coordinates, which a child window's position
        // needs.
        MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
        int height = GetSystemMetrics(SM_CYCAPTION);
        // The header sits above the list and overlaps its top edge by one pixel.
        header = CreateWindowExA(0, COLHEAD_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top - height + 1,
                                 r.right - r.left, height, dialog, (HMENU)(UINT_PTR)IDC_ADDRBOOK_HEADER,
                                 GetModuleHandleA(nullptr), nullptr);
        if (!header)
            return;
        // Under the list in the tab order and the Z order, so the list's
        // border stays drawn over the header's lower edge.
        SetWindowPos(header, list, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Book* book = BookOf(dialog);
    int average = AverageWidth(list, (HFONT)SendMessageA(list, WM_GETFONT, 0, 0));
    if (book)
        book->average = average;
    // The defaults are 40 and 60 average characters: with an average of 6 pixels the columns get
    // 240 and 360.
    int widths[2] = {MailSettingInt("MAIL", "aliasname_width", 40 * average), 60 * average};
    const int titles[2] = {IDS_ADDRBOOKNAME, IDS_ADDRBOOKADDRESS};
    SendMessageA(header, CHM_SETCOUNT, 2, 0);
    for (int i = 0; i < 2; ++i) {
        SendMessageA(header, CHM_SETTEXT, (WPARAM)i, (LPARAM)MailString(titles[i]));
        SendMessageA(header, CHM_SETWIDTH, (WPARAM)i, widths[i]);
        // A stored width of 0 means the name column is hidden.
        SendMessageA(header, CHM_SETVISIBLE, (WPARAM)i, widths[i] != 0);
        SendMessageA(header, CHM_SETMINWIDTH, (WPARAM)i, average + 22);
        SendMessageA(header, CHM_SETMAXWIDTH, (WPARAM)i, kWidthMax);
        SendMessageA(header, CHM_SETCOLUMNOPTION, (WPARAM)i, CHO_LEFT);
    }
    InvalidateRect(header, nullptr, TRUE);
}

void AddressBookDrawItem(HWND dialog, const DRAWITEMSTRUCT* d)
{
    HDC dc = d->hDC;
    RECT row = d->rcItem;
    // A list without rows asks for its focus rectangle with item number -1; there is no text to
    // draw then.
    if (d->itemID == (UINT)-1) {
        DrawFocusRect(dc, &row);
        return;
    }
    Book* book = BookOf(dialog);
    HWND header = Header(dialog);
    bool selected = d->itemState & ODS_SELECTED;
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HBRUSH fill = CreateSolidBrush(back);
    FillRect(dc, &row, fill);
    DeleteObject(fill);
    const char* text = reinterpret_cast<const char*>(d->itemData);
    // Centres by the row's height: in a row 21 pixels high the icon starts (21 - 15) / 2 = 3
    // pixels down.
    if (book && book->icon)
        DrawIconEx(dc, row.left + 2, row.top + (row.bottom - row.top - kRowMin) / 2, book->icon, 16, 16, 0, nullptr,
                   DI_NORMAL);
    if (text) {
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(dc, fore);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        int average = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
        std::string name, address;
        const char* tab = std::strchr(text, '\t');
        name.assign(text, tab ? (size_t)(tab - text) : std::strlen(text));
        address = tab ? tab + 1 : "";
        // Two pixels of margin and 17 for the icon put the text 19 pixels from the left edge.
        int x = row.left + 2 + 17;
        for (int i = 0; i < 2; ++i) {
            if (header && SendMessageA(header, CHM_GETVISIBLE, (WPARAM)i, 0) <= 0)
                continue;
            int width = header ? (int)SendMessageA(header, CHM_GETWIDTH, (WPARAM)i, 0) : 40 * average;
            // A column narrower than one average character is hidden in the header, so the rows
            // drawn after this one skip it as well. Without a header the width is 40 characters,
            // so this is not reached with a null header.
            if (width < average) {
                SendMessageA(header, CHM_SETVISIBLE, (WPARAM)i, 0);
                continue;
            }
            // The name column is measured from the row's left edge, icon included; the address
            // takes the rest of the row.
            int right = i == 0 ? row.left + width : row.right;
            std::string shown = i == 0 ? name : address;
            if (i == 0) {
                SIZE extent;
                GetTextExtentPoint32A(dc, shown.c_str(), (int)shown.size(), &extent);
                if (extent.cx > right - x) {
                    // Characters are dropped until 9 pixels are free. The dots start 3 pixels
                    // after the text, so the last one is 9 pixels after it and still inside the
                    // column.
                    while (!shown.empty()) {
                        shown.pop_back();
                        GetTextExtentPoint32A(dc, shown.c_str(), (int)shown.size(), &extent);
                        if (extent.cx <= right - x - 9)
                            break;
                    }
                    DrawDots(dc, x + extent.cx + 3, row.top + (row.bottom - row.top + tm.tmAscent) / 2, fore);
                }
            }
            RECT box{x, row.top, right, row.bottom};
            DrawTextA(dc, shown.c_str(), (int)shown.size(), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
            // The address starts one average character after the name column. When the name is
            // hidden, x has not moved and the address begins right beside the icon.
            x = right + average;
        }
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    if (d->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &row);
}

INT_PTR AddressBookItemMessage(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        HWND list = List(dialog);
        RECT r{};
        if (list)
            GetClientRect(list, &r);
        // This message comes before WM_INITDIALOG, so nothing here may depend on the Book.
        m->itemHeight = list ? RowHeight(list) : kRowMin;
        m->itemWidth = r.right;
        return TRUE;
    }
    case WM_DRAWITEM:
        AddressBookDrawItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DELETEITEM:
        // Releases the copy made by AddressBookInsert. The list sends this for single deletions
        // and for LB_RESETCONTENT alike.
        std::free(reinterpret_cast<void*>(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData));
        return TRUE;
    case WM_COMPAREITEM: {
        const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        int r = AddressBookCompare(reinterpret_cast<const char*>(c->itemData1),
                                   reinterpret_cast<const char*>(c->itemData2));
        // A row the list adds itself goes after the rows it equals.
        if (r == 0 && c->itemID2 == (UINT)-1)
            r = -1;
        else if (r == 0 && c->itemID1 == (UINT)-1)
            r = 1;
        // For WM_COMPAREITEM the dialog manager passes the procedure's own return value on, so a
        // negative result reaches the list.
        return r;
    }
    }
    return FALSE;
}

INT_PTR CALLBACK MAIL_ALIASFILE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return BookInit(dialog, reinterpret_cast<Book*>(lParam));
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
        if (wParam != IDC_ADDRBOOK_LIST)
            return FALSE;
        return AddressBookItemMessage(dialog, message, wParam, lParam);
    case WM_DESTROY:
        BookDestroy(dialog, BookOf(dialog));
        return FALSE;
    case WM_COMMAND: {
        Book* book = BookOf(dialog);
        // Controls can send notifications while the dialog is still being created.
        if (!book)
            return FALSE;
        UINT id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_ADDRBOOK_LIST:
            if (code == LBN_DBLCLK) {
                HWND list = List(dialog);
                // A double-click can leave the row under it unselected in a multiple-selection
                // list. It is selected again so that the OK below picks it.
                LRESULT caret = SendMessageA(list, LB_GETCARETINDEX, 0, 0);
                if (caret != LB_ERR && caret >= 0)
                    SendMessageA(list, LB_SETSEL, TRUE, caret);
                EndCommand(dialog, book, true);
            } else {
                // Other list notifications can mean the user has changed the selection, so the
                // search gives up its claim to the row and will not undo what the user did.
                book->found = -1;
            }
            return TRUE;
        case IDC_ADDRBOOK_HEADER:
            // Rows are drawn from the header's current widths, so all of them have to be painted
            // again.
            if (code == CHN_RESIZED)
                InvalidateRect(List(dialog), nullptr, TRUE);
            return TRUE;
        case IDC_ADDRBOOK_FIND:
            if (code == EN_CHANGE)
                FindCommand(dialog, book);
            return TRUE;
        case IDC_ADDRBOOK_ADD:
            // Checked here as well as by the disabled buttons, so no command changes a read-only
            // book.
            if (book->writable)
                AddCommand(dialog, book);
            return TRUE;
        case IDC_ADDRBOOK_EDIT:
            if (book->writable)
                EditCommand(dialog, book);
            return TRUE;
        case IDC_ADDRBOOK_DELETE:
            if (book->writable)
                DeleteCommand(dialog, book);
            return TRUE;
        case IDC_ADDRBOOK_ALL:
            // Index -1 applies the selection to all rows.
            SendMessageA(List(dialog), LB_SETSEL, TRUE, -1);
            return TRUE;
        case IDC_ADDRBOOK_OPEN:
            OpenCommand(dialog, book);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndCommand(dialog, book, id == IDOK);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

int AddressBookRun(HWND owner, STRLIST* picked)
{
    // The dialog keeps a pointer to this local, which is valid because the call below returns only
    // after the dialog has ended.
    Book book;
    book.picked = picked;
    INT_PTR r = TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_ADDRBOOK), owner, MAIL_ALIASFILE, (LPARAM)&book);
    // Cancel and a dialog that failed to open both give 0.
    return r == 1 ? 1 : 0;
}

bool AddressBookCommand(HWND frame)
{
    // A real list is passed and then freed with whatever was picked, so OK works as it does for a
    // caller that wants the addresses.
    STRLIST list{};
    if (!StrListInit(&list, 1024)) {
        MailOutOfMemory();
        return true;
    }
    AddressBookRun(frame, &list);
    StrListFree(&list);
    return true;
}

// The message list of the mailbox window: display strings, row fields, the
// ordering of rows, filling the list from the folder index or from a
// server listing, sorting, and the helpers of the message commands.
#include "maillist.h"
#include "transfer.h"

#include "colhead.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The text of field i (0 sender, 1 date, 2 size, 3 subject) of a row text
// of at most 255 characters; the fourth field runs to the end.
struct Field {
    // Points into the row text itself and is not NUL-terminated at the field's end, so use it only
    // with length and while the text lives.
    const char* start;
    size_t length;
};

// Steps over i tabs, then measures to the next one. In "Ann\t01/02/99\t512\tHi" field 1 starts at
// 4 and the next tab is at 12, so its length is 8. A null text or a missing field gives an empty
// field, never a null start.
Field RowField(const char* text, int i)
{
    if (!text)
        return {"", 0};
    size_t limit = strnlen(text, 255);
    size_t pos = 0;
    for (int k = 0; k < i; ++k) {
        const char* tab = (const char*)std::memchr(text + pos, '\t', limit - pos);
        if (!tab)
            return {"", 0};
        pos = (size_t)(tab - text) + 1;
    }
    // Tabs inside a subject belong to it, so the last field is not cut at the next tab.
    if (i == 3)
        return {text + pos, limit - pos};
    const char* tab = (const char*)std::memchr(text + pos, '\t', limit - pos);
    return {text + pos, tab ? (size_t)(tab - text) - pos : limit - pos};
}

// A decimal number at p (at most `limit` characters), capped so that no
// input overflows; *digits gets the count of digits read.
long Number(const char*& p, const char* end, int* digits = nullptr)
{
    long n = 0;
    int count = 0;
    while (p < end && *p == ' ')
        ++p;
    while (p < end && *p >= '0' && *p <= '9') {
        // Digits stop counting once n reaches 100000, so the result is at most 999999; p still
        // moves past the rest so that the caller finds the separator after them.
        if (n < 100000)
            n = n * 10 + (*p - '0');
        ++p;
        ++count;
    }
    if (digits)
        *digits = count;
    return n;
}

// The separator is optional: when it is absent p stays put and the next Number starts at the same
// place.
void Skip(const char*& p, const char* end, char c)
{
    if (p < end && *p == c)
        ++p;
}

int CompareDates(const Field& a, const Field& b, bool strict)
{
    if (a.length == 0 || b.length == 0) {
        // The list's own rule leaves such rows where they fall; a sort needs
        // an order, so rows without a date come first.
        return strict ? (a.length == 0) == (b.length == 0) ? 0 : a.length == 0 ? -1 : 1 : 0;
    }
    // The date functions need a terminated string, hence the copies; 19 characters hold
    // "MM/DD/YYYY HH:MM:SS".
    std::string da(a.start, std::min<size_t>(a.length, 19)), db(b.start, std::min<size_t>(b.length, 19));
    long na = MailDateDayNumber(da.c_str()), nb = MailDateDayNumber(db.c_str());
    if (na != nb)
        return na < nb ? -1 : 1;
    long ta = MailDateSeconds(da.c_str()), tb = MailDateSeconds(db.c_str());
    // Reached only for the same day, so the time decides. Without strict an equal time counts as
    // less.
    return ta > tb ? 1 : strict && ta == tb ? 0 : -1;
}

long SizeOf(const Field& f)
{
    const char* p = f.start;
    return Number(p, f.start + f.length);
}

// lstrcmpi's comparison on the fields where they lie, without copies.
int CompareText(const Field& a, const Field& b)
{
    // The lengths are passed because the fields have no terminator of their own. A failed
    // comparison returns 0, which ends up as equal here.
    int r = CompareStringA(GetThreadLocale(), NORM_IGNORECASE, a.start, (int)a.length, b.start, (int)b.length);
    return r == CSTR_GREATER_THAN ? 1 : r == CSTR_LESS_THAN ? -1 : 0;
}

// Appends a field when it is not empty, cut to the room left below the limit.
void AppendField(std::string& s, const char* text, size_t width)
{
    // The width bounds the read, so a record field that fills its array without a NUL is not
    // overrun.
    size_t n = strnlen(text, width);
    size_t room = kDisplayStringLimit > (int)s.size() ? (size_t)kDisplayStringLimit - s.size() : 0;
    if (n == 0 || room == 0)
        return;
    s.append(text, std::min(n, room));
}

HWND Header(HWND mailbox)
{
    return mailbox ? GetDlgItem(mailbox, IDC_MAILBOX_HEADER) : nullptr;
}

MailItemArray* Items(HWND mailbox)
{
    return mailbox ? (MailItemArray*)GetWindowLongPtrA(mailbox, MAILBOX_WORD_ITEMS) : nullptr;
}

// Without a window the order is 2, by date ascending.
int SortOrder(HWND mailbox)
{
    return mailbox ? (int)GetWindowLongPtrA(mailbox, MAILBOX_WORD_SORT) : 2;
}

// The items start zeroed, so none is marked deleted. At least one is allocated even for count 0,
// which keeps items non-null. The caller owns the result until it is stored in the window word;
// FreeArray releases it.
MailItemArray* NewArray(int count)
{
    std::unique_ptr<MailItemArray> array(new (std::nothrow) MailItemArray{});
    if (!array)
        return nullptr;
    array->items = new (std::nothrow) MailListItem[count > 0 ? count : 1]();
    if (!array->items)
        return nullptr;
    array->count = count;
    return array.release();
}

// Frees only the items. Their texts lie in a string list and their icons in g_app, so neither is
// released here.
void FreeArray(MailItemArray* array)
{
    if (array) {
        delete[] array->items;
        delete array;
    }
}

// The list's comparison; `strict` makes equal dates and sizes equal (for
// a sort that keeps equal rows in their order) where the list's own gives -1.
int CompareRows(const MailListItem* a, const MailListItem* b, int column, bool strict)
{
    if (!a || !b || !a->text || !b->text)
        return 0;
    // An order outside the four columns, such as an unset 0, falls back to the date.
    if (column < 1 || column > 4)
        column = 2;
    Field fa = RowField(a->text, column - 1), fb = RowField(b->text, column - 1);
    switch (column) {
    case 2:
        return CompareDates(fa, fb, strict);
    case 3: {
        long sa = SizeOf(fa), sb = SizeOf(fb);
        return sa > sb ? 1 : strict && sa == sb ? 0 : -1;
    }
    }
    // Columns 1 and 4, sender and subject, compare as text without regard to case.
    return CompareText(fa, fb);
}

// The rows go into the list in their sorted order: the list is sorted by
// the same comparison, but inserting each row at its place would compare it
// with log n rows through WM_COMPAREITEM and move the rows behind it.
void AddSorted(HWND list, std::vector<MailListItem*>& rows, int order)
{
    int column = order < 0 ? -order : order;
    // std::stable_sort needs equal rows to be neither before nor after each other, which is why
    // the strict comparison is used. Descending tests r > 0 instead of reversing the result, so
    // equal rows keep their order: sizes 300, 100, 300 with order -3 give the first 300, the
    // second 300, then 100.
    std::stable_sort(rows.begin(), rows.end(), [order, column](const MailListItem* a, const MailListItem* b) {
        int r = CompareRows(a, b, column, true);
        return order < 0 ? r > 0 : r < 0;
    });
    SendMessageA(list, LB_INITSTORAGE, rows.size(), 0);
    // Index -1 appends, and LB_INSERTSTRING does not sort even in a sorted list box. The item
    // pointer goes in as the row's data, which MailListGetItem reads back.
    for (MailListItem* item : rows)
        SendMessageA(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)item);
}

} // namespace

// ---- Rows and strings ------------------------------------------------------------------

std::string MailDisplayString(const IndexRecord& r)
{
    std::string s;
    s.reserve(kDisplayStringLimit + 1);
    // An empty status becomes 'n', so the string always begins with a letter and a tab and the
    // fill functions can take the row text from offset 2.
    s += r.status[0] ? r.status[0] : 'n';
    s += '\t';
    AppendField(s, r.sender, sizeof r.sender - 1);
    // A date field that already begins with a tab brings its own separator; a second one would
    // shift the later fields by one.
    if (r.date[0] != '\t')
        s += '\t';
    AppendField(s, r.date, sizeof r.date - 1);
    if (s.size() < 136) {
        s += '\t';
        AppendField(s, r.length, sizeof r.length - 1);
    }
    s += '\t';
    AppendField(s, r.subject, sizeof r.subject - 1);
    return s;
}

// Case matters: N, U, P and R choose the ATTACH icons, p and r the plain ones. Any other letter,
// 'n' included, shows as unread.
int MailIconIdForStatus(char letter)
{
    switch (letter) {
    case 'N':
    case 'U':
        return IDI_MSG_UNREADATTACH;
    case 'P':
        return IDI_MSG_REPLYREQATTACH;
    case 'R':
        return IDI_MSG_READATTACH;
    case 'p':
        return IDI_MSG_REPLYREQ;
    case 'r':
        return IDI_MSG_READ;
    }
    return IDI_MSG_UNREAD;
}

HICON MailIconForStatus(char letter)
{
    // The position in this table is the index into g_app.listIcons, so both must keep the same
    // order. 'r' gives IDI_MSG_READ and therefore icon 0. The handle is shared by all rows with
    // that status.
    static const int kIds[7] = {IDI_MSG_READ, IDI_MSG_UNREAD, IDI_MSG_READATTACH, IDI_MSG_UNREADATTACH,
                                IDI_MSG_REPLYREQ, IDI_MSG_REPLYREQATTACH, IDI_ADDRESS};
    int id = MailIconIdForStatus(letter);
    for (int i = 0; i < 7; ++i)
        if (kIds[i] == id)
            return g_app.listIcons[i];
    return nullptr;
}

// The fields are copied, so the result stays valid after the row text is freed.
MailRowFields MailSplitRow(const char* text)
{
    MailRowFields f;
    for (int i = 0; i < 4; ++i) {
        Field field = RowField(text, i);
        f.field[i].assign(field.start, field.length);
    }
    return f;
}

// The result only orders dates and is no count of days: differences between two values mean
// nothing. Null or a text without numbers gives 0.
long MailDateDayNumber(const char* date)
{
    if (!date)
        return 0;
    const char* p = date;
    const char* end = date + strnlen(date, 19);
    long month = Number(p, end);
    Skip(p, end, '/');
    long day = Number(p, end);
    Skip(p, end, '/');
    int digits = 0;
    long year = Number(p, end, &digits);
    // Two-digit years as the listing writes them: 70 to 99 are 19xx, the
    // rest 20xx, so that the new century sorts after the old one.
    if (digits > 0 && digits <= 2)
        year += year < 70 ? 2000 : 1900;
    // The factor 400 keeps years apart although months count 31 days: 12/31/99 gives 799600 + 372
    // + 31 = 800003, and 01/01/00 gives 800000 + 31 + 1 = 800032. Four-digit years pass through
    // unchanged.
    return year * 400 + month * 31 + day;
}

long MailDateSeconds(const char* date)
{
    if (!date)
        return 0;
    const char* end = date + strnlen(date, 19);
    // The time starts at the first space, which Number skips itself. "01/02/99 13:05:09" gives
    // 46800 + 300 + 9 = 47109; a date without a time counts as 0.
    const char* p = (const char*)std::memchr(date, ' ', (size_t)(end - date));
    if (!p)
        return 0;
    long hours = Number(p, end);
    Skip(p, end, ':');
    long minutes = Number(p, end);
    Skip(p, end, ':');
    long seconds = Number(p, end);
    return hours * 3600 + minutes * 60 + seconds;
}

// Equal dates or sizes do not give 0 here: they yield -1 ascending and 1 descending. Do not pass
// this to a standard sort; AddSorted uses the strict form for that.
int MailCompareListItems(const MailListItem* a, const MailListItem* b, int order)
{
    int r = CompareRows(a, b, order < 0 ? -order : order, false);
    return order < 0 ? -r : r;
}

// ---- The list ----------------------------------------------------------------------------

HWND MailListWindow()
{
    return g_mail.mailbox ? GetDlgItem(g_mail.mailbox, IDC_MAILBOX_LIST) : nullptr;
}

// The pointer is borrowed from the window's MailItemArray and dies when the folder is refilled. A
// row past the end gives null through LB_ERR.
MailListItem* MailListGetItem(HWND list, int row)
{
    if (!list || row < 0)
        return nullptr;
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0);
    return data == LB_ERR ? nullptr : (MailListItem*)data;
}

// The caller's array must have room for max entries. A list box without multiple selection answers
// LB_ERR, which counts as no selection.
int MailListSelection(HWND list, int* rows, int max)
{
    if (!list || !rows || max <= 0)
        return 0;
    LRESULT n = SendMessageA(list, LB_GETSELITEMS, (WPARAM)max, (LPARAM)rows);
    return n == LB_ERR ? 0 : (int)std::min<LRESULT>(n, max);
}

void MailListRemoveRow(HWND list, int row)
{
    if (MailListItem* item = MailListGetItem(list, row)) {
        // Marked before the row goes, so that a later refill from the same array leaves the item
        // out. The rows below move up by one, so remove several rows from the highest index down.
        item->deleted = 1;
        SendMessageA(list, LB_DELETESTRING, (WPARAM)row, 0);
    }
}

void MailListRepaintIcon(HWND list, int row)
{
    RECT r;
    if (list && SendMessageA(list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r) != LB_ERR) {
        r.right = r.left + 20;
        InvalidateRect(list, &r, FALSE);
    }
}

// Each row is tried once: with 5 rows and start 3 the order is 3, 4, 0, 1, 2.
int ListFindNumber(HWND list, int number, int start)
{
    if (!list)
        return -1;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return -1;
    if (start < 0 || start >= count)
        start = 0;
    for (int k = 0; k < count; ++k) {
        int row = (start + k) % count;
        MailListItem* item = MailListGetItem(list, row);
        if (item && item->number == number)
            return row;
    }
    return -1;
}

HLOCAL ListItemSubject(const char* text)
{
    if (!text)
        return nullptr;
    Field f = RowField(text, 3);
    // RowField returns an empty field both for an empty subject and for a missing one. Counting
    // the tabs tells them apart: the first gives an empty copy, the second null.
    const char* tab3 = nullptr;
    // Only a text with three tabs has a subject.
    int tabs = 0;
    for (const char* p = text; *p && p - text < 255; ++p)
        if (*p == '\t' && ++tabs == 3) {
            tab3 = p;
            break;
        }
    if (!tab3)
        return nullptr;
    // LMEM_FIXED makes the handle the address itself, so the text can be copied in without
    // LocalLock.
    HLOCAL copy = LocalAlloc(LMEM_FIXED, f.length + 1);
    if (copy) {
        std::memcpy(copy, f.start, f.length);
        ((char*)copy)[f.length] = '\0';
    }
    return copy;
}

void MailFreeListItems(HWND mailbox)
{
    if (!mailbox)
        return;
    // The rows go before the array, because each row's data points into it. The window word is
    // cleared last so that a second call finds nothing to free.
    if (HWND list = GetDlgItem(mailbox, IDC_MAILBOX_LIST))
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
    FreeArray(Items(mailbox));
    SetWindowLongPtrA(mailbox, MAILBOX_WORD_ITEMS, 0);
}

// The strings are appended to the caller's list, and the rows then point into them, so the list
// must be empty on entry and outlive the rows. String k and rows[k] describe the same record.
// Without an index or a string list the window is emptied and 0 returned.
int MailFillListFromIndex(HWND mailbox, STRLIST* strings)
{
    HWND list = mailbox ? GetDlgItem(mailbox, IDC_MAILBOX_LIST) : nullptr;
    if (!list)
        return 0;
    const LoadedIndex* index = g_mail.current.index;
    if (!index || !strings) {
        MailFreeListItems(mailbox);
        return 0;
    }
    // First pass: the display strings of the live records, in the blocks
    // as they were loaded.
    struct Row {
        int number;
        uint32_t offset;
        long size;
    };
    std::vector<Row> rows;
    rows.reserve((size_t)index->count);
    // The block table ends with a null pointer. A block holds up to 101 records, and a negative
    // number ends it early. Records with any flag set are not listed.
    for (IndexBlock** block = index->blocks; block && *block; ++block) {
        for (const IndexRecord* r = (*block)->records; r < (*block)->records + 101 && r->number >= 0; ++r) {
            if (r->flags != 0)
                continue;
            if (!StrListAppend(strings, MailDisplayString(*r).c_str()))
                return 0;
            long size = IndexRecordLength(*r);
            rows.push_back({r->number, r->offset, size < 0 ? 0 : size});
        }
    }
    int count = StrListCount(strings);
    // Allocated before the old items are freed, so a failure here returns with the old rows still
    // in the list.
    MailItemArray* array = NewArray(count);
    if (!array)
        return 0;
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    MailFreeListItems(mailbox);
    std::vector<MailListItem*> order;
    order.reserve((size_t)count);
    for (int k = 0; k < count && k < (int)rows.size(); ++k) {
        const char* s = StrListGet(strings, k);
        MailListItem& item = array->items[k];
        item.number = (uint16_t)rows[k].number;
        item.offset = rows[k].offset;
        item.size = (uint32_t)rows[k].size;
        item.icon = MailIconForStatus(s ? s[0] : 'n');
        // Skips the letter and its tab; a string shorter than two characters gives an empty text
        // instead of a pointer past its end.
        item.text = s && s[0] && s[1] ? s + 2 : "";
        // The array never changes its size after this, so the addresses of its items remain good
        // as row data.
        order.push_back(&item);
    }
    AddSorted(list, order, SortOrder(mailbox));
    SetWindowLongPtrA(mailbox, MAILBOX_WORD_ITEMS, (LONG_PTR)array);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    return 1;
}

// Without an existing array, a new one is built from the strings. With one, the strings are only
// counted, and its items are sorted again and shown. Either way the window owns the array
// afterwards. An empty or null string list clears the window and frees its items.
void MailFillListFromStrings(HWND mailbox, STRLIST* strings, MailItemArray* existing, int firstRow)
{
    HWND list = mailbox ? GetDlgItem(mailbox, IDC_MAILBOX_LIST) : nullptr;
    if (!list)
        return;
    int count = strings ? StrListCount(strings) : 0;
    if (count <= 0) {
        MailFreeListItems(mailbox);
        return;
    }
    int selected[kListSelectionLimit];
    // Must come before LB_RESETCONTENT, which drops the selection.
    int noted = MailListSelection(list, selected, kListSelectionLimit);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    MailItemArray* array = existing;
    if (!array) {
        array = NewArray(count);
        if (!array) {
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            MailOutOfMemory();
            return;
        }
        for (int i = 0; i < count; ++i) {
            const char* s = StrListGet(strings, i);
            MailListItem& item = array->items[i];
            // Deleted messages keep their place in the count, so the number of the others still
            // matches the server's position: if the second of three is deleted, the rows carry 1
            // and 3.
            item.number = (uint16_t)(i + 1);
            if (s && s[0] == 'd') {
                item.deleted = 1;
                continue;
            }
            item.icon = MailIconForStatus(s ? s[0] : 'n');
            item.text = s && s[0] && s[1] ? s + 2 : "";
            // The listing's size field gives the item its size.
            const char* size = item.text;
            // Stops behind the second tab: "Ann\t01/02/99\t512\tHi" leaves "512\tHi", and strtoul
            // stops at the tab with 512. With fewer tabs it reaches the end and the size is 0.
            for (int tabs = 0; *size && tabs < 2; ++size)
                tabs += *size == '\t';
            item.size = (uint32_t)std::strtoul(size, nullptr, 10);
        }
    }
    std::vector<MailListItem*> rows;
    rows.reserve((size_t)array->count);
    for (int i = 0; i < array->count; ++i)
        if (!array->items[i].deleted)
            rows.push_back(&array->items[i]);
    AddSorted(list, rows, SortOrder(mailbox));
    MailItemArray* old = Items(mailbox);
    // When re-sorting, the window's own array comes back in as existing and must survive; only a
    // different one is freed. No row points to the old array by now, since the list was reset
    // above.
    if (old != array)
        FreeArray(old);
    SetWindowLongPtrA(mailbox, MAILBOX_WORD_ITEMS, (LONG_PTR)array);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    int rowsNow = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (firstRow) {
        if (rowsNow > 0)
            SendMessageA(list, LB_SETSEL, TRUE, 0);
    } else {
        // Restores row positions, not messages: after a change of order the same places are
        // selected. Positions past the new end are skipped.
        for (int k = 0; k < noted; ++k)
            if (selected[k] < rowsNow)
                SendMessageA(list, LB_SETSEL, TRUE, selected[k]);
    }
    InvalidateRect(list, nullptr, TRUE);
}

int MailMarkSortColumn(HWND header, int column)
{
    if (!header)
        return 0;
    int count = (int)SendMessageA(header, CHM_GETCOUNT, 0, 0);
    // Also catches a negative count from a failed query, as no column is below it.
    if (column < 0 || column >= count)
        return 0;
    SendMessageA(header, CHM_SETMARK, (WPARAM)column, 1);
    for (int i = 0; i < count; ++i)
        if (i != column)
            SendMessageA(header, CHM_SETMARK, (WPARAM)i, 0);
    return 1;
}

void MailSortList(HWND frame, HWND mailbox, int order)
{
    // Asking for the current order does nothing, so the selection is kept in that case.
    if (!mailbox || order == SortOrder(mailbox) || order < -4 || order > 4 || order == 0)
        return;
    if (HMENU menu = frame ? GetMenu(frame) : nullptr) {
        int column = order < 0 ? -order : order;
        // The four sort commands must have consecutive ids from IDM_SORTSENDER on, in column
        // order.
        for (int i = 1; i <= 4; ++i)
            CheckMenuItem(menu, IDM_SORTSENDER - 1 + i, MF_BYCOMMAND | (i == column ? MF_CHECKED : MF_UNCHECKED));
    }
    // Stored before the refill below, because MailFillListFromStrings reads the order from this
    // word. Header columns count from 0, so order -3 marks column 2.
    SetWindowLongPtrA(mailbox, MAILBOX_WORD_SORT, order);
    MailMarkSortColumn(Header(mailbox), (order < 0 ? -order : order) - 1);
    HWND list = GetDlgItem(mailbox, IDC_MAILBOX_LIST);
    if (MailItemArray* items = Items(mailbox)) {
        // The list the item texts point into; it has to be the right one because an empty list
        // would make the refill free the items.
        STRLIST* strings = ServerIsCurrent() ? g_mail.listing
                                             : (STRLIST*)GetWindowLongPtrA(mailbox, MAILBOX_WORD_STRINGS);
        MailFillListFromStrings(mailbox, strings, items, 1);
    }
    int selected = 0;
    if (list && SendMessageA(list, LB_GETCOUNT, 0, 0) > 0 && MailListSelection(list, &selected, 1) == 0)
        SendMessageA(list, LB_SETSEL, TRUE, 0);
}

void MailSetupColumns(HWND mailbox)
{
    HWND header = Header(mailbox);
    HWND list = mailbox ? GetDlgItem(mailbox, IDC_MAILBOX_LIST) : nullptr;
    if (!header)
        return;
    // Used when no device context or text metrics can be had.
    int average = 7;
    if (HDC dc = GetDC(list ? list : mailbox)) {
        HFONT font = list ? (HFONT)SendMessageA(list, WM_GETFONT, 0, 0) : nullptr;
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > 0)
            average = tm.tmAveCharWidth;
        // The old font goes back before the context is released, as a list font must not stay
        // selected in it.
        if (old)
            SelectObject(dc, old);
        ReleaseDC(list ? list : mailbox, dc);
    }
    // The first character shows or hides the date, the second the size: "10" shows the date only.
    // Just '0' hides, and a missing second character shows the size.
    std::string detail = MailSetting("MAIL", "maillist_detail", 2);
    if (detail.empty())
        detail = "11";
    static const char* kKeys[4] = {"ListSender", "ListDate", "ListSize", "ListSubject"};
    static const int kDefaults[4] = {30, 15, 8, 30};
    SendMessageA(header, WM_SETREDRAW, FALSE, 0);
    SendMessageA(header, CHM_SETCOUNT, 4, 0);
    for (int i = 0; i < 4; ++i) {
        const char* title = MailString(IDS_COLUMNSENDER + i);
        SendMessageA(header, CHM_SETTEXT, (WPARAM)i, (LPARAM)title);
        bool shown = i == 0 || i == 3 || (i == 1 ? detail[0] != '0' : detail.size() < 2 || detail[1] != '0');
        SendMessageA(header, CHM_SETVISIBLE, (WPARAM)i, shown);
        // A missing or non-positive width takes the default, counted in average characters: 30
        // characters of 7 pixels make 210.
        int width = MailSettingInt("MAIL", kKeys[i], 0);
        if (width <= 0)
            width = kDefaults[i] * average;
        SendMessageA(header, CHM_SETWIDTH, (WPARAM)i, width);
        // Room for the title and three characters more: four letters at 7 pixels need 49. The
        // first column adds the 20 pixels of the icon.
        int minimum = ((int)std::strlen(title) + 3) * average + (i == 0 ? 20 : 0);
        SendMessageA(header, CHM_SETMINWIDTH, (WPARAM)i, minimum);
        SendMessageA(header, CHM_SETMAXWIDTH, (WPARAM)i, 662);
        SendMessageA(header, CHM_SETCOLUMNOPTION, (WPARAM)i, 1);
    }
    SendMessageA(header, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(header, nullptr, TRUE);
}

void MailShowRowCount(HWND list)
{
    int rows = list ? (int)SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    // A failed count is negative and shows as 0.
    MailSetStatusText(2, MailFormat(IDS_MESSAGECOUNT, rows < 0 ? 0 : rows).c_str());
}

// Searches from the row after the caret to the end without wrapping, and the match is
// case-sensitive over the whole row text. The caret moves to the hit, so calling again finds the
// next one. When nothing matches, the old selection is already gone.
int MailFindInList(HWND list, const char* text)
{
    if (!list || !text)
        return -1;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return -1;
    int caret = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    int start = caret >= 0 ? caret + 1 : 0;
    // Every row, not only the first 64: the found row is the selection.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    for (int row = start; row < count; ++row) {
        MailListItem* item = MailListGetItem(list, row);
        if (item && item->text && std::strstr(item->text, text)) {
            SendMessageA(list, LB_SETSEL, TRUE, row);
            SendMessageA(list, LB_SETCARETINDEX, (WPARAM)row, FALSE);
            if (row > 0)
                SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
            return row;
        }
    }
    return -1;
}

// The host book's dialogs: EDIT_HOSTS lists the book under a column header,
// EDIT_HOST edits one entry.
#include "hostbook.h"
#include "hostbookmodule.h"
#include "hostbookrecord.h"
#include "hostbookres.h"
#include "colhead.h"
#include "funnel.h"
#include "support.h"
#include "trellis.h"

#ifdef HOSTBOOK_BUILD_FTP
#include "hosttypes.h"
#include "profile.h"
#endif

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Starting column widths in pixels, handed to the header; the user can change them there. The last
// is wider than most lists, and drawRow cuts it at the row's right edge.
const int kNameColumn = 128, kAddressColumn = 128, kDescriptionColumn = 1024;
const int kTextInset = 4;
// Width kept free for the three dots behind a cut text; drawField sets them 3, 6 and 9 pixels past
// its end.
const int kDotRoom = 9;

// Fills the first "%s" of a text of the module; the text is never a format.
std::string fill(const std::string& text, const std::string& value)
{
    // The value goes in by concatenation and is not searched again, so a host name that itself
    // holds "%s" shows as typed. A text without the mark comes back unchanged.
    size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}

std::string moduleString(UINT id)
{
    return NLSGetString(g_hostBook.resources, id);
}

// The word the titles show.
std::string titleWord()
{
#ifdef HOSTBOOK_BUILD_FTP
    return moduleString(IDS_HB_APPLICATION);
#else
    return "Telnet";
#endif
}


std::string listText(HWND list, int index)
{
    // LB_GETTEXT takes no buffer size, so the length is asked first. It leaves out the ending NUL,
    // hence the one extra byte below, which the last resize takes off again.
    LRESULT n = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (n == LB_ERR || n < 0)
        return std::string();
    std::string text((size_t)n + 1, '\0');
    n = SendMessageA(list, LB_GETTEXT, index, (LPARAM)text.data());
    text.resize(n > 0 ? (size_t)n : 0);
    return text;
}

// The caller owns the font and must delete it; hostsProc does so at WM_DESTROY.
HFONT createListFont()
{
    HDC screen = GetDC(nullptr);
    // A negative height asks for the height of the characters, not of the cell. At 96 dots per
    // inch 8 points give 8 * 96 / 72 = 10.67, rounded to 11, so -11.
    int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
}

// Answers the WM_CTLCOLOR messages of both dialogs. The text background is set as well as the
// brush, or labels would stand on a patch of another colour. The system brush serves when
// HostBookInit has made none; neither brush is the caller's to delete.
HBRUSH faceBrush(HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return g_hostBook.face ? g_hostBook.face : GetSysColorBrush(COLOR_BTNFACE);
}

// The context picks the topic in the FTP build; the Telnet build opens its one topic whatever the
// context.
void help(HWND dialog, DWORD context)
{
#ifdef HOSTBOOK_BUILD_FTP
    NLSWinHelp(dialog, g_hostBook.instance, HELP_CONTEXT, context);
#else
    Funnel_WinHelp(dialog, HOSTBOOK_TELNET_HELPFILE, HELP_CONTEXT, HELP_HB_TELNET);
#endif
}

// The child's rectangle in the dialog's client coordinates, which SetWindowPos expects for a
// child. An id the template lacks gives an empty rectangle at 0, 0.
RECT childRect(HWND dialog, int id)
{
    RECT r = {0, 0, 0, 0};
    HWND child = GetDlgItem(dialog, id);
    if (child) {
        GetWindowRect(child, &r);
        // Two points: the call takes the rectangle as its top left and bottom right corners.
        MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
    }
    return r;
}

#ifdef HOSTBOOK_BUILD_FTP
// Moves by dy pixels, upwards when dy is negative; size and tab order stay.
void moveChild(HWND dialog, int id, int dy)
{
    RECT r = childRect(dialog, id);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
#endif

void hide(HWND dialog, std::initializer_list<int> ids)
{
    for (int id : ids)
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

// The group box and the dialog lose `cut` pixels at their bottom.
void shorten(HWND dialog, int cut)
{
    RECT group = childRect(dialog, IDC_HB_GROUP);
    SetWindowPos(GetDlgItem(dialog, IDC_HB_GROUP), nullptr, 0, 0, group.right - group.left,
                 group.bottom - group.top - cut, SWP_NOMOVE | SWP_NOZORDER);
    // The whole window is measured, frame and title included, because SetWindowPos sets the outer
    // size; taking `cut` from it shortens the client area by as much.
    RECT outer;
    GetWindowRect(dialog, &outer);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - cut,
                 SWP_NOMOVE | SWP_NOZORDER);
}

// Tells the user why okHost refused a field and takes them back to it. The focus moves after the
// message box has closed, and the whole text is selected so that typing replaces it.
void warn(HWND dialog, int field, UINT text, const char* caption)
{
    MessageBeep(0);
    Funnel_MessageBox(dialog, moduleString(text).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    HWND control = GetDlgItem(dialog, field);
    // Asking the dialog to move the focus, instead of calling SetFocus, keeps its default button
    // right.
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)control, TRUE);
    SendMessageA(control, EM_SETSEL, 0, -1);
}

// EDIT_HOST

struct HostParam {
    // Both pointers are borrowed from the caller of HostBookEditHost, which waits until the dialog
    // is closed.
    LPCSTR application;
    HostBookEntry* entry;
};

// Made at WM_INITDIALOG, kept in DWLP_USER and deleted at WM_DESTROY. The entry behind `param` is
// still the caller's own.
struct HostState {
    HostParam param;
    HWND owner;
    // Set once from the empty name. It chooses the title, the Telnet port's default and the help
    // topic, and makes okHost look for a duplicate whatever name is typed.
    bool isNew;
};

void initHost(HWND dialog, HostState* s)
{
    HostBookEntry* e = s->param.entry;
    // Must come first: the title and the port's starting text below depend on it.
    s->isNew = e->name[0] == '\0';
    SetWindowTextA(dialog, s->isNew ? fill(moduleString(IDS_HB_NEWTITLE), titleWord()).c_str()
                                    : ("'" + std::string(e->name) + "'").c_str());
    // Each limit is one less than the entry's array, which leaves room for the NUL: name[33] takes
    // 32 characters, port[6] takes 5.
    const struct {
        int id;
        int limit;
        const char* text;
    } fields[] = {
        {IDC_HB_NAME, 32, e->name},
        {IDC_HB_ADDRESS, 128, e->address},
        {IDC_HB_DESCRIPTION, 128, e->description},
#ifdef HOSTBOOK_BUILD_FTP
        {IDC_HB_USER, 32, e->user},
        {IDC_HB_ACCOUNT, 32, e->account},
#else
        {IDC_HB_PORT, 5, s->isNew ? "23" : e->port},
#endif
    };
    for (const auto& f : fields) {
        SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.limit, 0);
        SetDlgItemTextA(dialog, f.id, f.text);
    }
#ifdef HOSTBOOK_BUILD_FTP
    // No port and no password here: the rows below move up into their place.
    int dy = childRect(dialog, IDC_HB_PASSWORD).top - childRect(dialog, IDC_HB_ACCOUNT).top;
    hide(dialog, {IDC_HB_PORT_LABEL, IDC_HB_PORT, IDC_HB_PASSWORD_LABEL, IDC_HB_PASSWORD});
    // dy was measured while both rows stood in their template places, so it must not be taken
    // again after these moves. With the password row at 120 and the account row at 140 it is -20:
    // the rows go up by 20 and the dialog loses 20 at its bottom.
    for (int id : {IDC_HB_ACCOUNT_LABEL, IDC_HB_ACCOUNT, IDC_HB_HOSTTYPE_LABEL, IDC_HB_HOSTTYPE})
        moveChild(dialog, id, dy);
    shorten(dialog, -dy);
    HWND combo = GetDlgItem(dialog, IDC_HB_HOSTTYPE);
    FillHostTypeCombo(combo, g_hostBook.instance);
    int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    // Selects the type whose text is exactly the stored one. The length is checked before the copy
    // because CB_GETLBTEXT takes no buffer size. A stored type that the list lacks selects nothing
    // here.
    for (int i = 0; i < n; ++i) {
        char text[64] = "";
        if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < (LRESULT)sizeof text &&
            SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text) != CB_ERR && std::strcmp(text, e->hostType) == 0) {
            SendMessageA(combo, CB_SETCURSEL, i, 0);
            break;
        }
    }
#else
    hide(dialog, {IDC_HB_USER_LABEL, IDC_HB_USER, IDC_HB_PASSWORD_LABEL, IDC_HB_PASSWORD, IDC_HB_ACCOUNT_LABEL,
                  IDC_HB_ACCOUNT, IDC_HB_HOSTTYPE_LABEL, IDC_HB_HOSTTYPE});
    // Hidden controls keep their places, so the password row can still be measured.
    RECT password = childRect(dialog, IDC_HB_PASSWORD), label = childRect(dialog, IDC_HB_PASSWORD_LABEL);
    int rowTop = std::min(password.top, label.top);
    // The group box now ends where the password row began: with its bottom at 200 and the row at
    // 140, 60 pixels go.
    shorten(dialog, childRect(dialog, IDC_HB_GROUP).bottom - rowTop);
#endif
    // Comes last because the steps above change the dialog's height.
    DialogCenterOverParent(dialog, s->owner);
}

// Every field is read into a local copy and checked before the first one is stored. A refusal
// therefore leaves the caller's entry as it was and the dialog open on the field at fault.
void okHost(HWND dialog, HostState* s)
{
    HostBookEntry* e = s->param.entry;
    char name[64] = "";
    // The limit is the entry's size, not the larger buffer's: at most 32 characters and the NUL.
    GetDlgItemTextA(dialog, IDC_HB_NAME, name, sizeof e->name);
    // The check returns the string id of its complaint, or 0 for a name it accepts.
    if (int refused = HostBookCheckName(name)) {
        warn(dialog, IDC_HB_NAME, refused, "Invalid Name");
        return;
    }
    // An edited entry that keeps its name is not looked up, since its own row in the owner's list
    // would match. The comparison is exact, so changing "alpha" to "Alpha" does ask. Without an
    // owner there is no list to ask.
    if ((s->isNew || std::strcmp(name, e->name) != 0) && s->owner &&
        SendMessageA(s->owner, WM_HOSTBOOK_EXISTS, 0, (LPARAM)name)) {
        warn(dialog, IDC_HB_NAME, IDS_HB_NAMEEXISTS, "Invalid Name");
        return;
    }
    char address[sizeof e->address] = "";
    GetDlgItemTextA(dialog, IDC_HB_ADDRESS, address, sizeof address);
    if (!HostBookIsValidAddress(address)) {
        warn(dialog, IDC_HB_ADDRESS, IDS_HB_BADADDRESS, "Invalid Address");
        return;
    }
#ifndef HOSTBOOK_BUILD_FTP
    char port[sizeof e->port] = "";
    GetDlgItemTextA(dialog, IDC_HB_PORT, port, sizeof port);
    if (!HostBookIsValidPort(port)) {
        warn(dialog, IDC_HB_PORT, IDS_HB_BADPORT, "Invalid Port");
        return;
    }
#endif
    char description[sizeof e->description] = "";
    GetDlgItemTextA(dialog, IDC_HB_DESCRIPTION, description, sizeof description);
    // A comma would move the text into the next field when the entry is read again.
    if (!HostBookIsStorable(description)) {
        warn(dialog, IDC_HB_DESCRIPTION, IDS_HB_FIELDCOMMA, "Invalid Description");
        return;
    }
#ifdef HOSTBOOK_BUILD_FTP
    char user[sizeof e->user] = "", account[sizeof e->account] = "";
    GetDlgItemTextA(dialog, IDC_HB_USER, user, sizeof user);
    if (!HostBookIsStorable(user)) {
        warn(dialog, IDC_HB_USER, IDS_HB_FIELDCOMMA, "Invalid User Name");
        return;
    }
    GetDlgItemTextA(dialog, IDC_HB_ACCOUNT, account, sizeof account);
    if (!HostBookIsStorable(account)) {
        warn(dialog, IDC_HB_ACCOUNT, IDS_HB_FIELDCOMMA, "Invalid Account");
        return;
    }
#endif
    // Nothing below refuses any more. In the FTP build the password is not among the fields
    // written, so the entry keeps the scrambled form it came with.
    HostBookSetField(e->name, name);
    HostBookSetField(e->address, address);
    HostBookSetField(e->description, description);
#ifdef HOSTBOOK_BUILD_FTP
    HostBookSetField(e->user, user);
    HostBookSetField(e->account, account);
    HWND combo = GetDlgItem(dialog, IDC_HB_HOSTTYPE);
    LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // The text is copied straight into the entry, so it must leave room for the NUL: 32 characters
    // fit hostType[33], 33 do not. With nothing selected, or too long a text, the stored type
    // stays.
    if (selected != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, selected, 0) < (LRESULT)sizeof e->hostType)
        SendMessageA(combo, CB_GETLBTEXT, selected, (LPARAM)e->hostType);
#else
    HostBookSetField(e->port, port);
#endif
    EndDialog(dialog, 1);
}

// The state is null until WM_INITDIALOG and again after WM_DESTROY; messages that arrive outside
// that span must get by without it.
INT_PTR hostProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = (HostState*)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG: {
        auto* param = (HostParam*)lParam;
        // Without an entry there is nothing to edit: the dialog ends with 0, which reads as
        // Cancel.
        if (!param || !param->entry) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        s = new HostState{*param, GetWindow(dialog, GW_OWNER), false};
        // Stored before initHost runs: filling the fields already sends messages back here, and
        // WM_DESTROY can free the state even if the set-up throws.
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)s);
        initHost(dialog, s);
        return TRUE;
    }
    case WM_DESTROY:
        delete s;
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // For the WM_CTLCOLOR messages the procedure's own return value is the brush;
        // DWLP_MSGRESULT plays no part.
        return (INT_PTR)faceBrush((HDC)wParam);
    case WM_COMMAND:
        if (!s)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            okHost(dialog, s);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_HB_HELP:
            help(dialog, s->isNew ? HELP_HB_NEW_HOST : HELP_HB_EXISTING_HOST);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// EDIT_HOSTS

struct HostsState {
    // A copy of the word, so it does not depend on the caller's string while the dialog is up.
    std::string application;
    HFONT font = nullptr;
    int rowHeight = 0;
    // Distance from a row's top to its baseline, where drawField puts the dots.
    int ascent = 0;
};

// The tab-separated form the list holds; drawRow splits it into columns, and rowHasName and
// deleteSelected take the name from before the first tab. The other fields are not in it, so an
// edit reads the entry again by its number.
std::string rowText(const HostBookEntry& e)
{
    return std::string(e.name) + "\t" + e.address + "\t" + e.description;
}

// What a sorted list box compares rows by: the user's locale, case ignored.
std::string sortKey(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    // The length passed counts the NUL, so n does too.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size() + 1, wide.data(), (int)wide.size());
    // Room for the usual key in one call; a key that needs more is measured first.
    std::string key(8 * wide.size() + 32, '\0');
    // With LCMAP_SORTKEY the size counts bytes, not characters. A text of 20 characters has 21
    // with its NUL and gets 8 * 21 + 32 = 200 bytes.
    int size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, wide.c_str(), n,
                            (LPWSTR)key.data(), (int)key.size());
    // 0 means failure, usually too small a buffer: the size is asked for and the key made again.
    // If that fails as well the key is empty, and the row sorts to the front.
    if (size == 0) {
        size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, wide.c_str(), n, nullptr, 0);
        key.assign(size > 0 ? size : 0, '\0');
        if (size > 0)
            LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, wide.c_str(), n, (LPWSTR)key.data(),
                         size);
    }
    // Only the bytes written count; the unused zeros behind them would take part in the
    // comparison.
    key.resize(size > 0 ? size : 0);
    return key;
}

// Adds one row where the list's own sorting puts it and returns its index, negative on failure.
// The item data holds the n of Host<n>, the only link from a row back to its entry, as the sorted
// position says nothing about the key.
int addRow(HWND list, const HostBookEntry& e, int number)
{
    int index = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)rowText(e).c_str());
    if (index >= 0)
        SendMessageA(list, LB_SETITEMDATA, index, number);
    return index;
}

// Edit and Delete work on the selected row, so they are enabled only while there is one. Call this
// after any change to the selection.
void enableEntryButtons(HWND dialog)
{
    bool selected = SendDlgItemMessageA(dialog, IDC_HB_LIST, LB_GETCURSEL, 0, 0) != LB_ERR;
    HWND edit = GetDlgItem(dialog, IDC_HB_EDIT), remove = GetDlgItem(dialog, IDC_HB_DELETE);
    // A button that loses its use while it has the focus hands it to the list,
    // or the dialog would take no keys.
    HWND focus = GetFocus();
    if (!selected && (focus == edit || focus == remove))
        SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_HB_LIST), TRUE);
    EnableWindow(edit, selected);
    EnableWindow(remove, selected);
}

void select(HWND dialog, int index)
{
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the buttons are brought up to date by hand.
    SendDlgItemMessageA(dialog, IDC_HB_LIST, LB_SETCURSEL, index, 0);
    enableEntryButtons(dialog);
}

void initHosts(HWND dialog, HostsState* s)
{
    SetWindowTextA(dialog, fill(moduleString(IDS_HB_EDITTITLE), titleWord()).c_str());
    EnableWindow(GetDlgItem(dialog, IDC_HB_EDIT), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_HB_DELETE), FALSE);
    HWND list = GetDlgItem(dialog, IDC_HB_LIST);
    s->font = createListFont();
    // The metrics are those of the font selected into the device context, so the new font goes in
    // for the measurement and out again before the context is released.
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, s->font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    s->rowHeight = tm.tmHeight;
    s->ascent = tm.tmAscent;
    SendMessageA(list, WM_SETFONT, (WPARAM)s->font, FALSE);
    // An owner-drawn list of fixed row height sends WM_MEASUREITEM while it is created, before
    // WM_INITDIALOG has made the state; the height has to be set here.
    SendMessageA(list, LB_SETITEMHEIGHT, 0, s->rowHeight);

    HWND header = GetDlgItem(dialog, IDC_HB_HEADER);
    // Redrawing is off while the columns are set up, so the header paints once, not at every step.
    SendMessageA(header, WM_SETREDRAW, FALSE, 0);
    SendMessageA(header, CHM_SETCOUNT, 3, 0);
    const char* titles[] = {"Name", "Address", "Description"};
    const int widths[] = {kNameColumn, kAddressColumn, kDescriptionColumn};
    for (int i = 0; i < 3; ++i) {
        SendMessageA(header, CHM_SETTEXT, i, (LPARAM)titles[i]);
        SendMessageA(header, CHM_SETWIDTH, i, widths[i]);
    }
    SendMessageA(header, WM_SETREDRAW, TRUE, 0);

    // The rows go in already in the list's own order (its comparison, by sort
    // keys): a sorted list box compares each new row with many others, which
    // costs more than the whole book for a thousand rows.
    struct Row {
        std::string text;
        int number;
        // Made once for each row and kept, so that sorting compares bytes without calling the
        // system again.
        std::string key;
    };
    std::vector<Row> rows;
    HostBookEntry e;
    // -1 takes a snapshot of the book and gives its first entry, 0 the following ones, and a
    // result of 0 ends the loop. There is one enumeration for the whole module: nothing in the
    // loop may start another.
    for (int n = HostBookGetEntry(s->application.c_str(), -1, &e); n;
         n = HostBookGetEntry(s->application.c_str(), 0, &e)) {
        std::string text = rowText(e);
        std::string key = sortKey(text);
        rows.push_back({std::move(text), n, std::move(key)});
    }
    // std::string compares bytes as unsigned, which is the order sort keys are made for. Being
    // stable, the sort leaves rows with equal keys in the order of their Host numbers.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (const Row& row : rows) {
        // LB_INSERTSTRING at -1 appends without sorting. The order made above must therefore match
        // the list's own, since addRow later relies on it to find a new row's place.
        int index = (int)SendMessageA(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)row.text.c_str());
        if (index >= 0)
            SendMessageA(list, LB_SETITEMDATA, index, row.number);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    DialogCenterOverParent(dialog, GetWindow(dialog, GW_OWNER));
}

void editSelected(HWND dialog, HostsState* s)
{
    HWND list = GetDlgItem(dialog, IDC_HB_LIST);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    int number = (int)SendMessageA(list, LB_GETITEMDATA, index, 0);
    HostBookEntry e;
    // Read again from the settings by number, because the row lacks the remaining fields. A key
    // that has gone since the list was filled only gives a beep.
    if (!HostBookGetEntry(s->application.c_str(), number, &e)) {
        MessageBeep(0);
        return;
    }
    // Cancel stops before the write. The old row stays until the write has succeeded, so a failure
    // leaves the list as it was.
    if (!HostBookEditHost(dialog, s->application.c_str(), &e) ||
        !HostBookReplaceEntry(s->application.c_str(), number, &e))
        return;
    // Deleted and added, not changed in place: a new name may belong elsewhere in the order. The
    // number stays the same.
    SendMessageA(list, LB_DELETESTRING, index, 0);
    select(dialog, addRow(list, e, number));
}

void newEntry(HWND dialog, HostsState* s)
{
    // All zero: the empty name is what makes EDIT_HOST treat the entry as a new host.
    HostBookEntry e{};
#ifdef HOSTBOOK_BUILD_FTP
    char text[80];
    // The limit of 33 counts the NUL and matches user[33].
    Profile_getString("KXW", "DefaultConnectUsername", "", text, 33, QORWIN_INI);
    HostBookSetField(e.user, text);
    // A missing key (not an empty one) falls back to the e-mail address.
    const char kMissing[] = "\x01missing";
    // The default is a text no one would set, which tells a missing key from an empty one. An
    // empty key means no password: HostBookScramble gives null and the field stays empty.
    Profile_getString("KXW", "DefaultConnectPassword", kMissing, text, 65, QORWIN_INI);
    if (std::strcmp(text, kMissing) == 0)
        Profile_getString("CONSOLE", "EmailAddress", "", text, 65, QORWIN_INI);
    // A default too long for the stored form is left out, not cut.
    if (LPCSTR scrambled = HostBookScramble(text))
        HostBookSetField(e.password, scrambled);
    Profile_getString("KXW", "DefaultConnectHosttype", "Unix", text, 33, QORWIN_INI);
    HostBookSetField(e.hostType, text);
#endif
    if (!HostBookEditHost(dialog, s->application.c_str(), &e))
        return;
    int number = 0;
    // The book picks the first free key and returns its number for the row. If it cannot store the
    // entry, no row appears.
    if (!HostBookAddEntry(s->application.c_str(), &e, &number))
        return;
    select(dialog, addRow(GetDlgItem(dialog, IDC_HB_LIST), e, number));
}

void deleteSelected(HWND dialog, HostsState* s)
{
    HWND list = GetDlgItem(dialog, IDC_HB_LIST);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    int number = (int)SendMessageA(list, LB_GETITEMDATA, index, 0);
    // The name for the question comes from the row, so no read of the settings is needed.
    std::string row = listText(list, index);
    std::string name = row.substr(0, row.find('\t'));
    MessageBeep(0);
    if (Funnel_MessageBox(dialog, fill(moduleString(IDS_HB_DELETEASK), name).c_str(),
                          moduleString(IDS_HB_DELETETITLE).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // An entry already gone from the file leaves its row too.
    if (!HostBookDeleteEntry(s->application.c_str(), number) &&
        HostBookGetEntry(s->application.c_str(), number, nullptr))
        return;
    // The message returns how many rows are left. Of 5 rows, deleting index 1 leaves 4 and selects
    // index 1, the row that moved up; deleting index 4 selects 3, the new last one. With none left
    // the buttons go off.
    int left = (int)SendMessageA(list, LB_DELETESTRING, index, 0);
    if (left > 0)
        select(dialog, index < left ? index : left - 1);
    else
        enableEntryButtons(dialog);
}

// Answers EDIT_HOST's question about duplicates from the rows, without reading the settings. The
// comparison is exact, case included.
bool rowHasName(HWND list, LPCSTR name)
{
    int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        std::string row = listText(list, i);
        if (row.substr(0, row.find('\t')) == name)
            return true;
    }
    return false;
}

// A text cut from its end until it fits `room` less the dots, which follow it.
void drawField(HDC dc, const std::string& text, int left, int right, int top, int bottom, int ascent,
               COLORREF colour)
{
    // A column closed by the user, or one that starts past the row's right edge, has no width and
    // draws nothing.
    if (right <= left)
        return;
    int x = left + kTextInset;
    int room = right - x;
    RECT clip = {left, top, right, bottom};
    SIZE size;
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    if (size.cx <= room) {
        ExtTextOutA(dc, x, top, ETO_CLIPPED, &clip, text.c_str(), (UINT)text.size(), nullptr);
        return;
    }
    int fit = 0;
    GetTextExtentExPointA(dc, text.c_str(), (int)text.size(), std::max(0, room - kDotRoom), &fit, nullptr, &size);
    fit = std::min(fit, (int)text.size() - 1);
    // Measured again because the call before gave the width of the whole text, and the dots start
    // from the end of the cut one. In a column from 0 to 128 the text starts at 4 and may take 124
    // - 9 = 115 pixels; if the part that fits is 110 wide, the dots stand at 117, 120 and 123.
    GetTextExtentPoint32A(dc, text.c_str(), fit, &size);
    ExtTextOutA(dc, x, top, ETO_CLIPPED, &clip, text.c_str(), (UINT)fit, nullptr);
    if (right - left > kDotRoom)
        for (int dot = 3; dot <= 9; dot += 3)
            SetPixel(dc, x + size.cx + dot, top + ascent, colour);
}

void drawRow(HWND dialog, HostsState* s, const DRAWITEMSTRUCT* dis)
{
    // An item of -1 is the focus on an empty list. DrawFocusRect inverts, so the same call shows
    // the rectangle when the focus comes and removes it when it goes, with no need to paint the
    // row.
    if (dis->itemID == (UINT)-1 || dis->itemAction == ODA_FOCUS) {
        DrawFocusRect(dis->hDC, &dis->rcItem);
        return;
    }
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    COLORREF colour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, s->font);
    std::string row = listText(dis->hwndItem, dis->itemID);
    HWND header = GetDlgItem(dialog, IDC_HB_HEADER);
    size_t at = 0;
    int left = r.left;
    for (int i = 0; i < 3; ++i) {
        // The third field takes all that is left, so a tab inside a description does not cut it.
        size_t tab = i < 2 ? row.find('\t', at) : std::string::npos;
        std::string field = at <= row.size() ? row.substr(at, tab == std::string::npos ? std::string::npos : tab - at)
                                             : std::string();
        // One past the end marks the text as used up, and the fields after it are empty. For "a",
        // "b", "c" between tabs, `at` goes 0, 2, 4 and then 6.
        at = tab == std::string::npos ? row.size() + 1 : tab + 1;
        // Asked from the header at each paint, so the rows follow a column the user has resized.
        int width = std::max(0, (int)SendMessageA(header, CHM_GETWIDTH, i, 0));
        int right = std::min(left + width, (int)r.right);
        drawField(dc, field, left, right, r.top, r.bottom, s->ascent, colour);
        left += width;
    }
    // The device context belongs to the list and must go back with the font it came with.
    SelectObject(dc, old);
    if (dis->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

INT_PTR hostsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = (HostsState*)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        s = new HostsState;
        // A null lParam stands for the build's own application word.
        s->application = HostBookApplication((LPCSTR)lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)s);
        initHosts(dialog, s);
        return TRUE;
    case WM_DESTROY:
        if (s) {
            if (s->font)
                DeleteObject(s->font);
            delete s;
        }
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return (INT_PTR)faceBrush((HDC)wParam);
    case WM_MEASUREITEM:
        if (s && wParam == IDC_HB_LIST) {
            ((MEASUREITEMSTRUCT*)lParam)->itemHeight = s->rowHeight;
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM:
        if (s && wParam == IDC_HB_LIST) {
            drawRow(dialog, s, (const DRAWITEMSTRUCT*)lParam);
            return TRUE;
        }
        return FALSE;
    case WM_HOSTBOOK_EXISTS:
        // A dialog procedure's return value only says that the message was handled; what
        // SendMessage gives back to okHost has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                          lParam && rowHasName(GetDlgItem(dialog, IDC_HB_LIST), (LPCSTR)lParam));
        return TRUE;
    case WM_COMMAND:
        if (!s)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_HB_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                enableEntryButtons(dialog);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                editSelected(dialog, s);
            return TRUE;
        case IDC_HB_HEADER:
            // The header moves only itself; the rows take their columns from it when painted, so
            // the whole list is painted anew.
            if (HIWORD(wParam) == CHN_RESIZED)
                InvalidateRect(GetDlgItem(dialog, IDC_HB_LIST), nullptr, TRUE);
            return TRUE;
        case IDC_HB_EDIT:
            editSelected(dialog, s);
            return TRUE;
        case IDC_HB_NEW:
            newEntry(dialog, s);
            return TRUE;
        case IDC_HB_DELETE:
            deleteSelected(dialog, s);
            return TRUE;
        case IDC_HB_CLOSE:
        case IDCANCEL:
            // Closing gives 1 by either way, which keeps it apart from the 0 that HostBookEdit
            // returns when the dialog could not run.
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_HB_HELP:
            help(dialog, HELP_HB_EDIT_HOSTS);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK EDITHOSTSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows calls this procedure, and a C++ exception, such as a failed allocation of a string,
    // must not pass through its frames. The message then counts as not handled.
    try {
        return hostsProc(dialog, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR CALLBACK EDITHOSTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return hostProc(dialog, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR HostBookEdit(HWND owner, LPCSTR application)
{
    INT_PTR result = TLDIALOGBOXPARAM(g_hostBook.resources, HOSTBOOK_EDIT_HOSTS, owner, EDITHOSTSDLGPROC,
                                      (LPARAM)application);
    // -1 says that the dialog could not be created; callers get 0 for it.
    return result == -1 ? 0 : result;
}

BOOL HostBookEditHost(HWND owner, LPCSTR application, HostBookEntry* entry)
{
    if (!entry)
        return FALSE;
    // On the stack, which is enough because the dialog is modal: the call below returns only after
    // it has closed.
    HostParam param = {application, entry};
    INT_PTR result =
        TLDIALOGBOXPARAM(g_hostBook.resources, HOSTBOOK_EDIT_HOST, owner, EDITHOSTDLGPROC, (LPARAM)&param);
    return result != -1 && result != 0;
}

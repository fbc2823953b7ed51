// The settings dialogs of the frame's Options menu and the reply-method
// question: each reads its keys of [MAIL] at WM_INITDIALOG and writes them
// back only on OK.
#include "settingsdlg.h"

#include "mailapp.h"
#include "maillist.h"
#include "mailres.h"
#include "mailstate.h"
#include "support.h"
#include "trellis.h"
#include "viewer.h"

#include "colhead.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Dialog state lives in the controls: a procedure fills them when it starts, its commands adjust
// them, and OK reads them back into the settings before EndDialog. The Mail...Dialog functions
// open these procedures with TLDIALOGBOX and reduce the result to a small return code. REPLYOPTION
// differs in that it only returns the chosen method, and MailReplyMethodDialog stores it.
// Preferences opens the inbox dialog on top of itself and shows the value that comes back. The
// list and header-line dialogs also pass their result on to windows that are already open. The
// parsing functions need no dialog, so they can be called with plain text.
const int kReplyHelp = 49197;
const int kPreferencesHelp = 49204;
const int kInboxHelp = 49179;
const int kHeadersHelp = 49184;
// InitPreferences forces the stored wrap column into this range and WrapColumnValid refuses typed
// values outside it. The upper limit must stay within the four characters the field accepts.
const int kMinColumn = 32, kMaxColumn = 1000;
// One less than MAX_PATH leaves room for the terminating NUL, which is why readers of path
// settings pass kPathLength + 1.
const int kPathLength = MAX_PATH - 1;
const int kAddressLength = 255;

void SetCheck(HWND dialog, int id, bool on)
{
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Checked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Enable(HWND dialog, int id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on);
}

// Returns at most `length` characters. Longer text is cut, and an empty or unreadable field gives
// an empty string.
std::string ItemText(HWND dialog, int id, int length)
{
    std::string text(length + 1, '\0');
    // The count passed to GetDlgItemTextA includes the NUL, while the count returned does not,
    // hence the extra byte in the buffer and the resize afterwards.
    int n = GetDlgItemTextA(dialog, id, text.data(), length + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

// The texts of RCDATA resources of the language module, bounded by their size.
bool ModuleData(int id, const char** data, size_t* size)
{
    // Without a language module the lookup is skipped and the function returns false with a null
    // pointer and size 0. The data found belongs to the module: callers must not free it, nor use
    // it after the module is unloaded.
    HRSRC found = g_app.module ? FindResourceA(g_app.module, MAKEINTRESOURCEA(id), (LPCSTR)RT_RCDATA) : nullptr;
    HGLOBAL loaded = found ? LoadResource(g_app.module, found) : nullptr;
    *data = loaded ? (const char*)LockResource(loaded) : nullptr;
    *size = *data ? SizeofResource(g_app.module, found) : 0;
    return *data != nullptr;
}

std::string ModuleText(int id)
{
    const char* data;
    size_t size;
    if (!ModuleData(id, &data, &size))
        return "";
    // A resource need not end with a NUL, so the search for one stops at the resource's size.
    return std::string(data, strnlen(data, size));
}

// ---- Preferences (140) ------------------------------------------------------------

void ShowInboxMode(HWND dialog, int inbox)
{
    // The text shown is also the pending value: SavePreferences compares it with the same string
    // to decide what to store. A value other than 1 shows as download.
    SetDlgItemTextA(dialog, IDC_PREF_INBOXMODE, MailString(inbox == 1 ? IDS_INBOXSERVER : IDS_INBOXDOWNLOAD));
}

void ChooseSendOption(HWND dialog, int option)
{
    // CheckRadioButton clears the other buttons in the id range, so the two ids must stay the ends
    // of one run that holds only this group.
    CheckRadioButton(dialog, IDC_PREF_VIASERVER, IDC_PREF_VIARELAY, option);
    bool relay = option == IDC_PREF_VIARELAY;
    // The return address belongs to the relay option only, so its field and label are greyed for
    // the other one.
    Enable(dialog, IDC_PREF_RETURNADDRESS, relay);
    Enable(dialog, IDC_PREF_RETURNLABEL, relay);
}

void NormaliseMinutes(HWND dialog)
{
    // Rewrites the field as the plain number it starts with: "15m" becomes "15", "007" becomes
    // "7", "-5" becomes "0". Text that is already in that form is left alone, which avoids a
    // needless change notification.
    std::string text = ItemText(dialog, IDC_PREF_CHECKMINUTE, 16);
    std::string number = std::to_string(MailLeadingMinutes(text.c_str()));
    if (number != text)
        SetDlgItemTextA(dialog, IDC_PREF_CHECKMINUTE, number.c_str());
}

void InitPreferences(HWND dialog)
{
    ShowInboxMode(dialog, MailSettingInt("MAIL", "inbox", 1));
    // The stored 0 means relay, and it is also the default; another number selects the server
    // option.
    ChooseSendOption(dialog, MailSettingInt("MAIL", "send_option", 0) == 0 ? IDC_PREF_VIARELAY : IDC_PREF_VIASERVER);
    // The console's address is only a fallback for display, but pressing OK with the relay option
    // on stores it as the mail client's own ReturnAddress.
    std::string address = MailSetting("SMTP", "ReturnAddress", kAddressLength + 1);
    if (address.empty())
        address = MailSetting("CONSOLE", "EmailAddress", kAddressLength + 1);
    // EM_LIMITTEXT restrains what the user enters, not text set by the program. The limit matches
    // the length SavePreferences reads back.
    SendDlgItemMessageA(dialog, IDC_PREF_RETURNADDRESS, EM_LIMITTEXT, kAddressLength, 0);
    SetDlgItemTextA(dialog, IDC_PREF_RETURNADDRESS, address.c_str());
    SetCheck(dialog, IDC_PREF_SAVESENT, MailSettingInt("MAIL", "save_to_sent_mail", 0) != 0);
    // A stored value out of range is pulled to the nearest limit, 10 to 32 and 5000 to 1000, so
    // that OK does not refuse a column the user never touched.
    int column = MailSettingInt("MAIL", "send_column", 80);
    column = column < kMinColumn ? kMinColumn : column > kMaxColumn ? kMaxColumn : column;
    SendDlgItemMessageA(dialog, IDC_PREF_SENDCOLUMN, EM_LIMITTEXT, 4, 0);
    SetDlgItemInt(dialog, IDC_PREF_SENDCOLUMN, column, FALSE);
    SendDlgItemMessageA(dialog, IDC_PREF_AUTOATTACH, EM_LIMITTEXT, kPathLength, 0);
    SetDlgItemTextA(dialog, IDC_PREF_AUTOATTACH, MailSetting("MAIL", "auto_attach", kPathLength + 1).c_str());
    // As with the address, an empty setting shows a fallback, here the console's data directory,
    // and OK then stores that path as savedir.
    std::string savedir = MailSetting("MAIL", "savedir", kPathLength + 1);
    if (savedir.empty())
        savedir = MailSetting("CONSOLE", "DataDirectory", kPathLength + 1);
    SendDlgItemMessageA(dialog, IDC_PREF_SAVEDIR, EM_LIMITTEXT, kPathLength, 0);
    SetDlgItemTextA(dialog, IDC_PREF_SAVEDIR, savedir.c_str());
    SendDlgItemMessageA(dialog, IDC_PREF_CHECKMINUTE, EM_LIMITTEXT, 4, 0);
    // The field's limit does not shorten text set from code, so the string is cut here: a stored
    // 12345 shows as 1234. A negative number is shown as it is until NormaliseMinutes turns it
    // into 0.
    std::string minutes = std::to_string(MailSettingInt("MAIL", "check_minute", 10));
    SetDlgItemTextA(dialog, IDC_PREF_CHECKMINUTE, minutes.substr(0, 4).c_str());
}

// False, with the field reset and the reason shown, for a wrap column out of range.
bool WrapColumnValid(HWND dialog)
{
    // `ok` tells a real number from a failed conversion, which also returns 0. An empty field
    // clears it and is refused.
    BOOL ok = FALSE;
    UINT column = GetDlgItemInt(dialog, IDC_PREF_SENDCOLUMN, &ok, FALSE);
    if (ok && column >= (UINT)kMinColumn && column <= (UINT)kMaxColumn)
        return true;
    HWND field = GetDlgItem(dialog, IDC_PREF_SENDCOLUMN);
    SetWindowTextA(field, "80");
    // WM_NEXTDLGCTL moves the focus through the dialog manager, which keeps the default button's
    // state right where a bare SetFocus would not. TRUE says that wParam is a window handle.
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)field, TRUE);
    // Selecting the whole text lets the next typed digit replace the 80.
    SendMessageA(field, EM_SETSEL, 0, -1);
    MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_BADWRAPCOLUMN, kMinColumn, kMaxColumn).c_str(), MB_OK | MB_ICONINFORMATION);
    return false;
}

// Call this only after WrapColumnValid has returned true: the wrap column is written here without
// another range check.
void SavePreferences(HWND dialog)
{
    std::string mode = ItemText(dialog, IDC_PREF_INBOXMODE, 255);
    // Only the download text stores 0. An empty or different text stores 1, the server mode.
    MailWriteSetting("MAIL", "inbox", lstrcmpiA(mode.c_str(), MailString(IDS_INBOXDOWNLOAD)) == 0 ? "0" : "1");
    // Written as ChooseSendOption's opposite: 0 for relay, 1 for server. With the server option
    // the greyed address is not written, so the stored one survives.
    bool relay = Checked(dialog, IDC_PREF_VIARELAY);
    MailWriteSetting("MAIL", "send_option", relay ? "0" : "1");
    if (relay)
        MailWriteSetting("SMTP", "ReturnAddress", ItemText(dialog, IDC_PREF_RETURNADDRESS, kAddressLength).c_str());
    MailWriteSetting("MAIL", "save_to_sent_mail", Checked(dialog, IDC_PREF_SAVESENT) ? "1" : "0");
    // As a number: "0072" is kept as 72.
    MailWriteSetting("MAIL", "send_column",
                     std::to_string(GetDlgItemInt(dialog, IDC_PREF_SENDCOLUMN, nullptr, FALSE)).c_str());
    MailWriteSetting("MAIL", "auto_attach", ItemText(dialog, IDC_PREF_AUTOATTACH, kPathLength).c_str());
    MailWriteSetting("MAIL", "savedir", ItemText(dialog, IDC_PREF_SAVEDIR, kPathLength).c_str());
    // OK pressed from the field itself comes before its focus is lost.
    NormaliseMinutes(dialog);
    MailWriteSetting("MAIL", "check_minute", ItemText(dialog, IDC_PREF_CHECKMINUTE, 4).c_str());
}

// ---- Header lines (142) ---------------------------------------------------------------

void EnableHeaderControls(HWND dialog)
{
    // OK is greyed only when the selection option is on and no name is selected. With All or None
    // the list does not matter and OK stays available.
    bool selection = Checked(dialog, IDC_HEADERS_SELECTION);
    Enable(dialog, IDC_HEADERS_LIST, selection);
    Enable(dialog, IDOK, !selection || SendDlgItemMessageA(dialog, IDC_HEADERS_LIST, LB_GETSELCOUNT, 0, 0) > 0);
}

bool InitHeaders(HWND dialog)
{
    const char* data;
    size_t size;
    if (!ModuleData(IDR_VIEWHEADERNAMES, &data, &size))
        return false;
    // The list must be filled before the stored names are looked up in it, and both the option and
    // the selection must be set before EnableHeaderControls reads them.
    HWND list = GetDlgItem(dialog, IDC_HEADERS_LIST);
    for (const std::string& name : MailResourceNames(data, size))
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    MailHeaderChoice choice = MailParseHeaderChoice(MailSetting("MAIL", "view_header_option", 256),
                                                    MailSetting("MAIL", "view_header", 256));
    int option = choice.mode == MAIL_HEADERS_ALL    ? IDC_HEADERS_ALL
                 : choice.mode == MAIL_HEADERS_NONE ? IDC_HEADERS_NONE
                                                    : IDC_HEADERS_SELECTION;
    CheckRadioButton(dialog, IDC_HEADERS_ALL, IDC_HEADERS_SELECTION, option);
    // Stored names are selected even when the option is All or None, so the earlier choice
    // reappears if the user switches to the selection option. A name that is not in the list is
    // passed over, and is dropped from the setting at the next OK.
    for (const std::string& name : choice.names) {
        // Starting at -1 searches the whole list. The match covers the full name but ignores case.
        LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str());
        if (at != LB_ERR)
            SendMessageA(list, LB_SETSEL, TRUE, at);
    }
    EnableHeaderControls(dialog);
    return true;
}

void SaveHeaders(HWND dialog)
{
    const char* option = Checked(dialog, IDC_HEADERS_ALL)    ? "All"
                         : Checked(dialog, IDC_HEADERS_NONE) ? "None"
                                                             : "Selection";
    MailWriteSetting("MAIL", "view_header_option", option);
    HWND list = GetDlgItem(dialog, IDC_HEADERS_LIST);
    // Selected names are stored whichever option is on, which is what lets InitHeaders restore
    // them later.
    std::string names;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL gives a positive value for a selected line, 0 for an unselected one and
        // LB_ERR, which is negative, on failure.
        if (SendMessageA(list, LB_GETSEL, i, 0) <= 0)
            continue;
        int length = (int)SendMessageA(list, LB_GETTEXTLEN, i, 0);
        if (length < 0)
            continue;
        // LB_GETTEXT also writes a NUL that LB_GETTEXTLEN does not count, so the buffer has one
        // byte more and the resize drops it again.
        std::string name(length + 1, '\0');
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)name.data());
        name.resize(length);
        // Each name is followed by a comma, the last one too: "Date,From,". MailParseHeaderChoice
        // adds no empty name for the final comma.
        names += name + ",";
    }
    MailWriteSetting("MAIL", "view_header", names.c_str());
    // The question about reloading makes sense only while a view window is open. By now the
    // settings are stored, so answering No affects only the windows already open.
    if (!MailFindChild(MAIL_VIEW_CLASS))
        return;
    if (MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_RELOADHEADERS), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The object lives until the function returns, so it covers the call below.
    MailBusyScope busy(100);
    MailSendToChildren(g_app.mdiClient, MAIL_VIEW_CLASS, MCM_RELOADHEADER, 0, 0);
}

} // namespace

// Blanks are not skipped: "+7" gives 7 and "15 min" gives 15, but a leading space gives 0. Null is
// treated as empty text.
int MailLeadingMinutes(const char* text)
{
    const char* p = text ? text : "";
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long n = 0;
    // Digits stop counting once the value passes 100000, which keeps a long string from
    // overflowing: the largest result is 1000009, and "1234567" stays at 123456. The cast is
    // needed because isdigit is undefined for negative character values.
    for (; std::isdigit((unsigned char)*p); ++p)
        n = n > 100000 ? n : n * 10 + (*p - '0');
    return negative ? 0 : (int)n;
}

// An empty option or "None" selects none, text that begins with "All" selects all, and other text
// means a selection. Case is ignored throughout. The names are parsed in all three modes.
MailHeaderChoice MailParseHeaderChoice(const std::string& option, const std::string& names)
{
    MailHeaderChoice choice{MAIL_HEADERS_SELECTION, {}};
    std::string opt = option.substr(0, 255);
    if (opt.empty() || lstrcmpiA(opt.c_str(), "None") == 0)
        choice.mode = MAIL_HEADERS_NONE;
    else if (opt.size() >= 3 && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, opt.c_str(), 3, "All", 3) == CSTR_EQUAL)
        choice.mode = MAIL_HEADERS_ALL;
    std::string list = names.substr(0, 255);
    size_t at = 0;
    // For "Date, From,," the pieces start at 0, 5 and 11. The first two give "Date" and "From",
    // the third is empty, and the loop ends at 12, the length of the text.
    while (at < list.size() && choice.names.size() < 16) {
        size_t comma = list.find(',', at);
        size_t end = comma == std::string::npos ? list.size() : comma;
        size_t start = list.find_first_not_of(" \t", at);
        // In a blank piece the search for a nonblank character lands on the comma itself, so start
        // equals end and nothing is added. Leading blanks are dropped, but trailing ones stay in
        // the name.
        if (start != std::string::npos && start < end)
            choice.names.push_back(list.substr(start, std::min<size_t>(end - start, 23)));
        at = end + 1;
    }
    // A selection without names becomes None, so callers that see MAIL_HEADERS_SELECTION have at
    // least one name.
    if (choice.names.empty() && choice.mode == MAIL_HEADERS_SELECTION)
        choice.mode = MAIL_HEADERS_NONE;
    return choice;
}

// Null data gives an empty list. The bytes of "Date", NUL, "From", NUL, NUL give two names, and
// what follows the empty name is not read.
std::vector<std::string> MailResourceNames(const char* data, size_t size)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (data && at < size) {
        // The search is bounded by the bytes left, so a last name without its NUL is still taken
        // whole; `at` then passes `size` and the loop ends.
        size_t length = strnlen(data + at, size - at);
        if (length == 0)
            break;
        names.emplace_back(data + at, length);
        at += length + 1;
    }
    return names;
}

int MailReplyMethodOption(int method)
{
    // The inverse of the calculation in REPLYOPTION: method 3 is the button two ids after the
    // first. It relies on the four buttons having consecutive ids.
    return method >= 1 && method <= 4 ? IDC_REPLY_FIRST + method - 1 : IDC_REPLY_FIRST;
}

INT_PTR CALLBACK CONFIRMATION(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Both questions are on by default, and any stored number but 0 checks the box.
        SetCheck(dialog, IDC_CONFIRM_DELETE, MailSettingInt("MAIL", "confirm_delete", 1) != 0);
        SetCheck(dialog, IDC_CONFIRM_REPLY, MailSettingInt("MAIL", "confirm_reply_method", 1) != 0);
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            MailWriteSetting("MAIL", "confirm_delete", Checked(dialog, IDC_CONFIRM_DELETE) ? "1" : "0");
            MailWriteSetting("MAIL", "confirm_reply_method", Checked(dialog, IDC_CONFIRM_REPLY) ? "1" : "0");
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

// Ends with the method number itself, so 0 is free to mean Cancel. Nothing is stored here.
INT_PTR CALLBACK REPLYOPTION(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckRadioButton(dialog, IDC_REPLY_FIRST, IDC_REPLY_LAST,
                         MailReplyMethodOption(MailSettingInt("MAIL", "replymethod", 1)));
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id >= IDC_REPLY_FIRST && id <= IDC_REPLY_LAST) {
            // Buttons may send other notifications under the same id. They are consumed here, but
            // only a click moves the mark.
            if (HIWORD(wParam) == BN_CLICKED)
                CheckRadioButton(dialog, IDC_REPLY_FIRST, IDC_REPLY_LAST, id);
            return TRUE;
        }
        switch (id) {
        case IDOK: {
            // Stays 1 when no button is checked, the same fallback as MailReplyMethodOption.
            // Otherwise the first id gives 1 and the third gives 3.
            int method = 1;
            for (int option = IDC_REPLY_FIRST; option <= IDC_REPLY_LAST; ++option)
                if (Checked(dialog, option))
                    method = option - (IDC_REPLY_FIRST - 1);
            EndDialog(dialog, method);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_REPLY_HELP:
            NLSWinHelp(dialog, g_mail.instance, HELP_CONTEXT, kReplyHelp);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

INT_PTR CALLBACK LOGINSETTING(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // Lengths without the NUL. The field limits, the setting reads and the buffers at OK all
    // derive from these two, so change them only here.
    const int hostLength = 80, userLength = 32;
    switch (message) {
    case WM_INITDIALOG: {
        std::string host = MailSetting("MAIL", "host", hostLength + 1);
        SendDlgItemMessageA(dialog, IDC_LOGINSET_HOST, CB_LIMITTEXT, hostLength, 0);
        SendDlgItemMessageA(dialog, IDC_LOGINSET_USER, EM_LIMITTEXT, userLength, 0);
        // When the host list cannot supply the field, the stored host is put there directly so
        // that it is still shown and kept on OK.
        if (!LoginFillHosts(dialog, host.c_str(), IDC_LOGINSET_HOST))
            SetDlgItemTextA(dialog, IDC_LOGINSET_HOST, host.c_str());
        SetDlgItemTextA(dialog, IDC_LOGINSET_USER, MailSetting("MAIL", "user", userLength + 1).c_str());
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            // Starting the buffers empty means a field that cannot be read is stored as empty text
            // rather than as stray bytes.
            char host[hostLength + 1] = "", user[userLength + 1] = "";
            GetDlgItemTextA(dialog, IDC_LOGINSET_HOST, host, sizeof host);
            GetDlgItemTextA(dialog, IDC_LOGINSET_USER, user, sizeof user);
            MailWriteSetting("MAIL", "host", host);
            MailWriteSetting("MAIL", "user", user);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int MailLoginSettingDialog(HWND owner)
{
    // Only OK ends the dialog with 1, so Cancel and a dialog that failed to open both give 0.
    return TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_LOGINSETTING), owner, LOGINSETTING) == 1;
}

int MailConfirmationDialog(HWND owner)
{
    return TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_CONFIRMATION), owner, CONFIRMATION) == 1;
}

int MailReplyMethodDialog(HWND owner)
{
    INT_PTR method = TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_REPLYOPTION), owner, REPLYOPTION);
    // Cancel or a failure leaves the stored method as it was.
    if (method < 1 || method > 4)
        return 0;
    MailWriteSetting("MAIL", "replymethod", std::to_string((int)method).c_str());
    return (int)method;
}

INT_PTR CALLBACK PREFERENCESOPTIONS(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitPreferences(dialog);
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PREF_VIASERVER:
        case IDC_PREF_VIARELAY:
            if (HIWORD(wParam) == BN_CLICKED)
                ChooseSendOption(dialog, LOWORD(wParam));
            return TRUE;
        case IDC_PREF_CHECKMINUTE:
            // The text is tidied when the user leaves the field, not while typing, so a half-typed
            // number is not changed under the cursor.
            if (HIWORD(wParam) == EN_KILLFOCUS)
                NormaliseMinutes(dialog);
            return TRUE;
        case IDC_PREF_INBOX: {
            // The inner dialog stores the inbox mode itself on its OK, so cancelling Preferences
            // afterwards does not undo it. The shown text must follow, because SavePreferences
            // writes the mode back from that text; -1 leaves it alone.
            int inbox = MailChooseInboxDialog(dialog);
            if (inbox == 0 || inbox == 1)
                ShowInboxMode(dialog, inbox);
            return TRUE;
        }
        case IDC_PREF_HELP:
            NLSWinHelp(dialog, g_mail.instance, HELP_CONTEXT, kPreferencesHelp);
            return TRUE;
        case IDOK:
            // The check comes before the first write, so a refused column keeps the dialog open
            // and leaves the settings unchanged.
            if (!WrapColumnValid(dialog))
                return TRUE;
            SavePreferences(dialog);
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

// Ends with the inbox value rather than a success flag. Since 0 is a valid choice here, Cancel has
// to be -1.
INT_PTR CALLBACK CHOOSEINBOX(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckRadioButton(dialog, IDC_INBOX_DOWNLOAD, IDC_INBOX_SERVER,
                         MailSettingInt("MAIL", "inbox", 1) == 1 ? IDC_INBOX_SERVER : IDC_INBOX_DOWNLOAD);
        SetDlgItemTextA(dialog, IDC_INBOX_DOWNLOADTEXT, ModuleText(IDR_INBOXDOWNLOADTEXT).c_str());
        SetDlgItemTextA(dialog, IDC_INBOX_SERVERTEXT, ModuleText(IDR_INBOXSERVERTEXT).c_str());
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_INBOX_DOWNLOAD:
        case IDC_INBOX_SERVER:
            // Each option heads a group of its own with its text.
            if (HIWORD(wParam) == BN_CLICKED)
                CheckRadioButton(dialog, IDC_INBOX_DOWNLOAD, IDC_INBOX_SERVER, LOWORD(wParam));
            return TRUE;
        case IDOK: {
            // Server is the result unless the download button is checked, in line with the default
            // of 1 used when reading.
            int inbox = Checked(dialog, IDC_INBOX_DOWNLOAD) ? 0 : 1;
            MailWriteSetting("MAIL", "inbox", inbox ? "1" : "0");
            EndDialog(dialog, inbox);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, -1);
            return TRUE;
        case IDC_INBOX_HELP:
            NLSWinHelp(dialog, g_mail.instance, HELP_CONTEXT, kInboxHelp);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK LISTSETTING(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        std::string detail = MailSetting("MAIL", "maillist_detail", 2);
        // Only a '0' clears a box: a missing character counts as shown, so an empty setting checks
        // both.
        SetCheck(dialog, IDC_LIST_DATE, detail.size() < 1 || detail[0] != '0');
        SetCheck(dialog, IDC_LIST_SIZE, detail.size() < 2 || detail[1] != '0');
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            bool date = Checked(dialog, IDC_LIST_DATE), size = Checked(dialog, IDC_LIST_SIZE);
            // The mailbox window may not exist. The columns are then not touched and the choice is
            // only stored.
            if (HWND header = g_mail.mailbox ? GetDlgItem(g_mail.mailbox, IDC_MAILBOX_HEADER) : nullptr) {
                SendMessageA(header, CHM_SETVISIBLE, 1, date);
                SendMessageA(header, CHM_SETVISIBLE, 2, size);
            }
            // The date digit comes first and the size digit second: date on and size off gives
            // "10".
            MailWriteSetting("MAIL", "maillist_detail", std::string{date ? '1' : '0', size ? '1' : '0'}.c_str());
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK VIEWHEADEROPTION(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    // If the names cannot be loaded the dialog ends with -1 before it appears, and
    // MailViewHeaderDialog passes that on.
    case WM_INITDIALOG:
        // Placed where its template says, not centred.
        if (!InitHeaders(dialog))
            EndDialog(dialog, -1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_HEADERS_ALL:
        case IDC_HEADERS_NONE:
        case IDC_HEADERS_SELECTION:
            if (HIWORD(wParam) == BN_CLICKED) {
                CheckRadioButton(dialog, IDC_HEADERS_ALL, IDC_HEADERS_SELECTION, LOWORD(wParam));
                EnableHeaderControls(dialog);
            }
            return TRUE;
        case IDC_HEADERS_LIST:
            // The list can be used only while the selection option is on, so the count alone
            // decides whether OK is available.
            if (HIWORD(wParam) == LBN_SELCHANGE)
                Enable(dialog, IDOK, SendDlgItemMessageA(dialog, IDC_HEADERS_LIST, LB_GETSELCOUNT, 0, 0) > 0);
            return TRUE;
        case IDC_HEADERS_HELP:
            NLSWinHelp(dialog, g_mail.instance, HELP_CONTEXT, kHeadersHelp);
            return TRUE;
        case IDOK:
            // Enter reaches OK even while it is greyed.
            if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)))
                return TRUE;
            SaveHeaders(dialog);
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

int MailPreferencesDialog(HWND owner)
{
    return TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_PREFERENCES), owner, PREFERENCESOPTIONS) == 1;
}

int MailChooseInboxDialog(HWND owner)
{
    INT_PTR inbox = TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_CHOOSEINBOX), owner, CHOOSEINBOX);
    // A dialog that fails to open may return something other than 0 or 1. That is reported as
    // Cancel, so callers can take 0 and 1 as values that were stored.
    return inbox == 0 || inbox == 1 ? (int)inbox : -1;
}

int MailListSettingDialog(HWND owner)
{
    return TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_LISTSETTING), owner, LISTSETTING) == 1;
}

int MailViewHeaderDialog(HWND owner)
{
    const char* data;
    size_t size;
    // Checks for the names before opening a dialog that would be useless without them. The pointer
    // is not used further, since InitHeaders fetches the data again.
    if (!ModuleData(IDR_VIEWHEADERNAMES, &data, &size))
        return -1;
    INT_PTR result = TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_VIEWHEADERS), owner, VIEWHEADEROPTION);
    // Keeps -1 apart from Cancel so the caller can tell that the names were missing; results other
    // than 1 and -1 count as Cancel.
    return result == 1 ? 1 : result == -1 ? -1 : 0;
}

// The log-on dialog (template 102) and the stored password.
#include "mailapp.h"

#include "hostsfile.h"
#include "scramble.h"
#include "trellis.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The stored text the settings reader takes back whole.
const size_t kStoredMax = 50;

// Each holds the last result of PasswordScramble or PasswordUnscramble; callers get the pointer
// itself and must not free it.
char* g_scrambled;
char* g_plain;

// Replaces the buffer's content, wiping the old text before its memory is freed. Pointers returned
// earlier for the same buffer are dead after this, and null comes back when memory runs out.
LPCSTR Keep(char*& buffer, const std::string& text)
{
    if (buffer) {
        SecureZeroMemory(buffer, std::strlen(buffer));
        std::free(buffer);
    }
    buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// The extra character is room for the NUL that GetDlgItemTextA writes; its return value leaves it
// out, so the resize cuts the string to the real text. An empty or absent control gives an empty
// string.
std::string Text(HWND dialog, int id, int length)
{
    std::string text((size_t)length + 1, '\0');
    int n = GetDlgItemTextA(dialog, id, text.data(), length + 1);
    text.resize(n > 0 ? (size_t)n : 0);
    return text;
}

bool Ticked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Reads the fields afresh on each call, so any change notice can use it without passing what
// changed.
void UpdateOk(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK),
                 LoginOkAllowed(Text(dialog, IDC_LOGIN_HOST, LOGIN_HOST_LENGTH).c_str(),
                                Text(dialog, IDC_LOGIN_USER, LOGIN_USER_LENGTH).c_str(),
                                Text(dialog, IDC_LOGIN_PASSWORD, LOGIN_PASSWORD_LENGTH).c_str(),
                                Ticked(dialog, IDC_LOGIN_OFFLINE)));
}

void LoginInitDialog(HWND dialog, LOGINREC* logon)
{
    SendDlgItemMessageA(dialog, IDC_LOGIN_HOST, CB_LIMITTEXT, LOGIN_HOST_LENGTH, 0);
    SendDlgItemMessageA(dialog, IDC_LOGIN_USER, EM_LIMITTEXT, LOGIN_USER_LENGTH, 0);
    SendDlgItemMessageA(dialog, IDC_LOGIN_PASSWORD, EM_LIMITTEXT, LOGIN_PASSWORD_LENGTH, 0);
    // LoginFillHosts returns 0 when the host is not in the list, and the name then goes in as
    // typed text.
    if (!LoginFillHosts(dialog, logon->host, IDC_LOGIN_HOST))
        SetDlgItemTextA(dialog, IDC_LOGIN_HOST, logon->host);
    SetDlgItemTextA(dialog, IDC_LOGIN_USER, logon->user);
    if (MailSettingInt("MAIL", "remember_password", 0) != 0) {
        SetDlgItemTextA(dialog, IDC_LOGIN_PASSWORD, logon->password);
        SendDlgItemMessageA(dialog, IDC_LOGIN_REMEMBER, BM_SETCHECK, BST_CHECKED, 0);
    }
    HWND ok = GetDlgItem(dialog, IDOK);
    // Decided after the texts are in, since setting an edit field sends EN_CHANGE and so may
    // already have run UpdateOk.
    EnableWindow(ok, FALSE);
    HWND focus;
    if (!logon->host[0]) {
        focus = GetDlgItem(dialog, IDC_LOGIN_HOST);
    } else if (logon->user[0] && Text(dialog, IDC_LOGIN_PASSWORD, LOGIN_PASSWORD_LENGTH)[0]) {
        EnableWindow(ok, TRUE);
        focus = ok;
    } else {
        // Focus goes to the first field still empty: host, then user, then password, or to OK when
        // all are there.
        focus = GetDlgItem(dialog, logon->user[0] ? IDC_LOGIN_PASSWORD : IDC_LOGIN_USER);
    }
    SetFocus(focus);
}

void LoginOk(HWND dialog, LOGINREC* logon)
{
    StoreCopy(logon->host, LOGIN_HOST_LENGTH + 1, Text(dialog, IDC_LOGIN_HOST, LOGIN_HOST_LENGTH).c_str());
    StoreCopy(logon->user, LOGIN_USER_LENGTH + 1, Text(dialog, IDC_LOGIN_USER, LOGIN_USER_LENGTH).c_str());
    std::string password = Text(dialog, IDC_LOGIN_PASSWORD, LOGIN_PASSWORD_LENGTH);
    // The caller's record keeps the password for the log-on; the wipe at the end clears only the
    // local copy.
    StoreCopy(logon->password, LOGIN_PASSWORD_LENGTH + 1, password.c_str());
    g_app.onlineRequest = Ticked(dialog, IDC_LOGIN_OFFLINE) ? 0 : 1;
    bool remember = Ticked(dialog, IDC_LOGIN_REMEMBER);
    MailWriteSetting("MAIL", "remember_password", remember ? "1" : "0");
    // PasswordScramble returns null for a password it cannot store, and the setting is then not
    // written.
    if (remember)
        if (LPCSTR text = PasswordScramble(password.c_str()))
            MailWriteSetting("MAIL", "password", text);
    SecureZeroMemory(password.data(), password.size());
}

} // namespace

bool LoginOkAllowed(const char* host, const char* user, const char* password, bool offline)
{
    // Working offline excuses only the host; user and password are needed in both cases.
    return user && *user && password && *password && ((host && *host) || offline);
}

// Returns 1 only if the host was found and selected. A 0 does not mean an empty list: the names
// may have been added although the host is missing or not among them.
int LoginFillHosts(HWND dialog, LPCSTR host, int comboId)
{
    UINT count = 0;
    HGLOBAL block = ReadHostsFile(&count, HostsLayoutMail, "QORWIN.INI");
    if (!block)
        return 0;
    HWND combo = GetDlgItem(dialog, comboId);
    if (const auto* entries = static_cast<const HostsFileEntryMail*>(GlobalLock(block))) {
        SendMessageA(combo, WM_SETREDRAW, FALSE, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[sizeof entries[i].name];
            // Always terminates the copy, cutting a name that fills its field.
            lstrcpynA(name, entries[i].name, sizeof name);
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
        }
        SendMessageA(combo, WM_SETREDRAW, TRUE, 0);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    if (!host || !*host)
        return 0;
    // CB_SELECTSTRING takes a prefix; only the whole name counts as listed.
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)host);
    if (at == CB_ERR)
        return 0;
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)at, 0);
    return 1;
}

INT_PTR CALLBACK MAIL_LOGIN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* logon = reinterpret_cast<LOGINREC*>(lParam);
        // Kept for the later WM_COMMAND messages, which do not carry it; the record must live
        // until the dialog ends.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        MailCentreWindow(dialog, GetDesktopWindow());
        LoginInitDialog(dialog, logon);
        if (!g_app.offlineAllowed)
            EnableWindow(GetDlgItem(dialog, IDC_LOGIN_OFFLINE), FALSE);
        // FALSE leaves the focus where LoginInitDialog put it; TRUE would let the dialog manager
        // set its own.
        return FALSE;
    }
    case WM_COMMAND: {
        auto* logon = reinterpret_cast<LOGINREC*>(GetWindowLongPtrA(dialog, DWLP_USER));
        UINT id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_LOGIN_HOST:
            if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
                // The edit field shows the chosen name only after this notice.
                if (code == CBN_SELCHANGE)
                    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_USER, EN_CHANGE), 0);
                UpdateOk(dialog);
            }
            return TRUE;
        case IDC_LOGIN_USER:
        case IDC_LOGIN_PASSWORD:
            if (code == EN_CHANGE)
                UpdateOk(dialog);
            return TRUE;
        case IDC_LOGIN_OFFLINE:
            UpdateOk(dialog);
            return TRUE;
        case IDOK:
            // The command can arrive without a click on the button, so an incomplete form is
            // stopped here as well.
            if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)))
                return TRUE;
            LoginOk(dialog, logon);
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

// What the record already holds wins; settings fill only the empty fields. These values remain in
// the record even when the user cancels.
int LoginPrompt(HWND owner, int offlineAllowed, LOGINREC* logon)
{
    if (!logon->host[0])
        StoreCopy(logon->host, LOGIN_HOST_LENGTH + 1, MailSetting("MAIL", "host", LOGIN_HOST_LENGTH).c_str());
    if (!logon->user[0])
        StoreCopy(logon->user, LOGIN_USER_LENGTH + 1, MailSetting("MAIL", "user", LOGIN_USER_LENGTH).c_str());
    if (!logon->password[0]) {
        std::string stored = MailSetting("MAIL", "password", (int)kStoredMax);
        // A stored text that cannot be turned back leaves the password empty, and the user has to
        // type it.
        if (LPCSTR plain = PasswordUnscramble(stored.c_str()))
            StoreCopy(logon->password, LOGIN_PASSWORD_LENGTH + 1, plain);
    }
    // Set before the dialog opens, because WM_INITDIALOG reads it.
    g_app.offlineAllowed = offlineAllowed != 0;
    INT_PTR r = TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_LOGIN), owner, MAIL_LOGIN, (LPARAM)logon);
    // A dialog that could not be created also counts as cancelled.
    return r == 1 ? 1 : 0;
}

LPCSTR PasswordScramble(LPCSTR password)
{
    size_t n = password ? std::strlen(password) : 0;
    // Refuses an empty password and one whose scrambled form would exceed what LoginPrompt reads
    // back, since a cut text could not be restored.
    if (n == 0 || n > LOGIN_PASSWORD_LENGTH || ScrambledLength(n) > kStoredMax)
        return nullptr;
    return Keep(g_scrambled, ScrambleText(password));
}

LPCSTR PasswordUnscramble(LPCSTR scrambled)
{
    std::string plain;
    // The length is checked again after unscrambling, so the result fits the record's password
    // field.
    if (!scrambled || std::strlen(scrambled) > kStoredMax || !UnscrambleText(scrambled, &plain)
        || plain.size() > LOGIN_PASSWORD_LENGTH)
        return nullptr;
    LPCSTR kept = Keep(g_plain, plain);
    SecureZeroMemory(plain.data(), plain.size());
    return kept;
}

void PasswordFreeBuffers()
{
    // Storing an empty string makes Keep wipe the old text first; the small buffers it leaves are
    // freed below. The null pointers let both functions be used again.
    Keep(g_scrambled, std::string());
    Keep(g_plain, std::string());
    std::free(g_scrambled);
    std::free(g_plain);
    g_scrambled = g_plain = nullptr;
}

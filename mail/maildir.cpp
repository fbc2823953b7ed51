// Settling the mail directory (the old-style file dialog of template 135
// made into a directory chooser) and the new-mail notice (template 113).
#include "mailapp.h"

#include "trellis.h"

#include <commdlg.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Posted rather than called directly, so that the dialog first finishes the change that updates
// its directory text.
const UINT kSyncName = WM_APP + 1;  // copy the directory text into the name
const int kPathMax = 260;

// These two carry the choice out of the hook to StoreChooseDirectory, which clears them before
// each dialog.
std::string g_chosen;
bool g_chosenOk;

// A plain file of that name counts as no directory.
bool IsDirectory(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void SyncName(HWND dialog)
{
    char text[kPathMax + 1];
    GetDlgItemTextA(dialog, IDC_DIR_TEXT, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_DIR_NAME, text);
}

} // namespace

// Creates each missing level in turn and returns 0, or the id of the message to show. On
// IDS_BADDRIVE failed holds just the drive letter, otherwise a path. Levels made before a failure
// are left in place.
int MailMakeDirectory(const std::string& path, std::string* failed)
{
    std::string built;
    size_t i = 0;
    if (path.size() >= 2 && std::isalpha((unsigned char)path[0]) && path[1] == ':') {
        char root[4] = {path[0], ':', '\\', '\0'};
        UINT type = GetDriveTypeA(root);
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) {
            if (failed)
                *failed = std::string(1, path[0]);
            return IDS_BADDRIVE;
        }
        built = path.substr(0, 2);
        i = 2;
    }
    if (i < path.size() && (path[i] == '\\' || path[i] == '/')) {
        built += '\\';
        ++i;
    }
    while (i < path.size()) {
        size_t end = path.find_first_of("\\/", i);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(i, end - i);
        i = end + 1;
        if (part.empty())
            continue;
        // A drive or a wildcard inside the path names no directory.
        if (part.find_first_of(":*?\"<>|") != std::string::npos) {
            if (failed)
                *failed = path;
            return IDS_CANTMAKEDIRECTORY;
        }
        // No separator is added after a bare drive colon, so C:a stays relative to that drive's
        // current directory.
        if (!built.empty() && built.back() != '\\' && built.back() != ':')
            built += '\\';
        built += part;
        if (IsDirectory(built))
            continue;
        // The second test accepts a directory that came into being between the first check and the
        // attempt to create it.
        if (!CreateDirectoryA(built.c_str(), nullptr) && !IsDirectory(built)) {
            if (failed)
                *failed = built;
            return IDS_CANTMAKEDIRECTORY;
        }
    }
    return 0;
}

// TRUE keeps a message from the dialog's own handling and FALSE lets it through, so the list and
// drive cases return FALSE where the dialog has to change directory itself.
UINT_PTR CALLBACK StoreDirectoryHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        MailCentreWindow(dialog, GetDesktopWindow());
        SendDlgItemMessageA(dialog, IDC_DIR_NAME, EM_LIMITTEXT, kPathMax, 0);
        PostMessageA(dialog, kSyncName, 0, 0);
        return TRUE;
    case kSyncName:
        SyncName(dialog);
        return TRUE;
    case WM_COMMAND: {
        UINT id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_DIR_LIST:
            if (code == LBN_SELCHANGE) {
                // One click opens the directory, as a double click would.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_DIR_LIST, LBN_DBLCLK), lParam);
                // Queued behind the double click, so the name is copied after the directory has
                // been opened.
                PostMessageA(dialog, kSyncName, 0, 0);
                return TRUE;
            }
            if (code == LBN_DBLCLK)
                PostMessageA(dialog, kSyncName, 0, 0);
            return FALSE;
        case IDC_DIR_DRIVES:
            if (code == CBN_SELCHANGE || code == CBN_CLOSEUP)
                PostMessageA(dialog, kSyncName, 0, 0);
            return FALSE;
        // Swallowed, so the file list and type controls have no effect in a directory chooser.
        case IDC_DIR_FILES:
        case IDC_DIR_TYPES:
            return TRUE;
        case IDOK: {
            char text[kPathMax + 1];
            GetDlgItemTextA(dialog, IDC_DIR_NAME, text, sizeof text);
            // An empty name leaves the dialog open and records nothing.
            if (text[0]) {
                g_chosen = text;
                g_chosenOk = true;
                // The dialog's own OK would look for a file: end it here.
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return TRUE;
        }
        }
        break;
    }
    }
    return FALSE;
}

// Returns 1 with g_mail.directory filled, or 0 after telling the user why not. A configured
// directory that exists is taken at once, without the dialog.
int StoreChooseDirectory(HWND owner)
{
    std::string configured = MailSetting("MAIL", "folder_path", kPathMax);
    if (!configured.empty() && IsDirectory(configured)) {
        StoreCopy(g_mail.directory, sizeof g_mail.directory, configured.c_str());
        return 1;
    }
    std::string proposal = configured;
    if (proposal.empty())
        proposal = MailSetting("CONSOLE", "DataDirectory", kPathMax) + "\\MAIL";
    char file[kPathMax + 1] = "";
    // With nothing configured, the default under DataDirectory is used as a starting point only if
    // it exists; otherwise initial is empty and the dialog picks its own.
    std::string initial = IsDirectory(proposal) ? proposal : configured;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = g_app.module;
    ofn.lpstrFilter = "*.*\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.lpstrTitle = MailString(IDS_CHOOSEDIRECTORY);
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn.lpfnHook = StoreDirectoryHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_DIRECTORY);
    g_chosen.clear();
    g_chosenOk = false;
    // The result is ignored because the hook ends an accepted choice through IDCANCEL; g_chosenOk
    // is what tells the two apart.
    GetOpenFileNameA(&ofn);
    if (!g_chosenOk) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_NODIRECTORY), MB_ICONSTOP);
        return 0;
    }
    std::string chosen = g_chosen;
    if (!IsDirectory(chosen)) {
        std::string failed;
        int id = MailMakeDirectory(chosen, &failed);
        if (id == IDS_BADDRIVE) {
            // This message takes a single character, the drive letter, while the one below takes a
            // string.
            MailBox(MAIL_OWNER_FRAME, MailFormat(id, failed[0]).c_str(), MB_ICONSTOP);
            return 0;
        }
        if (id) {
            MailBox(MAIL_OWNER_FRAME, MailFormat(id, failed.c_str()).c_str(), MB_ICONSTOP);
            return 0;
        }
    }
    // Saved only once the directory is known to exist, so a failed attempt leaves the old setting
    // alone.
    MailWriteSetting("MAIL", "folder_path", chosen.c_str());
    StoreCopy(g_mail.directory, sizeof g_mail.directory, chosen.c_str());
    return 1;
}

// ---- The new-mail notice -----------------------------------------------------------------------

INT_PTR CALLBACK NEWMAIL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        MailCentreWindow(dialog, GetDesktopWindow());
        HICON icon = LoadIconA(g_app.module, MAKEINTRESOURCEA(IDI_FRAME));
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)icon);
        SendDlgItemMessageA(dialog, IDC_NEWMAIL_ICON, STM_SETICON, (WPARAM)icon, 0);
        // The notice closes by itself after two seconds unless a command or a click on it comes
        // first.
        SetTimer(dialog, MAIL_NOTICE_TIMER, 2000, nullptr);
        return TRUE;
    }
    case WM_COMMAND:
    case WM_TIMER:
    case WM_LBUTTONDOWN: {
        // Stopped before the dialog ends, so no further tick is raised for a notice already
        // closing.
        KillTimer(dialog, MAIL_NOTICE_TIMER);
        EndDialog(dialog, 1);
        if (HICON icon = (HICON)GetWindowLongPtrA(dialog, DWLP_USER))
            DestroyIcon(icon);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return TRUE;
    }
    }
    return FALSE;
}

void MailNewMailNotice(HWND owner)
{
    TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_NEWMAIL), owner, NEWMAIL);
}

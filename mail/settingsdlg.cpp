// The settings dialogs of the frame's Options menu and the reply-method
// question: each reads its keys of [MAIL] at WM_INITDIALOG and writes them
// back only on OK.
#include "settingsdlg.h"

#include "mailapp.h"
#include "mailres.h"
#include "mailstate.h"
#include "support.h"
#include "trellis.h"

#include <string>

namespace {

const int kReplyHelp = 49197;

void SetCheck(HWND dialog, int id, bool on)
{
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Checked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

int MailReplyMethodOption(int method)
{
    return method >= 1 && method <= 4 ? IDC_REPLY_FIRST + method - 1 : IDC_REPLY_FIRST;
}

INT_PTR CALLBACK CONFIRMATION(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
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
            if (HIWORD(wParam) == BN_CLICKED)
                CheckRadioButton(dialog, IDC_REPLY_FIRST, IDC_REPLY_LAST, id);
            return TRUE;
        }
        switch (id) {
        case IDOK: {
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
    const int hostLength = 80, userLength = 32;
    switch (message) {
    case WM_INITDIALOG: {
        std::string host = MailSetting("MAIL", "host", hostLength + 1);
        SendDlgItemMessageA(dialog, IDC_LOGINSET_HOST, CB_LIMITTEXT, hostLength, 0);
        SendDlgItemMessageA(dialog, IDC_LOGINSET_USER, EM_LIMITTEXT, userLength, 0);
        if (!LoginFillHosts(dialog, host.c_str(), IDC_LOGINSET_HOST))
            SetDlgItemTextA(dialog, IDC_LOGINSET_HOST, host.c_str());
        SetDlgItemTextA(dialog, IDC_LOGINSET_USER, MailSetting("MAIL", "user", userLength + 1).c_str());
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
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
    return TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_LOGINSETTING), owner, LOGINSETTING) == 1;
}

int MailConfirmationDialog(HWND owner)
{
    return TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_CONFIRMATION), owner, CONFIRMATION) == 1;
}

int MailReplyMethodDialog(HWND owner)
{
    INT_PTR method = TLDIALOGBOX(g_app.module, MAKEINTRESOURCEA(IDD_REPLYOPTION), owner, REPLYOPTION);
    if (method < 1 || method > 4)
        return 0;
    MailWriteSetting("MAIL", "replymethod", std::to_string((int)method).c_str());
    return (int)method;
}

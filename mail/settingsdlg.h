// The mail client's settings dialogs and the reply-method question.
#pragma once

#include <windows.h>

INT_PTR CALLBACK CONFIRMATION(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LOGINSETTING(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK REPLYOPTION(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The option button that stands for a stored reply method (1 to 4; any
// other value falls back to method 1).
int MailReplyMethodOption(int method);
// Dialog 114, the stored server and user: 1 OK, 0 Cancel.
int MailLoginSettingDialog(HWND owner);
// Dialog 108: 1 OK, 0 Cancel.
int MailConfirmationDialog(HWND owner);
// Dialog 104: the chosen method 1 to 4, also written to replymethod; 0 Cancel.
int MailReplyMethodDialog(HWND owner);

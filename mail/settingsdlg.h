// The mail client's settings dialogs and the reply-method question.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

INT_PTR CALLBACK PREFERENCESOPTIONS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CHOOSEINBOX(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LISTSETTING(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VIEWHEADEROPTION(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog 140: 1 OK, 0 Cancel.
int MailPreferencesDialog(HWND owner);
// Dialog 141: the inbox value written (0 download, 1 server), -1 Cancel.
int MailChooseInboxDialog(HWND owner);
// Dialog 115: 1 OK, 0 Cancel.
int MailListSettingDialog(HWND owner);
// Dialog 142: 1 OK, 0 Cancel, -1 when the module has no list of names.
int MailViewHeaderDialog(HWND owner);

// The number a check-interval text begins with: 0 when none, and for a
// negative one.
int MailLeadingMinutes(const char* text);
// [MAIL] view_header_option and view_header as dialog 142 reads them.
enum MailHeaderMode { MAIL_HEADERS_ALL, MAIL_HEADERS_NONE, MAIL_HEADERS_SELECTION };
struct MailHeaderChoice {
    MailHeaderMode mode;
    std::vector<std::string> names;  // at most 16, each at most 23 characters
};
MailHeaderChoice MailParseHeaderChoice(const std::string& option, const std::string& names);
// The NUL-ended names of a list resource, up to its empty name or its end.
std::vector<std::string> MailResourceNames(const char* data, size_t size);

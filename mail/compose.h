// The compose window: its rules without windows (here and in
// composecore.cpp) and the entry the frame's commands use.
#ifndef QOR_MAIL_COMPOSE_H
#define QOR_MAIL_COMPOSE_H

#include <windows.h>

#include "mailapi.h"

#include <string>

#define MCM_SETUP 1028
#define MCM_FIND 1029

// Reply methods (wParam of MCM_SETUP).
#define COMPOSE_NEW 0
#define COMPOSE_REPLY 1
#define COMPOSE_REPLY_ALL 2
#define COMPOSE_REPLY_QUOTE 3
#define COMPOSE_REPLY_ALL_QUOTE 4
#define COMPOSE_FORWARD 5

// Recipient fields hold at most this many characters.
#define COMPOSE_FIELD_MAX 32000
// An included message never grows past this many characters.
#define COMPOSE_INCLUDE_MAX 31995

// Opens a compose window titled with string titleId and sets it up with the
// reply method (0 new message, 1 to 5 the reply and forward methods) on the
// message record (null for a new message). Null when no window opened. The
// frame's new, reply and forward commands all come through here.
HWND MailOpenCompose(HWND frame, int titleId, int method, MAILMSG* msg);

// The fields a reply method fills in from its source message.
struct ComposeFields {
    std::string to, cc, subject;
    bool includeBody = false;    // the included message goes into the body
    bool takeAttachments = false;
    bool canSend = true;         // false: a reply found neither Reply-To nor From
};
void MailComposeFields(int method, const MAILMSG* source, ComposeFields* out);

// "Re:", the subject unchanged when it already starts with "RE:" in any
// case, else "Re: " and the subject.
std::string MailReplySubject(const char* subject);

// Columns the body is wrapped at when sent: send_column + 1, 81 below 32.
int MailComposeWrapColumns(int sendColumn);

// True when every '<' of the field has its '>' (by count).
bool MailAnglesBalanced(const char* field);

// The included message of a reply or forward; `cut` is set when the body
// had to be cut to stay within COMPOSE_INCLUDE_MAX: whole text blocks while
// they fit, then the whole lines of the next one that fit.
std::string MailBuildIncludedMessage(const char* header, const MAILMSG* source, bool* cut);

// Addresses from the address book joined for the end of `field`: the text
// to insert, and 0, 1244 (the field is already full) or 1248 (room ran out
// before the last entry; what fitted is still returned).
int MailJoinAddresses(const std::string& field, const STRLIST* entries, std::string* insert);

// The header edits and the body, in the order Tab and Down go through.
#define IDC_COMPOSE_TO 13111
#define IDC_COMPOSE_SUBJECT 13112
#define IDC_COMPOSE_CC 13113
#define IDC_COMPOSE_BCC 13114
#define IDC_COMPOSE_BODY 1002
// The control Up (or Shift+Tab) or Down (or Tab) leads to from `id`; 0 for
// none (Up from To, Down from the body).
int MailComposeNextField(int id, bool up);

// MCM_FIND over a control's text: the case-sensitive position of `find` at
// or after `from`, or -1.
int MailComposeFindText(const char* text, int from, const char* find);

// A recipient field as it goes into the message: each line break (with
// the blanks around it) separates addresses like ", ".
std::string MailFieldAddresses(const std::string& field);
// The body copied with its soft line breaks: each "\r\r\n" becomes CR LF.
std::string MailHardenSoftBreaks(const std::string& body);
// Text of a file for the body edit: NULs become blanks, lone CRs and LFs
// become CR LF.
std::string MailTextForEdit(const char* data, size_t length);

// The compose window and its parts.
#define MAIL_BODYEDIT_CLASS "MULEDITEX"
#define COMPOSE_ID_TOOLBAR 100
#define COMPOSE_ID_ATTACH 1003
// Window words, pointer-sized slots in the old order.
enum ComposeWord {
    COMPOSE_FOCUS = 0,      // the control that last got the focus
    COMPOSE_FILECOUNT = 1,  // files taken over from a forwarded message
    COMPOSE_FILES = 2,      // their ATTACHENTRY array
    COMPOSE_HEADER = 3,     // the header dialog
    COMPOSE_OPTIONS = 4,    // bit 0: ask for a return receipt
    COMPOSE_WORDS = 5,
};
LRESULT CALLBACK COMPOSEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK COMPOSEHEADERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EDITEXWNDPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SENDINGOPTION(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int MailRegisterBodyEdit();
HWND MailCreateComposeToolbar(HWND window);
// The header dialog's height for the edits as they stand (bottom of Bcc + 8).
int MailLayoutComposeHeader(HWND header, int width);
// The body's width in pixels for wrapping: send_column + 1 average characters.
int MailComposeWrapWidth(HWND body);
int MailComposeSetup(HWND window, int method, MAILMSG* msg);
int MailComposeSend(HWND window);
// Dialog 143 on the options: the chosen bits, -1 for Cancel.
int MailSendingOptions(HWND owner, int options);
// Reply (1007) and forward (1006) from the mailbox or a view window.
void MailReplyCommand(HWND frame, UINT command);

#endif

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
// had to be cut at whole text blocks to stay within COMPOSE_INCLUDE_MAX.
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

#endif

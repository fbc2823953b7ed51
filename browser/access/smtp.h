// Mail sending over SMTP and the "mailto" protocol: a compose window
// addressed to the recipient, or the pending form mailed to it once the user
// has said Yes to the recipient.
#pragma once
#include "loadmgr.h"

#include <cstdint>
#include <string>

// The compose window's sender function: local host name, sender, recipient
// (or newsgroups), subject, body, copy-to (or keywords), content type,
// references and an error buffer. Negative: not sent, the buffer says why.
typedef int16_t (*ComposeSender)(LPCSTR localHost, LPCSTR sender, LPCSTR recipient, LPCSTR subject, LPCSTR body,
                                 LPCSTR copyTo, LPCSTR contentType, LPCSTR references, char* errorText);

// What this module needs from outside the library; an empty slot does the
// least harmful thing (no compose window, no pending form).
struct MailHooks {
    // A compose window in mail mode owned by the main frame, with this sender
    // function and recipient, created and shown.
    void (*openCompose)(ComposeSender sender, LPCSTR recipient);
    // 1 with the encoded data and its content type when a form submission is
    // pending for this load (either may be null), else 0.
    int (*pendingForm)(LPCSTR* data, LPCSTR* contentType);
};
void Mail_setHooks(const MailHooks* hooks);  // null: every slot empty

enum {
    SMTP_PORT = 25,
    SMTP_LINE_SIZE = 256,   // a reply line is kept up to 255 bytes
    SMTP_ERROR_LENGTH = 128,  // longest explanation written to the error text
    SMTP_SERVER_LENGTH = 63,
    MAIL_ADDRESS_LENGTH = 255,
    MAIL_FORM_REFUSED = -14,
    MAIL_BAD_ADDRESS = -26,
};

// 0 when the server accepted the message, else -1 with the reason in
// `errorText` (when given: at least SMTP_ERROR_LENGTH + 1 bytes).
int16_t Smtp_sendMessage(LPCSTR localHost, LPCSTR sender, LPCSTR recipient, LPCSTR subject, LPCSTR body,
                         LPCSTR copyTo, LPCSTR contentType, LPCSTR references, char* errorText);

// The date of a message's "Date:" field in the standard form, such as
// "Sat, 26 Dec 2026 13:55:06 +0100": a local time and its offset from UTC.
std::string Smtp_date(const SYSTEMTIME& local, int offsetMinutes);
std::string Smtp_dateNow();  // now, in the zone of this machine

// The bare address of a mailto recipient text ("Name <a@b>", "a@b (Name)"...).
std::string Mailto_recipient(LPCSTR text);

int16_t Mailto_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                    LPCSTR forcedName);

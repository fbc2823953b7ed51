// What the mail libraries do with message text, without a socket or a
// window: header fields, encoded words, dates, address lists, line ends, the
// listing line of a message, and the composing of outgoing mail from a
// record or from a stored message.
#pragma once
#include "mailapi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mail {

extern const char kBeginMarker[]; // "<---- Begin Attached File ---->"
extern const char kEndMarker[];   // "<---- End Attached File ---->"
extern const char kMailer[];      // the X-Mailer line of composed mail

// ---- Lines ------------------------------------------------------------------

// Appends `n` bytes to `out` with every line end (CR LF, LF, a lone CR, or
// CRs before an LF as the edit control's soft breaks leave them) made CR LF.
void AppendCrLf(std::string& out, const char* p, size_t n);
// The SMTP / POP3 data form of CR LF text: a line beginning with '.' gets a
// second one. `lineStart` carries the state from one piece to the next.
void AppendDotStuffed(std::string& out, const char* p, size_t n, bool& lineStart);
// One header value on one line: CR, LF, NUL and tabs become blanks.
std::string OneLine(const std::string& text);
std::string Trim(const std::string& text);

// Tells where a message's header block ends while its lines go by: a line
// that can be neither a header field nor its continuation ends the block
// too, and then an empty line belongs before it.
class HeaderEnd {
public:
    enum Kind { Header, Separator, MissingSeparator, Body };
    Kind Next(const std::string& line); // the line without its line end
    bool inHeader() const { return inHeader_; }

private:
    bool inHeader_ = true;
    bool seenField_ = false;
    bool seenPostmark_ = false;
};
bool IsFieldLine(const std::string& line);

// ---- Header fields ------------------------------------------------------------

struct Field {
    std::string name;  // as written
    std::string value; // continuation lines joined, line ends removed
};
// The fields of a header block (lines up to the first empty line).
std::vector<Field> ParseHeader(const std::string& header);
// The first field of that name (case-blind), or null.
const Field* FindField(const std::vector<Field>& fields, const char* name);
// Every field of that name, in order.
std::vector<std::string> FieldValues(const std::vector<Field>& fields, const char* name);

// RFC 2047 encoded words decoded into code page 1252 where the charset is
// known; an unknown one stays as it was written.
std::string DecodeWords(const std::string& text);

// ---- Dates --------------------------------------------------------------------

// An RFC 822 / 5322 date (obsolete zones and two-digit years too) as UTC
// seconds since 1601-01-01; false when it is not a date.
bool ParseDate(const std::string& text, int64_t* utcSeconds);
// "MM/DD/YY HH:MM:SS" of the broken-down local time.
std::string ListingDate(const SYSTEMTIME& local);
// "Tue, 26 Dec 2023 13:37:00 +0100" for a local time `biasMinutes` east of UTC.
std::string MailDate(const SYSTEMTIME& local, int eastMinutes);

// ---- Addresses ----------------------------------------------------------------

// Splits an address list at commas and line breaks (not inside quotes,
// comments or angle brackets); "Name <addr>" gives addr. False, with the
// offending item in `bad`, when an item is not one plain address.
bool SplitAddresses(const std::string& list, std::vector<std::string>& out, std::string* bad);
// One address of its own (a sender): refused with a line break, NUL,
// blank, angle bracket or any control character in it.
bool PlainAddress(const std::string& address);
// The address of "Name <addr>", or the text itself.
std::string AddressOf(const std::string& text);

// ---- The listing line -----------------------------------------------------------

// "status\tsender\tdate\tsize\tsubject" for the header block of a message
// of `size` bytes; no field is empty or holds a tab, CR or LF. `toLocal`
// turns UTC seconds into local time.
typedef bool (*LocalTimeProc)(int64_t utcSeconds, SYSTEMTIME* local);
std::string ListingLine(const std::string& header, uint32_t size, LocalTimeProc toLocal);

// ---- Outgoing mail -----------------------------------------------------------

struct Outgoing {
    std::string sender;                 // the envelope sender
    std::vector<std::string> recipients; // To, Cc and Bcc
    std::string text;                   // header, empty line, body: CR LF, not dot-stuffed
};

struct SendSettings {
    std::string returnAddress; // [SMTP] ReturnAddress, else [CONSOLE] EmailAddress
    SYSTEMTIME now{};          // local time
    int eastMinutes = 0;       // the zone, minutes east of UTC
    std::string unique;        // makes the Message-ID unique
    std::string hostName;      // for a Message-ID without a sender domain
    bool keepBcc = false;      // the server takes the recipients from the header
};

enum ComposeResult {
    ComposeOk,
    ComposeNoRecipient,
    ComposeBadAddress,
    ComposeNoSender,
    ComposeReadFailed, // an attached file
    ComposeNoMemory,
};

// Reads an attached file's bytes; false when it cannot be read.
typedef bool (*ReadFileProc)(const std::string& path, std::string& bytes);

// A record as the compose window or the news reader fills it: the header
// lines of the stored layout (Bcc only in the recipients), Date and
// Message-ID, the body up to its first NUL within its length, then each
// attached file between the marker lines. `bad` names what was refused.
ComposeResult ComposeRecord(const MAILMSG& msg, const SendSettings& settings, ReadFileProc readFile,
                            Outgoing& out, std::string* bad);
// A message stored in a message file: recipients from To, Cc and Bcc, the
// Bcc lines taken out of the header, Date and Message-ID added when missing.
ComposeResult ComposeStored(const std::string& stored, const SendSettings& settings, Outgoing& out,
                            std::string* bad);

// The base name of a path (after the last '\', '/' or ':').
std::string BaseName(const std::string& path);

} // namespace mail

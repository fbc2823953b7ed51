// The compose window's rules that need no window: reply fields, subjects,
// the included message, the wrap width and address joining.
#include "compose.h"

#include <cstring>

namespace {

const char kBeginIncluded[] = "\r\n<---- Begin Included Message ---->\r\n";
const char kEndIncluded[] = "\r\n<---- End Included Message ---->\r\n";

bool HasText(const char* s)
{
    return s && *s;
}

bool OnlyBlanks(const std::string& s)
{
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// A subject that already starts with "re:" in any case comes back unchanged, so prefixes do not
// pile up. "Lunch" becomes "Re: Lunch", and "Regards" becomes "Re: Regards" because its third
// character is no colon.
std::string MailReplySubject(const char* subject)
{
    if (!HasText(subject))
        return "Re:";
    if (_strnicmp(subject, "RE:", 3) == 0)
        return subject;
    return std::string("Re: ") + subject;
}

// A new message or a null source leaves the plain defaults. A forward returns before the reply
// rules, so it names no recipient and its subject gets no "Re:".
void MailComposeFields(int method, const MAILMSG* source, ComposeFields* out)
{
    *out = ComposeFields();
    if (method == COMPOSE_NEW || !source)
        return;
    if (method == COMPOSE_FORWARD) {
        if (HasText(source->subject))
            out->subject = source->subject;
        out->includeBody = true;
        out->takeAttachments = true;
        return;
    }
    const char* back = HasText(source->replyTo) ? source->replyTo : source->from;
    if (HasText(back))
        out->to = back;
    else
        out->canSend = false;
    bool all = method == COMPOSE_REPLY_ALL || method == COMPOSE_REPLY_ALL_QUOTE;
    if (all) {
        if (HasText(source->to)) {
            if (!out->to.empty())
                out->to += ", ";
            out->to += source->to;
        }
        if (HasText(source->cc))
            out->cc = source->cc;
    }
    out->subject = MailReplySubject(source->subject);
    out->includeBody = method == COMPOSE_REPLY_QUOTE || method == COMPOSE_REPLY_ALL_QUOTE;
}

// Widths under 32 count as unset and become 80, then one column is added: 0 gives 81, 32 gives 33,
// 72 gives 73.
int MailComposeWrapColumns(int sendColumn)
{
    return (sendColumn < 32 ? 80 : sendColumn) + 1;
}

bool MailAnglesBalanced(const char* field)
{
    return CountChar(field ? field : "", '<') == CountChar(field ? field : "", '>');
}

std::string MailBuildIncludedMessage(const char* header, const MAILMSG* source, bool* cut)
{
    *cut = false;
    std::string out = kBeginIncluded;
    size_t headerLength = 0;
    if (HasText(header)) {
        out += header;
        out += "\r\n\r\n";
        headerLength = std::strlen(header);
    }
    long room = (long)COMPOSE_INCLUDE_MAX - (long)(sizeof kBeginIncluded - 1) - (long)(sizeof kEndIncluded - 1)
              - (long)headerLength;
    // A header longer than the limit would leave a negative room, which the cast to size_t below
    // would turn into a huge length.
    if (room < 0)
        room = 0;
    DWORD total = source ? source->totalLength : 0;
    if ((long)total >= room)
        *cut = true;
    for (const MAILTEXTNODE* node = source ? source->firstNode : nullptr; node; node = node->next) {
        // A block counts with what it really holds, whatever the record says.
        size_t used = node->data ? strnlen(node->data, node->used) : 0;
        if (*cut && (long)used > room) {
            // The block that no longer fits gives its lines that do, so a
            // long first block still leaves its beginning in the reply.
            std::string part(node->data, (size_t)room);
            // With room 10, the block "abc\r\ndefgh\r\n" is first taken as "abc\r\ndefgh", then
            // shortened to "abc\r\n". A piece without a line break is kept whole.
            size_t lineEnd = part.rfind('\n');
            if (lineEnd != std::string::npos)
                part.erase(lineEnd + 1);
            out += part;
            room -= (long)part.size();
            break;
        }
        out.append(node->data ? node->data : "", used);
        room -= (long)used;
    }
    if (!*cut || room >= 0)
        out += kEndIncluded;
    return out;
}

// Builds only the text to insert, not the new field. It returns 0, 1244 when the field is already
// full, or 1248 when an entry does not fit; the entries before that one are then still in insert.
int MailJoinAddresses(const std::string& field, const STRLIST* entries, std::string* insert)
{
    insert->clear();
    if (field.size() >= COMPOSE_FIELD_MAX)
        return 1244;
    long room = COMPOSE_FIELD_MAX - (long)field.size();
    bool bare = OnlyBlanks(field);
    int count = entries ? StrListCount(entries) : 0;
    for (int i = 0; i < count; i++) {
        const char* entry = StrListGet(entries, i);
        long need = (long)std::strlen(entry ? entry : "") + 2;
        // Each entry is charged two extra for its ", ", even the first in a bare field. With room
        // 10 an entry of 6 characters passes and one of 7 is refused.
        if (room - need <= 1)
            return 1248;
        if (!(i == 0 && bare))
            *insert += ", ";
        *insert += entry ? entry : "";
        room -= need;
    }
    return 0;
}

// Stepping by one relies on the ids from IDC_COMPOSE_TO to IDC_COMPOSE_BCC being consecutive. The
// body follows the last of them, and 0 means there is no field to go to.
int MailComposeNextField(int id, bool up)
{
    if (id == IDC_COMPOSE_BODY)
        return up ? IDC_COMPOSE_BCC : 0;
    if (id < IDC_COMPOSE_TO || id > IDC_COMPOSE_BCC)
        return 0;
    if (up)
        return id == IDC_COMPOSE_TO ? 0 : id - 1;
    return id == IDC_COMPOSE_BCC ? IDC_COMPOSE_BODY : id + 1;
}

// The search is case-sensitive and the result counts from the start of text, not from the given
// position. A position past the end is refused before the pointer is formed.
int MailComposeFindText(const char* text, int from, const char* find)
{
    if (!text || !find || !*find || from < 0)
        return -1;
    size_t length = std::strlen(text);
    if ((size_t)from > length)
        return -1;
    const char* hit = std::strstr(text + from, find);
    return hit ? (int)(hit - text) : -1;
}

// Turns a field of several lines into one comma-separated line: "a@x \r\n b@y" gives "a@x, b@y".
// Breaks at the start or the end add nothing.
std::string MailFieldAddresses(const std::string& field)
{
    std::string out;
    size_t i = 0;
    bool pending = false;  // a line break waits for the next address
    while (i < field.size()) {
        char c = field[i];
        if (c == '\r' || c == '\n') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            pending = !out.empty();
            ++i;
            while (i < field.size() && (field[i] == '\r' || field[i] == '\n' || field[i] == ' ' || field[i] == '\t'))
                ++i;
            continue;
        }
        if (pending) {
            // A comma on either side of the break is reused, so "a,\r\nb" and "a\r\n, b" both give
            // "a, b".
            if (out.back() != ',' && c != ',')
                out += ',';
            if (c != ',')
                out += ' ';
            pending = false;
        }
        out += c;
        ++i;
    }
    return out;
}

// An edit control marks its own wrapping as "\r\r\n". Dropping the first "\r" makes each such wrap
// an ordinary line break.
std::string MailHardenSoftBreaks(const std::string& body)
{
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' && i + 2 < body.size() && body[i + 1] == '\r' && body[i + 2] == '\n')
            continue;
        out += body[i];
    }
    return out;
}

// Each "\r\n", lone "\r" or lone "\n" becomes one "\r\n", the break an edit control needs. A null
// byte becomes a space, since it would end the text there.
std::string MailTextForEdit(const char* data, size_t length)
{
    std::string out;
    out.reserve(length + length / 32);
    for (size_t i = 0; i < length; ++i) {
        char c = data[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < length && data[i + 1] == '\n')
                ++i;
        } else {
            out += c ? c : ' ';
        }
    }
    return out;
}

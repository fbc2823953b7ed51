// The MIME header parser.
#include "mime.h"
#include "anchor.h"
#include "auth.h"
#include "funnel.h"
#include "loadstate.h"
#include "winmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Takes a reply apart while it arrives in pieces of varying size: header characters run through
// the state machine in putCharacter, the blank line calls endHeader, and what follows goes to the
// target stream that endHeader builds. The three put methods share this state, so a caller may mix
// them. bodyShare stands in front of the target and stops the body at the declared length. The
// header text and several results of the header live in globals, so a second parser started
// meanwhile would overwrite them. freeParser comes last and releases the target, the fields and
// the parser.
std::string mimeHeaderText;
char* pendingPaymentMethod = nullptr;
char* pendingPaymentCost = nullptr;

// Nulling both pointers keeps a later call, or replaceString, from releasing the same strings
// again.
void Payment_releasePending()
{
    winmem_free(pendingPaymentMethod);
    winmem_free(pendingPaymentCost);
    pendingPaymentMethod = pendingPaymentCost = nullptr;
}

namespace {

// A header line runs LINE_START, IN_NAME, BEFORE_VALUE, IN_VALUE and back. IN_BODY and DISCARDING
// are final: no transition leaves them.
enum {
    AFTER_CR = 0,
    LINE_START = 1,
    IN_NAME = 2,
    BEFORE_VALUE = 3,
    IN_VALUE = 4,
    IN_BODY = 5,
    DISCARDING = 6,
};

struct MimeHeaderField {
    std::string name;
    std::string value;
};

// Handed out as a Stream* and cast back, so isa has to stay where a Stream keeps its own.
struct MIMEParser {
    const StreamClass* isa;
    int state;
    ParentAnchor* anchor;
    Stream* sink;
    FormatAtom* encoding;
    FormatAtom* contentType;
    Stream* target;
    StreamClass targetCalls;
    FormatAtom* wanted;
    // -1 while no usable Content-Length has been seen; 0 is a real length, an empty body.
    int32_t length;
    int32_t passed;  // body bytes handed on
    // Owned by `fields`; null makes the next name character start a new field.
    MimeHeaderField* current;
    std::vector<MimeHeaderField*> fields;
};

// The old string is released before the copy is made, so `value` must not lie in it.
void replaceString(char** variable, const std::string& value)
{
    winmem_free(*variable);
    *variable = Str_duplicate(value.c_str());
}

// Fields are taken in order of arrival, so a later usable header replaces an earlier one of the
// same name, while challenges are collected.
void endHeader(MIMEParser* me)
{
    std::vector<std::string> challenges;
    const char* protectionTemplate = nullptr;
    for (MimeHeaderField* field : me->fields) {
        const char* name = field->name.c_str();
        const std::string& value = field->value;
        if (Str_caseCompare(name, "content-type") == 0) {
            // "text/html; charset=x" gives "text/html"; without a semicolon find returns npos and
            // the whole value is taken.
            me->contentType = Atom_for(value.substr(0, value.find(';')).c_str());
        } else if (Str_caseCompare(name, "content-transfer-encoding") == 0) {
            me->encoding = Atom_for(value.c_str());
        } else if (Str_caseCompare(name, "content-length") == 0) {
            long length = std::strtol(value.c_str(), nullptr, 10);
            if (length >= 0 && length <= INT32_MAX) {
                me->length = (int32_t)length;
                contentLength = me->length;
            }
        } else if (Str_caseCompare(name, "location") == 0 || Str_caseCompare(name, "uri") == 0) {
            replaceString(&redirectAddress, value);
        } else if (Str_caseCompare(name, "payment-method") == 0) {
            replaceString(&pendingPaymentMethod, value);
        } else if (Str_caseCompare(name, "payment-cost") == 0) {
            replaceString(&pendingPaymentCost, value);
        } else if (Str_caseCompare(name, "www-authenticate") == 0) {
            challenges.push_back(value);
        } else if (Str_caseCompare(name, "www-protection-template") == 0) {
            protectionTemplate = value.c_str();
        }
    }
    // Comes before the HEAD exit, so the reply to a HEAD request records its challenges too.
    if (!challenges.empty())
        Auth_recordChallenge(challenges, protectionTemplate, me->anchor ? me->anchor->address : nullptr);

    if (requestMethod == REQUEST_HEAD) {
        me->state = DISCARDING;
        return;
    }
    // A given sink overrides the format the presentation asked for.
    FormatAtom* wanted = me->sink ? Atom_for("application/binary") : me->wanted;
    me->target = Format_streamStack(me->contentType, wanted, me->sink, me->anchor);
    if (!me->target || !me->target->isa) {
        me->target = nullptr;
        me->state = DISCARDING;
        return;
    }
    me->targetCalls = *me->target->isa;
    transferState.byteCount = 0;
    me->state = IN_BODY;
    // No body byte will follow to make bodyShare report the end, so an empty body is complete at
    // once.
    if (me->length == 0)
        bodyComplete = 1;
}

// How many of `count` bytes still belong to the body: a Content-Length is
// the body's length, and what a server sends beyond it is no part of it.
int bodyShare(MIMEParser* me, int count)
{
    if (me->length < 0)
        return count;
    // With length 10 and 7 passed, room is 3: of 5 new bytes 3 are passed, and the next call gets
    // 0.
    int32_t room = me->length - me->passed;
    int share = count < room ? count : (int)room;
    me->passed += share;
    if (me->passed >= me->length)
        bodyComplete = 1;
    return share;
}

void passString(MIMEParser* me, LPCSTR text)
{
    size_t length = std::strlen(text);
    // Counted before the target is checked for put_string, so a target without one still reaches
    // the end of the body.
    int share = bodyShare(me, length < INT32_MAX ? (int)length : INT32_MAX);
    if (!me->targetCalls.put_string || share <= 0)
        return;
    // A cut text needs a NUL of its own, hence the copy: "hello" with 3 bytes left goes on as
    // "hel".
    if ((size_t)share == length)
        me->targetCalls.put_string(me->target, text);
    else
        me->targetCalls.put_string(me->target, std::string(text, (size_t)share).c_str());
}

void putCharacter(Stream* stream, int character)
{
    MIMEParser* me = (MIMEParser*)stream;
    if (me->state != IN_BODY)
        mimeHeaderText += (char)character;
    switch (me->state) {
    case AFTER_CR:
        if (character == '\n') {
            me->state = LINE_START;
            return;
        }
        // A lone CR has ended the line as well, so this character already belongs to the next one.
        [[fallthrough]];
    case LINE_START:
        // The CR of a blank line changes nothing; the LF behind it ends the header.
        if (character == '\r')
            return;
        // A line that begins with a blank continues the value above: "a", CR LF, "   b" becomes "a
        // b", since BEFORE_VALUE skips the other blanks. With no field before it, the blank starts
        // a name.
        if (character == ' ' && me->current) {
            me->current->value += ' ';
            me->state = BEFORE_VALUE;
            return;
        }
        if (character == '\n') {
            endHeader(me);
            return;
        }
        me->current = nullptr;
        me->state = IN_NAME;
        [[fallthrough]];
    case IN_NAME:
        if (!me->current) {
            me->current = new (std::nothrow) MimeHeaderField;
            if (!me->current) {
                me->state = DISCARDING;
                return;
            }
            me->fields.push_back(me->current);
        }
        if (character == ':')
            me->state = BEFORE_VALUE;
        else
            me->current->name += (char)character;
        return;
    case BEFORE_VALUE:
        if (character == ' ' || character == '\t')
            return;
        // The same character falls into IN_VALUE, so a line end right after the colon gives an
        // empty value.
        me->state = IN_VALUE;
        [[fallthrough]];
    case IN_VALUE:
        if (character == '\n')
            me->state = LINE_START;
        else if (character == '\r')
            me->state = AFTER_CR;
        else
            me->current->value += (char)character;
        return;
    case IN_BODY:
        if (bodyShare(me, 1) == 1 && me->targetCalls.put_character)
            me->targetCalls.put_character(me->target, character);
        return;
    default:
        return;
    }
}

void putString(Stream* stream, LPCSTR text)
{
    MIMEParser* me = (MIMEParser*)stream;
    if (!text)
        return;
    if (me->state == IN_BODY) {
        passString(me, text);
        return;
    }
    if (me->state == DISCARDING)
        return;
    for (const char* p = text; *p; ++p) {
        putCharacter(stream, (unsigned char)*p);
        // The rest of the text may be body: hand it on whole.
        if (me->state == IN_BODY && p[1]) {
            passString(me, p + 1);
            return;
        }
    }
}

void putBlock(Stream* stream, const char* bytes, int length)
{
    MIMEParser* me = (MIMEParser*)stream;
    if (!bytes || length <= 0)
        return;
    // Header bytes go singly until the state changes; the rest goes on as one block, by count, so
    // zero bytes in it survive. If the header ends with byte 39 of 100, i is 40 and 60 bytes are
    // offered.
    for (int i = 0; i < length; ++i) {
        if (me->state == IN_BODY) {
            int share = bodyShare(me, length - i);
            if (share > 0 && me->targetCalls.put_block)
                me->targetCalls.put_block(me->target, bytes + i, share);
            return;
        }
        putCharacter(stream, (unsigned char)bytes[i]);
    }
}

// Aborts the target alone; the parser still has to be released with freeParser.
int abortParser(Stream* stream)
{
    MIMEParser* me = (MIMEParser*)stream;
    if (me->target && me->targetCalls.abort)
        me->targetCalls.abort(me->target);
    return 0;
}

void freeParser(Stream* stream)
{
    MIMEParser* me = (MIMEParser*)stream;
    if (me->target && me->targetCalls.free)
        me->targetCalls.free(me->target);
    // A HEAD request builds no target, so the collected header is its whole result and is shown
    // here, at the end.
    if (requestMethod == REQUEST_HEAD)
        Funnel_MessageBox(nullptr, mimeHeaderText.c_str(), me->anchor && me->anchor->address ? me->anchor->address : "",
                          MB_OK);
    for (MimeHeaderField* field : me->fields)
        delete field;
    delete me;
}

const StreamClass kParserClass = {"MIMEParser", freeParser, abortParser, putCharacter, putString, putBlock};

} // namespace

Stream* MIMEParser_new(Presentation* presentation, Anchor* anchor, Stream* sink)
{
    MIMEParser* me = new (std::nothrow) MIMEParser{};
    if (!me)
        return nullptr;
    mimeHeaderText.clear();
    me->isa = &kParserClass;
    // At a line start, not in a name: a reply whose header is empty
    // (status line, then a blank line) goes straight to its body.
    me->state = LINE_START;
    me->anchor = anchor ? Anchor_parentOf(anchor) : nullptr;
    me->sink = sink;
    // Stands when the reply names no Content-Type.
    me->contentType = Atom_for("text/plain");
    me->wanted = presentation ? presentation->rep_out : Atom_for("www/present");
    me->length = -1;
    return (Stream*)me;
}

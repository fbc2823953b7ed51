// The SGML tokeniser. Every byte goes through SGMLParser_putCharacter, so
// the result never depends on how the input is cut into blocks.
#include "sgml.h"
#include "docres.h"
#include "funnel.h"
#include "hooks.h"
#include "services.h"
#include "winmem.h"

#include <cstring>
#include <string>

namespace {

// Turns HTML bytes into calls on a target stream and keeps a copy of the source beside it. Each
// non-zero byte is first recorded for the source text, then fed to tokenise, a state machine whose
// whole memory is in the parser, so a tag or reference may be split between calls. Names and
// values collect in one shared string, which must be cleared before each new use. Finished tags go
// to startElement and endElement, which keep the stack of open elements, and the innermost one
// decides how later text is read. The source copy is global, shared by all parsers, and passes
// through a staging buffer.
enum State {
    TEXT = 0, LITERAL = 1, TAG_OPEN = 2, TAG_GAP = 3, ATTRIBUTE_NAME = 4, AFTER_NAME = 5,
    AFTER_EQUALS = 6, UNQUOTED_VALUE = 7, AFTER_AMPERSAND = 8, CHARACTER_REFERENCE = 9,
    SINGLE_QUOTED = 10, DOUBLE_QUOTED = 11, END_TAG = 12, ENTITY_NAME = 13, JUNK_TAG = 14,
    MARKUP_DECLARATION = 15, ONE_DASH = 16, COMMENT = 17, COMMENT_DASH = 18, COMMENT_TWO_DASHES = 19,
    COMMENT_BLANKS = 20,
    // An entity name too long to be known: its bytes pass through as text.
    ENTITY_PASS_THROUGH = 21,
};

const char commentNotEnded[] =
    "This document was ended while still within an HTML comment.  This is usually the result of an "
    "error in the HTML document.  All HTML comments must be ended with \"-->\", not with just \">\".";

bool isAlphanumeric(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

SGMLParser* self(Stream* stream)
{
    return (SGMLParser*)stream;
}

Stream* target(SGMLParser* parser)
{
    return parser->target;
}

void putOut(SGMLParser* parser, int c)
{
    parser->actions->base.put_character(target(parser), c);
}

// The overlong mark belongs to the collected name, so both are reset together; otherwise the name
// after an overlong one would match nothing.
void clearString(SGMLParser* parser)
{
    parser->string->size = 0;
    parser->overlong = FALSE;
}

// Names are kept up to SGML_NAME_MAX bytes; a longer one is marked and matches nothing.
void appendName(SGMLParser* parser, int c)
{
    // Without the mark, a cut-off name could match a known name that equals its first
    // SGML_NAME_MAX bytes.
    if (parser->string->size >= SGML_NAME_MAX) {
        parser->overlong = TRUE;
        return;
    }
    Chunk_putChar(parser->string, c);
}

// Bytes are dropped when the attribute is unknown, since storeValue would have no slot for them. A
// value longer than SGML_VALUE_MAX is cut there but still stored.
void appendValue(SGMLParser* parser, int c)
{
    if (parser->currentAttribute < 0 || parser->string->size >= SGML_VALUE_MAX)
        return;
    Chunk_putChar(parser->string, c);
}

// The accumulated bytes as a C string; "" when nothing could be stored.
const char* terminate(SGMLParser* parser)
{
    Chunk* string = parser->string;
    if (!Chunk_putChar(string, 0) || !string->data)
        return "";
    // The NUL stays in the buffer just past the counted text, and the next byte appended
    // overwrites it. The returned pointer is therefore good only until the string is next changed.
    --string->size;  // the NUL is not part of the text
    return string->data;
}

const HtmlTag* innermost(SGMLParser* parser)
{
    return parser->elementStack ? parser->elementStack->tag : nullptr;
}

// The number is the tag's index in the DTD's table, found by pointer subtraction, so the tag must
// point into that table and not to a copy.
int elementNumber(SGMLParser* parser, const HtmlTag* tag)
{
    return (int)(tag - parser->dtd->tags);
}

const HtmlTag* lookUpTag(SGMLParser* parser)
{
    const char* name = terminate(parser);
    if (parser->overlong || !*name)
        return nullptr;
    int n = HtmlDtd_findTag(parser->dtd, name);
    return n < 0 ? nullptr : &parser->dtd->tags[n];
}

void freeValue(SGMLParser* parser, int slot)
{
    winmem_free(parser->value[slot]);
    parser->value[slot] = nullptr;
}

// The tag may be null for an unknown element. Its attributes are then still scanned, but
// lookUpAttribute finds no slot and startElement does nothing.
void beginTag(SGMLParser* parser, const HtmlTag* tag)
{
    parser->currentTag = tag;
    for (int i = 0; i < HTML_MAX_ATTRIBUTES; ++i) {
        parser->present[i] = FALSE;
        freeValue(parser, i);  // values of an earlier tag are not carried over
    }
    clearString(parser);
    parser->currentAttribute = -1;
}

void lookUpAttribute(SGMLParser* parser)
{
    const char* name = terminate(parser);
    int n = parser->overlong || !parser->currentTag ? -1 : HtmlDtd_findAttribute(parser->currentTag, name);
    // The present and value arrays have HTML_MAX_ATTRIBUTES places, so an attribute numbered
    // beyond them is treated as unknown.
    if (n >= HTML_MAX_ATTRIBUTES)
        n = -1;
    parser->currentAttribute = (int16_t)n;
    if (n >= 0) {
        parser->present[n] = TRUE;
        // When an attribute is repeated, the last one counts: A=1 A=2 leaves "2", and A=1 A leaves
        // it present with a null value.
        freeValue(parser, n);
    }
}

// An empty quoted value is stored as "", which the target can tell from the null of an attribute
// written without a value. Null is also what remains if the copy can't be allocated.
void storeValue(SGMLParser* parser)
{
    int n = parser->currentAttribute;
    if (n >= 0) {
        const char* text = terminate(parser);
        size_t length = std::strlen(text);
        char* copy = (char*)winmem_alloc((uint32_t)length + 1);
        if (copy)
            std::memcpy(copy, text, length + 1);
        freeValue(parser, n);
        parser->value[n] = copy;
    }
    parser->currentAttribute = -1;
}

void startElement(SGMLParser* parser)
{
    const HtmlTag* tag = parser->currentTag;
    if (!tag)
        return;
    // The arrays stay the parser's. The next beginTag frees the values, so the target must copy
    // whatever it keeps.
    parser->actions->start_element(target(parser), elementNumber(parser, tag), parser->present,
                                   (const LPCSTR*)parser->value);
    // Empty and inline elements never go on the stack, so they don't affect how the text after
    // them is read. At the depth limit the target has been told of the start, but the element
    // isn't recorded as open.
    if (tag->contents == HTML_EMPTY || tag->contents == HTML_INLINE || parser->depth >= SGML_DEPTH_MAX)
        return;
    SGMLStackNode* node = (SGMLStackNode*)winmem_alloc(sizeof(SGMLStackNode));
    if (!node)
        return;
    node->tag = tag;
    node->next = parser->elementStack;
    parser->elementStack = node;
    ++parser->depth;
}

void endElement(SGMLParser* parser, const HtmlTag* tag)
{
    if (tag->contents == HTML_EMPTY)
        return;
    // An inline element has no stack entry to check, so its end is passed on even if no start came
    // before it.
    if (tag->contents == HTML_INLINE) {
        parser->actions->end_element(target(parser), elementNumber(parser, tag));
        return;
    }
    // The search comes before any popping, so an end tag with no open partner changes nothing.
    SGMLStackNode* node = parser->elementStack;
    while (node && node->tag != tag)
        node = node->next;
    if (!node)
        return;
    // Elements left open inside the one being ended are ended first, innermost outwards. With A
    // open around B, the end tag of A gives the end of B, then the end of A. The tag is read from
    // the node before the node is freed.
    for (;;) {
        node = parser->elementStack;
        parser->elementStack = node->next;
        --parser->depth;
        const HtmlTag* popped = node->tag;
        winmem_free(node);
        parser->actions->end_element(target(parser), elementNumber(parser, popped));
        if (popped == tag)
            return;
    }
}

// Start-element on '>', else the next state.
void startOr(SGMLParser* parser, int c, State next)
{
    if (c == '>') {
        startElement(parser);
        parser->state = TEXT;
    } else {
        parser->state = (uint16_t)next;
    }
}

void tokenise(SGMLParser* parser, int c);

// A byte read again as text: it ended what came before without being part
// of it. 0 stands for the end of the text.
void retokenise(SGMLParser* parser, int c)
{
    parser->state = TEXT;
    if (c)
        tokenise(parser, c);
}

// The byte that ended a reference: a ';' belongs to it, any other byte is
// read as if it came next.
void endReference(SGMLParser* parser, int c)
{
    if (c == ';')
        parser->state = TEXT;
    else
        retokenise(parser, c);
}

void resolveEntity(SGMLParser* parser, int c)
{
    const char* name = terminate(parser);
    int n = HtmlDtd_findEntity(parser->dtd, name);
    if (n >= 0) {
        parser->actions->put_entity(target(parser), n);
        endReference(parser, c);
        return;
    }
    // An unknown name stays as typed, its ';' too.
    putOut(parser, '&');
    for (const char* p = name; *p; ++p)
        putOut(parser, (unsigned char)*p);
    // The ending byte may itself begin markup: in "&x&y" with x unknown, "&x" goes out as text and
    // the second '&' starts a new reference.
    retokenise(parser, c);
}

// Characters of Unicode that code page 1252 places at 0x80 to 0x9F, by
// byte; 0 where the code page has none.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte a character reference stands for. Numbers 128 to 159 are read as
// the code page's own bytes, as pages written for it use them; a character
// the code page lacks and a control character other than tab, line feed and
// carriage return become '?'.
int referenceByte(uint32_t code)
{
    if (code == '\t' || code == '\n' || code == '\r')
        return (int)code;
    if (code < 32 || code == 127)
        return '?';
    if (code >= 0x80 && code <= 0x9F)
        return kWindows1252High[code - 0x80] ? (int)code : '?';
    if (code <= 0xFF)
        return (int)code;
    // Codes here are above 0xFF, so the zero entries of the table can't match. For example 8211 is
    // 0x2013, found at index 22, which gives 0x80 + 22 = 150, the same byte that a reference to
    // 150 gives.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == code)
            return 0x80 + i;
    return '?';
}

void characterReference(SGMLParser* parser, int c)
{
    // The x counts only directly after the '#'. In "&#x41;" it switches to base 16, then 4 and 1
    // give 4 * 16 + 1 = 65, the letter A. A second x is no digit, so it ends the reference and is
    // read as text.
    if (parser->referencePhase == 0 && !parser->referenceHex && (c == 'x' || c == 'X')) {
        parser->referenceHex = TRUE;
        return;
    }
    int digit = -1;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (parser->referenceHex && upper(c) >= 'A' && upper(c) <= 'F')
        digit = upper(c) - 'A' + 10;
    if (digit >= 0) {
        parser->referencePhase = 1;
        uint32_t value = parser->referenceValue * (parser->referenceHex ? 16 : 10) + (uint32_t)digit;
        // The cap is applied after each digit, so a long run of digits stays at the maximum, which
        // referenceByte then handles like any other number.
        parser->referenceValue = value < (uint32_t)SGML_REFERENCE_MAX ? value : (uint32_t)SGML_REFERENCE_MAX;
        return;
    }
    // A reference without digits gives nothing.
    if (parser->referencePhase == 1)
        putOut(parser, referenceByte(parser->referenceValue));
    endReference(parser, c);
}

// Inside a literal element the only markup is its own end tag. The string holds what followed the
// '<', and each new byte is compared with the same place in "/NAME>". For an element named XMP,
// "</xmp>" matches '/' at length 1, the letters at 2 to 4, and '>' at 5. Only the input is put in
// upper case, so the DTD's names must be in upper case.
void literal(SGMLParser* parser, int c)
{
    Chunk_putChar(parser->string, c);
    int length = parser->string->size;
    const char* name = innermost(parser) ? innermost(parser)->name : "";
    int expected = '/';
    bool exhausted = false;
    if (length > 1) {
        size_t at = (size_t)length - 2;
        size_t nameLength = std::strlen(name);
        exhausted = at >= nameLength;
        expected = exhausted ? 0 : (unsigned char)name[at];
    }
    if (upper(c) == expected && expected)
        return;
    // The name must be used up before '>' counts, so a shorter name such as "</XM>" doesn't end
    // XMP.
    if (c == '>' && exhausted && innermost(parser)) {
        endElement(parser, innermost(parser));
        clearString(parser);
        parser->currentAttribute = -1;
        parser->state = TEXT;
        return;
    }
    // The bytes were held back while they might have been the end tag. Since they weren't, they go
    // out as text, with the '<' that was never stored put back in front.
    putOut(parser, '<');
    for (int i = 0; i < parser->string->size; ++i)
        putOut(parser, (unsigned char)parser->string->data[i]);
    clearString(parser);
    parser->state = TEXT;
}

void tokenise(SGMLParser* parser, int c)
{
    switch (parser->state) {
    case TEXT: {
        const HtmlTag* tag = innermost(parser);
        // References are resolved outside any element and in mixed and RCDATA content. Elsewhere
        // the '&' is ordinary text.
        if (c == '&' && (!tag || tag->contents == HTML_MIXED || tag->contents == HTML_RCDATA)) {
            clearString(parser);
            parser->state = AFTER_AMPERSAND;
        } else if (c == '<') {
            clearString(parser);
            parser->state = tag && tag->contents == HTML_LITERAL ? LITERAL : TAG_OPEN;
        } else {
            putOut(parser, c);
        }
        break;
    }
    case LITERAL:
        literal(parser, c);
        break;
    case TAG_OPEN:
        if (c == '!') {
            parser->state = MARKUP_DECLARATION;
        } else if (isAlphanumeric(c)) {
            appendName(parser, c);
        } else if (c == '/') {
            // "<BR/>", as XHTML writes an empty element, starts it; after
            // the name of any other element the '/' makes an end tag.
            const HtmlTag* tag = parser->string->size > 0 ? lookUpTag(parser) : nullptr;
            if (tag && tag->contents == HTML_EMPTY) {
                beginTag(parser, tag);
                parser->state = TAG_GAP;
            } else {
                parser->state = END_TAG;
            }
        } else {
            bool named = parser->string->size > 0 || parser->overlong;
            const HtmlTag* tag = lookUpTag(parser);
            // No name at all means something like "<>", which gives nothing, or "<?", which is
            // skipped up to the next '>'.
            if (!tag && !named) {
                parser->state = c == '>' ? TEXT : JUNK_TAG;
                break;
            }
            // An unknown tag is read like a known one, so a quoted '>' in
            // its attributes does not end it; it starts nothing.
            beginTag(parser, tag);
            startOr(parser, c, TAG_GAP);
        }
        break;
    case TAG_GAP:
        // Control characters count as blanks here, so tabs and line ends separate attributes just
        // as spaces do.
        if (c <= ' ')
            break;
        if (c == '>') {
            startOr(parser, c, TEXT);
        } else {
            appendName(parser, c);
            parser->state = ATTRIBUTE_NAME;
        }
        break;
    case ATTRIBUTE_NAME:
        if (c > ' ' && c != '>' && c != '=') {
            appendName(parser, c);
            break;
        }
        // The name must be looked up before the string is cleared, because the value is collected
        // in the same string.
        lookUpAttribute(parser);
        clearString(parser);
        if (c == '=')
            parser->state = AFTER_EQUALS;
        else
            startOr(parser, c, AFTER_NAME);
        break;
    case AFTER_NAME:
        if (c <= ' ')
            break;
        // Blanks before the '=' are allowed, so "A = 1" reads like "A=1". Any other byte starts a
        // new attribute and leaves the last one without a value.
        if (c == '=') {
            parser->state = AFTER_EQUALS;
        } else if (c == '>') {
            startOr(parser, c, TEXT);
        } else {
            appendName(parser, c);
            parser->state = ATTRIBUTE_NAME;
        }
        break;
    case AFTER_EQUALS:
        if (c <= ' ')
            break;
        if (c == '>') {
            startOr(parser, c, TEXT);
        } else if (c == '\'') {
            parser->state = SINGLE_QUOTED;
        } else if (c == '"') {
            parser->state = DOUBLE_QUOTED;
        } else {
            appendValue(parser, c);
            parser->state = UNQUOTED_VALUE;
        }
        break;
    case UNQUOTED_VALUE:
        // Only a blank or '>' ends an unquoted value. A '/' or a quote inside is part of it, so
        // A=x/> gives "x/".
        if (c > ' ' && c != '>') {
            appendValue(parser, c);
            break;
        }
        storeValue(parser);
        clearString(parser);
        startOr(parser, c, TAG_GAP);
        break;
    case AFTER_AMPERSAND:
        if (c == '#') {
            parser->state = CHARACTER_REFERENCE;
            parser->referencePhase = 0;
            parser->referenceHex = FALSE;
            parser->referenceValue = 0;
        } else {
            parser->state = ENTITY_NAME;
            // The byte already belongs to the name, or ends an empty one, so it is read again in
            // the new state. For "& " the empty name goes to resolveEntity, and unless the DTD
            // knows it the '&' and the space both come out as text.
            tokenise(parser, c);
        }
        break;
    case CHARACTER_REFERENCE:
        characterReference(parser, c);
        break;
    case SINGLE_QUOTED:
    case DOUBLE_QUOTED:
        // Only the quote that opened the value closes it, so the other kind, '>' and line ends are
        // all kept. References are not resolved in values: "&amp;" is stored as written.
        if (c == (parser->state == SINGLE_QUOTED ? '\'' : '"')) {
            storeValue(parser);
            clearString(parser);
            parser->state = TAG_GAP;
        } else {
            appendValue(parser, c);
        }
        break;
    case END_TAG:
        if (isAlphanumeric(c)) {
            appendName(parser, c);
            break;
        }
        // White space before the '>' is allowed: generated pages break their
        // end tags across lines ("</H1\n>"), and a lost end tag would leave
        // the rest of the page in a heading or a link.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            break;
        if (c != '>') {
            parser->state = JUNK_TAG;
            break;
        }
        if (const HtmlTag* tag = lookUpTag(parser)) {
            parser->currentTag = tag;
            endElement(parser, tag);
        }
        clearString(parser);
        parser->currentAttribute = -1;
        parser->state = TEXT;
        break;
    case ENTITY_NAME:
        if (!isAlphanumeric(c)) {
            resolveEntity(parser, c);
        } else if (parser->string->size < SGML_NAME_MAX) {
            Chunk_putChar(parser->string, c);
        } else {
            // No entity name is this long: what the unknown name would give, as it comes.
            putOut(parser, '&');
            for (int i = 0; i < parser->string->size; ++i)
                putOut(parser, (unsigned char)parser->string->data[i]);
            putOut(parser, c);
            clearString(parser);
            parser->state = ENTITY_PASS_THROUGH;
        }
        break;
    case ENTITY_PASS_THROUGH:
        if (isAlphanumeric(c))
            putOut(parser, c);
        else
            retokenise(parser, c);
        break;
    case JUNK_TAG:
        // Quotes mean nothing here, so the first '>' ends the junk even inside a quoted string.
        if (c == '>')
            parser->state = TEXT;
        break;
    case MARKUP_DECLARATION:
        // Only "<!--" opens a comment. Other declarations, such as a DOCTYPE, are skipped as junk.
        parser->state = c == '-' ? ONE_DASH : JUNK_TAG;
        break;
    case ONE_DASH:
        parser->state = c == '-' ? COMMENT : JUNK_TAG;
        break;
    case COMMENT:
        if (c == '-')
            parser->state = COMMENT_DASH;
        break;
    case COMMENT_DASH:
        parser->state = c == '-' ? COMMENT_TWO_DASHES : COMMENT;
        break;
    case COMMENT_TWO_DASHES:
        // Extra dashes keep the state, so "--->" also ends a comment, and spaces may stand before
        // the '>', as in "-- >". Any other byte returns to the comment.
        if (c == '>')
            parser->state = TEXT;
        else if (c == ' ')
            parser->state = COMMENT_BLANKS;
        else if (c != '-')
            parser->state = COMMENT;
        break;
    case COMMENT_BLANKS:
        if (c == '>')
            parser->state = TEXT;
        else if (c == '-')
            parser->state = COMMENT_DASH;
        else if (c != ' ')
            parser->state = COMMENT;
        break;
    default:
        parser->state = TEXT;
        break;
    }
}

// A reference the text ends in is still part of it.
void finishReference(SGMLParser* parser)
{
    if (parser->state == AFTER_AMPERSAND) {
        putOut(parser, '&');
        parser->state = TEXT;
    } else if (parser->state == ENTITY_NAME) {
        resolveEntity(parser, 0);
    } else if (parser->state == CHARACTER_REFERENCE) {
        characterReference(parser, 0);
    } else if (parser->state == ENTITY_PASS_THROUGH) {
        parser->state = TEXT;
    }
}

// The parser is a stream itself, so whoever feeds it needs only these functions and not its type.
const StreamClass parserClass = {
    "SGMLParser", SGMLParser_free, SGMLParser_abort, SGMLParser_putCharacter, SGMLParser_putString,
    SGMLParser_putBlock,
};

// The source text and its staging buffer.
std::string g_source;
char g_stage[DOCUMENT_SOURCE_STAGE];
int g_staged;
bool g_lastWasCR;

void stage(char c)
{
    // The check before writing matters for a bare LF, which stages two bytes: if its CR takes the
    // last place, the buffer is flushed here before the LF is written.
    if (g_staged >= DOCUMENT_SOURCE_STAGE)
        DocumentSource_flush();
    g_stage[g_staged++] = c;
}

} // namespace

// On success the parser takes over the target and frees it in SGMLParser_free. When null is
// returned, the target is untouched and still the caller's.
Stream* SGMLParser_new(const HtmlDtd* dtd, Stream* target)
{
    if (!dtd || !target || !target->isa)
        return nullptr;
    // Zeroed memory gives null values, an empty stack and a depth of 0, which later code relies on
    // when it frees old values.
    SGMLParser* parser = (SGMLParser*)winmem_allocZeroed(1, sizeof(SGMLParser));
    if (!parser)
        return nullptr;
    parser->string = Chunk_new(128);
    if (!parser->string) {
        winmem_free(parser);
        return nullptr;
    }
    parser->isa = &parserClass;
    parser->dtd = dtd;
    // The target's class must be a StructuredStreamClass. The cast can't check this, and a plain
    // stream would lack the element and entity calls.
    parser->actions = (const StructuredStreamClass*)target->isa;
    parser->target = target;
    // Slot 0 is a real attribute, so "none" has to be -1.
    parser->currentAttribute = -1;
    parser->state = TEXT;
    return (Stream*)parser;
}

void SGMLParser_putCharacter(Stream* stream, int character)
{
    int c = character & 0xFF;
    // NUL bytes are dropped before both the source copy and the tokeniser, where 0 is reserved for
    // the end of the text.
    if (!c)
        return;
    DocumentSource_putCharacter(c);
    tokenise(self(stream), c);
}

void SGMLParser_putString(Stream* stream, LPCSTR text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p)
        SGMLParser_putCharacter(stream, (unsigned char)*p);
}

void SGMLParser_putBlock(Stream* stream, const char* bytes, int length)
{
    if (!bytes)
        return;
    for (int i = 0; i < length; ++i)
        SGMLParser_putCharacter(stream, (unsigned char)bytes[i]);
}

void SGMLParser_free(Stream* stream)
{
    SGMLParser* parser = self(stream);
    if (!parser)
        return;
    // This has to come before the target is freed, since a pending reference is still written to
    // it. Elements still open get no end call; their stack nodes are only released.
    finishReference(parser);
    parser->actions->base.free(target(parser));
    Chunk_free(parser->string);
    while (SGMLStackNode* node = parser->elementStack) {
        parser->elementStack = node->next;
        winmem_free(node);
    }
    for (int i = 0; i < HTML_MAX_ATTRIBUTES; ++i)
        freeValue(parser, i);
    winmem_free(parser);
    // The last partly filled stage would otherwise be absent from DocumentSource_text.
    DocumentSource_flush();
}

// The parser isn't released here, so SGMLParser_free is still needed afterwards.
int SGMLParser_abort(Stream* stream)
{
    SGMLParser* parser = self(stream);
    finishReference(parser);
    parser->actions->base.abort(target(parser));
    // This relies on the order of the State values: MARKUP_DECLARATION to COMMENT_BLANKS must stay
    // together, with no other state between them.
    if (parser->state >= MARKUP_DECLARATION && parser->state <= COMMENT_BLANKS) {
        char text[512];
        // The built-in English text is used if the string resource can't be loaded.
        if (LoadStringA(Shell_resourceInstance(), IDS_COMMENT_NOT_ENDED, text, sizeof text) <= 0)
            lstrcpynA(text, commentNotEnded, sizeof text);
        Funnel_MessageBox(Document_mainWindow(), text, "Error", MB_OK | MB_ICONSTOP);
    }
    return 0;
}

void DocumentSource_putCharacter(int character)
{
    char c = (char)character;
    if (!c || g_source.size() >= DOCUMENT_SOURCE_LIMIT)
        return;
    // A CR LF line end stays CR LF; a bare LF becomes one. Both bytes count.
    if (c == '\n' && !g_lastWasCR)
        stage('\r');
    stage(c);
    g_lastWasCR = c == '\r';
    if (g_staged >= DOCUMENT_SOURCE_STAGE)
        DocumentSource_flush();
}

void DocumentSource_append(const char* bytes, int length)
{
    if (bytes && length > 0) {
        // Staged bytes came earlier, so they must reach the source first. The appended bytes go in
        // as they are, without the line end conversion.
        DocumentSource_flush();
        g_source.append(bytes, (size_t)length);
    }
}

void DocumentSource_flush()
{
    g_source.append(g_stage, (size_t)g_staged);
    g_staged = 0;
}

void DocumentSource_clear()
{
    g_source.clear();
    g_staged = 0;
    g_lastWasCR = false;
}

// Staged bytes aren't included until a flush. The pointer holds only until the source text next
// changes.
LPCSTR DocumentSource_text()
{
    return g_source.c_str();
}

int DocumentSource_length()
{
    return (int)g_source.size();
}

void DocumentSource_free()
{
    // Swapping with an empty string gives the memory back, whereas clear may keep it for the next
    // document.
    std::string().swap(g_source);
    g_staged = 0;
    g_lastWasCR = false;
}

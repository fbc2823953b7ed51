/*
 * Turns the parser's element, text and entity calls into a document, or back into HTML text. The
 * entry points at the end put an SGML parser in front of an HtmlObject, which drives a DocBuilder,
 * or of an HtmlGenerator, which writes tags to another stream. In the HtmlObject a stack of open
 * elements decides how incoming text is treated: shown, gathered as a title or form field, or
 * dropped. Styles come from one table shared by every object, which must be bound to the style
 * sheet before an object is made. The document gets its builder when the stream is freed.
 */
#include "htmlstream.h"
#include "document.h"
#include "anchor.h"
#include "format.h"
#include "sgml.h"
#include "url.h"
#include "winmem.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Indexed by element number. Null means the element has no style of its own, and startElement then
// leaves the current style alone.
StyleRecord* g_elementStyles[HTML_ELEMENTS];
StyleRecord* g_defaultStyle;

HtmlObject* self(Stream* stream)
{
    // Valid only for streams made by newHtmlObject, since nothing is checked here.
    return (HtmlObject*)stream;
}

int topElement(const HtmlObject* html)
{
    // Gives -1 when nothing is open, because entry 0 is a sentinel that pop never removes. Text
    // then takes the default path.
    return html->stack[html->stackTop].element;
}

BOOL isPreformatted(int element)
{
    return element == HTML_LISTING || element == HTML_PLAINTEXT || element == HTML_PRE || element == HTML_XMP;
}

// Tells whether an element takes a stack entry. startElement and endElement must both use this
// test, or pushes and pops drift apart. P takes no entry, so a P without an end tag leaves the
// stack unchanged.
BOOL stacked(int element)
{
    int contents = HTML_dtd.tags[element].contents;
    return contents != HTML_EMPTY && contents != HTML_INLINE && element != HTML_P;
}

// Creates the builder on the first content or start tag. A stream that receives neither keeps a
// null builder, and htmlFree takes its other branch. The anchor is handed over here, so a later
// change to html->anchor has to be copied to the builder as well.
void ensureBuilder(HtmlObject* html)
{
    if (html->builder)
        return;
    html->builder = DocBuilder_new(html->anchor, html->target);
    DocBuilder_beginAppend(html->builder);
}

// Null means absent or given without a value. Use has() where the mere presence of the attribute
// counts, as with CHECKED or ISMAP.
LPCSTR attribute(const BOOL* present, const LPCSTR* values, int index)
{
    return present && values && present[index] ? values[index] : nullptr;
}

BOOL has(const BOOL* present, int index)
{
    return present && present[index];
}

// Keywords are ASCII: compared without the system's locale-aware calls, which cost much more.
BOOL same(LPCSTR value, LPCSTR keyword)
{
    // Lets callers pass the result of attribute() straight in: an absent attribute matches no
    // keyword.
    if (!value)
        return FALSE;
    for (;; ++value, ++keyword) {
        unsigned char a = (unsigned char)*value, b = (unsigned char)*keyword;
        if (a >= 'a' && a <= 'z')
            a -= 'a' - 'A';
        if (b >= 'a' && b <= 'z')
            b -= 'a' - 'A';
        if (a != b)
            return FALSE;
        // Both bytes are equal here, so a zero ends both strings together. "postal" against "post"
        // fails earlier, at 'A' against the zero byte.
        if (!a)
            return TRUE;
    }
}

// 1 is right and 2 is center. An absent or unknown value, "left" included, gives 0.
int alignValue(LPCSTR value)
{
    if (same(value, "right"))
        return 1;
    if (same(value, "center"))
        return 2;
    return 0;
}

// A number attribute; `fallback` when absent or not a number. Clamped to 16 bits.
int numberValue(LPCSTR value, int fallback)
{
    if (!value)
        return fallback;
    while (*value == ' ' || *value == '\t')
        ++value;
    // strtol returns 0 for text such as "wide", which would hide the fallback, so the first
    // character is tested beforehand. Trailing text is ignored: "40%" gives 40.
    if (!*value || !(std::isdigit((unsigned char)*value) || *value == '-' || *value == '+'))
        return fallback;
    long n = std::strtol(value, nullptr, 10);
    // The limits let callers store the result in an int16_t, as the TEXTAREA sizes are. "70000"
    // becomes 32767.
    if (n > 32767)
        n = 32767;
    if (n < -32768)
        n = -32768;
    return (int)n;
}

void titleChar(HtmlObject* html, int ch)
{
    // Characters beyond the limit are dropped silently, so a title that is never closed cannot
    // grow without bound.
    if (html->title.size < HTML_TITLE_MAX)
        Chunk_putChar(&html->title, ch);
}

void push(HtmlObject* html, int element)
{
    // stackTop + 1 is the slot about to be written and must stay below the capacity. With a
    // capacity of 8 and a top of 7, slot 8 does not exist yet, so the stack grows to 16. The size
    // is worked out in 64 bits so that doubling cannot overflow before it is checked.
    if (html->stackTop + 1 >= html->stackCapacity) {
        int64_t capacity = (int64_t)html->stackCapacity * 2;
        HtmlStackEntry* grown = capacity <= INT32_MAX / (int64_t)sizeof(HtmlStackEntry)
                                    ? (HtmlStackEntry*)winmem_realloc(html->stack,
                                                                      (uint32_t)(capacity * sizeof(HtmlStackEntry)))
                                    : nullptr;
        if (!grown) {
            // The element is counted instead of stored, and the old stack stays in use. Until its
            // end tag arrives, text is treated as belonging to the element still on top.
            ++html->stackLost;
            return;
        }
        html->stack = grown;
        html->stackCapacity = (int32_t)capacity;
    }
    ++html->stackTop;
    // Records the base style, not the style of the element being opened. This is what endElement
    // goes back to when a styled element closes.
    html->stack[html->stackTop].style = html->baseStyle;
    html->stack[html->stackTop].element = (int16_t)element;
}

// Uses up lost pushes first, so end tags of elements that never got an entry do not remove outer
// ones. After two failed pushes, the next two pops only bring stackLost back to 0 and the third
// moves stackTop. The element is not compared with the one being closed, and the sentinel stays.
void pop(HtmlObject* html)
{
    if (html->stackLost > 0)
        --html->stackLost;
    else if (html->stackTop > 0)
        --html->stackTop;
}

// put_character of the HTML object.
void putCharacter(Stream* stream, int character)
{
    HtmlObject* html = self(stream);
    ensureBuilder(html);
    char c = (char)character;
    // The innermost stacked element decides where the character goes.
    switch (topElement(html)) {
    case HTML_SELECT:
        // Line breaks and tabs in the markup between options are layout, not part of an option's
        // text.
        if (c != '\t' && c != '\n' && c != '\r')
            DocBuilder_putFieldCharacter(html->builder, (unsigned char)c);
        break;
    case HTML_TEXTAREA:
        // Line ends become CR LF whatever the input used: LF is expanded and CR is dropped, so
        // both "a\nb" and "a\r\nb" give "a\r\nb".
        if (c == '\n') {
            DocBuilder_putFieldCharacter(html->builder, '\r');
            DocBuilder_putFieldCharacter(html->builder, '\n');
        } else if (c != '\r') {
            DocBuilder_putFieldCharacter(html->builder, (unsigned char)c);
        }
        break;
    case HTML_TITLE:
        // Blanks are kept, while line breaks and tabs are left out of the title.
        if (c == ' ' || !std::isspace((unsigned char)c))
            titleChar(html, (unsigned char)c);
        break;
    case HTML_SCRIPT:
    case HTML_STYLE:
        break;
    case HTML_LISTING:
    case HTML_PLAINTEXT:
    case HTML_PRE:
    case HTML_XMP:
        DocBuilder_putCharacter(html->builder, (unsigned char)c);
        break;
    default:
        // Outside preformatted elements a newline is only a word separator, so it is passed on as
        // a blank.
        DocBuilder_putCharacter(html->builder, c == '\n' ? ' ' : (unsigned char)c);
        break;
    }
}

void putString(Stream* stream, LPCSTR text)
{
    HtmlObject* html = self(stream);
    ensureBuilder(html);
    if (!text)
        return;
    // One lookup serves the whole string, since text cannot open or close an element.
    int top = topElement(html);
    if (isPreformatted(top)) {
        // Newlines count in preformatted text, so the string goes through unaltered.
        DocBuilder_putText(html->builder, text);
    } else if (top == HTML_TITLE) {
        for (; *text; ++text)
            titleChar(html, (unsigned char)*text);
    } else if (top == HTML_SCRIPT || top == HTML_STYLE) {
        return;
    } else if (top == HTML_SELECT || top == HTML_TEXTAREA) {
        // Goes through putCharacter so that the newline and tab rules for fields are kept in one
        // place.
        for (; *text; ++text)
            putCharacter(stream, (unsigned char)*text);
    } else {
        for (; *text; ++text)
            DocBuilder_putCharacter(html->builder, *text == '\n' ? ' ' : (unsigned char)*text);
    }
}

void putBlock(Stream* stream, const char* bytes, int length)
{
    HtmlObject* html = self(stream);
    ensureBuilder(html);
    if (!bytes)
        return;
    // Works by length, so the block needs no terminating zero. A length of zero or less adds
    // nothing.
    for (int i = 0; i < length; ++i)
        putCharacter(stream, (unsigned char)bytes[i]);
}

void putEntity(Stream* stream, int entity)
{
    // The entity's text follows the same rules as ordinary text, so one inside TITLE lands in the
    // title and one inside SCRIPT is dropped.
    putString(stream, HtmlDtd_entityText(entity));
}

// Returns the position in the table counted from 1, so "text/plain" gives 3. Absent and unknown
// types give 0. Reordering the names changes the numbers passed to DocBuilder_beginForm.
int formEnctype(LPCSTR value)
{
    static const LPCSTR names[] = {"application/x-www-form-urlencoded", "multipart/x-www-form-data", "text/plain",
                                   "new/1", "new/2"};
    for (int i = 0; i < (int)(sizeof names / sizeof names[0]); ++i)
        if (same(value, names[i]))
            return i + 1;
    return 0;
}

void startForm(HtmlObject* html, const BOOL* present, const LPCSTR* values)
{
    DocBuilder* builder = html->builder;
    // Relative actions resolve against the builder's anchor, which a BASE element may have
    // replaced.
    LPCSTR base = builder && builder->anchor ? builder->anchor->address : nullptr;
    int enctype = formEnctype(attribute(present, values, HTML_FORM_ENCTYPE));
    int method = same(attribute(present, values, HTML_FORM_METHOD), "post") ? 1 : 0;
    char* action = nullptr;
    if (LPCSTR given = attribute(present, values, HTML_FORM_ACTION)) {
        std::string cut = given;
        size_t first = cut.find_first_not_of(" \t\r\n");
        size_t last = cut.find_last_not_of(" \t\r\n");
        // Blanks around the address are cut, so " /send\n" becomes "/send". An all-blank value is
        // handled apart because substr would throw when given npos as its start.
        cut = first == std::string::npos ? std::string() : cut.substr(first, last - first + 1);
        action = Url_parse(cut.c_str(), base ? base : "", URL_ACCESS | URL_HOST | URL_PATH | URL_PUNCTUATION);
    } else {
        // Without an ACTION the form is sent to the document's own address. It is duplicated so
        // that the one free below fits both branches.
        action = Str_duplicate(base);
    }
    DocBuilder_beginForm(builder, action, method, enctype);
    winmem_free(action);
}

void startInput(HtmlObject* html, const BOOL* present, const LPCSTR* values)
{
    static const struct {
        LPCSTR name;
        int type;
    } types[] = {{"password", 1}, {"checkbox", 2}, {"radio", 3}, {"submit", 4},
                 {"reset", 5},    {"image", 11},   {"hidden", 13}};
    // Type 0 stands when TYPE is absent or not in the table.
    int type = 0;
    LPCSTR typeName = attribute(present, values, HTML_INPUT_TYPE);
    for (const auto& row : types)
        if (same(typeName, row.name))
            type = row.type;
    LPCSTR name = attribute(present, values, HTML_INPUT_NAME);
    LPCSTR value = attribute(present, values, HTML_INPUT_VALUE);
    if (!name)
        name = "";
    if (!value)
        value = "";
    // For an image button the value slot carries the picture's address, which replaces any VALUE
    // given.
    if (type == 11 && attribute(present, values, HTML_INPUT_SRC))
        value = attribute(present, values, HTML_INPUT_SRC);
    // A field named "isindex" becomes type 12 whatever its TYPE said, and its name is blanked.
    // This has to come after the type lookup, or the lookup's result would win.
    if (same(name, "isindex")) {
        type = 12;
        name = "";
    }
    int size = numberValue(attribute(present, values, HTML_INPUT_SIZE), 20);
    int maxlength = numberValue(attribute(present, values, HTML_INPUT_MAXLENGTH), -1);
    LPCSTR alignText = attribute(present, values, HTML_INPUT_ALIGN);
    // 0 is top, 1 is middle, and anything else, absent included, is 2. IMG uses the same numbers.
    int align = same(alignText, "middle") ? 1 : same(alignText, "top") ? 0 : 2;
    DocBuilder_addFormField(html->builder, type, name, value, has(present, HTML_INPUT_CHECKED), size, maxlength,
                            align);
}

int listNumbering(const BOOL* present, const LPCSTR* values)
{
    // The numbers are 2 and 3 for upper and lower roman, 4 and 5 for upper and lower letters, and
    // 6 for digits. ROMAN wins over ALPHA when both are given, and a recognised STYLE overrides
    // both.
    int numbering = has(present, HTML_OL_ROMAN) ? 3 : has(present, HTML_OL_ALPHA) ? 5 : 6;
    if (LPCSTR style = attribute(present, values, HTML_OL_STYLE)) {
        if (same(style, "roman"))
            numbering = 3;
        else if (same(style, "alpha"))
            numbering = 5;
        else if (std::strcmp(style, "a") == 0)
            numbering = 5;
        else if (std::strcmp(style, "A") == 0)
            numbering = 4;
        else if (std::strcmp(style, "i") == 0)
            numbering = 3;
        else if (std::strcmp(style, "I") == 0)
            numbering = 2;
        else if (std::strcmp(style, "1") == 0)
            numbering = 6;
    }
    // Applied last so that it also affects a STYLE value: STYLE "i" gives 3, and UPPER turns that
    // into 2. Digits and styles already in upper case stay as they are.
    if (has(present, HTML_OL_UPPER)) {
        if (numbering == 3)
            numbering = 2;
        else if (numbering == 5)
            numbering = 4;
    }
    return numbering;
}

// Does the element's own work first, then pushes it if it is of a stacked kind. Both arrays are
// indexed by the element's attribute numbers and may be null, which reads as no attributes.
void startElement(Stream* stream, int element, const BOOL* present, const LPCSTR* values)
{
    HtmlObject* html = self(stream);
    ensureBuilder(html);
    if (element < 0 || element >= HTML_ELEMENTS)
        return;
    DocBuilder* builder = html->builder;
    switch (element) {
    case HTML_A: {
        LPCSTR href = attribute(present, values, HTML_A_HREF);
        char* resolved = nullptr;
        // A fragment such as "#top" points into this document and is passed on unresolved. Other
        // links are made absolute against the current anchor, which is the BASE address once one
        // has been seen.
        if (href && href[0] != '#') {
            char* base = Anchor_addressOf(html->anchor);
            resolved = Url_parse(href, base ? base : "", URL_ALL);
            winmem_free(base);
        }
        // Falls back to the address as written when resolving gave nothing.
        DocBuilder_beginAnchor(builder, resolved ? resolved : href, attribute(present, values, HTML_A_NAME));
        winmem_free(resolved);
        break;
    }
    case HTML_ALIGN:
        DocBuilder_lineBreak(builder, alignValue(attribute(present, values, HTML_ALIGN_ROLE)));
        break;
    case HTML_B:
    case HTML_STRONG:
        DocBuilder_beginBold(builder);
        break;
    case HTML_BASE:
        if (LPCSTR href = attribute(present, values, HTML_BASE_HREF)) {
            if (ParentAnchor* base = Anchor_parentOf(Anchor_findOrCreate(href))) {
                // Both copies must change together: links resolve against html->anchor, while form
                // actions use builder->anchor. Links that came before BASE keep their earlier
                // resolution.
                html->anchor = base;
                if (builder)
                    builder->anchor = base;
            }
        }
        break;
    case HTML_BR:
        // -1 is a value alignValue never returns, which sets BR apart from the breaks made by
        // ALIGN.
        DocBuilder_lineBreak(builder, -1);
        break;
    case HTML_DD:
    case HTML_LI:
        DocBuilder_listItem(builder, 0);
        break;
    case HTML_DT:
        DocBuilder_listItem(builder, 1);
        break;
    case HTML_DIR:
    case HTML_MENU:
    case HTML_UL:
        DocBuilder_beginList(builder, LIST_BULLET);
        break;
    case HTML_DL:
        DocBuilder_beginList(builder, LIST_DEFINITION);
        break;
    case HTML_EM:
    case HTML_I:
        DocBuilder_beginItalic(builder);
        break;
    case HTML_U:
        DocBuilder_beginUnderline(builder);
        break;
    case HTML_FORM:
        startForm(html, present, values);
        break;
    case HTML_HR:
        DocBuilder_appendRule(builder);
        break;
    case HTML_ICON:
        if (LPCSTR value = attribute(present, values, HTML_ICON_VALUE)) {
            LPCSTR align = attribute(present, values, HTML_ICON_ALIGN);
            // An icon is put into the text as a marker: value "disk" with ALIGN "top" gives
            // "<disk,top>", and without ALIGN it gives "<disk,>".
            std::string text = std::string("<") + value + "," + (align ? align : "") + ">";
            DocBuilder_putText(builder, text.c_str());
        }
        break;
    case HTML_IMG:
        // An image without SRC adds nothing, not even its ALT text.
        if (LPCSTR src = attribute(present, values, HTML_IMG_SRC)) {
            LPCSTR alignText = attribute(present, values, HTML_IMG_ALIGN);
            int align = same(alignText, "top") ? 0 : same(alignText, "middle") ? 1 : 2;
            DocBuilder_appendImage(builder, src, align, has(present, HTML_IMG_ISMAP),
                                   attribute(present, values, HTML_IMG_ALT));
        }
        break;
    case HTML_INPUT:
        startInput(html, present, values);
        break;
    case HTML_ISINDEX:
        // The mark on the anchor is what htmlFree reads when it shows or hides the search bar.
        Anchor_setSearchable(html->anchor);
        DocBuilder_setSearchable(builder);
        break;
    case HTML_LISTING:
    case HTML_PLAINTEXT:
    case HTML_PRE:
    case HTML_XMP:
        DocBuilder_setStyle(builder, g_elementStyles[element], 0);
        // Set only for C output, where prose sits inside a comment: the comment is closed here so
        // that the preformatted text stands as code. endElement opens it again.
        if (html->commentClose)
            DocBuilder_putText(builder, html->commentClose);
        break;
    case HTML_NEXTID:
        break;
    case HTML_OL:
        DocBuilder_beginList(builder, listNumbering(present, values));
        break;
    case HTML_OPTION: {
        LPCSTR value = attribute(present, values, HTML_OPTION_VALUE);
        // The value is never null here, which keeps an option distinct from the type 10 call with
        // a null value that endElement makes for SELECT.
        DocBuilder_addFormField(builder, 10, nullptr, value ? value : "", has(present, HTML_OPTION_SELECTED), 0, 0,
                                1);
        break;
    }
    case HTML_P:
        DocBuilder_paragraphBreak(builder, alignValue(attribute(present, values, HTML_P_ALIGN)));
        break;
    case HTML_SELECT: {
        LPCSTR name = attribute(present, values, HTML_SELECT_NAME);
        DocBuilder_addFormField(builder, 6, name ? name : "", nullptr, has(present, HTML_SELECT_MULTIPLE),
                                numberValue(attribute(present, values, HTML_SELECT_SIZE), 0), 0, 1);
        break;
    }
    case HTML_TEXTAREA:
        // Only the name and size are kept at this point. The field is added at the end tag, after
        // its text has gone to the builder.
        html->textareaCols = 20;
        html->textareaRows = 1;
        winmem_free(html->textareaName);
        html->textareaName = Str_duplicate(attribute(present, values, HTML_TEXTAREA_NAME));
        html->textareaRows = (int16_t)numberValue(attribute(present, values, HTML_TEXTAREA_ROWS), 1);
        html->textareaCols = (int16_t)numberValue(attribute(present, values, HTML_TEXTAREA_COLS), 20);
        break;
    case HTML_TITLE:
        // Drops what an earlier TITLE gathered, so a second one replaces the first instead of
        // extending it.
        Chunk_clear(&html->title);
        break;
    case HTML_SCRIPT:
    case HTML_STYLE:
        break;
    default: {
        // Relies on H1 to H6 having consecutive numbers. For other elements the same attribute
        // number may mean something else, so it is not read.
        int align = element >= HTML_H1 && element <= HTML_H6 ? alignValue(attribute(present, values, HTML_H_ALIGN))
                                                             : 0;
        if (g_elementStyles[element])
            DocBuilder_setStyle(builder, g_elementStyles[element], align);
        break;
    }
    }
    if (stacked(element))
        push(html, element);
}

void endElement(Stream* stream, int element)
{
    HtmlObject* html = self(stream);
    if (element < 0 || element >= HTML_ELEMENTS)
        return;
    DocBuilder* builder = html->builder;
    switch (element) {
    case HTML_A:
        DocBuilder_endAnchor(builder);
        break;
    case HTML_ALIGN:
        DocBuilder_lineBreak(builder, 0);
        break;
    case HTML_B:
    case HTML_STRONG:
        DocBuilder_endBold(builder);
        break;
    case HTML_EM:
    case HTML_I:
        DocBuilder_endItalic(builder);
        break;
    case HTML_U:
        DocBuilder_endUnderline(builder);
        break;
    case HTML_DIR:
    case HTML_MENU:
    case HTML_UL:
        DocBuilder_endList(builder, LIST_BULLET);
        break;
    case HTML_DL:
        DocBuilder_endList(builder, LIST_DEFINITION);
        break;
    case HTML_OL:
        DocBuilder_endList(builder, LIST_ORDERED);
        break;
    case HTML_FORM:
    case HTML_P:
        DocBuilder_paragraphBreak(builder, 0);
        break;
    case HTML_SELECT:
        DocBuilder_addFormField(builder, 10, nullptr, nullptr, 0, 0, 0, 0);
        break;
    case HTML_TEXTAREA:
        // Uses the name and size saved by the start tag. A missing name becomes "untitled".
        DocBuilder_addFormField(builder, 9, html->textareaName ? html->textareaName : "untitled", nullptr, 0,
                                html->textareaCols, html->textareaRows, 1);
        break;
    case HTML_TITLE:
        // The chunk holds bare characters, so it needs its zero byte before being read as a
        // string.
        Chunk_terminate(&html->title);
        Anchor_setTitle(html->anchor, html->title.data ? html->title.data : "");
        DocBuilder_setTitle(builder, html->title.data ? html->title.data : "");
        break;
    case HTML_SCRIPT:
    case HTML_STYLE:
        break;
    default:
        // The local builder was read before this call and may still be null, so the lines below go
        // through html->builder.
        ensureBuilder(html);
        if (isPreformatted(element) && html->commentOpen)
            DocBuilder_putText(html->builder, html->commentOpen);
        // Must run before the pop below, because it reads the style saved in the entry of the
        // element being closed.
        DocBuilder_setStyle(html->builder, html->stack[html->stackTop].style, 0);
        break;
    }
    if (stacked(element))
        pop(html);
}

void releaseObject(HtmlObject* html)
{
    Chunk_clear(&html->title);
    winmem_free(html->textareaName);
    winmem_free(html->stack);
    winmem_free(html);
}

// Finishes the document and releases the object. The closing text goes out before
// DocBuilder_endAppend ends the building, and the object itself goes last because the earlier
// steps still read it.
void htmlFree(Stream* stream)
{
    HtmlObject* html = self(stream);
    if (!html)
        return;
    DocBuilder* builder = html->builder;
    if (builder && builder->document) {
        if (const DocumentFrameHooks* hooks = Document_frameHooks(); hooks->ShowSearchBar)
            hooks->ShowSearchBar(Anchor_isSearchable(html->anchor) ? TRUE : FALSE);
        if (html->commentClose)
            putString(stream, html->commentClose);
        // From here on the builder is left to the document, so this branch does not free it.
        builder->document->SetBuilder(builder);
        DocBuilder_endAppend(builder);
    } else {
        // Nothing was built: the builder has no document to hand itself to.
        DocBuilder_free(builder);
    }
    if (html->target) {
        if (html->targetClass.abort)
            html->targetClass.abort(html->target);
        if (html->targetClass.free)
            html->targetClass.free(html->target);
    }
    releaseObject(html);
}

// Leaves the object intact. Cleanup is done by htmlFree, which still has to be called.
int htmlAbort(Stream*)
{
    return 0;
}

// The address of this table's base also identifies the object type: Html_appendIcon compares a
// stream's isa with it.
const StructuredStreamClass htmlObjectClass = {
    {"text/html", htmlFree, htmlAbort, putCharacter, putString, putBlock},
    startElement,
    endElement,
    putEntity,
};

// HTML text written back out.

struct HtmlGenerator {
    // Has to stay first, because the record is passed around as a Stream and called through this
    // pointer.
    const StructuredStreamClass* isa;
    Stream* target;
    // A copy of the target's call table, taken when the generator is made. A routine in it may be
    // null, so each is tested before use.
    StreamClass targetClass;
};

HtmlGenerator* generator(Stream* stream)
{
    return (HtmlGenerator*)stream;
}

void genPutString(Stream* stream, LPCSTR text)
{
    HtmlGenerator* g = generator(stream);
    if (g->targetClass.put_string && text)
        g->targetClass.put_string(g->target, text);
}

void genPutCharacter(Stream* stream, int character)
{
    HtmlGenerator* g = generator(stream);
    if (g->targetClass.put_character)
        g->targetClass.put_character(g->target, character);
}

void genPutBlock(Stream* stream, const char* bytes, int length)
{
    HtmlGenerator* g = generator(stream);
    if (g->targetClass.put_block)
        g->targetClass.put_block(g->target, bytes, length);
}

void genStartElement(Stream* stream, int element, const BOOL* present, const LPCSTR* values)
{
    if (element < 0 || element >= HTML_ELEMENTS)
        return;
    const HtmlTag& tag = HTML_dtd.tags[element];
    std::string out = std::string("<") + tag.name;
    // Attributes come out in table order, not in the order of the source. One without a value is
    // written as its bare name, so IMG with ISMAP and SRC "x.gif" gives <IMG ISMAP SRC="x.gif">.
    for (int i = 0; i < tag.attributeCount && i < HTML_MAX_ATTRIBUTES; ++i) {
        if (!has(present, i))
            continue;
        out += ' ';
        out += tag.attributes[i].name;
        if (values && values[i]) {
            out += "=\"";
            out += values[i];
            out += '"';
        }
    }
    out += '>';
    genPutString(stream, out.c_str());
}

void genEndElement(Stream* stream, int element)
{
    if (element < 0 || element >= HTML_ELEMENTS)
        return;
    genPutString(stream, (std::string("</") + HTML_dtd.tags[element].name + ">").c_str());
}

void genPutEntity(Stream* stream, int entity)
{
    if (entity < 0 || entity >= HTML_dtd.entityCount)
        return;
    // The entity is written by name, not as the character it stands for, so the reader of the
    // output decodes it.
    genPutString(stream, (std::string("&") + HTML_dtd.entityNames[entity] + ";").c_str());
}

// The generator owns its target and releases it first. The target must not be used by the caller
// afterwards.
void genFree(Stream* stream)
{
    HtmlGenerator* g = generator(stream);
    if (g->targetClass.free)
        g->targetClass.free(g->target);
    winmem_free(g);
}

// Ends the current line and passes the abort on. Neither record is released, so genFree is still
// needed.
int genAbort(Stream* stream)
{
    HtmlGenerator* g = generator(stream);
    genPutCharacter(stream, '\n');
    if (g->targetClass.abort)
        g->targetClass.abort(g->target);
    return 0;
}

const StructuredStreamClass htmlGeneratorClass = {
    {"text/html", genFree, genAbort, genPutCharacter, genPutString, genPutBlock},
    genStartElement,
    genEndElement,
    genPutEntity,
};

// Plain text wrapped into HTML: the same record layout as the generator.

int plainAbort(Stream* stream)
{
    HtmlGenerator* g = generator(stream);
    genPutString(stream, "</PRE></BODY>\n");
    if (g->targetClass.abort)
        g->targetClass.abort(g->target);
    return 0;
}

// A plain stream table without element or entity calls. Streams using it take text only and must
// not be passed where a structured stream is expected, as in Html_appendIcon.
const StreamClass plainToHtmlClass = {"plaintexttoHTML", genFree, plainAbort, genPutCharacter, genPutString,
                                      genPutBlock};

// isa is untyped because it may be a full structured table or just a StreamClass. On null the sink
// has not been touched and still belongs to the caller.
HtmlGenerator* newGenerator(const void* isa, Stream* sink)
{
    if (!sink || !sink->isa)
        return nullptr;
    HtmlGenerator* g = (HtmlGenerator*)winmem_allocZeroed(1, sizeof(HtmlGenerator));
    if (!g)
        return nullptr;
    g->isa = (const StructuredStreamClass*)isa;
    g->target = sink;
    g->targetClass = *sink->isa;
    return g;
}

HtmlObject* newHtmlObject(Anchor* anchor, Stream* sink)
{
    // Must come before g_defaultStyle is read below, since the style table may be unbound or out
    // of date.
    HtmlStyles_ensure();
    HtmlObject* html = (HtmlObject*)winmem_allocZeroed(1, sizeof(HtmlObject));
    if (!html)
        return nullptr;
    html->stack = (HtmlStackEntry*)winmem_allocZeroed(HTML_STACK_INITIAL, sizeof(HtmlStackEntry));
    if (!html->stack) {
        winmem_free(html);
        return nullptr;
    }
    html->isa = &htmlObjectClass;
    html->anchor = Anchor_parentOf(anchor);
    html->title.growby = 128;
    html->baseStyle = g_defaultStyle;
    html->stackCapacity = HTML_STACK_INITIAL;
    html->stack[0].style = g_defaultStyle;
    // No element has the number -1, so this bottom entry matches none of the special text cases.
    html->stack[0].element = -1;
    html->textareaCols = 20;
    html->textareaRows = 1;
    // The sink is optional. Without one, html->target stays null and htmlFree skips the target
    // calls.
    if (sink && sink->isa) {
        html->target = sink;
        html->targetClass = *sink->isa;
    }
    return html;
}

// Puts the parser in front of `target`; without a parser the target goes.
Stream* underParser(Stream* target)
{
    if (!target)
        return nullptr;
    Stream* parser = SGMLParser_new(&HTML_dtd, target);
    if (!parser)
        target->isa->free(target);
    return parser;
}

} // namespace

void HtmlStyles_bind()
{
    if (!StyleSheet_isBuilt())
        StyleSheet_buildDefault();
    StyleSheet* sheet = StyleSheet_get();
    static const struct {
        int element;
        LPCSTR style;
    } bindings[] = {
        {HTML_H1, "Heading1"}, {HTML_H2, "Heading2"}, {HTML_H3, "Heading3"},
        {HTML_H4, "Heading4"}, {HTML_H5, "Heading5"}, {HTML_H6, "Heading6"},
        {HTML_ADDRESS, "Address"}, {HTML_BLOCKQUOTE, "BlockQuote"}, {HTML_XMP, "Example"},
        {HTML_PLAINTEXT, "Example"}, {HTML_PRE, "Preformatted"}, {HTML_LISTING, "Listing"},
    };
    // Clears old pointers first, so elements missing from the bindings are null and not left over
    // from an earlier sheet.
    for (auto& style : g_elementStyles)
        style = nullptr;
    for (const auto& row : bindings)
        g_elementStyles[row.element] = StyleSheet_find(sheet, row.style);
    g_defaultStyle = StyleSheet_find(sheet, "Normal");
    StyleSheet_setElementsBound(TRUE);
}

void HtmlStyles_ensure()
{
    // Binds again when the sheet is not built or its flag says the elements are not bound to it,
    // as the table holds pointers found in the sheet.
    if (!StyleSheet_isBuilt() || !StyleSheet_elementsBound())
        HtmlStyles_bind();
}

// -1 asks for the default style, matching the element number of the stack's bottom entry. Null
// comes back before binding, for numbers out of range and for elements without a style.
StyleRecord* HtmlStyles_of(int element)
{
    if (!StyleSheet_elementsBound())
        return nullptr;
    if (element == -1)
        return g_defaultStyle;
    return element >= 0 && element < HTML_ELEMENTS ? g_elementStyles[element] : nullptr;
}

Stream* Html_newPresentation(Anchor* anchor, FormatAtom* format, Stream* sink)
{
    // These two formats are built directly as a document. Others get a generator whose HTML text
    // feeds the converter chain from text/html to the wanted format. Atoms are compared by
    // pointer.
    if (format == Atom_for("text/plain") || format == Atom_for("www/present"))
        return (Stream*)newHtmlObject(anchor, sink);
    Stream* output = Format_streamStack(Atom_for("text/html"), format, sink, anchor);
    if (!output)
        return nullptr;
    HtmlGenerator* g = newGenerator(&htmlGeneratorClass, output);
    // The chain was made here, so it is freed here when no generator can take it over.
    if (!g)
        output->isa->free(output);
    return (Stream*)g;
}

void Html_appendIcon(Stream* stream, LPCSTR icon)
{
    if (!stream || !icon)
        return;
    if (stream->isa == &htmlObjectClass.base) {
        HtmlObject* html = (HtmlObject*)stream;
        ensureBuilder(html);
        DocBuilder_appendImage(html->builder, icon, 2, FALSE, nullptr);
        return;
    }
    // Any other stream is taken to have a structured call table, so callers must not pass a plain
    // one. The icon reaches it as an ordinary IMG element with only SRC set.
    const StructuredStreamClass* calls = (const StructuredStreamClass*)stream->isa;
    BOOL present[HTML_MAX_ATTRIBUTES] = {};
    LPCSTR values[HTML_MAX_ATTRIBUTES] = {};
    present[HTML_IMG_SRC] = TRUE;
    values[HTML_IMG_SRC] = icon;
    if (calls->start_element)
        calls->start_element(stream, HTML_IMG, present, values);
}

Stream* Html_toPresent(Presentation*, Anchor* anchor, Stream*)
{
    return underParser(Html_newPresentation(anchor, Atom_for("www/present"), nullptr));
}

Stream* Html_toPlain(Presentation* presentation, Anchor* anchor, Stream* sink)
{
    // The presentation's output format picks between a document and a generator. Without a
    // presentation the result is plain text.
    FormatAtom* output = presentation ? presentation->rep_out : Atom_for("text/plain");
    return underParser(Html_newPresentation(anchor, output, sink));
}

Stream* Html_toC(Presentation*, Anchor* anchor, Stream* sink)
{
    if (sink && sink->isa && sink->isa->put_string)
        sink->isa->put_string(sink, "/* ");
    // The cast holds because "text/plain" makes Html_newPresentation return an HtmlObject and not
    // a generator.
    HtmlObject* html = (HtmlObject*)Html_newPresentation(anchor, Atom_for("text/plain"), sink);
    if (!html)
        return nullptr;
    html->commentOpen = "/* ";
    html->commentClose = " */\n";
    return underParser((Stream*)html);
}

Stream* PlainToHtml_new(Presentation*, Anchor*, Stream* sink)
{
    HtmlGenerator* g = newGenerator(&plainToHtmlClass, sink);
    if (!g)
        return nullptr;
    // Opens the wrapper before any text can arrive. The matching end tags are written by
    // plainAbort.
    genPutString((Stream*)g, "<BODY>\n<PRE>\n");
    return (Stream*)g;
}

int LoadError_report(Stream*, int status, LPCSTR)
{
    // Only the sign changes, so status 404 returns -404. The stream and the message are not used.
    return -status;
}


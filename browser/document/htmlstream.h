// The HTML streams: HtmlObject turns the SGML parser's calls into a
// document through the document builder; HtmlGenerator writes HTML text
// back out; plaintexttoHTML wraps plain text into HTML. The converters are
// rows of the access library's conversion table.
#pragma once
#include "builder.h"
#include "htmldtd.h"
#include "records.h"
#include "stream.h"
#include "style.h"

#include <cstdint>

struct Anchor;
struct FormatHooks;
struct Presentation;

struct HtmlStackEntry {
    StyleRecord* style;
    int16_t element;   // -1 for the bottom entry
};

enum {
    HTML_STACK_INITIAL = 200,  // entries before the stack first grows
    HTML_TITLE_MAX = 32767,    // characters of a title kept
};

struct HtmlObject {
    const StructuredStreamClass* isa;
    ParentAnchor* anchor;      // links, images and forms resolve against it; BASE replaces it
    DocBuilder* builder;       // made on the first output
    Stream* target;            // sink of the text/plain and text/x-c conversions
    StreamClass targetClass;
    Chunk title;
    LPCSTR commentOpen;        // after each preformatted block
    LPCSTR commentClose;       // before each preformatted block and at the end
    StyleRecord* baseStyle;
    // Open elements; entry 0 is the bottom {Normal, -1}. The stack grows as
    // deep as the page nests; a push it cannot store is counted so that the
    // matching pop stays paired.
    HtmlStackEntry* stack;
    int32_t stackTop;          // index of the current entry
    int32_t stackCapacity;
    int32_t stackLost;
    int16_t textareaCols;
    int16_t textareaRows;
    char* textareaName;
};

void HtmlStyles_ensure();
void HtmlStyles_bind();
// The style bound to an element number (-1: the default), null when none or unbound.
StyleRecord* HtmlStyles_of(int element);

Stream* Html_newPresentation(Anchor* anchor, FormatAtom* format, Stream* sink);

// A built-in icon at the current place of a page that a protocol module
// writes through `stream` (made by Html_newPresentation): an image without
// alignment, map or alternative text in a document, an IMG element in HTML text.
void Html_appendIcon(Stream* stream, LPCSTR icon);

Stream* Html_toPresent(Presentation* presentation, Anchor* anchor, Stream* sink);
Stream* Html_toPlain(Presentation* presentation, Anchor* anchor, Stream* sink);
Stream* Html_toC(Presentation* presentation, Anchor* anchor, Stream* sink);
Stream* PlainToHtml_new(Presentation* presentation, Anchor* anchor, Stream* sink);
int LoadError_report(Stream* sink, int status, LPCSTR message);

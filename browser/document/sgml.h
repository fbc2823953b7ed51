// The SGML parser: a stream that tokenises HTML text against a document type
// and calls a structured stream with elements, characters and entities. It
// also keeps the raw text of the document for the source window.
#pragma once
#include "htmldtd.h"
#include "records.h"
#include "stream.h"

#include <cstdint>

// Longest name (element, attribute, entity) the parser keeps; longer ones
// match nothing. Longest attribute value kept; the rest is dropped.
enum {
    SGML_NAME_MAX = 32,
    SGML_VALUE_MAX = 32767,
    SGML_DEPTH_MAX = 100000,  // open elements kept; deeper ones lose their nesting
    SGML_REFERENCE_MAX = 0x110000,  // a character number this big names no character
};

struct SGMLStackNode {
    SGMLStackNode* next;
    const HtmlTag* tag;
};

struct SGMLParser {
    const StreamClass* isa;
    const HtmlDtd* dtd;
    const StructuredStreamClass* actions;
    Stream* target;
    const HtmlTag* currentTag;
    int16_t currentAttribute;  // -1: none
    Chunk* string;             // name and value accumulator
    SGMLStackNode* elementStack;  // innermost first
    uint16_t state;
    BOOL present[HTML_MAX_ATTRIBUTES];
    char* value[HTML_MAX_ATTRIBUTES];
    // Bounds of the accumulator and the running character reference.
    int32_t depth;
    BOOL overlong;
    int16_t referencePhase;  // 0 before digits, 1 in digits
    BOOL referenceHex;       // "&#x": the digits are hexadecimal
    uint32_t referenceValue; // the number so far, held at SGML_REFERENCE_MAX
};

Stream* SGMLParser_new(const HtmlDtd* dtd, Stream* target);
void SGMLParser_putCharacter(Stream* stream, int character);
void SGMLParser_putString(Stream* stream, LPCSTR text);
void SGMLParser_putBlock(Stream* stream, const char* bytes, int length);
void SGMLParser_free(Stream* stream);
int SGMLParser_abort(Stream* stream);

// The raw text of the document being parsed: characters are staged and
// moved into the text 4096 bytes at a time; newlines become CR LF. Nothing
// more is staged once the text holds DOCUMENT_SOURCE_LIMIT characters.
enum {
    DOCUMENT_SOURCE_LIMIT = 0x6FFF,
    DOCUMENT_SOURCE_STAGE = 4096,
};
void DocumentSource_putCharacter(int character);
// Bytes kept as they are, past staging and limit (the plain-text stream's strings).
void DocumentSource_append(const char* bytes, int length);
void DocumentSource_flush();    // staged bytes into the text
void DocumentSource_clear();    // a new document: text and staging emptied
LPCSTR DocumentSource_text();   // the text without what is still staged
int DocumentSource_length();
void DocumentSource_free();     // exit: the memory is released

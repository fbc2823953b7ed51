// The plain-text stream: a text document shown in the style "Example", its
// characters kept as the document source as they pass.
#pragma once
#include "format.h"

// The document engine behind the stream. `newBuilder` binds the style sheet,
// starts a document for `anchor` in the named style and begins appending; the
// stream it returns takes the characters (put_character, put_string), ends
// the append (abort) and lets the document go on living (free).
struct PlainTextHooks {
    Stream* (*newBuilder)(Anchor* anchor, LPCSTR style);
    void (*sourceAppend)(const char* bytes, int length);  // onto the document source text
    int (*sourceLength)();
};
void PlainText_setHooks(const PlainTextHooks* hooks);  // null: no builder, no source
void PlainText_fillFormatHooks(FormatHooks* hooks);

enum {
    PLAINTEXT_SOURCE_LIMIT = 0x6FFF,  // no more source is kept from this length on
    PLAINTEXT_STAGE = 4096,           // characters staged between appends
};

Stream* PlainText_present(Presentation* presentation, Anchor* anchor, Stream* sink);

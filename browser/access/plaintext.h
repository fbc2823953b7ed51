// The plain-text stream: a text document shown in the style "Example", its
// characters kept as the document source as they pass. It builds on the
// document engine, so it is compiled into the engine's document library.
#pragma once
#include "format.h"

enum {
    PLAINTEXT_SOURCE_LIMIT = 0x6FFF,  // no more source is kept from this length on
    PLAINTEXT_STAGE = 4096,           // characters staged between appends
};

Stream* PlainText_present(Presentation* presentation, Anchor* anchor, Stream* sink);

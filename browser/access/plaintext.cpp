// The plain-text stream.
#include "plaintext.h"
#include "anchor.h"
#include "builder.h"
#include "document.h"
#include "htmlstream.h"
#include "sgml.h"
#include "style.h"
#include "winmem.h"

#include <cstring>

// Passes incoming text on to two places: the stored document source and the builder that lays out
// the document. PlainText_present creates the stream and its builder, the class table routes the
// calls, and freeing the stream hands the builder to its document.
static_assert(PLAINTEXT_SOURCE_LIMIT == DOCUMENT_SOURCE_LIMIT && PLAINTEXT_STAGE == DOCUMENT_SOURCE_STAGE,
              "the plain-text source is the document source");

namespace {

struct PlainTextStream : Stream {
    DocBuilder* builder;
};

DocBuilder* builderOf(Stream* stream)
{
    return ((PlainTextStream*)stream)->builder;
}

void putCharacter(Stream* stream, int character)
{
    // Reduces a sign-extended character to its byte value; NUL characters are dropped from both
    // the source and the display.
    character &= 0xFF;
    if (character == 0)
        return;
    // The source keeps the text with CR LF line ends, staged and bounded.
    DocumentSource_putCharacter(character);
    DocBuilder_putCharacter(builderOf(stream), character);
}

void putString(Stream* stream, LPCSTR text)
{
    if (!text)
        return;
    DocumentSource_append(text, (int)std::strlen(text));
    DocBuilder_putText(builderOf(stream), text);
}

// Goes character by character because a block may contain NUL bytes, which would end a string
// early.
void putBlock(Stream* stream, const char* bytes, int length)
{
    for (int i = 0; bytes && i < length; ++i)
        putCharacter(stream, (unsigned char)bytes[i]);
}

// Only closes the append; the stream itself is released by freeStream.
int abortStream(Stream* stream)
{
    DocBuilder_endAppend(builderOf(stream));
    return 0;
}

// The builder stays with its document, which frees it.
void freeStream(Stream* stream)
{
    // Characters still staged would otherwise be missing from the source.
    DocumentSource_flush();
    DocBuilder* builder = builderOf(stream);
    if (builder && builder->document)
        builder->document->SetBuilder(builder);
    else
        DocBuilder_free(builder);
    winmem_free(stream);
}

const StreamClass kPlainTextClass = {"SocketWriter", freeStream, abortStream, putCharacter, putString, putBlock};

} // namespace

Stream* PlainText_present(Presentation*, Anchor* anchor, Stream*)
{
    PlainTextStream* stream = (PlainTextStream*)winmem_allocZeroed(1, sizeof(PlainTextStream));
    if (!stream)
        return nullptr;
    // The styles must exist before "Example" is looked up below.
    HtmlStyles_ensure();
    DocBuilder* builder = DocBuilder_new(anchor ? Anchor_parentOf(anchor) : nullptr, nullptr);
    if (!builder) {
        // Without a builder the stream is of no use, so it is released and the caller gets null.
        winmem_free(stream);
        return nullptr;
    }
    DocBuilder_setStyle(builder, StyleSheet_find(StyleSheet_get(), "Example"), 0);
    DocBuilder_beginAppend(builder);
    stream->isa = &kPlainTextClass;
    stream->builder = builder;
    return stream;
}

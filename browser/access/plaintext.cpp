// The plain-text stream.
#include "plaintext.h"
#include "winmem.h"

#include <cstring>
#include <string>

namespace {

PlainTextHooks g_hooks;
std::string g_staging;
uint16_t g_staged;

struct PlainTextStream : Stream {
    Stream* builder;
};

void flushStaging()
{
    if (!g_staging.empty() && g_hooks.sourceAppend)
        g_hooks.sourceAppend(g_staging.data(), (int)g_staging.size());
    g_staging.clear();
    g_staged = 0;
}

void keepSource(int character)
{
    if (g_hooks.sourceLength && g_hooks.sourceLength() >= PLAINTEXT_SOURCE_LIMIT)
        return;
    if (g_staged >= PLAINTEXT_STAGE)
        flushStaging();
    if (character == '\n')
        g_staging += "\r\n";
    else
        g_staging += (char)character;
    ++g_staged;
}

void putCharacter(Stream* stream, int character)
{
    character &= 0xFF;
    if (character == 0)
        return;
    keepSource(character);
    Stream* builder = ((PlainTextStream*)stream)->builder;
    if (builder->isa->put_character)
        builder->isa->put_character(builder, character);
}

void putString(Stream* stream, LPCSTR text)
{
    if (!text)
        return;
    if (g_hooks.sourceAppend)
        g_hooks.sourceAppend(text, (int)std::strlen(text));
    Stream* builder = ((PlainTextStream*)stream)->builder;
    if (builder->isa->put_string)
        builder->isa->put_string(builder, text);
}

void putBlock(Stream* stream, const char* bytes, int length)
{
    for (int i = 0; bytes && i < length; ++i)
        putCharacter(stream, (unsigned char)bytes[i]);
}

int abortStream(Stream* stream)
{
    Stream* builder = ((PlainTextStream*)stream)->builder;
    if (builder->isa->abort)
        builder->isa->abort(builder);
    return 0;
}

void freeStream(Stream* stream)
{
    flushStaging();
    Stream* builder = ((PlainTextStream*)stream)->builder;
    if (builder->isa->free)
        builder->isa->free(builder);
    winmem_free(stream);
}

const StreamClass kPlainTextClass = {"SocketWriter", freeStream, abortStream, putCharacter, putString, putBlock};

} // namespace

void PlainText_setHooks(const PlainTextHooks* hooks)
{
    g_hooks = hooks ? *hooks : PlainTextHooks{};
}

void PlainText_fillFormatHooks(FormatHooks* hooks)
{
    if (hooks)
        hooks->PlainText_present = PlainText_present;
}

Stream* PlainText_present(Presentation*, Anchor* anchor, Stream*)
{
    PlainTextStream* stream = (PlainTextStream*)winmem_allocZeroed(1, sizeof(PlainTextStream));
    if (!stream)
        return nullptr;
    Stream* builder = g_hooks.newBuilder ? g_hooks.newBuilder(anchor, "Example") : nullptr;
    if (!builder || !builder->isa) {
        winmem_free(stream);
        return nullptr;
    }
    stream->isa = &kPlainTextClass;
    stream->builder = builder;
    return stream;
}

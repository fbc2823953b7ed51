/*
 * Turns each call on a stream into a line of a Recording's log, through the function table kClass.
 * The character, string and block handlers also append the raw bytes to data, while blocks, aborts
 * and frees are counted. The handlers cast the Stream pointer back to the larger object without a
 * check, so they need a stream made by RecordingStream_new.
 */
#include "recording.h"

#include <cstdio>
#include <cstring>

namespace {

struct RecordingStream {
    // Must stay first: the casts between Stream and RecordingStream rely on both having the same
    // address.
    Stream base;
    Recording* recording;
    int attributes;
};

void line(Stream* stream, const std::string& text)
{
    ((RecordingStream*)stream)->recording->log += text + "\n";
}

void recordFree(Stream* stream)
{
    RecordingStream* self = (RecordingStream*)stream;
    line(stream, "free");
    ++self->recording->frees;
    delete self;
}

int recordAbort(Stream* stream)
{
    line(stream, "abort");
    ++((RecordingStream*)stream)->recording->aborts;
    return 0;
}

void recordCharacter(Stream* stream, int character)
{
    char c = (char)character;
    line(stream, "put_character " + Recording_escape(&c, 1));
    ((RecordingStream*)stream)->recording->data += c;
}

void recordString(Stream* stream, LPCSTR text)
{
    text = text ? text : "";
    line(stream, "put_string " + Recording_escape(text, std::strlen(text)));
    ((RecordingStream*)stream)->recording->data += text;
}

void recordBlock(Stream* stream, const char* bytes, int length)
{
    Recording* recording = ((RecordingStream*)stream)->recording;
    ++recording->blocks;
    // Counted and logged even with logBlocks off; returning here keeps a negative length from
    // becoming a huge size_t.
    if (length <= 0 || !bytes) {
        line(stream, "put_block " + std::to_string(length));
        return;
    }
    if (recording->logBlocks)
        line(stream, "put_block " + std::to_string(length) + " " + Recording_escape(bytes, (size_t)length));
    recording->data.append(bytes, (size_t)length);
}

void recordStart(Stream* stream, int element, const BOOL* present, const LPCSTR* values)
{
    std::string text = "start_element " + std::to_string(element);
    int count = ((RecordingStream*)stream)->attributes;
    // Absent attributes keep their index: with count 3, present {1, 0, 1} and values {"a", null,
    // null} the line ends in " 0=a 2=".
    for (int i = 0; present && i < count; ++i) {
        if (!present[i])
            continue;
        const char* value = values && values[i] ? values[i] : "";
        text += " " + std::to_string(i) + "=" + Recording_escape(value, std::strlen(value));
    }
    line(stream, text);
}

void recordEnd(Stream* stream, int element)
{
    line(stream, "end_element " + std::to_string(element));
}

void recordEntity(Stream* stream, int entity)
{
    line(stream, "put_entity " + std::to_string(entity));
}

const StructuredStreamClass kClass = {
    {"RecordingStream", recordFree, recordAbort, recordCharacter, recordString, recordBlock},
    recordStart,
    recordEnd,
    recordEntity,
};

} // namespace

std::string Recording_escape(const char* bytes, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that byte 0xE9 gives \xE9; a negative char would be widened and print as
        // FFFFFFE9.
        unsigned char c = (unsigned char)bytes[i];
        if (c >= 32 && c < 127 && c != '\\') {
            text += (char)c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

Stream* RecordingStream_new(Recording* recording)
{
    // With a count of 0, start_element logs no attributes until RecordingStream_setAttributeCount
    // is called.
    RecordingStream* stream = new RecordingStream{{&kClass.base}, recording, 0};
    return &stream->base;
}

bool RecordingStream_is(const Stream* stream)
{
    // The table's address identifies the kind, not the name in it.
    return stream && stream->isa == &kClass.base;
}

void RecordingStream_setAttributeCount(Stream* stream, int count)
{
    if (RecordingStream_is(stream))
        ((RecordingStream*)stream)->attributes = count;
}

// A stream for tests that records, as text, every call a chain makes into
// it. It answers the structured calls too, so it can stand at the end of a
// chain of any kind.
#pragma once
#include "stream.h"

#include <string>

struct Recording {
    // One line per call:
    //   put_character <c>          put_string <text>     put_block <length> <bytes>
    //   start_element <n> <i>=<value> ...                end_element <n>
    //   put_entity <n>             abort                 free
    // Bytes outside 32..126 and '\' are written as \xNN.
    std::string log;
    std::string data;  // every character, string and block as received
    int blocks = 0;
    int aborts = 0;
    int frees = 0;
    bool logBlocks = true;  // false: blocks count into data only (large copies)
};

// The stream writes into `recording`, which must outlive it; `free` frees
// the stream, never the recording.
Stream* RecordingStream_new(Recording* recording);
bool RecordingStream_is(const Stream* stream);
// The number of attributes start_element logs (the HTML tables are not
// known here).
void RecordingStream_setAttributeCount(Stream* stream, int count);
std::string Recording_escape(const char* bytes, size_t length);

// Streams: every stream object begins with a pointer to its class, a static
// table of the calls it answers. Data flows down a chain of them.
#pragma once
#include <windows.h>
#include <cstdint>

struct Stream;

struct StreamClass {
    LPCSTR name;
    // The data has ended: finish, free the target stream when owned, free itself.
    void (*free)(Stream* stream);
    // End-of-data notice, passed down the chain; frees nothing. Returns 0.
    int (*abort)(Stream* stream);
    void (*put_character)(Stream* stream, int character);
    void (*put_string)(Stream* stream, LPCSTR text);
    void (*put_block)(Stream* stream, const char* bytes, int length);
};

// Streams of structured text append three calls; element and entity
// numbers index the HTML tables.
struct StructuredStreamClass {
    StreamClass base;
    void (*start_element)(Stream* stream, int element, const BOOL* present, const LPCSTR* values);
    void (*end_element)(Stream* stream, int element);
    void (*put_entity)(Stream* stream, int entity);
};

struct Stream {
    const StreamClass* isa;
};

// The MD5 message digest (RFC 1321).
#pragma once
#include <cstddef>
#include <cstdint>

struct Md5Context {
    uint32_t state[4];
    uint64_t bits;
    unsigned char buffer[64];
};

void Md5_init(Md5Context* context);
void Md5_update(Md5Context* context, const void* bytes, size_t length);
// Writes the 16 digest bytes and clears the context.
void Md5_final(Md5Context* context, unsigned char digest[16]);
// The digest of the text up to its NUL; null when either pointer is.
unsigned char* Md5_digestString(const char* text, unsigned char* digest);

// String helpers and the Base64 encoder of Basic authorization.
#include "records.h"
#include "winmem.h"

#include <cstring>

namespace {

int fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

} // namespace

// Null counts as an empty string. The end of either text is tested before folding, so a prefix
// sorts first: "ab" against "ABC" gives -1. Otherwise the result is the difference of the first
// folded bytes that differ, so only its sign has a meaning.
int Str_caseCompare(LPCSTR a, LPCSTR b)
{
    const unsigned char* p = (const unsigned char*)(a ? a : "");
    const unsigned char* q = (const unsigned char*)(b ? b : "");
    for (;; ++p, ++q) {
        if (!*p || !*q)
            return *p ? 1 : *q ? -1 : 0;
        int difference = fold(*p) - fold(*q);
        if (difference)
            return difference;
    }
}

// Compares at most n bytes; zero or a negative n gives 0, which means equal. Reaching the end of
// either text stops the loop, so neither is read past its terminator, and two texts that end
// together are equal.
int Str_caseCompareN(LPCSTR a, LPCSTR b, int n)
{
    const unsigned char* p = (const unsigned char*)(a ? a : "");
    const unsigned char* q = (const unsigned char*)(b ? b : "");
    for (int i = 0; i < n; ++i) {
        if (!p[i] || !q[i])
            return (int)p[i] - (int)q[i];
        int difference = fold(p[i]) - fold(q[i]);
        if (difference)
            return difference;
    }
    return 0;
}

// The copy is a winmem block that the caller releases with winmem_free. Null comes back for null
// text as well as for a failed allocation.
char* Str_duplicate(LPCSTR text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    // Keeps length + 1 from wrapping to 0 when it is narrowed to 32 bits.
    if (length >= UINT32_MAX)
        return nullptr;
    char* copy = (char*)winmem_alloc((uint32_t)length + 1);
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// The old value is released even when the copy fails, so the variable then holds null, as it does
// for null text.
char* Str_assignCopy(char** variable, LPCSTR text)
{
    if (!variable)
        return nullptr;
    // Copy before freeing: the text may be the variable's own value.
    char* copy = Str_duplicate(text);
    winmem_free(*variable);
    *variable = copy;
    return copy;
}

// Null or empty text leaves the variable as it was. On failure the old value is given up and the
// variable becomes null, so a caller never keeps a text with its tail missing.
char* Str_appendCopy(char** variable, LPCSTR text)
{
    if (!variable)
        return nullptr;
    if (!text || !*text)
        return *variable;
    if (!*variable) {
        *variable = Str_duplicate(text);
        return *variable;
    }
    size_t had = std::strlen(*variable), adding = std::strlen(text);
    // The sum is taken in 64 bits because size_t may have only 32 and could wrap.
    if ((uint64_t)had + adding + 1 > UINT32_MAX) {
        winmem_free(*variable);
        *variable = nullptr;
        return nullptr;
    }
    char* grown = (char*)winmem_realloc(*variable, (uint32_t)(had + adding + 1));
    if (!grown) {
        winmem_free(*variable);
        *variable = nullptr;
        return nullptr;
    }
    std::memmove(grown + had, text, adding + 1);
    *variable = grown;
    return grown;
}

// Trims in place and returns a pointer into the caller's buffer, which may lie past its start.
// Free the original pointer, not the result. A carriage return is not stripped.
char* Str_strip(char* text)
{
    if (!text)
        return nullptr;
    while (*text == ' ' || *text == '\t' || *text == '\n')
        ++text;
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\n'))
        text[--length] = '\0';
    return text;
}

// The caller provides 4 * ((count + 2) / 3) + 1 bytes; the result leaves out the terminator. The
// single byte 0x4D becomes 0x4D0000, whose top two six-bit groups are 19 and 16, giving "TQ==".
int Base64_encode(const unsigned char* input, int count, char* out)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!out)
        return 0;
    int written = 0;
    for (int i = 0; input && i < count; i += 3) {
        int left = count - i;
        unsigned value = (unsigned)input[i] << 16;
        if (left > 1)
            value |= (unsigned)input[i + 1] << 8;
        if (left > 2)
            value |= input[i + 2];
        out[written++] = alphabet[(value >> 18) & 63];
        out[written++] = alphabet[(value >> 12) & 63];
        out[written++] = left > 1 ? alphabet[(value >> 6) & 63] : '=';
        out[written++] = left > 2 ? alphabet[value & 63] : '=';
    }
    out[written] = '\0';
    return written;
}

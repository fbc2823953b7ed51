// The stored form of FTP and Telnet passwords (scramble.h), at most 64
// characters as the host book reads them back.
#include "hostbook.h"
#include "scramble.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t kStoredMax = 64;

char* g_scrambled;
char* g_plain;

char* keep(char*& buffer, const std::string& text)
{
    std::free(buffer);
    buffer = (char*)std::malloc(text.size() + 1);
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

} // namespace

LPCSTR HostBookScramble(LPCSTR password)
{
    size_t n = password ? std::strlen(password) : 0;
    if (n == 0 || n > HOSTBOOK_PASSWORD_MAX || ScrambledLength(n) > kStoredMax)
        return nullptr;
    return keep(g_scrambled, ScrambleText(password));
}

LPCSTR HostBookUnscramble(LPCSTR text)
{
    std::string plain;
    if (!text || std::strlen(text) > kStoredMax || !UnscrambleText(text, &plain))
        return nullptr;
    return keep(g_plain, plain);
}

void HostBookFreeScrambled()
{
    std::free(g_scrambled);
    std::free(g_plain);
    g_scrambled = nullptr;
    g_plain = nullptr;
}

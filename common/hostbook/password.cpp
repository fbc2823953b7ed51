// The stored form of FTP passwords. It keeps a password out of sight in the
// settings file; it is not encryption: the salt travels with the text and
// the key stream comes from the salt alone, so anyone with the file and this
// code reads the password. A protected form (the user's data-protection API)
// would not fit the 64-character field the FTP file manager reads.
//
// Form: base-64 text (letters, digits, '.' and '_') of
//   salt (3 random bytes) | check (CRC-16 of salt and cipher) | cipher
// where cipher is the password XORed with a key stream seeded by the salt.
// The check covers what is stored, so any one changed character is caught.
#include "hostbook.h"

#include <bcrypt.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
const size_t kSalt = 3, kCheck = 2;
const size_t kStoredMax = 64;

char* g_scrambled;
char* g_plain;

uint16_t crc16(const uint8_t* data, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= (uint16_t)(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x1021) : (uint16_t)(crc << 1);
    }
    return crc;
}

void keyStream(const uint8_t* salt, uint8_t* data, size_t n)
{
    uint32_t s = 0x9E3779B9u ^ (salt[0] | salt[1] << 8 | salt[2] << 16);
    for (size_t i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        data[i] ^= (uint8_t)(s >> 24);
    }
}

void randomBytes(uint8_t* out, size_t n)
{
    if (BCryptGenRandom(nullptr, out, (ULONG)n, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    uint64_t v = (uint64_t)t.QuadPart ^ ((uint64_t)GetCurrentProcessId() << 32) ^ GetTickCount();
    for (size_t i = 0; i < n; ++i, v >>= 8)
        out[i] = (uint8_t)(v * 0x9E3779B97F4A7C15ull >> 56) ^ (uint8_t)v;
}

std::string encode(const std::vector<uint8_t>& bytes)
{
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    for (uint8_t b : bytes) {
        bits = bits << 8 | b;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += kAlphabet[(bits >> held) & 63];
        }
    }
    if (held > 0)
        out += kAlphabet[(bits << (6 - held)) & 63];
    return out;
}

// False for a character outside the alphabet or a last character whose
// unused bits are not zero (so every text has one reading only).
bool decode(const char* text, std::vector<uint8_t>& bytes)
{
    uint32_t bits = 0;
    int held = 0;
    for (const char* p = text; *p; ++p) {
        const char* at = std::strchr(kAlphabet, *p);
        if (!at)
            return false;
        bits = bits << 6 | (uint32_t)(at - kAlphabet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back((uint8_t)(bits >> held));
        }
    }
    return held < 6 && (bits & ((1u << held) - 1)) == 0;
}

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
    if (n == 0 || n > HOSTBOOK_PASSWORD_MAX)
        return nullptr;
    std::vector<uint8_t> bytes(kSalt + kCheck + n);
    randomBytes(bytes.data(), kSalt);
    std::memcpy(bytes.data() + kSalt + kCheck, password, n);
    keyStream(bytes.data(), bytes.data() + kSalt + kCheck, n);
    std::vector<uint8_t> covered(bytes.begin(), bytes.begin() + kSalt);
    covered.insert(covered.end(), bytes.begin() + kSalt + kCheck, bytes.end());
    uint16_t check = crc16(covered.data(), covered.size());
    bytes[kSalt] = (uint8_t)(check >> 8);
    bytes[kSalt + 1] = (uint8_t)check;
    std::string text = encode(bytes);
    if (text.size() > kStoredMax)
        return nullptr;
    return keep(g_scrambled, text);
}

LPCSTR HostBookUnscramble(LPCSTR text)
{
    if (!text || !*text || std::strlen(text) > kStoredMax)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!decode(text, bytes) || bytes.size() <= kSalt + kCheck || encode(bytes) != text)
        return nullptr;
    std::vector<uint8_t> covered(bytes.begin(), bytes.begin() + kSalt);
    covered.insert(covered.end(), bytes.begin() + kSalt + kCheck, bytes.end());
    uint16_t check = crc16(covered.data(), covered.size());
    if (bytes[kSalt] != (uint8_t)(check >> 8) || bytes[kSalt + 1] != (uint8_t)check)
        return nullptr;
    std::vector<uint8_t> plain(bytes.begin() + kSalt + kCheck, bytes.end());
    keyStream(bytes.data(), plain.data(), plain.size());
    for (uint8_t b : plain)
        if (b == 0)
            return nullptr;
    return keep(g_plain, std::string(plain.begin(), plain.end()));
}

void HostBookFreeScrambled()
{
    std::free(g_scrambled);
    std::free(g_plain);
    g_scrambled = nullptr;
    g_plain = nullptr;
}

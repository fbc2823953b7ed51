// The stored form of passwords in the settings files. It keeps a password
// out of sight; it is not encryption: the salt travels with the text and the
// key stream comes from the salt alone, so anyone with the file and this code
// reads the password. A protected form (the user's data-protection API) would
// not fit the short fields the programs read back.
//
// Form: base-64 text (letters, digits, '.' and '_') of
//   salt (3 random bytes) | check (CRC-16 of salt and cipher) | cipher
// where cipher is the password XORed with a key stream seeded by the salt.
// The check covers what is stored, so any one changed character is caught.
#include "scramble.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
const size_t kSalt = 3, kCheck = 2;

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

std::vector<uint8_t> covered(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(bytes.size() - kCheck);
    std::memcpy(out.data(), bytes.data(), kSalt);
    std::memcpy(out.data() + kSalt, bytes.data() + kSalt + kCheck, bytes.size() - kSalt - kCheck);
    return out;
}

} // namespace

std::string ScrambleText(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n == 0)
        return std::string();
    std::vector<uint8_t> bytes(kSalt + kCheck + n);
    randomBytes(bytes.data(), kSalt);
    std::memcpy(bytes.data() + kSalt + kCheck, text, n);
    keyStream(bytes.data(), bytes.data() + kSalt + kCheck, n);
    std::vector<uint8_t> part = covered(bytes);
    uint16_t check = crc16(part.data(), part.size());
    bytes[kSalt] = (uint8_t)(check >> 8);
    bytes[kSalt + 1] = (uint8_t)check;
    return encode(bytes);
}

bool UnscrambleText(const char* stored, std::string* plain)
{
    if (!stored || !*stored)
        return false;
    std::vector<uint8_t> bytes;
    if (!decode(stored, bytes) || bytes.size() <= kSalt + kCheck || encode(bytes) != stored)
        return false;
    std::vector<uint8_t> part = covered(bytes);
    uint16_t check = crc16(part.data(), part.size());
    if (bytes[kSalt] != (uint8_t)(check >> 8) || bytes[kSalt + 1] != (uint8_t)check)
        return false;
    std::vector<uint8_t> text(bytes.begin() + kSalt + kCheck, bytes.end());
    keyStream(bytes.data(), text.data(), text.size());
    for (uint8_t b : text)
        if (b == 0)
            return false;
    if (plain)
        plain->assign(text.begin(), text.end());
    return true;
}

size_t ScrambledLength(size_t textLength)
{
    return ((kSalt + kCheck + textLength) * 8 + 5) / 6;
}

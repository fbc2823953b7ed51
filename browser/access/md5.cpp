// MD5 as RFC 1321 describes it; words are little-endian on the wire.
#include "md5.h"

#include <cstring>

namespace {

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// One row per round; its four shifts repeat through the sixteen steps.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// `n` must lie between 1 and 31, since a shift by 32 is undefined; the table stays within 4 to 23.
inline uint32_t rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Builds each word from single bytes, so neither the host's byte order nor the alignment of the
// caller's data matters.
void decode(uint32_t* words, const unsigned char* bytes)
{
    for (int i = 0; i < 16; ++i)
        words[i] = (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
                   (uint32_t)bytes[4 * i + 3] << 24;
}

void encode(unsigned char* bytes, const uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = (unsigned char)(words[i] >> (8 * b));
}

void transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    decode(x, block);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each step computes one new word and moves the others along. `g` picks the message word in a
    // different order per round: step 16 takes word 1, step 17 word 6, step 32 word 5.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g, round = i / 16;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        uint32_t next = b + rotate(a + f + kSine[i] + x[g], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the old state, which chains it to the blocks before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

} // namespace

void Md5_init(Md5Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->bits = 0;
}

void Md5_update(Md5Context* context, const void* bytes, size_t length)
{
    const unsigned char* input = (const unsigned char*)bytes;
    // The fill of the buffer comes from the bit count, so it must be read before the count grows.
    // With 60 bytes held and 10 arriving, 4 complete the block and 6 are kept for the next call.
    size_t held = (size_t)((context->bits >> 3) & 63);
    context->bits += (uint64_t)length << 3;
    if (held) {
        size_t take = 64 - held < length ? 64 - held : length;
        std::memcpy(context->buffer + held, input, take);
        input += take;
        length -= take;
        held += take;
        if (held < 64)
            return;
        transform(context->state, context->buffer);
    }
    for (; length >= 64; input += 64, length -= 64)
        transform(context->state, input);
    std::memcpy(context->buffer, input, length);
}

void Md5_final(Md5Context* context, unsigned char digest[16])
{
    // The length is saved before padding, because Md5_update counts the padding as well.
    unsigned char count[8];
    for (int b = 0; b < 8; ++b)
        count[b] = (unsigned char)(context->bits >> (8 * b));
    static const unsigned char padding[64] = {0x80};
    size_t held = (size_t)((context->bits >> 3) & 63);
    // Pads to 56 bytes modulo 64, leaving 8 for the length: 3 held bytes take 53, 60 take 60. The
    // largest case, 56 held, takes all 64 bytes of `padding`.
    Md5_update(context, padding, held < 56 ? 56 - held : 120 - held);
    Md5_update(context, count, 8);
    encode(digest, context->state, 4);
    // The context is wiped, so it needs Md5_init before another use.
    std::memset(context, 0, sizeof *context);
}

// Hashes the text without its terminator; `digest` must have room for 16 bytes.
unsigned char* Md5_digestString(const char* text, unsigned char* digest)
{
    if (!text || !digest)
        return nullptr;
    Md5Context context;
    Md5_init(&context);
    Md5_update(&context, text, std::strlen(text));
    Md5_final(&context, digest);
    return digest;
}

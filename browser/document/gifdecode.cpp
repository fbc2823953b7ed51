// GIF decoding: the whole file is in memory; the first picture is decoded,
// later ones are read and skipped. The LZW tables live in fixed memory.
#include "gifdecode.h"
#include "services.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

LPCSTR (*g_address)();

LPCSTR address()
{
    LPCSTR a = g_address ? g_address() : nullptr;
    return a ? a : "";
}

constexpr int kMaxCodes = 4096;

struct Reader {
    const BYTE* data;
    uint32_t total;
    uint32_t pos = 0;
    uint32_t reported = 0;

    bool read(void* out, uint32_t n)
    {
        if (n > total - pos)
            return false;
        std::memcpy(out, data + pos, n);
        pos += n;
        if (total && pos - reported > total / 25) {
            reported = pos;
            char text[512];
            std::snprintf(text, sizeof text, "Decoding %s GIF %s (%ld/%ld)= %d %%", "inline image ", address(),
                          (long)pos, (long)total, (int)(pos * 100.0 / total));
            Status_setText(text);
        }
        return true;
    }
    int byte()
    {
        BYTE b;
        return read(&b, 1) ? b : -1;
    }
    // Skips data blocks up to the zero-length one; false at the end of the data.
    bool skipBlocks()
    {
        for (;;) {
            int n = byte();
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if ((uint32_t)n > total - pos)
                return false;
            pos += n;
        }
    }
};

// Variable-length codes, least significant bit first, from the data blocks.
struct Lzw {
    Reader& in;
    int setSize = 0, clear = 0, end = 0, codeSize = 0, limit = 0, next = 0;
    int first = 0, old = 0;
    bool fresh = true;         // the next code follows a clear code
    bool lastBlockEmpty = false;
    uint64_t bits = 0;         // pending bits, lowest first
    int bitCount = 0;
    int blockLeft = 0;
    bool ended = false;

    uint16_t prefix[kMaxCodes];
    BYTE suffix[kMaxCodes];
    BYTE stack[kMaxCodes + 1];
    int sp = 0;

    explicit Lzw(Reader& r) : in(r) {}

    bool start(int minimum)
    {
        // Sizes outside 1..11 cannot make a valid table.
        if (minimum < 1 || minimum > 11)
            return false;
        setSize = minimum;
        clear = 1 << minimum;
        end = clear + 1;
        reset();
        return true;
    }
    void reset()
    {
        codeSize = setSize + 1;
        limit = clear * 2;
        next = clear + 2;
        for (int i = 0; i < kMaxCodes; ++i) {
            prefix[i] = 0;
            suffix[i] = (BYTE)(i < clear ? i : 0);
        }
        sp = 0;
        fresh = true;
    }
    // -1 at the end of the data.
    int code()
    {
        // The zero-length block ends the picture's data: nothing follows.
        if (lastBlockEmpty && bitCount < codeSize)
            return -1;
        while (bitCount < codeSize) {
            if (blockLeft == 0) {
                int n = in.byte();
                if (n <= 0) {
                    if (n == 0)
                        lastBlockEmpty = true;
                    return -1;
                }
                blockLeft = n;
            }
            int b = in.byte();
            if (b < 0)
                return -1;
            --blockLeft;
            bits |= (uint64_t)b << bitCount;
            bitCount += 8;
        }
        int value = (int)(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        return value;
    }
    // The next pixel, -2 at the end code, -1 on an error.
    int pixel()
    {
        if (sp > 0)
            return stack[--sp];
        if (ended)
            return -2;
        for (;;) {
            int c = code();
            if (c < 0)
                return -1;
            if (c == clear) {
                reset();
                continue;
            }
            if (c == end) {
                ended = true;
                if (!lastBlockEmpty && !in.skipBlocks())
                    return -1;
                lastBlockEmpty = true;
                return -2;
            }
            if (fresh) {
                // The first code after a clear is a root.
                if (c >= clear)
                    return -1;
                fresh = false;
                first = old = c;
                return c;
            }
            // A code past the next free one cannot be decoded.
            if (c > next || (c == next && next >= kMaxCodes))
                return -1;
            int incode = c;
            if (c == next) {
                stack[sp++] = (BYTE)first;
                c = old;
            }
            // The walk is bounded by the stack: a longer chain is corrupt.
            while (c >= clear) {
                if (sp >= kMaxCodes || prefix[c] == c)
                    return -1;
                stack[sp++] = suffix[c];
                c = prefix[c];
            }
            first = c;
            stack[sp++] = (BYTE)first;
            if (next < kMaxCodes) {
                prefix[next] = (uint16_t)old;
                suffix[next] = (BYTE)first;
                ++next;
                if (next >= limit && limit < kMaxCodes) {
                    limit *= 2;
                    ++codeSize;
                }
            }
            old = incode;
            return stack[--sp];
        }
    }
    // Reads codes to the end code (or the end of the data).
    void drain()
    {
        int p;
        do
            p = pixel();
        while (p >= 0);
    }
};

// The decoder's tables are large: one of them, reused.
alignas(16) unsigned char g_lzwSpace[sizeof(Lzw)];

bool readImage(Reader& in, GifPicture& out, const BYTE* map, int colours, bool interlace, bool discard)
{
    int minimum = in.byte();
    if (minimum < 0)
        return false;
    Lzw* lzw = new (g_lzwSpace) Lzw(in);
    if (!lzw->start(minimum)) {
        // No valid codes: the picture's blocks are skipped.
        return discard ? in.skipBlocks() : false;
    }
    if (discard) {
        lzw->drain();
        return true;
    }
    const int width = out.width, height = out.height;
    const uint32_t row = ((uint32_t)width + 3) & ~3u;
    out.bits = (BYTE*)winmem_allocZeroed(row, (uint32_t)height);
    if (!out.bits)
        return false;
    for (int i = 0; i < 256; ++i)
        out.palette[i] = RGBQUAD{};
    for (int i = 0; i < colours; ++i)
        out.palette[i] = RGBQUAD{map[i * 3 + 2], map[i * 3 + 1], map[i * 3], 0};

    static const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    const int passes = interlace ? 4 : 1;
    bool filling = true;
    for (int pass = 0; pass < passes && filling; ++pass) {
        int y = interlace ? starts[pass] : 0, step = interlace ? steps[pass] : 1;
        for (; y < height && filling; y += step) {
            // Top row of the file is the last row of the bottom-up array.
            BYTE* line = out.bits + (size_t)(height - 1 - y) * row;
            for (int x = 0; x < width; ++x) {
                int p = lzw->pixel();
                if (p < 0) {
                    filling = false;
                    break;
                }
                line[x] = (BYTE)p;
            }
        }
    }
    if (filling && lzw->sp == 0)
        lzw->pixel();
    if (!lzw->ended)
        lzw->drain();
    return true;
}

} // namespace

void Gif_setAddressSource(LPCSTR (*source)())
{
    g_address = source;
}

bool Gif_decode(const BYTE* data, uint32_t total, GifPicture& out)
{
    out = GifPicture{};
    Reader in{data, data ? total : 0};
    char text[512];
    std::snprintf(text, sizeof text, "Decoding %s GIF %s (%ld/%s)= %s", "inline image ", address(), 0L, "NA", "NA");
    Status_setText(text);

    BYTE head[6], screen[7];
    if (!in.read(head, 6) || std::memcmp(head, "GIF", 3) != 0 ||
        (std::memcmp(head + 3, "87a", 3) != 0 && std::memcmp(head + 3, "89a", 3) != 0))
        return false;
    if (!in.read(screen, 7))
        return false;
    BYTE global[256 * 3] = {};
    int globalColours = 0;
    if (screen[4] & 0x80) {
        globalColours = 2 << (screen[4] & 7);
        if (!in.read(global, globalColours * 3))
            return false;
    }
    // Until a picture is in, the palette is the global map.
    for (int i = 0; i < globalColours; ++i)
        out.palette[i] = RGBQUAD{global[i * 3 + 2], global[i * 3 + 1], global[i * 3], 0};

    int transparent = -1;
    bool decoded = false;
    for (;;) {
        int kind = in.byte();
        if (kind < 0)
            break;  // no trailer
        if (kind != '!' && kind != ',') {
            // The trailer, or anything else, ends the file.
            if (!decoded)
                break;
            if (transparent >= 0)
                out.palette[transparent] = RGBQUAD{192, 192, 192, 0};
            return true;
        }
        if (kind == '!') {
            int label = in.byte();
            if (label < 0)
                break;
            if (label == 0xF9) {
                int n = in.byte();
                BYTE control[255];
                if (n < 0 || !in.read(control, n))
                    break;
                if (n >= 4 && (control[0] & 1))
                    transparent = control[3];
                if (n == 0)
                    continue;  // that was the block terminator
            }
            if (!in.skipBlocks())
                break;
            continue;
        }
        BYTE descriptor[9];
        if (!in.read(descriptor, 9))
            break;
        BYTE local[256 * 3];
        const BYTE* map = global;
        int colours = globalColours;
        if (descriptor[8] & 0x80) {
            colours = 1 << ((descriptor[8] & 7) + 1);
            if (!in.read(local, colours * 3))
                break;
            map = local;
        }
        bool interlace = (descriptor[8] & 0x40) != 0;
        if (!decoded) {
            out.width = descriptor[4] | descriptor[5] << 8;
            out.height = descriptor[6] | descriptor[7] << 8;
            if (out.width == 0 || out.height == 0 || (uint64_t)out.width * out.height > GIF_MAX_PIXELS)
                break;
            if (!readImage(in, out, map, colours, interlace, false))
                break;
            // The rows as they are kept, padded: every user of the bits reads whole rows.
            out.bitsSize = (((uint32_t)out.width + 3) & ~3u) * (uint32_t)out.height;
            decoded = true;
        } else if (!readImage(in, out, map, colours, interlace, true)) {
            break;
        }
    }
    winmem_free(out.bits);
    out = GifPicture{};
    return false;
}

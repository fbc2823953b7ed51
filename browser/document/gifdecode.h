// Decoding the first picture of a GIF 87a or 89a file.
#pragma once
#include <windows.h>
#include <cstdint>

struct GifPicture {
    BYTE* bits = nullptr;      // bottom-up rows padded to 4 bytes, a winmem block
    int width = 0;
    int height = 0;
    uint32_t bitsSize = 0;     // the bytes of the padded rows: a row of 4-byte units x height
    RGBQUAD palette[256] = {}; // blue, green, red, 0
};

// Largest picture decoded, in pixels; a larger one is refused.
constexpr uint64_t GIF_MAX_PIXELS = 64ull * 1024 * 1024;

// True with a picture in `out` (its bits the caller's); false when the data
// is not a GIF, holds no picture, ends before its trailer, or the pixels
// cannot be had. Corrupt codes end the filling early: what was decoded
// stays and the rest of the picture is 0.
bool Gif_decode(const BYTE* data, uint32_t total, GifPicture& out);

// The address named in the progress texts (the view's current load).
void Gif_setAddressSource(LPCSTR (*address)());

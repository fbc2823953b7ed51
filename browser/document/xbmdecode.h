// Decoding X bitmap source text into a monochrome bottom-up bitmap.
#pragma once
#include <windows.h>
#include <cstdint>

struct XbmPicture {
    BYTE* bits = nullptr;  // rows of (width + 7) / 8 bytes padded to 4, bottom-up, a winmem block
    int width = 0;
    int height = 0;
    uint32_t bitsSize = 0; // height x padded row length
};

// The widest and tallest bitmap read.
constexpr int XBM_MAX_SIDE = 32767;

// `text` is NUL-terminated. True with a bitmap in `out` (its bits the
// caller's); false for a colour pixmap, sizes missing or out of range, data
// that does not parse or ends early.
bool Xbm_parse(const char* text, XbmPicture& out);

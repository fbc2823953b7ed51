// Device-independent bitmaps packed in one global block (header, colour
// table, bits): drawing them, their palettes, and copies of device bitmaps.
// The JPEG decoder's pictures, image reuse and printing share them.
#pragma once
#include "afxwin.h"

#include <cstdint>

// Entries of the colour table: biClrUsed of a 40-byte header when set,
// else by the bit count (1: 2, 4: 16, 8: 256, more: 0). A 12-byte core
// header is read by its own fields.
int Dib_colorCount(const void* header);

// The parts of a packed DIB of `size` bytes, when it holds all it says.
struct DibLayout {
    const BITMAPINFO* info;   // or a BITMAPCOREINFO when core
    BOOL core;
    LONG width;
    LONG height;              // rows; negative for a top-down picture
    int bitCount;
    int colors;
    const BYTE* table;
    const BYTE* bits;
    size_t bitsSize;
};
BOOL Dib_inspect(const void* block, size_t size, DibLayout* out);

// Draws the DIB with its top-left at (x, y), the palette (when given) as a
// background palette: the scan lines drawn, 0 without a handle or for a
// block that does not hold its picture, 1 when the block cannot be locked.
int Dib_draw(CDC* dc, int x, int y, HGLOBAL dib, CPalette* palette);
// The part `source` of the picture (top-left origin) into `destination`.
void Dib_stretch(CDC* dc, const RECT& destination, HGLOBAL dib, const RECT& source, CPalette* palette);
// A logical palette of the DIB's colour table made into `palette`; 0 for a
// DIB without colour table or when it cannot be made.
BOOL Dib_createPalette(HGLOBAL dib, CPalette* palette);
// A device bitmap of `bitmap`'s size from 8-bit bottom-up rows (`bits`,
// `bitsSize` bytes, rows padded to 4) coloured by `palette`; 0 when the
// rows do not cover the picture or the bitmap cannot be made.
HBITMAP Dib_toDeviceBitmap(CDC* dc, HBITMAP bitmap, CPalette* palette, const void* bits, uint32_t bitsSize);

// A new bitmap with the same content; 0 when there is none or it cannot be made.
HBITMAP Bitmap_copy(HBITMAP bitmap);
// A new bitmap of the rectangle's part (cut to the picture); 0 when empty.
HBITMAP Bitmap_copyRect(HBITMAP bitmap, const RECT& rect);

// The picture helpers on packed DIBs of every depth the decoders and the
// printers meet, drawn into a 24-bit picture and compared pixel by pixel.
#include "dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The multipliers are odd, so over 256 entries each of the three channels takes every value once.
// A wrong table index therefore shows in red, green and blue alike; entry 0 is (13, 101, 7).
COLORREF entry(int i)
{
    return RGB((i * 67 + 13) & 255, (i * 29 + 101) & 255, (i * 151 + 7) & 255);
}

// Pixel (x, y) of the test pictures, top row first: a colour index for
// palette pictures, a colour for 24-bit ones.
int indexAt(int x, int y, int colors) { return (x + 2 * y) % colors; }
// Red tells the column and green the row, so a shifted or upside-down picture cannot match. The
// products stay below 256 up to column 12 and row 8.
COLORREF trueAt(int x, int y) { return RGB(x * 20, y * 30, 90); }

// What makeDib needs to lay out one picture. With core set, the older header with 3-byte table
// entries is written; it has no field for clrUsed, so that must then stay 0.
struct DibSpec {
    int bits;
    bool core;
    int width;
    int height;
    int clrUsed;   // 0: the full table
};

// The count that the tests expect from the code under test: 0 at 24 bits, 16 for a full 4-bit
// table, 5 for 8 bits with clrUsed 5.
int tableSize(const DibSpec& s)
{
    if (s.bits > 8)
        return 0;
    return s.clrUsed ? s.clrUsed : 1 << s.bits;
}

// Builds a packed DIB: header, colour table and rows one after the other in a single block,
// returned unlocked for the caller to free. `cut` leaves that many bytes off the end while the
// header goes on claiming the full picture.
HGLOBAL makeDib(const DibSpec& s, size_t cut = 0)
{
    const int colors = tableSize(s);
    const size_t header = s.core ? sizeof(BITMAPCOREHEADER) : sizeof(BITMAPINFOHEADER);
    const size_t entrySize = s.core ? 3 : 4;
    // Rows are rounded up to 4 bytes: 13 pixels of 1 bit take 4 bytes, 5 pixels of 24 bits are 15
    // bytes and take 16.
    const int stride = ((s.width * s.bits + 31) / 32) * 4;
    size_t total = header + colors * entrySize + (size_t)stride * s.height;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total - cut);
    BYTE* p = (BYTE*)GlobalLock(block);
    // The picture is put together at full size here and copied at the end, so the loops need not
    // know about `cut` and do not write past the shorter block.
    std::vector<BYTE> whole(total);
    if (s.core) {
        BITMAPCOREHEADER h = {sizeof h, (WORD)s.width, (WORD)s.height, 1, (WORD)s.bits};
        std::memcpy(whole.data(), &h, sizeof h);
    } else {
        BITMAPINFOHEADER h = {};
        h.biSize = sizeof h;
        h.biWidth = s.width;
        h.biHeight = s.height;
        h.biPlanes = 1;
        h.biBitCount = (WORD)s.bits;
        h.biClrUsed = (DWORD)s.clrUsed;
        std::memcpy(whole.data(), &h, sizeof h);
    }
    BYTE* table = whole.data() + header;
    for (int i = 0; i < colors; ++i) {
        COLORREF c = entry(i);
        // Table entries are stored blue first. The fourth byte of a long entry is left at the zero
        // the vector starts with.
        table[i * entrySize] = GetBValue(c);
        table[i * entrySize + 1] = GetGValue(c);
        table[i * entrySize + 2] = GetRValue(c);
    }
    BYTE* bits = table + colors * entrySize;
    for (int y = 0; y < s.height; ++y) {
        BYTE* row = bits + (size_t)(s.height - 1 - y) * stride;   // bottom-up
        for (int x = 0; x < s.width; ++x) {
            if (s.bits == 24) {
                COLORREF c = trueAt(x, y);
                row[3 * x] = GetBValue(c);
                row[3 * x + 1] = GetGValue(c);
                row[3 * x + 2] = GetRValue(c);
                continue;
            }
            int v = indexAt(x, y, colors);
            int perByte = 8 / s.bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted by 4 and
            // pixel 1 by 0; at 1 bit, pixel 10 goes to byte 1 with a shift of 5.
            int shift = (perByte - 1 - x % perByte) * s.bits;
            // Pixels that share a byte are ORed together, which works because the rows start as
            // zeros.
            row[x / perByte] |= (BYTE)(v << shift);
        }
    }
    std::memcpy(p, whole.data(), total - cut);
    GlobalUnlock(block);
    return block;
}

// The colour a correct drawing must show at (x, y), from the same formulas that makeDib fills the
// picture with.
COLORREF expectedAt(const DibSpec& s, int x, int y)
{
    return s.bits == 24 ? trueAt(x, y) : entry(indexAt(x, y, tableSize(s)));
}

// A 24-bit picture with a DC, white at first.
class Canvas24 {
public:
    Canvas24(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down, so At can use y as it comes.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        dc_.Attach(CreateCompatibleDC(nullptr));
        bitmap_ = CreateDIBSection(dc_.m_hDC, &info, DIB_RGB_COLORS, (void**)&bits_, nullptr, 0);
        old_ = SelectObject(dc_.m_hDC, bitmap_);
        RECT all = {0, 0, w, h};
        FillRect(dc_.m_hDC, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    ~Canvas24()
    {
        // A bitmap cannot be deleted while it is selected, so the old one goes back first. The DC
        // is a member and is still there until this body is done.
        SelectObject(dc_.m_hDC, old_);
        DeleteObject(bitmap_);
    }
    CDC* Dc() { return &dc_; }
    COLORREF At(int x, int y)
    {
        // GDI may hold drawing calls back in a batch. Reading the pixels straight from memory
        // without this could see them as they were before the drawing.
        GdiFlush();
        // The row length is rounded up to 4 bytes, as for any DIB: 10 pixels are 30 bytes and take
        // 32.
        const BYTE* p = bits_ + (size_t)y * ((w_ * 3 + 3) & ~3) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    // Draws a device bitmap here so that its pixels can be read with At. The bitmap is taken out
    // of the temporary DC again, or the caller could not delete it later.
    void Blit(HBITMAP bitmap, int w, int h)
    {
        HDC from = CreateCompatibleDC(dc_.m_hDC);
        HGDIOBJ old = SelectObject(from, bitmap);
        BitBlt(dc_.m_hDC, 0, 0, w, h, from, 0, 0, SRCCOPY);
        SelectObject(from, old);
        DeleteDC(from);
    }

private:
    int w_, h_;
    CDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    BYTE* bits_ = nullptr;
};

// Each width leaves unused bits at the end of a row, so a reader that gets the padding wrong
// slants the picture and fails. One entry has a short table of 5 colours, which moves the start of
// its rows.
const DibSpec kFormats[] = {
    {1, false, 13, 5, 0}, {4, false, 7, 6, 0}, {8, false, 5, 4, 0},
    {8, false, 6, 3, 5},  {24, false, 5, 3, 0}, {4, true, 9, 4, 0}, {8, true, 3, 7, 0},
};

TEST(Dib, EveryDepthCountsItsColoursAndDrawsItsPixels)
{
    for (const DibSpec& s : kFormats) {
        SCOPED_TRACE(std::to_string(s.bits) + (s.core ? " bits, core header" : " bits") +
                     (s.clrUsed ? ", colours used " + std::to_string(s.clrUsed) : ""));
        HGLOBAL dib = makeDib(s);
        void* header = GlobalLock(dib);
        EXPECT_EQ(Dib_colorCount(header), tableSize(s));
        GlobalUnlock(dib);

        Canvas24 canvas(20, 12);
        // The picture is placed off the corner, at (3, 2), so that a drawing which ignores its
        // position is noticed. The canvas has room around the largest picture.
        EXPECT_EQ(Dib_draw(canvas.Dc(), 3, 2, dib, nullptr), s.height);
        // Wrong pixels are counted and reported as one number instead of one failure for each.
        int wrong = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                wrong += canvas.At(3 + x, 2 + y) != expectedAt(s, x, y);
        EXPECT_EQ(wrong, 0);
        // The pixels just left of the first row and just right of the last one must still be
        // white: nothing may be drawn outside the picture.
        EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));
        EXPECT_EQ(canvas.At(3 + s.width, 2 + s.height - 1), RGB(255, 255, 255));

        CPalette palette;
        BOOL made = Dib_createPalette(dib, &palette);
        // A 24-bit picture has no colour table, so there is nothing to make a palette from.
        EXPECT_EQ(made != 0, s.bits <= 8);
        if (made) {
            ASSERT_EQ(palette.GetEntryCount(), tableSize(s));
            PALETTEENTRY entries[256];
            palette.GetPaletteEntries(0, tableSize(s), entries);
            for (int i = 0; i < tableSize(s); ++i)
                EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), entry(i)) << i;
        }
        GlobalFree(dib);
    }
}

TEST(Dib, APartStretchesIntoItsRectangleRightWayUp)
{
    // The height of 5 puts the chosen rows off centre. Rows 2 and 3 from the top are rows 2 and 1
    // from the bottom, so a part counted from the wrong edge gives different colours.
    DibSpec s = {8, false, 6, 5, 0};
    HGLOBAL dib = makeDib(s);
    Canvas24 canvas(10, 10);
    // Right and bottom lie outside the part, which makes it 2 by 2. Stretched to 4 by 4, each
    // source pixel covers a 2 by 2 square, and the four corners below sample all four.
    RECT source = {1, 2, 3, 4};   // columns 1-2, rows 2-3 from the top
    RECT destination = {0, 0, 4, 4};
    Dib_stretch(canvas.Dc(), destination, dib, source, nullptr);
    EXPECT_EQ(canvas.At(0, 0), expectedAt(s, 1, 2));
    EXPECT_EQ(canvas.At(3, 0), expectedAt(s, 2, 2));
    EXPECT_EQ(canvas.At(0, 3), expectedAt(s, 1, 3));
    EXPECT_EQ(canvas.At(3, 3), expectedAt(s, 2, 3));
    EXPECT_EQ(canvas.At(4, 4), RGB(255, 255, 255));
    GlobalFree(dib);
}

TEST(Dib, BlocksThatDoNotHoldTheirPictureDrawNothing)
{
    Canvas24 canvas(8, 8);
    EXPECT_EQ(Dib_draw(canvas.Dc(), 0, 0, nullptr, nullptr), 0);
    // A row is 64 bytes, so 100 take one whole row and 36 bytes of the next. The header still says
    // 64 by 64, and only the size of the block can tell that it is wrong.
    HGLOBAL cut = makeDib({8, false, 64, 64, 0}, 100);   // the last rows are missing
    EXPECT_EQ(Dib_draw(canvas.Dc(), 0, 0, cut, nullptr), 0);
    Dib_stretch(canvas.Dc(), RECT{0, 0, 8, 8}, cut, RECT{0, 0, 64, 64}, nullptr);
    CPalette palette;
    // The header and the colour table of this block are complete; the palette is refused all the
    // same because the rows are not.
    EXPECT_FALSE(Dib_createPalette(cut, &palette));
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(7, 7), RGB(255, 255, 255));
    GlobalFree(cut);
    // A header that is none of the known sizes.
    HGLOBAL odd = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
    *(DWORD*)GlobalLock(odd) = 20;
    GlobalUnlock(odd);
    EXPECT_EQ(Dib_draw(canvas.Dc(), 0, 0, odd, nullptr), 0);
    GlobalFree(odd);
}

TEST(Dib, DeviceBitmapsAreMadeFromPaletteRowsAndCopied)
{
    // Rows of 3 pixels padded to 4 bytes, bottom-up, as the GIF stream leaves them.
    const int w = 3, h = 4;
    std::vector<BYTE> bits(4 * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[(h - 1 - y) * 4 + x] = (BYTE)indexAt(x, y, 256);
    // LOGPALETTE has room for one entry already, so 255 more make 256.
    std::vector<BYTE> memory(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    LOGPALETTE* logical = (LOGPALETTE*)memory.data();
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        COLORREF c = entry(i);
        logical->palPalEntry[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(logical));
    HDC screen = GetDC(nullptr);
    CDC dc;
    dc.Attach(screen);
    HBITMAP size = CreateCompatibleBitmap(screen, w, h);

    HBITMAP device = Dib_toDeviceBitmap(&dc, size, &palette, bits.data(), (uint32_t)bits.size());
    ASSERT_TRUE(device);
    // One byte less than the four padded rows is refused, not read past the end.
    EXPECT_EQ(Dib_toDeviceBitmap(&dc, size, &palette, bits.data(), (uint32_t)bits.size() - 1), nullptr);
    HBITMAP copy = Bitmap_copy(device);
    // The rectangle reaches beyond the 3-pixel width and is clipped to it: columns 1 and 2 and
    // rows 1 and 2 remain, a bitmap of 2 by 2.
    HBITMAP part = Bitmap_copyRect(device, RECT{1, 1, 10, 3});
    ASSERT_TRUE(copy && part);
    BITMAP info;
    GetObjectA(part, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    // A rectangle wholly outside the bitmap leaves nothing to copy and gives null.
    EXPECT_EQ(Bitmap_copyRect(device, RECT{5, 5, 9, 9}), nullptr);
    EXPECT_EQ(Bitmap_copy(nullptr), nullptr);

    for (HBITMAP picture : {device, copy}) {
        Canvas24 canvas(w, h);
        canvas.Blit(picture, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(canvas.At(x, y), entry(indexAt(x, y, 256))) << x << "," << y;
    }
    Canvas24 cut(2, 2);
    cut.Blit(part, 2, 2);
    // Pixel (0, 0) of the part is (1, 1) of the picture, colour index 1 + 2 * 1 = 3; its (1, 1) is
    // (2, 2), index 6.
    EXPECT_EQ(cut.At(0, 0), entry(indexAt(1, 1, 256)));
    EXPECT_EQ(cut.At(1, 1), entry(indexAt(2, 2, 256)));

    // A monochrome bitmap copies as one.
    const BYTE rows[4] = {0xA0, 0, 0x50, 0};   // rows padded to 16 bits
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
    HBITMAP monoCopy = Bitmap_copy(mono);
    ASSERT_TRUE(monoCopy);
    GetObjectA(monoCopy, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    BYTE copied[4] = {};
    GetBitmapBits(monoCopy, sizeof copied, copied);
    // The bitmap is 4 pixels wide, so only the upper half of the first byte in each row belongs to
    // it; the rest is masked off.
    EXPECT_EQ(copied[0] & 0xF0, 0xA0);
    EXPECT_EQ(copied[2] & 0xF0, 0x50);

    for (HBITMAP b : {device, copy, part, size, mono, monoCopy})
        DeleteObject(b);
    // A DC from GetDC must be given back with ReleaseDC, so it is taken away from the wrapper
    // before that object goes out of scope.
    dc.Detach();
    ReleaseDC(nullptr, screen);
}

} // namespace

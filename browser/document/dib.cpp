/*
 * Checks, draws and converts packed device-independent bitmaps, and copies device bitmaps. Drawing
 * and palette making lock the global block through a small guard object, which has Dib_inspect
 * measure the block against its real size; what follows reads the picture through the resulting
 * layout. The layout points into the locked memory, so it is usable just as long as the guard
 * lives. Device bitmaps take a separate path: 8-bit rows become one under a realized palette, and
 * copies are blitted between two memory DCs.
 */
#include "dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Locks a DIB block for the life of the object.
class LockedDib {
public:
    // The members are set in declaration order, so valid_ and layout_ have their defaults before
    // the body runs Dib_inspect. A null block or a failed lock leaves both at those defaults.
    explicit LockedDib(HGLOBAL block) : block_(block), data_(block ? (const BYTE*)GlobalLock(block) : nullptr)
    {
        if (data_)
            valid_ = Dib_inspect(data_, GlobalSize(block_), &layout_);
    }
    // Unlocks just what the constructor managed to lock, which keeps the lock count of the block
    // balanced.
    ~LockedDib()
    {
        if (data_)
            GlobalUnlock(block_);
    }
    // A copy would unlock the same block a second time.
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;
    // Kept apart from Valid() because Dib_draw returns 1 for a block that cannot be locked but 0
    // for one that holds no full picture.
    BOOL Locked() const { return data_ != nullptr; }
    BOOL Valid() const { return valid_; }
    const DibLayout& Layout() const { return layout_; }

private:
    HGLOBAL block_;
    const BYTE* data_;
    BOOL valid_ = FALSE;
    DibLayout layout_ = {};
};

// Selects a palette into a DC for a scope and puts the previous one back at its end. Without a
// palette, or when the selection fails, old_ stays null and the destructor leaves the DC alone.
class PaletteInDc {
public:
    PaletteInDc(CDC* dc, CPalette* palette) : dc_(dc)
    {
        if (palette && palette->m_hObject)
            old_ = ::SelectPalette(dc->m_hDC, (HPALETTE)palette->m_hObject, TRUE);
    }
    ~PaletteInDc()
    {
        if (old_)
            ::SelectPalette(dc_->m_hDC, old_, TRUE);
    }
    PaletteInDc(const PaletteInDc&) = delete;
    PaletteInDc& operator=(const PaletteInDc&) = delete;

private:
    CDC* dc_;
    HPALETTE old_ = nullptr;
};

} // namespace

// The header must be readable in full, since its first DWORD decides which structure the bit count
// is read from. Dib_inspect calls this after checking the size.
int Dib_colorCount(const void* header)
{
    if (!header)
        return 0;
    const DWORD size = *(const DWORD*)header;
    int bits;
    if (size == sizeof(BITMAPCOREHEADER)) {
        bits = ((const BITMAPCOREHEADER*)header)->bcBitCount;
    } else {
        const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)header;
        if (size == sizeof(BITMAPINFOHEADER) && info->biClrUsed != 0)
            return (int)info->biClrUsed;
        bits = info->biBitCount;
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Fills `out` step by step, so after a refusal the width, height or bit count may be set while
// info, table and bits are still null. Callers go by the result, not by single fields.
BOOL Dib_inspect(const void* block, size_t size, DibLayout* out)
{
    std::memset(out, 0, sizeof *out);
    if (!block || size < sizeof(BITMAPCOREHEADER))
        return FALSE;
    const BYTE* p = (const BYTE*)block;
    DWORD headerSize = *(const DWORD*)p;
    // Colour table entries are 4-byte RGBQUADs, but 3-byte RGBTRIPLEs after a core header.
    size_t tableEntry = 4;
    size_t masks = 0;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        const BITMAPCOREHEADER* core = (const BITMAPCOREHEADER*)p;
        out->core = TRUE;
        out->width = core->bcWidth;
        out->height = core->bcHeight;
        out->bitCount = core->bcBitCount;
        tableEntry = 3;
    } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size) {
        const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)p;
        out->width = info->biWidth;
        out->height = info->biHeight;
        out->bitCount = info->biBitCount;
        // With a 40-byte header the three DWORD colour masks follow it and push the table back by
        // 12 bytes. Longer headers hold the masks within themselves.
        if (info->biCompression == BI_BITFIELDS && headerSize == sizeof(BITMAPINFOHEADER))
            masks = 12;
        else if (info->biCompression != BI_RGB && info->biCompression != BI_BITFIELDS)
            return FALSE;   // compressed rows have no size to check
        if (info->biClrUsed > 256 && info->biBitCount <= 8)
            return FALSE;
    } else {
        return FALSE;
    }
    // LONG_MIN has no positive counterpart in a LONG, and the drawing functions negate the height
    // of top-down pictures.
    if (out->width <= 0 || out->height == 0 || out->height == LONG_MIN)
        return FALSE;
    switch (out->bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return FALSE;
    }
    out->colors = Dib_colorCount(p);
    size_t offset = headerSize + masks + (size_t)out->colors * tableEntry;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 DWORDs, so
    // 16 bytes. In 64 bits neither this nor the product with the rows can overflow.
    uint64_t stride = (((uint64_t)out->width * out->bitCount + 31) / 32) * 4;
    uint64_t rows = (uint64_t)(out->height < 0 ? -(int64_t)out->height : out->height);
    uint64_t bits = stride * rows;
    // The offset is compared first, because size - offset would wrap round if the offset were the
    // larger.
    if (offset > size || bits > size - offset)
        return FALSE;
    out->info = (const BITMAPINFO*)p;
    out->table = p + headerSize + masks;
    out->bits = p + offset;
    out->bitsSize = (size_t)bits;
    return TRUE;
}

int Dib_draw(CDC* dc, int x, int y, HGLOBAL dib, CPalette* palette)
{
    if (!dib)
        return 0;
    LockedDib locked(dib);
    if (!locked.Locked())
        return 1;
    if (!locked.Valid())
        return 0;
    const DibLayout& d = locked.Layout();
    PaletteInDc inDc(dc, palette);
    dc->SetStretchBltMode(COLORONCOLOR);
    // The scan count must be positive; the sign of the height just tells the row order, which GDI
    // reads from the header itself.
    DWORD rows = (DWORD)(d.height < 0 ? -d.height : d.height);
    return dc->SetDIBitsToDevice(x, y, (DWORD)d.width, rows, 0, 0, 0, rows, d.bits, d.info, DIB_RGB_COLORS);
}

void Dib_stretch(CDC* dc, const RECT& destination, HGLOBAL dib, const RECT& source, CPalette* palette)
{
    if (!dib)
        return;
    LockedDib locked(dib);
    if (!locked.Valid())
        return;
    const DibLayout& d = locked.Layout();
    PaletteInDc inDc(dc, palette);
    dc->SetStretchBltMode(COLORONCOLOR);
    // The rows of a bottom-up picture are counted from its bottom.
    LONG rows = d.height < 0 ? -d.height : d.height;
    // With 100 rows stored bottom-up, a source from top 10 to bottom 30 starts at 100 - 30 = 70;
    // stored top-down it starts at 10.
    LONG ySource = d.height > 0 ? rows - source.bottom : source.top;
    dc->StretchDIBits(destination.left, destination.top, destination.right - destination.left,
                      destination.bottom - destination.top, source.left, ySource, source.right - source.left,
                      source.bottom - source.top, d.bits, d.info, DIB_RGB_COLORS, SRCCOPY);
}

// Copies the colour table into a LOGPALETTE, turning its blue, green, red order into the red,
// green, blue of PALETTEENTRY. DIBs without a table are refused before `palette` is touched.
BOOL Dib_createPalette(HGLOBAL dib, CPalette* palette)
{
    if (!dib || !palette)
        return FALSE;
    LockedDib locked(dib);
    if (!locked.Valid())
        return FALSE;
    const DibLayout& d = locked.Layout();
    if (d.colors <= 0)
        return FALSE;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<BYTE> memory(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * d.colors);
    LOGPALETTE* logical = (LOGPALETTE*)memory.data();
    logical->palVersion = 0x300;
    logical->palNumEntries = (WORD)d.colors;
    const size_t entry = d.core ? 3 : 4;
    for (int i = 0; i < d.colors; ++i) {
        const BYTE* c = d.table + i * entry;   // blue, green, red
        logical->palPalEntry[i].peRed = c[2];
        logical->palPalEntry[i].peGreen = c[1];
        logical->palPalEntry[i].peBlue = c[0];
        logical->palPalEntry[i].peFlags = 0;
    }
    // The old palette goes before the new one is made, so if CreatePalette fails the caller's
    // former palette is gone too.
    palette->DeleteObject();
    return palette->CreatePalette(logical);
}

// `bitmap` supplies just the size; its pixels are not read. The result is a new handle that the
// caller has to delete.
HBITMAP Dib_toDeviceBitmap(CDC* dc, HBITMAP bitmap, CPalette* palette, const void* bits, uint32_t bitsSize)
{
    BITMAP size;
    if (!dc || !bitmap || !bits || !GetObjectA(bitmap, sizeof size, &size) || size.bmWidth <= 0 || size.bmHeight <= 0)
        return nullptr;
    // At 8 bits a row is its width rounded up to 4: 5 pixels take 8 bytes.
    uint64_t stride = ((uint64_t)size.bmWidth + 3) & ~(uint64_t)3;
    if (stride * (uint64_t)size.bmHeight > bitsSize)
        return nullptr;
    // The vector starts zeroed, so colours that the palette does not supply stay black.
    std::vector<BYTE> memory(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFO* info = (BITMAPINFO*)memory.data();
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = size.bmWidth;
    info->bmiHeader.biHeight = size.bmHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 8;
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biClrUsed = 256;
    HPALETTE old = nullptr;
    if (palette && palette->m_hObject) {
        PALETTEENTRY entries[256] = {};
        UINT n = palette->GetPaletteEntries(0, 256, entries);
        // Field by field, as PALETTEENTRY starts with red and RGBQUAD with blue.
        for (UINT i = 0; i < n && i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        ::UnrealizeObject(palette->m_hObject);
        // The palette has to be selected and realized before CreateDIBitmap, which matches the
        // colours to what the DC has at that moment. UnrealizeObject makes the realization map the
        // palette afresh.
        old = ::SelectPalette(dc->m_hDC, (HPALETTE)palette->m_hObject, TRUE);
        ::RealizePalette(dc->m_hDC);
    }
    HBITMAP made = ::CreateDIBitmap(dc->m_hDC, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (old)
        ::SelectPalette(dc->m_hDC, old, TRUE);
    return made;
}

HBITMAP Bitmap_copy(HBITMAP bitmap)
{
    BITMAP size;
    if (!bitmap || !GetObjectA(bitmap, sizeof size, &size))
        return nullptr;
    RECT whole = {0, 0, size.bmWidth, size.bmHeight};
    return Bitmap_copyRect(bitmap, whole);
}

// The rectangle is cut to the picture first: (-10, -10, 20, 20) on a 100 by 100 bitmap gives a 20
// by 20 copy from (0, 0).
HBITMAP Bitmap_copyRect(HBITMAP bitmap, const RECT& rect)
{
    BITMAP size;
    if (!bitmap || !GetObjectA(bitmap, sizeof size, &size))
        return nullptr;
    RECT picture = {0, 0, size.bmWidth, size.bmHeight};
    RECT part;
    if (!IntersectRect(&part, &rect, &picture))
        return nullptr;
    int width = part.right - part.left;
    int height = part.bottom - part.top;
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HBITMAP copy = CreateBitmap(width, height, size.bmPlanes, size.bmBitsPixel, nullptr);
    // SelectObject returns null when the DC cannot take the bitmap, which is how a foreign colour
    // depth shows.
    HGDIOBJ oldTo = copy ? SelectObject(to, copy) : nullptr;
    if (copy && !oldTo) {
        // A depth the screen's DCs do not take: one of the screen's own.
        DeleteObject(copy);
        copy = CreateCompatibleBitmap(screen, width, height);
        oldTo = copy ? SelectObject(to, copy) : nullptr;
    }
    HGDIOBJ oldFrom = SelectObject(from, bitmap);
    if (copy && oldTo && oldFrom)
        BitBlt(to, 0, 0, width, height, from, part.left, part.top, SRCCOPY);
    // The bitmaps are selected out before their DCs are deleted; the source belongs to the caller
    // and the copy is about to be handed over.
    if (oldFrom)
        SelectObject(from, oldFrom);
    if (oldTo)
        SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    // The source could not be selected, for instance because another DC holds it, so nothing was
    // copied and the blank bitmap is dropped.
    if (copy && !oldFrom) {
        DeleteObject(copy);
        copy = nullptr;
    }
    return copy;
}

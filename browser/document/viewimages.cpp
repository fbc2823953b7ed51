// Inline images: the fetch loop that serves a page's queue after layout,
// the redraw timer, one picture fetched and built from the decoded result,
// and a picture copied from one already decoded.
#include "ws11.h"
#include "view.h"
#include "dib.h"
#include "doccache.h"
#include "format.h"
#include "gopher.h"
#include "http.h"
#include "hooks.h"
#include "imagestreams.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "options.h"
#include "services.h"
#include "winmem.h"
#include "funnel.h"

#include <cstring>
#include <new>
#include <vector>


namespace {

const char kInternalPrefix[] = "vindel-internal";

struct LogicalPalette {
    WORD version, count;
    PALETTEENTRY entries[256];
};

void paletteBox(CWnd* owner)
{
    Funnel_MessageBox(owner && owner->m_hWnd ? owner->m_hWnd : nullptr, "Couldn't create palette!", "Image Loading",
                      MB_OK | MB_ICONEXCLAMATION);
}

// A new palette object with the 256 entries of `entries`, or null (after
// the box) when it cannot be made.
CPalette* newPalette(const PALETTEENTRY* entries, CWnd* owner)
{
    auto* logical = new (std::nothrow) LogicalPalette{0x300, 256, {}};
    CPalette* palette = logical ? new (std::nothrow) CPalette : nullptr;
    if (palette) {
        std::memcpy(logical->entries, entries, sizeof logical->entries);
        if (!palette->CreatePalette((const LOGPALETTE*)logical)) {
            delete palette;
            palette = nullptr;
        }
    }
    delete logical;
    if (!palette)
        paletteBox(owner);
    return palette;
}

// A memory DC holding a bitmap in the screen's format, made once: a bitmap
// made for it is the one the screen's DC would give, and making it does
// not ask the display for its format again (three Wine server round trips
// per picture). A DC that is no window's gives that DC itself.
HDC formatDC(HDC dc)
{
    static HDC memory;
    static bool tried;
    const bool window = ::WindowFromDC(dc) != nullptr;
    if (!tried && window) {
        tried = true;
        HBITMAP format = ::CreateCompatibleBitmap(dc, 1, 1);
        memory = format ? ::CreateCompatibleDC(dc) : nullptr;
        if (memory)
            ::SelectObject(memory, format);
        else if (format)
            ::DeleteObject(format);
    }
    return memory && window ? memory : dc;
}

// The header of bottom-up rows: 8 bits coloured by `entries`, or 1 bit in
// grey and black; `info` has room for 256 colours.
void rowsInfo(BITMAPINFO* info, int width, int height, const PALETTEENTRY* entries)
{
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biCompression = BI_RGB;
    if (entries) {
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biBitCount = 8;
        info->bmiHeader.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    } else {
        info->bmiHeader.biWidth = (width + 15) / 16 * 16;
        info->bmiHeader.biBitCount = 1;
        info->bmiHeader.biClrUsed = 2;
        info->bmiColors[0] = RGBQUAD{192, 192, 192, 0};
        info->bmiColors[1] = RGBQUAD{0, 0, 0, 0};
    }
}

// A device bitmap from bottom-up rows: 8 bits coloured by `entries`, or 1
// bit in grey and black.
HBITMAP rowsToBitmap(CDC* dc, int width, int height, const void* bits, const PALETTEENTRY* entries)
{
    std::vector<BYTE> memory(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFO* info = (BITMAPINFO*)memory.data();
    rowsInfo(info, width, height, entries);
    if (!bits || !dc || !dc->m_hDC)
        return nullptr;
    HDC target = formatDC(dc->m_hDC);
    HPALETTE old = nullptr;
    if (target != dc->m_hDC) {
        // The colours map through the palette the caller chose, as on its DC.
        HPALETTE palette = (HPALETTE)::GetCurrentObject(dc->m_hDC, OBJ_PAL);
        old = palette ? ::SelectPalette(target, palette, TRUE) : nullptr;
        if (old)
            ::RealizePalette(target);
    }
    HBITMAP bitmap = ::CreateDIBitmap(target, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (old)
        ::SelectPalette(target, old, TRUE);
    return bitmap;
}

// The bytes bottom-up rows of that size need (4-byte rows).
uint64_t rowsSize(int width, int height, int bitCount)
{
    return (uint64_t)(((uint64_t)width * bitCount + 31) / 32 * 4) * (uint64_t)height;
}

void placeholder(CMyImage* image, CWinvindeView* view, BOOL failed)
{
    CSize size = view ? view->PlaceholderSize() : CSize(32, 45);
    image->width = (uint16_t)size.cx;
    image->height = (uint16_t)size.cy;
    image->hasBitmap = failed ? 1 : 0;
    if (failed)
        image->viewState = 0;
}

// The picture left in the result slot made the image's, by its kind; FALSE
// when nothing could be built.
BOOL buildFromSlot(CMyImage* image, CWinvindeView* view, CDC* dc)
{
    CMyImage* decoded = decodedImageSlot.image;
    if (!decoded || decoded->width == 0 || decoded->height == 0)
        return FALSE;
    image->DeleteBitmap();
    delete image->palette;
    image->palette = nullptr;
    winmem_free(image->bits);
    image->bits = nullptr;
    image->bitsSize = 0;

    if (decodedImageSlot.kind == IMAGE_KIND_JPEG) {
        if (!decoded->bitmap)
            return FALSE;
        CPalette* palette = new (std::nothrow) CPalette;
        BOOL made = palette && Dib_createPalette((HGLOBAL)decoded->bitmap, palette);
        if (!made) {
            delete palette;
            DecodedImageSlot_clear();
            return FALSE;
        }
        image->bitmapKind = 1;
        image->bitmap = decoded->bitmap;
        image->palette = palette;
        image->width = decoded->width;
        image->height = decoded->height;
        image->hasBitmap = 1;
        decoded->bitmap = nullptr;
        DecodedImageSlot_clear();
        return TRUE;
    }

    const BOOL gif = decodedImageSlot.kind == IMAGE_KIND_GIF;
    // Rows the decoder did not fill all of are no picture.
    if (!decoded->bits || decoded->bitsSize < rowsSize(decoded->width, decoded->height, gif ? 8 : 1) ||
        (gif && !decoded->palette))
        return FALSE;
    HBITMAP bitmap = nullptr;
    if (gif) {
        PALETTEENTRY entries[256] = {};
        decoded->palette->GetPaletteEntries(0, 256, entries);
        image->bitmapKind = 0;
        image->palette = newPalette(entries, view);
        if (image->palette && dc && dc->m_hDC) {
            ::UnrealizeObject(image->palette->m_hObject);
            HPALETTE old = ::SelectPalette(dc->m_hDC, (HPALETTE)image->palette->m_hObject, TRUE);
            ::RealizePalette(dc->m_hDC);
            bitmap = rowsToBitmap(dc, decoded->width, decoded->height, decoded->bits, entries);
            if (old)
                ::SelectPalette(dc->m_hDC, old, TRUE);
        } else {
            bitmap = rowsToBitmap(dc, decoded->width, decoded->height, decoded->bits, entries);
        }
    } else {
        image->bitmapKind = 2;
        bitmap = rowsToBitmap(dc, decoded->width, decoded->height, decoded->bits, nullptr);
    }
    if (!bitmap) {
        delete image->palette;
        image->palette = nullptr;
        return FALSE;
    }
    image->width = decoded->width;
    image->height = decoded->height;
    image->bitmap = bitmap;
    image->hasBitmap = 1;
    image->bits = decoded->bits;
    image->bitsSize = decoded->bitsSize;
    decoded->bits = nullptr;
    decoded->bitsSize = 0;
    return TRUE;
}

// What a fetch changes of the load manager's state, put back after it: a
// fetch may run inside another operation.
struct SavedLoadState {
    int16_t busy = loadBusy;
    int16_t mark = inlineImageMark;
    FormatAtom* format = wantedFormat;
    int16_t method = requestMethod;
    ~SavedLoadState()
    {
        loadBusy = busy;
        inlineImageMark = mark;
        wantedFormat = format;
        requestMethod = method;
    }
};

// Printable ASCII without the two characters the system's word sort weighs
// apart: for such text its compare agrees with a byte compare.
bool plainText(const unsigned char* p)
{
    for (; *p; ++p)
        if (*p < 0x20 || *p > 0x7e || *p == '-' || *p == '\'')
            return false;
    return true;
}

unsigned char lowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c;
}

} // namespace

BOOL InlineImage_drawRows(CDC* dc, int x, int y, CMyImage* image)
{
    if (!dc || !dc->m_hDC || !image || !image->bitmap || !image->bits || image->bitmapKind == 1 ||
        !::WindowFromDC(dc->m_hDC))
        return FALSE;
    const BOOL eight = image->bitmapKind == 0;
    PALETTEENTRY entries[256] = {};
    if (image->bitsSize < rowsSize(image->width, image->height, eight ? 8 : 1) ||
        (eight && (!image->palette || !image->palette->m_hObject ||
                   image->palette->GetPaletteEntries(0, 256, entries) == 0)))
        return FALSE;
    std::vector<BYTE> memory(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFO* info = (BITMAPINFO*)memory.data();
    rowsInfo(info, image->width, image->height, eight ? entries : nullptr);
    return ::SetDIBitsToDevice(dc->m_hDC, x, y, image->width, image->height, 0, 0, 0, image->height, image->bits,
                               info, DIB_RGB_COLORS) == image->height;
}

BOOL InlineImage_sameSource(LPCSTR a, LPCSTR b, BOOL ignoreCase)
{
    if (!a || !b || !plainText((const unsigned char*)a) || !plainText((const unsigned char*)b))
        return (ignoreCase ? lstrcmpiA(a, b) : lstrcmpA(a, b)) == 0;
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (; *p && *q; ++p, ++q)
        if (*p != *q && (!ignoreCase || lowerAscii(*p) != lowerAscii(*q)))
            return FALSE;
    return *p == *q;
}

int InlineImage_fetch(CHyperTextObj* element, CWinvindeView* view, CDC* dc)
{
    CMyImage* image = element && element->kind == ELEMENT_IMAGE ? (CMyImage*)element->object : nullptr;
    if (!image)
        return 1;
    const BOOL wanted = (browserOptions.flags & OPT_INLINE_IMAGES) != 0;
    // A load set up or running owns the load manager: the picture waits.
    if (wanted && loadBusy) {
        placeholder(image, view, FALSE);
        return 1;
    }
    if (wanted) {
        int loaded = 0;
        {
            SavedLoadState saved;
            wantedFormat = Atom_for("www/inline_img");
            DecodedImageSlot_clear();
            loadBusy = 1;
            inlineImageMark = 1;
            requestMethod = REQUEST_GET;
            loaded = image->source && !image->source->IsEmpty()
                         ? Access_loadAddress(*image->source, 0, nullptr)
                         : 0;
        }
        if (View_hooks()->stopLogo)
            View_hooks()->stopLogo();
        if (loaded && decodedImageSlot.image && buildFromSlot(image, view, dc))
            return 0;
    }
    placeholder(image, view, wanted && !cancelRequested);
    return 1;
}

int InlineImage_reuse(CHyperTextObj* firstElement, CMyImage* image)
{
    if (!image || !image->source || image->source->IsEmpty())
        return 0;
    LPCSTR source = *image->source;
    if (std::strncmp(source, kInternalPrefix, sizeof kInternalPrefix - 1) == 0) {
        HBITMAP icon = Gopher_iconBitmap(source);
        if (!icon)
            return 0;
        image->bitmap = icon;
        image->bitmapKind = 0;
        image->width = 16;
        image->height = 16;
        return 1;
    }

    CHyperTextObj* found = nullptr;
    for (CHyperTextObj* e = firstElement; e && !found; e = e->next) {
        CMyImage* other = e->kind == ELEMENT_IMAGE ? (CMyImage*)e->object : nullptr;
        if (other && other != image && other->bitmap && InlineImage_sameSource(other->GetSource(), source, TRUE) &&
            std::strncmp(other->GetSource(), kInternalPrefix, sizeof kInternalPrefix - 1) != 0)
            found = e;
    }
    if (!found)
        found = (CHyperTextObj*)DocCache_findLoadedImage(source);
    CMyImage* from = found ? (CMyImage*)found->object : nullptr;
    if (!from || from == image || !from->bitmap)
        return 0;

    HWND main = Document_mainWindow();
    CWnd* owner = main ? CWnd::FromHandle(main) : nullptr;
    HDC screen = ::GetDC(main);
    CDC dc;
    dc.Attach(screen);
    PALETTEENTRY entries[256] = {};
    const BOOL withPalette = from->palette && from->palette->m_hObject &&
                             from->palette->GetPaletteEntries(0, 256, entries) > 0;
    HANDLE copy = nullptr;
    void* bits = nullptr;
    CPalette* palette = nullptr;
    uint16_t kind = from->bitmapKind;
    if (from->bitmapKind == 1) {
        // A packed DIB: a block of its own.
        SIZE_T size = ::GlobalSize((HGLOBAL)from->bitmap);
        HGLOBAL block = size ? ::GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
        const void* in = block ? ::GlobalLock((HGLOBAL)from->bitmap) : nullptr;
        void* out = in ? ::GlobalLock(block) : nullptr;
        if (out)
            std::memcpy(out, in, size);
        if (in)
            ::GlobalUnlock((HGLOBAL)from->bitmap);
        if (out) {
            ::GlobalUnlock(block);
            copy = block;
        } else if (block) {
            ::GlobalFree(block);
        }
    } else {
        const int bitCount = from->bitmapKind == 2 ? 1 : 8;
        const BOOL rows = from->bits && from->bitsSize >= rowsSize(from->width, from->height, bitCount) &&
                          (bitCount == 1 || withPalette);
        if (rows) {
            copy = rowsToBitmap(&dc, from->width, from->height, from->bits, bitCount == 8 ? entries : nullptr);
            bits = copy ? winmem_alloc(from->bitsSize) : nullptr;
            if (bits)
                std::memcpy(bits, from->bits, from->bitsSize);
        }
        if (!copy) {
            copy = Bitmap_copy((HBITMAP)from->bitmap);
            kind = from->bitmapKind == 2 ? 2 : 0;
        }
    }
    if (copy && withPalette)
        palette = newPalette(entries, owner);
    dc.Detach();
    ::ReleaseDC(main, screen);
    if (!copy)
        return 0;
    image->DeleteBitmap();
    delete image->palette;
    winmem_free(image->bits);
    image->bitmap = copy;
    image->bitmapKind = kind;
    image->palette = palette;
    image->bits = bits;
    image->bitsSize = bits ? from->bitsSize : 0;
    image->viewState = 0;
    image->width = from->width;
    image->height = from->height;
    image->hasBitmap = 1;
    return 1;
}

LRESULT CWinvindeView::OnLoadInlineImages(WPARAM, LPARAM lParam)
{
    repaintPending = 0;
    CWinvindeDoc* doc = GetDocument();
    // The message may name a page that a reload or the cache has deleted
    // since it was posted; a running load posts again when it ends.
    if (fetchingImages || !doc || (CWinvindeDoc*)lParam != doc || loadBusy)
        return 0;
    fetchingImages = 1;
    // A Cancel of an earlier transfer is no cancel of this page's pictures.
    cancelRequested = 0;
    BOOL timer = FALSE;
    while (!doc->pendingImages.IsEmpty()) {
        CHyperTextObj* element = (CHyperTextObj*)doc->pendingImages.RemoveHead();
        if (cancelRequested || !element || !element->object)
            continue;
        CMyImage* image = (CMyImage*)element->object;
        // The next picture's connection is opened while this one is fetched.
        CHyperTextObj* next = doc->pendingImages.IsEmpty() ? nullptr : (CHyperTextObj*)doc->pendingImages.GetHead();
        CMyImage* nextImage = next && next->kind == ELEMENT_IMAGE ? (CMyImage*)next->object : nullptr;
        const BOOL autoload = (browserOptions.flags & OPT_INLINE_IMAGES) != 0;
        Http_expectNext(autoload && nextImage && nextImage->source ? (LPCSTR)*nextImage->source : "");
        CDC* dc = GetDC();
        int result = InlineImage_fetch(element, this, dc);
        image->fetchResult = (uint16_t)result;
        ReleaseDC(dc);
        if (GetDocument() != doc)
            break;
        if (result == 0)
            ClearTracking();
        // A picture left waiting (Autoload off, a cancel) changed nothing.
        if (result != 0 && !image->hasBitmap)
            continue;
        if (redrawTime) {
            repaintPending = 1;
            if (!timer)
                timer = SetTimer(VIEW_REDRAW_TIMER, redrawTime, nullptr) != 0;
        } else {
            Repaint();
        }
    }
    Http_expectNext(nullptr);
    if (timer) {
        KillTimer(VIEW_REDRAW_TIMER);
        if (repaintPending)
            Repaint();
    }
    fetchingImages = 0;
    return 0;
}

void CWinvindeView::OnTimer(UINT_PTR id)
{
    if (id == VIEW_REDRAW_TIMER && repaintPending) {
        Repaint();
        repaintPending = 0;
    }
    CScrollView::OnTimer(id);
}

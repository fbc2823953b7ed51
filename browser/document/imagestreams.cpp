/*
 * Collects the bytes of a picture transfer in memory and decodes them only when the stream is
 * freed, leaving the result in the single global decodedImageSlot. A constructor allocates the
 * stream, zeroes the slot's byte count and marks an image transfer; the write entries of its
 * StreamClass table append to the buffer, and the free entry decodes, fills a new CMyImage and
 * releases the buffer. GIF and X bitmap streams share everything but the free entry, while JPEG
 * has its own buffer because its decoder takes a global memory handle. The slot holds one picture,
 * so each stream freed replaces what the one before it left.
 */
#include "imagestreams.h"
#include "austream.h"
#include "document.h"
#include "format.h"
#include "gifdecode.h"
#include "xbmdecode.h"
#include "imageres.h"
#include "loadstate.h"
#include "services.h"
#include "wecjlib.h"
#include "winmem.h"

#include <cstring>
#include <new>

// Static storage starts out zeroed, so the first clear finds a null image and deletes nothing.
DecodedImageSlot decodedImageSlot;

void DecodedImageSlot_clear()
{
    delete decodedImageSlot.image;
    // Only the pointer is reset; kind and received keep their values, so a null image is the sign
    // that there is no picture.
    decodedImageSlot.image = nullptr;
}

namespace {

// GIF and X bitmap files are gathered in a winmem block.
struct Gathered {
    const StreamClass* isa;
    char* data;
    // Never exceeds allocated; the next byte is written at data + used.
    uint32_t used;
    uint32_t allocated;
};

// JPEG files in a movable global block, which the decoder reads in place.
struct JpegStream {
    const StreamClass* isa;
    HGLOBAL block;
    // Address of the locked block, null while it is unlocked; this decides whether jpegFree still
    // has to unlock.
    BYTE* data;
    uint32_t used;
    uint32_t allocated;
};

// Room for `count` more bytes, one growth step per write.
bool grow(Gathered* s, uint32_t count)
{
    if ((uint64_t)s->used + count <= s->allocated)
        return true;
    // Grows by the larger of the step and the request: from 32768 allocated, 100 more bytes give
    // 65536 and 40000 more give 72768. The sums are 64-bit so that they cannot wrap before the
    // limit check.
    uint64_t size = (uint64_t)s->allocated + (count > IMAGE_BLOCK_STEP ? count : IMAGE_BLOCK_STEP);
    if (size > UINT32_MAX)
        return false;
    char* bigger = (char*)winmem_realloc(s->data, (uint32_t)size);
    // On failure the stream keeps its old buffer and sizes, and the caller drops the bytes it was
    // adding.
    if (!bigger)
        return false;
    s->data = bigger;
    s->allocated = (uint32_t)size;
    return true;
}

void gatheredBlock(Stream* stream, const char* bytes, int length)
{
    auto* s = (Gathered*)stream;
    if (length <= 0 || !grow(s, (uint32_t)length))
        return;
    std::memcpy(s->data + s->used, bytes, length);
    s->used += length;
    decodedImageSlot.received += length;
}

void gatheredCharacter(Stream* stream, int character)
{
    char c = (char)character;
    auto* s = (Gathered*)stream;
    if (grow(s, 1))
        s->data[s->used++] = c;
}

void gatheredString(Stream* stream, LPCSTR text)
{
    for (const char* p = text; p && *p; ++p)
        gatheredCharacter(stream, *p);
}

int nothing(Stream*)
{
    return 0;
}

// A fresh picture in the slot, the earlier one deleted.
CMyImage* freshImage()
{
    DecodedImageSlot_clear();
    decodedImageSlot.image = new (std::nothrow) CMyImage;
    return decodedImageSlot.image;
}

void dropImage()
{
    DecodedImageSlot_clear();
}

void gifFree(Stream* stream)
{
    auto* s = (Gathered*)stream;
    if (CMyImage* image = freshImage()) {
        GifPicture picture;
        if (Gif_decode((const BYTE*)s->data, s->used, picture)) {
            image->bits = picture.bits;
            image->width = (uint16_t)picture.width;
            image->height = (uint16_t)picture.height;
            image->bitsSize = picture.bitsSize;
            // LOGPALETTE declares room for one entry only, so this local struct repeats its layout
            // with all 256.
            struct {
                WORD version, count;
                PALETTEENTRY entries[256];
            } logical{0x300, 256, {}};
            for (int i = 0; i < 256; ++i)
                logical.entries[i] = {picture.palette[i].rgbRed, picture.palette[i].rgbGreen,
                                      picture.palette[i].rgbBlue, 0};
            image->palette = new (std::nothrow) CPalette;
            if (image->palette)
                image->palette->CreatePalette((const LOGPALETTE*)&logical);
            decodedImageSlot.kind = IMAGE_KIND_GIF;
        } else {
            dropImage();
        }
    }
    winmem_free(s->data);
    winmem_free(s);
}

void xbmFree(Stream* stream)
{
    auto* s = (Gathered*)stream;
    if (CMyImage* image = freshImage()) {
        XbmPicture picture;
        // The parser gets text without a length, so a terminator is added. A file of exactly 32768
        // bytes fills the first block and needs one more growth here; used is not advanced.
        if (grow(s, 1)) {
            s->data[s->used] = '\0';
            if (Xbm_parse(s->data, picture)) {
                image->bits = picture.bits;
                image->width = (uint16_t)picture.width;
                image->height = (uint16_t)picture.height;
                image->bitsSize = picture.bitsSize;
                decodedImageSlot.kind = IMAGE_KIND_XBM;
            } else {
                dropImage();
            }
        } else {
            dropImage();
        }
    }
    winmem_free(s->data);
    winmem_free(s);
}

const StreamClass kGifClass = {"InlineImageWriter", gifFree, nothing, gatheredCharacter, gatheredString,
                               gatheredBlock};
const StreamClass kXbmClass = {"XBMImageWriter", xbmFree, nothing, gatheredCharacter, gatheredString, gatheredBlock};

Stream* gathered(const StreamClass* isa)
{
    auto* s = (Gathered*)winmem_allocZeroed(1, sizeof(Gathered));
    if (!s)
        return nullptr;
    s->isa = isa;
    s->data = (char*)winmem_alloc(IMAGE_BLOCK_STEP);
    if (!s->data) {
        winmem_free(s);
        return nullptr;
    }
    s->allocated = IMAGE_BLOCK_STEP;
    decodedImageSlot.received = 0;
    transferState.imageTransfer = 1;
    return (Stream*)s;
}

// JPEG

long g_jpegWidth, g_jpegHeight;

void showString(UINT id)
{
    char text[256];
    if (LoadStringA(Shell_resourceInstance(), id, text, sizeof text) > 0)
        Status_setText(text);
}

// The decoder calls this while ECJ_DECODEMEM runs. The size goes into globals, which jpegFree
// reads afterwards; other reports become status texts, status code 3 for instance loading string
// 61279.
int CALLBACK jpegReport(int kind, int code, long value1, long value2)
{
    switch (kind) {
    case ECJ_SIZE:
        g_jpegWidth = value1;
        g_jpegHeight = value2;
        return 0;
    case ECJ_STATUS:
        showString((UINT)(uint16_t)(IDS_JPEG_STATUS_BASE + code));
        return 0;
    default:
        showString((UINT)(uint16_t)(IDS_JPEG_ERROR_BASE + code));
        return -1;
    }
}

bool jpegGrow(JpegStream* s, uint32_t count)
{
    if ((uint64_t)s->used + count <= s->allocated)
        return true;
    uint64_t size = (uint64_t)s->allocated + (count > IMAGE_BLOCK_STEP ? count : IMAGE_BLOCK_STEP);
    if (size > UINT32_MAX)
        return false;
    // The block may move when resized, so its address is given up first and taken again
    // afterwards. If the resize fails, the old handle is still valid and is locked again with its
    // bytes intact.
    GlobalUnlock(s->block);
    HGLOBAL bigger = GlobalReAlloc(s->block, (SIZE_T)size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (bigger)
        s->block = bigger;
    s->data = (BYTE*)GlobalLock(s->block);
    if (!bigger || !s->data)
        return false;
    s->allocated = (uint32_t)size;
    return true;
}

void jpegBlock(Stream* stream, const char* bytes, int length)
{
    auto* s = (JpegStream*)stream;
    if (length <= 0 || !s->data || !jpegGrow(s, (uint32_t)length))
        return;
    std::memcpy(s->data + s->used, bytes, length);
    s->used += length;
    decodedImageSlot.received += length;
}

void jpegCharacter(Stream* stream, int character)
{
    char c = (char)character;
    jpegBlock(stream, &c, 1);
}

void jpegString(Stream* stream, LPCSTR text)
{
    for (const char* p = text; p && *p; ++p)
        jpegCharacter(stream, *p);
}

void jpegFree(Stream* stream)
{
    auto* s = (JpegStream*)stream;
    if (CMyImage* image = freshImage()) {
        // The decoder is given the handle, not the address, so the lock is released first.
        // Clearing data keeps the cleanup below from unlocking a second time; when no CMyImage
        // could be allocated, that cleanup does the unlocking.
        if (s->data)
            GlobalUnlock(s->block);
        s->data = nullptr;
        // Reset so that a size reported for an earlier picture cannot carry over.
        g_jpegWidth = g_jpegHeight = 0;
        HGLOBAL dib = ECJ_DECODEMEM(s->block, s->used, 0, 0, 0, jpegReport);
        if (dib) {
            // Clears the last progress text; after a failed decode the decoder's message stays up.
            Status_setText("");
            image->bitmap = dib;
            image->bitmapKind = 1;  // a packed DIB in global memory
            image->bitsSize = 0;
            image->width = (uint16_t)g_jpegWidth;
            image->height = (uint16_t)g_jpegHeight;
            decodedImageSlot.kind = IMAGE_KIND_JPEG;
        } else {
            dropImage();
        }
    }
    if (s->data)
        GlobalUnlock(s->block);
    // Frees the compressed file only; the decoded DIB is a separate handle, now held by the image.
    GlobalFree(s->block);
    winmem_free(s);
}

const StreamClass kJpegClass = {"InlineJPEGStream", jpegFree, nothing, jpegCharacter, jpegString, jpegBlock};

} // namespace

// The sink is not used by these constructors: the picture goes to the slot, not down the stream.
Stream* InlineImageWriter_new(Presentation*, Anchor*, Stream*)
{
    return gathered(&kGifClass);
}

Stream* XBMImageWriter_new(Presentation*, Anchor*, Stream*)
{
    return gathered(&kXbmClass);
}

Stream* InlineJPEGStream_new(Presentation*, Anchor*, Stream*)
{
    auto* s = (JpegStream*)winmem_allocZeroed(1, sizeof(JpegStream));
    if (!s)
        return nullptr;
    s->isa = &kJpegClass;
    s->block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, IMAGE_BLOCK_STEP);
    s->data = s->block ? (BYTE*)GlobalLock(s->block) : nullptr;
    // Covers both a failed allocation and a failed lock; the slot's count and the transfer flag
    // are then left untouched.
    if (!s->data) {
        if (s->block)
            GlobalFree(s->block);
        winmem_free(s);
        return nullptr;
    }
    s->allocated = IMAGE_BLOCK_STEP;
    decodedImageSlot.received = 0;
    transferState.imageTransfer = 1;
    return (Stream*)s;
}


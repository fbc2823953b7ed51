// The converters that turn a GIF, X bitmap or JPEG reply into a CMyImage
// for the view: each gathers its whole file and decodes it when freed.
#pragma once
#include "stream.h"

#include <cstdint>

class CMyImage;
struct Presentation;
struct Anchor;
struct FormatHooks;

enum { IMAGE_KIND_GIF = 0, IMAGE_KIND_XBM = 1, IMAGE_KIND_JPEG = 2 };

// The last decoded picture, left for the view (null when the last decode failed).
struct DecodedImageSlot {
    CMyImage* image;
    int16_t kind;
    uint32_t received;  // bytes given to the last picture stream
};
extern DecodedImageSlot decodedImageSlot;
// Deletes the picture left in the slot.
void DecodedImageSlot_clear();

// Growth step of the gathered file.
constexpr uint32_t IMAGE_BLOCK_STEP = 32768;

Stream* InlineImageWriter_new(Presentation* presentation, Anchor* anchor, Stream* sink);
Stream* XBMImageWriter_new(Presentation* presentation, Anchor* anchor, Stream* sink);
Stream* InlineJPEGStream_new(Presentation* presentation, Anchor* anchor, Stream* sink);

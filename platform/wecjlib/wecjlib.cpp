// JPEG decoding through the Windows Imaging Component, then median cut to
// 256 colours.
#include "wecjlib.h"
#include "quantize.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <vector>

namespace {

// Pictures above this many pixels are refused as too large for memory.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

// Owns one COM reference and releases it at scope end. The address operator hands out the bare
// slot without releasing what it holds, so use it on an empty Ref. Do not copy one: both copies
// would release the same reference.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p)
            p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() { return p; }
};

// Carries the callback through the decode and remembers a refusal: once stopped is set, say()
// sends nothing more and keeps returning false. Without a callback the decode simply runs on.
struct Report {
    ECJCALLBACK callback;
    bool stopped = false;

    // False when the callback wants the decode to end.
    bool say(int kind, int code, long v1 = 0, long v2 = 0)
    {
        if (!callback || stopped)
            return !stopped;
        if (callback(kind, code, v1, v2) != 0)
            stopped = true;
        return !stopped;
    }
    // Sends the error even after a stop and ignores the callback's answer. It returns null so that
    // a caller can report and leave in one statement.
    HGLOBAL fail(int code)
    {
        if (callback)
            callback(ECJ_ERROR, code, 0, 0);
        return nullptr;
    }
};

bool endsWithEoi(const BYTE* data, DWORD length)
{
    // Trailing padding after the end marker is common; look at the last bytes.
    for (DWORD i = length; i >= 2 && length - i < 64; --i)
        if (data[i - 2] == 0xFF && data[i - 1] == 0xD9)
            return true;
    return false;
}

// The same decoder failure means a cut file when the end marker is absent and a damaged one when
// it is present. Zero dimensions arrive here with a success code and are sorted the same way.
int codeOf(HRESULT hr, bool complete)
{
    if (hr == E_OUTOFMEMORY)
        return ECJ_ERR_MEMORY;
    if (hr == WINCODEC_ERR_COMPONENTNOTFOUND || hr == WINCODEC_ERR_UNKNOWNIMAGEFORMAT)
        return ECJ_ERR_NOTJPEG;
    return complete ? ECJ_ERR_FORMAT : ECJ_ERR_EOF;
}

// Grey and CMYK frames are widened here; the converter takes the rest.
HRESULT readBgr(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, UINT width, UINT height, size_t stride,
                std::vector<uint8_t>& pixels)
{
    // The caller must have sized pixels to stride * height already; both paths below write into it
    // without growing it.
    WICPixelFormatGUID format{};
    HRESULT hr = frame->GetPixelFormat(&format);
    if (FAILED(hr))
        return hr;
    const bool grey = IsEqualGUID(format, GUID_WICPixelFormat8bppGray);
    const bool cmyk = IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK);
    if (grey || cmyk) {
        const size_t size = grey ? 1 : 4;
        // Padded to four bytes: a grey row of 5 pixels takes 8, while CMYK rows are multiples of
        // four anyway.
        const size_t rawStride = ((size_t)width * size + 3) & ~(size_t)3;
        std::vector<uint8_t> raw;
        // A failed allocation becomes an HRESULT here, which codeOf turns into the memory error.
        try {
            raw.resize(rawStride * height);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        if (FAILED(hr = frame->CopyPixels(nullptr, (UINT)rawStride, (UINT)raw.size(), raw.data())))
            return hr;
        for (UINT y = 0; y < height; ++y) {
            const uint8_t* in = raw.data() + y * rawStride;
            uint8_t* out = pixels.data() + y * stride;
            for (UINT x = 0; x < width; ++x, out += 3, in += size) {
                if (grey) {
                    out[0] = out[1] = out[2] = in[0];
                } else {
                    // Samples are amounts of ink, so each is inverted and then scaled by what
                    // black leaves over. Yellow 55 with black 155 gives blue 200 * 100 / 255 = 78.
                    // Yellow, magenta and cyan give blue, green and red, hence the reversed
                    // indices.
                    unsigned k = 255 - in[3];
                    out[0] = (uint8_t)((255 - in[2]) * k / 255);
                    out[1] = (uint8_t)((255 - in[1]) * k / 255);
                    out[2] = (uint8_t)((255 - in[0]) * k / 255);
                }
            }
        }
        return S_OK;
    }
    Ref<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(&converter)) ||
        FAILED(hr = converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                          WICBitmapPaletteTypeCustom)))
        return hr;
    return converter->CopyPixels(nullptr, (UINT)stride, (UINT)pixels.size(), pixels.data());
}

// Needs COM usable on this thread and data locked until it returns, as the stream reads the bytes
// in place. Each failure goes through report.fail once, and the Ref locals release their objects
// on every return.
HGLOBAL decode(const BYTE* data, DWORD length, Report& report)
{
    // The length is tested first so that the signature bytes exist. Checking them here spares
    // starting the imaging component for other files.
    if (length < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return report.fail(ECJ_ERR_NOTJPEG);
    const bool complete = endsWithEoi(data, length);

    Ref<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  (void**)&factory);
    if (FAILED(hr))
        return report.fail(ECJ_ERR_OPEN);
    Ref<IWICStream> stream;
    if (FAILED(hr = factory->CreateStream(&stream)) ||
        FAILED(hr = stream->InitializeFromMemory((BYTE*)data, length)))
        return report.fail(ECJ_ERR_MEMORY);
    Ref<IWICBitmapDecoder> decoder;
    if (FAILED(hr = factory->CreateDecoderFromStream(stream.p, &GUID_ContainerFormatJpeg,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)))
        return report.fail(codeOf(hr, complete));
    Ref<IWICBitmapFrameDecode> frame;
    if (FAILED(hr = decoder->GetFrame(0, &frame)))
        return report.fail(codeOf(hr, complete));
    UINT width = 0, height = 0;
    if (FAILED(hr = frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return report.fail(codeOf(hr, complete));
    // 8192 x 8192 is exactly the limit and passes. The product is taken in 64 bits so it cannot
    // wrap, and the limits keep the buffer sizes cast to UINT in readBgr within range.
    if ((uint64_t)width * height > kMaxPixels || width > 65535 || height > 65535)
        return report.fail(ECJ_ERR_MEMORY);
    // The size goes out before the large allocations, so a caller can decline cheaply. If it does,
    // the status report is skipped.
    if (!report.say(ECJ_SIZE, 0, (long)width, (long)height) || !report.say(ECJ_STATUS, 0))
        return report.fail(ECJ_ERR_ABORT);

    // 5 pixels need 15 bytes and take 16. This stride must reach both readBgr and the quantizer,
    // or rows would shear.
    size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(stride * height);
    } catch (...) {
        return report.fail(ECJ_ERR_MEMORY);
    }
    if (FAILED(hr = readBgr(factory.p, frame.p, width, height, stride, pixels)))
        return report.fail(codeOf(hr, complete));

    if (!report.say(ECJ_STATUS, 1))
        return report.fail(ECJ_ERR_ABORT);
    Palette palette;
    std::vector<uint8_t> indices;
    // No exception may leave through the exported function, so one thrown while quantizing ends as
    // a memory error.
    try {
        QuantizeMedianCut(pixels.data(), (int)width, (int)height, stride, palette, indices);
    } catch (...) {
        return report.fail(ECJ_ERR_MEMORY);
    }
    if (!report.say(ECJ_STATUS, 2))
        return report.fail(ECJ_ERR_ABORT);

    // The packed bitmap: header, colour table, rows from the bottom up.
    size_t row = ((size_t)width + 3) & ~(size_t)3;
    size_t header = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    // Zero filling covers what is not written below: the remaining header fields, table entries
    // beyond palette.count, and row padding.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + row * height);
    BYTE* out = block ? (BYTE*)GlobalLock(block) : nullptr;
    // Locking can fail after the allocation succeeded, and then the block must be freed here.
    if (!out) {
        if (block)
            GlobalFree(block);
        return report.fail(ECJ_ERR_MEMORY);
    }
    auto* info = (BITMAPINFOHEADER*)out;
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = (LONG)width;
    info->biHeight = (LONG)height;
    info->biPlanes = 1;
    info->biBitCount = 8;
    info->biCompression = BI_RGB;
    info->biSizeImage = (DWORD)(row * height);
    // The full table is declared whatever the palette holds, which keeps the pixel offset
    // constant.
    info->biClrUsed = 256;
    auto* colours = (RGBQUAD*)(out + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < palette.count; ++i) {
        colours[i].rgbRed = palette.rgb[i][0];
        colours[i].rgbGreen = palette.rgb[i][1];
        colours[i].rgbBlue = palette.rgb[i][2];
    }
    BYTE* bits = out + header;
    // The indices are packed top row first, while the bitmap wants the bottom row first and
    // padded: source row 0 lands in the last row.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(bits + (size_t)(height - 1 - y) * row, indices.data() + (size_t)y * width, width);
    GlobalUnlock(block);
    // The block is returned unlocked, and the caller now owns it.
    return block;
}

} // namespace

HGLOBAL WINAPI ECJ_DECODEMEM(HGLOBAL data, DWORD length, int, int, int, ECJCALLBACK callback)
{
    Report report{callback};
    // Null is tested before the size is asked for. A length beyond the block is refused, since
    // decoding would read past its end.
    if (!data || length == 0 || GlobalSize(data) < length)
        return report.fail(ECJ_ERR_OPEN);
    const BYTE* bytes = (const BYTE*)GlobalLock(data);
    if (!bytes)
        return report.fail(ECJ_ERR_OPEN);
    // This fails if the thread already uses the other COM threading model. COM is usable then too,
    // so decoding goes ahead, but just a successful call may be balanced by CoUninitialize.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The COM objects are locals of decode, so they are gone before COM is closed below. Keep that
    // order.
    HGLOBAL result = decode(bytes, length, report);
    if (SUCCEEDED(init))
        CoUninitialize();
    GlobalUnlock(data);
    return result;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Nothing here depends on threads starting or ending, so those notifications are turned off.
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}

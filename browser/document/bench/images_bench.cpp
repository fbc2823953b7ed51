// Decoding speed of a 4000 x 3000 GIF and JPEG beside giflib's gif2rgb and
// libjpeg's djpeg on the same files, in one run; the pictures and the
// reference timings are made by Linux tools that Wine starts. Each pair does
// the same work:
// - GIF: gif2rgb -1 decodes and writes the picture as RGB triples (to
//   /dev/null); ours decodes and expands the palette picture to RGB triples
//   in memory.
// - JPEG: WECJLIB decodes, reduces to 256 colours by median cut without
//   dithering and makes an 8-bit DIB; djpeg -colors 256 -dither none -bmp
//   quantizes to 256 colours without dithering and writes an 8-bit BMP.
#include "gifdecode.h"
#include "winmem.h"
#include "qorbench.h"
#include "wecjlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bench;

namespace {

const int kWidth = 4000, kHeight = 3000;


} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = unixPath(cwd) + "/images";
    CreateDirectoryA(winPath(dir).c_str(), nullptr);
    std::string picture = "/usr/bin/python3 '" QOR_SOURCE_DIR "/tools/fixtures/bigpicture.py' " +
                          std::to_string(kWidth) + " " + std::to_string(kHeight);
    std::string make = picture + " indexed | pamtogif > big.gif 2>/dev/null && " + picture +
                       " | cjpeg -quality 85 > big.jpg";
    std::string why;
    if (GetFileAttributesA(winPath(dir + "/big.jpg").c_str()) == INVALID_FILE_ATTRIBUTES &&
        !shell(make, dir, 600000, &why)) {
        std::printf("error: cannot make the pictures: %s\n", why.c_str());
        return 1;
    }
    std::string gif = readFile(dir + "/big.gif"), jpeg = readFile(dir + "/big.jpg");
    if (gif.empty() || jpeg.empty()) {
        std::printf("error: the pictures are missing\n");
        return 1;
    }
    const double mpix = kWidth * (double)kHeight / 1e6;

    std::vector<BYTE> rgb((size_t)kWidth * kHeight * 3);
    double gifSeconds = bestSeconds([&] {
        GifPicture p;
        bool ok = Gif_decode((const BYTE*)gif.data(), (uint32_t)gif.size(), p);
        if (ok && p.width == kWidth && p.height == kHeight) {
            // gif2rgb writes rows top down; ours are bottom-up, padded to 4 bytes.
            size_t row = ((size_t)p.width + 3) & ~(size_t)3;
            BYTE* out = rgb.data();
            for (int y = p.height - 1; y >= 0; --y)
                for (const BYTE *pixel = p.bits + y * row, *end = pixel + p.width; pixel < end; ++pixel) {
                    const RGBQUAD& c = p.palette[*pixel];
                    *out++ = c.rgbRed;
                    *out++ = c.rgbGreen;
                    *out++ = c.rgbBlue;
                }
        } else {
            ok = false;
        }
        winmem_free(p.bits);
        return ok;
    });
    std::string gif2rgbError, djpegError;
    double gif2rgb = toolSeconds("gif2rgb -1 -o /dev/null big.gif", dir, &gif2rgbError);

    HMODULE wecjlib = LoadLibraryA("..\\dist\\WECJLIB.DLL");
    auto decode = wecjlib ? (ECJ_DECODEMEMPROC)(void*)GetProcAddress(wecjlib, "ECJ_DECODEMEM") : nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, jpeg.size());
    std::memcpy(GlobalLock(block), jpeg.data(), jpeg.size());
    GlobalUnlock(block);
    double jpegSeconds = decode ? bestSeconds([&] {
        HGLOBAL dib = decode(block, (DWORD)jpeg.size(), 0, 0, 0, nullptr);
        if (dib)
            GlobalFree(dib);
        return dib != nullptr;
    })
                                : 0;
    GlobalFree(block);
    double djpeg = toolSeconds("djpeg -colors 256 -dither none -bmp -outfile /dev/null big.jpg", dir, &djpegError);

    int result = 0;
    auto figure = [&](const char* name, double seconds, const std::string& why) {
        if (seconds > 0) {
            std::printf("%s: %.1f Mpix/s\n", name, mpix / seconds);
        } else {
            std::printf("error: %s\n", why.c_str());
            result = 1;
        }
    };
    figure("gif_mpix_s", gifSeconds, "the GIF did not decode");
    figure("gif2rgb_mpix_s", gif2rgb, gif2rgbError);
    if (gifSeconds > 0 && gif2rgb > 0)
        std::printf("gif_vs_gif2rgb: %.2f\n", gif2rgb / gifSeconds);
    figure("jpeg_mpix_s", jpegSeconds, decode ? "the JPEG did not decode" : "..\\dist\\WECJLIB.DLL not found");
    figure("djpeg_mpix_s", djpeg, djpegError);
    if (jpegSeconds > 0 && djpeg > 0)
        std::printf("jpeg_vs_djpeg: %.2f\n", djpeg / jpegSeconds);
    return result;
}

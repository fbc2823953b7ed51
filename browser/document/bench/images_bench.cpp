// Decoding speed of a 4000 x 3000 GIF and JPEG beside giflib's gif2rgb and
// libjpeg's djpeg -colors 256 on the same files, in one run. The pictures
// and the reference timings are made by Linux tools that Wine starts.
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
    if (GetFileAttributesA(winPath(dir + "/big.jpg").c_str()) == INVALID_FILE_ATTRIBUTES && !shell(make, dir, 600000)) {
        std::printf("error: cannot make the pictures\n");
        return 1;
    }
    std::string gif = readFile(dir + "/big.gif"), jpeg = readFile(dir + "/big.jpg");
    if (gif.empty() || jpeg.empty()) {
        std::printf("error: the pictures are missing\n");
        return 1;
    }
    const double mpix = kWidth * (double)kHeight / 1e6;

    double gifSeconds = bestSeconds([&] {
        GifPicture p;
        bool ok = Gif_decode((const BYTE*)gif.data(), (uint32_t)gif.size(), p);
        winmem_free(p.bits);
        return ok;
    });
    double gif2rgb = toolSeconds("gif2rgb -1 -o /dev/null big.gif", dir);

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
    double djpeg = toolSeconds("djpeg -colors 256 -outfile /dev/null big.jpg", dir);

    if (gifSeconds > 0)
        std::printf("gif_mpix_s: %.1f Mpix/s\n", mpix / gifSeconds);
    if (gif2rgb > 0)
        std::printf("gif2rgb_mpix_s: %.1f Mpix/s\n", mpix / gif2rgb);
    if (gifSeconds > 0 && gif2rgb > 0)
        std::printf("gif_vs_gif2rgb: %.2f\n", gif2rgb / gifSeconds);
    if (jpegSeconds > 0)
        std::printf("jpeg_mpix_s: %.1f Mpix/s\n", mpix / jpegSeconds);
    if (djpeg > 0)
        std::printf("djpeg_mpix_s: %.1f Mpix/s\n", mpix / djpeg);
    if (jpegSeconds > 0 && djpeg > 0)
        std::printf("jpeg_vs_djpeg: %.2f\n", djpeg / jpegSeconds);
    return gifSeconds > 0 && jpegSeconds > 0 ? 0 : 1;
}

// WECJLIB.DLL against the pixels Debian's djpeg decodes from the same files.
#include "wecjlib.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Reference {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, top row first
};

// A binary PGM or PPM as djpeg writes it.
Reference readPnm(const std::string& path)
{
    // A missing or foreign file gives width 0, which the caller must check before it uses the
    // pixels.
    Reference ref;
    std::string data = qortest::ReadFile(path);
    if (data.size() < 2 || data[0] != 'P')
        return ref;
    bool grey = data[1] == '5';
    size_t at = 2;
    int fields[3];
    // The fields are width, height and the maximum sample value; the third is read just to get
    // past it.
    for (int& field : fields) {
        while (at < data.size() && std::isspace((unsigned char)data[at]))
            ++at;
        field = std::atoi(data.c_str() + at);
        while (at < data.size() && std::isdigit((unsigned char)data[at]))
            ++at;
    }
    // Exactly one whitespace byte ends the header. Skipping more would swallow leading pixels
    // whose value happens to be a whitespace code, such as 10 or 32.
    ++at;
    ref.width = fields[0];
    ref.height = fields[1];
    size_t count = (size_t)ref.width * ref.height;
    // A grey sample is stored three times, so that grey and colour references compare alike. A
    // file cut short ends the loop early instead of being read past its end.
    for (size_t i = 0; i < count && at + (grey ? 1 : 3) <= data.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            ref.rgb.push_back((uint8_t)data[at + (grey ? 0 : k)]);
        at += grey ? 1 : 3;
    }
    return ref;
}

struct Calls {
    std::vector<std::string> seen;
};
// The callback has no user argument, so it finds the running test's log and stop condition through
// these globals.
Calls* g_calls;
int g_stopAt = -1;

int CALLBACK record(int kind, int code, long v1, long v2)
{
    // Entries read kind:code, with the dimensions added for a size report: a 640 x 480 picture
    // logs "0:0 640x480", the last status "1:2".
    g_calls->seen.push_back(std::to_string(kind) + ":" + std::to_string(code) +
                            (kind == ECJ_SIZE ? " " + std::to_string(v1) + "x" + std::to_string(v2) : ""));
    return kind == g_stopAt ? 1 : 0;
}

class Wecjlib : public testing::Test {
protected:
    // The library is loaded once and shared by the tests of the suite through the static members.
    static void SetUpTestSuite()
    {
        library_ = LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\WECJLIB.DLL").c_str());
        ASSERT_TRUE(library_);
        decode_ = (ECJ_DECODEMEMPROC)(void*)GetProcAddress(library_, "ECJ_DECODEMEM");
        ASSERT_TRUE(decode_);
    }
    void SetUp() override
    {
        // The log belongs to the fixture object, so g_calls must be pointed at the new one before
        // each test, and a stop set by an earlier test must be cleared. -1 matches no report kind.
        calls = {};
        g_calls = &calls;
        g_stopAt = -1;
    }
    static std::string picture(const char* name) { return qortest::ProgramDir() + "pictures\\" + name; }
    // Decodes a copy of the bytes and frees that copy; a returned bitmap belongs to the test,
    // which must free it. The spare byte keeps the block from having size zero when the input is
    // empty, since a movable block of no bytes cannot be locked. The length passed on leaves that
    // byte out.
    HGLOBAL run(const std::string& bytes)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        HGLOBAL dib = decode_(block, (DWORD)bytes.size(), 0, 0, 0, record);
        GlobalFree(block);
        return dib;
    }

    Calls calls;
    static inline HMODULE library_;
    static inline ECJ_DECODEMEMPROC decode_;
};

TEST_F(Wecjlib, DecodesTo256ColoursCloseToTheReferenceDecoder)
{
    struct Case {
        const char* name;
        double meanBound;  // mean absolute error per channel
        int maxBound;
    } cases[] = {
        // djpeg's own reduction (-colors 256 -dither none) of "baseline" is 6.7 off, 40 at worst.
        {"baseline", 6.5, 40}, {"progressive", 6.5, 40}, {"odd", 6.5, 40},
        {"grey", 0.5, 2},      // 256 greys at most: no reduction
        {"one", 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reference ref = readPnm(picture(c.name) + ".pnm");
        ASSERT_GT(ref.width, 0);
        calls.seen.clear();
        HGLOBAL dib = run(qortest::ReadFile(picture(c.name) + ".jpg"));
        ASSERT_TRUE(dib) << (calls.seen.empty() ? "" : calls.seen.back());
        // One size report, then the three stages in order. Comparing the whole list also proves
        // that no error was reported on the way.
        std::vector<std::string> expected = {"0:0 " + std::to_string(ref.width) + "x" + std::to_string(ref.height),
                                             "1:0", "1:1", "1:2"};
        EXPECT_EQ(calls.seen, expected);

        const BYTE* p = (const BYTE*)GlobalLock(dib);
        auto* info = (const BITMAPINFOHEADER*)p;
        ASSERT_EQ(info->biBitCount, 8);
        ASSERT_EQ(info->biWidth, ref.width);
        ASSERT_EQ(info->biHeight, ref.height);
        EXPECT_EQ(info->biClrUsed, 256u);
        ASSERT_GE(GlobalSize(dib), sizeof *info + 1024 + ((size_t)ref.width + 3) / 4 * 4 * ref.height);
        auto* colours = (const RGBQUAD*)(p + info->biSize);
        // The pixels follow a full table of 256 entries, even when the picture uses fewer colours.
        const BYTE* bits = p + info->biSize + 256 * sizeof(RGBQUAD);
        // Rows are padded to four bytes: a width of 5 takes 8.
        size_t row = ((size_t)ref.width + 3) & ~(size_t)3;
        uint64_t total = 0;
        int worst = 0;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                // The bitmap is stored bottom row first and the reference top row first. With a
                // height of 3, reference row 0 is found in stored row 2.
                const RGBQUAD& q = colours[bits[(ref.height - 1 - y) * row + x]];
                const uint8_t* r = &ref.rgb[((size_t)y * ref.width + x) * 3];
                int d[3] = {std::abs(q.rgbRed - r[0]), std::abs(q.rgbGreen - r[1]), std::abs(q.rgbBlue - r[2])};
                for (int k = 0; k < 3; ++k) {
                    total += d[k];
                    worst = std::max(worst, d[k]);
                }
            }
        double mean = (double)total / (3.0 * ref.width * ref.height);
        EXPECT_LE(mean, c.meanBound);
        EXPECT_LE(worst, c.maxBound);
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
}

TEST_F(Wecjlib, BrokenDataIsReportedAndGivesNoPicture)
{
    std::string jpeg = qortest::ReadFile(picture("baseline.jpg"));
    // The first two fail the signature test, the second for being under four bytes. The other two
    // start properly but lack the end marker, so the failure is put down to a premature end.
    struct Case {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"GIF89a not a jpeg at all", "2:1"},
        {jpeg.substr(0, 3), "2:1"},
        {jpeg.substr(0, jpeg.size() / 2), "2:3"},
        {jpeg.substr(0, 200), "2:3"},
    };
    for (const Case& c : cases) {
        calls.seen.clear();
        EXPECT_EQ(run(c.bytes), nullptr) << c.bytes.size();
        ASSERT_FALSE(calls.seen.empty());
        // The last report is compared because size and status reports may come before the error
        // when the header was still readable.
        EXPECT_EQ(calls.seen.back(), c.error) << c.bytes.size();
    }
    calls.seen.clear();
    // A null block is refused before any decoding, so the error is the sole report.
    EXPECT_EQ(decode_(nullptr, 0, 0, 0, 0, record), nullptr);
    EXPECT_EQ(calls.seen, std::vector<std::string>{"2:2"});
}

TEST_F(Wecjlib, TheCallbackCanStopIt)
{
    for (int kind : {ECJ_SIZE, ECJ_STATUS}) {
        // The callback refuses the first report of this kind, and the library must then close with
        // an abort error.
        g_stopAt = kind;
        calls.seen.clear();
        EXPECT_EQ(run(qortest::ReadFile(picture("baseline.jpg"))), nullptr);
        ASSERT_FALSE(calls.seen.empty());
        EXPECT_EQ(calls.seen.back(), "2:10");
    }
}


TEST_F(Wecjlib, MutatedAndCutFilesEndWithAPictureOrAnError)
{
    std::string jpeg = qortest::ReadFile(picture("progressive.jpg"));
    ASSERT_FALSE(jpeg.empty());
    // The fixed seed makes each run produce the same damaged files, so a failing round number can
    // be reproduced.
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 300; ++round) {
        std::string bad = jpeg;
        if (round % 3 == 0) {
            // Every third round cuts the file to between 0 and size - 1 bytes; the others
            // overwrite one to six bytes at random places.
            bad.resize(next() % jpeg.size());
        } else {
            // New values come from the top byte of the generator, because the low bits of such a
            // generator repeat after short periods.
            for (int i = 0, flips = 1 + next() % 6; i < flips; ++i)
                bad[next() % bad.size()] = (char)(next() >> 24);
        }
        calls.seen.clear();
        HGLOBAL dib = run(bad);
        if (dib) {
            auto* info = (const BITMAPINFOHEADER*)GlobalLock(dib);
            EXPECT_EQ(info->biBitCount, 8);
            GlobalUnlock(dib);
            GlobalFree(dib);
        } else {
            // Damage may still leave a decodable picture, so either outcome passes, but a null
            // result has to be explained by a closing error report.
            ASSERT_FALSE(calls.seen.empty()) << round;
            EXPECT_EQ(calls.seen.back().substr(0, 2), "2:") << round;
        }
    }
}

} // namespace

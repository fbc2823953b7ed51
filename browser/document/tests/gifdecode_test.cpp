// GIF decoding against the pixels netpbm's giftopnm decodes from the same files.
#include "gifdecode.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pnm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Pnm readPnm(const std::string& path)
{
    Pnm p;
    std::string data = qortest::ReadFile(path);
    if (data.size() < 2 || data.compare(0, 2, "P6") != 0)
        return p;
    size_t at = 2;
    int fields[3];
    for (int& f : fields) {
        while (at < data.size() && std::isspace((unsigned char)data[at]))
            ++at;
        f = std::atoi(data.c_str() + at);
        while (at < data.size() && std::isdigit((unsigned char)data[at]))
            ++at;
    }
    p.width = fields[0];
    p.height = fields[1];
    p.rgb.assign(data.begin() + at + 1, data.end());
    return p;
}

std::string picture(const std::string& name)
{
    return qortest::ProgramDir() + "pictures\\" + name;
}

// The data ends at a page that may not be read: any read past it faults.
class Guarded {
public:
    explicit Guarded(const std::string& bytes)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t pages = (bytes.size() + page - 1) / page + 1;
        base_ = (BYTE*)VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(base_ + (pages - 1) * page, page, PAGE_NOACCESS, &old);
        data_ = base_ + (pages - 1) * page - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~Guarded() { VirtualFree(base_, 0, MEM_RELEASE); }
    const BYTE* data() const { return data_; }

private:
    BYTE* base_;
    BYTE* data_;
};

bool decode(const std::string& bytes, GifPicture& out)
{
    Guarded guarded(bytes);
    return Gif_decode(guarded.data(), (uint32_t)bytes.size(), out);
}

// The picture's pixels as RGB triples, top row first.
std::vector<uint8_t> rgbOf(const GifPicture& p)
{
    std::vector<uint8_t> rgb;
    size_t row = ((size_t)p.width + 3) & ~(size_t)3;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const RGBQUAD& q = p.palette[p.bits[(size_t)(p.height - 1 - y) * row + x]];
            rgb.insert(rgb.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
        }
    return rgb;
}

TEST(GifDecode, SamePixelsAsTheReferenceDecoder)
{
    const char* names[] = {"main87",  "interlaced", "width3", "multilocal", "inter1", "inter2",
                           "inter3",  "inter4",     "plain1", "plain2",     "plain3", "plain4"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Pnm ref = readPnm(picture(std::string(name) + ".pnm"));
        ASSERT_GT(ref.width, 0);
        GifPicture p;
        ASSERT_TRUE(decode(qortest::ReadFile(picture(std::string(name) + ".gif")), p));
        EXPECT_EQ(p.width, ref.width);
        EXPECT_EQ(p.height, ref.height);
        EXPECT_EQ(p.bitsSize, (uint32_t)(((ref.width + 3) & ~3) * ref.height));
        EXPECT_TRUE(rgbOf(p) == ref.rgb);
        winmem_free(p.bits);
    }
}

TEST(GifDecode, InterlacedRowsEqualThePlainOnes)
{
    for (int h = 1; h <= 4; ++h) {
        GifPicture a, b;
        ASSERT_TRUE(decode(qortest::ReadFile(picture("inter" + std::to_string(h) + ".gif")), a));
        ASSERT_TRUE(decode(qortest::ReadFile(picture("plain" + std::to_string(h) + ".gif")), b));
        EXPECT_TRUE(rgbOf(a) == rgbOf(b)) << h;
        winmem_free(a.bits);
        winmem_free(b.bits);
    }
}

TEST(GifDecode, TransparentColourShowsAsThePageGrey)
{
    Pnm ref = readPnm(picture("transparent89.pnm"));
    GifPicture p;
    ASSERT_TRUE(decode(qortest::ReadFile(picture("transparent89.gif")), p));
    std::vector<uint8_t> rgb = rgbOf(p);
    ASSERT_EQ(rgb.size(), ref.rgb.size());
    int grey = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        bool blue = ref.rgb[i] == 0 && ref.rgb[i + 1] == 0 && ref.rgb[i + 2] == 255;
        if (blue) {
            ++grey;
            EXPECT_EQ(rgb[i], 192);
            EXPECT_EQ(rgb[i + 2], 192);
        } else {
            EXPECT_EQ(rgb[i], ref.rgb[i]);
        }
    }
    EXPECT_GT(grey, 0);
    winmem_free(p.bits);
}

TEST(GifDecode, RowsArePaddedToFourBytesBottomUp)
{
    GifPicture p;
    ASSERT_TRUE(decode(qortest::ReadFile(picture("width3.gif")), p));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 5);
    // The size counts the padded rows, as everything that copies or paints them reads them.
    EXPECT_EQ(p.bitsSize, 20u);
    // The pad byte of every row stays 0, the last one at the end of the size.
    for (int y = 0; y < p.height; ++y)
        EXPECT_EQ(p.bits[y * 4 + 3], 0) << y;
    EXPECT_EQ(p.bits[p.bitsSize - 1], 0);
    winmem_free(p.bits);
}

TEST(GifDecode, CutFilesGiveNoPictureAndNeverReadPastTheirEnd)
{
    std::string file = qortest::ReadFile(picture("main87.gif"));
    ASSERT_GT(file.size(), 100u);
    for (size_t n = 0; n < file.size() - 1; ++n) {
        GifPicture p;
        EXPECT_FALSE(decode(file.substr(0, n), p)) << n;
        EXPECT_EQ(p.bits, nullptr);
    }
    GifPicture p;
    EXPECT_FALSE(decode("GIF88a" + file.substr(6), p));
    EXPECT_FALSE(decode("", p));
}

// A 2 x 2 picture of four colours from hand-made codes: (code, bits) pairs.
std::string handMade(int minimumCodeSize, const std::vector<std::pair<int, int>>& codes)
{
    std::string gif = "GIF89a";
    gif += std::string("\x02\x00\x02\x00\x81\x00\x00", 7);        // 2 x 2, global map of 4
    gif += std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12);
    gif += std::string(",\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);
    gif += (char)minimumCodeSize;
    std::string packed;
    uint32_t bits = 0;
    int count = 0;
    for (auto [c, size] : codes) {
        bits |= (uint32_t)c << count;
        count += size;
        while (count >= 8) {
            packed += (char)(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count)
        packed += (char)bits;
    gif += (char)packed.size() + packed + '\0' + ';';
    return gif;
}

TEST(GifDecode, BadCodesEndTheFillingAndLeaveTheRestCleared)
{
    GifPicture p;
    // clear, 1, 2, 3, 0, end: all four pixels; the table reaches 8 entries, so codes grow to 4 bits.
    const std::vector<std::pair<int, int>> good = {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}};
    ASSERT_TRUE(decode(handMade(2, good), p));
    EXPECT_EQ(p.bits[4], 1);  // top row is the last row of the array
    EXPECT_EQ(p.bits[5], 2);
    EXPECT_EQ(p.bits[0], 3);
    winmem_free(p.bits);

    // clear, 1, then 7: above the next free code (6) is an error, not a repeat.
    ASSERT_TRUE(decode(handMade(2, {{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 3}, {5, 3}}), p));
    EXPECT_EQ(p.bits[4], 1);
    EXPECT_EQ(p.bits[5], 0);
    EXPECT_EQ(p.bits[0], 0);
    EXPECT_EQ(p.bits[1], 0);
    winmem_free(p.bits);

    // clear, 1, 6: exactly the next free code repeats the last string plus its first character.
    ASSERT_TRUE(decode(handMade(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}), p));
    EXPECT_EQ(p.bits[4], 1);
    EXPECT_EQ(p.bits[5], 1);
    EXPECT_EQ(p.bits[0], 1);
    winmem_free(p.bits);

    // Minimum code sizes a table cannot have.
    for (int size : {0, 12, 200})
        EXPECT_FALSE(decode(handMade(size, good), p)) << size;
}

TEST(GifDecode, MutatedFilesEndWithAPictureOrNone)
{
    std::string file = qortest::ReadFile(picture("interlaced.gif"));
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 1500; ++round) {
        std::string bad = file;
        int flips = 1 + next() % 8;
        for (int i = 0; i < flips; ++i)
            bad[next() % bad.size()] = (char)(next() >> 24);
        GifPicture p;
        if (decode(bad, p)) {
            EXPECT_GT(p.width, 0);
            winmem_free(p.bits);
        }
    }
}

} // namespace

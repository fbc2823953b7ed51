/*
 * Builds small pictures from a per-pixel colour function, reduces them by median cut and judges
 * the palette and indices together. The pictures are packed BGR without row padding, so the stride
 * passed is width times three and index i belongs to the three bytes at 3 * i. Palette entries are
 * red first, which is why the comparisons cross the channel order.
 */
#include "quantize.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::vector<uint8_t> picture(int width, int height, uint32_t (*colour)(int, int))
{
    std::vector<uint8_t> bgr((size_t)width * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = colour(x, y);
            uint8_t* p = &bgr[((size_t)y * width + x) * 3];
            p[0] = (uint8_t)c;
            p[1] = (uint8_t)(c >> 8);
            p[2] = (uint8_t)(c >> 16);
        }
    return bgr;
}

TEST(MedianCut, FewColoursStayExact)
{
    // x * 40 + y takes each value from 0 to 1999 once, so modulo 200 it gives 200 different greys,
    // ten pixels each. That is under 256, so no colour may be merged.
    auto bgr = picture(50, 40, [](int x, int y) -> uint32_t { return (uint32_t)((x * 40 + y) % 200) * 0x010101u; });
    Palette palette;
    std::vector<uint8_t> indices;
    QuantizeMedianCut(bgr.data(), 50, 40, 150, palette, indices);
    EXPECT_EQ(palette.count, 200);
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* e = palette.rgb[indices[i]];
        ASSERT_EQ(e[0], bgr[i * 3 + 2]);
        ASSERT_EQ(e[2], bgr[i * 3]);
    }
}

TEST(MedianCut, ManyColoursComeClose)
{
    // Every colour of a smooth 256 x 256 field: 65536 colours into 256.
    auto bgr = picture(256, 256, [](int x, int y) -> uint32_t { return (uint32_t)(x << 16 | y << 8 | (x ^ y) / 2); });
    Palette palette;
    std::vector<uint8_t> indices;
    QuantizeMedianCut(bgr.data(), 256, 256, 256 * 3, palette, indices);
    EXPECT_LE(palette.count, 256);
    EXPECT_GE(palette.count, 200);
    uint64_t total = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* e = palette.rgb[indices[i]];
        total += std::abs(e[0] - bgr[i * 3 + 2]) + std::abs(e[1] - bgr[i * 3 + 1]) + std::abs(e[2] - bgr[i * 3]);
    }
    // Three channel differences are summed for each pixel, so dividing by three times the pixel
    // count gives the mean error per channel.
    EXPECT_LT((double)total / (3.0 * indices.size()), 8.0);
}

TEST(MedianCut, EmptyPicture)
{
    Palette palette;
    std::vector<uint8_t> indices;
    QuantizeMedianCut(nullptr, 0, 0, 0, palette, indices);
    EXPECT_EQ(palette.count, 0);
    EXPECT_TRUE(indices.empty());
}

} // namespace

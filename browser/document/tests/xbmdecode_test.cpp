// X bitmap decoding, against netpbm's xbmtopbm for a real file.
#include "xbmdecode.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// At 20 pixels a row takes 3 bytes and is padded to 4, so two rows make 8. The leftmost pixel is
// the lowest bit in the text but the highest in the bitmap: 0x01 becomes 0x80 and 0x0f becomes
// 0xF0.
TEST(XbmDecode, RowsArePaddedBottomUpWithTheBitsReversed)
{
    const char* text =
        "#define logo_width 20\n"
        "#define logo_height 2\n"
        "static char logo_bits[] = {\n"
        "   0x01, 0x02, 0x0f, 0x80, 0xff, 0x00 };\n";
    XbmPicture p;
    ASSERT_TRUE(Xbm_parse(text, p));
    EXPECT_EQ(p.width, 20);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.bitsSize, 8u);
    const BYTE expected[8] = {0x01, 0xFF, 0x00, 0, 0x80, 0x40, 0xF0, 0};  // second row first
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.bits[i], expected[i]) << i;
    winmem_free(p.bits);
}

// 0x0201 gives the bytes 01 and 02, reversed to 80 and 40. The second word gives 0F, reversed to
// F0, and a byte past the 20 pixels that ends up as padding.
TEST(XbmDecode, SixteenBitWordsAreTwoBytesLowFirst)
{
    const char* text =
        "#define w_width 20\n#define w_height 1\n"
        "static short w_bits[] = { 0x0201, 0x000f };\n";
    XbmPicture p;
    ASSERT_TRUE(Xbm_parse(text, p));
    EXPECT_EQ(p.bits[0], 0x80);
    EXPECT_EQ(p.bits[1], 0x40);
    EXPECT_EQ(p.bits[2], 0xF0);
    EXPECT_EQ(p.bits[3], 0x00);
    winmem_free(p.bits);
}

TEST(XbmDecode, RefusedInputs)
{
    const char* texts[] = {
        // a colour pixmap
        "#define p_width 2\n#define p_height 1\nstatic char * p_bits[] = {\n\"2 1\",\n};\n",
        // a mono pixmap, then data
        "#define p_width 8\n#define p_height 1\nstatic char * p_mono[] = {\n};\nstatic char p_bits[] = { 0x01 };\n",
        // no height
        "#define q_width 8\nstatic char q_bits[] = { 0x01 };\n",
        // sizes out of range
        "#define q_width 0\n#define q_height 1\nstatic char q_bits[] = { 0x01 };\n",
        "#define q_width 40000\n#define q_height 1\nstatic char q_bits[] = { 0x01 };\n",
        "#define q_width 8\n#define q_height -3\nstatic char q_bits[] = { 0x01 };\n",
        // a value that does not parse, and too few values
        "#define q_width 8\n#define q_height 2\nstatic char q_bits[] = { 0x01, zz };\n",
        "#define q_width 32767\n#define q_height 32767\nstatic char q_bits[] = { 0x01, 0x02 };\n",
        // no data at all
        "#define q_width 8\n#define q_height 2\n",
        "",
    };
    for (const char* text : texts) {
        XbmPicture p;
        EXPECT_FALSE(Xbm_parse(text, p)) << text;
        // A refusal must leave no buffer behind, as the caller frees nothing here.
        EXPECT_EQ(p.bits, nullptr);
    }
}

TEST(XbmDecode, SameBitsAsTheReferenceDecoder)
{
    std::string dir = qortest::ProgramDir() + "pictures\\";
    std::string text = qortest::ReadFile(dir + "pattern.xbm");
    std::string pbm = qortest::ReadFile(dir + "pattern.pbm");
    ASSERT_EQ(pbm.compare(0, 2, "P4"), 0);
    size_t at = 2;
    int size[2];
    // The header holds width and height as decimal text, each after white space. Each turn stops
    // just behind its number.
    for (int& v : size) {
        while (std::isspace((unsigned char)pbm[at]))
            ++at;
        v = std::atoi(pbm.c_str() + at);
        while (std::isdigit((unsigned char)pbm[at]))
            ++at;
    }
    // Exactly one white space character separates the height from the pixel bytes. Skipping more
    // could swallow data that looks like a blank.
    ++at;
    XbmPicture p;
    ASSERT_TRUE(Xbm_parse(text.c_str(), p));
    ASSERT_EQ(p.width, size[0]);
    ASSERT_EQ(p.height, size[1]);
    // The reference has unpadded rows, the bitmap rows of a multiple of 4 bytes: a width of 20
    // gives 3 and 4.
    int rowBytes = (p.width + 7) / 8, padded = (rowBytes + 3) & ~3;
    // The reference starts with the top row and the bitmap with the bottom one, so the row index
    // is turned round. The bits need no change, since both put the leftmost pixel in the highest
    // bit.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < rowBytes; ++x)
            ASSERT_EQ(p.bits[(p.height - 1 - y) * padded + x], (BYTE)pbm[at + y * rowBytes + x]) << y << "," << x;
    winmem_free(p.bits);

    // Cut anywhere, the text gives a bitmap only when every value is there.
    size_t last = text.rfind("0x");
    for (size_t n = 0; n < text.size(); ++n) {
        XbmPicture cut;
        bool ok = Xbm_parse(text.substr(0, n).c_str(), cut);
        // The last value counts as soon as one digit follows its "0x". If that starts at 100, a
        // cut at 102 ends right behind the x and fails, while 103 takes in a digit and succeeds,
        // even without the closing brace.
        EXPECT_EQ(ok, n > last + 2) << n;
        winmem_free(cut.bits);
    }
}

} // namespace

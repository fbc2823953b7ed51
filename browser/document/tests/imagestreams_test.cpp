// The picture converters, fed as the copy loop feeds them and found through
// the conversion table.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "imagestreams.h"
#include "document.h"
#include "format.h"
#include "services.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_status;

class ImageStreams : public testing::Test {
protected:
    void SetUp() override
    {
        g_status.clear();
        // The frame's status bar shows the progress texts.
        EngineHooks hooks = Engine_wiring();
        hooks.shellFrame = {[] { return (HWND)1; }, [](LPCSTR t) { g_status.push_back(t); }};
        Engine_install(hooks);
    }
    void TearDown() override
    {
        Engine_unwire();
        DecodedImageSlot_clear();
    }
    // The converter the table gives for the format, fed in 2048-byte blocks.
    static void feed(const char* format, const std::string& file)
    {
        Stream* s = Format_streamStack(Atom_for(format), Atom_for("www/inline_img"), nullptr, nullptr);
        ASSERT_TRUE(s) << format;
        for (size_t at = 0; at < file.size(); at += 2048)
            s->isa->put_block(s, file.data() + at, (int)std::min<size_t>(2048, file.size() - at));
        s->isa->abort(s);
        s->isa->free(s);
    }
    static std::string picture(const char* name) { return qortest::ReadFile(qortest::ProgramDir() + "pictures\\" + name); }
};

TEST_F(ImageStreams, GifBecomesAPalettePicture)
{
    // Bytes after the trailer are ignored; they make the file outgrow its first block.
    std::string gif = picture("interlaced.gif") + std::string(70000, 'x');
    feed("image/gif", gif);
    ASSERT_TRUE(decodedImageSlot.image);
    EXPECT_EQ(decodedImageSlot.kind, IMAGE_KIND_GIF);
    EXPECT_EQ(decodedImageSlot.image->width, 61);
    EXPECT_EQ(decodedImageSlot.image->height, 37);
    EXPECT_EQ(decodedImageSlot.image->bitsSize, 64u * 37u);  // rows padded to 4 bytes
    ASSERT_TRUE(decodedImageSlot.image->palette);
    EXPECT_EQ(decodedImageSlot.image->palette->GetEntryCount(), 256);
    EXPECT_EQ(decodedImageSlot.received, gif.size());

    // Three pixels wide: the picture holds rows of four bytes, and says so.
    feed("image/gif", picture("width3.gif"));
    ASSERT_TRUE(decodedImageSlot.image);
    EXPECT_EQ(decodedImageSlot.image->width, 3);
    EXPECT_EQ(decodedImageSlot.image->bitsSize, 4u * decodedImageSlot.image->height);

    feed("image/gif", gif.substr(0, 1000));
    EXPECT_EQ(decodedImageSlot.image, nullptr);
}

TEST_F(ImageStreams, JpegBecomesAPackedBitmapAndErrorsShowTheirText)
{
    std::string jpeg = picture("baseline.jpg");
    ASSERT_FALSE(jpeg.empty());
    // More than one growth step of 32 KB.
    std::string padded = jpeg + std::string(70000, '\0');
    feed("image/jpeg", padded);
    ASSERT_TRUE(decodedImageSlot.image);
    EXPECT_EQ(decodedImageSlot.kind, IMAGE_KIND_JPEG);
    EXPECT_EQ(decodedImageSlot.image->width, 96);
    EXPECT_EQ(decodedImageSlot.image->height, 64);
    EXPECT_TRUE(decodedImageSlot.image->bitmap);
    std::vector<std::string> expected = {"JPEG Decoding Pass 1...", "Creating histogram...", "JPEG Decoding Pass 2...", ""};
    EXPECT_EQ(g_status, expected);

    g_status.clear();
    feed("image/jpeg", "GIF89a, not a JPEG at all");
    EXPECT_EQ(decodedImageSlot.image, nullptr);
    EXPECT_EQ(g_status, std::vector<std::string>{"Not JPEG data!"});
}

TEST_F(ImageStreams, XbmBecomesAMonochromeBitmap)
{
    feed("image/x-xbitmap", picture("pattern.xbm"));
    ASSERT_TRUE(decodedImageSlot.image);
    EXPECT_EQ(decodedImageSlot.kind, IMAGE_KIND_XBM);
    EXPECT_EQ(decodedImageSlot.image->width, 37);
    EXPECT_EQ(decodedImageSlot.image->height, 11);
    EXPECT_EQ(decodedImageSlot.image->bitsSize, 11u * 8u);

    feed("image/x-xbitmap", "#define a_width 8\nstatic char a_bits[] = { 0x01 };\n");
    EXPECT_EQ(decodedImageSlot.image, nullptr);
}

} // namespace

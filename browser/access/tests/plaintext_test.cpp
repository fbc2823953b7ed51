#include "plaintext.h"
#include "recording.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The document engine of a test: the builder is a recording, the source a string.
Recording* g_builder;
std::string g_style;
std::string g_source;

Stream* newBuilder(Anchor*, LPCSTR style)
{
    g_style = style;
    return RecordingStream_new(g_builder);
}
void sourceAppend(const char* bytes, int length) { g_source.append(bytes, (size_t)length); }
int sourceLength() { return (int)g_source.size(); }

class PlainTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_builder = &builder;
        g_style.clear();
        g_source.clear();
        PlainTextHooks hooks = {newBuilder, sourceAppend, sourceLength};
        PlainText_setHooks(&hooks);
    }
    void TearDown() override
    {
        PlainText_setHooks(nullptr);
        g_builder = nullptr;
    }
    Stream* open()
    {
        FormatHooks formats = {};
        PlainText_fillFormatHooks(&formats);
        return formats.PlainText_present(nullptr, nullptr, nullptr);
    }
    Recording builder;
};

TEST_F(PlainTextTest, ShowsTextInTheExampleStyle)
{
    Stream* stream = open();
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(stream->isa->name, "SocketWriter");
    EXPECT_EQ(g_style, "Example");
    builder.logBlocks = true;
    stream->isa->put_block(stream, "a\nb\0\xe9", 5);
    stream->isa->put_character(stream, 0);
    stream->isa->put_string(stream, "x\ny");
    EXPECT_EQ(stream->isa->abort(stream), 0);
    stream->isa->free(stream);
    EXPECT_EQ(builder.log, "put_character a\n"
                           "put_character \\x0A\n"
                           "put_character b\n"
                           "put_character \\xE9\n"
                           "put_string x\\x0Ay\n"
                           "abort\n"
                           "free\n");
    // Strings go to the source at once, characters when the stream ends.
    EXPECT_EQ(g_source, "x\nya\r\nb\xe9");
}

TEST_F(PlainTextTest, NoBuilderNoStream)
{
    PlainText_setHooks(nullptr);
    EXPECT_EQ(open(), nullptr);
}

TEST_F(PlainTextTest, SourceIsStagedAndStopsAtTheLimit)
{
    builder.logBlocks = false;
    Stream* stream = open();
    ASSERT_NE(stream, nullptr);
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += i % 100 == 99 ? '\n' : (char)('a' + i % 26);
    stream->isa->put_block(stream, text.data(), (int)text.size());
    stream->isa->free(stream);

    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The source is the text's start with CR LF line ends: the limit plus
    // at most what was staged when it was reached.
    EXPECT_EQ(crlf.compare(0, g_source.size(), g_source), 0);
    EXPECT_GE(g_source.size(), (size_t)PLAINTEXT_SOURCE_LIMIT);
    EXPECT_LE(g_source.size(), (size_t)PLAINTEXT_SOURCE_LIMIT + 2 * PLAINTEXT_STAGE);
    EXPECT_LT(g_source.size(), crlf.size());
    // The document got every character.
    EXPECT_EQ(builder.data, text);
}

} // namespace

// The recording stream is the fixture other tests read chains through: its
// log format is what they compare against.
#include "recording.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingStream, LogsEveryCallAsTextAndKeepsTheBytes)
{
    Recording recording;
    Stream* stream = RecordingStream_new(&recording);
    ASSERT_TRUE(RecordingStream_is(stream));
    RecordingStream_setAttributeCount(stream, 3);
    // The calls go through the stream's class table, as a real caller makes them.
    const StructuredStreamClass* calls = (const StructuredStreamClass*)stream->isa;
    calls->base.put_character(stream, '\n');
    calls->base.put_string(stream, "a\\b\xe9");
    calls->base.put_block(stream, "x\0y", 3);
    // The attribute count of 3 tells how far these arrays are read. Attribute 1 is absent, so its
    // value is not logged; attribute 2 is present with a null value and logs as "2=".
    const BOOL present[] = {TRUE, FALSE, TRUE};
    const LPCSTR values[] = {"one", "unused", nullptr};
    calls->start_element(stream, 12, present, values);
    calls->put_entity(stream, 7);
    calls->end_element(stream, 12);
    EXPECT_EQ(calls->base.abort(stream), 0);
    calls->base.free(stream);
    EXPECT_EQ(recording.log,
              "put_character \\x0A\n"
              "put_string a\\x5Cb\\xE9\n"
              "put_block 3 x\\x00y\n"
              "start_element 12 0=one 2=\n"
              "put_entity 7\n"
              "end_element 12\n"
              "abort\n"
              "free\n");
    // The length is given because the data holds a zero byte: 1 + 4 + 3 bytes from the three put
    // calls.
    EXPECT_EQ(recording.data, std::string("\na\\b\xe9x\0y", 8));
    EXPECT_EQ(recording.blocks, 1);
    EXPECT_EQ(recording.aborts, 1);
    EXPECT_EQ(recording.frees, 1);
}

} // namespace

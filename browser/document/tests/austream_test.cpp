// The sound stream: clips made by sox convert to the PCM sox gives for them.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "austream.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One record for whatever the fake player received last. The count tells a clip of no samples from
// no clip at all, which the samples alone could not.
struct Played {
    PCMWAVEFORMAT format{};
    std::string samples;
    int count = 0;
};
// The play hook is a plain function with no context argument, so it reaches the running test's
// record through this pointer. SetUp points it at the fixture's own member, so it holds good only
// while a Sound test runs.
Played* g_played;
bool g_eightBit;

// Takes the place of the sound device and, like it, takes over the block. The samples are copied
// out first, since the pointer is worthless once the block is unlocked and freed.
int capture(const PCMWAVEFORMAT* format, BYTE* samples, uint32_t length, HGLOBAL block)
{
    g_played->format = *format;
    g_played->samples.assign((const char*)samples, length);
    ++g_played->count;
    GlobalUnlock(block);
    GlobalFree(block);
    return 1;
}

class Sound : public testing::Test {
protected:
    void SetUp() override
    {
        // This must come before any clip is fed, since capture writes through the pointer without
        // testing it.
        g_played = &played;
        g_eightBit = false;
        // The option is the application's; the device is faked: a test has no sound card.
        EngineHooks hooks = Engine_wiring();
        // The option is read when the hook is called, not when it is installed, so a test can
        // switch g_eightBit between two clips without installing the hooks again.
        hooks.sound.eightBitSound = [] { return g_eightBit; };
        hooks.sound.play = capture;
        Engine_install(hooks);
    }
    void TearDown() override { Engine_unwire(); }

    // Feeds a clip in pieces of `piece` bytes (0: one byte at a time).
    void feed(const std::string& clip, size_t piece)
    {
        // Makes one stream for each clip and ends it with abort and then free. An abort after the
        // last byte does not cancel the clip: the tests below expect it to have been played once
        // feed returns.
        Stream* s = AuStream_new(nullptr, nullptr, nullptr);
        // A fatal assertion leaves only this helper, not the test that called it, so the caller
        // goes on to its own checks with nothing played.
        ASSERT_TRUE(s);
        for (size_t at = 0; at < clip.size();) {
            if (piece == 0) {
                s->isa->put_character(s, (BYTE)clip[at++]);
            } else {
                // The last piece is what remains: 10 bytes in pieces of 7 go as 7 and 3.
                size_t n = std::min(piece, clip.size() - at);
                s->isa->put_block(s, clip.data() + at, (int)n);
                at += n;
            }
        }
        s->isa->abort(s);
        s->isa->free(s);
    }
    static std::string sound(const char* name) { return qortest::ReadFile(qortest::ProgramDir() + "sounds\\" + name); }

    Played played;
};

TEST_F(Sound, ClipsConvertToTheSamplesSoxGives)
{
    struct Case {
        const char* clip;
        const char* reference;
        bool eightBit;
        WORD channels, bits;
        DWORD rate;
    } cases[] = {
        {"ulaw.au", "ulaw16.raw", false, 1, 16, 8000},
        {"ulaw.au", "ulaw16.raw", true, 1, 8, 8000},  // each sample / 256, toward zero, unsigned
        {"linear16.au", "linear16.raw", false, 1, 16, 8000},
        {"linear8.au", "linear8.raw", false, 1, 8, 8000},
        {"stereo.aiff", "stereo.raw", false, 2, 16, 11025},
    };
    for (const Case& c : cases) {
        // The same result is wanted however the bytes arrive. 0 goes through put_character and 1
        // through put_block with single bytes; 7 cuts across header fields and 16-bit samples; the
        // largest hands over up to a megabyte in one call.
        for (size_t piece : {0, 1, 7, 2048, 1 << 20}) {
            SCOPED_TRACE(std::string(c.clip) + " " + std::to_string(piece));
            // Each pass starts from an empty record, or the count would run on and the check for
            // exactly one clip would fail on the second pass.
            played = {};
            g_eightBit = c.eightBit;
            feed(sound(c.clip), piece);
            ASSERT_EQ(played.count, 1);
            EXPECT_EQ(played.format.wf.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(played.format.wf.nChannels, c.channels);
            EXPECT_EQ(played.format.wBitsPerSample, c.bits);
            EXPECT_EQ(played.format.wf.nSamplesPerSec, c.rate);
            EXPECT_EQ(played.format.wf.nBlockAlign, c.channels * c.bits / 8);
            EXPECT_EQ(played.format.wf.nAvgBytesPerSec, c.rate * c.channels * c.bits / 8);
            std::string reference = sound(c.reference);
            ASSERT_FALSE(reference.empty());
            // There is no 8-bit reference file for this case; the expected bytes are worked out
            // from the 16-bit one.
            if (c.eightBit) {
                std::string eight;
                for (size_t i = 0; i + 1 < reference.size(); i += 2) {
                    // The reference holds the low byte first. The shift binds tighter than the OR,
                    // so only the second byte is moved up.
                    int16_t v = (int16_t)((BYTE)reference[i] | (BYTE)reference[i + 1] << 8);
                    // Division rounds toward zero where a shift would round down: -300 / 256 is
                    // -1, byte 0xFF, and flipping the top bit gives 0x7F. Silence, 0, becomes
                    // 0x80, the middle of unsigned 8-bit sound.
                    eight += (char)((BYTE)(int8_t)(v / 256) ^ 0x80);
                }
                reference = eight;
            }
            // Compared as a truth value so that a mismatch prints the two sizes instead of the raw
            // sample bytes.
            EXPECT_TRUE(played.samples == reference) << played.samples.size() << " vs " << reference.size();
        }
    }
}

// Both sound formats built here store their numbers with the high byte first: 8000 is 0x1F40 and
// gives 00 00 1F 40.
std::string be32(uint32_t v)
{
    return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// Builds the six words of an .au header, 24 bytes, for one channel at 8000 samples a second. A
// header size of 32 adds 8 filler bytes that must not be heard as samples; a size under 24 changes
// the number only, the header stays 24 bytes long.
std::string auHeader(uint32_t headerSize, uint32_t dataSize, uint32_t encoding)
{
    return ".snd" + be32(headerSize) + be32(dataSize) + be32(encoding) + be32(8000) + be32(1) +
           std::string(headerSize > 24 ? headerSize - 24 : 0, 'a');
}

TEST_F(Sound, HeaderEdgesAndSizes)
{
    // Exactly 24 skips nothing; 23 is an error.
    feed(auHeader(24, 2, 2) + std::string("\x00\x7f", 2), 0);
    ASSERT_EQ(played.count, 1);
    // Signed samples come out unsigned, the top bit flipped: 0x00 becomes 0x80 and 0x7F becomes
    // 0xFF. The length is passed because a literal holding a zero byte would otherwise end there.
    EXPECT_EQ(played.samples, std::string("\x80\xff", 2));
    played = {};
    feed(auHeader(23, 2, 2) + "xx", 0);
    // The record is not reset between this and the next two refusals, so a clip wrongly played by
    // one of them shows in the count.
    EXPECT_EQ(played.count, 0);
    // 65537 is no encoding, whatever its low 16 bits say.
    feed(auHeader(24, 2, 65537) + "xx", 0);
    EXPECT_EQ(played.count, 0);
    feed("RIFF....WAVEfmt ", 0);
    EXPECT_EQ(played.count, 0);

    // Unknown size: the buffer grows as the samples come.
    std::string many(100000, '\x10');
    feed(auHeader(32, 0xFFFFFFFF, 2) + many, 4096);
    ASSERT_EQ(played.count, 1);
    // The size is exactly that of the samples: neither the 8 filler bytes of the header nor spare
    // room in the grown buffer may be counted.
    EXPECT_EQ(played.samples.size(), many.size());
    // A size claimed far beyond any clip is taken as unknown.
    played = {};
    feed(auHeader(24, 0xFFFFFFF0, 2) + "abc", 0);
    ASSERT_EQ(played.count, 1);
    EXPECT_EQ(played.samples.size(), 3u);
}

TEST_F(Sound, AnOverrunIsDroppedAndWhatFollowsSpoilsTheClip)
{
    // Known size 4: a block of 6 is dropped whole; nothing after it: what is stored plays.
    std::string head = auHeader(24, 4, 2);
    Stream* s = AuStream_new(nullptr, nullptr, nullptr);
    s->isa->put_block(s, head.data(), (int)head.size());
    s->isa->put_block(s, "ab", 2);
    // Two bytes are stored and six more would make 8 of 4. Two samples at the end, not four, show
    // that the block was not used in part to fill the room left.
    s->isa->put_block(s, "cdefgh", 6);
    // There is no abort here: free by itself ends the clip and plays it.
    s->isa->free(s);
    ASSERT_EQ(played.count, 1);
    EXPECT_EQ(played.samples.size(), 2u);

    played = {};
    s = AuStream_new(nullptr, nullptr, nullptr);
    s->isa->put_block(s, head.data(), (int)head.size());
    s->isa->put_block(s, "ab", 2);
    s->isa->put_block(s, "cdefgh", 6);
    // One more byte after the overrun is enough to turn the clip from playable to refused, even
    // though the two stored bytes are the same as above.
    s->isa->put_character(s, 'i');
    s->isa->free(s);
    EXPECT_EQ(played.count, 0);
}

// Builds a small mono 16-bit clip of two samples. commSize must be 18 or more: the filler length
// is an unsigned subtraction and would wrap to a huge number below that.
std::string aiff(const std::string& formType, uint32_t commSize, bool oddChunk)
{
    // The ten bytes are the rate as an extended float. Exponent 0x400B less the bias 0x3FFF is 12
    // and the mantissa 0xFA / 0x80 is 1.953125, so the rate is 1.953125 * 4096 = 8000.
    std::string comm = "COMM" + be32(commSize) + std::string("\x00\x01", 2) + be32(2) + std::string("\x00\x10", 2) +
                       std::string("\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00", 10) + std::string(commSize - 18, 'z');
    // A chunk of odd length is followed by a pad byte its size does not count. A reader that
    // forgot the pad would take the next chunk's name to be "PCOM".
    std::string other = oddChunk ? "NAME" + be32(3) + "abc" + "P" : "";
    // The size of 12 covers two words of 4 bytes ahead of the samples and the 4 sample bytes.
    std::string ssnd = "SSND" + be32(12) + be32(0) + be32(0) + std::string("\x01\x02\x03\x04", 4);
    std::string body = formType + other + comm + ssnd;
    return "FORM" + be32((uint32_t)body.size()) + body;
}

TEST_F(Sound, AiffChunks)
{
    feed(aiff("AIFF", 18, true), 0);
    ASSERT_EQ(played.count, 1);
    EXPECT_EQ(played.format.wf.nSamplesPerSec, 8000u);
    EXPECT_EQ(played.samples, std::string("\x02\x01\x04\x03", 4));  // big-endian samples swapped
    played = {};
    feed(aiff("AIFC", 18, false), 0);
    EXPECT_EQ(played.count, 0);
    feed(aiff("AIFF", 22, false), 0);
    EXPECT_EQ(played.count, 0);
    // Samples before the sample size: not played.
    std::string early = "FORM" + be32(30) + "AIFF" + "SSND" + be32(12) + be32(0) + be32(0) + "abcd";
    feed(early, 0);
    EXPECT_EQ(played.count, 0);
}

// A global, because the main-window hook is a function without context and its lambda can capture
// nothing.
HWND g_main;

TEST(SoundPlay, NoMainWindowOrNoDevicePlaysNothingAndFreesTheBlock)
{
    PCMWAVEFORMAT format{};
    format.wf.wFormatTag = WAVE_FORMAT_PCM;
    format.wf.nChannels = 1;
    format.wf.nSamplesPerSec = 8000;
    format.wf.nBlockAlign = 1;
    format.wf.nAvgBytesPerSec = 8000;
    format.wBitsPerSample = 8;
    // Gives the handle and the locked pointer together. Sound_play takes over both, so the test
    // frees neither.
    auto block = [] {
        HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 800);
        return std::make_pair(b, (BYTE*)GlobalLock(b));
    };
    Engine_wire();
    auto [b1, p1] = block();
    EXPECT_EQ(Sound_play(&format, p1, 800, b1), 0);
    // GlobalFlags answers with this value for a handle that no longer exists, which shows that the
    // failed call freed the block.
    EXPECT_EQ(GlobalFlags(b1), GMEM_INVALID_HANDLE);

    // The test prefix has no audio device: the open fails at once.
    g_main = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EngineHooks hooks = Engine_wiring();
    hooks.sound.mainWindow = [] { return g_main; };
    Engine_install(hooks);
    auto [b2, p2] = block();
    DWORD start = GetTickCount();
    EXPECT_EQ(Sound_play(&format, p2, 800, b2), 0);
    // The difference of two unsigned tick counts stays right even when the counter wraps between
    // them. The limit catches an open that waits for a device.
    EXPECT_LT(GetTickCount() - start, 5000u);
    // A failed open must leave neither a device nor a block behind in the player's own state.
    EXPECT_EQ(Sound_device(), nullptr);
    EXPECT_EQ(Sound_clipBlock(), nullptr);
    Engine_unwire();
    DestroyWindow(g_main);
}

TEST(SoundBytes, Swaps)
{
    // The second argument counts items, not bytes: two of 32 bits or four of 16 bits both cover
    // all eight. The first swap gives 4 3 2 1 8 7 6 5, and the second, working on that, gives 3 4
    // 1 2 7 8 5 6.
    BYTE b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes_swap32(b, 2);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[7], 5);
    Bytes_swap16(b, 4);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 4);
}


TEST_F(Sound, MutatedAndCutClipsEndWithAClipOrNone)
{
    for (const char* name : {"ulaw.au", "stereo.aiff", "linear16.au"}) {
        std::string clip = sound(name);
        ASSERT_FALSE(clip.empty());
        // The seed is fixed and set anew for each clip, so a failure can be repeated from the clip
        // name and the round it prints.
        uint32_t seed = 5;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int round = 0; round < 300; ++round) {
            std::string bad = clip;
            if (round % 3 == 0) {
                // Cuts to between 0 bytes and one less than the whole, so an empty clip is among
                // the possible inputs.
                bad.resize(next() % clip.size());
            } else {
                // The header is where a wrong size or code does harm.
                for (int i = 0, flips = 1 + next() % 4; i < flips; ++i)
                    bad[next() % std::min<size_t>(bad.size(), 64)] = (char)(next() >> 24);
            }
            played = {};
            // Rounds alternate between single bytes and blocks. As every third round is a cut,
            // both cuts and changed bytes go through both ways in.
            feed(bad, round % 2 ? 2048 : 0);
            if (played.count) {
                // The widest conversion turns one byte of input into a 16-bit sample, so more than
                // twice the input would mean that samples were made up or read from outside the
                // clip.
                EXPECT_LE(played.samples.size(), 2 * bad.size()) << name << " " << round;
                EXPECT_TRUE(played.format.wBitsPerSample == 8 || played.format.wBitsPerSample == 16);
            }
        }
    }
}

} // namespace

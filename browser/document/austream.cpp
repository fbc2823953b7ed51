// .au/.snd and AIFF clips: the header is parsed a byte at a time, samples
// are converted to PCM as they arrive into one locked global block, and the
// clip is handed to the wave output device when the stream ends.
#include "austream.h"
#include "winmem.h"

#include <cstring>
#include <utility>

namespace {

// Decodes a sound clip with a state machine in which each phase gathers one header field, skips
// bytes or takes samples. putCharacter drives it, and putBlock stores whole blocks at once when
// the samples have already begun. beginData allocates the sample buffer, room grows it when the
// size is unknown, and freeStream builds the PCM format and hands the buffer to the player.
// Playback keeps one device, one wave header and one clip block in globals, so a new clip first
// stops the one before it.
enum Phase : int16_t {
    MAGIC,
    AU_HEADER_SIZE,
    AU_DATA_SIZE,
    AU_ENCODING,
    AU_RATE,
    AU_CHANNELS,
    AU_ANNOTATION,
    AIFF_FORM_TYPE,
    CHUNK_ID,
    CHUNK_SIZE,
    SKIP_CHUNK,
    COMM_CHANNELS,
    COMM_FRAMES,
    COMM_SAMPLE_SIZE,
    COMM_RATE,
    SSND_OFFSET,
    SSND_BLOCK_SIZE,
    SSND_SKIP,
    DATA,
    FAILED,
};

constexpr uint32_t kUnknown = 0xFFFFFFFF;
constexpr int16_t kMuLaw = 3, kLinear = 2;
constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE;

struct AuStream {
    const StreamClass* isa;
    Phase state;
    uint32_t magic;
    // For .au, reused after the fixed fields as the count of annotation bytes left.
    uint32_t headerSize;
    uint32_t dataSize;
    uint32_t encoding;
    uint32_t sampleRate;
    uint32_t channels;
    HGLOBAL dataBlock;
    BYTE* data;
    int16_t sampleClass;
    int16_t bytesPerSample;
    // 1 for big-endian input. It picks the byte order of .au header fields and makes store swap
    // 16-bit samples into the little-endian order of wave output.
    int16_t swapBytes;
    uint32_t capacity;
    // Counts output bytes, like capacity, whereas sampleBytes counts input bytes; the two part
    // when mu-law is widened to 16 bits.
    uint32_t stored;
    int16_t container;  // 0 .au, 1 AIFF
    int16_t playable;
    // Shared by field and rateBytes. It must be back at 0 when a field ends, because the next one
    // is indexed from it.
    int16_t fieldCount;
    uint32_t skipCount;
    BYTE rateBytes[10];
    BYTE field[4];       // the multi-byte field being read
    uint32_t sampleBytes; // sample bytes taken, for the pairing of 16-bit samples
};

// Parser scratch shared by all sound streams.
uint32_t chunkId;
uint32_t chunkSize;

SoundHooks g_hooks;
HWAVEOUT waveOutDevice;
HGLOBAL clipBlock;
// The device uses this header until the buffer is done, so it has to outlive Sound_play.
WAVEHDR waveHeader;

int16_t muLawTable[256];

// Mu-law codes are stored inverted: the top bit is the sign, the next three a shift and the low
// four the step, with a bias of 0x84 added before the shift and taken off after it. Code 0x00
// gives u = 0xFF, t = 252 << 7 = 32256 and the sample -32124; code 0xFF gives 0.
void makeMuLawTable()
{
    for (int code = 0; code < 256; ++code) {
        int u = ~code & 0xFF;
        int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
        muLawTable[code] = (int16_t)((u & 0x80) ? 0x84 - t : t - 0x84);
    }
}

uint32_t bigEndian(const BYTE* b)
{
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

uint32_t littleEndian(const BYTE* b)
{
    return (uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0];
}

// The whole part of an 80-bit extended value, cut to 32 bits.
uint32_t extendedWhole(const BYTE* b)
{
    // For 44100 the first bytes are 40 0E AC 44: the exponent is 0x400E - 16383 = 15, and shifting
    // the mantissa right by 63 - 15 = 48 leaves 0xAC44, which is 44100.
    int exponent = ((b[0] & 0x7F) << 8 | b[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | b[2 + i];
    if ((b[0] & 0x80) || exponent < 0)
        return 0;
    // Values of 2^32 and up do not fit the result. The check also keeps the shift below from going
    // negative.
    if (exponent >= 32)
        return UINT32_MAX;
    return (uint32_t)(mantissa >> (63 - exponent));
}

void fail(AuStream* s)
{
    s->state = FAILED;
}

// Output bytes for each sample byte that arrives.
uint32_t outputFactor(const AuStream* s)
{
    return s->sampleClass == kMuLaw && s->bytesPerSample == 2 ? 2 : 1;
}

bool allocate(AuStream* s, uint32_t bytes)
{
    s->dataBlock = GlobalAlloc(kBlockFlags, bytes);
    s->data = s->dataBlock ? (BYTE*)GlobalLock(s->dataBlock) : nullptr;
    // A failure leaves both the handle and the pointer null, so release has nothing left to free.
    if (!s->data) {
        if (s->dataBlock)
            GlobalFree(s->dataBlock);
        s->dataBlock = nullptr;
        return false;
    }
    s->capacity = bytes;
    return true;
}

void release(AuStream* s)
{
    if (s->dataBlock) {
        GlobalUnlock(s->dataBlock);
        GlobalFree(s->dataBlock);
    }
    s->dataBlock = nullptr;
    s->data = nullptr;
}

// The sample buffer, when the sample data begins.
void beginData(AuStream* s)
{
    // Set before the checks so that fail can override it; the caller must look at the state again
    // afterwards.
    s->state = DATA;
    // For mu-law, bytesPerSample is from here on the output width, chosen by the setting, and no
    // longer the input width.
    if (s->sampleClass == kMuLaw)
        s->bytesPerSample = g_hooks.eightBitSound && g_hooks.eightBitSound() ? 1 : 2;
    uint64_t size = AU_GROWTH;
    if (s->dataSize != kUnknown) {
        // 1,000 mu-law bytes reserve 2,000, which 16-bit output fills completely.
        size = s->sampleClass == kMuLaw || s->bytesPerSample == 2 ? 2ull * s->dataSize : s->dataSize;
        // A header may claim anything: a huge size is taken as unknown.
        if (size > AU_MAX_PRESIZED || size == 0) {
            // The size must also be marked unknown, because room refuses to grow a buffer whose
            // size is known.
            s->dataSize = kUnknown;
            size = AU_GROWTH;
        }
    }
    // An AIFF clip whose SSND chunk comes before COMM still has a width of 0 and fails here.
    if (s->bytesPerSample != 1 && s->bytesPerSample != 2) {
        fail(s);
        return;
    }
    if (!allocate(s, (uint32_t)size)) {
        s->playable = 0;
        fail(s);
    }
}

// Room for `bytes` more; false (and the error phase) when there is none.
bool room(AuStream* s, uint64_t bytes)
{
    // The sum is made in 64 bits, so it cannot wrap past the capacity.
    if (s->stored + bytes <= s->capacity)
        return true;
    // A buffer sized from the header does not grow: when the next piece does not fit, none of it
    // is stored.
    if (s->dataSize != kUnknown) {
        fail(s);
        return false;
    }
    // With 32,767 bytes of capacity, 32,000 stored and 2,048 to come, one step gives 65,534.
    uint64_t grown = s->capacity;
    while (grown < s->stored + bytes)
        grown += AU_GROWTH;
    HGLOBAL bigger = nullptr;
    if (grown <= UINT32_MAX) {
        // A locked block cannot be moved, so it is unlocked for the resize. The new lock may give
        // another address, so pointers into s->data do not survive a call to room.
        GlobalUnlock(s->dataBlock);
        bigger = GlobalReAlloc(s->dataBlock, (SIZE_T)grown, kBlockFlags);
        if (bigger)
            s->dataBlock = bigger;
        // If the resize failed, this locks the old block again, which is still valid, so that
        // release can unlock and free it.
        s->data = (BYTE*)GlobalLock(s->dataBlock);
    }
    if (!bigger || !s->data) {
        release(s);
        s->playable = 0;
        fail(s);
        return false;
    }
    s->capacity = (uint32_t)grown;
    return true;
}

// Stores converted samples; the room is there.
void store(AuStream* s, const BYTE* bytes, uint32_t count)
{
    BYTE* out = s->data + s->stored;
    if (s->sampleClass == kMuLaw) {
        for (uint32_t i = 0; i < count; ++i) {
            // For 8-bit output the sample is cut to its high byte and made unsigned: -32124 / 256
            // is -125, or 0x83, and becomes 0x03.
            int16_t v = muLawTable[bytes[i]];
            if (s->bytesPerSample == 2) {
                *out++ = (BYTE)(v & 0xFF);
                *out++ = (BYTE)((uint16_t)v >> 8);
            } else {
                *out++ = (BYTE)((int8_t)(v / 256)) ^ 0x80;
            }
        }
    } else if (s->bytesPerSample == 1) {
        // 8-bit wave samples are unsigned with silence at 0x80, while these arrive signed, so the
        // top bit is flipped: 0x00 becomes 0x80 and 0xFF becomes 0x7F.
        for (uint32_t i = 0; i < count; ++i)
            out[i] = bytes[i] ^ 0x80;
    } else {
        std::memcpy(out, bytes, count);
        if (s->swapBytes) {
            // Pairs are counted from the first sample byte, whatever the pieces.
            uint32_t first = s->sampleBytes;
            // Swapping happens in the buffer after the copy, so a pair split between two calls is
            // completed by reaching back. After a first piece of 3 bytes, the next call has first
            // = 3 and its byte 0 is swapped with the last byte already stored.
            for (uint32_t i = 0; i < count; ++i)
                if ((first + i) % 2 == 1)
                    std::swap(s->data[s->stored + i - 1], s->data[s->stored + i]);
        }
    }
    s->stored += count * outputFactor(s);
    s->sampleBytes += count;
}

void sampleByte(AuStream* s, BYTE byte)
{
    if (room(s, outputFactor(s)))
        store(s, &byte, 1);
}

// A field of `size` bytes is complete once this returns true.
bool collect(AuStream* s, BYTE byte, int size)
{
    s->field[s->fieldCount++] = byte;
    if (s->fieldCount < size)
        return false;
    // The bytes stay in field until the next one starts, so the caller reads them straight after
    // this returns true.
    s->fieldCount = 0;
    return true;
}

uint32_t auField(const AuStream* s)
{
    return s->swapBytes ? bigEndian(s->field) : littleEndian(s->field);
}

void putCharacter(Stream* stream, int character)
{
    auto* s = (AuStream*)stream;
    BYTE byte = (BYTE)character;
    switch (s->state) {
    case MAGIC:
        if (!collect(s, byte, 4))
            return;
        s->magic = bigEndian(s->field);
        if (!std::memcmp(s->field, ".snd", 4) || !std::memcmp(s->field, ".sd\0", 4)) {
            s->container = 0;
            s->swapBytes = 1;
        } else if (!std::memcmp(s->field, "dns.", 4) || !std::memcmp(s->field, "\0ds.", 4)) {
            s->container = 0;
            s->swapBytes = 0;
        } else if (!std::memcmp(s->field, "FORM", 4)) {
            s->container = 1;
            s->swapBytes = 1;
        } else if (!std::memcmp(s->field, "MROF", 4)) {
            s->container = 1;
            s->swapBytes = 0;
        } else {
            fail(s);
            return;
        }
        // AIFF takes this path too, as both containers have a four-byte size next; the following
        // phase tells them apart.
        s->state = AU_HEADER_SIZE;
        return;
    case AU_HEADER_SIZE:
        if (!collect(s, byte, 4))
            return;
        if (s->container == 1) {
            s->headerSize = bigEndian(s->field);
            s->state = AIFF_FORM_TYPE;
            return;
        }
        s->headerSize = auField(s);
        // The six fixed fields of four bytes make 24. A smaller value would wrap when 24 is
        // subtracted later.
        if (s->headerSize < 24)
            fail(s);
        else
            s->state = AU_DATA_SIZE;
        return;
    case AU_DATA_SIZE:
        if (collect(s, byte, 4)) {
            s->dataSize = auField(s);
            s->state = AU_ENCODING;
        }
        return;
    case AU_ENCODING:
        if (!collect(s, byte, 4))
            return;
        s->encoding = auField(s);
        switch (s->encoding) {
        case 1: s->sampleClass = kMuLaw; s->bytesPerSample = 1; break;
        case 2: s->sampleClass = kLinear; s->bytesPerSample = 1; break;
        case 3: s->sampleClass = kLinear; s->bytesPerSample = 2; break;
        default: fail(s); return;
        }
        s->state = AU_RATE;
        return;
    case AU_RATE:
        if (collect(s, byte, 4)) {
            s->sampleRate = auField(s);
            s->state = AU_CHANNELS;
        }
        return;
    case AU_CHANNELS:
        if (!collect(s, byte, 4))
            return;
        s->channels = auField(s);
        s->headerSize -= 24;  // the annotation bytes still to skip
        s->state = AU_ANNOTATION;
        return;
    case AU_ANNOTATION:
        // The byte that arrives with the count at 0 is already the first sample, so it is stored
        // below. A header size of 28 skips four bytes and the fifth begins the data.
        if (s->headerSize > 0) {
            --s->headerSize;
            return;
        }
        beginData(s);
        if (s->state == DATA)
            sampleByte(s, byte);
        return;
    case AIFF_FORM_TYPE:
        if (!collect(s, byte, 4))
            return;
        // Other form types, AIFC among them, are refused.
        if (std::memcmp(s->field, "AIFF", 4))
            fail(s);
        else
            s->state = CHUNK_ID;
        return;
    case CHUNK_ID:
        if (collect(s, byte, 4)) {
            chunkId = bigEndian(s->field);
            s->state = CHUNK_SIZE;
        }
        return;
    case CHUNK_SIZE:
        if (!collect(s, byte, 4))
            return;
        chunkSize = bigEndian(s->field);
        if (chunkId == 0x434F4D4D) {  // COMM
            // The four COMM phases read 2 + 4 + 2 + 10 = 18 bytes; with another size the next
            // chunk would be read from the wrong place.
            if (chunkSize == 18)
                s->state = COMM_CHANNELS;
            else
                fail(s);
        } else if (chunkId == 0x53534E44) {  // SSND
            s->state = SSND_OFFSET;
        } else {
            // An odd size has a pad byte after it.
            s->skipCount = chunkSize + (chunkSize & 1);
            // An empty chunk goes straight to the next id, since SKIP_CHUNK decrements first and
            // would wrap from 0. A size of 5 skips 6 bytes.
            s->state = s->skipCount ? SKIP_CHUNK : CHUNK_ID;
        }
        return;
    case SKIP_CHUNK:
        if (--s->skipCount == 0)
            s->state = CHUNK_ID;
        return;
    case COMM_CHANNELS:
        if (collect(s, byte, 2)) {
            s->channels = (uint32_t)s->field[0] << 8 | s->field[1];
            s->state = COMM_FRAMES;
        }
        return;
    case COMM_FRAMES:
        // The frame count is read but not kept; the clip's length comes from the bytes stored.
        if (collect(s, byte, 4))
            s->state = COMM_SAMPLE_SIZE;
        return;
    case COMM_SAMPLE_SIZE:
        if (collect(s, byte, 2)) {
            s->bytesPerSample = ((s->field[0] << 8 | s->field[1]) == 16) ? 2 : 1;
            s->state = COMM_RATE;
        }
        return;
    case COMM_RATE:
        s->rateBytes[s->fieldCount++] = byte;
        if (s->fieldCount == 10) {
            s->fieldCount = 0;
            s->sampleRate = extendedWhole(s->rateBytes);
            s->state = CHUNK_ID;
        }
        return;
    case SSND_OFFSET:
        if (collect(s, byte, 4)) {
            s->skipCount = bigEndian(s->field);
            s->state = SSND_BLOCK_SIZE;
        }
        return;
    case SSND_BLOCK_SIZE:
        // Only a block size of zero is accepted, so the bytes are checked and counted but not
        // gathered.
        if (byte != 0) {
            s->fieldCount = 0;
            fail(s);
            return;
        }
        if (++s->fieldCount < 4)
            return;
        s->fieldCount = 0;
        // This byte still belongs to the header, so unlike AU_ANNOTATION nothing is stored; the
        // next byte is the first sample.
        if (s->skipCount)
            s->state = SSND_SKIP;
        else
            beginData(s);
        return;
    case SSND_SKIP:
        if (--s->skipCount == 0)
            beginData(s);
        return;
    case DATA:
        sampleByte(s, byte);
        return;
    case FAILED:
        s->playable = 0;
        return;
    }
}

void putBlock(Stream* stream, const char* bytes, int length)
{
    auto* s = (AuStream*)stream;
    if (length <= 0)
        return;
    if (s->state == FAILED) {
        s->playable = 0;
        return;
    }
    // A block that starts inside the header goes through byte by byte to its end, even if the
    // samples begin partway.
    if (s->state != DATA) {
        for (int i = 0; i < length; ++i)
            putCharacter(stream, (BYTE)bytes[i]);
        return;
    }
    if (room(s, (uint64_t)length * outputFactor(s)))
        store(s, (const BYTE*)bytes, (uint32_t)length);
}

void putString(Stream* stream, LPCSTR text)
{
    for (const char* p = text; p && *p; ++p)
        putCharacter(stream, (BYTE)*p);
}

// Leaves the stream untouched, so freeStream can still play what arrived before the abort.
int abortStream(Stream*)
{
    return 0;
}

void freeStream(Stream* stream)
{
    auto* s = (AuStream*)stream;
    HGLOBAL formatBlock = nullptr;
    PCMWAVEFORMAT* format = nullptr;
    // A clip that failed, or ended before its samples began, is not played.
    if (s->playable && s->dataBlock && (s->bytesPerSample == 1 || s->bytesPerSample == 2) &&
        (formatBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PCMWAVEFORMAT))) &&
        (format = (PCMWAVEFORMAT*)GlobalLock(formatBlock))) {
        format->wf.wFormatTag = WAVE_FORMAT_PCM;
        format->wf.nChannels = (WORD)s->channels;
        format->wf.nSamplesPerSec = s->sampleRate;
        // Set before the byte rate, which uses it: 16-bit stereo at 22,050 Hz gives 4 and then
        // 88,200.
        format->wf.nBlockAlign = (WORD)(s->channels * s->bytesPerSample);
        format->wBitsPerSample = (WORD)(8 * s->bytesPerSample);
        format->wf.nAvgBytesPerSec = s->sampleRate * format->wf.nBlockAlign;
        // Drops half a sample at the end: 1,001 bytes of 16-bit output become 1,000.
        uint32_t length = s->stored - s->stored % (uint32_t)s->bytesPerSample;
        HGLOBAL block = s->dataBlock;
        BYTE* samples = s->data;
        // Cleared before the call because the player now owns the block and may free it; release
        // then finds nothing.
        s->dataBlock = nullptr;  // playback's now
        s->data = nullptr;
        (g_hooks.play ? g_hooks.play : Sound_play)(format, samples, length, block);
    }
    // The format is freed as soon as the player returns, so the player must not keep the pointer.
    if (format)
        GlobalUnlock(formatBlock);
    if (formatBlock)
        GlobalFree(formatBlock);
    release(s);
    winmem_free(s);
}

const StreamClass kAuStreamClass = {"AuStream", freeStream, abortStream, putCharacter, putString, putBlock};

void freeBlock(HGLOBAL block)
{
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

} // namespace

void Sound_setHooks(const SoundHooks* hooks)
{
    g_hooks = hooks ? *hooks : SoundHooks{};
}

Stream* AuStream_new(Presentation*, Anchor*, Stream*)
{
    // Entry 0 is -32124 once the table is built, so a zero there means it has not been made yet.
    if (!muLawTable[0])
        makeMuLawTable();
    auto* s = (AuStream*)winmem_allocZeroed(1, sizeof(AuStream));
    if (!s)
        return nullptr;
    s->isa = &kAuStreamClass;
    s->state = MAGIC;
    s->dataSize = kUnknown;
    // AIFF relies on this default, as its header phases do not set the class.
    s->sampleClass = kLinear;
    s->playable = 1;
    return (Stream*)s;
}

// Takes over the locked block on every path: it becomes clipBlock on success and is freed
// otherwise.
int Sound_play(const PCMWAVEFORMAT* format, BYTE* samples, uint32_t length, HGLOBAL block)
{
    HWND main = g_hooks.mainWindow ? g_hooks.mainWindow() : nullptr;
    if (!main || !format) {
        // Nobody plays it: the block is not kept.
        freeBlock(block);
        return 0;
    }
    if (waveOutDevice) {
        if (g_hooks.stopPlaying)
            g_hooks.stopPlaying();
        else
            Sound_stop();
    }
    if (clipBlock) {
        freeBlock(clipBlock);
        clipBlock = nullptr;
    }
    // The main window receives the device's messages, with the block's handle as the instance
    // value.
    bool opened = waveOutOpen(&waveOutDevice, WAVE_MAPPER, (const WAVEFORMATEX*)format, (DWORD_PTR)main,
                              (DWORD_PTR)block, CALLBACK_WINDOW) == MMSYSERR_NOERROR;
    if (opened) {
        clipBlock = block;
        waveHeader = WAVEHDR{};
        waveHeader.lpData = (LPSTR)samples;
        waveHeader.dwBufferLength = length;
        if (waveOutPrepareHeader(waveOutDevice, &waveHeader, sizeof waveHeader) == MMSYSERR_NOERROR) {
            if (waveOutWrite(waveOutDevice, &waveHeader, sizeof waveHeader) == MMSYSERR_NOERROR) {
                if (g_hooks.showPlaying)
                    g_hooks.showPlaying();
                return 1;
            }
            waveOutUnprepareHeader(waveOutDevice, &waveHeader, sizeof waveHeader);
        }
        // Undoes the steps in reverse, and the globals are cleared below so that no closed device
        // or freed block stays in them.
        waveOutClose(waveOutDevice);
    }
    waveOutDevice = nullptr;
    clipBlock = nullptr;
    freeBlock(block);
    return 0;
}

void Sound_stop()
{
    if (waveOutDevice) {
        // Reset makes the device give the buffer back; a header still queued cannot be unprepared.
        waveOutReset(waveOutDevice);
        // The header is unprepared before its samples are freed.
        waveOutUnprepareHeader(waveOutDevice, &waveHeader, sizeof waveHeader);
        waveOutClose(waveOutDevice);
        waveOutDevice = nullptr;
    }
    freeBlock(clipBlock);
    clipBlock = nullptr;
}

HWAVEOUT Sound_device()
{
    return waveOutDevice;
}

HGLOBAL Sound_clipBlock()
{
    return clipBlock;
}

// Swaps in place; count is in values, not bytes.
void Bytes_swap32(void* values, uint32_t count)
{
    auto* b = (BYTE*)values;
    for (uint32_t i = 0; i < count; ++i, b += 4) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
}

void Bytes_swap16(void* values, uint32_t count)
{
    auto* b = (BYTE*)values;
    for (uint32_t i = 0; i < count; ++i, b += 2)
        std::swap(b[0], b[1]);
}

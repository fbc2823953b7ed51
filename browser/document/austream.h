// The sound stream: a .au/.snd or AIFF clip gathered as it arrives,
// converted to PCM, and played through the wave output device at its end.
#pragma once
#include "stream.h"

#include <windows.h>
#include <mmsystem.h>
#include <cstdint>

struct Presentation;
struct Anchor;

// What the sound stream needs of the browser around it.
struct SoundHooks {
    HWND (*mainWindow)();       // the main window, or null
    bool (*eightBitSound)();    // [Main] Use 8-bit Sound
    void (*stopPlaying)();      // the audio control window's Stop (it calls Sound_stop)
    void (*showPlaying)();      // shows the audio control window
    // Plays a converted clip (Sound_play when unset); the block is the player's.
    int (*play)(const PCMWAVEFORMAT* format, BYTE* samples, uint32_t length, HGLOBAL block);
};
void Sound_setHooks(const SoundHooks* hooks);  // null: every slot empty

// A known data size whose samples would take more than this is treated as
// unknown: the buffer then grows as the samples arrive.
constexpr uint64_t AU_MAX_PRESIZED = 64ull * 1024 * 1024;
// Growth step of a clip of unknown size.
constexpr uint32_t AU_GROWTH = 0x7FFF;

Stream* AuStream_new(Presentation* presentation, Anchor* anchor, Stream* sink);

// 1 when the clip plays, 0 when it does not (no main window, no device, a
// format the device refuses, a failed write); the block is freed then.
int Sound_play(const PCMWAVEFORMAT* format, BYTE* samples, uint32_t length, HGLOBAL block);
// Stops the clip playing, closes the device and frees the clip's block.
void Sound_stop();
// The open device (0 when none) and the clip's block.
HWAVEOUT Sound_device();
HGLOBAL Sound_clipBlock();

void Bytes_swap32(void* values, uint32_t count);
void Bytes_swap16(void* values, uint32_t count);

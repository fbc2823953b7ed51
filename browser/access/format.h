// Format conversion: the table of converters, building a chain of streams
// from one format to another, and the loop that feeds a file or a socket
// into a chain.
#pragma once
#include "records.h"
#include "stream.h"

struct Anchor;
struct Presentation;

// Makes a stream that converts into `sink` (or into a stream of its own
// when `sink` is null); null when it cannot.
typedef Stream* (*StreamConverter)(Presentation* presentation, Anchor* anchor, Stream* sink);

struct Presentation {
    FormatAtom* rep;       // input format
    FormatAtom* rep_out;   // output format; "*" takes any wanted output
    StreamConverter converter;
    char* command;         // external viewers only
    float quality;         // written into Accept lines, not used to choose
    float secs;
    float secs_per_byte;
};

// The converters, texts and windows that live in modules outside this one.
// Each module fills in its slots at start-up; an empty slot does nothing (a
// row whose converter is empty makes no stream).
struct FormatHooks {
    StreamConverter MIMEParser_new;
    StreamConverter HTTPStreamer_new;
    StreamConverter FileAccess_saveToFile;
    StreamConverter InlineImageWriter;
    StreamConverter XBMImageWriter;
    StreamConverter InlineJPEGStream;
    StreamConverter AuStream;
    StreamConverter Html_toC;
    StreamConverter Html_toPlain;
    StreamConverter Html_toPresent;
    StreamConverter PlainToHtml_new;
    StreamConverter PlainText_present;
    StreamConverter Viewer_saveAndRun;
    // Reports a failed load into the sink; returns the negated status.
    int (*LoadError_report)(Stream* sink, int status, LPCSTR message);
    void (*logoNextFrame)();      // the frame's logo moves one picture
    void (*logoStopAnimation)();
};
void Format_setHooks(const FormatHooks* hooks);  // null: every slot empty

enum {
    FORMAT_READ_SIZE = 2048,
    FORMAT_HANDLE_SOCKET = 10,   // handles from 10 up are a socket number + 10
    FORMAT_TYPE_LENGTH = 63,        // longest [Viewers] type
    FORMAT_COMMAND_LENGTH = 1023,   // longest viewer command: a full path fits
};

// Result codes of the copy loops.
enum {
    ACCESS_LOADED = 29999,
    ACCESS_CANCELLED = -14,
    ACCESS_WRITE_FAILED = -33,  // a stream could not write what it was given
};

void Presentation_add(LPCSTR input, LPCSTR output, StreamConverter converter, float quality, float secs,
                      float secs_per_byte);
void Presentation_addViewer(LPCSTR input, LPCSTR command, float quality, float secs, float secs_per_byte);
void Format_registerDefaults();
// The conversion table, newest row first (null until registered), and the
// row for input "*", which the lookup does not consult.
WList Format_conversions();
Presentation* Format_defaultPresentation();

Stream* Format_streamStack(FormatAtom* input, FormatAtom* wanted, Stream* sink, Anchor* anchor);
int Format_copyToStream(int handle, Stream* stream, int fileFlag);
int Net_copyToStream(FormatAtom* input, FormatAtom* wanted, Anchor* anchor, int handle, Stream* sink, int fileFlag);
void Format_freeConversions(int freeBuffer);

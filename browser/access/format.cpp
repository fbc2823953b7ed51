// The conversion table and the copy loop.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "format.h"
#include "accessres.h"
#include "anchor.h"
#include "loadstate.h"
#include "net.h"
#include "services.h"
#include "winmem.h"
#include "funnel.h"
#include "profile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Converter slots are copied into rows when the rows are built, so a later change of hooks does
// not reach existing rows. The logo and LoadError_report slots are read at the moment of use.
FormatHooks g_hooks;
WList g_table;
Presentation* g_default;
// Copies of "*" rows with a wanted output filled in, one per row and output;
// a converter may keep the pointer it was given.
WList g_outputCopies;

const char kNoViewerText[] = "You don't have a viewer defined for this content type.  Do you want to save it to disk?";

// Frees the row and its own command string. The two formats are shared atoms and stay alive.
void freeRow(Presentation* row)
{
    if (!row)
        return;
    winmem_free(row->command);
    winmem_free(row);
}

// Builds a detached row that addRow then takes over. The zeroed allocation leaves command null
// unless a copy is stored, so a half-built row can go straight to freeRow when an atom or the
// command copy fails.
Presentation* newRow(LPCSTR input, LPCSTR output, StreamConverter converter, LPCSTR command, float quality,
                     float secs, float secs_per_byte)
{
    Presentation* row = (Presentation*)winmem_allocZeroed(1, sizeof(Presentation));
    if (!row)
        return nullptr;
    row->rep = Atom_for(input);
    row->rep_out = Atom_for(output);
    row->converter = converter;
    row->quality = quality;
    row->secs = secs;
    row->secs_per_byte = secs_per_byte;
    if (!row->rep || !row->rep_out || (command && !Str_assignCopy(&row->command, command))) {
        freeRow(row);
        return nullptr;
    }
    return row;
}

// Takes ownership of the row: it is either stored or freed here. A null row from a failed newRow
// is dropped silently.
void addRow(Presentation* row)
{
    if (!row)
        return;
    // Input "*" has a single slot outside the table, so a second such row replaces and frees the
    // first.
    if (row->rep == Atom_for("*")) {
        freeRow(g_default);
        g_default = row;
        return;
    }
    if (!g_table && !(g_table = WList_new())) {
        freeRow(row);
        return;
    }
    WList_addObject(g_table, row);
    // A new row goes to the front of the list. Finding something else there means the add failed,
    // and the row would otherwise leak.
    if (WList_objectAt(g_table, 0) != row)
        freeRow(row);
}

// Gives a "*" row's converter a Presentation whose rep_out is the real wanted format. For example,
// application/binary to "*" with www/present wanted yields a copy with www/present as output. The
// shared row stays unchanged, and later requests with the same input, output and converter get the
// same copy back.
Presentation* outputCopy(Presentation* row, FormatAtom* wanted)
{
    if (!g_outputCopies && !(g_outputCopies = WList_new()))
        return nullptr;
    WList cursor = g_outputCopies;
    while (Presentation* copy = (Presentation*)WList_nextObject(&cursor))
        if (copy->rep == row->rep && copy->rep_out == wanted && copy->converter == row->converter)
            return copy;
    Presentation* copy = (Presentation*)winmem_allocZeroed(1, sizeof(Presentation));
    if (!copy)
        return nullptr;
    *copy = *row;
    copy->rep_out = wanted;
    // The struct copy has just duplicated the row's pointer. It must be cleared before the string
    // is copied, or both rows would own one command and free it twice.
    copy->command = nullptr;
    if (row->command && !Str_assignCopy(&copy->command, row->command)) {
        freeRow(copy);
        return nullptr;
    }
    WList_addObject(g_outputCopies, copy);
    if (WList_objectAt(g_outputCopies, 0) != copy) {
        freeRow(copy);
        return nullptr;
    }
    return copy;
}

// Empties the list, freeing each row, and leaves the caller's variable null, the state in which a
// new list is made on demand.
void freeRows(WList& list)
{
    while (WList_hasObjects(list))
        freeRow((Presentation*)WList_removeOldest(list));
    WList_delete(list);
    list = nullptr;
}

// Reads TYPE0, TYPE1 and so on from [Viewers] and stops at the first missing or empty number, so
// entries after a gap are not read. Each type found is itself the key of its command.
void registerViewers()
{
    LPCSTR file = Shell_settingsFile();
    for (int n = 0;; ++n) {
        char key[32], type[FORMAT_TYPE_LENGTH + 1], command[FORMAT_COMMAND_LENGTH + 1];
        std::snprintf(key, sizeof key, "TYPE%d", n);
        if (Profile_getString("Viewers", key, "", type, sizeof type, file) == 0 || !type[0])
            break;
        Profile_getString("Viewers", type, "", command, sizeof command, file);
        // Turns a first "%ls" into "%s" by moving the tail, with its terminator, one place left
        // over the 'l'. The ranges overlap, hence memmove. Later '%' signs are not examined.
        if (char* percent = std::strchr(command, '%'); percent && percent[1] == 'l')
            std::memmove(percent + 1, percent + 2, std::strlen(percent + 2) + 1);
        if (!command[0])
            std::strcpy(command, "mplayer %s");
        Presentation_addViewer(type, command, 1.0f, 3.0f, 0.0f);
    }
}

std::string noViewerText()
{
    char text[512];
    int n = LoadStringA(Shell_resourceInstance(), IDS_NO_VIEWER, text, sizeof text);
    return n > 0 ? std::string(text, n) : std::string(kNoViewerText);
}

// Chooses the first stream for the data. The first usable row for the input decides, newest first,
// and quality is not compared. A row with a null converter ends the search with null. mayAsk is
// false on the fallback calls, which limits the user to one question.
Stream* streamStack(FormatAtom* input, FormatAtom* wanted, Stream* sink, Anchor* anchor, bool mayAsk)
{
    if (!input || !wanted)
        return sink;
    // No conversion is needed here, so the sink comes back as it is, null included.
    if (wanted == Atom_for("www/source") || wanted == input)
        return sink;
    // The defaults are loaded on first use, while the table is still null.
    if (!g_table)
        Format_registerDefaults();

    FormatAtom* any = Atom_for("*");
    WList cursor = g_table;
    while (Presentation* row = (Presentation*)WList_nextObject(&cursor)) {
        if (row->rep != input)
            continue;
        // An exact row counts only without a sink: text/html to www/present then gives
        // Html_toPresent. With a sink, such a row is passed over and only a "*" row can convert.
        if (row->rep_out == wanted && !sink)
            return row->converter ? row->converter(row, anchor, sink) : nullptr;
        if (row->rep_out == any) {
            Presentation* copy = outputCopy(row, wanted);
            return copy && copy->converter ? copy->converter(copy, anchor, sink) : nullptr;
        }
    }
    // With no "*" row for the input, the data goes into the caller's sink unconverted.
    if (sink)
        return sink;
    // Inline images fail quietly instead of raising a question for each picture.
    if (wanted == Atom_for("www/inline_img") || !mayAsk)
        return nullptr;

    // The fallback chain is looked up once: no second question.
    switch (Funnel_MessageBox(nullptr, noViewerText().c_str(), Atom_name(input), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // Yes looks up application/binary, whose default "*" row leads to the save-to-file converter.
    case IDYES:
        return streamStack(Atom_for("application/binary"), wanted, sink, anchor, false);
    // No treats the data as plain text, which the default rows can show for www/present.
    case IDNO:
        return streamStack(Atom_for("text/plain"), wanted, sink, anchor, false);
    default:
        return nullptr;
    }
}

void showProgress()
{
    // Cuts the name to at most 240 characters before it is formatted into the status text.
    transferState.name[240] = '\0';
    const char* prefix = inlineImageMark ? "inline image " : "";
    char* text = transferState.statusText;
    // A length of zero or less means the total is unknown; this test also guards the division. The
    // percentage is rounded down: 2047 of 2048 bytes shows 99%.
    if (contentLength > 0) {
        // 64-bit: the product of a count above 21 MB and 100 overflows 32 bits.
        int percent = (int)((int64_t)transferState.byteCount * 100 / contentLength);
        std::snprintf(text, sizeof transferState.statusText, "Transferred %ld/%ld bytes (%d%%) of %s%s",
                      (long)transferState.byteCount, (long)contentLength, percent, prefix, transferState.name);
    } else {
        std::snprintf(text, sizeof transferState.statusText, "Transferred %ld bytes of %s%s",
                      (long)transferState.byteCount, prefix, transferState.name);
    }
    if (text[0])
        Status_setText(text);
}

// One waiting message of the task; a quit message stays for the main loop.
// Looking costs a round trip to the window server, so the queue is looked at
// about once a millisecond: messages still run within a millisecond or so
// while the data flows. The clock is the performance counter: under Wine
// GetTickCount only moves while some process makes server calls, and a copy
// from a local file makes none.
LONGLONG g_lastLook;
// Tells "not looked yet" apart from a look at the same millisecond. Format_copyToStream clears it
// for each copy.
bool g_looked;

// Divides the counter by ticks per millisecond: at 10,000,000 ticks a second the divisor is
// 10,000, so 123,456,789 gives 12,345. A frequency under 1000 would make the divisor zero, so 1 is
// used instead.
LONGLONG millisecondsNow()
{
    static LONGLONG frequency;
    if (!frequency) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        frequency = f.QuadPart > 0 ? f.QuadPart : 1000;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / (frequency / 1000 > 0 ? frequency / 1000 : 1);
}

// Handles at most one message per call, and returns at once if the clock still shows the
// millisecond of the last look. Window procedures run from here are running inside the copy loop.
void dispatchOne()
{
    LONGLONG now = millisecondsNow();
    if (g_looked && now == g_lastLook)
        return;
    g_looked = true;
    g_lastLook = now;
    MSG message;
    // No yield: under Wine a look at an empty queue would give the CPU away.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        return;
    // PM_REMOVE has already taken the quit message off the queue, so it is posted again with its
    // exit code. The copy itself is not stopped by it.
    if (message.message == WM_QUIT) {
        PostQuitMessage((int)message.wParam);
        return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

} // namespace

// The struct is copied, so the caller need not keep it. Set the hooks before
// Format_registerDefaults, which stores their converters in the rows.
void Format_setHooks(const FormatHooks* hooks)
{
    g_hooks = hooks ? *hooks : FormatHooks{};
}

void Presentation_add(LPCSTR input, LPCSTR output, StreamConverter converter, float quality, float secs,
                      float secs_per_byte)
{
    if (!input || !output)
        return;
    addRow(newRow(input, output, converter, nullptr, quality, secs, secs_per_byte));
}

// A viewer is a row to www/present that carries its command. The converter is whatever
// Viewer_saveAndRun holds at the time of this call.
void Presentation_addViewer(LPCSTR input, LPCSTR command, float quality, float secs, float secs_per_byte)
{
    if (!input || !command)
        return;
    addRow(newRow(input, "www/present", g_hooks.Viewer_saveAndRun, command, quality, secs, secs_per_byte));
}

void Format_registerDefaults()
{
    const struct {
        LPCSTR input;
        LPCSTR output;
        StreamConverter converter;
        float quality;
    } rows[] = {
        {"www/mime", "*", g_hooks.MIMEParser_new, 1.0f},
        {"application/http", "*", g_hooks.HTTPStreamer_new, 1.0f},
        {"application/binary", "*", g_hooks.FileAccess_saveToFile, 1.0f},
        {"image/gif", "www/inline_img", g_hooks.InlineImageWriter, 1.0f},
        {"image/x-xbitmap", "www/inline_img", g_hooks.XBMImageWriter, 1.0f},
        {"image/jpeg", "www/inline_img", g_hooks.InlineJPEGStream, 1.0f},
        {"audio/basic", "www/present", g_hooks.AuStream, 1.0f},
        {"audio/x-aiff", "www/present", g_hooks.AuStream, 1.0f},
        {"text/html", "text/x-c", g_hooks.Html_toC, 0.5f},
        {"text/html", "text/plain", g_hooks.Html_toPlain, 0.5f},
        {"text/html", "www/present", g_hooks.Html_toPresent, 1.0f},
        {"text/plain", "text/html", g_hooks.PlainToHtml_new, 1.0f},
        {"text/plain", "www/present", g_hooks.PlainText_present, 1.0f},
    };
    if (!g_table && !(g_table = WList_new()))
        return;
    for (const auto& row : rows)
        Presentation_add(row.input, row.output, row.converter, row.quality, 0.0f, 0.0f);
    // Viewers come after the built-in rows and so stand in front of them: a [Viewers] entry for
    // image/jpeg or text/html wins for www/present. Among viewers of the same type, the highest
    // TYPE number wins.
    registerViewers();
}

WList Format_conversions()
{
    return g_table;
}

Presentation* Format_defaultPresentation()
{
    return g_default;
}

Stream* Format_streamStack(FormatAtom* input, FormatAtom* wanted, Stream* sink, Anchor* anchor)
{
    return streamStack(input, wanted, sink, anchor, true);
}

// Feeds blocks into the stream until the data ends, the user cancels, a read fails or a stream
// reports a result. It neither aborts nor frees the stream; that is left to the caller, as in
// Net_copyToStream.
int Format_copyToStream(int handle, Stream* stream, int fileFlag)
{
    if (!stream || !stream->isa)
        return -1;
    const StreamClass calls = *stream->isa;
    // The shared reader: bytes a protocol read ahead on this handle come first.
    Net_bindInputAs(handle, fileFlag);

    int result;
    g_looked = false;  // the first block always looks
    // A socket's reads go through the socket layer, which looks at the
    // queue itself while data flows and waits on it with the socket.
    const bool layerLooks = !fileFlag && handle >= FORMAT_HANDLE_SOCKET;
    // Streams raise these two flags from inside put_block. Values left from an earlier copy would
    // end this one after its first block.
    transferFailure = 0;
    bodyComplete = 0;
    for (;;) {
        // Tested before each read, so a cancel made while a message was dispatched takes effect
        // before another block is fetched.
        if (cancelRequested) {
            result = ACCESS_CANCELLED;
            break;
        }
        const char* data = nullptr;
        int count = Net_readBlock(&data);
        // Zero is the normal end of the data; a negative count is passed on as the error code.
        if (count <= 0) {
            result = count == 0 ? ACCESS_LOADED : count;
            break;
        }
        if (g_hooks.logoNextFrame)
            g_hooks.logoNextFrame();
        transferState.byteCount += count;
        showProgress();
        if (calls.put_block)
            calls.put_block(stream, data, count);
        // Checked before bodyComplete, so a block that raises both counts as failed. The value
        // becomes the result, and Net_copyToStream recognises failure by a negative one.
        if (transferFailure) {
            result = transferFailure;
            break;
        }
        // The stream has its whole body, so the loop stops without another read, which could wait
        // on a connection that stays open.
        if (bodyComplete) {
            result = ACCESS_LOADED;
            break;
        }
        // Handle 12 with fileFlag 0 is socket 2 and is skipped here; the same number with fileFlag
        // set is a file and needs this look.
        if (!layerLooks)
            dispatchOne();
    }
    if (result != ACCESS_LOADED && g_hooks.logoStopAnimation)
        g_hooks.logoStopAnimation();
    return result;
}

// Builds the chain, copies into it and ends it, so the chain must not be used after a return. If
// no chain can be made, the error goes to the sink, which is not freed here.
int Net_copyToStream(FormatAtom* input, FormatAtom* wanted, Anchor* anchor, int handle, Stream* sink, int fileFlag)
{
    Stream* chain = Format_streamStack(input, wanted, sink, anchor);
    if (!chain) {
        char text[256];
        std::snprintf(text, sizeof text, "Sorry, can't convert from %s to %s.", Atom_name(input), Atom_name(wanted));
        return g_hooks.LoadError_report ? g_hooks.LoadError_report(sink, 501, text) : -501;
    }
    int result = Format_copyToStream(handle, chain, fileFlag);
    // Only free is called, without abort. A file writer takes the missing end notice as an
    // incomplete transfer and removes its file.
    if (result < 0) {
        // A failed copy still ends its chain: nothing else would free it.
        if (chain->isa && chain->isa->free)
            chain->isa->free(chain);
        return result;
    }
    // abort is the end-of-data notice here and must come before free, or a file writer would
    // discard a complete file.
    if (chain->isa && chain->isa->abort)
        chain->isa->abort(chain);
    if (chain->isa && chain->isa->free)
        chain->isa->free(chain);
    return ACCESS_LOADED;
}

// Converters may hold pointers to these rows and copies, so streams built from them must be
// finished first. The table is null afterwards, and the next lookup that needs it registers the
// defaults again from the current hooks.
void Format_freeConversions(int freeBuffer)
{
    freeRows(g_table);
    freeRows(g_outputCopies);
    freeRow(g_default);
    g_default = nullptr;
    if (freeBuffer)
        Net_freeInput();
}

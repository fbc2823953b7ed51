// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "format.h"
#include "loadstate.h"
#include "net.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// What the fake converters were asked to do.
struct Conversion {
    // The names are copied during the call, so the checks don't depend on the Presentation staying
    // as it was.
    std::string converter;
    std::string rep;
    std::string rep_out;
    // Kept for comparing the pointer alone; the test that made the sink still owns it.
    Stream* sink;
};
std::vector<Conversion> g_conversions;
Recording g_made;  // what the streams made by the fakes receive

// Returns a new stream that does not pass data on to the sink and does not free it. A test
// therefore frees the chain and its sink separately.
Stream* convert(const char* name, Presentation* presentation, Stream* sink)
{
    g_conversions.push_back({name, Atom_name(presentation->rep), Atom_name(presentation->rep_out), sink});
    return RecordingStream_new(&g_made);
}

// Makes a converter with the signature the table expects. The name without its prefix is what
// lands in g_conversions, so FAKE(AuStream) defines fake_AuStream and reports AuStream.
#define FAKE(name) \
    Stream* fake_##name(Presentation* p, Anchor*, Stream* sink) { return convert(#name, p, sink); }
FAKE(MIMEParser_new)
FAKE(HTTPStreamer_new)
FAKE(FileAccess_saveToFile)
FAKE(InlineImageWriter)
FAKE(XBMImageWriter)
FAKE(InlineJPEGStream)
FAKE(AuStream)
FAKE(Html_toC)
FAKE(Html_toPlain)
FAKE(Html_toPresent)
FAKE(PlainToHtml_new)
FAKE(PlainText_present)
FAKE(Viewer_saveAndRun)

std::vector<std::string> g_status;
std::vector<std::string> g_errors;
// Counts of the calls that move the logo on and that stop it.
int g_logoFrames, g_logoStops;
std::string g_settings;

// The desktop window is a valid handle that exists without the test creating one.
HWND fakeMainWindow() { return GetDesktopWindow(); }
void fakeStatus(LPCSTR text) { g_status.push_back(text); }

// Negates the status the way a failed load reports it, so 501 comes back as -501 and can be traced
// to this hook.
int fakeLoadError(Stream* sink, int status, LPCSTR message)
{
    g_errors.push_back(std::to_string(status) + " " + message);
    return -status;
}

// The conversion table's own tests: each converter names itself, so a case
// sees which row was chosen and what it was given; the logo is the program's.
const FormatHooks kHooks = {
    fake_MIMEParser_new, fake_HTTPStreamer_new, fake_FileAccess_saveToFile, fake_InlineImageWriter,
    fake_XBMImageWriter, fake_InlineJPEGStream, fake_AuStream, fake_Html_toC, fake_Html_toPlain,
    fake_Html_toPresent, fake_PlainToHtml_new, fake_PlainText_present, fake_Viewer_saveAndRun,
    fakeLoadError, [] { ++g_logoFrames; }, [] { ++g_logoStops; },
};

class Formats : public testing::Test {
protected:
    void SetUp() override
    {
        g_conversions.clear();
        g_made = Recording{};
        g_status.clear();
        g_errors.clear();
        g_logoFrames = g_logoStops = 0;
        dir_ = qortest::FreshDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        g_settings = dir_ + "qorvdl.ini";
        // The table reads its viewer rows from this file, so a test writes it before the table is
        // first built.
        Shell_setSettingsFile(g_settings.c_str());
        EngineHooks hooks = Engine_wiring();
        hooks.format = kHooks;
        hooks.shellFrame = {fakeMainWindow, fakeStatus};
        Engine_install(hooks);
        cancelRequested = 0;
        inlineImageMark = 0;
        contentLength = 0;
        // The byte count and the name live on from one copy to the next, and both appear in the
        // status text.
        transferState = TransferState{};
    }
    void TearDown() override
    {
        // The rows hold pointers to the fake converters. Dropping the table makes the next user
        // build it afresh from its own hooks and settings.
        Format_freeConversions(1);
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        cancelRequested = 0;
        inlineImageMark = 0;
        contentLength = 0;
    }

    void writeSettings(const std::string& text) { qortest::WriteFile(g_settings, text); }

    // A file to copy from, opened for reading.
    HFILE openFile(const std::string& content)
    {
        std::string path = dir_ + "input.bin";
        qortest::WriteFile(path, content);
        OFSTRUCT unused;
        // The caller closes the handle with _lclose. The file name is the same for each call
        // within a test, so the previous handle should be closed first.
        HFILE file = OpenFile(path.c_str(), &unused, OF_READ);
        EXPECT_NE(file, HFILE_ERROR);
        return file;
    }

    std::string dir_;
};

// New rows go in at index 0, so counting down from the end gives the order of registration. A row
// without a command shows a dash.
std::vector<std::string> rowsOldestFirst()
{
    std::vector<std::string> rows;
    for (int i = WList_count(Format_conversions()) - 1; i >= 0; --i) {
        Presentation* row = (Presentation*)WList_objectAt(Format_conversions(), i);
        // Room for a command of 1023 characters together with its two type names.
        char text[2048];
        std::snprintf(text, sizeof text, "%s %s %.1f %.1f %s", Atom_name(row->rep), Atom_name(row->rep_out),
                      row->quality, row->secs, row->command ? row->command : "-");
        rows.push_back(text);
    }
    return rows;
}

TEST_F(Formats, BuiltInRowsComeFirstInTheirOrder)
{
    Format_registerDefaults();
    const std::vector<std::string> expected = {
        "www/mime * 1.0 0.0 -",
        "application/http * 1.0 0.0 -",
        "application/binary * 1.0 0.0 -",
        "image/gif www/inline_img 1.0 0.0 -",
        "image/x-xbitmap www/inline_img 1.0 0.0 -",
        "image/jpeg www/inline_img 1.0 0.0 -",
        "audio/basic www/present 1.0 0.0 -",
        "audio/x-aiff www/present 1.0 0.0 -",
        "text/html text/x-c 0.5 0.0 -",
        "text/html text/plain 0.5 0.0 -",
        "text/html www/present 1.0 0.0 -",
        "text/plain text/html 1.0 0.0 -",
        "text/plain www/present 1.0 0.0 -",
    };
    // The order is part of the behaviour: among rows that fit equally well the newer one is
    // chosen, which is how a viewer from the settings can replace a built-in converter.
    EXPECT_EQ(rowsOldestFirst(), expected);
    Presentation* newest = (Presentation*)WList_objectAt(Format_conversions(), 0);
    EXPECT_EQ(newest->converter, fake_PlainText_present);
}

TEST_F(Formats, ViewersFromTheSettingsOverrideBuiltInRows)
{
    const std::string longPath = "C:\\Program Files\\Picture Tools Incorporated\\Picture Viewer 4\\pictview.exe %s";
    // The numbering of the TYPE entries has to be unbroken: TYPE4 is absent, so TYPE5 is not
    // reached, and 13 built-in rows plus 4 make 17. In a command %ls is turned into %s, and an
    // empty command becomes mplayer %s. The line of 2000 characters is cut to 1023.
    writeSettings("[Viewers]\r\n"
                  "TYPE0=text/html\r\ntext/html=htview %ls\r\n"
                  "TYPE1=video/mpeg\r\nvideo/mpeg=\r\n"
                  "TYPE2=application/x-long\r\napplication/x-long=" + std::string(2000, 'v') + "\r\n"
                  "TYPE3=application/x-path\r\napplication/x-path=" + longPath + "\r\n"
                  "TYPE5=image/x-skipped\r\nimage/x-skipped=never\r\n");
    Format_registerDefaults();
    std::vector<std::string> rows = rowsOldestFirst();
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[13], "text/html www/present 1.0 3.0 htview %s");
    EXPECT_EQ(rows[14], "video/mpeg www/present 1.0 3.0 mplayer %s");
    // A viewer picked under a long path is kept whole; only a line past
    // any path is cut.
    EXPECT_EQ(rows[15], "application/x-long www/present 1.0 3.0 " + std::string(1023, 'v'));
    EXPECT_EQ(rows[16], "application/x-path www/present 1.0 3.0 " + longPath);

    Stream* chain = Format_streamStack(Atom_for("text/html"), Atom_for("www/present"), nullptr, nullptr);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(g_conversions.size(), 1u);
    // Html_toPresent fits the same pair of types with the same quality; the viewer's row is newer
    // and is taken.
    EXPECT_EQ(g_conversions[0].converter, "Viewer_saveAndRun");
    chain->isa->free(chain);
}

struct StackCase {
    const char* input;
    const char* wanted;
    bool withSink;
    const char* converter;  // null: no conversion; "sink": the sink itself
    const char* rep_out;    // the output the converter was given
};

TEST_F(Formats, StreamStackChoosesRows)
{
    // A row that names the input type takes a wanted format literally, and a row with * takes
    // whatever was wanted, so the converter for www/mime is told www/present. Where the types are
    // equal, or nothing fits, the sink is returned as it is, or null when there is none.
    const StackCase cases[] = {
        {"text/html", "www/present", false, "Html_toPresent", "www/present"},
        {"text/html", "text/plain", false, "Html_toPlain", "text/plain"},
        {"www/mime", "www/present", false, "MIMEParser_new", "www/present"},
        {"www/mime", "text/plain", true, "MIMEParser_new", "text/plain"},
        {"application/http", "www/inline_img", false, "HTTPStreamer_new", "www/inline_img"},
        {"image/gif", "www/inline_img", false, "InlineImageWriter", "www/inline_img"},
        {"text/html", "text/html", true, "sink", nullptr},
        {"text/html", "text/html", false, nullptr, nullptr},
        {"image/gif", "www/source", true, "sink", nullptr},
        {"text/html", "www/present", true, "sink", nullptr},  // a row for the output is passed over
        {"type/unknown", "www/present", true, "sink", nullptr},
        {"type/unknown", "www/inline_img", false, nullptr, nullptr},
    };
    Recording sinkRecording;
    for (const StackCase& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.wanted + (c.withSink ? " with sink" : ""));
        qortest::FunnelRecorder boxes(IDCANCEL);
        g_conversions.clear();
        Stream* sink = c.withSink ? RecordingStream_new(&sinkRecording) : nullptr;
        // No test code has filled the conversion table at this point; the first call builds it.
        Stream* chain = Format_streamStack(Atom_for(c.input), Atom_for(c.wanted), sink, nullptr);
        // None of these cases may ask the user, including the two that end without a chain. The
        // question belongs to the cases in the next test.
        EXPECT_TRUE(boxes.boxes.empty());
        if (!c.converter) {
            EXPECT_EQ(chain, nullptr);
            EXPECT_TRUE(g_conversions.empty());
        } else if (std::string(c.converter) == "sink") {
            // The chain is the sink itself here, so it is freed once, below, and not in this
            // branch.
            EXPECT_EQ(chain, sink);
            EXPECT_TRUE(g_conversions.empty());
        } else {
            ASSERT_EQ(g_conversions.size(), 1u);
            EXPECT_EQ(g_conversions[0].converter, c.converter);
            EXPECT_EQ(g_conversions[0].rep, c.input);
            EXPECT_EQ(g_conversions[0].rep_out, c.rep_out);
            EXPECT_EQ(g_conversions[0].sink, sink);
            chain->isa->free(chain);
        }
        if (sink)
            sink->isa->free(sink);
    }
    // The "*" rows themselves keep their output.
    EXPECT_EQ(rowsOldestFirst()[0], "www/mime * 1.0 0.0 -");
}

TEST_F(Formats, NoViewerAsksWhatToDo)
{
    // The built-in rows take image/gif just for inline images, so showing it finds no row. Yes
    // tries again as application/binary, whose * row leads to the save; No tries again as
    // text/plain; Cancel gives up.
    struct {
        int answer;
        const char* wanted;
        const char* converter;
        const char* rep;
    } cases[] = {
        {IDYES, "www/present", "FileAccess_saveToFile", "application/binary"},
        {IDNO, "www/present", "PlainText_present", "text/plain"},
        {IDCANCEL, "www/present", nullptr, nullptr},
        {IDNO, "text/x-c", nullptr, nullptr},  // the fallback finds nothing: no second question
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        qortest::FunnelRecorder boxes(c.answer);
        g_conversions.clear();
        Stream* chain = Format_streamStack(Atom_for("image/gif"), Atom_for(c.wanted), nullptr, nullptr);
        // Exactly one box in each case, also where the second attempt fails, so a failure can't
        // lead to a string of questions.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].owner, nullptr);
        EXPECT_EQ(boxes.boxes[0].caption, "image/gif");
        EXPECT_EQ(boxes.boxes[0].text,
                  "You don't have a viewer defined for this content type.  Do you want to save it to disk?");
        EXPECT_EQ(boxes.boxes[0].type & MB_TYPEMASK, (UINT)MB_YESNOCANCEL);
        if (!c.converter) {
            EXPECT_EQ(chain, nullptr);
            continue;
        }
        ASSERT_EQ(g_conversions.size(), 1u);
        EXPECT_EQ(g_conversions[0].converter, c.converter);
        EXPECT_EQ(g_conversions[0].rep, c.rep);
        // The second attempt changes the input type alone; the wanted output stays what the caller
        // asked for.
        EXPECT_EQ(g_conversions[0].rep_out, c.wanted);
        chain->isa->free(chain);
    }
}

TEST_F(Formats, DefaultSlotHoldsTheNewestStarRowAndIsNotConsulted)
{
    // Rows for the input type * don't enter the table: after both calls its count is still 0. They
    // share one slot, in which the second replaces the first.
    Presentation_add("*", "www/present", fake_AuStream, 1.0f, 0.0f, 0.0f);
    Presentation_add("*", "text/plain", fake_Html_toC, 1.0f, 0.0f, 0.0f);
    ASSERT_NE(Format_defaultPresentation(), nullptr);
    EXPECT_STREQ(Atom_name(Format_defaultPresentation()->rep_out), "text/plain");
    EXPECT_EQ(WList_count(Format_conversions()), 0);
    Format_registerDefaults();
    qortest::FunnelRecorder boxes(IDCANCEL);
    // The slot holds a row for exactly this output, and still neither it nor a fake converter is
    // used.
    EXPECT_EQ(Format_streamStack(Atom_for("type/unknown"), Atom_for("text/plain"), nullptr, nullptr), nullptr);
    EXPECT_TRUE(g_conversions.empty());
}

TEST_F(Formats, CopyReportsEveryBlock)
{
    Transfer_setName("page.txt");
    // Two full blocks and a rest, so that the last, shorter read is covered as well.
    const int size = 2 * NET_READ_SIZE + 5000;
    HFILE file = openFile(std::string(size, 'x'));
    Recording recording;
    // Keeps this much data out of the text log; the bytes are still gathered in data.
    recording.logBlocks = false;
    Stream* stream = RecordingStream_new(&recording);
    // The last argument tells a file handle (1) from a socket (0).
    EXPECT_EQ(Format_copyToStream(file, stream, 1), ACCESS_LOADED);
    _lclose(file);
    EXPECT_EQ(recording.blocks, 3);
    EXPECT_EQ(recording.data, std::string(size, 'x'));
    EXPECT_EQ(recording.aborts + recording.frees, 0);  // the chain is the caller's to end
    // The count in the text is the running total and not the size of the block. No length is known
    // here, so there is no percentage either.
    const std::vector<std::string> expected = {
        "Transferred " + std::to_string(NET_READ_SIZE) + " bytes of page.txt",
        "Transferred " + std::to_string(2 * NET_READ_SIZE) + " bytes of page.txt",
        "Transferred " + std::to_string(size) + " bytes of page.txt"};
    EXPECT_EQ(g_status, expected);
    EXPECT_EQ(g_logoFrames, 3);
    // Reaching the end of the file does not stop the logo; a cancelled or failed copy does, as the
    // tests below show.
    EXPECT_EQ(g_logoStops, 0);
    EXPECT_EQ(transferState.byteCount, size);
    stream->isa->free(stream);
}

TEST_F(Formats, ProgressWithKnownLengthStaysPositivePast21MB)
{
    // The percentage is bytes times 100 over the length. From about 21.4 million bytes on that
    // product passes the largest signed 32-bit number: 30,000,100 times 100 is 3,000,010,000. The
    // result has to come out as 30 and not negative. Fractions are dropped, so 95.2 gives 95.
    struct {
        int32_t before;
        int32_t length;
        int16_t inlineImage;
        const char* expected;
    } cases[] = {
        {0, 5000, 0, "Transferred 100/5000 bytes (2%) of a.gif"},
        {0, 5000, 1, "Transferred 100/5000 bytes (2%) of inline image a.gif"},
        {30000000, 100000000, 0, "Transferred 30000100/100000000 bytes (30%) of a.gif"},
        {2000000000, 2100000000, 0, "Transferred 2000000100/2100000000 bytes (95%) of a.gif"},
    };
    for (const auto& c : cases) {
        // Stands for the bytes that came before this copy; the 100 bytes of the file are added to
        // it.
        transferState.byteCount = c.before;
        contentLength = c.length;
        inlineImageMark = c.inlineImage;
        Transfer_setName("a.gif");
        g_status.clear();
        HFILE file = openFile(std::string(100, 'g'));
        Recording recording;
        Stream* stream = RecordingStream_new(&recording);
        EXPECT_EQ(Format_copyToStream(file, stream, 1), ACCESS_LOADED);
        _lclose(file);
        stream->isa->free(stream);
        ASSERT_EQ(g_status.size(), 1u);
        EXPECT_EQ(g_status[0], c.expected);
    }
}

TEST_F(Formats, LongTransferNamesAreCut)
{
    Transfer_setName(std::string(300, 'n').c_str());
    // Setting the name keeps 255 of the 300 characters; the copy then shortens it further, to 240.
    EXPECT_EQ(std::strlen(transferState.name), 255u);
    HFILE file = openFile("abc");
    Recording recording;
    Stream* stream = RecordingStream_new(&recording);
    Format_copyToStream(file, stream, 1);
    _lclose(file);
    stream->isa->free(stream);
    EXPECT_EQ(std::strlen(transferState.name), 240u);
    ASSERT_EQ(g_status.size(), 1u);
    // The status text holds at most 255 characters.
    EXPECT_EQ(g_status[0], ("Transferred 3 bytes of " + std::string(240, 'n')).substr(0, 255));
}

// Plays the part of a user's cancel: the flag goes up when the message is dispatched and not when
// it is posted. The copy therefore has to run the message queue itself for this to take effect.
LRESULT CALLBACK cancelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1)
        cancelRequested = 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Formats, CancelFromADispatchedMessageEndsTheCopy)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = cancelProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "access_cancel";
    RegisterClassA(&windowClass);
    // A message-only window: it is not shown, but posted messages reach it like an ordinary one.
    HWND window = CreateWindowA("access_cancel", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Posted before the copy starts, so the message is already waiting when the copy first looks
    // at the queue.
    PostMessageA(window, WM_USER + 1, 0, 0);

    HFILE file = openFile(std::string(10000, 'c'));
    Recording recording;
    Stream* stream = RecordingStream_new(&recording);
    EXPECT_EQ(Format_copyToStream(file, stream, 1), ACCESS_CANCELLED);
    // The first block was read and passed on before the queue was looked at, so it still arrives.
    EXPECT_EQ(recording.blocks, 1);
    EXPECT_EQ(g_logoStops, 1);
    // Still set: the next copy ends before its first read.
    EXPECT_EQ(Format_copyToStream(file, stream, 1), ACCESS_CANCELLED);
    EXPECT_EQ(recording.blocks, 1);
    _lclose(file);
    stream->isa->free(stream);
    DestroyWindow(window);
}

TEST_F(Formats, AMessagePostedDuringALongCopyRunsWhileItFlows)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = cancelProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // A class name of its own, because the one from the test before stays registered for the life
    // of the process.
    windowClass.lpszClassName = "access_cancel_late";
    RegisterClassA(&windowClass);
    HWND window =
        CreateWindowA("access_cancel_late", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    // A sink that posts the cancelling message once the data is flowing.
    struct Poster : Stream {
        HWND window;
        int blocks;
    };
    // The functions capture nothing, because a StreamClass holds plain function pointers; their
    // state is in the Poster they are given.
    static const StreamClass posterClass = {
        "Poster", [](Stream*) {}, [](Stream*) { return 0; }, [](Stream*, int) {}, [](Stream*, LPCSTR) {},
        [](Stream* s, const char*, int) {
            auto* p = (Poster*)s;
            // Compares for equality, so the message is posted once, at the tenth block.
            if (++p->blocks == 10)
                PostMessageA(p->window, WM_USER + 1, 0, 0);
        }};
    Poster poster;
    poster.isa = &posterClass;
    poster.window = window;
    poster.blocks = 0;
    // 64 MB, enough for the clock to tick many times during the copy.
    HFILE file = openFile(std::string(64 << 20, 'p'));
    DWORD start = GetTickCount();
    EXPECT_EQ(Format_copyToStream(file, &poster, 1), ACCESS_CANCELLED);
    // The queue is looked at once per tick of the clock: the message ran long before the end.
    EXPECT_LT(poster.blocks, (64 << 20) / NET_READ_SIZE);
    // Subtracting unsigned tick counts gives the right span even when the counter wraps around to
    // 0.
    EXPECT_LT(GetTickCount() - start, 5000u);
    _lclose(file);
    DestroyWindow(window);
}

TEST_F(Formats, TenMegabytesArriveByteExact)
{
    std::string content(10 * 1024 * 1024, '\0');
    // A fixed seed gives the same content in each run, so a failure can be repeated. Random bytes
    // include NULs and line ends that a text-minded copy would damage.
    std::mt19937 random(4);
    for (char& c : content)
        c = (char)random();
    HFILE file = openFile(content);
    Recording recording;
    recording.logBlocks = false;
    Stream* stream = RecordingStream_new(&recording);
    EXPECT_EQ(Format_copyToStream(file, stream, 1), ACCESS_LOADED);
    _lclose(file);
    stream->isa->free(stream);
    // 10 MB is a whole number of blocks, so there is no shorter one at the end.
    EXPECT_EQ(recording.blocks, (int)content.size() / NET_READ_SIZE);
    // Compared as a plain condition, so that a failure doesn't print two strings of 10 MB.
    EXPECT_TRUE(recording.data == content);
    EXPECT_EQ(g_status.size(), content.size() / NET_READ_SIZE);
    // SetUp cleared the transfer's name and this test sets none, so the text ends after the last
    // blank.
    EXPECT_EQ(g_status.back(), "Transferred 10485760 bytes of ");
}

class Sockets : public Formats {
protected:
    void SetUp() override
    {
        Formats::SetUp();
        WSADATA data;
        // Asks for Winsock 1.1. If that fails, the assertion keeps the test body from running
        // without sockets.
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override
    {
        // Undoes the startup before the base class takes the engine's hooks away, in the reverse
        // order of SetUp.
        ws11_WSACleanup();
        Formats::TearDown();
    }
};

TEST_F(Sockets, CopyReadsASocketUntilItCloses)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one; getsockname then reads it back for
    // the connect below.
    ASSERT_EQ(bind(listener, (sockaddr*)&address, sizeof address), 0);
    int length = sizeof address;
    getsockname(listener, (sockaddr*)&address, &length);
    listen(listener, 1);
    SOCKET sender = socket(AF_INET, SOCK_STREAM, 0);
    // Succeeds before accept is called, because the system completes the connection into the
    // listener's queue. That is why one thread can play both ends.
    ASSERT_EQ(connect(sender, (sockaddr*)&address, sizeof address), 0);
    SOCKET receiver = accept(listener, nullptr, nullptr);
    ASSERT_NE(receiver, INVALID_SOCKET);
    std::string content;
    for (int i = 0; i < 6000; ++i)
        content += (char)('a' + i % 26);
    ASSERT_EQ(send(sender, content.data(), (int)content.size(), 0), (int)content.size());
    // Closing after the send lets the receiver read the 6000 bytes and then see the end of the
    // connection, which is what ends the copy.
    closesocket(sender);
    closesocket(listener);

    Recording recording;
    Stream* stream = RecordingStream_new(&recording);
    // The offset marks the number as a socket, so one integer parameter can carry either kind of
    // handle. The copy does not close it; the test does that below.
    EXPECT_EQ(Format_copyToStream((int)receiver + FORMAT_HANDLE_SOCKET, stream, 0), ACCESS_LOADED);
    EXPECT_EQ(recording.data, content);
    ws11_closesocket(receiver);
    stream->isa->free(stream);
}

TEST_F(Sockets, AFailedReadGivesTheNegatedSocketError)
{
    // Opened and closed at once to get a number that no longer names a socket, so the first read
    // fails.
    SOCKET closed = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(closed);
    Recording recording;
    Stream* stream = RecordingStream_new(&recording);
    int result = Format_copyToStream((int)closed + FORMAT_HANDLE_SOCKET, stream, 0);
    // Socket errors are positive numbers, and negating them keeps them apart from a successful
    // result.
    EXPECT_EQ(result, -WSAENOTSOCK);
    EXPECT_EQ(recording.blocks, 0);
    EXPECT_EQ(g_logoStops, 1);
    stream->isa->free(stream);
}

TEST_F(Formats, NetCopyEndsTheChainAndReportsWhatItCannotConvert)
{
    {
        HFILE file = openFile("<p>hello");
        Recording sink;
        // Equal types need no converter, so the sink gets the 8 bytes directly. Net_copyToStream
        // also ends it with abort and free, unlike Format_copyToStream, which leaves that to its
        // caller.
        EXPECT_EQ(Net_copyToStream(Atom_for("text/html"), Atom_for("text/html"), nullptr, file, RecordingStream_new(&sink), 1),
                  ACCESS_LOADED);
        _lclose(file);
        EXPECT_EQ(sink.log, "put_block 8 <p>hello\nabort\nfree\n");
    }
    {
        // Cancel at the viewer question leaves no chain. The failure then goes to the load error
        // hook, and its -501 becomes the result.
        qortest::FunnelRecorder boxes(IDCANCEL);
        HFILE file = openFile("GIF89a");
        EXPECT_EQ(Net_copyToStream(Atom_for("image/gif"), Atom_for("www/present"), nullptr, file, nullptr, 1), -501);
        _lclose(file);
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_EQ(g_errors[0], "501 Sorry, can't convert from image/gif to www/present.");
    }
    {
        // A cancelled copy fails the load and still frees its chain.
        cancelRequested = 1;
        HFILE file = openFile("<p>late");
        EXPECT_EQ(Net_copyToStream(Atom_for("text/html"), Atom_for("www/present"), nullptr, file, nullptr, 1),
                  ACCESS_CANCELLED);
        _lclose(file);
        // No block was read, as the flag was already up. The free comes without an abort, which
        // tells a stream that its transfer did not reach the end.
        EXPECT_EQ(g_made.log, "free\n");
    }
}

TEST_F(Formats, FreeConversionsEmptiesTheTableForARebuild)
{
    Format_registerDefaults();
    ASSERT_NE(Format_conversions(), nullptr);
    Format_freeConversions(0);
    EXPECT_EQ(Format_conversions(), nullptr);
    // Written after the table was emptied. The next request builds the table again and reads the
    // settings anew, so the viewer takes effect at once.
    writeSettings("[Viewers]\r\nTYPE0=text/plain\r\ntext/plain=notepad %s\r\n");
    Stream* chain = Format_streamStack(Atom_for("text/plain"), Atom_for("www/present"), nullptr, nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(g_conversions.back().converter, "Viewer_saveAndRun");
    // The 13 built-in rows and the one viewer; rows from before the clearing would make the count
    // higher.
    EXPECT_EQ(WList_count(Format_conversions()), 14);
    chain->isa->free(chain);
}

} // namespace

// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "file.h"
#include "htmldtd.h"
#include "doccache.h"
#include "document.h"
#include "../../document/tests/doctext.h"
#include "loadstate.h"
#include "recording.h"
#include "url.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies a winmem string and frees the original, so callers can compare results in one expression.
// A null result turns into a visible text that fails the comparison instead of crashing it.
std::string take(char* text)
{
    std::string result = text ? text : "<null>";
    winmem_free(text);
    return result;
}

// What reaches the parts a test fakes: directory pages go into a recording,
// everything else is noted.
struct Outside {
    Recording page;
    // Counts the pages begun, so a test can tell one directory page from several written into the
    // same recording.
    int pages = 0;
    std::vector<std::string> ftp;
    std::vector<std::string> temps;
    // Empty makes tempDirectory answer null instead of a folder.
    std::string tempDir;
    std::string settings;
    // The name last offered to the save dialog, noted even when the dialog is then cancelled.
    std::string suggested;
    std::string chosen;  // empty: the save dialog is cancelled
};
// The hooks are plain functions with no context argument, so they reach the running test's Outside
// through this pointer. It is set in SetUp before the hooks go in.
Outside* g_outside;

Stream* newPage(Anchor*, FormatAtom*, Stream*)
{
    ++g_outside->pages;
    Stream* stream = RecordingStream_new(&g_outside->page);
    RecordingStream_setAttributeCount(stream, 20);
    return stream;
}
// Notes the address and opens no connection. The tests look for this same result to see that the
// FTP client's answer comes back unchanged.
int16_t fakeFtp(LPCSTR physical, ParentAnchor*, FormatAtom*, Stream*, int16_t, LPCSTR)
{
    g_outside->ftp.push_back(physical);
    return -18;
}
int saveDialog(LPCSTR suggested, char* chosen, int size)
{
    g_outside->suggested = suggested;
    if (g_outside->chosen.empty())
        return 0;
    // Copies at most size - 1 characters and ends the text, so a long path can't run past the
    // caller's buffer.
    lstrcpynA(chosen, g_outside->chosen.c_str(), size);
    return 1;
}
void rememberTemp(LPCSTR name) { g_outside->temps.push_back(name); }
LPCSTR tempDirectory() { return g_outside->tempDir.empty() ? nullptr : g_outside->tempDir.c_str(); }

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_outside = &outside;
        // Each test gets a folder named after itself, so the files of one don't show up in
        // another's directory listing.
        dir = qortest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        outside.settings = dir + "qorvdl.ini";
        outside.tempDir = dir;
        Shell_setSettingsFile(outside.settings.c_str());
        EngineHooks hooks = Engine_wiring();
        // The page's structured calls are recorded (the documents they make
        // are the HTML stream's tests); the FTP client is seen taking the
        // address without a network.
        hooks.file.Html_newPresentation = newPage;
        hooks.file.FtpAccess_load = fakeFtp;
        // The dialog and the application's list of temporary files; the
        // viewer files go to the test's folder.
        hooks.file.saveFileDialog = saveDialog;
        hooks.file.rememberTempFile = rememberTemp;
        hooks.file.tempDirectory = tempDirectory;
        Engine_install(hooks);
        // Engine globals shared by the whole program. Some tests leave them set, for instance
        // wantedFormat after the inline image case, so they are cleared both before and after a
        // test.
        cancelRequested = 0;
        wantedFormat = nullptr;
    }
    void TearDown() override
    {
        // Loads without a sink leave documents in the cache; they are deleted while the hooks are
        // still installed.
        DocCache_deleteAll();
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        cancelRequested = 0;
        wantedFormat = nullptr;
        // Cleared last, because the hooks read it for as long as they are wired.
        g_outside = nullptr;
    }
    // dir already ends in a separator, so a name is simply appended.
    std::string url(const std::string& name) { return take(FileAccess_fileUrl((dir + name).c_str())); }
    int16_t load(const std::string& address, Stream* sink, LPCSTR format = "www/present")
    {
        ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address.c_str()));
        // The zero and the null mean that no format is forced, so the type comes from the suffix.
        // A null sink lets the conversion table build the destination itself.
        return FileAccess_load(address.c_str(), anchor, Atom_for(format), sink, 0, nullptr);
    }
    // A null atom means that no type was found and the user did not agree to save; it becomes a
    // text that can be compared.
    std::string type(LPCSTR name, LPCSTR fallback = nullptr)
    {
        FormatAtom* atom = FileAccess_formatFromSuffix(name, fallback ? Atom_for(fallback) : nullptr);
        return atom ? Atom_name(atom) : "<null>";
    }

    Outside outside;
    std::string dir;
};

TEST_F(FileTest, AddressesAndDosNames)
{
    const struct {
        const char* address;
        const char* local;
    } cases[] = {
        {"file:///C|/dos/", "C:\\dos"},
        {"file:///C|/", "C:\\"},
        {"file:///C:/autoexec.bat", "C:\\autoexec.bat"},
        {"file://localhost/C|/x.txt", "C:\\x.txt"},
        {"file://LocalHost/C|/x.txt", "C:\\x.txt"},
        {"file:/usr/doc/", "\\usr\\doc"},
        {"file://server/pub/a.txt", "/Net/server/pub/a.txt"},
        {"http://host/dir/averyverylongname.html", "/tmp/WWW/http/host/dir/averyverylon"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(FileAccess_localName(c.address)), c.local) << c.address;

    // The way back: wildcards pass through unchanged, and a /Net/ path turns into a host again.
    EXPECT_EQ(take(FileAccess_fileUrl("C:\\dos\\*.*")), "file:///C|/dos/*.*");
    EXPECT_EQ(take(FileAccess_fileUrl("/Net/server/pub/a.txt")), "file://server/pub/a.txt");
}

TEST_F(FileTest, TypeFromSuffix)
{
    // Spaces around a comma in a suffix list are ignored. The video/mpeg list begins without a
    // dot, so nothing in it counts, not even its .mpeg entry.
    qortest::WriteFile(outside.settings,
                       "[Viewers]\r\nTYPE0=image/png\r\nTYPE1=video/mpeg\r\nTYPE2=text/x-own\r\n"
                       "[Suffixes]\r\nimage/png=.png  , .PNG2\r\nvideo/mpeg=mpg,.mpeg\r\ntext/x-own=.txt\r\n");
    // Records message boxes instead of showing them and answers No, so an unexpected question
    // shows up in the count below.
    qortest::FunnelRecorder funnel(IDNO);
    // The suffix runs from the last dot of the last path part, after a query has been cut off:
    // page.html?x=1.gif is judged by .html. A name without a suffix takes the fallback, or
    // text/plain when there is none. An unknown suffix takes the fallback as well.
    const struct {
        const char* name;
        const char* fallback;
        const char* type;
    } cases[] = {
        {"/doc/README", nullptr, "text/plain"},
        {"/doc/README", "text/html", "text/html"},
        {"/a.b/README", nullptr, "text/plain"},        // the dot is the folder's
        {"/doc/.profile", nullptr, "text/plain"},      // a leading dot is no suffix
        {"/doc/INDEX.HTM", nullptr, "text/html"},      // case-blind second pass
        {"/doc/page.html?x=1.gif", nullptr, "text/html"},
        {"/doc/x.c", nullptr, "text/plain"},
        {"/doc/x.gif", nullptr, "image/gif"},
        {"/doc/x.aifc", nullptr, "audio/x-aiff"},
        {"/doc/x.png", nullptr, "image/png"},
        {"/doc/x.PNG2", nullptr, "image/png"},
        {"/doc/x.txt", nullptr, "text/x-own"},         // settings rows are newer than built-in ones
        {"/doc/x.mpeg", "text/html", "text/html"},     // a list that starts without '.' adds nothing
        {"/doc/README.ZZZ", "image/gif", "image/gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(type(c.name, c.fallback), c.type) << c.name;
    EXPECT_TRUE(funnel.boxes.empty());

    // An unknown suffix with no fallback is the case that asks the user. No gives no type at all.
    EXPECT_EQ(type("/doc/README.ZZZ"), "<null>");
    ASSERT_EQ(funnel.boxes.size(), 1u);
    EXPECT_EQ(funnel.boxes[0].owner, nullptr);
    EXPECT_EQ(funnel.boxes[0].text,
              "QOR Vindel is unable to determine the type of this file.  Do you want to save it to disk?");
    EXPECT_EQ(funnel.boxes[0].type & MB_TYPEMASK, (UINT)MB_YESNO);
    // The recorder reads its answer when a box comes up, so changing it here turns the same
    // question into Yes.
    funnel.answer = IDYES;
    EXPECT_EQ(type("/doc/README.ZZZ"), "application/binary");

    // While an inline image is wanted, an unknown type goes straight to application/binary. The
    // box count stays at 2, so a page of odd images doesn't raise a question for each.
    wantedFormat = Atom_for("www/inline_img");
    EXPECT_EQ(type("/img/x.zzz"), "application/binary");
    EXPECT_EQ(funnel.boxes.size(), 2u);
}

TEST_F(FileTest, LoadsAFileIntoTheSink)
{
    // The length is given because the text holds a NUL: 3 + 2 + 3 + 1 + 5 = 14 bytes. They have to
    // arrive unchanged, with the line end untranslated and the NUL not taken as an end.
    qortest::WriteFile(dir + "note.txt", std::string("one\r\ntwo\0three", 14));
    Recording got;
    EXPECT_EQ(load(url("note.txt"), RecordingStream_new(&got)), ACCESS_DELIVERED);
    EXPECT_EQ(got.data, std::string("one\r\ntwo\0three", 14));
    // A delivered load frees the sink itself, exactly once, so the test must not free it again.
    EXPECT_EQ(got.frees, 1);
}

TEST_F(FileTest, ForcedFormatAsksNothing)
{
    qortest::WriteFile(dir + "data.zzz", "body");
    // A question would be answered No, and that loads nothing, as a later test shows. So the body
    // arriving proves that the forced type was used without asking.
    qortest::FunnelRecorder funnel(IDNO);
    Recording got;
    std::string address = url("data.zzz");
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address.c_str()));
    EXPECT_EQ(FileAccess_load(address.c_str(), anchor, Atom_for("www/present"), RecordingStream_new(&got), 1,
                              "text/plain"),
              ACCESS_DELIVERED);
    EXPECT_TRUE(funnel.boxes.empty());
    EXPECT_EQ(got.data, "body");
}

// The plain-text stream as the format table reaches it from a local file.
TEST_F(FileTest, TextFileShowsInTheExampleStyle)
{
    // The name has no suffix, so the type is text/plain. The length of 4 keeps the NUL in the
    // file.
    qortest::WriteFile(dir + "README", std::string("a\0b\n", 4));
    std::string address = url("README");
    EXPECT_EQ(load(address, nullptr), ACCESS_DELIVERED);
    // With no sink the load builds a document, which the cache holds under the page's address and
    // deletes in TearDown.
    CWinvindeDoc* doc = DocCache_findByUrl(address.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    // An empty element list would pass this loop unnoticed; the text comparison below rules that
    // out.
    for (CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        ASSERT_NE(e->style, nullptr);
        EXPECT_STREQ(e->style->name, "Example");
    }
    // The NUL is dropped; the line feed ends the line.
    EXPECT_EQ(DocumentText(doc), "ab\n");
}

TEST_F(FileTest, ReachedThroughTheProtocolTable)
{
    qortest::WriteFile(dir + "note.txt", "text");
    std::string address = url("note.txt");
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address.c_str()));
    Recording got;
    // Goes through the general entry point, which picks the handler from the address, instead of
    // calling FileAccess_load directly.
    EXPECT_EQ(Access_load(address.c_str(), anchor, Atom_for("www/present"), RecordingStream_new(&got), 0, nullptr),
              ACCESS_DELIVERED);
    EXPECT_EQ(got.data, "text");
    // Files of other hosts go on to the FTP client.
    anchor = Anchor_parentOf(Anchor_findOrCreate("ftp://ftp.example/pub/x.txt"));
    // An ftp address ends up in the same FTP client, and its result is handed back as it is.
    EXPECT_EQ(Access_load("ftp://ftp.example/pub/x.txt", anchor, Atom_for("www/present"), nullptr, 0, nullptr), -18);
    EXPECT_EQ(outside.ftp, std::vector<std::string>{"ftp://ftp.example/pub/x.txt"});
}

TEST_F(FileTest, Failures)
{
    qortest::WriteFile(dir + "longername12.txt", "x");
    Recording got;
    Stream* sink = RecordingStream_new(&got);
    EXPECT_EQ(load(url("missing.txt"), sink), ACCESS_LOCAL_FILE);
    // This file exists, but with 12 characters before the dot its name is past the 8.3 form, and
    // the load answers just as it does for a missing file.
    EXPECT_EQ(load(url("longername12.txt"), sink), ACCESS_LOCAL_FILE);
    // A file address with a foreign host is not looked for on the disk; the whole address goes to
    // the FTP client.
    EXPECT_EQ(load("file://elsewhere/pub/x.txt", sink), -18);
    EXPECT_EQ(outside.ftp, std::vector<std::string>{"file://elsewhere/pub/x.txt"});
    // A failed load leaves the sink untouched and unfreed, so it still belongs to the caller. The
    // log is checked first because the free would be logged too.
    EXPECT_EQ(got.log, "");
    sink->isa->free(sink);
}

TEST_F(FileTest, NoAnswerToTheTypeQuestionLoadsNothing)
{
    qortest::WriteFile(dir + "data.zzz", "body");
    qortest::FunnelRecorder funnel(IDNO);
    Recording got;
    Stream* sink = RecordingStream_new(&got);
    // Declining is the user's choice and not an error, so the result is the same as for a finished
    // load although nothing was written. The sink stays with the caller, as after a failure.
    EXPECT_EQ(load(url("data.zzz"), sink), ACCESS_DELIVERED);
    EXPECT_EQ(funnel.boxes.size(), 1u);
    EXPECT_EQ(got.log, "");
    sink->isa->free(sink);
}

TEST_F(FileTest, DirectoryPage)
{
    CreateDirectoryA((dir + "Listed").c_str(), nullptr);
    qortest::WriteFile(dir + "Listed\\Note.TXT", "x");
    // The listing expected below has no entry for this name: files that begin with a dot are left
    // out.
    qortest::WriteFile(dir + "Listed\\.dotted", "x");
    std::string name = dir + "Listed";
    // The recording logs backslashes in escaped form, so the expected path goes through the same
    // function.
    std::string local = Recording_escape(name.data(), name.size());
    // The closing slash matters: the addresses of the entries are this one with the file name
    // appended.
    std::string address = url("Listed") + "/";
    std::string base = take(FileAccess_fileUrl(dir.c_str()));

    EXPECT_EQ(load(address, nullptr), ACCESS_DELIVERED);
    EXPECT_EQ(outside.pages, 1);
    // The whole page in order: title, heading, then a list whose first entry leads to the parent
    // folder. Note.TXT appears in lower case in both the link and its text. The closing abort
    // followed by free is how a stream ends normally here.
    EXPECT_EQ(outside.page.log, "start_element " + std::to_string(HTML_TITLE) + "\n"
                                "put_string Local Directory " + local + "\n"
                                "end_element " + std::to_string(HTML_TITLE) + "\n"
                                "start_element 17\n"
                                "put_string Local Directory " + local + "\n"
                                "end_element 17\n"
                                "start_element " + std::to_string(HTML_UL) + "\n"
                                "start_element 31\n"
                                "start_element 0 2=" + base + "\n"
                                "put_string Up to Parent Directory\n"
                                "end_element 0\n"
                                "start_element 31\n"
                                "start_element 0 2=" + address + "note.txt\n"
                                "put_string note.txt\n"
                                "end_element 0\n"
                                "end_element " + std::to_string(HTML_UL) + "\n"
                                "abort\n"
                                "free\n");
}

TEST_F(FileTest, DirectoryEntriesAndDriveRoot)
{
    CreateDirectoryA((dir + "many").c_str(), nullptr);
    CreateDirectoryA((dir + "many\\sub").c_str(), nullptr);
    qortest::WriteFile(dir + "many\\a.txt", "x");
    qortest::WriteFile(dir + "many\\B.gif", "x");
    qortest::WriteFile(dir + "many\\secret", "x");
    // Setting the attribute may have no effect on some file systems, so it is read back; the
    // expected list below depends on whether it took hold.
    bool hidden = SetFileAttributesA((dir + "many\\secret").c_str(), FILE_ATTRIBUTE_HIDDEN) &&
                  (GetFileAttributesA((dir + "many\\secret").c_str()) & FILE_ATTRIBUTE_HIDDEN);

    std::vector<std::string> names;
    char name[MAX_PATH];
    // Both calls answer the length of the name they wrote, and 0 ends the search. Folders come
    // too, including the two dot entries, and B.gif arrives in lower case.
    for (int n = Dir_findFirst((dir + "many\\*.*").c_str(), name, sizeof name); n > 0;
         n = Dir_findNext(name, sizeof name)) {
        EXPECT_EQ(n, (int)std::strlen(name));
        names.push_back(name);
    }
    // The order in which a file system returns names is not fixed, so both lists are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {".", "..", "a.txt", "b.gif", "sub"};
    if (!hidden)
        expected.push_back("secret");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // The name a.txt needs 6 bytes with its terminator, so 4 are too few. The answer is 0 and not
    // a cut name, which would point to a file that isn't there.
    char small[4];
    EXPECT_EQ(Dir_findFirst((dir + "many\\a.txt").c_str(), small, sizeof small), 0);  // no room: not returned

    // Reads the real root of drive C and expects a windows folder in it, so the test depends on
    // the machine it runs on.
    EXPECT_EQ(load("file:///C|/", nullptr), ACCESS_DELIVERED);
    // Searching backwards from position 0 can match just at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(outside.page.log.rfind("start_element " + std::to_string(HTML_TITLE) + "\nput_string Local Directory C:\\x5C\n", 0), 0u);
    // A drive root has no folder above it, so the link to the parent is left out.
    EXPECT_EQ(outside.page.log.find("Up to Parent"), std::string::npos);
    EXPECT_NE(outside.page.log.find("2=file:///C|/windows\n"), std::string::npos);
}

TEST_F(FileTest, FileWriterWritesAndRunsItsCommands)
{
    // Both values stand for a file that did not open, so no writer is made for them.
    EXPECT_EQ(FileWriter_new(0), nullptr);
    EXPECT_EQ(FileWriter_new(HFILE_ERROR), nullptr);
    qortest::FunnelRecorder funnel;
    std::string path = dir + "out.bin";
    Stream* writer = FileWriter_new(_lcreat(path.c_str(), 0));
    ASSERT_NE(writer, nullptr);
    EXPECT_STREQ(writer->isa->name, "FileWriter");
    writer->isa->put_character(writer, 'a');
    // A NUL is data like any other byte here; the file must hold it, and also the one inside the
    // block below.
    writer->isa->put_character(writer, 0);
    writer->isa->put_string(writer, "bc");
    writer->isa->put_block(writer, "\xff\0d", 3);
    // Marks a transfer that came to its end. Freeing a stream without this call counts as cut
    // short.
    EXPECT_EQ(writer->isa->abort(writer), 0);
    ((FileWriter*)writer)->command = Str_duplicate("first");
    ((FileWriter*)writer)->secondCommand = Str_duplicate("second");
    // The free finishes the file and then starts the two commands, first before second. The
    // recorder notes them without running them.
    writer->isa->free(writer);
    // The bytes are a, NUL, b, c, FF, NUL and d, which makes 7.
    EXPECT_EQ(qortest::ReadFile(path), std::string("a\0bc\xff\0d", 7));
    EXPECT_EQ(funnel.commands, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FileTest, ViewerFileNamesKeepOnlySafeCharacters)
{
    // The last path part without its query is reduced to plain characters, then cut to 8 before
    // the dot and 3 after. Percent signs are dropped without decoding, so %22x%22%20 leaves
    // 22x2220 and the cut makes 22x22202. An empty name becomes document, and device names such as
    // con and nul get an underscore in front, because Windows would open the device instead of a
    // file.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://host/pics/cat.gif", "cat.gif"},
        {"http://host/pics/verylongfilename.jpeg", "verylong.jpe"},
        {"http://host/a/%22x%22%20%26%7C.gif", "22x22202.gif"},
        {"http://host/a/..%5C..%5Cwin.ini", "5C5Cwin.ini"},
        {"http://host/a/b\"&|<>^;.e x e", "b.exe"},
        {"http://host/", "document"},
        {"http://host/dir/.gif", "document.gif"},
        {"http://host/con.txt", "_con.txt"},
        {"http://host/Nul", "_Nul"},
        {"http://host/x.gif?a=b/c.exe", "x.gif"},
    };
    for (const auto& c : cases) {
        std::string name = Viewer_localFile(c.address);
        EXPECT_EQ(name, c.name) << c.address;
        // Checks the rule itself besides the listed names: no separator, wildcard, quote or shell
        // character may get through.
        EXPECT_EQ(name.find_first_of("\\/:*?\"<>|%& "), std::string::npos);
    }

    // Each %s becomes the path in quotes, so a blank in a folder name doesn't split it. This is
    // plain replacement and not printf: %d and a lone percent sign stay, and in %%s the first
    // percent sign stays while the rest is replaced.
    const struct {
        const char* command;
        const char* line;
    } commands[] = {
        {"view %s", "view \"C:\\t\\a b.gif\""},
        {"view %d %x 100% %%s %", "view %d %x 100% %\"C:\\t\\a b.gif\" %"},
        {"cmp %s %s", "cmp \"C:\\t\\a b.gif\" \"C:\\t\\a b.gif\""},
        {"view", "view"},
    };
    for (const auto& c : commands)
        EXPECT_EQ(Viewer_command(c.command, "C:\\t\\a b.gif"), c.line) << c.command;
}

TEST_F(FileTest, ViewerGetsTheBodyInATemporaryFile)
{
    // The blank in the folder name makes the quotes around the path necessary.
    outside.tempDir = dir + "temp files\\";
    CreateDirectoryA(outside.tempDir.c_str(), nullptr);
    qortest::FunnelRecorder funnel;
    Presentation row = {Atom_for("image/x-test"), Atom_for("www/present"), Viewer_saveAndRun,
                        (char*)"show %s %d 50%", 1.0f, 0.0f, 0.0f};
    Anchor* anchor = Anchor_findOrCreate("http://host/pics/a&b%20c.gif");
    // Longer than the new body of 6 bytes, so anything left over from this old file would show
    // when it is read back.
    qortest::WriteFile(outside.tempDir + "ab20c.gif", "stale bytes");

    Stream* stream = Viewer_saveAndRun(&row, anchor, nullptr);
    ASSERT_NE(stream, nullptr);
    std::string file = outside.tempDir + "ab20c.gif";
    // The name is on the application's list of temporary files as soon as the stream exists,
    // before the first byte, so it is known there even if the transfer breaks off.
    EXPECT_EQ(outside.temps, std::vector<std::string>{file});
    stream->isa->put_block(stream, "GIF89a", 6);
    // The viewer must not start while the file is still being written; the command comes with the
    // free below.
    EXPECT_TRUE(funnel.commands.empty());
    // Tells the writer that the body is complete; the free that follows then starts the viewer.
    stream->isa->abort(stream);
    stream->isa->free(stream);
    EXPECT_EQ(funnel.commands, std::vector<std::string>{"show \"" + file + "\" %d 50%"});
    EXPECT_EQ(qortest::ReadFile(file), "GIF89a");

    // A transfer cut short starts no viewer on a part of the picture.
    Stream* cut = Viewer_saveAndRun(&row, anchor, nullptr);
    ASSERT_NE(cut, nullptr);
    cut->isa->put_block(cut, "GIF8", 4);
    // Freed without the abort that marks the end. The count of commands stays at 1 and the partial
    // file is gone.
    cut->isa->free(cut);
    EXPECT_EQ(funnel.commands.size(), 1u);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);

    outside.tempDir = dir + "no such folder\\";
    // The file can't be created in a folder that doesn't exist, so there is no stream and no
    // command.
    EXPECT_EQ(Viewer_saveAndRun(&row, anchor, nullptr), nullptr);
    EXPECT_EQ(funnel.commands.size(), 1u);
}

// A [Viewers] row reached from a local file starts a real program on the
// temporary file; the program copies it beside the test.
TEST_F(FileTest, ViewerRowStartsAProgram)
{
    outside.tempDir = dir + "temp files\\";
    CreateDirectoryA(outside.tempDir.c_str(), nullptr);
    std::string copy = dir + "viewed.out";
    // The target viewed.out has no folder, so the copy lands in the current directory, which the
    // test moves to its own folder below.
    qortest::WriteFile(outside.settings, "[Viewers]\r\nTYPE0=image/x-test\r\nimage/x-test=cmd /c copy %s viewed.out\r\n"
                                         "[Suffixes]\r\nimage/x-test=.tst\r\n");
    qortest::WriteFile(dir + "body.tst", "picture bytes");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA(dir.c_str());
    qortest::FunnelRecorder funnel;
    // Lets the recorder really start the command besides noting it.
    funnel.run = true;

    EXPECT_EQ(load(url("body.tst"), nullptr), ACCESS_DELIVERED);
    ASSERT_EQ(funnel.commands.size(), 1u);
    EXPECT_EQ(funnel.commands[0], "cmd /c copy \"" + outside.tempDir + "body.tst\" viewed.out");
    // The program runs on its own and nothing waits for it, so its result is polled for up to 100
    // times 100 ms, about 10 seconds. The content is compared because the file can exist before it
    // is complete.
    for (int i = 0; i < 100 && qortest::ReadFile(copy) != "picture bytes"; ++i)
        Sleep(100);
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(qortest::ReadFile(copy), "picture bytes");
    EXPECT_TRUE(funnel.boxes.empty());
}

TEST_F(FileTest, SaveToFile)
{
    Anchor* anchor = Anchor_findOrCreate("http://host/files/report.pdf");
    // No file was chosen, so the dialog counts as cancelled: there is no stream, and
    // cancelRequested is set to end the load as well.
    EXPECT_EQ(FileAccess_saveToFile(nullptr, anchor, nullptr), nullptr);
    EXPECT_EQ(outside.suggested, "report.pdf");
    EXPECT_EQ(cancelRequested, 1);

    // The flag stays up until someone clears it, and the checks below rely on it being down.
    cancelRequested = 0;
    outside.chosen = dir + "saved.pdf";
    Stream* stream = FileAccess_saveToFile(nullptr, anchor, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "%PDF");
    // Without this call the free would remove the file, as the cut transfer below shows.
    stream->isa->abort(stream);
    stream->isa->free(stream);
    EXPECT_EQ(qortest::ReadFile(dir + "saved.pdf"), "%PDF");
    EXPECT_EQ(cancelRequested, 0);

    // A transfer that does not reach its end leaves no part of the file.
    outside.chosen = dir + "cut.pdf";
    stream = FileAccess_saveToFile(nullptr, anchor, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "%PDF");
    stream->isa->free(stream);
    EXPECT_EQ(GetFileAttributesA((dir + "cut.pdf").c_str()), INVALID_FILE_ATTRIBUTES);

    // With a destination of its own the load is not asked for another.
    Recording sink;
    Stream* given = RecordingStream_new(&sink);
    // The stream passed in comes straight back, and it still has to be freed by the test.
    EXPECT_EQ(FileAccess_saveToFile(nullptr, anchor, given), given);
    given->isa->free(given);

    outside.chosen = dir + "no such folder\\saved.pdf";
    // A file that can't be created also gives null, but the user did not cancel, so
    // cancelRequested stays 0. That is how a caller can tell the two apart.
    EXPECT_EQ(FileAccess_saveToFile(nullptr, anchor, nullptr), nullptr);
    EXPECT_EQ(cancelRequested, 0);
}

} // namespace

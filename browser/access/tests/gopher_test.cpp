// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "gopher.h"
#include "../../document/htmldtd.h"
#include "anchor.h"
#include "file.h"
#include "format.h"
#include "loadstate.h"
#include "net.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What reaches the outside during a load.
struct Outside {
    Recording page;
    int pages = 0;
    int logoFrames = 0;
    std::vector<std::string> status;
    std::vector<std::string> converted;  // the input format of each converter made
    Recording document;                  // what those converters receive
    std::string cancelOn;                // a status text at which the user cancels
};
// The hooks are plain functions without a context argument, so they reach the running test through
// this pointer. It points at the fixture's own member, so assigning a fresh Outside to that member
// keeps it valid.
Outside* g_out;

// Pages are all recorded into the same g_out->page, so a test that loads twice replaces that
// recording in between.
Stream* newPage(Anchor*, FormatAtom*, Stream*)
{
    ++g_out->pages;
    Stream* stream = RecordingStream_new(&g_out->page);
    RecordingStream_setAttributeCount(stream, HTML_MAX_ATTRIBUTES);
    return stream;
}
// Icons go into the same log as the elements, which lets a test check that an icon stands between
// its link's start tag and the link's text.
void appendIcon(Stream*, LPCSTR icon) { g_out->page.log += std::string("icon ") + (icon ? icon : "(null)") + "\n"; }
void logoFrame() { ++g_out->logoFrames; }
// Cancelling from inside the status call puts the cancel at an exact, repeatable point of the
// load. The text must match cancelOn completely, and an empty cancelOn cancels nothing.
void recordStatus(LPCSTR text)
{
    g_out->status.push_back(text ? text : "");
    if (!g_out->cancelOn.empty() && g_out->status.back() == g_out->cancelOn)
        cancelRequested = 1;
}
HWND desktop() { return GetDesktopWindow(); }
// Notes which input format was picked, then passes the data to one shared recording, so a test
// sees both the choice and the bytes.
Stream* convert(Presentation* presentation, Anchor*, Stream*)
{
    g_out->converted.push_back(Atom_name(presentation->rep));
    return RecordingStream_new(&g_out->document);
}
hostent* noHost(const char*) { return nullptr; }

// The page log with element numbers as tags: "<H1>", "</H1>", "<A 2=href 5=title>";
// strings as they are, icons as "[name]".
std::string Readable(const std::string& log)
{
    // Elements missing here are shown by their number, so an unexpected one still appears in the
    // comparison.
    static const std::map<int, std::string> names = {{HTML_A, "A"},   {HTML_DD, "DD"},   {HTML_DL, "DL"},
                                                      {HTML_H1, "H1"}, {HTML_H2, "H2"},   {HTML_PRE, "PRE"},
                                                      {HTML_ISINDEX, "ISINDEX"}};
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end - at);
        // A last line without a newline is still taken: substr stops at the end of the log, and
        // setting the position to its size ends the loop.
        at = end == std::string::npos ? log.size() : end + 1;
        // The rest of a line is the element number, optionally followed by a blank and the
        // attributes. The number becomes a name, and everything from the blank on is copied
        // unchanged.
        auto tag = [&](const std::string& rest, bool close) {
            size_t space = rest.find(' ');
            int element = std::stoi(rest.substr(0, space));
            auto found = names.find(element);
            std::string name = found == names.end() ? std::to_string(element) : found->second;
            return (close ? "</" : "<") + name + (space == std::string::npos ? "" : rest.substr(space)) + ">";
        };
        // rfind with position 0 tests for a prefix, and each substr skips exactly that prefix (14
        // characters for "start_element "). Lines of other kinds, such as "abort" and "free", pass
        // through unchanged.
        if (line.rfind("start_element ", 0) == 0)
            out += tag(line.substr(14), false);
        else if (line.rfind("end_element ", 0) == 0)
            out += tag(line.substr(12), true);
        else if (line.rfind("put_string ", 0) == 0)
            out += line.substr(11);
        else if (line.rfind("icon ", 0) == 0)
            out += "[" + line.substr(5) + "]";
        else
            out += line;
        out += "\n";
    }
    return out;
}

// Runs the Gopher loader with the engine's wiring against the test servers, but replaces the page,
// icon, logo and status hooks by recorders. A test may change a field of hooks and must then call
// Engine_install again.
class GopherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = Outside{};
        // The recorders write through this pointer, so it is set before they are installed.
        g_out = &out;
        hooks = Engine_wiring();
        // The page's structured calls are recorded (the pages as documents
        // are the page tests'); the logo and the status bar are the program's.
        hooks.gopher = {newPage, appendIcon, logoFrame};
        hooks.shellFrame = {desktop, recordStatus};
        Engine_install(hooks);
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
        cancelRequested = 0;
        wantedFormat = nullptr;
    }
    // The document cache is emptied while the engine is still wired. The cancel flag is global, so
    // it is cleared here to keep a cancelling test from affecting the next one.
    void TearDown() override
    {
        ws11_WSACleanup();
        DocCache_deleteAll();
        Engine_unwire();
        cancelRequested = 0;
    }
    // Gives host:port without a scheme, because the tests need it both in full addresses and in
    // the "//host:port/..." links that menus produce. The check is an EXPECT, as an ASSERT can't
    // be used in a function that returns a value.
    static std::string Base(const char* server)
    {
        qortest::Server found = qortest::ServerAddress(server);
        EXPECT_NE(found.port, 0) << server << " is not running";
        return found.host + ":" + std::to_string(found.port);
    }
    // Loads into a recording sink (text items) or a recorded page (menus).
    int16_t Load(const std::string& address, Stream* sink = nullptr, int16_t forced = 0, LPCSTR forcedName = nullptr)
    {
        // The anchor is found by the address itself, so a test can look up the same address
        // afterwards and read what the load set on it.
        ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address.c_str()));
        return Gopher_load(address.c_str(), anchor, Atom_for("www/present"), sink, forced, forcedName);
    }
    Outside out;
    EngineHooks hooks{};
};

// The first path character is the item type and the rest the selector: "/1/pub" sends "/pub", and
// without a path the type is '1'. In type 7 a tab joins selector and words, in type 2 a blank;
// elsewhere the '?' stays part of the selector. A '+' in the words becomes a blank while %2B stays
// a plus, so "caf%E9+%2B1" ends in " +1": decoding the escapes before replacing the pluses would
// lose that difference.
TEST_F(GopherTest, AddressesGiveTheCommandSent)
{
    struct Case {
        LPCSTR address;
        char type;
        LPCSTR host;
        std::string command;  // empty: a search page, nothing sent
    } cases[] = {
        {"gopher://h", '1', "h", "\r\n"},
        {"gopher://h/", '1', "h", "\r\n"},
        {"gopher://h/1", '1', "h", "\r\n"},
        {"gopher://h:7070/1/pub", '1', "h:7070", "/pub\r\n"},
        {"gopher://h/0/docs/a%20b.txt", '0', "h", "/docs/a b.txt\r\n"},
        {"gopher://h/0/caf%e9%E9", '0', "h", "/caf\xe9\xe9\r\n"},
        {"gopher://h/0/a?b", '0', "h", "/a?b\r\n"},
        {"gopher://h/0/x#part", '0', "h", "/x\r\n"},
        {"gopher://h/0/ab%4", '0', "h", "/ab\r\n"},   // a cut escape ends the selector
        {"gopher://h/0/ab%", '0', "h", "/ab\r\n"},
        {"gopher://h/7/find?cats+dogs", '7', "h", "/find\tcats dogs\r\n"},
        {"gopher://h/7/fi%6Ed?cats", '7', "h", "/find\tcats\r\n"},
        {"gopher://h/7?cats", '7', "h", "\tcats\r\n"},
        {"gopher://h/7/find?caf%E9+%2B1", '7', "h", "/find\tcaf\xe9 +1\r\n"},
        {"gopher://h/2/cso?name+ann", '2', "h", "/cso name ann\r\n"},
        {"gopher://h/7/find", '7', "h", ""},
        {"gopher://h/7/find?", '7', "h", ""},
        {"gopher://h/2", '2', "h", ""},
    };
    for (const Case& c : cases) {
        GopherRequest request;
        ASSERT_EQ(Gopher_parseAddress(c.address, &request), 0) << c.address;
        EXPECT_EQ(request.type, c.type) << c.address;
        EXPECT_EQ(request.host, c.host) << c.address;
        EXPECT_EQ(request.command, c.command) << c.address;
        // A root menu still sends "\r\n", so an empty command occurs just for types 7 and 2
        // without words, and searchPage must agree with it.
        EXPECT_EQ(request.searchPage, c.command.empty()) << c.address;
    }
}

// A carriage return or line feed would end the command early, a tab would start another field and
// a zero byte would cut the text. They are refused in the selector as well as in the words,
// escaped or, as in "a\rb", written directly. "%zz" is refused too: Gopher_unescape turns it into
// a zero byte.
TEST_F(GopherTest, AddressesThatWouldBreakTheCommandAreRefused)
{
    LPCSTR refused[] = {
        "gopher://h/0/a%0d%0aQUIT", "gopher://h/0/a%0Ab",   "gopher://h/0/a%00b",   "gopher://h/0/a%zzb",
        "gopher://h/0/a%09b",       "gopher://h/1/a\rb",    "gopher://h/7/a%09b?x", "gopher://h/7/a?x%09y",
        "gopher://h/7/a?x%0D%0Ay",  "gopher://h/2/a?x%09y", "gopher://h/2/a%0a?x",
    };
    for (LPCSTR address : refused) {
        GopherRequest request;
        EXPECT_EQ(Gopher_parseAddress(address, &request), GOPHER_BAD_ADDRESS) << address;
    }
    // Null and empty addresses have codes of their own, distinct from that of a malformed one.
    GopherRequest request;
    EXPECT_EQ(Gopher_parseAddress(nullptr, &request), GOPHER_NULL_ADDRESS);
    EXPECT_EQ(Gopher_parseAddress("", &request), GOPHER_EMPTY_ADDRESS);
}

TEST_F(GopherTest, SelectorsAreEscapedAndUnescaped)
{
    // Letters, digits and ". / - _ $" stay as they are; the other bytes become '%' and two
    // lower-case hex digits.
    EXPECT_EQ(Gopher_escapeSelector("/pub/x y"), "/pub/x%20y");
    EXPECT_EQ(Gopher_escapeSelector("\xe9"), "%e9");
    EXPECT_EQ(Gopher_escapeSelector("azAZ09./-_$"), "azAZ09./-_$");
    EXPECT_EQ(Gopher_escapeSelector("#?%&+~:\x01\x7f\xff"), "%23%3f%25%26%2b%7e%3a%01%7f%ff");
    // Digits of either case are read, and invalid ones give a zero byte. The expected string needs
    // its explicit length of 4, since otherwise it would end before that byte.
    EXPECT_EQ(Gopher_unescape("%41%4a%4A%zz"), std::string("AJJ\0", 4));
    // The round trip covers all 256 byte values, zero included, so both functions have to work on
    // the string's length and not on a terminator.
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += (char)c;
    EXPECT_EQ(Gopher_unescape(Gopher_escapeSelector(every)), every);
}

TEST_F(GopherTest, MenuLinesBecomeItems)
{
    struct Case {
        LPCSTR line;
        LPCSTR address;  // "": plain text
        LPCSTR icon;
        LPCSTR text;
    } cases[] = {
        {"1Sub\t/pub/x y\th\t70", "//h:70/1/pub/x%20y", "vindel-internal-dir", "Sub"},
        {"0Port zero\t/s\th\t0", "//h/0/s", "vindel-internal-text", "Port zero"},
        {"0Empty port\t/s\th\t", "//h:/0/s", "vindel-internal-text", "Empty port"},
        {"1Plus\t/p\th\t70\t+\tmore", "//h:70/1/p", "vindel-internal-dir", "Plus"},
        {"0Caf\xe9\t/caf\xe9\th\t70", "//h:70/0/caf%e9", "vindel-internal-text", "Caf\xe9"},
        {"8Host only\t\tth\t23", "telnet://th:23/", "vindel-internal-telnet", "Host only"},
        {"8User\tguest\tth\t23", "telnet://guest@th:23/", "vindel-internal-telnet", "User"},
        {"8User\tguest\tth\t0", "telnet://guest@th/", "vindel-internal-telnet", "User"},
        {"TTn3270\t\tth\t23", "//th:23/T", "vindel-internal-telnet", "Tn3270"},
        {"wWeb\thttp://x/page", "http://x/page", "vindel-internal-text", "Web"},
        {"2Phones\t\th\t105", "//h:105/2", "vindel-internal-index", "Phones"},
        {"7Find\t/f\th\t70", "//h:70/7/f", "vindel-internal-index", "Find"},
        {"4Mac\t/m\th\t70", "//h:70/4/m", "vindel-internal-binary", "Mac"},
        {"5Dos\t/d\th\t70", "//h:70/5/d", "vindel-internal-binary", "Dos"},
        {"6Uue\t/u\th\t70", "//h:70/6/u", "vindel-internal-binary", "Uue"},
        {"9Bin\t/b\th\t70", "//h:70/9/b", "vindel-internal-binary", "Bin"},
        {":Bmp\t/b\th\t70", "//h:70/:/b", "vindel-internal-image", "Bmp"},
        {"IPic\t/p\th\t70", "//h:70/I/p", "vindel-internal-image", "Pic"},
        {"gGif\t/g\th\t70", "//h:70/g/g", "vindel-internal-image", "Gif"},
        {";Film\t/f\th\t70", "//h:70/;/f", "vindel-internal-movie", "Film"},
        {"<Snd\t/s\th\t70", "//h:70/</s", "vindel-internal-sound", "Snd"},
        {"sSnd\t/s\th\t70", "//h:70/s/s", "vindel-internal-sound", "Snd"},
        {"hHtml\tURL:http://x/\th\t70", "//h:70/hURL%3ahttp%3a//x/", "vindel-internal-unknown", "Html"},
        {"iInfo\t\tnull.host\t1", "//null.host:1/i", "vindel-internal-unknown", "Info"},
        // Plain text: the type and the display name.
        {"3Not found\t/x\th\t70", "", nullptr, "3Not found"},
        {"0Error\t\terror.host\t1", "", nullptr, "0Error"},
        {"0Error\terror\terror\t0", "", nullptr, "0Error"},
        {"0Nothing\t\t\t", "", nullptr, "0Nothing"},
        {"0No port\t/s\th", "", nullptr, "0No port"},
        {"0No host\t/s", "", nullptr, "0No host"},
        {"iJust text", "", nullptr, "iJust text"},
        {"wNo address", "", nullptr, "wNo address"},
    };
    for (const Case& c : cases) {
        GopherMenuItem item;
        ASSERT_TRUE(Gopher_menuItem(c.line, &item)) << c.line;
        EXPECT_EQ(item.address, c.address) << c.line;
        // EXPECT_STREQ treats two null pointers as equal, which is what the plain text rows need,
        // as they have no icon.
        EXPECT_STREQ(item.icon, c.icon) << c.line;
        EXPECT_EQ(item.text, c.text) << c.line;
    }
    GopherMenuItem item;
    // A line needs at least one character after its type; otherwise there is no item at all, not
    // even a text one.
    EXPECT_FALSE(Gopher_menuItem("", &item));
    EXPECT_FALSE(Gopher_menuItem("i", &item));
}

TEST_F(GopherTest, RootMenuBecomesAPageWithAnEntryPerItem)
{
    std::string base = Base("gopher_cases");
    EXPECT_EQ(Load("gopher://" + base), ACCESS_DELIVERED);
    EXPECT_EQ(out.pages, 1);
    // Newlines inside strings are written as \x0A in the log, which keeps one call to a line. The
    // page ends with abort and then free although the load reports success; the document's other
    // menu, search and CSO pages end the same way.
    EXPECT_EQ(Readable(out.page.log),
              "<H1>\nGopher Menu:\\x0A\\x0A\n</H1>\n<DL>\n"
              "<DD>\n<A 2=//" + base + "/0/about 5=About the cases>\n[vindel-internal-text]\nAbout the cases\n</A>\n"
              "<DD>\n<A 2=//other.example:70/1/pub/x%20y 5=Sub menu>\n[vindel-internal-dir]\nSub menu\n</A>\n"
              "<DD>\n<A 2=//" + base + "/7/find 5=Find things>\n[vindel-internal-index]\nFind things\n</A>\n"
              "<DD>\n<A 2=//" + base + "/2/cso 5=Phone book>\n[vindel-internal-index]\nPhone book\n</A>\n"
              "<DD>\n<A 2=telnet://term.example:23/ 5=Terminal>\n[vindel-internal-telnet]\nTerminal\n</A>\n"
              "<DD>\n<A 2=//" + base + "/I/pic.gif 5=A picture>\n[vindel-internal-image]\nA picture\n</A>\n"
              "</DL>\nabort\nfree\n");
    // The count is reported at item 0 and then at each tenth item, so these six items give one
    // report and, with it, one logo frame. The empty text at the end clears the status.
    std::vector<std::string> status = {"Connecting to Gopher server \"" + base + "\"...", "Sending Gopher command...",
                                       "Parsing Gopher menu...", "Read 0 items in Gopher menu...", ""};
    EXPECT_EQ(out.status, status);
    EXPECT_EQ(out.logoFrames, 1);
}

// A line that can't be a link becomes a bare DD entry with its type character kept and no icon, as
// in "3Nothing here". In the last entry the selector is escaped in the address, '#' included,
// while the title keeps the raw byte, which the log shows as \xE9.
TEST_F(GopherTest, OddMenuLinesAreShownAsTheyCan)
{
    std::string base = Base("gopher_cases");
    EXPECT_EQ(Load("gopher://" + base + "/1/odd"), ACCESS_DELIVERED);
    EXPECT_EQ(Readable(out.page.log),
              "<H1>\nGopher Menu:\\x0A\\x0A\n</H1>\n<DL>\n"
              "<DD>\n0No port field\n"
              "<DD>\n<A 2=//host.example/0/sel 5=Port zero>\n[vindel-internal-text]\nPort zero\n</A>\n"
              "<DD>\n<A 2=//host.example:70/1/plus 5=Gopher plus>\n[vindel-internal-dir]\nGopher plus\n</A>\n"
              "<DD>\n3Nothing here\n"
              "<DD>\n0Error item\n"
              "<DD>\n<A 2=http://www.example/page.html 5=Web page>\n[vindel-internal-text]\nWeb page\n</A>\n"
              "<DD>\n<A 2=telnet://guest@term.example:2323/ 5=Telnet with user>\n[vindel-internal-telnet]\n"
              "Telnet with user\n</A>\n"
              "<DD>\n<A 2=//host.example:70/X/x 5=Unknown type>\n[vindel-internal-unknown]\nUnknown type\n</A>\n"
              "<DD>\n<A 2=//host.example:70/0/caf%e9%20menu%231 5=Caf\\xE9>\n[vindel-internal-text]\nCaf\\xE9\n</A>\n"
              "</DL>\nabort\nfree\n");
}

TEST_F(GopherTest, CutAndOverlongMenuLinesStayBounded)
{
    std::string base = Base("gopher_cases");
    // The connection ends inside the third line: that line is not shown.
    EXPECT_EQ(Load("gopher://" + base + "/1/cut"), ACCESS_DELIVERED);
    std::string page = Readable(out.page.log);
    EXPECT_NE(page.find("5=Second>"), std::string::npos) << page;
    EXPECT_EQ(page.find("Thi"), std::string::npos) << page;
    // The list is still closed and the stream released after a cut transfer.
    EXPECT_NE(page.find("</DL>\nabort\nfree\n"), std::string::npos) << page;

    // Of a 3000-character line the first 1022 characters and the last one (of
    // its port) are kept: its fields are lost and it becomes text; the next
    // line is read whole.
    out.page = Recording{};
    EXPECT_EQ(Load("gopher://" + base + "/1/long"), ACCESS_DELIVERED);
    page = Readable(out.page.log);
    // The type character and 1021 letters make the 1022 kept characters, and the last digit of the
    // server's port follows them, 1023 in all. The search string goes straight on to the next
    // entry, so nothing of the dropped middle may turn up as an item of its own.
    std::string kept = "0" + std::string(1021, 'A') + base.back();
    EXPECT_NE(page.find("<DD>\n" + kept + "\n<DD>\n<A 2=//" + base + "/0/after 5=After>"),
              std::string::npos)
        << page;
}

TEST_F(GopherTest, EveryTenthMenuItemIsReportedAndMovesTheLogo)
{
    std::string base = Base("gopher_cases");
    EXPECT_EQ(Load("gopher://" + base + "/1/many"), ACCESS_DELIVERED);
    std::vector<std::string> read;
    // Connecting and parsing messages are skipped here, so that just the counts are compared.
    for (const std::string& s : out.status)
        if (s.rfind("Read ", 0) == 0)
            read.push_back(s);
    EXPECT_EQ(read, (std::vector<std::string>{"Read 0 items in Gopher menu...", "Read 10 items in Gopher menu...",
                                              "Read 20 items in Gopher menu..."}));
    // One frame goes with each of the reports at 0, 10 and 20.
    EXPECT_EQ(out.logoFrames, 3);
    EXPECT_NE(out.page.log.find("5=Item 24\n"), std::string::npos);
}

// The cancel comes from within the report of the tenth item, when the page is already partly
// written. The stream must then be aborted and freed exactly once, so that it is neither leaked
// nor released twice.
TEST_F(GopherTest, CancelledMenuEndsItsPageButIsNoDocument)
{
    std::string base = Base("gopher_cases");
    out.cancelOn = "Read 10 items in Gopher menu...";
    EXPECT_EQ(Load("gopher://" + base + "/1/many"), ACCESS_CANCELLED);
    EXPECT_EQ(out.page.aborts, 1);
    EXPECT_EQ(out.page.frees, 1);
}

// The text reaches the caller's sink with its CR LF line ends unchanged, and no menu page is
// opened for it.
TEST_F(GopherTest, TextItemArrivesAsText)
{
    std::string base = Base("gopher_real");
    Recording sink;
    EXPECT_EQ(Load("gopher://" + base + "/0/about.txt", RecordingStream_new(&sink)), ACCESS_DELIVERED);
    EXPECT_EQ(sink.data, "A text item of the qor test Gopher tree.\r\nIts second line.\r\n");
    EXPECT_EQ(out.pages, 0);
}

TEST_F(GopherTest, SearchSendsTheSelectorATabAndTheWords)
{
    std::string cases = Base("gopher_cases");
    // The echo selector answers with a menu whose item title is the request it received. Tab and
    // line end come back spelled out, as the real characters would split the menu line.
    EXPECT_EQ(Load("gopher://" + cases + "/7/echo?cats+dogs"), ACCESS_DELIVERED);
    EXPECT_NE(out.page.log.find("5=/echo<TAB>cats dogs<CR><LF>\n"), std::string::npos) << out.page.log;
    // A result page stays searchable under its full address, words included.
    EXPECT_TRUE(Anchor_isSearchable(Anchor_findOrCreate(("gopher://" + cases + "/7/echo?cats+dogs").c_str())));

    // gophernicus hands the words to its search script.
    out.page = Recording{};
    EXPECT_EQ(Load("gopher://" + Base("gopher_real") + "/7/cgi-bin/search?cats+dogs"), ACCESS_DELIVERED);
    EXPECT_NE(out.page.log.find("put_string Found for \"cats dogs\""), std::string::npos) << out.page.log;

    // Other items send the selector unescaped, and nothing more.
    Recording sink;
    EXPECT_EQ(Load("gopher://" + cases + "/0/echo/caf%e9%20x", RecordingStream_new(&sink)), ACCESS_DELIVERED);
    // For a text item the echo is the raw request, so the bytes can be compared directly.
    EXPECT_EQ(sink.data, "/echo/caf\xe9 x\r\n");
}

TEST_F(GopherTest, SearchItemWithoutQueryShowsTheSearchPageWithoutConnecting)
{
    // Nothing listens on port 1: a connection would fail.
    for (std::string address : {"gopher://127.0.0.1:1/7/find", "gopher://127.0.0.1:1/2"}) {
        // Both rounds compare the whole page log, so the recording of the first has to be dropped
        // before the second.
        out = Outside{};
        EXPECT_EQ(Load(address), ACCESS_DELIVERED) << address;
        EXPECT_EQ(Readable(out.page.log), "<H1>\nSearchable Gopher Index\n</H1>\n<H2>\n" + address +
                                              "\n</H2>\n<ISINDEX>\n\\x0APlease enter words to search for.\\x0A\n"
                                              "abort\nfree\n");
        // An anchor without a title receives its address as one, in addition to being marked
        // searchable.
        Anchor* anchor = Anchor_findOrCreate(address.c_str());
        EXPECT_TRUE(Anchor_isSearchable(anchor));
        EXPECT_STREQ(Anchor_title(anchor), address.c_str());
    }
    // A title of its own is kept.
    Anchor* anchor = Anchor_findOrCreate("gopher://127.0.0.1:1/7/titled");
    Anchor_setTitle(anchor, "Own title");
    EXPECT_EQ(Load("gopher://127.0.0.1:1/7/titled"), ACCESS_DELIVERED);
    EXPECT_STREQ(Anchor_title(anchor), "Own title");
}

// The results sit in a PRE block that is closed before each record's heading and opened again
// after it. As the first record comes at once, the page starts with an empty PRE. The other fields
// of a record stay inside the block, one string and one newline each.
TEST_F(GopherTest, CsoResultsHaveAHeadingAtEachRecord)
{
    std::string base = Base("gopher_cases");
    EXPECT_EQ(Load("gopher://" + base + "/2/cso?name+ann"), ACCESS_DELIVERED);
    EXPECT_EQ(Readable(out.page.log), "<H1>\nCSO Search Results\n</H1>\n<PRE>\n"
                                      "</PRE>\n<H2>\n     name: Ann Smith\n\\x0A\n</H2>\n<PRE>\n"
                                      "    email: ann@example.org\n\\x0A\n"
                                      "    phone: 555 0100\n\\x0A\n"
                                      "</PRE>\n<H2>\n     name: Bob Jones\n\\x0A\n</H2>\n<PRE>\n"
                                      "    phone: 555 0101\n\\x0A\n"
                                      "\\x0A\n</PRE>\nabort\nfree\n");

    // Without records the server's message becomes a heading, and here the PRE block stays open
    // around it.
    out.page = Recording{};
    EXPECT_EQ(Load("gopher://" + base + "/2/cso?nobody"), ACCESS_DELIVERED);
    EXPECT_EQ(Readable(out.page.log), "<H1>\nCSO Search Results\n</H1>\n<PRE>\n"
                                      "<H2>\nNo matches to your query.\n</H2>\n\\x0A\n</PRE>\nabort\nfree\n");
}

TEST_F(GopherTest, OtherItemsTakeTheirFormatFromSuffixOrType)
{
    // These converters are registered for the same output format that Load asks for, so the
    // loader's choice of input format decides which one is made.
    for (LPCSTR format : {"text/plain", "text/html", "image/gif", "audio/basic", "image/jpeg", "application/binary"})
        Presentation_add(format, "www/present", convert, 1.0f, 0.0f, 0.0f);
    std::string base = Base("gopher_cases");
    struct Case {
        LPCSTR path;
        LPCSTR format;
    } cases[] = {
        {"/0/x", "text/plain"},  {"/9/x", "application/binary"}, {"/5/x", "application/binary"},
        {"/4/x", "application/binary"}, {"/6/x.uue", "application/binary"}, {"/X/x", "text/plain"},
        {"/I/x", "image/gif"},
        {"/:/x", "image/gif"},   {"/g/x", "image/gif"},   {"/;/x", "audio/basic"},  {"/</x", "audio/basic"},
        {"/s/x", "audio/basic"}, {"/h/x", "text/html"},   {"/0/x.jpg", "image/jpeg"}, {"/9/x.html", "text/html"},
        {"/I/x.txt?y", "text/plain"},
    };
    // A known suffix wins over the item type: "/0/x.jpg" is image/jpeg although type 0 alone means
    // text/plain. The query is not part of the suffix, so "/I/x.txt?y" is text/plain. An unknown
    // type such as X falls back to text/plain.
    for (const Case& c : cases) {
        out.converted.clear();
        out.document = Recording{};
        EXPECT_EQ(Load("gopher://" + base + c.path), ACCESS_DELIVERED) << c.path;
        EXPECT_EQ(out.converted, std::vector<std::string>{c.format}) << c.path;
        // Skipping two characters drops the slash and the type, leaving the selector the server
        // repeats: "/0/x" gives "item /x".
        EXPECT_EQ(out.document.data, std::string("item ") + (c.path + 2)) << c.path;
        EXPECT_EQ(out.pages, 0) << c.path;
    }
    // A format the caller names replaces the menu.
    out.converted.clear();
    // Type 1 would normally open a menu page; the forced format sends the same item through a
    // converter instead, so no page is counted.
    EXPECT_EQ(Load("gopher://" + base + "/1/forced", nullptr, 1, "text/html"), ACCESS_DELIVERED);
    EXPECT_EQ(out.converted, std::vector<std::string>{"text/html"});
    EXPECT_EQ(out.pages, 0);
}

// The dialog hook is a plain function too, so the answer and the suggested name pass through
// globals.
std::string g_saveSuggested, g_saveChosen;
// Plays a user who accepts the dialog: it returns 1 after writing the chosen path. lstrcpynA cuts
// a longer path to size - 1 characters and always terminates it.
int answerSaveDialog(LPCSTR suggested, char* chosen, int size)
{
    g_saveSuggested = suggested ? suggested : "";
    lstrcpynA(chosen, g_saveChosen.c_str(), size);
    return 1;
}

// gophernicus lists a file of no known kind as binary (type 9): it is saved
// where the user says, byte for byte, and shown as no page.
TEST_F(GopherTest, BinaryItemIsSavedWhereTheUserSays)
{
    // The save dialog is the program's.
    hooks.file.saveFileDialog = answerSaveDialog;
    Engine_install(hooks);
    g_saveChosen = qortest::FreshDir("gopher_binary") + "saved.bin";
    std::string base = Base("gopher_real");
    EXPECT_EQ(Load("gopher://" + base + "/1/docs"), ACCESS_DELIVERED);
    // The listing is checked first, since the type 9 in its link is what makes the second load a
    // binary one.
    EXPECT_NE(Readable(out.page.log).find("<A 2=//" + base + "/9/docs/tool.bin 5=tool.bin>\n[vindel-internal-binary]\n"),
              std::string::npos)
        << Readable(out.page.log);

    out = Outside{};
    EXPECT_EQ(Load("gopher://" + base + "/9/docs/tool.bin"), ACCESS_DELIVERED);
    EXPECT_EQ(out.pages, 0);
    // The dialog is offered the last part of the selector as a file name, without its directories.
    EXPECT_EQ(g_saveSuggested, "tool.bin");
    std::string tree = qortest::WinPath(qortest::Env("QOR_SOURCE_DIR")) + "\\tools\\servers\\gopherroot\\docs\\";
    std::string expected = qortest::ReadFile(tree + "tool.bin");
    // The size is asserted first so that the comparison below can't succeed on two empty strings.
    // That comparison uses EXPECT_TRUE, which keeps the binary contents out of a failure message.
    ASSERT_EQ(expected.size(), 1024u);
    EXPECT_TRUE(qortest::ReadFile(g_saveChosen) == expected);
}

TEST_F(GopherTest, FailuresGiveTheirCodes)
{
    // Refused before anything is sent: the server would have answered.
    EXPECT_EQ(Load("gopher://" + Base("gopher_cases") + "/0/echo%0d%0aQUIT"), GOPHER_BAD_ADDRESS);
    // Socket errors are returned as the negated Winsock code, which keeps them apart from the
    // loader's own codes.
    EXPECT_EQ(Load("gopher://127.0.0.1:1/1/x"), -WSAECONNREFUSED);
    EXPECT_EQ(Gopher_load(nullptr, nullptr, Atom_for("www/present"), nullptr, 0, nullptr), GOPHER_NULL_ADDRESS);
    EXPECT_EQ(Gopher_load("", nullptr, Atom_for("www/present"), nullptr, 0, nullptr), GOPHER_EMPTY_ADDRESS);
    // No name server in a test: the lookup is refused here.
    hooks.net.gethostbyname = noHost;
    Engine_install(hooks);
    EXPECT_EQ(Load("gopher://no-such-host.example/1/x"), NET_HOST_NOT_FOUND);
    EXPECT_EQ(out.pages, 0);
    // The real lookup is put back because the loads further down have to reach the test server
    // again.
    hooks.net.gethostbyname = ws11_gethostbyname;
    Engine_install(hooks);

    // A transfer the user cancels is no document.
    out.cancelOn = "Sending Gopher command...";
    Recording sink;
    EXPECT_EQ(Load("gopher://" + Base("gopher_cases") + "/0/about", RecordingStream_new(&sink)), ACCESS_CANCELLED);
    // The cancel takes effect before any of the reply is delivered, so the sink stays empty.
    EXPECT_EQ(sink.data, "");
    // Both have to be reset: a remaining cancelOn would set the flag again at the same status text
    // of the next load, and the flag itself would cancel that load as well.
    out.cancelOn.clear();
    cancelRequested = 0;

    // No page for the wanted format: nothing to show the menu in.
    hooks.gopher.Html_newPresentation = [](Anchor*, FormatAtom*, Stream*) -> Stream* { return nullptr; };
    Engine_install(hooks);
    // The menu selector itself is valid, so the code returned comes from the missing page stream
    // and not from the server.
    EXPECT_EQ(Load("gopher://" + Base("gopher_cases") + "/1/odd"), GOPHER_NO_CONVERSION);
}

TEST_F(GopherTest, IconsAreLoadedFromTheProgramsBitmaps)
{
    // A null name gives the module of the running executable, so the test program itself has to
    // carry these bitmaps as resources.
    HINSTANCE program = GetModuleHandleA(nullptr);
    std::vector<HBITMAP> seen;
    for (LPCSTR name : {"VINDEL-INTERNAL-SOUND", "VINDEL-INTERNAL-TEXT", "VINDEL-INTERNAL-DIR",
                        "VINDEL-INTERNAL-BINARY", "VINDEL-INTERNAL-MOVIE", "VINDEL-INTERNAL-UNKNOWN",
                        "VINDEL-INTERNAL-LINK", "VINDEL-INTERNAL-IMAGE", "VINDEL-INTERNAL-INDEX",
                        "VINDEL-INTERNAL-TELNET"}) {
        HRSRC found = FindResourceA(program, name, (LPCSTR)RT_BITMAP);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(SizeofResource(program, found), 240u) << name;
    }
    Gopher_loadIcons();
    // The table has no count; it ends at the row whose kind is "EOFEOF", so a walk must compare
    // the text before it uses the row.
    for (GopherIcon* row = GopherIconTable; std::string(row->kind) != "EOFEOF"; ++row) {
        ASSERT_NE(row->bitmap, nullptr) << row->name;
        BITMAP info = {};
        ASSERT_EQ(GetObjectA(row->bitmap, sizeof info, &info), (int)sizeof info) << row->name;
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 17);
        // The message kind uses the text icon, so looking up its name gives the bitmap found for
        // that name, which need not be the one in the message row. In the other rows a name must
        // lead back to the row's own bitmap.
        EXPECT_EQ(Gopher_iconBitmap(row->name), row->kind == std::string("message")
                                                    ? Gopher_iconBitmap("vindel-internal-text")
                                                    : row->bitmap);
    }
    EXPECT_EQ(Gopher_iconBitmap("VINDEL-INTERNAL-DIR"), nullptr);  // names compare case-sensitive
    EXPECT_EQ(Gopher_iconBitmap(nullptr), nullptr);
    Gopher_freeIcons();
    // Freeing must also clear the handles in the table, otherwise a later lookup would return a
    // deleted bitmap.
    for (GopherIcon* row = GopherIconTable; std::string(row->kind) != "EOFEOF"; ++row)
        EXPECT_EQ(row->bitmap, nullptr) << row->name;

    // Without Gopher_loadIcons a picture is loaded when it is first asked
    // for, and only that one; the next free empties the table again.
    HBITMAP dir = Gopher_iconBitmap("vindel-internal-dir");
    ASSERT_NE(dir, nullptr);
    BITMAP info = {};
    ASSERT_EQ(GetObjectA(dir, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 17);
    EXPECT_EQ(Gopher_iconBitmap("vindel-internal-dir"), dir);  // loaded once
    // As dir is not null, the two sides agree only if a row is empty or holds exactly dir, so this
    // fails as soon as another picture has been loaded along with it.
    for (GopherIcon* row = GopherIconTable; std::string(row->kind) != "EOFEOF"; ++row)
        EXPECT_EQ(row->bitmap != nullptr, row->bitmap == dir) << row->name;
    // An unknown name gives null and not the icon for unknown items.
    EXPECT_EQ(Gopher_iconBitmap("no-such-icon"), nullptr);
    Gopher_freeIcons();
    for (GopherIcon* row = GopherIconTable; std::string(row->kind) != "EOFEOF"; ++row)
        EXPECT_EQ(row->bitmap, nullptr) << row->name;
}

// The part before the slash is compared whole, so "imagery/x" is not an image. A recognised format
// goes before the default kind: "text/html" with "directory" gives the text icon. The default
// counts when the format is unrecognised or absent, and if it names no kind either, the unknown
// icon is used.
TEST_F(GopherTest, FormatsPickTheIconOfTheirMajorType)
{
    struct Case {
        LPCSTR format;  // null: none
        LPCSTR defaultKind;
        LPCSTR icon;
    } cases[] = {
        {"image/gif", nullptr, "vindel-internal-image"},   {"text/html", "directory", "vindel-internal-text"},
        {"audio/basic", nullptr, "vindel-internal-sound"}, {"application/zip", nullptr, "vindel-internal-binary"},
        {"message/rfc822", nullptr, "vindel-internal-text"}, {"video/mpeg", nullptr, "vindel-internal-movie"},
        {"model/x", "directory", "vindel-internal-dir"},   {"model/x", "nonsense", "vindel-internal-unknown"},
        {nullptr, "telnet", "vindel-internal-telnet"},     {nullptr, nullptr, "vindel-internal-unknown"},
        {"imagery/x", nullptr, "vindel-internal-unknown"},
    };
    // A null format is passed on as a null atom and not turned into one, so the case without a
    // format is really exercised.
    for (const Case& c : cases)
        EXPECT_STREQ(Gopher_iconForFormat(c.format ? Atom_for(c.format) : nullptr, c.defaultKind), c.icon)
            << (c.format ? c.format : "(none)");
}

} // namespace

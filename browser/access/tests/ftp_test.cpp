// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "ftp.h"
#include "anchor.h"
#include "file.h"
#include "format.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "../document/htmldtd.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

Recording* g_page;          // where directory pages go
std::vector<std::string> g_status;
std::vector<std::string> g_logins;  // the login field of each dialog shown
std::string g_dialogAnswer;         // empty: Cancel
int g_logoFrames;
std::string g_settings;

Stream* recordingPage(Anchor* anchor, FormatAtom*, Stream*)
{
    char* address = Anchor_addressOf(anchor);
    g_page->log += std::string("page ") + (address ? address : "") + "\n";
    winmem_free(address);
    Stream* stream = RecordingStream_new(g_page);
    RecordingStream_setAttributeCount(stream, 8);
    return stream;
}
void recordIcon(Stream*, LPCSTR icon) { g_page->log += std::string("icon ") + icon + "\n"; }
char* answerLogin(LPCSTR login)
{
    g_logins.push_back(login ? login : "");
    return g_dialogAnswer.empty() ? nullptr : Str_duplicate(g_dialogAnswer.c_str());
}
void nextFrame() { ++g_logoFrames; }
void recordStatus(LPCSTR text) { g_status.push_back(text ? text : ""); }
HWND desktop() { return GetDesktopWindow(); }

std::vector<std::string> g_ftpCalls;
int16_t recordFtpCall(LPCSTR physical, ParentAnchor*, FormatAtom*, Stream*, int16_t, LPCSTR)
{
    g_ftpCalls.push_back(physical);
    return ACCESS_DELIVERED;
}

// The recording's element numbers as names, so a transcript reads as a page.
std::string Readable(const std::string& log)
{
    static const std::map<int, const char*> names = {
        {HTML_TITLE, "TITLE"}, {HTML_H1, "H1"}, {HTML_A, "A"},   {HTML_DL, "DL"},
        {HTML_DD, "DD"},       {HTML_UL, "UL"}, {HTML_LI, "LI"},
    };
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        for (const char* call : {"start_element ", "end_element "}) {
            if (line.compare(0, std::strlen(call), call) != 0)
                continue;
            size_t number = std::strlen(call);
            size_t after = line.find(' ', number);
            int element = std::atoi(line.c_str() + number);
            auto name = names.find(element);
            std::string rest = after == std::string::npos ? "" : line.substr(after);
            line = std::string(call[0] == 's' ? "<" : "</") + (name != names.end() ? name->second : "?") + rest;
            break;
        }
        if (line.compare(0, 11, "put_string ") == 0)
            line = "\"" + line.substr(11) + "\"";
        out += line + "\n";
    }
    return out;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string ServerFile(const std::string& server, const std::string& name)
{
    return qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + server + "\\" + name);
}

class Ftp : public testing::Test {
protected:
    void SetUp() override
    {
        g_page = &page;
        g_status.clear();
        g_logins.clear();
        g_dialogAnswer.clear();
        g_logoFrames = 0;
        g_ftpCalls.clear();
        g_settings = qortest::FreshDir("ftp_settings") + "qorvdl.ini";
        Shell_setSettingsFile(g_settings.c_str());
        EngineHooks hooks = Engine_wiring();
        // The page's structured calls are recorded (the pages as documents
        // are the page tests'); the login dialog, the logo and the status
        // bar are the program's.
        hooks.ftp.Html_newPresentation = recordingPage;
        hooks.ftp.Html_appendIcon = recordIcon;
        hooks.ftp.loginDialog = answerLogin;
        hooks.ftp.logoNextFrame = nextFrame;
        hooks.shellFrame = {desktop, recordStatus};
        Engine_install(hooks);
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
        cancelRequested = 0;
        loadActive = 0;
    }
    void TearDown() override
    {
        FtpAccess_closeAll();
        ws11_WSACleanup();
        DocCache_deleteAll();
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        g_page = nullptr;
    }
    static std::string Base(const char* server, const std::string& user = "")
    {
        qortest::Server s = qortest::ServerAddress(server);
        EXPECT_NE(s.port, 0) << server << " is not running";
        return "ftp://" + (user.empty() ? "" : user + "@") + s.host + ":" + std::to_string(s.port);
    }
    static std::string HostPort(const char* server)
    {
        qortest::Server s = qortest::ServerAddress(server);
        return s.host + ":" + std::to_string(s.port);
    }
    // One load through the load manager's guarded call: its result.
    int16_t Load(const std::string& address, Stream* sink = nullptr)
    {
        Anchor* anchor = Anchor_findOrCreate(address.c_str());
        return Access_load(address.c_str(), Anchor_parentOf(anchor), Atom_for("www/present"), sink, 0, nullptr);
    }
    // A file into `into` (only the bytes are kept).
    int16_t Fetch(const std::string& address, Recording& into)
    {
        into.logBlocks = false;
        Stream* sink = RecordingStream_new(&into);
        return Load(address, sink);
    }
    static std::string VsftpdLog() { return ServerFile("ftp_vsftpd", "vsftpd.log"); }
    static std::string CasesLog() { return ServerFile("ftp_cases", "log"); }
    static std::string FixtureFile(const char* server, const char* name)
    {
        return ServerFile(server, std::string("root\\") + name);
    }

    Recording page;
    qortest::FunnelRecorder boxes;
};

TEST(FtpReplies, PassivePortOfA227Line)
{
    const struct {
        const char* line;
        int ok;
        int port;
    } cases[] = {
        {"227 Entering Passive Mode (10,0,0,1,4,1).\n", 1, 1025},
        {"227 =127,0,0,1,195,80\n", 1, 50000},
        {"227 Entering Passive Mode 127,0,0,1,4,1 then text 9\n", 1, 1025},
        // Too few numbers: no port can be formed, so the server is taken to refuse.
        {"227 Entering Passive Mode (127,0,0,1,4).\n", 0, 0},
        {"227 Entering Passive Mode (127,0,0,1).\n", 0, 0},
        {"227 Entering Passive Mode.\n", 0, 0},
        // A byte beyond 255, a port of 0 or a number too long to read.
        {"227 (127,0,0,1,256,1)\n", 0, 0},
        {"227 (127,0,0,1,0,0)\n", 0, 0},
        {"227 (127,0,0,1,4,99999999999999999999)\n", 0, 0},
    };
    for (const auto& c : cases) {
        int port = -1;
        EXPECT_EQ(Ftp_passivePort(c.line, &port), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(port, c.port) << c.line;
        }
    }
}

TEST(FtpAddresses, ParentLinkAndAddressWithoutPassword)
{
    const struct {
        const char* path;
        const char* parent;
    } parents[] = {
        {"/", ""}, {"", ""}, {"/pub", "pub/.."}, {"/pub/dir", "dir/.."}, {"/pub/dir/", ".."}, {"/odd/", ".."},
    };
    for (const auto& c : parents)
        EXPECT_EQ(Ftp_parentLink(c.path), c.parent) << c.path;

    const struct {
        const char* address;
        const char* shown;
    } addresses[] = {
        {"ftp://user:secret@host/pub", "ftp://user@host/pub"},
        {"ftp://user:se:cr@et@host:2121/", "ftp://user@host:2121/"},
        {"ftp://user@host/a:b@c", "ftp://user@host/a:b@c"},
        {"ftp://host:21/x", "ftp://host:21/x"},
        {"ftp://:pw@host/", "ftp://@host/"},
        {"file://u:p@host/x#top", "file://u@host/x#top"},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(Ftp_addressWithoutPassword(c.address), c.shown) << c.address;
}

// Every kind of listing line gives its entry: the link, the icon and the text.
TEST_F(Ftp, ListingLinesGiveTheirEntries)
{
    // A size word longer than any buffer is read only as far as it fits.
    std::string longSize = "-rw-r--r-- 1 0 0 " + std::string(400, '9') + " big";
    const struct {
        const char* line;
        int unixServer;
        const char* page;
    } cases[] = {
        {"drwxr-xr-x    2 0        0            4096 Dec 21 14:00 sub", 1,
         "<DD\n<A 2=/pub/sub\nicon vindel-internal-dir\n\"sub\"\n</A\n"},
        {"-rw-r--r--    1 0        0              42 Dec 21 14:00 README.txt", 1,
         "<DD\n<A 2=/pub/README.txt\nicon vindel-internal-text\n\"README.txt (42 bytes)\"\n</A\n"},
        {"-rw-r--r--    1 0        0             900 Dec 21 14:00 pic.gif", 1,
         "<DD\n<A 2=/pub/pic.gif\nicon vindel-internal-image\n\"pic.gif (900 bytes)\"\n</A\n"},
        {"-rw-r--r--    1 0        0              10 Dec 21 14:00 data", 1,
         "<DD\n<A 2=/pub/data\nicon vindel-internal-binary\n\"data (10 bytes)\"\n</A\n"},
        // A link shows its own name and leads to its target; a long one shows its size.
        {"lrwxrwxrwx    1 0        0               7 Dec 21 14:00 bin -> usr/bin", 1,
         "<DD\n<A 2=/pub/usr/bin\nicon vindel-internal-link\n\"bin\"\n</A\n"},
        {"lrwxrwxrwx    1 0        0             200 Dec 21 14:00 bin -> usr/bin", 1,
         "<DD\n<A 2=/pub/usr/bin\nicon vindel-internal-link\n\"bin (200 bytes)\"\n</A\n"},
        {"crw-rw-rw-    1 0        0          1,   3 Dec 21 14:00 null", 1,
         "<DD\n<A 2=/pub/null\nicon vindel-internal-unknown\n"
         "\"crw-rw-rw-    1 0        0          1,   3 Dec 21 14:00 null\"\n</A\n"},
        // The name is all that follows the date, blanks and all; a link's
        // own name stops at its arrow, and an absolute target is taken
        // from the root. Names are escaped in the addresses.
        {"-rw-r--r--    1 0        0              21 Dec 21 14:00 with blank.txt", 1,
         "<DD\n<A 2=/pub/with%20blank.txt\nicon vindel-internal-text\n\"with blank.txt (21 bytes)\"\n</A\n"},
        {"drwxr-xr-x    2 0        0            4096 Jan  5  2019 dir with  blanks", 1,
         "<DD\n<A 2=/pub/dir%20with%20%20blanks\nicon vindel-internal-dir\n\"dir with  blanks\"\n</A\n"},
        {"lrwxrwxrwx    1 0        0              11 Dec 21 14:00 abs-link -> /README.txt", 1,
         "<DD\n<A 2=/README.txt\nicon vindel-internal-link\n\"abs-link\"\n</A\n"},
        {"lrwxrwxrwx    1 0        0              14 Dec 21 14:00 rel link -> with blank.txt", 1,
         "<DD\n<A 2=/pub/with%20blank.txt\nicon vindel-internal-link\n\"rel link\"\n</A\n"},
        {"-rw-r--r--    1 0        0              17 Dec 21 14:00 50% #1 why?", 1,
         "<DD\n<A 2=/pub/50%25%20%231%20why%3F\nicon vindel-internal-binary\n\"50% #1 why? (17 bytes)\"\n</A\n"},
        // Without a group the size still comes before the date; an owner
        // named like a month is no date.
        {"-rw-r--r--    1 owner      1234 Feb 29 23:59:59 notes 2.txt", 1,
         "<DD\n<A 2=/pub/notes%202.txt\nicon vindel-internal-text\n\"notes 2.txt (1234 bytes)\"\n</A\n"},
        {"-rw-r--r--    1 jan      10           2048 Dec 21 14:00 x y", 1,
         "<DD\n<A 2=/pub/x%20y\nicon vindel-internal-binary\n\"x y (2048 bytes)\"\n</A\n"},
        // A line without a date keeps the last word.
        {"-rw-r--r--    1 0        0              42 yesterday my file", 1,
         "<DD\n<A 2=/pub/file\nicon vindel-internal-binary\n\"file (42 bytes)\"\n</A\n"},
        {"with blank.txt", 0, "<LI\n<A 2=/pub/with%20blank.txt\n\"with blank.txt\"\n</A\n"},
        // Lines that are not entries.
        {"total 12", 1, ""},
        {"", 1, ""},
        {longSize.c_str(), 1, nullptr},
        {"README.txt", 0, "<LI\n<A 2=/pub/README.txt\n\"README.txt\"\n</A\n"},
    };
    for (const auto& c : cases) {
        page = Recording{};
        Stream* stream = RecordingStream_new(&page);
        RecordingStream_setAttributeCount(stream, 8);
        Ftp_writeListEntry(stream, "/pub", c.line, c.unixServer);
        stream->isa->free(stream);
        std::string shown = Readable(page.log);
        shown.erase(shown.rfind("free\n"));
        if (c.page)
            EXPECT_EQ(shown, c.page) << c.line;
        else
            EXPECT_NE(shown.find("icon vindel-internal-binary"), std::string::npos) << shown;
    }
}

TEST_F(Ftp, FtpAddressesOfThisMachineGoToTheFtpClient)
{
    // The hand-off is seen without a server.
    EngineHooks hooks = Engine_wiring();
    hooks.file.FtpAccess_load = recordFtpCall;
    Engine_install(hooks);
    const struct {
        const char* address;
        bool ftp;
    } cases[] = {
        {"ftp://localhost/pub/x.txt", true},
        {"ftp://LOCALHOST/pub/", true},
        {"ftp://other.example/pub/", true},
        {"file://other.example/pub/", true},
        {"file://localhost/nothing-here/x.txt", false},
        {"ftp:///nothing-here/x.txt", false},
    };
    for (const auto& c : cases) {
        g_ftpCalls.clear();
        FileAccess_load(c.address, nullptr, Atom_for("www/present"), nullptr, 0, nullptr);
        EXPECT_EQ(g_ftpCalls.size(), c.ftp ? 1u : 0u) << c.address;
    }
}

TEST_F(Ftp, RootDirectoryPageListsTheFixture)
{
    std::string base = Base("ftp_vsftpd");
    ASSERT_EQ(Load(base + "/"), ACCESS_DELIVERED);
    std::string root = "/" + HostPort("ftp_vsftpd") + "/";
    EXPECT_EQ(Readable(page.log),
              "page " + base + "/\n"
              "<TITLE\n\"FTP Directory of " + root + "\"\n</TITLE\n"
              "<H1\n\"/\"\n</H1\n"
              "<DL\n"
              "<DD\n<A 2=/README.txt\nicon vindel-internal-text\n\"README.txt (42 bytes)\"\n</A\n"
              "<DD\n<A 2=/big.bin\nicon vindel-internal-binary\n\"big.bin (10485760 bytes)\"\n</A\n"
              "<DD\n<A 2=/usr/bin\nicon vindel-internal-link\n\"bin\"\n</A\n"
              "<DD\n<A 2=/index.html\nicon vindel-internal-text\n\"index.html (44 bytes)\"\n</A\n"
              "<DD\n<A 2=/odd\nicon vindel-internal-dir\n\"odd\"\n</A\n"
              "<DD\n<A 2=/pub\nicon vindel-internal-dir\n\"pub\"\n</A\n"
              "<DD\n<A 2=/usr\nicon vindel-internal-dir\n\"usr\"\n</A\n"
              "</DL\nabort\nfree\n");
    EXPECT_GE(g_logoFrames, 1);
    EXPECT_NE(std::find(g_status.begin(), g_status.end(),
                        "Connecting to FTP server \"" + qortest::ServerAddress("ftp_vsftpd").host + "\"..."),
              g_status.end());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Ftp, SubdirectoryHasItsTitleAndParentLink)
{
    std::string base = Base("ftp_vsftpd");
    ASSERT_EQ(Load(base + "/pub/dir"), ACCESS_DELIVERED);
    std::string shown = Readable(page.log);
    EXPECT_EQ(shown.substr(0, shown.find("<DL")),
              "page " + base + "/pub/dir\n"
              "<TITLE\n\"FTP Directory of /" + HostPort("ftp_vsftpd") + "/pub/dir\"\n</TITLE\n"
              "<H1\n\"/pub/dir\"\n</H1\n"
              "<A 2=dir/..\n\"Up to Parent Directory\"\n</A\n");
    EXPECT_NE(shown.find("<A 2=/pub/dir/notes.txt\n"), std::string::npos) << shown;
}

// Names with blanks, '%' and '#' are listed whole and escaped in their
// links; the escaped addresses reach the server decoded.
TEST_F(Ftp, OddNamesAreListedWholeAndLoad)
{
    std::string base = Base("ftp_vsftpd");
    ASSERT_EQ(Load(base + "/odd/"), ACCESS_DELIVERED);
    std::string shown = Readable(page.log);
    EXPECT_NE(shown.find("<H1\n\"/odd/\"\n</H1\n<A 2=..\n\"Up to Parent Directory\"\n</A\n"), std::string::npos)
        << shown;
    for (const char* entry : {"<A 2=/odd/50%25%20%231.txt\nicon vindel-internal-text\n\"50% #1.txt (25 bytes)\"",
                              "<A 2=/README.txt\nicon vindel-internal-link\n\"abs-link\"",
                              "<A 2=/odd/dir%20with%20blank\nicon vindel-internal-dir\n\"dir with blank\"",
                              "<A 2=/odd/with%20blank.txt\nicon vindel-internal-link\n\"rel link\"",
                              "<A 2=/odd/with%20blank.txt\nicon vindel-internal-text\n\"with blank.txt (21 bytes)\""})
        EXPECT_NE(shown.find(entry), std::string::npos) << entry << "\n" << shown;

    for (const char* name : {"with blank.txt", "50% #1.txt"}) {
        Recording file;
        std::string escaped = std::string(name) == "with blank.txt" ? "with%20blank.txt" : "50%25%20%231.txt";
        EXPECT_EQ(Fetch(base + "/odd/" + escaped, file), ACCESS_DELIVERED) << name;
        EXPECT_EQ(file.data, FixtureFile("ftp_vsftpd", (std::string("odd\\") + name).c_str())) << name;
    }
    page = Recording{};
    ASSERT_EQ(Load(base + "/odd/dir%20with%20blank"), ACCESS_DELIVERED);
    shown = Readable(page.log);
    EXPECT_NE(shown.find("<H1\n\"/odd/dir with blank\"\n</H1\n<A 2=dir%20with%20blank/..\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("<A 2=/odd/dir%20with%20blank/inner%20file.txt\n"), std::string::npos) << shown;
    std::string log = VsftpdLog();
    EXPECT_NE(log.find("\"RETR /odd/with blank.txt\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"CWD /odd/dir with blank\""), std::string::npos) << log;
}

TEST_F(Ftp, BigFileArrivesByteExactInPassiveMode)
{
    std::string expected = FixtureFile("ftp_vsftpd", "big.bin");
    ASSERT_EQ(expected.size(), 10u * 1024 * 1024);
    Recording file;
    ASSERT_EQ(Fetch(Base("ftp_vsftpd") + "/big.bin", file), ACCESS_DELIVERED);
    EXPECT_EQ(file.data.size(), expected.size());
    EXPECT_TRUE(file.data == expected);
    std::string log = VsftpdLog();
    EXPECT_NE(log.find("\"PASV\""), std::string::npos);
    EXPECT_NE(log.find("\"TYPE I\""), std::string::npos);
}

TEST_F(Ftp, SecondLoadReusesTheControlConnection)
{
    std::string base = Base("ftp_vsftpd");
    int before = Count(VsftpdLog(), "OK LOGIN");
    Recording first, second;
    ASSERT_EQ(Fetch(base + "/README.txt", first), ACCESS_DELIVERED);
    ASSERT_EQ(Load(base + "/pub/"), ACCESS_DELIVERED);
    ASSERT_EQ(Fetch(base + "/index.html", second), ACCESS_DELIVERED);
    EXPECT_EQ(first.data, FixtureFile("ftp_vsftpd", "README.txt"));
    EXPECT_EQ(second.data, FixtureFile("ftp_vsftpd", "index.html"));
    EXPECT_EQ(Count(VsftpdLog(), "OK LOGIN"), before + 1);
    EXPECT_EQ(FtpAccess_connectionCount(), 1);
}

TEST_F(Ftp, MissingFileIsRefusedAndTheConnectionStays)
{
    std::string base = Base("ftp_vsftpd");
    Recording none, file;
    EXPECT_EQ(Fetch(base + "/no-such-file.txt", none), FTP_NOT_FOUND);
    EXPECT_EQ(Fetch(base + "/README.txt", file), ACCESS_DELIVERED);
    EXPECT_EQ(file.data, FixtureFile("ftp_vsftpd", "README.txt"));
    EXPECT_EQ(FtpAccess_connectionCount(), 1);
}

// A file of unknown type whose save question is answered No is not fetched;
// the connection serves the next load.
TEST_F(Ftp, DeclinedUnknownFileIsNotFetched)
{
    std::string base = Base("ftp_vsftpd");
    boxes.answer = IDNO;
    int before = Count(VsftpdLog(), "\"RETR /big.bin\"");
    EXPECT_EQ(Load(base + "/big.bin"), ACCESS_DELIVERED);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].type, (UINT)MB_YESNO);
    EXPECT_EQ(Count(VsftpdLog(), "\"RETR /big.bin\""), before);
    Recording file;
    ASSERT_EQ(Fetch(base + "/README.txt", file), ACCESS_DELIVERED);
    EXPECT_EQ(file.data, FixtureFile("ftp_vsftpd", "README.txt"));
    EXPECT_EQ(FtpAccess_connectionCount(), 1);
}

// The anonymous password is the E-mail setting, or empty (which vsftpd
// writes as "?").
TEST_F(Ftp, AnonymousPasswordIsTheEmailSetting)
{
    for (const char* email : {"tester@example.com", ""}) {
        const char* logged = *email ? email : "?";
        FtpAccess_closeAll();
        WritePrivateProfileStringA("Main", "E-mail", email, g_settings.c_str());
        Recording file;
        ASSERT_EQ(Fetch(Base("ftp_vsftpd") + "/README.txt", file), ACCESS_DELIVERED) << email;
        std::string log = VsftpdLog();
        size_t last = log.rfind("OK LOGIN");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(log.substr(last, log.find('\n', last) - last),
                  "OK LOGIN: Client \"127.0.0.1\", anon password \"" + std::string(logged) + "\"");
    }
}

TEST_F(Ftp, NamedUserLogsInAsThatUserOnAConnectionOfItsOwn)
{
    std::string base = Base("ftp_vsftpd");
    Recording anonymous;
    ASSERT_EQ(Fetch(base + "/README.txt", anonymous), ACCESS_DELIVERED);
    int before = Count(VsftpdLog(), "[qorftp] OK LOGIN");

    std::string address = Base("ftp_vsftpd", "qorftp:qorpass") + "/";
    ASSERT_EQ(Load(address), ACCESS_DELIVERED);
    EXPECT_EQ(Count(VsftpdLog(), "[qorftp] OK LOGIN"), before + 1);
    EXPECT_EQ(FtpAccess_connectionCount(), 2);
    // The page is the address's without the password.
    std::string shown = Readable(page.log);
    EXPECT_EQ(shown.find("qorpass"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, shown.find("<H1")), "page " + Base("ftp_vsftpd", "qorftp") + "/\n<TITLE\n"
                                                  "\"FTP Directory of /qorftp@" + HostPort("ftp_vsftpd") +
                                                  "/\"\n</TITLE\n");
    EXPECT_TRUE(g_logins.empty());

    // The password is remembered for that user: no dialog, the same connection.
    Recording file;
    EXPECT_EQ(Fetch(Base("ftp_vsftpd", "qorftp") + "/README.txt", file), ACCESS_DELIVERED);
    EXPECT_TRUE(g_logins.empty());
    EXPECT_EQ(Count(VsftpdLog(), "[qorftp] OK LOGIN"), before + 1);
}

TEST_F(Ftp, UserWithoutPasswordIsAskedOnce)
{
    std::string address = Base("ftp_vsftpd", "qorftp") + "/README.txt";
    g_dialogAnswer = "qorpass";
    Recording first, second;
    ASSERT_EQ(Fetch(address, first), ACCESS_DELIVERED);
    EXPECT_EQ(first.data, FixtureFile("ftp_vsftpd", "README.txt"));
    ASSERT_EQ(g_logins.size(), 1u);
    EXPECT_EQ(g_logins[0], "qorftp");
    ASSERT_EQ(Fetch(address, second), ACCESS_DELIVERED);
    EXPECT_EQ(g_logins.size(), 1u);

    // Cancel: the e-mail address is tried as the password.
    FtpAccess_closeAll();
    g_dialogAnswer.clear();
    EXPECT_EQ(Load(address), FTP_LOGIN_FAILED);
    EXPECT_EQ(g_logins.size(), 2u);
}

TEST_F(Ftp, RefusedLoginShowsTheServersReply)
{
    std::string address = Base("ftp_vsftpd", "qorftp:wrong") + "/";
    EXPECT_EQ(Load(address), FTP_LOGIN_FAILED);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "FTP Server Login Error");
    EXPECT_EQ(boxes.boxes[0].text, "Login incorrect.\n");
    EXPECT_EQ(boxes.boxes[0].type, (UINT)MB_ICONHAND);
    EXPECT_EQ(FtpAccess_connectionCount(), 0);
    // A line break typed into the dialog never reaches a command.
    FtpAccess_closeAll();
    g_dialogAnswer = "qorpass\r\nDELE README.txt";
    EXPECT_EQ(Load(Base("ftp_vsftpd", "qorftp") + "/"), FTP_BAD_ADDRESS);
}

TEST_F(Ftp, LineBreaksInTheAddressAreRefused)
{
    std::string base = Base("ftp_vsftpd");
    int before = Count(VsftpdLog(), "CONNECT: Client");
    for (std::string address : {base + "/README.txt\r\nDELE README.txt", base + "/a\nb", base + "/a\rb",
                                Base("ftp_vsftpd", "u:p\r\nw") + "/", base + "/README.txt%0D%0ADELE%20README.txt",
                                base + "/a%0ab", base + "/a%0Db", base + "/a%00b"})
        EXPECT_EQ(FtpAccess_load(address.c_str(), nullptr, Atom_for("www/present"), nullptr, 0, nullptr),
                  FTP_BAD_ADDRESS);
    EXPECT_EQ(FtpAccess_connectionCount(), 0);
    EXPECT_EQ(Count(VsftpdLog(), "CONNECT: Client"), before);
    EXPECT_EQ(FtpAccess_load("", nullptr, Atom_for("www/present"), nullptr, 0, nullptr), FTP_EMPTY_ADDRESS);
}

// pyftpdlib refuses PASV: the data comes over an active connection. Its
// greeting runs over several lines, one of them starting with other digits.
TEST_F(Ftp, BigFileArrivesByteExactInActiveMode)
{
    std::string expected = FixtureFile("ftp_cases", "big.bin");
    ASSERT_EQ(expected.size(), 10u * 1024 * 1024);
    Recording file;
    ASSERT_EQ(Fetch(Base("ftp_cases") + "/big.bin", file), ACCESS_DELIVERED);
    EXPECT_EQ(file.data.size(), expected.size());
    EXPECT_TRUE(file.data == expected);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Ftp, DataConnectionsOfOddServers)
{
    const struct {
        const char* user;
        const char* why;
    } cases[] = {
        {"passive:pw", "PASV accepted"},
        {"short227:pw", "a 227 without its last port byte: active mode"},
        {"intruder:pw", "a stranger reaches the active port first and is turned away"},
    };
    std::string expected = FixtureFile("ftp_cases", "README.txt");
    for (const auto& c : cases) {
        Recording file;
        EXPECT_EQ(Fetch(Base("ftp_cases", c.user) + "/README.txt", file), ACCESS_DELIVERED) << c.why;
        EXPECT_EQ(file.data, expected) << c.why;
    }
}

// The listener of active mode takes one connection and is closed.
TEST_F(Ftp, ActiveListenerIsClosedAfterTheAccept)
{
    Recording file;
    ASSERT_EQ(Fetch(Base("ftp_cases") + "/README.txt", file), ACCESS_DELIVERED);
    std::string log = CasesLog();
    size_t at = log.rfind("PORT ");
    ASSERT_NE(at, std::string::npos);
    int n[6] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + at, "PORT %d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 6);
    sockaddr_in listener = {};
    listener.sin_family = AF_INET;
    listener.sin_addr.s_addr = htonl((u_long)((n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3]));
    listener.sin_port = htons((u_short)(n[4] * 256 + n[5]));
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_NE(ws11_connect(s, (const sockaddr*)&listener, sizeof listener), 0);
    EXPECT_EQ(ws11_WSAGetLastError(), WSAECONNREFUSED);
    ws11_closesocket(s);
}

TEST_F(Ftp, SystReplyChoosesTheListing)
{
    const struct {
        const char* user;
        const char* list;
        const char* readme;
    } cases[] = {
        {"", "<DL", "<DD\n<A 2=/README.txt\nicon vindel-internal-text\n\"README.txt (42 bytes)\"\n</A\n"},
        {"lower:pw", "<DL", "<DD\n<A 2=/README.txt\n"},
        {"dos:pw", "<UL", "<LI\n<A 2=/README.txt\n\"README.txt\"\n</A\n"},
        {"nosyst:pw", "<UL", "<LI\n<A 2=/README.txt\n\"README.txt\"\n</A\n"},
    };
    for (const auto& c : cases) {
        page = Recording{};
        ASSERT_EQ(Load(Base("ftp_cases", c.user) + "/"), ACCESS_DELIVERED) << c.user;
        std::string shown = Readable(page.log);
        EXPECT_NE(shown.find("\n" + std::string(c.list) + "\n"), std::string::npos) << c.user << shown;
        EXPECT_NE(shown.find(c.readme), std::string::npos) << c.user << shown;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Ftp, ListingLineEnds)
{
    ASSERT_EQ(Load(Base("ftp_cases") + "/odd"), ACCESS_DELIVERED);
    std::string shown = Readable(page.log);
    std::string list = shown.substr(shown.find("<DL"));
    EXPECT_EQ(list, "<DL\n"
                    "<DD\n<A 2=/odd/plain.txt\nicon vindel-internal-text\n\"plain.txt (12 bytes)\"\n</A\n"
                    "<DD\n<A 2=/odd/usr/bin\nicon vindel-internal-link\n\"bin\"\n</A\n"
                    // A carriage return ends the line and takes the next character with it.
                    "<DD\n<A 2=/odd/sub\nicon vindel-internal-dir\n\"sub\"\n</A\n"
                    "<DD\n<A 2=/odd/usr/bin\nicon vindel-internal-link\n\"long (200 bytes)\"\n</A\n"
                    // The last line has no line end.
                    "<DD\n<A 2=/odd/last.gif\nicon vindel-internal-image\n\"last.gif (5 bytes)\"\n</A\n"
                    "</DL\nabort\nfree\n");
    EXPECT_NE(std::find(g_status.begin(), g_status.end(), "Read 0 lines of FTP directory..."), g_status.end());
}

// A server that closed the connection meanwhile, silently or with 421:
// the first command fails and the second attempt logs in again.
TEST_F(Ftp, ReconnectAfterTheServerClosed)
{
    for (const char* user : {"quiet", "timeout"}) {
        std::string address = Base("ftp_cases", std::string(user) + ":pw") + "/README.txt";
        std::string login = "USER '" + std::string(user) + "' logged in.";
        int before = Count(CasesLog(), login);
        Recording first, second;
        ASSERT_EQ(Fetch(address, first), ACCESS_DELIVERED) << user;
        Sleep(1200);
        ASSERT_EQ(Fetch(address, second), ACCESS_DELIVERED) << user;
        EXPECT_EQ(second.data, FixtureFile("ftp_cases", "README.txt")) << user;
        EXPECT_EQ(Count(CasesLog(), login), before + 2) << user;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Ftp, ServerThatSends421AtLoginLosesTheConnection)
{
    EXPECT_EQ(Load(Base("ftp_cases", "busy:pw") + "/"), FTP_LOST_CONNECTION);
    EXPECT_EQ(FtpAccess_connectionCount(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace

// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "net.h"
#include "format.h"
#include "loadstate.h"
#include "recording.h"
#include "services.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Names that reached fakeLookup, in order. The number of entries shows whether the host cache or a
// dotted address spared a lookup.
std::vector<std::string> g_lookups;
std::vector<std::string> g_status;
int g_viewLoading;

hostent* fakeLookup(const char* name)
{
    // Logged before the search, so that failed lookups count as well.
    g_lookups.push_back(name);
    static in_addr address;
    // The result lives in static storage, as with gethostbyname: each successful call overwrites
    // the address that earlier results point to.
    static char* list[2] = {(char*)&address, nullptr};
    static hostent entry = {nullptr, nullptr, AF_INET, 4, list};
    const struct {
        const char* name;
        const char* address;
    } known[] = {{"www.example", "10.1.2.3"}, {"other.example", "10.9.9.9"}, {"3com", "10.3.3.3"},
                 {"1.2.3", "10.0.1.2"}};
    for (const auto& host : known)
        if (_stricmp(host.name, name) == 0) {
            address.s_addr = inet_addr(host.address);
            return &entry;
        }
    return nullptr;
}

int viewLoading() { return g_viewLoading; }

HWND fakeMainWindow() { return GetDesktopWindow(); }
void fakeStatus(LPCSTR text) { g_status.push_back(text); }

// Gives the tests control of name lookup, the view's loading state and the status bar, while
// sockets and files are real. Host cache, transfer state and bound input outlive a test, so SetUp
// and TearDown clear them.
class Net : public testing::Test {
protected:
    void SetUp() override
    {
        g_lookups.clear();
        g_status.clear();
        g_viewLoading = 1;
        // No name server in a test; the view and the status bar are the program's.
        hooks = Engine_wiring();
        hooks.net = {fakeLookup, viewLoading};
        hooks.shellFrame = {fakeMainWindow, fakeStatus};
        Engine_install(hooks);
        transferState = TransferState{};
        Net_lookupHost("nowhere.invalid");  // empties the host cache
        // Emptying the cache has itself logged a name.
        g_lookups.clear();
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override
    {
        Net_freeInput();
        Engine_unwire();
        transferState = TransferState{};
        ws11_WSACleanup();
    }
    // Kept as a member so that a test can change one entry and install the set again.
    EngineHooks hooks{};

    // A file to read from, opened for reading.
    HFILE openFile(const std::string& content)
    {
        // The caller owns the returned handle: it calls Net_forgetInput and then _lclose.
        std::string path = qortest::FreshDir(testing::UnitTest::GetInstance()->current_test_info()->name()) + "in.bin";
        qortest::WriteFile(path, content);
        OFSTRUCT unused;
        HFILE file = OpenFile(path.c_str(), &unused, OF_READ);
        EXPECT_NE(file, HFILE_ERROR);
        return file;
    }

    // A loopback connection whose far end has sent `content` and closed:
    // the receiving socket in handle form.
    int receivedSocket(const std::string& content)
    {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // The port stays 0, so that bind picks a free one; getsockname then reads it back into the
        // same address, which connect uses.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener, (sockaddr*)&address, sizeof address), 0);
        int length = sizeof address;
        getsockname(listener, (sockaddr*)&address, &length);
        // Listening must come before connect. The waiting connection is completed by the system,
        // so one thread can connect first and accept afterwards.
        listen(listener, 1);
        SOCKET sender = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(connect(sender, (sockaddr*)&address, sizeof address), 0);
        SOCKET receiver = accept(listener, nullptr, nullptr);
        EXPECT_NE(receiver, INVALID_SOCKET);
        // Nobody reads yet, so the whole content has to fit into the socket buffers. The largest
        // use here is 5019 bytes.
        EXPECT_EQ(send(sender, content.data(), (int)content.size(), 0), (int)content.size());
        // Closing the far end is what gives the reader its end of input after the last byte.
        closesocket(sender);
        closesocket(listener);
        // Socket handles are offset by FORMAT_HANDLE_SOCKET to tell them from file handles;
        // whoever closes the socket subtracts it again.
        return (int)receiver + FORMAT_HANDLE_SOCKET;
    }

    static std::string readLine()
    {
        std::string line;
        // The character is held as an int, since byte 0xFF cast to a signed char would look like
        // the -1 at the end. The line keeps its '\n'; at the end of input the result is empty.
        for (int c; (c = Net_getCharacter(0)) != -1;) {
            line += (char)c;
            if (c == '\n')
                break;
        }
        return line;
    }
    static std::string readAll()
    {
        std::string all;
        for (int c; (c = Net_getCharacter(0)) != -1;)
            all += (char)c;
        return all;
    }
};

std::string dotted(const sockaddr_in& address)
{
    return inet_ntoa(address.sin_addr);
}

TEST_F(Net, HostsAndPortsAreParsed)
{
    const struct {
        const char* text;
        int result;
        const char* address;  // null: not filled
        int port;
        // False only for four complete numbers, with or without a port: those need no name server.
        bool lookedUp;
    } cases[] = {
        {"127.0.0.1", 0, "127.0.0.1", 80, false},
        {"127.0.0.1:8080", 0, "127.0.0.1", 8080, false},
        {"192.168.10.200:", 0, "192.168.10.200", 80, false},
        {"www.example", 0, "10.1.2.3", 80, true},
        {"www.example:70", 0, "10.1.2.3", 70, true},
        {"www.example:", 0, "10.1.2.3", 80, true},
        {"www.example:http", 0, "10.1.2.3", 80, true},
        {"www.example:99999", 0, "10.1.2.3", 80, true},
        // Beginning with a digit does not make a dotted address.
        {"3com", 0, "10.3.3.3", 80, true},
        {"1.2.3", 0, "10.0.1.2", 80, true},
        {"1.2.3.4.5", -16, nullptr, 80, true},
        {"1.2.3.4x", -16, nullptr, 80, true},
        {"256.1.1.1", -16, nullptr, 80, true},
        {"nowhere.invalid:21", -16, nullptr, 21, true},
        {"", -16, nullptr, 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_lookups.clear();
        // Cleared before the cache is emptied, which is enough because Net_lookupHost shows no
        // status text; the message belongs to the address parsing.
        g_status.clear();
        Net_lookupHost("nowhere.invalid");  // no cached name between cases
        g_lookups.clear();
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(80);
        address.sin_addr.s_addr = inet_addr("1.1.1.1");
        EXPECT_EQ(Net_parseInetAddress(&address, c.text), c.result);
        EXPECT_EQ(dotted(address), c.address ? c.address : "1.1.1.1");
        EXPECT_EQ(ntohs(address.sin_port), c.port);
        EXPECT_EQ(g_lookups.size(), c.lookedUp ? 1u : 0u);
        if (c.lookedUp) {
            // Only the part before the colon is looked up. Without a colon, find returns npos and
            // substr gives the whole text.
            std::string host = std::string(c.text).substr(0, std::string(c.text).find(':'));
            EXPECT_EQ(g_status, std::vector<std::string>{"Doing nameserver lookup on \"" + host + "\"..."});
        } else {
            EXPECT_TRUE(g_status.empty());
        }
    }
}

TEST_F(Net, LongHostTextIsRefusedUncut)
{
    sockaddr_in address = {};
    std::string longName(300, 'a');
    EXPECT_EQ(Net_parseInetAddress(&address, longName.c_str()), -16);
    // 250 digits and ".2.3.4" make 256 characters, one too many. A failed lookup gives -16 as
    // well, so it is the empty g_lookups that proves the refusal.
    EXPECT_EQ(Net_parseInetAddress(&address, (std::string(250, '1') + ".2.3.4").c_str()), -16);
    EXPECT_TRUE(g_lookups.empty());
    std::string longest = std::string(251, 'b') + ":123";  // 255 characters fit
    EXPECT_EQ(Net_parseInetAddress(&address, longest.c_str()), -16);
    EXPECT_EQ(g_lookups, std::vector<std::string>{std::string(251, 'b')});
    EXPECT_EQ(ntohs(address.sin_port), 123);
}

TEST_F(Net, OneHostNameIsCached)
{
    hostent* entry = Net_lookupHost("www.example");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    EXPECT_EQ(entry->h_name, nullptr);
    // fakeLookup returns no alias list at all, so reading its first element shows that
    // Net_lookupHost hands out an entry of its own, with an empty list.
    EXPECT_EQ(entry->h_aliases[0], nullptr);
    EXPECT_EQ(entry->h_addr_list[1], nullptr);
    EXPECT_EQ(std::string(inet_ntoa(*(in_addr*)entry->h_addr_list[0])), "10.1.2.3");
    // The cached name is compared without regard to case, and the same entry comes back.
    EXPECT_EQ(Net_lookupHost("WWW.Example"), entry);
    EXPECT_EQ(g_lookups.size(), 1u);

    Net_lookupHost("other.example");
    Net_lookupHost("www.example");
    EXPECT_EQ(g_lookups.size(), 3u);
    EXPECT_EQ(Net_lookupHost("nowhere.invalid"), nullptr);
    EXPECT_NE(Net_lookupHost("www.example"), nullptr);  // a failed lookup forgot it
    EXPECT_EQ(g_lookups.size(), 5u);
}

TEST_F(Net, RealLookupsThroughTheSocketLayer)
{
    // Replaces only the lookup; the view and the status bar stay under the fixture's control.
    hooks.net.gethostbyname = ws11_gethostbyname;
    Engine_install(hooks);
    for (const char* host : {"localhost", "127.0.0.1", "localhost:8080"}) {
        SCOPED_TRACE(host);
        sockaddr_in address = {};
        EXPECT_EQ(Net_parseInetAddress(&address, host), 0);
        EXPECT_EQ(dotted(address), "127.0.0.1");
    }
    sockaddr_in address = {};
    // The .invalid domain is reserved, so no name server should know this host.
    EXPECT_EQ(Net_parseInetAddress(&address, "no-such-host.invalid"), -16);
}

TEST_F(Net, SmallServices)
{
    EXPECT_STREQ(Net_localHostName(), "localhost");
    // Net_reportFailure takes the code from the socket layer's last error and returns it negated.
    ws11_WSASetLastError(WSAECONNREFUSED);
    EXPECT_EQ(Net_reportFailure("connect"), -WSAECONNREFUSED);
}

TEST_F(Net, CharactersAreBytesAndTheEndIsMinusOne)
{
    std::string content = "a\r\nb\xFF";
    // Appended by itself, because a string literal added as text would end at the null.
    content += '\0';
    content += "c\r\r\n\xFE";
    HFILE file = openFile(content);
    Net_bindInputAs(file, 1);
    std::vector<int> seen;
    for (int c; (c = Net_getCharacter(0)) != -1;)
        seen.push_back(c);
    // Every CR is dropped, also the doubled one before LF, while 0xFF and 0 come through as plain
    // values.
    EXPECT_EQ(seen, (std::vector<int>{'a', '\n', 'b', 0xFF, 0, 'c', '\n', 0xFE}));
    EXPECT_EQ(Net_getCharacter(0), -1);  // and it stays at the end
    // Counts the characters delivered: 11 bytes were in the file, three of them CR.
    EXPECT_EQ(transferState.byteCount, 8);
    // Forgotten before closing: read-ahead is kept by handle number, and the system may give the
    // same number to the next file.
    Net_forgetInput(file);
    _lclose(file);
}

TEST_F(Net, ProgressEvery256Characters)
{
    const struct {
        int progress;
        int imageTransfer;
        int loading;
        std::vector<std::string> shown;
        // The text left in transferState, which is composed even when the view is not loading and
        // nothing is shown. Without progress it stays empty.
        const char* last;
    } cases[] = {
        {1, 0, 1, {"Transfering  page.html: 256 bytes", "Transfering  page.html: 512 bytes"},
         "Transfering  page.html: 512 bytes"},
        {1, 1, 1, {"Transfering inline image  page.html: 256 bytes", "Transfering inline image  page.html: 512 bytes"},
         "Transfering inline image  page.html: 512 bytes"},
        {1, 0, 0, {}, "Transfering  page.html: 512 bytes"},
        {0, 0, 1, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress * 100 + c.imageTransfer * 10 + c.loading);
        g_status.clear();
        // Clears the previous row's count and text; the last row expects an empty text.
        transferState = TransferState{};
        Transfer_setName("page.html");
        transferState.imageTransfer = (int16_t)c.imageTransfer;
        g_viewLoading = c.loading;
        // 700 characters pass the marks at 256 and 512; the remaining 188 bring no further
        // message.
        HFILE file = openFile(std::string(700, 'x'));
        Net_bindInputAs(file, 1);
        while (Net_getCharacter(c.progress) != -1) {
        }
        EXPECT_EQ(g_status, c.shown);
        EXPECT_STREQ(transferState.statusText, c.last);
        Net_forgetInput(file);
        _lclose(file);
    }
}

TEST_F(Net, RebindingKeepsBytesReadAheadPerHandle)
{
    // The control connection's two replies came in one read.
    int control = receivedSocket("150 Opening data connection\r\n226 Transfer complete\r\n");
    int data = receivedSocket("line one\r\nline two\r\n");
    Net_bindInput(control);
    EXPECT_EQ(readLine(), "150 Opening data connection\n");
    // Binding another handle must not throw away the 226 reply, which may already have been read
    // along with the first line.
    Net_bindInput(data);
    EXPECT_EQ(readAll(), "line one\nline two\n");
    Net_bindInput(control);
    EXPECT_EQ(readLine(), "226 Transfer complete\n");
    EXPECT_EQ(Net_getCharacter(0), -1);
    Net_forgetInput(control);
    Net_forgetInput(data);
    ws11_closesocket((SOCKET)(control - FORMAT_HANDLE_SOCKET));
    ws11_closesocket((SOCKET)(data - FORMAT_HANDLE_SOCKET));
}

TEST_F(Net, TheCopyLoopGetsTheBytesAfterTheHeader)
{
    std::string body;
    // As 7 is odd, the pattern runs through all 256 byte values, CR, LF and 0 among them, so any
    // conversion of the body would show.
    for (int i = 0; i < 5000; ++i)
        body += (char)(i * 7);
    int handle = receivedSocket("HTTP/1.0 200 OK\r\n\r\n" + body);
    Net_bindInput(handle);
    EXPECT_EQ(readLine(), "HTTP/1.0 200 OK\n");
    EXPECT_EQ(readLine(), "\n");
    Recording recording;
    recording.logBlocks = false;
    Stream* stream = RecordingStream_new(&recording);
    // Reading the header by character has probably fetched part of the body too. The copy must
    // start with those bytes, and must pass CR on, unlike Net_getCharacter.
    EXPECT_EQ(Format_copyToStream(handle, stream, 0), ACCESS_LOADED);
    // Compared as a plain condition, so that a failure does not print 5000 binary bytes.
    EXPECT_TRUE(recording.data == body);
    // The copy leaves the stream open; freeing it is up to the caller.
    stream->isa->free(stream);
    Net_forgetInput(handle);
    ws11_closesocket((SOCKET)(handle - FORMAT_HANDLE_SOCKET));
}

} // namespace

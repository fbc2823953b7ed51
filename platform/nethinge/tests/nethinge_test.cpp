// NETHINGE.DLL as its callers bind it, by name, against loopback servers.
#include <winsock2.h>

#include "nethinge.h"
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The exports, bound by name from a fresh load for every test.
struct Api {
    decltype(&COMMINITIAL) initial;
    decltype(&COMMOPEN) open;
    decltype(&COMMWAITFORDATA) wait;
    decltype(&COMMREAD) read;
    decltype(&COMMCHARSPRESENT) present;
    decltype(&COMMWRITEBLOCK) write;
    decltype(&COMMWRITEEX) writeEx;
    decltype(&COMMCLOSE) close;
    decltype(&COMMGETERRORMESSAGESTRING) text;
    decltype(&COMMGETMYIP) myIp;
    decltype(&COMMLISTEN) listen;
    decltype(&COMMALLOWNEWSERVER) allow;
    decltype(&COMMALLOWEVENT) event;
};

class Nethinge : public testing::Test {
protected:
    void SetUp() override
    {
        library_ = LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\NETHINGE.DLL").c_str());
        ASSERT_TRUE(library_);
        // Taking the slot by reference lets its own type drive the cast, so each export is bound
        // with the signature declared in the header.
        auto bind = [&](auto& slot, const char* name) {
            slot = (std::remove_reference_t<decltype(slot)>)(void*)GetProcAddress(library_, name);
            ASSERT_TRUE(slot) << name;
        };
        bind(api.initial, "COMMINITIAL");
        bind(api.open, "COMMOPEN");
        bind(api.wait, "COMMWAITFORDATA");
        bind(api.read, "COMMREAD");
        bind(api.present, "COMMCHARSPRESENT");
        bind(api.write, "COMMWRITEBLOCK");
        bind(api.writeEx, "COMMWRITEEX");
        bind(api.close, "COMMCLOSE");
        bind(api.text, "COMMGETERRORMESSAGESTRING");
        bind(api.myIp, "COMMGETMYIP");
        bind(api.listen, "COMMLISTEN");
        bind(api.allow, "COMMALLOWNEWSERVER");
        bind(api.event, "COMMALLOWEVENT");
        ASSERT_TRUE(api.initial());
        // The tests open sockets of their own, so they start Winsock for themselves; WSACleanup in
        // TearDown balances this call.
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    void TearDown() override
    {
        FreeLibrary(library_);
        WSACleanup();
    }

    int open(const char* server)
    {
        qortest::Server address = qortest::ServerAddress(server);
        WORD a = 0, b = 0;
        // The 1 marks the host as a dotted address. The result is a handle from 0 up or a negative
        // COMM_ code.
        return api.open(address.host.c_str(), 1, address.port, 0, &a, &b);
    }
    // A status line read one byte per call, as the news reader and the FTP library read them.
    std::string line(int handle)
    {
        std::string text;
        // The bound counts waits as well as bytes, so a peer that never ends its line cannot hang
        // the test. Failures are appended to the text, for example "<-14>", and so show up in the
        // comparison that fails.
        for (int i = 0; i < 1000; ++i) {
            char c;
            int n = api.read(handle, &c, 1);
            if (n == 1) {
                text += c;
                // The ending is looked for only from two characters on, and is cut off: "ok\r\n"
                // comes back as "ok".
                if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
                    return text.substr(0, text.size() - 2);
            } else if (n == 0) {
                // A read of 0 means nothing has arrived yet, not the end, so the loop waits up to
                // ten seconds and reads again.
                if (!api.wait(handle, 10))
                    return text + "<timeout>";
            } else {
                return text + "<" + std::to_string(n) + ">";
            }
        }
        return text + "<long>";
    }

    HMODULE library_ = nullptr;
    Api api{};
};

TEST_F(Nethinge, TalksToALoopbackServer)
{
    int h = open("echo");
    ASSERT_GE(h, 0) << h;
    EXPECT_EQ(line(h), "200 qor test server ready");
    EXPECT_FALSE(api.present(h));
    // Nothing waits: COMMREAD answers 0 at once.
    char buffer[64];
    DWORD start = GetTickCount();
    EXPECT_EQ(api.read(h, buffer, sizeof buffer), 0);
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(api.write(h, "hello", 5), 5);
    // Two writes make one line for the server, which shows that block borders mean nothing on the
    // stream.
    EXPECT_EQ(api.write(h, "\r\n", 2), 2);
    EXPECT_EQ(line(h), "ECHO hello");
    BYTE ip[4] = {};
    EXPECT_EQ(api.myIp(ip, h), 0);
    EXPECT_EQ(ip[0], 127);
    EXPECT_EQ(ip[3], 1);
    EXPECT_EQ(api.event(h), 0);
    api.close(h);
    EXPECT_EQ(api.read(h, buffer, 1), COMM_BADHANDLE);
}

TEST_F(Nethinge, AClosedConnectionReadsAsClosedNeverAsNothing)
{
    int h = open("nethinge_close");
    ASSERT_GE(h, 0) << h;
    EXPECT_EQ(line(h), "220 closing now");
    // The wait succeeds although no more data comes: the end of the connection also counts as
    // something to read, and the read then tells which it was.
    ASSERT_TRUE(api.wait(h, 10));
    char c;
    // A read of no bytes answers 0 even here and does not use up the closed state, which the next
    // read still reports.
    EXPECT_EQ(api.read(h, &c, 0), 0);
    int n = api.read(h, &c, 1);
    EXPECT_TRUE(n == COMM_CLOSED || n == COMM_RESET) << n;
    api.close(h);
}

TEST_F(Nethinge, OpenFailures)
{
    WORD a, b;
    // The top-level name "invalid" is reserved and never resolves, so the lookup fails on any
    // network.
    EXPECT_EQ(api.open("nosuchhost.invalid", 0, 80, 0, &a, &b), COMM_UNKNOWNHOST);
    // A loopback port nobody listens on.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // Binding with port 0 makes the system pick a free port. getsockname learns its number and
    // closing the socket gives it up, so the connection is refused.
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof own;
    bind(s, (sockaddr*)&own, sizeof own);
    getsockname(s, (sockaddr*)&own, &size);
    closesocket(s);
    EXPECT_EQ(api.open("127.0.0.1", 1, ntohs(own.sin_port), 0, &a, &b), COMM_REFUSED);
    EXPECT_EQ(api.open("", 0, 80, 0, &a, &b), COMM_FAILURE);
}

TEST_F(Nethinge, SilentPeerTimesOutAndTextsCoverEveryCode)
{
    int h = open("nethinge_silent");
    ASSERT_GE(h, 0);
    DWORD start = GetTickCount();
    EXPECT_EQ(api.wait(h, 1), 0);
    DWORD took = GetTickCount() - start;
    // The lower bound is below 1000 because GetTickCount moves in steps of several milliseconds.
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 5000u);
    api.close(h);
    // The loop runs over the codes from COMM_FAILURE to COMM_QUITTING; 0 and -17 lie just outside
    // and must have no text.
    for (int code = -1; code >= -16; --code) {
        LPCSTR text = api.text(code);
        ASSERT_TRUE(text) << code;
        EXPECT_GT(std::strlen(text), 5u) << code;
    }
    EXPECT_EQ(api.text(0), nullptr);
    EXPECT_EQ(api.text(-17), nullptr);
}

TEST_F(Nethinge, QuitDuringAWaitReachesTheProgramAndEndsEveryCall)
{
    int h = open("nethinge_silent");
    ASSERT_GE(h, 0);
    // The quit is pending on this thread before the wait starts, so a wait that handles messages
    // meets it at once instead of using its 30 seconds.
    PostQuitMessage(3);
    DWORD start = GetTickCount();
    // The answer is true rather than a timeout, so a caller goes on to its read and gets
    // COMM_QUITTING there.
    EXPECT_TRUE(api.wait(h, 30));
    EXPECT_LT(GetTickCount() - start, 5000u);
    char c;
    EXPECT_EQ(api.read(h, &c, 1), COMM_QUITTING);
    EXPECT_EQ(api.write(h, "x", 1), COMM_QUITTING);
    WORD a, b;
    EXPECT_EQ(api.open("127.0.0.1", 1, 1, 0, &a, &b), COMM_QUITTING);
    MSG message;
    // The library must leave the quit in the queue with its exit code, or the program's own
    // message loop would never end.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
    api.close(h);
}

TEST_F(Nethinge, ListeningHandleBecomesTheDataConnection)
{
    WORD port = 0;
    int listener = api.listen(0, &port);
    ASSERT_GE(listener, 0) << listener;
    ASSERT_GT(port, 0);
    // With no client waiting the call answers 0 at once instead of blocking.
    EXPECT_EQ(api.allow(listener), 0);

    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, (sockaddr*)&to, sizeof to), 0);
    int accepted = 0;
    // At most 200 tries of 10 ms, about two seconds, for the connection to reach the listener.
    for (int i = 0; i < 200 && (accepted = api.allow(listener)) == 0; ++i)
        Sleep(10);
    ASSERT_GT(accepted, 0);

    // A big block goes whole to a reader that takes its time.
    std::string block(4 << 20, 'x');
    // The marks fall at a different offset in each 8192 byte read, and their values change (0,
    // 0xFD, 0xFA), so lost or swapped pieces show.
    for (size_t i = 0; i < block.size(); i += 4093)
        block[i] = (char)i;
    std::string got;
    // The reader needs its own thread: the write returns only after the whole block is taken,
    // which cannot happen while nobody reads.
    std::thread reader([&] {
        char buffer[8192];
        while (got.size() < block.size()) {
            int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, n);
            // Pausing over the first 64 KB lets the send buffers fill, so the write has to cope
            // with a full connection.
            if (got.size() < 65536)
                Sleep(5);
        }
    });
    EXPECT_EQ(api.write(listener, block.data(), (int)block.size()), (int)block.size());
    // The join comes before the comparison because the thread fills the string without a lock.
    reader.join();
    EXPECT_TRUE(got == block);

    send(client, "back", 4, 0);
    ASSERT_TRUE(api.wait(listener, 10));
    char buffer[16] = {};
    EXPECT_EQ(api.read(listener, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "back");

    // Urgent data.
    WORD urgent = COMM_FLAG_URGENT;
    EXPECT_EQ(api.writeEx(listener, "!", 1, &urgent), 1);
    char mark = 0;
    // Reading urgent data fails until the byte has arrived, hence the retries for up to a second.
    for (int i = 0; i < 100 && recv(client, &mark, 1, MSG_OOB) != 1; ++i)
        Sleep(10);
    EXPECT_EQ(mark, '!');
    closesocket(client);
    api.close(listener);
}

TEST_F(Nethinge, SatisfiesTheVersionItsCallersRequire)
{
    BYTE required[LIBVERSION_SIZE];
    LibMakeVersion(required, 1, 6);
    EXPECT_EQ(LibCheckInterval(library_, required), LIBCHECK_INSIDE);
}

} // namespace

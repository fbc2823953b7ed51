// The blocking model against loopback servers: messages run inside blocking
// calls, cancel, nesting, time-outs, buffered reads and name lookups.
#include "ws11.h"

#include "qortest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the ws11_ calls from one thread and checks what they return, which error they leave and
// how long they take. A Sink gets a message before a blocking call; if that call pumps the queue,
// Sink::Proc runs the handler inside it, and the handler can cancel, make nested calls or connect
// a client. SilentPeer supplies a connection on which a read has nothing to return, and between
// tests it resets the layer's time-out and empties the queue. Open reaches the named servers of
// qortest, while Listen and PeerSees let a test play the peer itself. The time-out and the
// blocking hook outlive a call, so a test that changes them has to put them back.
double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000.0 / frequency.QuadPart;
}

// Holds one startup for the whole run, so the counted startups and cleanups inside single tests do
// not bring the count down to zero.
class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { ws11_WSACleanup(); }
};
// Registered while globals are initialised, before the tests run. GoogleTest takes ownership of
// the object and deletes it, so nothing here may.
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new Environment);

// A hidden window whose WM_APP runs `handler`: a message posted to it before
// a blocking call can only run if that call dispatches it.
class Sink {
public:
    Sink()
    {
        // The static makes the registration happen once per process: many Sinks are created, and
        // registering the same class name again would fail.
        static ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "Ws11TestSink";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        // A message-only window has no place on the screen and gets no broadcasts. It belongs to
        // the creating thread, so a pump on that thread is what delivers its messages.
        hwnd = CreateWindowExA(0, "Ws11TestSink", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        // The window keeps a raw pointer to this object, so a Sink must stay at its address while
        // the window lives. Messages sent during creation reach Proc before the pointer is set;
        // they go to DefWindowProcA because Proc reads the pointer for WM_APP alone.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~Sink() { DestroyWindow(hwnd); }
    void Post() { PostMessageA(hwnd, WM_APP, 0, 0); }

    HWND hwnd;
    std::function<void()> handler;
    int runs = 0;
    bool blockingInside = false;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_APP) {
            Sink* sink = (Sink*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
            // Counted before the handler runs, so the count is right even when the handler cancels
            // the call that dispatched it.
            ++sink->runs;
            // Taken before the handler can change anything. With several runs it keeps the value
            // of the last one.
            sink->blockingInside = ws11_WSAIsBlocking() != FALSE;
            if (sink->handler)
                sink->handler();
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};

sockaddr_in Address(const qortest::Server& server)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sockaddr_in holds the port in network byte order, hence htons; inet_addr already returns the
    // address in that order.
    a.sin_port = htons((u_short)server.port);
    a.sin_addr.s_addr = inet_addr(server.host.c_str());
    return a;
}

// Gives a connected socket that the caller must close, or INVALID_SOCKET after recording a
// failure. The ASSERT macros return void and cannot be used in a function with a result, so
// callers check the socket themselves.
SOCKET Open(const char* name)
{
    sockaddr_in a = Address(qortest::ServerAddress(name));
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    if (s != INVALID_SOCKET && ws11_connect(s, (sockaddr*)&a, sizeof a) != 0) {
        // The error is read before the close below, which could replace it.
        ADD_FAILURE() << "connect to " << name << ": " << WSAGetLastError();
        ws11_closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// A listening socket on a free loopback port.
SOCKET Listen(sockaddr_in& a)
{
    // The layer's socket is passed straight to plain bind, listen and getsockname below, so it has
    // to be a real Winsock handle.
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Port 0 asks the system for a free port. getsockname then writes the chosen port back into
    // `a`, which is the address a client must use.
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    int len = sizeof a;
    EXPECT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0);
    EXPECT_EQ(listen(s, 4), 0);
    EXPECT_EQ(getsockname(s, (sockaddr*)&a, &len), 0);
    return s;
}

// True when the line and its CR LF were all taken: "ping" must give 6. A blocking send that
// returned a shorter count would be reported as false.
bool SendLine(SOCKET s, const std::string& line)
{
    std::string data = line + "\r\n";
    return ws11_send(s, data.data(), (int)data.size(), 0) == (int)data.size();
}

// Everything until the peer ends the connection; `error` gets the error of a failed read.
std::string ReadAll(SOCKET s, int block, int* error = nullptr, int* reads = nullptr)
{
    // Bytes that came before a failure are still returned, so a caller that cares how the stream
    // ended must look at `error` as well.
    std::string data;
    std::vector<char> buf(block);
    for (;;) {
        int n = ws11_recv(s, buf.data(), block, 0);
        // Counts the final read too, the one that returns 0 or fails: two pieces of data followed
        // by the end make 3.
        if (reads)
            ++*reads;
        if (n <= 0) {
            if (error)
                *error = n == 0 ? 0 : WSAGetLastError();
            return data;
        }
        data.append(buf.data(), n);
    }
}

// Leaves no message of one test for the next.
void DrainQueue()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT)
            DispatchMessageA(&msg);
}

TEST(Startup, ReportsVersionOneOne)
{
    struct Case {
        WORD requested;
        int result;
    } cases[] = {{MAKEWORD(1, 1), 0}, {MAKEWORD(2, 2), 0}, {MAKEWORD(1, 0), WSAVERNOTSUPPORTED}};
    // Both version fields are checked for the refused request as well, so the data must be filled
    // in even when the result is WSAVERNOTSUPPORTED. A refused startup is not counted and
    // therefore gets no cleanup, which would otherwise take away the one held by Environment.
    for (const Case& c : cases) {
        WSADATA data;
        EXPECT_EQ(ws11_WSAStartup(c.requested, &data), c.result) << std::hex << c.requested;
        EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
        EXPECT_EQ(data.wHighVersion, MAKEWORD(1, 1));
        if (c.result == 0)
            ws11_WSACleanup();
    }
}

// A connection to a peer that accepts and never says a word.
class SilentPeer : public testing::Test {
protected:
    // The queue is emptied before connecting, because connect is a blocking call too and could run
    // a message left by an earlier test.
    void SetUp() override
    {
        DrainQueue();
        s = Open("wsock_silent");
        ASSERT_NE(s, INVALID_SOCKET);
    }
    // GoogleTest calls this even when SetUp failed, so the socket may still be invalid here.
    void TearDown() override
    {
        // The time-out belongs to the layer and not to the socket. Passing 0 brings back the
        // default, so a short bound set by one test does not end the waits of the next.
        ws11_SetTimeout(0);
        if (s != INVALID_SOCKET)
            ws11_closesocket(s);
        DrainQueue();
    }
    SOCKET s = INVALID_SOCKET;
};

// The peer sends nothing, so the posted message is what gets recv to return: recv pumps it, the
// handler cancels, and recv must come back within 100 ms of the cancel.
TEST_F(SilentPeer, MessageRunsInsideRecvAndItsCancelEndsRecvWithEintr)
{
    Sink sink;
    double cancelledAt = 0;
    sink.handler = [&] {
        cancelledAt = NowMs();
        EXPECT_EQ(ws11_WSACancelBlockingCall(), 0);
    };
    sink.Post();
    // The message is already in the queue here, but posting alone does not make a call pending.
    EXPECT_FALSE(ws11_WSAIsBlocking());
    char buf[256];
    int n = ws11_recv(s, buf, sizeof buf, 0);
    // Saved at once, since the clock and the checks that follow may make calls that change the
    // thread's last error.
    int error = WSAGetLastError();
    double end = NowMs();

    EXPECT_EQ(n, SOCKET_ERROR);
    EXPECT_EQ(error, WSAEINTR);
    ASSERT_EQ(sink.runs, 1);
    EXPECT_TRUE(sink.blockingInside);
    EXPECT_LT(end - cancelledAt, 100.0);
    EXPECT_FALSE(ws11_WSAIsBlocking());
    // Nothing pending any more: a cancel now is refused.
    EXPECT_EQ(ws11_WSACancelBlockingCall(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// The cases share one socket and run in order, so this also shows that a cancelled recv leaves the
// socket fit for the send and the select that follow. Each case gets a new Sink, so a count of 1
// belongs to that case.
TEST_F(SilentPeer, EveryWaitingCallDispatchesAndEndsWithEintrOnCancel)
{
    sockaddr_in listenAt;
    SOCKET listener = Listen(listenAt);
    // More than the kernel holds for a peer that never reads.
    std::string lots(64 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        std::function<bool()> call; // true when it failed
    } cases[] = {
        {"recv", [&] {
             char buf[16];
             return ws11_recv(s, buf, sizeof buf, 0) == SOCKET_ERROR;
         }},
        {"accept", [&] { return ws11_accept(listener, nullptr, nullptr) == INVALID_SOCKET; }},
        {"send to a peer that does not read", [&] {
             return ws11_send(s, lots.data(), (int)lots.size(), 0) == SOCKET_ERROR;
         }},
        {"select", [&] {
             fd_set r;
             FD_ZERO(&r);
             FD_SET(s, &r);
             // Far longer than the cancel needs, so an early return has to come from the cancel
             // and not from the time running out, which would give 0 and no error.
             timeval wait{30, 0};
             return ws11_select(0, &r, nullptr, nullptr, &wait) == SOCKET_ERROR;
         }},
    };
    for (const Case& c : cases) {
        Sink sink;
        sink.handler = [] { ws11_WSACancelBlockingCall(); };
        sink.Post();
        EXPECT_TRUE(c.call()) << c.name;
        EXPECT_EQ(WSAGetLastError(), WSAEINTR) << c.name;
        EXPECT_EQ(sink.runs, 1) << c.name;
        EXPECT_TRUE(sink.blockingInside) << c.name;
        EXPECT_FALSE(ws11_WSAIsBlocking()) << c.name;
    }
    ws11_closesocket(listener);
}

// The outer recv pumps the message and the handler then tries the calls in the list while recv is
// pending. Each must fail with WSAEINPROGRESS without disturbing recv, which afterwards still ends
// through the cancel.
TEST_F(SilentPeer, EveryCallFromInsideAPendingCallFailsWithEinprogress)
{
    sockaddr_in listenAt;
    SOCKET listener = Listen(listenAt);
    SOCKET other = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct Nested {
        const char* name;
        std::function<bool()> call; // true when it failed
    };
    char byte = 0;
    u_long count = 0;
    std::vector<Nested> calls = {
        {"recv", [&] { return ws11_recv(s, &byte, 1, 0) == SOCKET_ERROR; }},
        {"send", [&] { return ws11_send(s, "x", 1, 0) == SOCKET_ERROR; }},
        {"connect", [&] { return ws11_connect(other, (sockaddr*)&listenAt, sizeof listenAt) == SOCKET_ERROR; }},
        {"accept", [&] { return ws11_accept(listener, nullptr, nullptr) == INVALID_SOCKET; }},
        {"gethostbyname", [&] { return ws11_gethostbyname("localhost") == nullptr; }},
        {"select", [&] {
             fd_set r;
             FD_ZERO(&r);
             FD_SET(s, &r);
             // A select with no time to wait is refused as well: the rule depends on a call being
             // pending, not on whether the new one would wait.
             timeval zero{0, 0};
             return ws11_select(0, &r, nullptr, nullptr, &zero) == SOCKET_ERROR;
         }},
        {"socket", [&] { return ws11_socket(AF_INET, SOCK_STREAM, 0) == INVALID_SOCKET; }},
        {"ioctlsocket", [&] { return ws11_ioctlsocket(s, FIONREAD, &count) == SOCKET_ERROR; }},
        {"closesocket", [&] { return ws11_closesocket(s) == SOCKET_ERROR; }},
    };
    // Collects the misses by name and error, so one run reports the whole set of calls that were
    // let through.
    std::vector<std::string> wrong;
    Sink sink;
    sink.handler = [&] {
        for (const Nested& n : calls) {
            bool failed = n.call();
            int error = WSAGetLastError();
            if (!failed || error != WSAEINPROGRESS)
                wrong.push_back(std::string(n.name) + ": " + std::to_string(error));
        }
        // Cancelling is the one thing here that must work while recv is pending. Without it recv
        // would wait on the silent peer until the layer's time-out and end with WSAETIMEDOUT.
        ws11_WSACancelBlockingCall();
    };
    sink.Post();
    char buf[16];
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(sink.runs, 1);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // The refused close left the socket working: it still waits, up to the bound.
    ws11_SetTimeout(200);
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    ws11_closesocket(other);
    ws11_closesocket(listener);
}

// With a bound of 300 ms in place, recv, accept and a select given no time must each end with
// WSAETIMEDOUT. The null time matters: in plain Winsock it means waiting forever, and here the
// bound still applies.
TEST_F(SilentPeer, WaitsEndInTimeoutAfterTheLayerBound)
{
    sockaddr_in listenAt;
    SOCKET listener = Listen(listenAt);
    struct Case {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"recv", [&] {
             char buf[16];
             return ws11_recv(s, buf, sizeof buf, 0) == SOCKET_ERROR;
         }},
        {"accept with nobody coming", [&] { return ws11_accept(listener, nullptr, nullptr) == INVALID_SOCKET; }},
        {"select without a time", [&] {
             fd_set r;
             FD_ZERO(&r);
             FD_SET(s, &r);
             return ws11_select(0, &r, nullptr, nullptr, nullptr) == SOCKET_ERROR;
         }},
    };
    ws11_SetTimeout(300);
    for (const Case& c : cases) {
        double start = NowMs();
        EXPECT_TRUE(c.call()) << c.name;
        EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT) << c.name;
        double took = NowMs() - start;
        // The lower limit sits 50 ms under the bound to allow for coarse timers. It catches a call
        // that fails at once; the upper limit catches one that ignores the bound, yet leaves room
        // for a busy machine.
        EXPECT_GE(took, 250.0) << c.name;
        EXPECT_LT(took, 5000.0) << c.name;
    }
    // Setting returns the previous value, and 0 selects the default, which reads back as 60000 and
    // not as 0.
    EXPECT_EQ(ws11_SetTimeout(0), 300u);
    EXPECT_EQ(ws11_GetTimeout(), 60000u);
    ws11_closesocket(listener);
}

TEST_F(SilentPeer, NonBlockingModeReturnsWouldBlockInsteadOfWaiting)
{
    sockaddr_in listenAt;
    SOCKET listener = Listen(listenAt);
    u_long on = 1, off = 0;
    // The mode is per socket, so the connection and the listener are each switched.
    ASSERT_EQ(ws11_ioctlsocket(s, FIONBIO, &on), 0);
    ASSERT_EQ(ws11_ioctlsocket(listener, FIONBIO, &on), 0);
    char buf[16];
    // One clock covers both calls: together they must take less than 100 ms.
    double start = NowMs();
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(ws11_accept(listener, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_LT(NowMs() - start, 100.0);

    // Switching the mode off must bring the waiting back: the same recv now runs into the 200 ms
    // bound instead of returning WSAEWOULDBLOCK.
    ASSERT_EQ(ws11_ioctlsocket(s, FIONBIO, &off), 0);
    ws11_SetTimeout(200);
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    ws11_closesocket(listener);
}

// The pump inside recv takes WM_QUIT off the queue, where the program's own loop would otherwise
// have found it. recv must end with WSAEINTR, and the quit must still reach that loop with its
// exit code.
TEST_F(SilentPeer, QuitTakenDuringAWaitReachesTheProgramsLoop)
{
    Sink sink;
    sink.handler = [] { PostQuitMessage(7); };
    sink.Post();
    char buf[16];
    double start = NowMs();
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_LT(NowMs() - start, 1000.0);

    // A guard against hanging: GetMessage would block forever if the quit were lost. A timer
    // without a window posts WM_TIMER to the thread, which ends the loop after 2 seconds.
    UINT_PTR guard = SetTimer(nullptr, 0, 2000, nullptr);
    MSG msg{};
    bool quit = false;
    // GetMessage returns 0 for WM_QUIT but still fills in msg, so the message and its exit code
    // can be examined after the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_TIMER)
        DispatchMessageA(&msg);
    quit = msg.message == WM_QUIT;
    KillTimer(nullptr, guard);
    EXPECT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 7u);
}

// Global because a blocking hook is a plain function without a context argument. Tests set it to 0
// before each stretch they want to count.
int hookCalls = 0;
// Handles at most one message and does not wait. By the Winsock 1.1 convention TRUE means a
// message was handled and the hook may be called again, FALSE that the queue was empty.
BOOL CALLBACK CountingHook()
{
    ++hookCalls;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return FALSE;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return TRUE;
}

TEST_F(SilentPeer, BlockingHookReplacesThePump)
{
    // The return value is the hook that was in force. It must not be null even for the layer's own
    // pump, because the program needs it to put that pump back.
    FARPROC standard = ws11_WSASetBlockingHook((FARPROC)(void (*)())CountingHook);
    ASSERT_NE(standard, nullptr);
    hookCalls = 0;
    Sink sink;
    sink.handler = [] { ws11_WSACancelBlockingCall(); };
    sink.Post();
    char buf[16];
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(sink.runs, 1);
    EXPECT_GT(hookCalls, 0);

    // Putting back the hook it returned restores the layer's own pump.
    EXPECT_EQ(ws11_WSASetBlockingHook(standard), (FARPROC)(void (*)())CountingHook);
    // Reset so that the check for 0 below proves the second recv did not use the replaced hook.
    // The Sink stays the same, so its count goes on to 2.
    hookCalls = 0;
    sink.Post();
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(sink.runs, 2);
    EXPECT_EQ(hookCalls, 0);
    // Each set returns the hook it replaces, which makes it a way to ask what is installed. After
    // the unhook the last call finds the standard pump, and it also leaves that pump in place for
    // later tests.
    EXPECT_EQ(ws11_WSASetBlockingHook((FARPROC)(void (*)())CountingHook), standard);
    EXPECT_EQ(ws11_WSAUnhookBlockingHook(), 0);
    EXPECT_EQ(ws11_WSASetBlockingHook(standard), standard);
}

TEST(Connect, AcceptDispatchesMessagesUntilAClientComes)
{
    DrainQueue();
    sockaddr_in at;
    SOCKET listener = Listen(at);
    SOCKET client = INVALID_SOCKET;
    Sink sink;
    // Uses plain Winsock because ws11_connect would fail with WSAEINPROGRESS while accept is
    // pending.
    sink.handler = [&] {
        // A plain client: the kernel completes its connect before accept runs.
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_EQ(connect(client, (sockaddr*)&at, sizeof at), 0) << WSAGetLastError();
    };
    sink.Post();
    SOCKET server = ws11_accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET) << WSAGetLastError();
    EXPECT_EQ(sink.runs, 1);
    EXPECT_TRUE(sink.blockingInside);
    // A new connection has free send space, so a select for writing with zero time must report it
    // at once.
    fd_set w;
    FD_ZERO(&w);
    FD_SET(server, &w);
    timeval zero{0, 0};
    EXPECT_EQ(ws11_select(0, nullptr, &w, nullptr, &zero), 1);
    EXPECT_TRUE(SendLine(server, "ping"));
    // Zeroed so that the 6 bytes received end in a terminator for the string comparison.
    char buf[16] = {};
    EXPECT_EQ(recv(client, buf, sizeof buf, 0), 6);
    EXPECT_STREQ(buf, "ping\r\n");
    closesocket(client);
    EXPECT_EQ(ws11_closesocket(server), 0);
    ws11_closesocket(listener);
}

// Plain select, so looking at the peer's side neither pumps messages nor touches the layer. It is
// true for a waiting connection on a listener, and for data or an ended connection on a connected
// socket.
bool Readable(SOCKET s, DWORD ms)
{
    fd_set r;
    FD_ZERO(&r);
    FD_SET(s, &r);
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
    timeval wait{(long)(ms / 1000), (long)(ms % 1000) * 1000};
    return select(0, &r, nullptr, nullptr, &wait) == 1;
}

// What the peer of an accepted connection sees within `ms`: its first
// bytes, "(closed)" when the connection ends without any, "(none)" when
// nothing comes.
std::string PeerSees(SOCKET listener, DWORD ms, SOCKET* accepted = nullptr)
{
    // The time applies separately to the connection and to its first bytes, so the whole can take
    // twice `ms`. On this early return `accepted` is left unchanged.
    if (!Readable(listener, ms))
        return "(no connection)";
    SOCKET peer = accept(listener, nullptr, nullptr);
    std::string seen = "(none)";
    if (Readable(peer, ms)) {
        char buf[64];
        int n = recv(peer, buf, sizeof buf, 0);
        seen = n > 0 ? std::string(buf, n) : "(closed)";
    }
    // With `accepted` given, the caller owns the peer's socket and must close it.
    if (accepted)
        *accepted = peer;
    else
        closesocket(peer);
    return seen;
}

// Follows one prepared connection from open to take, then checks the ways it must not be handed
// out. The listeners play both addresses, so the test can see from the peer's side whether a
// connection was used, closed or never made.
TEST(Ahead, AConnectionOpenedAheadIsTakenForItsAddressWhileFresh)
{
    DrainQueue();
    sockaddr_in one, two;
    SOCKET first = Listen(one);
    SOCKET second = Listen(two);

    // Taken for its own address: connected, and the layer reads and writes it.
    ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
    EXPECT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), SOCKET_ERROR); // one at a time
    SOCKET peer = INVALID_SOCKET;
    // The last argument is the greatest age in milliseconds at which the prepared connection may
    // still be handed out.
    SOCKET s = ws11_takeAhead((sockaddr*)&one, sizeof one, 5000);
    ASSERT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    EXPECT_EQ(WSAGetLastError(), 0);
    EXPECT_TRUE(SendLine(s, "GET /a"));
    EXPECT_EQ(PeerSees(first, 5000, &peer), "GET /a\r\n");
    // The peer replies and closes before the layer reads. The five bytes must still arrive,
    // followed by the end of the stream.
    EXPECT_EQ(send(peer, "reply", 5, 0), 5);
    closesocket(peer);
    EXPECT_EQ(ReadAll(s, 64), "reply");
    ws11_closesocket(s);
    EXPECT_EQ(ws11_takeAhead((sockaddr*)&one, sizeof one, 5000), INVALID_SOCKET); // nothing left
    EXPECT_EQ(WSAGetLastError(), 0);

    // Asked for elsewhere, too old, dropped: closed without a word, never taken.
    const struct {
        const char* name;
        std::function<SOCKET()> end;
    } cases[] = {
        {"another address",
         [&] {
             // Made first: one dropped before it is begun never reaches the peer.
             EXPECT_TRUE(Readable(first, 5000));
             return ws11_takeAhead((sockaddr*)&two, sizeof two, 5000);
         }},
        {"too old",
         [&] {
             // Made (the peer has it waiting), then older than the caller allows.
             EXPECT_TRUE(Readable(first, 5000));
             // 80 ms of waiting against an allowed age of 20 ms makes the connection too old
             // whatever the timer's precision.
             Sleep(80);
             return ws11_takeAhead((sockaddr*)&one, sizeof one, 20);
         }},
        {"dropped",
         [&] {
             EXPECT_TRUE(Readable(first, 5000));
             ws11_dropAhead();
             return ws11_takeAhead((sockaddr*)&one, sizeof one, 5000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
        EXPECT_EQ(c.end(), INVALID_SOCKET);
        // Finding nothing to take is not an error: the last error stays 0, and the caller goes on
        // to connect by itself.
        EXPECT_EQ(WSAGetLastError(), 0);
        EXPECT_EQ(PeerSees(first, 5000), "(closed)");
    }
    // Asking for the second address gave nothing and must not have opened a connection there
    // either.
    EXPECT_EQ(PeerSees(second, 100), "(no connection)");
    // Dropped at once: at most a connection that ends, never one left open.
    ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
    ws11_dropAhead();
    std::string seen = PeerSees(first, 1000);
    EXPECT_TRUE(seen == "(closed)" || seen == "(no connection)") << seen;
    // An open right after a drop may be refused for a while, so it is tried up to 100 times with
    // 10 ms between, about a second in all.
    for (int i = 0; i < 100 && ws11_openAhead((sockaddr*)&one, sizeof one) != 0; ++i)
        Sleep(10);
    ws11_dropAhead();
    seen = PeerSees(first, 1000);
    EXPECT_TRUE(seen == "(closed)" || seen == "(no connection)") << seen;

    // Another address asked ahead replaces the one waiting.
    ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
    ASSERT_NE(ws11_takeAhead((sockaddr*)&one, sizeof one, 5000), INVALID_SOCKET);
    ws11_closesocket(first);
    ws11_closesocket(second);
}

// A connection may carry its first request before anyone asks for it. It then fits one caller
// alone, the one about to send exactly those bytes; given to another, it would deliver the wrong
// reply.
TEST(Ahead, ARequestSentAheadServesThatRequestOnly)
{
    DrainQueue();
    sockaddr_in one;
    SOCKET listener = Listen(one);
    const std::string a = "GET /a\r\n", b = "GET /b\r\n";
    // Tells whether the layer ended the connection in an orderly way: readable with a result of 0.
    // Data, a reset or silence for 5 seconds all count as not closed. It closes the peer's socket
    // in each case.
    auto closedByUs = [](SOCKET peer) {
        char c;
        bool closed = Readable(peer, 5000) && recv(peer, &c, 1, 0) == 0;
        closesocket(peer);
        return closed;
    };

    // Sent once connected, before it is asked for; the same bytes take it.
    ASSERT_EQ(ws11_openAheadSending((sockaddr*)&one, sizeof one, a.data(), (int)a.size()), 0);
    SOCKET peer = INVALID_SOCKET;
    // Checked before the take, which proves that the bytes went out without waiting for a caller.
    EXPECT_EQ(PeerSees(listener, 5000, &peer), a);
    EXPECT_EQ(send(peer, "reply", 5, 0), 5);
    closesocket(peer);
    // A value the call does not report in these cases, so the check below shows that it was really
    // written: 1 when the request has already gone out, 0 when the caller must send it.
    int sent = -1;
    SOCKET s = ws11_takeAheadSent((sockaddr*)&one, sizeof one, 5000, a.data(), (int)a.size(), &sent);
    ASSERT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(ReadAll(s, 64), "reply");
    ws11_closesocket(s);

    // Asked for by other bytes, or by a caller that sends its own: closed, never given.
    const struct {
        const char* name;
        std::function<SOCKET()> take;
    } others[] = {
        {"other bytes", [&] { return ws11_takeAheadSent((sockaddr*)&one, sizeof one, 5000, b.data(), (int)b.size(), &sent); }},
        {"a plain take", [&] { return ws11_takeAhead((sockaddr*)&one, sizeof one, 5000); }},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ws11_openAheadSending((sockaddr*)&one, sizeof one, a.data(), (int)a.size()), 0);
        EXPECT_EQ(PeerSees(listener, 5000, &peer), a);
        // Reset for each case because the plain take has no such argument and leaves it alone. The
        // check therefore asks just that it is not 1.
        sent = -1;
        EXPECT_EQ(c.take(), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), 0);
        EXPECT_NE(sent, 1);
        EXPECT_TRUE(closedByUs(peer));
    }

    // One made without bytes is given to a caller with its own request, which it then sends.
    ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
    s = ws11_takeAheadSent((sockaddr*)&one, sizeof one, 5000, b.data(), (int)b.size(), &sent);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(sent, 0);
    // With `sent` at 0 the request is still the caller's to send. SendLine adds CR LF, which makes
    // the bytes equal to `b`.
    EXPECT_TRUE(SendLine(s, "GET /b"));
    EXPECT_EQ(PeerSees(listener, 5000, &peer), b);
    closesocket(peer);
    ws11_closesocket(s);

    // Refused: nothing to take, and the caller's own connect reports it.
    ws11_closesocket(listener);
    // Succeeds although nobody listens: the open merely starts the connect, and the refusal is
    // found out later, by the take.
    ASSERT_EQ(ws11_openAheadSending((sockaddr*)&one, sizeof one, a.data(), (int)a.size()), 0);
    EXPECT_EQ(ws11_takeAheadSent((sockaddr*)&one, sizeof one, 5000, a.data(), (int)a.size(), &sent), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), 0);
    EXPECT_EQ(sent, 0);
}

TEST(Ahead, RefusedOrCleanedUpConnectionsAreNotTaken)
{
    // A refused connect leaves nothing to take: the caller's own connect reports it.
    sockaddr_in at;
    // Listening and closing again yields a port that was free a moment ago and now has no
    // listener, so a connect to it is refused.
    SOCKET closed = Listen(at);
    ws11_closesocket(closed);
    ASSERT_EQ(ws11_openAhead((sockaddr*)&at, sizeof at), 0);
    EXPECT_EQ(ws11_takeAhead((sockaddr*)&at, sizeof at, 5000), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), 0);

    // A cleanup closes the connection waiting, however far it got.
    sockaddr_in one;
    SOCKET listener = Listen(one);
    WSADATA data;
    // A second startup on top of the one held by Environment. Its cleanup leaves the count above
    // zero, and the waiting connection must be closed all the same.
    ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
    ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
    EXPECT_EQ(ws11_WSACleanup(), 0);
    std::string seen = PeerSees(listener, 1000);
    EXPECT_TRUE(seen == "(closed)" || seen == "(no connection)") << seen;
    EXPECT_EQ(ws11_takeAhead((sockaddr*)&one, sizeof one, 5000), INVALID_SOCKET);
    // And the next one is made as before.
    ASSERT_EQ(ws11_openAhead((sockaddr*)&one, sizeof one), 0);
    SOCKET s = ws11_takeAhead((sockaddr*)&one, sizeof one, 5000);
    EXPECT_NE(s, INVALID_SOCKET);
    ws11_closesocket(s);
    ws11_closesocket(listener);
}

TEST(Connect, RefusedPortAndBadSocketReportWinsockErrors)
{
    sockaddr_in at;
    // Keeps the address in `at` after the listener is gone.
    SOCKET closed = Listen(at); // a port nobody listens on once it is closed
    ws11_closesocket(closed);
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(ws11_connect(s, (sockaddr*)&at, sizeof at), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    ws11_closesocket(s);

    char buf[4];
    EXPECT_EQ(ws11_recv((SOCKET)0x7ff0, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// Checks that byte k of the stream is k % 251. Since 251 does not divide the usual block sizes, a
// lost or repeated block shifts the values: after 2048 bytes the next must be 40, not 0. `offset`
// is the place of data[0] in the stream. The cast is needed because values above 127 are negative
// in a signed char.
bool IsPattern(const std::string& data, size_t offset = 0)
{
    for (size_t i = 0; i < data.size(); ++i)
        if ((unsigned char)data[i] != (offset + i) % 251)
            return false;
    return true;
}

TEST(Transfer, BurstOfOneMegabyteArrivesWholeInSmallReads)
{
    SOCKET s = Open("wsock_bulk");
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(SendLine(s, "BURST 1048576"));
    // Starts at a value ReadAll does not produce for a normal end, so the check for 0 shows that
    // the stream was closed in order and not cut off.
    int error = -1;
    std::string data = ReadAll(s, 2048, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(data.size(), 1048576u);
    EXPECT_TRUE(IsPattern(data));
    ws11_closesocket(s);
}

TEST(Transfer, LongStreamReadInMixedPiecesArrivesInOrder)
{
    // Long enough for the layer's buffer to grow to its largest; the pieces
    // mix served reads, peeks and reads big enough to bypass the buffer.
    const long long total = 40LL * 1024 * 1024;
    SOCKET s = Open("wsock_bulk");
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(SendLine(s, "STREAM " + std::to_string(total)));
    // Eight sizes, from one byte up to the whole of `buf`. No size may exceed 1 << 20, the length
    // of that buffer.
    const int pieces[] = {1, 2047, 4096, 70000, 3, 300000, 65536, 1 << 20};
    std::vector<char> buf(1 << 20);
    long long got = 0;
    int bad = 0, errors = 0;
    for (int i = 0; got < total && bad == 0 && errors == 0; ++i) {
        int want = pieces[i % (sizeof pieces / sizeof pieces[0])];
        // A peek comes before every fifth read. As 5 and 8 share no factor, it meets each size in
        // turn: i = 4 precedes the 3-byte read, i = 9 the one of 2047. A peek consumes nothing, so
        // `got` stays as it is and the read after it must start at the same byte.
        if (i % 5 == 4) {
            int n = ws11_recv(s, buf.data(), 16, MSG_PEEK);
            if (n <= 0 || (unsigned char)buf[0] != got % 251)
                ++errors;
        }
        int n = ws11_recv(s, buf.data(), want, 0);
        if (n <= 0) {
            ++errors;
            break;
        }
        for (int k = 0; k < n && bad == 0; ++k)
            if ((unsigned char)buf[k] != (got + k) % 251)
                bad = 1;
        // Advances by what came and not by `want`: a stream read may return less than it was asked
        // for.
        got += n;
    }
    EXPECT_EQ(errors, 0) << "at " << got << ": " << WSAGetLastError();
    EXPECT_EQ(bad, 0) << "off the pattern near " << got;
    EXPECT_EQ(got, total);
    char tail[16];
    // The end must show as 0 once the last byte is read, which also proves that the layer has
    // nothing left over.
    EXPECT_EQ(ws11_recv(s, tail, sizeof tail, 0), 0);
    ws11_closesocket(s);
}

TEST(Transfer, PeerThatClosesGivesItsDataThenZero)
{
    SOCKET s = Open("wsock_drop");
    ASSERT_NE(s, INVALID_SOCKET);
    char buf[64];
    ASSERT_EQ(ws11_recv(s, buf, 3, 0), 3);
    EXPECT_EQ(std::string(buf, 3), "200");
    // The rest is held by the layer or the stack: counted and peekable either way.
    u_long waiting = 0;
    // The count must join what the layer holds with what the stack holds: " partial rep" is 12
    // bytes wherever they lie.
    EXPECT_EQ(ws11_ioctlsocket(s, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 12u);
    // The four bytes come again at the start of the ReadAll below, so the peek must not take them
    // out of the layer's buffer.
    ASSERT_EQ(ws11_recv(s, buf, 4, MSG_PEEK), 4);
    EXPECT_EQ(std::string(buf, 4), " par");
    int error = -1;
    EXPECT_EQ(ReadAll(s, 64, &error), " partial rep");
    EXPECT_EQ(error, 0);
    // Reading again after the end must give 0 again and not an error or a wait.
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), 0);
    ws11_closesocket(s);
}

// Connections one after another (the layer keeps the events of closed
// sockets for new ones) to a peer that speaks at once, one that answers a
// request late, and one that greets, then answers: every read ends with the
// peer's bytes, none waits for a signal that already came.
TEST(Transfer, ConnectionsOneAfterAnotherReadWhatEachPeerSends)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The peer uses plain Winsock, so its thread stays out of the layer's blocking state.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int len = sizeof at;
    ASSERT_EQ(bind(listener, (sockaddr*)&at, sizeof at), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, (sockaddr*)&at, &len), 0);
    // Three turns of each pattern, chosen by i % 3: 0 greets and closes, 1 waits for the request
    // and answers 20 ms later, 2 greets and then answers. Both sides work out the pattern from the
    // same i, so they must handle connections in the same order.
    const int rounds = 9;
    struct Peer {
        SOCKET listener;
        int rounds;
    } peer{listener, rounds};
    // The thread gets a pointer to the local `peer`, which therefore has to outlive it. The wait
    // near the end of the test is what ensures this.
    HANDLE thread = CreateThread(nullptr, 0, [](void* p) -> DWORD {
        Peer* peer = (Peer*)p;
        for (int i = 0; i < peer->rounds; ++i) {
            SOCKET s = accept(peer->listener, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return 1;
            std::string reply = "reply " + std::to_string(i) + "\r\n";
            if (i % 3 != 1)
                send(s, "hello\r\n", 7, 0);
            if (i % 3 != 0) {
                char buf[64];
                recv(s, buf, sizeof buf, 0);
                if (i % 3 == 1)
                    Sleep(20);
                send(s, reply.data(), (int)reply.size(), 0);
            }
            closesocket(s);
        }
        return 0;
    }, &peer, 0, nullptr);
    ASSERT_TRUE(thread);
    // Long enough for a slow peer, yet a read that misses its signal ends in a failure here
    // instead of after the default minute.
    const DWORD before = ws11_SetTimeout(5000);
    for (int i = 0; i < rounds; ++i) {
        SCOPED_TRACE(i);
        SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(s, INVALID_SOCKET);
        ASSERT_EQ(ws11_connect(s, (sockaddr*)&at, sizeof at), 0) << WSAGetLastError();
        std::string want;
        if (i % 3 != 1) {
            char buf[7];
            // The greeting may have come before the connect was seen to end.
            if (i % 3 == 2)
                Sleep(10);
            int got = 0;
            // The greeting may arrive in pieces. Asking for no more than what is missing from the
            // 7 bytes keeps the later reply out of this buffer.
            while (got < 7) {
                int n = ws11_recv(s, buf + got, 7 - got, 0);
                ASSERT_GT(n, 0) << WSAGetLastError();
                got += n;
            }
            EXPECT_EQ(std::string(buf, 7), "hello\r\n");
        }
        if (i % 3 != 0) {
            ASSERT_TRUE(SendLine(s, "GET"));
            want = "reply " + std::to_string(i) + "\r\n";
        }
        int error = -1;
        const double start = NowMs();
        // For i % 3 == 0 nothing is expected: the read must see the close alone and return an
        // empty string.
        EXPECT_EQ(ReadAll(s, 2048, &error), want);
        EXPECT_EQ(error, 0);
        // Well under the 5-second bound, so a wait that was merely rescued by some later event
        // would stand out.
        EXPECT_LT(NowMs() - start, 2000);
        ws11_closesocket(s);
    }
    ws11_SetTimeout(before);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    closesocket(listener);
}

TEST(Transfer, ResetByPeerIsConnReset)
{
    SOCKET s = Open("wsock_bulk");
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(SendLine(s, "RESET"));
    // Nothing is sent after RESET, so this read finds the abort. It must be an error and not the 0
    // of an orderly close.
    char buf[16];
    EXPECT_EQ(ws11_recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    ws11_closesocket(s);
}

TEST(Transfer, TrickleIsReturnedAsItComesAndHeldBytesCountAsWaiting)
{
    SOCKET s = Open("wsock_trickle");
    ASSERT_NE(s, INVALID_SOCKET);
    char buf[64];
    ASSERT_EQ(ws11_recv(s, buf, 2, 0), 2);
    EXPECT_EQ(std::string(buf, 2), "on");
    // "e," is held by the layer and the server pauses: only the layer can say so.
    fd_set r;
    FD_ZERO(&r);
    FD_SET(s, &r);
    timeval zero{0, 0};
    // The stack has nothing to report at this point. select must look into the layer's own buffer
    // first, or a program that selects before reading would stall with two bytes in hand.
    EXPECT_EQ(ws11_select(0, &r, nullptr, nullptr, &zero), 1);
    EXPECT_TRUE(FD_ISSET(s, &r));
    u_long waiting = 0;
    EXPECT_EQ(ws11_ioctlsocket(s, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 2u);
    // Asked for 64 bytes, recv returns the 2 it has: it must not wait to fill the caller's buffer.
    ASSERT_EQ(ws11_recv(s, buf, sizeof buf, 0), 2);

    FD_ZERO(&r);
    FD_SET(s, &r);
    EXPECT_EQ(ws11_select(0, &r, nullptr, nullptr, &zero), 0);
    // select removed the socket from the set when it found it not ready, so it has to be added
    // again before the next call.
    FD_SET(s, &r);
    timeval wait{5, 0};
    double start = NowMs();
    EXPECT_EQ(ws11_select(0, &r, nullptr, nullptr, &wait), 1);
    // The limit lies under the 5 seconds given to select, so the return must come from the
    // server's next piece.
    EXPECT_LT(NowMs() - start, 4000.0);

    int error = -1, reads = 0;
    EXPECT_EQ(ReadAll(s, sizeof buf, &error, &reads), "two,three;end\r\n");
    EXPECT_EQ(error, 0);
    EXPECT_GE(reads, 3); // pieces come back as they arrive, not gathered
    ws11_closesocket(s);
}

TEST(Transfer, SendToASlowReaderSendsEverything)
{
    DrainQueue();
    // 8 * 1024 * 1024 is 8388608, the number that the server's answer must repeat below.
    const int size = 8 * 1024 * 1024;
    std::string data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = (char)(i % 251);
    SOCKET s = Open("wsock_bulk");
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(SendLine(s, "SINK " + std::to_string(size) + " 2 65536"));
    Sink sink;
    sink.Post();
    // A blocking send returns when the whole buffer is taken, not with a partial count. The
    // message posted above can run only if send pumps while it waits for room.
    EXPECT_EQ(ws11_send(s, data.data(), size, 0), size) << WSAGetLastError();
    EXPECT_EQ(sink.runs, 1);
    EXPECT_TRUE(sink.blockingInside);
    EXPECT_EQ(ReadAll(s, 256), "GOT 8388608 0\r\n");
    ws11_closesocket(s);
}

TEST(Transfer, MessagesRunAndCancelWorksDuringAContinuousStream)
{
    DrainQueue();
    // Deep buffers, filled before the first read: the socket does not run
    // dry for many megabytes, so only a pump between reads runs the message.
    const long long total = 1024LL * 1024 * 1024;
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Set before the connect, because TCP agrees on its window scaling while connecting. This is
    // why the socket is not made with Open.
    int deep = 4 * 1024 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char*)&deep, sizeof deep);
    sockaddr_in a = Address(qortest::ServerAddress("wsock_bulk"));
    ASSERT_EQ(ws11_connect(s, (sockaddr*)&a, sizeof a), 0) << WSAGetLastError();
    ASSERT_TRUE(SendLine(s, "STREAM " + std::to_string(total)));
    u_long waiting = 0;
    // Gives the stream up to 3 seconds to pile up more than 6 MB without reading any of it. The
    // count is checked afterwards, since with less waiting the test would prove nothing.
    for (int i = 0; i < 100 && waiting < 6u * 1024 * 1024; ++i) {
        Sleep(30);
        ASSERT_EQ(ws11_ioctlsocket(s, FIONREAD, &waiting), 0);
    }
    ASSERT_GT(waiting, 6u * 1024 * 1024);
    Sink sink;
    // -1 marks what has not happened yet; in `postedAt` it also keeps the message from being
    // posted twice.
    long long got = 0, postedAt = -1, ranAt = -1;
    sink.handler = [&] {
        // How far the reading had come when the message ran. The distance from `postedAt` measures
        // the delay in bytes, independent of the machine's speed.
        ranAt = got;
        ws11_WSACancelBlockingCall();
    };
    char buf[2048];
    int n;
    while ((n = ws11_recv(s, buf, sizeof buf, 0)) > 0) {
        got += n;
        // Posted after 256 KB, once reading is well under way, so the cancel has to reach a recv
        // that has data ready.
        if (postedAt < 0 && got >= 256 * 1024) {
            postedAt = got;
            sink.Post();
        }
    }
    EXPECT_EQ(n, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    ASSERT_EQ(sink.runs, 1);
    EXPECT_LT(got, total);
    // Within a few ms of data, long before the buffered megabytes are read.
    EXPECT_LT(ranAt - postedAt, (long long)waiting / 2);
    ws11_closesocket(s);
}

TEST(Transfer, AFileFromARealWebServerArrivesWhole)
{
    // The server serves its own folder: the file is put there first.
    std::string body(300000, '\0');
    // A fixed seed gives the same bytes on each run, and the unsigned arithmetic wraps by
    // definition. The bytes cover binary values, so text handling on the way would show.
    uint32_t seed = 9;
    for (char& c : body)
        c = (char)((seed = seed * 1664525u + 1013904223u) >> 24);
    std::string folder = qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\wsock_httpd\\";
    qortest::WriteFile(folder + "page.bin", body);

    SOCKET s = Open("wsock_httpd");
    ASSERT_NE(s, INVALID_SOCKET);
    // HTTP/1.0 without a keep-alive header makes the server close after its reply, and that close
    // is what ends the read loop below.
    std::string request = "GET /page.bin HTTP/1.0\r\n\r\n";
    ASSERT_EQ(ws11_send(s, request.data(), (int)request.size(), 0), (int)request.size());
    std::string reply;
    char buffer[2048];
    int n;
    while ((n = ws11_recv(s, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, n);
    EXPECT_EQ(n, 0) << ws11_WSAGetLastError();
    ws11_closesocket(s);
    EXPECT_EQ(reply.compare(0, 12, "HTTP/1.0 200"), 0) << reply.substr(0, 40);
    // The first blank line ends the headers, even if the same four bytes occur again in the body.
    // Adding 4 skips the blank line itself.
    size_t head = reply.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 300000 binary bytes.
    EXPECT_TRUE(reply.substr(head + 4) == body);
}

TEST(Lookup, NamesAndDottedAddresses)
{
    struct Case {
        // The .invalid domain is reserved and cannot be registered, so the last name fails on any
        // network with a normal resolver.
        const char* name;
        int error;
    } cases[] = {{"localhost", 0}, {"127.0.0.1", 0}, {"no-such-host.invalid", WSAHOST_NOT_FOUND}};
    for (const Case& c : cases) {
        double start = NowMs();
        hostent* h = ws11_gethostbyname(c.name);
        int error = WSAGetLastError();
        // Applies to the failing name too: an unknown host has to be reported within 3 seconds.
        EXPECT_LT(NowMs() - start, 3000.0) << c.name;
        if (c.error) {
            EXPECT_EQ(h, nullptr) << c.name;
            EXPECT_EQ(error, c.error) << c.name;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.name << ": " << error;
        EXPECT_EQ(h->h_addrtype, AF_INET);
        EXPECT_EQ(h->h_length, 4);
        ASSERT_NE(h->h_addr_list[0], nullptr);
        // The address is already in network order, as inet_addr gives it. "localhost" must yield
        // the IPv4 loopback address first.
        EXPECT_EQ(((in_addr*)h->h_addr_list[0])->s_addr, inet_addr("127.0.0.1")) << c.name;
        ASSERT_NE(h->h_name, nullptr);
        // The list may be empty, but the pointer must exist, because programs walk it without
        // checking.
        EXPECT_NE(h->h_aliases, nullptr);
    }
    // The hostent is not the caller's to free. For a dotted address the name must be the text that
    // was passed in, not the name of a host found by a reverse lookup.
    hostent* dotted = ws11_gethostbyname("127.0.0.1");
    ASSERT_NE(dotted, nullptr);
    EXPECT_STREQ(dotted->h_name, "127.0.0.1");
}

} // namespace

// The harness itself: a loopback server started by its fixture answers, and
// the benchmarks' peers fail when they are missing or fail.
#include <winsock2.h>

#include "qorbench.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A small line-based client. TCP keeps no message boundaries, so bytes received beyond the current
// line wait in pending for the next Line() call.
struct Connection {
    SOCKET s = INVALID_SOCKET;
    std::string pending;

    ~Connection()
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
    }
    bool Open(const qortest::Server& server)
    {
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // In milliseconds: a server that stays silent makes recv fail after 10 s instead of
        // hanging the test.
        DWORD timeout = 10000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((u_short)server.port);
        a.sin_addr.s_addr = inet_addr(server.host.c_str());
        return connect(s, (sockaddr*)&a, sizeof a) == 0;
    }
    // Returns the next line without its CR LF, receiving more until one is complete. With
    // "ab\r\ncd" pending it returns "ab" and keeps "cd".
    std::string Line()
    {
        for (;;) {
            size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return line;
            }
            char buffer[512];
            int n = recv(s, buffer, sizeof buffer, 0);
            // End of stream, an error and the receive time-out all give the same marker; an
            // unfinished line stays in pending and is not returned.
            if (n <= 0)
                return "<closed>";
            pending.append(buffer, n);
        }
    }
    void Send(const std::string& line)
    {
        std::string data = line + "\r\n";
        send(s, data.data(), (int)data.size(), 0);
    }
};

TEST(Harness, ScriptedServerOnLoopbackAnswers)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    qortest::Server server = qortest::ServerAddress("echo");
    ASSERT_EQ(server.host, "127.0.0.1");
    ASSERT_GT(server.port, 0);

    // The exchange is in strict order: the server greets first, then each line sent gets one
    // reply, so every reply is read before the next line goes out.
    Connection c;
    ASSERT_TRUE(c.Open(server)) << WSAGetLastError();
    EXPECT_EQ(c.Line(), "200 qor test server ready");
    c.Send("hello there");
    EXPECT_EQ(c.Line(), "ECHO hello there");
    c.Send("QUIT");
    EXPECT_EQ(c.Line(), "221 bye");
    // After the farewell the server must close its end as well. A further line here would fail the
    // test.
    EXPECT_EQ(c.Line(), "<closed>");
    WSACleanup();
}

} // namespace

namespace {

// A peer that is missing or fails gives no time and says why: a tiny time
// would pass for a fast peer.
TEST(BenchPeers, AMissingOrFailingToolIsNoTime)
{
    std::string dir = qortest::UnixPath(qortest::FreshDir("bench_peers"));
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    std::string why;
    EXPECT_GT(bench::toolSeconds("true", dir, &why), 0.0) << why;
    // Each reason is the start of the expected message: the command, its exit status and, for the
    // first two, the beginning of what follows it.
    const struct {
        const char* command;
        const char* reason;
    } failing[] = {
        {"no-such-peer-of-qor --version", "no-such-peer-of-qor --version: exit status 127: "},
        {"ls /no/such/folder/of/qor", "ls /no/such/folder/of/qor: exit status 2: ls: "},
        {"false", "false: exit status 1"},
    };
    for (const auto& c : failing) {
        // Cleared so that a message left by the previous row can't satisfy this one.
        why.clear();
        EXPECT_EQ(bench::toolSeconds(c.command, dir, &why), 0.0) << c.command;
        // Compares only the first strlen(reason) characters, because the rest is the tool's own
        // wording and may differ between systems.
        EXPECT_EQ(why.compare(0, std::strlen(c.reason), c.reason), 0) << why;
    }
    EXPECT_TRUE(bench::shell("true", dir, 30000));
    // Unlike toolSeconds, shell reports the reason without the command in front.
    EXPECT_FALSE(bench::shell("exit 3", dir, 30000, &why));
    EXPECT_EQ(why, "exit status 3");
}

} // namespace

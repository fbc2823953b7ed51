// Before windows.h: the engine brings in winsock2.h.
#include "httpstack.h"
#include "http.h"
#include "anchor.h"
#include "auth.h"
#include "format.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "mime.h"
#include "proxy.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One entry for each question asked: the dialog number, a space and the message. Tests mostly use
// the count, where one round of credentials makes two entries, name and password.
std::vector<std::string> g_prompts;
// Used up from the front, one for each question. Only the pointers are kept, so the strings must
// live as long as the loads that ask; the tests put literals here.
std::vector<const char*> g_answers;  // null: Cancel
std::vector<std::string> g_status;
std::string g_email, g_referer;

// Returns a fresh copy that passes to the caller. An empty queue answers null just as a queued
// Cancel does, so a question no test foresaw ends the asking instead of waiting for someone at the
// keyboard.
char* answerPrompt(int dialog, LPCSTR message, LPCSTR)
{
    g_prompts.push_back(std::to_string(dialog) + " " + message);
    if (g_answers.empty())
        return nullptr;
    const char* answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer ? Str_duplicate(answer) : nullptr;
}
// A null text is kept as an empty string, because a std::string cannot be built from a null
// pointer.
void recordStatus(LPCSTR text) { g_status.push_back(text ? text : ""); }
HWND desktop() { return GetDesktopWindow(); }
// The file writer's place: the bytes go to the sink as they are.
LPCSTR email() { return g_email.c_str(); }
LPCSTR referer() { return g_referer.c_str(); }
// Read at the moment a page stream is made, so a test that expects HTML output has to set it
// before it builds the stream stack.
Recording* g_page;
Stream* htmlPage(Presentation*, Anchor*, Stream*) { return RecordingStream_new(g_page); }

// Carries its own line end. The extra "\r\n" that the expected requests add after it is the blank
// line closing the header.
const char kAgent[] = "User-Agent: QOR_Vindel(16bit)/v3.10.06.07\r\n";

class Http : public testing::Test {
protected:
    // The recorders are emptied after the stack is up, so prompts or status texts from the
    // start-up itself do not count in a test. If the ASSERT fails, the test body is skipped but
    // TearDown still runs.
    void SetUp() override
    {
        // The pages' text is recorded; the option, the view's referring
        // address and the status bar are the program's.
        EngineHooks hooks = HttpStack_wiring(answerPrompt, htmlPage);
        hooks.http = {email, referer};
        hooks.shellFrame = {desktop, recordStatus};
        ASSERT_TRUE(HttpStack_setUp(hooks));
        g_prompts.clear();
        g_answers.clear();
        g_status.clear();
        g_email.clear();
        g_referer.clear();
    }
    // The request settings are globals that outlive a test. Each one put back here is changed by
    // some test, and a leftover POST or simple-request setting would alter the next test's
    // request.
    void TearDown() override
    {
        HttpStack_tearDown();
        Auth_freeAll();
        Payment_releasePending();
        winmem_free(postData);
        // Cleared right after the free, so no later test meets a pointer to released memory.
        postData = nullptr;
        postContentType.clear();
        requestMethod = REQUEST_GET;
        http10Requests = 1;
        inlineImageMark = 0;
    }
    static std::string Compose(const char* address, int sinkFlag = 1, int expected = 0)
    {
        std::string request, charge;
        EXPECT_EQ(Http_composeRequest(request, address, charge, sinkFlag), expected);
        return request;
    }
    // Port 0 stands for a server that is not running; the test is marked as failed but goes on.
    // The address has no closing slash, so callers append paths that begin with one.
    static std::string Base(const char* name)
    {
        qortest::Server server = qortest::ServerAddress(name);
        EXPECT_NE(server.port, 0) << name << " is not running";
        return "http://" + server.host + ":" + std::to_string(server.port);
    }
    // Loads the address into a recording sink; the load manager's answer.
    static int Load(const std::string& address, Recording& sink)
    {
        // The stream writes into `sink`, which must therefore outlive the load. The stream is
        // handed over to the load and is not freed here.
        Stream* stream = RecordingStream_new(&sink);
        int result = Access_loadToStream(address.c_str(), 0, stream);
        return result;
    }
};

TEST_F(Http, RequestsByMethodAndVersion)
{
    // Comparing the whole text also fixes the order of the fields. From and Referer are missing
    // because both hooks return empty strings.
    EXPECT_EQ(Compose("http://h/a/b.html?q=1"),
              std::string("GET /a/b.html?q=1 HTTP/1.0\r\nHost: h\r\nAccept: */*\r\n") + kAgent + "\r\n");
    // An address without a path asks for "/".
    EXPECT_EQ(Compose("http://h:8080"),
              std::string("GET / HTTP/1.0\r\nHost: h:8080\r\nAccept: */*\r\n") + kAgent + "\r\n");
    // A bare space would end the path early in the request line, so it goes out as %20. The 21
    // characters compared are exactly that first line with its line end.
    EXPECT_EQ(Compose("http://h/a b").substr(0, 21), "GET /a%20b HTTP/1.0\r\n");

    requestMethod = REQUEST_HEAD;
    g_email = "me@here";
    g_referer = "http://from/page";
    EXPECT_EQ(Compose("http://h/x"), std::string("HEAD /x HTTP/1.0\r\nHost: h\r\nAccept: */*\r\n") + kAgent +
                                         "From: me@here\r\nReferer: http://from/page\r\n\r\n");

    requestMethod = REQUEST_POST;
    g_email.clear();
    g_referer.clear();
    postContentType = "application/x-www-form-urlencoded";
    Str_assignCopy(&postData, "a=1&b=2");
    // The length 7 counts "a=1&b=2" alone; the line end sent after the body is not part of it.
    EXPECT_EQ(Compose("http://h/post"), std::string("POST /post HTTP/1.0\r\nHost: h\r\nAccept: */*\r\n") + kAgent +
                                            "Content-type: application/x-www-form-urlencoded\r\n"
                                            "Content-length: 7\r\n\r\na=1&b=2\r\n");
    // An empty body drops the length field altogether instead of declaring 0.
    Str_assignCopy(&postData, "");
    EXPECT_EQ(Compose("http://h/post").find("Content-length"), std::string::npos);

    requestMethod = REQUEST_GET;
    // With this at 0 the request is the method and path on one line: no version, no fields and no
    // closing blank line.
    http10Requests = 0;
    EXPECT_EQ(Compose("http://h/old.txt"), "GET /old.txt\r\n");
}

TEST_F(Http, ProxyRequestCarriesTheWholeAddress)
{
    usingProxy = 1;
    // The part after the proxy's own host and port is the document's full address. It goes whole
    // into the request line, while Host names the inner site "h" and not "proxy".
    EXPECT_EQ(Compose("http://proxy:3128/http://h/a.html").substr(0, 39), "GET http://h/a.html HTTP/1.0\r\nHost: h\r\n");
    // The user name stays in the request line but is left out of Host, which still keeps port 81.
    EXPECT_EQ(Compose("http://proxy:3128/http://u@h:81/").substr(0, 41), "GET http://u@h:81/ HTTP/1.0\r\nHost: h:81\r\n");
}

// The Host field names the site: the port unless it is 80, never a user.
TEST_F(Http, HostFieldNamesTheSite)
{
    const struct {
        const char* address;
        const char* host;
    } cases[] = {
        {"http://Site.Example/", "Site.Example"},   {"http://site.example:80/x", "site.example"},
        {"http://me@site.example/", "site.example"}, {"http://127.0.0.1:8080/", "127.0.0.1:8080"},
    };
    // The line ends on both sides of the search text make the match exact: "site.example:80" would
    // fail where "site.example" is wanted. The first row also shows that letter case is kept.
    for (const auto& c : cases)
        EXPECT_NE(Compose(c.address).find(std::string("\r\nHost: ") + c.host + "\r\n"), std::string::npos) << c.address;
}

// lighttpd serves two sites on one address: the name in the address picks one.
TEST_F(Http, NameBasedSitesOnOneAddress)
{
    qortest::Server server = qortest::ServerAddress("http_sites");
    ASSERT_NE(server.port, 0) << "http_sites is not running";
    std::string port = std::to_string(server.port);
    Recording byName, byAddress;
    // Both names lead to the same server and port, so the Host field is what lets the server tell
    // the two loads apart.
    EXPECT_EQ(Load("http://localhost:" + port + "/", byName), 1);
    EXPECT_EQ(Load("http://127.0.0.1:" + port + "/", byAddress), 1);
    EXPECT_EQ(byName.data, "<TITLE>Site of localhost</TITLE><H1>Only localhost</H1>\n");
    EXPECT_EQ(byAddress.data, "<TITLE>Default site</TITLE><H1>Any host name</H1>\n");
}

TEST_F(Http, LineBreaksInTheAddressAreRefused)
{
    // A line break copied into the request would begin a header field of its own. The composer
    // returns HTTP_BAD_ADDRESS and leaves the request empty.
    EXPECT_EQ(Compose("http://h/a\r\nX-Evil: 1", 1, HTTP_BAD_ADDRESS), "");
    EXPECT_EQ(Compose("http://h/a\nb", 1, HTTP_BAD_ADDRESS), "");
    // A bad referring address does not stop the load: the request is still composed with code 0,
    // only without the smuggled text.
    g_referer = "http://from/\r\nX-Evil: 1";
    EXPECT_EQ(Compose("http://h/a").find("X-Evil"), std::string::npos);
}

TEST_F(Http, AcceptLinesFollowTheConversionTable)
{
    Format_registerDefaults();
    // Added after the defaults, which makes it the newest row. Its quality 0.25 appears as
    // "q=0.250", whereas text/html is listed with no quality at all.
    Presentation_add("text/x-rare", "www/present", nullptr, 0.25f, 0.0f, 0.0f);
    std::string request = Compose("http://h/", 0);
    EXPECT_NE(request.find("Accept: text/x-rare q=0.250\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Accept: text/html\r\n"), std::string::npos);
    EXPECT_NE(request.find("Accept: audio/basic\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Accept: image/gif"), std::string::npos);
    // The newest row comes first.
    EXPECT_LT(request.find("text/x-rare"), request.find("Accept: text/html"));

    // The mark switches the list to what an inline image can use: the image types appear, and
    // text/html, listed a moment ago, is gone.
    inlineImageMark = 1;
    request = Compose("http://h/", 0);
    EXPECT_NE(request.find("Accept: image/gif\r\n"), std::string::npos);
    EXPECT_NE(request.find("Accept: image/jpeg\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Accept: text/html"), std::string::npos);
}

// The status line decides the result; the rest of the reply goes on.
TEST_F(Http, StatusLineDecidesTheResult)
{
    // A first line that is no full status line passes through untouched, such as "HTTP/1.0"
    // without a code. In the 403 row the header lines reach the sink as text, unlike the 404 row,
    // which delivers the body alone. A 402 asks for another pass only when its payment method is
    // known; otherwise its body is shown.
    const struct {
        const char* reply;
        int result;
        const char* data;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>hi", ACCESS_DELIVERED, "<p>hi"},
        {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", ACCESS_REDIRECT, ""},
        {"HTTP/1.0 404 Not Found\r\n\r\ngone", HTTP_NOT_FOUND, "gone"},
        {"HTTP/1.0 500 Oops\r\n\r\nbad", ACCESS_SERVER_ERROR, "bad"},
        {"HTTP/1.0 401 No\r\n\r\nno challenge", ACCESS_DELIVERED, "no challenge"},
        {"HTTP/1.0 402 Pay\r\nPayment-Method: x-unknown\r\n\r\ncosts", ACCESS_DELIVERED, "costs"},
        {"HTTP/1.0 700 Odd\r\n\r\nodd", ACCESS_DELIVERED, "odd"},
        {"  HTTP/1.1 204 None\n\n", ACCESS_DELIVERED, ""},
        {"<html>no status</html>\r\n", ACCESS_DELIVERED, "<html>no status</html>\r\n"},
        {"HTTP/1.0\r\nrest", ACCESS_DELIVERED, "HTTP/1.0\r\nrest"},
        {"<html>no line end", ACCESS_DELIVERED, "<html>no line end"},
        {"HTTP/1.0 403 Forbidden\r\nServer: x\r\n\r\nno", ACCESS_DELIVERED, "Server: x\r\n\r\nno"},
        {"HTTP/1.0 402 Pay\r\nPayment-Method: X-Varo-Charge\r\n\r\ncosts", ACCESS_PAYMENT, ""},
    };
    Anchor* anchor = Anchor_findOrCreate("http://status.test/page");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Recording sink;
        Stream* sinkStream = RecordingStream_new(&sink);
        Stream* chain = Format_streamStack(Atom_for("application/http"), Atom_for("www/present"), sinkStream, anchor);
        ASSERT_NE(chain, nullptr);
        std::string reply = c.reply;
        // Feeding five bytes at a time splits status line, header and body across calls: "HTTP/1.0
        // 200" arrives as "HTTP/", "1.0 2", "00 OK". The parser must therefore keep its state
        // between blocks. The last block is whatever remains.
        for (size_t at = 0; at < reply.size(); at += 5)
            chain->isa->put_block(chain, reply.data() + at, (int)std::min<size_t>(5, reply.size() - at));
        // The result is read from abort, and the stack still has to be freed afterwards.
        EXPECT_EQ(chain->isa->abort(chain), c.result);
        chain->isa->free(chain);
        EXPECT_EQ(sink.data, c.data);
        // A reply that asks for another pass leaves the sink to that pass.
        bool again = c.result == ACCESS_REDIRECT || c.result == ACCESS_PAYMENT;
        EXPECT_EQ(sink.frees, again ? 0 : 1);
        // No next pass follows in this test, so the sink left over is freed here.
        if (again)
            sinkStream->isa->free(sinkStream);
    }
    // Set by the last row, the one with a known payment method.
    EXPECT_STREQ(pendingPaymentMethod, "X-Varo-Charge");
}

TEST_F(Http, BareReplyIsHtmlWhenTheAddressHasNoSuffix)
{
    Recording page;
    // The stack gets no sink, so text can be recorded only through htmlPage. Finding it in `page`
    // proves that the reply was taken as HTML.
    g_page = &page;
    Stream* chain = Format_streamStack(Atom_for("application/http"), Atom_for("www/present"), nullptr,
                                       Anchor_findOrCreate("http://old.test/dir/page"));
    ASSERT_NE(chain, nullptr);
    chain->isa->put_string(chain, "<title>old</title>\n<p>x");
    EXPECT_EQ(chain->isa->abort(chain), ACCESS_DELIVERED);
    chain->isa->free(chain);
    EXPECT_EQ(page.data, "<title>old</title>\n<p>x");
    EXPECT_EQ(page.frees, 1);
}

// Network cases: http.server for files, httpcases.py for the rest.
TEST_F(Http, FileArrivesByteExact)
{
    std::string folder = qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\http_files\\www\\";
    // 10 << 20 is 10,485,760 bytes, far more than one network read brings.
    std::string bytes(10 << 20, '\0');
    // The fixed seed gives the same bytes on every run. The product wraps modulo 2^32, and the
    // byte is taken from bits 23 to 30 because the low bits of such a generator repeat after short
    // cycles.
    uint32_t seed = 12345;
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = (char)(seed >> 23);
    }
    qortest::WriteFile(folder + "random.bin", bytes);
    Recording sink;
    sink.logBlocks = false;
    EXPECT_EQ(Load(Base("http_files") + "/random.bin", sink), 1);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not ten megabytes of
    // content.
    EXPECT_TRUE(sink.data == bytes) << sink.data.size() << " bytes";
    EXPECT_EQ(contentLength, (int32_t)bytes.size());
    // Fatal, because the next line reads the first entry. There, rfind from position 0 works as a
    // test for a prefix.
    ASSERT_GE(g_status.size(), 3u);
    EXPECT_EQ(g_status[0].rfind("Connecting to HTTP server \"127.0.0.1\"...", 0), 0u);
}

TEST_F(Http, MissingFileShowsItsTextThroughTheFunnel)
{
    qortest::FunnelRecorder funnel(IDOK);
    Recording sink;
    EXPECT_EQ(Load(Base("http_files") + "/no-such-file.html", sink), 0);
    // Fatal, since the text of box 0 is read next.
    ASSERT_EQ(funnel.boxes.size(), 1u);
    EXPECT_NE(funnel.boxes[0].text.find("does not exist"), std::string::npos) << funnel.boxes[0].text;
}

TEST_F(Http, HeadShowsTheHeaderOnly)
{
    // The file holds 8 bytes, which is the Content-Length looked for below. A reply to HEAD has no
    // body, so the sink stays empty and the header appears in the message box.
    qortest::WriteFile(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\http_files\\www\\head.html", "<p>x</p>");
    qortest::FunnelRecorder funnel(IDOK);
    requestMethod = REQUEST_HEAD;
    Recording sink;
    Load(Base("http_files") + "/head.html", sink);
    EXPECT_EQ(sink.data, "");
    ASSERT_EQ(funnel.boxes.size(), 1u);
    EXPECT_NE(funnel.boxes[0].text.find("Content-Length: 8"), std::string::npos) << funnel.boxes[0].text;
}

TEST_F(Http, RedirectsAreFollowed)
{
    std::string base = Base("http_cases");
    const struct {
        const char* path;
        int result;
        const char* data;
    } cases[] = {
        {"/redirect/abs", 1, "target /landing/target.html"},
        {"/redirect/rel", 1, "target /redirect/target.html"},
        {"/redirect/none", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Made anew for each case, so its count starts at zero: no box for a redirect that
        // arrives, one for "/redirect/none", which fails.
        qortest::FunnelRecorder funnel(IDOK);
        Recording sink;
        EXPECT_EQ(Load(base + c.path, sink), c.result);
        if (c.result) {
            EXPECT_NE(sink.data.find(c.data), std::string::npos) << sink.data;
        }
        EXPECT_EQ(funnel.boxes.size(), c.result ? 0u : 1u);
    }
}

TEST_F(Http, ProtectedPagesAskOnce)
{
    std::string base = Base("http_cases");
    // Taken in the order asked: the user name, then the password.
    g_answers = {"reader", "open sesame"};
    Recording first, second, third;
    EXPECT_EQ(Load(base + "/auth/one.html", first), 1);
    EXPECT_NE(first.data.find("secret page /auth/one.html"), std::string::npos) << first.data;
    EXPECT_EQ(g_prompts.size(), 2u);
    // Same template, then same realm under another template: no new question.
    EXPECT_EQ(Load(base + "/auth/two.html", second), 1);
    EXPECT_NE(second.data.find("secret page /auth/two.html"), std::string::npos);
    EXPECT_EQ(Load(base + "/other/three.html", third), 1);
    EXPECT_NE(third.data.find("secret page /other/three.html"), std::string::npos);
    EXPECT_EQ(g_prompts.size(), 2u);
    // The status texts of all three loads are searched, since none may show the password.
    for (const std::string& text : g_status)
        EXPECT_EQ(text.find("open sesame"), std::string::npos) << text;
}

TEST_F(Http, WrongPasswordIsAskedAgainAndCancelEnds)
{
    qortest::FunnelRecorder funnel(IDOK);
    // The first pair is refused and the name is asked again; the null then cancels the second
    // password question. That makes four prompts, a load result of 0 and one box.
    g_answers = {"reader", "wrong", "reader", nullptr};
    Recording sink;
    EXPECT_EQ(Load(Base("http_cases") + "/auth/x.html", sink), 0);
    EXPECT_EQ(g_prompts.size(), 4u);
    ASSERT_EQ(funnel.boxes.size(), 1u);
    EXPECT_NE(funnel.boxes[0].text.find("cancelled"), std::string::npos) << funnel.boxes[0].text;
}

TEST_F(Http, UnauthorizedWithoutChallengeShowsTheReply)
{
    Recording sink;
    EXPECT_EQ(Load(Base("http_cases") + "/nochallenge", sink), 1);
    EXPECT_EQ(sink.data, "no challenge here");
    // A 401 that names no scheme gives nothing to ask for, so the reply's own text is shown.
    EXPECT_TRUE(g_prompts.empty());
}

// A web server in the test that notes what each connection brings, in
// the order the connections came: "GET /path" or "(closed)" for one that
// ended without a request. Each reply declares its length and the server
// keeps the connection open after it for `holdMs`.
class NotingServer {
public:
    // Binding with port 0 lets the system choose a free port, which getsockname then reads back.
    // Winsock must already be started.
    explicit NotingServer(DWORD holdMs) : hold(holdMs)
    {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = inet_addr("127.0.0.1");
        int length = sizeof at;
        bind(listener, (sockaddr*)&at, sizeof at);
        listen(listener, 8);
        getsockname(listener, (sockaddr*)&at, &length);
        port = ntohs(at.sin_port);
        // Started in the constructor body because the thread uses the mutex, `seen` and
        // `handlers`, which are declared after `acceptor` and would not exist yet in the
        // initializer list.
        acceptor = std::thread([this] { Accept(); });
    }
    ~NotingServer()
    {
        // The order matters. `stop` ends the holding waits, closing the listener makes accept
        // fail, and joining the acceptor ensures that `handlers` no longer grows while it is
        // walked. A handler still reading ends only when its client sends a request or closes.
        stop = true;
        closesocket(listener);
        acceptor.join();
        for (std::thread& t : handlers)
            t.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    // What each connection brought, once every one of them has ended or made its request.
    std::vector<std::string> Seen(size_t atLeast)
    {
        // Waits about five seconds at most (500 times 10 ms), then returns what there is, so a
        // test fails on a comparison instead of hanging. `atLeast` covers connections not yet
        // accepted; 0 waits only for those already pending.
        for (int i = 0; i < 500; ++i) {
            {
                // Held in its own block so that it is released before the sleep; handlers need it
                // to store their line and lower `pending`.
                std::lock_guard<std::mutex> lock(mutex);
                if (seen.size() >= atLeast && pending == 0)
                    return seen;
            }
            Sleep(10);
        }
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    size_t Connections()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
    // Whether a connection is open that brought nothing yet.
    bool Idle()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pending > 0;
    }

private:
    void Accept()
    {
        for (;;) {
            SOCKET peer = accept(listener, nullptr, nullptr);
            if (peer == INVALID_SOCKET)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            // The slot is reserved here, before the handler runs, so the list follows arrival
            // order and not the order in which requests finish. An index is passed because `seen`
            // may move its elements as it grows.
            size_t slot = seen.size();
            seen.push_back("");
            ++pending;
            handlers.emplace_back([this, peer, slot] { Serve(peer, slot); });
        }
    }
    void Serve(SOCKET peer, size_t slot)
    {
        std::string request;
        char buf[512];
        int n;
        // Reads up to the blank line that ends the header, or until the client closes or fails.
        while (request.find("\r\n\r\n") == std::string::npos && (n = recv(peer, buf, sizeof buf, 0)) > 0)
            request.append(buf, n);
        // "GET /kept.txt HTTP/1.0" becomes "GET /kept.txt". Without a version the whole text is
        // kept, and an empty request stays empty.
        std::string line = request.substr(0, request.find(" HTTP/"));
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen[slot] = line.empty() ? "(closed)" : line;
            --pending;
        }
        if (!line.empty()) {
            std::string body = "page " + line.substr(line.find('/'));
            // For /kept.txt the body "page /kept.txt" is declared as 14 bytes, and more text
            // follows it. A client that reads past the declared length shows the surplus and fails
            // the comparison.
            std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body + "and what no length declares";
            send(peer, reply.data(), (int)reply.size(), 0);
            // Sleeps in short steps so that the destructor need not sit out a hold of 30 seconds.
            for (DWORD waited = 0; waited < hold && !stop; waited += 10)
                Sleep(10);
        }
        closesocket(peer);
    }

    DWORD hold;
    SOCKET listener;
    int port = 0;
    // Atomic because handlers read it without taking the mutex.
    std::atomic<bool> stop{false};
    std::thread acceptor;
    std::vector<std::thread> handlers;
    std::mutex mutex;
    std::vector<std::string> seen;
    // Connections accepted whose request has not ended yet; guarded by the mutex together with
    // `seen`.
    int pending = 0;
};

TEST_F(Http, AReplyEndsAtItsDeclaredLengthThoughTheServerKeepsTheConnection)
{
    // The hold of 30 seconds is well above the 10 allowed below, so a load that waited for the
    // server to close would be noticed.
    NotingServer server(30000);
    Recording sink;
    DWORD start = GetTickCount();
    EXPECT_EQ(Load(server.Base() + "/kept.txt", sink), 1);
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(sink.data, "page /kept.txt");
    EXPECT_EQ(server.Seen(1), std::vector<std::string>{"GET /kept.txt"});
}

TEST_F(Http, TheLoadExpectedNextGetsTheConnectionAndRequestMadeForIt)
{
    NotingServer server(0), other(0);
    const std::string base = server.Base();
    // A path behind credentials: its request is not made before its turn.
    Auth_recordChallenge({"Basic realm=\"r\""}, nullptr, (base + "/secret/x.gif").c_str());
    struct Step {
        const char* path;
        std::string next;   // the load expected after this one ("" none)
        const char* ahead;  // what the connection opened ahead brings before its load begins
    };
    const Step steps[] = {
        {"/a.gif", base + "/b.gif", "GET /b.gif"},         // the request goes out once this reply is in
        {"/b.gif", base + "/c.gif", "GET /c.gif"},
        {"/c.gif", "", nullptr},                            // no expectation: nothing opened ahead
        {"/d.gif", other.Base() + "/x", nullptr},           // another server: nothing opened ahead either
        {"/e.gif", base + "/never.gif", "GET /never.gif"},  // expected, but /z.gif comes instead
        {"/z.gif", base + "/secret/y.gif", ""},            // connected ahead, nothing sent on it
        {"/f.gif", base + "/never2.gif", "GET /never2.gif"}, // /f.gif takes that connection
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        Recording sink;
        // Announced before the load, since the connection ahead is opened on the strength of this
        // load's reply.
        Http_expectNext(step.next.c_str());
        EXPECT_EQ(Load(base + step.path, sink), 1);
        // The page is the reply to its own request, never to one sent ahead for another.
        EXPECT_EQ(sink.data, std::string("page ") + step.path);
        if (step.ahead && *step.ahead) {
            // The request ahead may go out after the load has returned, so messages are pumped for
            // up to five seconds. A null `ahead` is not checked here; an extra connection would
            // show in the final list.
            EXPECT_TRUE(qortest::PumpUntil([&] { return server.Seen(0).back() == step.ahead; }, 5000));
        } else if (step.ahead) {
            EXPECT_TRUE(qortest::PumpUntil([&] { return server.Idle(); }, 5000));
        }
    }
    // Withdraws the last expectation so that it does not carry over into later loads.
    Http_expectNext(nullptr);
    // Each connection brought one request; the one sent for /never.gif was not used for /z.gif.
    const std::vector<std::string> want = {"GET /a.gif",     "GET /b.gif", "GET /c.gif", "GET /d.gif",
                                           "GET /e.gif",     "GET /never.gif", "GET /z.gif", "GET /f.gif",
                                           "GET /never2.gif"};
    // Seven loads make nine connections: /never.gif and /never2.gif were requested ahead but not
    // loaded. The silent connection opened after /z.gif is the one listed as "GET /f.gif".
    EXPECT_EQ(server.Seen(want.size()), want);
    EXPECT_EQ(other.Seen(0), std::vector<std::string>{});
}

TEST_F(Http, OldServersAndSimpleRequests)
{
    Recording old;
    EXPECT_EQ(Load(Base("http_cases") + "/old/page", old), 1);
    EXPECT_EQ(old.data, "<html>an old server</html>");
    // Now the request itself has no version, and the server's answer confirms that it came in that
    // form.
    http10Requests = 0;
    Recording simple;
    EXPECT_EQ(Load(Base("http_cases") + "/echo", simple), 1);
    EXPECT_EQ(simple.data, "simple GET /echo\n");
}

TEST_F(Http, PostSendsItsBody)
{
    requestMethod = REQUEST_POST;
    postContentType = "application/x-www-form-urlencoded";
    // The "%20" must arrive as written; the body is not encoded a second time.
    Str_assignCopy(&postData, "name=qor&x=%20");
    Recording sink;
    EXPECT_EQ(Load(Base("http_cases") + "/post", sink), 1);
    EXPECT_EQ(sink.data, "type=application/x-www-form-urlencoded\nbody=name=qor&x=%20");
}

TEST_F(Http, ProxyGetsTheWholeAddressUnlessExcluded)
{
    std::string origin = Base("http_cases");
    proxyTable.proxies[0] = Base("http_proxy") + "/";
    Recording proxied;
    EXPECT_EQ(Load(origin + "/echo", proxied), 1);
    EXPECT_EQ(proxied.data.rfind("via proxy: GET " + origin + "/echo HTTP/1.0\n", 0), 0u) << proxied.data;

    // Credentials are made for the document, not for the proxy.
    g_answers = {"reader", "open sesame"};
    Recording secret;
    EXPECT_EQ(Load(origin + "/auth/proxied.html", secret), 1);
    EXPECT_NE(secret.data.find("secret page /auth/proxied.html"), std::string::npos) << secret.data;
    EXPECT_EQ(g_prompts.size(), 2u);

    // The proxy entry stays set, so the exclusion alone sends this load straight to the server,
    // with just the path in its request line.
    proxyTable.exclude = "127.0.0.1";
    Recording direct;
    EXPECT_EQ(Load(origin + "/echo", direct), 1);
    EXPECT_EQ(direct.data.rfind("GET /echo HTTP/1.0\n", 0), 0u) << direct.data;
}

} // namespace

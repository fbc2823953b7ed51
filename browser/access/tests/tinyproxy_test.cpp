// The HTTP client through a real proxy: tinyproxy in front of http.server.
#include "httpstack.h"
#include "http.h"
#include "format.h"
#include "loadstate.h"
#include "mime.h"
#include "proxy.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HWND desktop() { return GetDesktopWindow(); }
void ignoreStatus(LPCSTR) {}
char* noAnswer(int, LPCSTR, LPCSTR) { return nullptr; }

class TinyProxy : public testing::Test {
protected:
    void SetUp() override
    {
        EngineHooks hooks = HttpStack_wiring(noAnswer);
        hooks.shellFrame = {desktop, ignoreStatus};
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(HttpStack_setUp(hooks));
    }
    void TearDown() override { HttpStack_tearDown(); }
    static std::string Base(const char* name)
    {
        qortest::Server server = qortest::ServerAddress(name);
        // A fatal ASSERT needs a void function, so a missing server is only recorded here and the
        // caller goes on with an address whose port is 0.
        EXPECT_NE(server.port, 0) << name << " is not running";
        return "http://" + server.host + ":" + std::to_string(server.port);
    }
    static std::string ServerFolder(const char* name)
    {
        return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name + "\\";
    }
    static int Load(const std::string& address, Recording& sink)
    {
        return Access_loadToStream(address.c_str(), 0, RecordingStream_new(&sink));
    }
};

TEST_F(TinyProxy, RequestLineCarriesTheWholeAddressUnlessExcluded)
{
    const std::string page = "<p>through a real proxy</p>\n";
    qortest::WriteFile(ServerFolder("http_files") + "www\\proxied.html", page);
    const std::string origin = Base("http_files");
    const std::string log = ServerFolder("http_tinyproxy") + "log";
    proxyTable.proxies[0] = Base("http_tinyproxy") + "/";

    // A tag per run keeps an earlier run's log lines from answering.
    const std::string tag = std::to_string(GetTickCount());
    // http.server ignores the query when it picks the file, so the tag marks the request in the
    // log without changing the page served.
    const std::string viaProxy = origin + "/proxied.html?via=" + tag;
    Recording proxied;
    EXPECT_EQ(Load(viaProxy, proxied), 1);
    EXPECT_EQ(proxied.data, page);
    std::string seen = qortest::ReadFile(log);
    EXPECT_NE(seen.find("Request (file descriptor "), std::string::npos) << seen;
    // A request to a proxy names scheme, host and port, not just the path; the text on both sides
    // pins the match to the whole request line.
    EXPECT_NE(seen.find("): GET " + viaProxy + " HTTP/1.0\n"), std::string::npos) << seen;

    // The proxy stays configured, so only the exclusion can send this load straight to the origin.
    proxyTable.exclude = "127.0.0.1";
    const std::string direct = origin + "/proxied.html?direct=" + tag;
    Recording straight;
    EXPECT_EQ(Load(direct, straight), 1);
    EXPECT_EQ(straight.data, page);
    seen = qortest::ReadFile(log);
    // A failed load would leave no log line either; the result and page checks above rule that
    // out.
    EXPECT_EQ(seen.find("direct=" + tag), std::string::npos) << seen;

    // A proxy that is not there fails the load; it does not fall back to a direct one.
    proxyTable.exclude.clear();
    // With the exclusion still set, this load would bypass the dead proxy and succeed.
    proxyTable.proxies[0] = "http://127.0.0.1:1/";
    qortest::FunnelRecorder funnel(IDOK);
    Recording refused;
    EXPECT_EQ(Load(origin + "/proxied.html?refused=" + tag, refused), 0);
    EXPECT_EQ(refused.data, "");
}

} // namespace

/*
 * Drives the proxy table from its two sources, a settings file and environment variables, and
 * checks what lookups answer. The fixture gives each test a fresh file and blank variables, so
 * that the proxy setup of the machine cannot leak in. A test writes its keys, then calls
 * ProxyTable_rebuild or ProxyServers_apply, and then looks hosts up. The table is one global,
 * which teardown resets for the next test.
 */
#include "proxy.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class Proxies : public testing::Test {
protected:
    void SetUp() override
    {
        file = qortest::FreshDir("proxies") + "qorvdl.ini";
        ProxyTable_setSettingsFile(file.c_str());
        // In the Microsoft runtime, nothing after the equals sign removes the variable from the
        // environment.
        _putenv("WWW_http_GATEWAY=");
        _putenv("WWW_ftp_GATEWAY=");
        _putenv("NO_PROXY=");
    }
    void TearDown() override
    {
        _putenv("WWW_http_GATEWAY=");
        _putenv("WWW_ftp_GATEWAY=");
        _putenv("NO_PROXY=");
        ProxyTable_setSettingsFile(nullptr);
        proxyTable = ProxyTable{};
    }
    void Set(const char* key, const char* value)
    {
        WritePrivateProfileStringA("proxy information", key, value, file.c_str());
    }
    static std::string Lookup(const char* access, const char* host)
    {
        // The string starts empty, so a miss that leaves it alone reads as "". The returned flag
        // must agree with the text: 1 with a proxy, 0 without.
        std::string proxy;
        int found = ProxyTable_lookup(access, host, proxy);
        EXPECT_EQ(found, proxy.empty() ? 0 : 1);
        return proxy;
    }
    std::string file;
};

TEST_F(Proxies, ExclusionsAndSchemes)
{
    Set("http_proxy", "http://proxy:8080/");
    Set("gopher_proxy", "http://gproxy/");
    // Comma, semicolon and blank each separate entries, alone or together: this gives example.org,
    // local, intra and net.
    Set("Exclude", "example.org, local;intra net");
    ProxyTable_rebuild();
    const struct {
        const char* access;
        const char* host;
        const char* proxy;
    } cases[] = {
        {"http", "www.other.com", "http://proxy:8080/"},
        {"http", "example.org", ""},             // the domain itself
        {"http", "www.example.org:81", ""},      // below it, port ignored
        {"http", "badexample.org", "http://proxy:8080/"},
        {"http", "host.local", ""},              // after ';'
        {"http", "a.b.net", ""},                 // after a blank
        {"http", "intra", ""},                   // a whole name
        {"http", "loc", ""},                     // only the start of an entry is compared
        {"gopher", "g.com", "http://gproxy/"},
        {"ftp", "f.com", ""},                    // no entry for the scheme
        {"mailto", "m.com", ""},                 // not a proxied scheme
        {"HTTP", "www.other.com", ""},           // access names are exact
        {"", "www.other.com", ""},
        {"http", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(c.access, c.host), c.proxy) << c.access << " " << c.host;
}

TEST_F(Proxies, SettingsWinOverTheEnvironment)
{
    _putenv("WWW_http_GATEWAY=http://env-http/");
    _putenv("WWW_ftp_GATEWAY=http://env-ftp/");
    _putenv("NO_PROXY=quiet.org");
    Set("http_proxy", "http://ini-http/");
    Set("Exclude", "loud.org");
    ProxyTable_rebuild();
    EXPECT_EQ(Lookup("http", "a.com"), "http://ini-http/");
    EXPECT_EQ(Lookup("ftp", "a.com"), "http://env-ftp/");
    // The two exclusion lists are joined, settings first, whereas a proxy from the settings
    // replaces the one from the environment.
    EXPECT_EQ(proxyTable.exclude, "loud.org;quiet.org");
    EXPECT_EQ(Lookup("http", "x.quiet.org"), "");
    EXPECT_EQ(Lookup("http", "x.loud.org"), "");

    char* copy = ProxyTable_lookupCopy("ftp", "a.com");
    EXPECT_STREQ(copy, "http://env-ftp/");
    // The copy belongs to the caller and goes back through winmem_free; a miss gives null.
    winmem_free(copy);
    EXPECT_EQ(ProxyTable_lookupCopy("news", "a.com"), nullptr);
}

TEST_F(Proxies, DialogFieldsAreReadAndApplied)
{
    Set("ftp_proxy", "http://f/");
    Set("Exclude", "a.org");
    ProxyServerFields fields;
    ProxyServers_read(fields);
    EXPECT_EQ(fields.ftp, "http://f/");
    EXPECT_EQ(fields.http, "");
    EXPECT_EQ(fields.exclude, "a.org");

    fields.http = "http://h:3128/";
    fields.exclude = "b.org";
    ProxyServers_apply(fields);
    // No rebuild is called here: apply itself must refresh the table. The new exclusion replaces
    // a.org instead of joining it.
    EXPECT_EQ(Lookup("http", "www.a.org"), "http://h:3128/");
    EXPECT_EQ(Lookup("http", "www.b.org"), "");
    ProxyServerFields again;
    ProxyServers_read(again);
    EXPECT_EQ(again.http, "http://h:3128/");
    EXPECT_EQ(again.ftp, "http://f/");
}

} // namespace

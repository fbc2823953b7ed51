// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "news.h"
#include "anchor.h"
#include "format.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_status;
std::string g_settings;
std::string g_view;
int g_extended;
Recording* g_page;
std::vector<std::string> g_compose;  // the compose window's calls
ComposeSender g_sender;

void recordStatus(LPCSTR text) { g_status.push_back(text ? text : ""); }
HWND noWindow() { return GetDesktopWindow(); }
LPCSTR viewAddress() { return g_view.c_str(); }
int extendedNews() { return g_extended; }
Stream* htmlPage(Presentation*, Anchor*, Stream*) { return RecordingStream_new(g_page); }

// The name lookups of the socket layer, when a test watches them.
hostent* (*g_lookup)(const char* name);
std::vector<std::string> g_lookedUp;
hostent* recordLookup(const char* name)
{
    g_lookedUp.push_back(name);
    return nullptr;  // no name server in a test: every name is unknown
}

int g_window;
void* composeNew(int mode)
{
    g_compose.push_back("new " + std::to_string(mode));
    return &g_window;
}
void composeBody(void*, LPCSTR text) { g_compose.push_back(std::string("body ") + text); }
void composeSender(void*, ComposeSender sender)
{
    g_sender = sender;
    g_compose.push_back("sender");
}
void composeRecipient(void*, LPCSTR text) { g_compose.push_back(std::string("recipient ") + text); }
void composeCreate(void*) { g_compose.push_back("create"); }

std::string serverFolder(const std::string& name)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name + "\\";
}

class News : public testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
        std::string dir = qortest::FreshDir(std::string("news_") +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        g_settings = dir + "qorvdl.ini";
        Shell_setSettingsFile(g_settings.c_str());
        g_status.clear();
        g_compose.clear();
        g_view.clear();
        g_extended = 0;
        g_sender = nullptr;
        g_lookup = nullptr;
        g_lookedUp.clear();
        g_page = &page;
        Wire(htmlPage, true);
        cancelRequested = 0;
    }
    void TearDown() override
    {
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        News_freeAll();
        ws11_WSACleanup();
        cancelRequested = 0;
    }
    // The engine with the page text recorded (the pages as documents are the
    // page tests'), the option, the view and the compose window faked.
    // Installing it also forgets the news host.
    static void Wire(StreamConverter present, bool compose)
    {
        EngineHooks hooks = Engine_wiring();
        hooks.news.Html_toPresent = present;
        hooks.news.extendedNews = extendedNews;
        hooks.news.viewAddress = viewAddress;
        if (compose) {
            hooks.news.Compose_new = composeNew;
            hooks.news.Compose_SetBody = composeBody;
            hooks.news.Compose_SetSender = composeSender;
            hooks.news.Compose_SetRecipient = composeRecipient;
            hooks.news.Compose_CreateWindowed = composeCreate;
        }
        hooks.shellFrame = {noWindow, recordStatus};
        if (g_lookup)
            hooks.net.gethostbyname = g_lookup;
        Engine_install(hooks);
    }
    // The server this test's loads go to.
    void Use(const std::string& name)
    {
        server = name;
        qortest::Server address = qortest::ServerAddress(name);
        ASSERT_FALSE(address.host.empty()) << name << " is not running";
        WritePrivateProfileStringA("Services", "NNTP_Server", address.host.c_str(), g_settings.c_str());
        logStart = Log().size();
    }
    // The command lines the server got since Use or the last call, each
    // behind its connection number.
    std::string Commands()
    {
        std::string log = Log();
        std::string since = log.substr(logStart < log.size() ? logStart : log.size());
        logStart = log.size();
        return since;
    }
    std::string Log() { return qortest::ReadFile(serverFolder(server) + "commands"); }
    // Loads into a page made by the hook; the load's result.
    int Load(const std::string& address)
    {
        page = Recording{};
        return News_load(address.c_str(), nullptr, Atom_for("www/present"), nullptr, 0, nullptr);
    }
    // Loads into a sink: the article as text.
    int LoadToSink(const std::string& address, Recording& sink)
    {
        return News_load(address.c_str(), nullptr, Atom_for("www/present"), RecordingStream_new(&sink), 0,
                         nullptr);
    }
    Recording page;
    std::string server;
    size_t logStart = 0;
    qortest::FunnelRecorder boxes;
};

// Only the connection numbers' order matters: they are made relative.
std::string Relative(const std::string& commands)
{
    std::string out;
    int first = -1;
    size_t at = 0;
    while (at < commands.size()) {
        size_t end = commands.find('\n', at);
        std::string line = commands.substr(at, end - at);
        at = end == std::string::npos ? commands.size() : end + 1;
        size_t blank = line.find(' ');
        int number = std::atoi(line.c_str());
        if (first < 0)
            first = number;
        out += std::to_string(number - first + 1) + line.substr(blank) + "\n";
    }
    return out;
}

TEST_F(News, AddressesGiveTheirCommands)
{
    Use("news_cases");
    struct Case {
        const char* address;
        const char* command;
    } cases[] = {
        {"news:comp.lang.c", "GROUP comp.lang.c"},
        {"news:comp.lang.c/100-120", "GROUP comp.lang.c"},
        {"NEWS:a1@x", "ARTICLE <a1@x>"},
        {"news:<a1@x>", "ARTICLE <a1@x>"},
        {"news:comp.*", "LIST ACTIVE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.address), ACCESS_DELIVERED) << c.address;
        std::string commands = Commands();
        EXPECT_NE(commands.find(std::string(" ") + c.command + "\n"), std::string::npos)
            << c.address << "\n" << commands;
    }
    // The range is asked for: HEAD 100 and beyond fail in a group of six.
    Load("news:comp.lang.c/4-5");
    EXPECT_NE(Commands().find(" HEAD 4\n"), std::string::npos);
}

TEST_F(News, RefusedAndBrokenAddresses)
{
    Use("news_cases");
    EXPECT_EQ(Load(""), NEWS_NO_ADDRESS);
    EXPECT_EQ(Load("news:"), NEWS_NO_ADDRESS);
    // A line break in an address never reaches the server.
    for (const char* address : {"news:comp.test\r\nPOST", "news:a@b\nQUIT", "news:comp.test\t1"}) {
        EXPECT_EQ(Load(address), NEWS_NO_ADDRESS) << address;
    }
    EXPECT_EQ(Commands(), "");
    // An unknown group is refused twice: an empty page, and a failed load
    // whose box gives the server's answer.
    EXPECT_EQ(Load("news:no.such.group"), NEWS_REPORTED);
    EXPECT_EQ(page.data, "");
    EXPECT_EQ(page.log, "abort\nfree\n");
    EXPECT_EQ(Relative(Commands()), "1 XGTITLE\n1 XOVER\n1 GROUP no.such.group\n"
                                    "2 XGTITLE\n2 XOVER\n2 GROUP no.such.group\n");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Could not retrieve information: 411 no such group no.such.group.");
    EXPECT_EQ(boxes.boxes[0].caption, "WWW");
    UINT id = 0;
    EXPECT_EQ(Access_errorTextId(NEWS_REPORTED, &id), 0);  // the load manager adds no second box
}

TEST_F(News, NoHostConfigured)
{
    EXPECT_EQ(Load("news:comp.test"), NEWS_NO_HOST);
    EXPECT_EQ(News_loadPost("newspost:comp.test", nullptr, nullptr, nullptr, 0, nullptr), NEWS_NO_HOST);
    UINT id = 0;
    ASSERT_EQ(Access_errorTextId(NEWS_NO_HOST, &id), 1);
    EXPECT_EQ(id, 61258u);
    ASSERT_EQ(Access_errorTextId(NEWS_NO_ADDRESS, &id), 1);
    EXPECT_EQ(id, 61259u);
}

// A host whose name begins with a digit is a name unless it is dotted
// numbers: it is looked up, and fails as an unknown name does.
TEST_F(News, HostNamesThatBeginWithADigitAreLookedUp)
{
    g_lookup = recordLookup;
    for (const char* name : {"1und1.invalid", "3com.invalid"}) {
        WritePrivateProfileStringA("Services", "NNTP_Server", name, g_settings.c_str());
        Wire(htmlPage, false);  // forgets the host read before
        EXPECT_EQ(Load("news:comp.test"), NEWS_NO_HOST) << name;
        ASSERT_FALSE(g_lookedUp.empty()) << name;
        EXPECT_EQ(g_lookedUp.back(), name);
        EXPECT_NE(std::find(g_status.begin(), g_status.end(),
                            "Doing nameserver lookup on \"" + std::string(name) + "\"..."),
                  g_status.end());
    }
    // Dotted numbers are the address itself: no lookup, and the server answers.
    g_lookedUp.clear();
    Use("news_inn");
    ASSERT_EQ(qortest::ServerAddress("news_inn").host, "127.0.0.1");
    Wire(htmlPage, false);
    EXPECT_EQ(Load("news:one@qor.test"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Only one"), std::string::npos) << page.data;
    EXPECT_TRUE(g_lookedUp.empty());
}

TEST_F(News, ConnectFailuresShowABox)
{
    // Nothing listens on this loopback address.
    WritePrivateProfileStringA("Services", "NNTP_Server", "127.0.0.99", g_settings.c_str());
    EXPECT_EQ(Load("news:comp.test"), NEWS_REPORTED);
    EXPECT_EQ(page.data, "");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Could not access 127.0.0.99.");
    EXPECT_EQ(boxes.boxes[0].caption, "WWW");
    EXPECT_EQ(boxes.boxes[0].type, (UINT)MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.boxes[0].owner, (HWND) nullptr);

    boxes.boxes.clear();
    Wire(htmlPage, false);
    Use("news_refuse");
    EXPECT_EQ(Load("news:comp.test"), NEWS_REPORTED);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Could not retrieve information: 502 no access for you.");
    ASSERT_FALSE(g_status.empty());
    EXPECT_EQ(g_status.back(), "");
}

TEST_F(News, DroppedConnectionIsOpenedAgain)
{
    Use("news_drop");
    EXPECT_EQ(Load("news:a1@x"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Arrays decay."), std::string::npos);
    // The server closed the connection after that article; the next load's
    // first try fails and the second connects, probes and sends again.
    EXPECT_EQ(Load("news:a1@x"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Arrays decay."), std::string::npos) << page.data;
    EXPECT_EQ(Relative(Commands()), "1 XGTITLE\n1 XOVER\n1 ARTICLE <a1@x>\n"
                                    "2 XGTITLE\n2 XOVER\n2 ARTICLE <a1@x>\n");
}

TEST_F(News, ConnectionLostInTheMiddleOfAPage)
{
    Use("news_cases");
    // The page says what happened, and the load fails: it is not the group's page.
    EXPECT_EQ(Load("news:drop.mid"), NEWS_LOST);
    std::string data = page.data;
    EXPECT_NE(data.find("news:<d2@x"), std::string::npos) << data;
    EXPECT_EQ(data.substr(data.size() - 31), "Network Error: connection lost\n") << data;
    UINT id = 0;
    ASSERT_EQ(Access_errorTextId(NEWS_LOST, &id), 1);
    EXPECT_EQ(id, 61207u);  // End Of File Encountered
    // The group that ends the connection at once is refused on both tries.
    EXPECT_EQ(Load("news:drop.now"), NEWS_REPORTED);
    EXPECT_EQ(page.data, "");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Could not retrieve information: the connection was lost.");
}

TEST_F(News, GroupListPages)
{
    Use("news_cases");
    EXPECT_EQ(Load("news:*"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data,
              "<html>\r\n <head>\r\n  <title>All Newsgroups</title>\r\n </head>\r\n <body>\r\n  <h1>"
              "All Newsgroups</h1>\r\n  <hr>\r\n  <ul>\r\n"
              "<li> <a href=news:comp.test> comp.test (99 articles)</a>\r\n"
              "<li> <a href=news:comp.lang.c> comp.lang.c (5 articles)</a>\r\n"
              "<li> <a href=news:comp.empty> comp.empty (0 articles)</a>\r\n"
              "<li> <a href=news:Comp.Upper> Comp.Upper (5 articles)</a> (Moderated)\r\n"
              "<li> <a href=news:alt.test> alt.test (5 articles)</a>\r\n"
              "<li> <a href=news:drop.mid> drop.mid (4 articles)</a>\r\n");
    EXPECT_EQ(g_status[g_status.size() - 2], "Read 6 newsgroups...");

    // A pattern matches the beginning of a name in any case.
    EXPECT_EQ(Load("news:comp*"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data,
              "<html>\r\n <head>\r\n  <title>Newsgroups matching: comp*</title>\r\n </head>\r\n <body>\r\n  <h1>"
              "Newsgroups matching: comp</h1>\r\n  <hr>\r\n  <ul>\r\n"
              "<li> <a href=news:comp.test> comp.test (99 articles)</a>\r\n"
              "<li> <a href=news:comp.lang.c> comp.lang.c (5 articles)</a>\r\n"
              "<li> <a href=news:comp.empty> comp.empty (0 articles)</a>\r\n"
              "<li> <a href=news:Comp.Upper> Comp.Upper (5 articles)</a> (Moderated)\r\n");
}

TEST_F(News, DescribedGroupListsByServer)
{
    g_extended = 1;
    // Without XGTITLE the descriptions come from LIST NEWSGROUPS and the
    // pattern is matched here.
    Use("news_plain");
    EXPECT_EQ(Load("news:comp.t*"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data,
              "<html>\r\n <head>\r\n  <title>Newsgroups matching: comp.t*</title>\r\n </head>\r\n <body>\r\n  <h1>"
              "Newsgroups matching: comp.t</h1>\r\n  <hr>\r\n  <dl>\r\n"
              "  <dt> <a href=news:comp.test>comp.test</a>\r\n  <dd> Tests of the (news) pages\r\n");
    EXPECT_EQ(Relative(Commands()), "1 XGTITLE\n1 XOVER\n1 LIST NEWSGROUPS\n");
    // A group of a server without XOVER is listed from HEAD.
    EXPECT_EQ(Load("news:comp.lang.c"), ACCESS_DELIVERED);
    EXPECT_NE(Commands().find(" HEAD 1\n"), std::string::npos);

    // With XGTITLE the server filters: the second load asks it (the first
    // connection has not probed yet); both pages show the matching groups.
    Wire(htmlPage, false);
    Use("news_cases");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Load("news:comp.l*"), ACCESS_DELIVERED);
        EXPECT_EQ(page.data.substr(page.data.find("<dl>")),
                  "<dl>\r\n  <dt> <a href=news:comp.lang.c>comp.lang.c</a>\r\n  <dd> The C language\r\n");
    }
    EXPECT_EQ(Relative(Commands()), "1 XGTITLE\n1 XOVER\n1 LIST NEWSGROUPS\n1 XGTITLE comp.l*\n");
}

const char kGroupHead[] = "<html>\r\n <head>\r\n  <title>Newsgroup comp.test,  Articles %s</title>\r\n </head>\r\n"
                          " <body>\r\n\r\n<h1 align=center>%s comp.test</h1>\n";

std::string Head(const char* range, const char* words)
{
    char text[512];
    std::snprintf(text, sizeof text, kGroupHead, range, words);
    return text;
}

std::string Item(int n)
{
    return "   <li> <a href=news:<a" + std::to_string(n) + "@test> \"Article " + std::to_string(n) +
           "\" -  Poster " + std::to_string(n) + " (u" + std::to_string(n) + "@x)\r\n</a>";
}

const char kPost[] = " <a href=newspost:comp.test>Post to newsgroup</a></p> </body>\r\n</html>\r\n<HR>\r\n  <ul>\r\n";

TEST_F(News, GroupPagesWithEarlierAndLaterLinks)
{
    Use("news_cases");
    // No range: the last 20 of 100, with Earlier for 61 to 80.
    EXPECT_EQ(Load("news:comp.test"), ACCESS_DELIVERED);
    std::string items;
    for (int n = 81; n <= 100; ++n)
        if (n != 95)
            items += Item(n);
        else  // no Subject and no Message-ID: the one before, without a link
            items += "   <li> \"Article 94\" -  Poster 95 <u95@x>\r\n";
    EXPECT_EQ(page.data, Head("81-100", "Articles in") +
                             "<p align=right><a href=\"comp.test/61-80\">Earlier articles...</a><br>\r\n" + kPost +
                             items + "  </ul>\r\n  <p><hr>\r\n </body>\r\n</html>\r\n");
    // HEAD requests go one ahead of the reply being read.
    std::string commands = Commands();
    EXPECT_NE(commands.find(" GROUP comp.test\n"), std::string::npos);
    EXPECT_NE(commands.find(" HEAD 81\n"), std::string::npos);
    EXPECT_EQ(g_status[g_status.size() - 2], "Retrieving newsgroup articles (19/19) 100%");

    EXPECT_EQ(Load("news:comp.test/100-100"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, Head("100-100", "Articles in") +
                             "<p align=right><a href=\"comp.test/80-99\">Earlier articles...</a><br>\r\n" + kPost +
                             Item(100) + "  </ul>\r\n  <p><hr>\r\n </body>\r\n</html>\r\n");
    // One article: no division by zero.
    EXPECT_NE(std::find(g_status.begin(), g_status.end(), "Retrieving newsgroup articles (0/0) 0%"), g_status.end());

    EXPECT_EQ(Load("news:comp.test/41-60"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data.substr(page.data.find("  </ul>")),
              "  </ul>\r\n  <p><hr>\r\n\r\n<p align=right><a href=news:comp.test/61-80> Later articles...</a><br>\r\n"
              " </body>\r\n</html>\r\n");
    // 41 is not more than 40 above the group's first: Earlier starts there.
    EXPECT_NE(page.data.find("<a href=\"comp.test/1-40\">Earlier"), std::string::npos);

    struct Case {
        const char* range;
        const char* earlier;  // null: none
        const char* later;
    } cases[] = {
        {"61-80", "comp.test/41-60", "news:comp.test"},
        {"1-20", nullptr, "news:comp.test/21-40"},
        {"10-29", "comp.test/1-9", "news:comp.test/30-49"},
        {"30-49", "comp.test/1-29", "news:comp.test/50-69"},
        {"81-100", "comp.test/61-80", nullptr},
    };
    for (const Case& c : cases) {
        Load(std::string("news:comp.test/") + c.range);
        size_t earlier = page.data.find("Earlier articles");
        if (c.earlier)
            EXPECT_NE(page.data.find(std::string("<a href=\"") + c.earlier + "\">Earlier"), std::string::npos)
                << c.range;
        else
            EXPECT_EQ(earlier, std::string::npos) << c.range;
        size_t later = page.data.find("> Later articles");
        if (c.later)
            EXPECT_NE(page.data.find(std::string("<a href=") + c.later + "> Later"), std::string::npos) << c.range;
        else
            EXPECT_EQ(later, std::string::npos) << c.range;
    }
}

TEST_F(News, GroupPagesWithoutArticles)
{
    Use("news_cases");
    EXPECT_EQ(Load("news:comp.test/200-300"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data,
              "<html>\r\n <head>\r\n  <title>No articles in this range</title>\r\n </head>\r\n <body>\r\n"
              "  <h1 align=center>No articles in this range</h1>\r\n"
              "  <p> The news server does not hold any articles for the newsgroup: comp.test"
              "\r\n in the range 200 - 100\n  </p>\r\n </body>\r\n</html>");
    const char empty[] =
        "<html>\r\n <head>\r\n  <title>No articles in this group.</title>\r\n </head>\r\n <body>\r\n"
        "  <h1 align=center>No articles in this group.</h1>\r\n"
        "  <p> The news server does not hold any articles for the newsgroup: comp.empty\r\n  </p> </body>\r\n</html>";
    EXPECT_EQ(Load("news:comp.empty"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, empty);
    g_extended = 1;
    EXPECT_EQ(Load("news:comp.empty"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, empty);
    // Article numbers are 32-bit: a range beyond 65535 is kept as asked.
    g_extended = 0;
    EXPECT_EQ(Load("news:comp.test/70000-70010"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("in the range 70000 - 100"), std::string::npos) << page.data;
}

const char kThreads[] =
    "<ul>\r\n"
    " <li> <a href=news:a1@x>Arrays - Cy (cy@x)</a>\r\n"
    " <li> <a href=news:p1@x>Pointers - Ann (ann@x)</a>\r\n"
    "<ul>\r\n"
    " <li> <a href=news:p4@x>Ed (ed@x)</a>\r\n"
    " <li> <a href=news:p2@x>Bob (bob@x)</a>\r\n"
    "<ul>\r\n"
    " <li> <a href=news:p3@x>Di (di@x)</a>\r\n"
    "</ul>\r\n"
    "</ul>\r\n"
    "</ul>\r\n";

TEST_F(News, ThreadedGroupPageAndThreadLinks)
{
    Use("news_cases");
    g_extended = 1;
    EXPECT_EQ(Load("news:comp.lang.c/2-3"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, std::string("<html>\r\n <head>\r\n  <title>Newsgroup comp.lang.c\r\n </head>\r\n <body>\r\n"
                                     "<h1 align=center>Articles in comp.lang.c</h1>\n"
                                     "<p align=right><a href=newspost:comp.lang.c>Post to newsgroup</a></p>\r\n"
                                     "<HR>\r\n") +
                             kThreads + "  </ul>\r\n  <p><hr>\r\n</body>\r\n</html>\r\n");
    std::string commands = Commands();
    EXPECT_NE(commands.find(" XOVER 1-6\n"), std::string::npos) << commands;
    EXPECT_EQ(commands.find(" HEAD"), std::string::npos);

    // The article page links into its thread: p3 answers p2, whose next
    // sibling... none; p2's parent p1 has none either, so the next is the
    // thread after p1: none (p1 is last). Its parent is p2.
    EXPECT_EQ(Load("news:p3@x"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data,
              "<html>\r\n <head>\r\n  <title> Re: Pointers</title>\r\n </head>\r\n <body>\r\n  <h1> Re: Pointers</h1>\r\n"
              "<hr>\r\n<p align=right>"
              "<a href=news:p2@x>Previous article in thread.</a>\r\n"
              "<br>\r\n<a href=\"newspost:comp.lang.c,comp.test/followup\">Followup to message</a>\r\n</p>\r\n"
              "  <address><a href=\"mailto:jd@x\">John Doe (jd@x)</a><br>\r\n"
              " Mon, 1 Jan 1996 13:00:00 GMT<br>\r\n Test (Lab)<br>\r\n\r\n  </address>\r\n"
              "  <ul>\r\n<li> Newsgroups:\r\n"
              "<a href=news:comp.lang.c> comp.lang.c,</a><a href=news:comp.test> comp.test</a>\r\n"
              "<li> References:\r\n<a href=news:p1@x> p1@x </a><a href=news:p2@x> p2@x </a>\r\n  </ul>\r\n"
              "  <hr>\r\n <xmp>\r\nFirst line.\n.leading dot\n.\nLast line.\n</xmp>\r\n </body>\r\n</html>");

    // A top-level article with replies and a next thread.
    EXPECT_EQ(Load("news:a1@x"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("<p align=right><a href=news:p1@x>Next thread.</a>\r\n<br>\r\n"
                             "<a href=\"newspost:comp.lang.c/followup\">"),
              std::string::npos)
        << page.data;
    EXPECT_EQ(page.data.find("Next article in thread"), std::string::npos);
}

TEST_F(News, NextInThread)
{
    // a (b (c, d), e), f
    ArticleNode nodes[6] = {};
    ArticleNode &a = nodes[0], &b = nodes[1], &c = nodes[2], &d = nodes[3], &e = nodes[4], &f = nodes[5];
    a.replies = &b;
    a.next = &f;
    b.parent = &a;
    b.replies = &c;
    b.next = &e;
    c.parent = &b;
    c.next = &d;
    d.parent = &b;
    e.parent = &a;
    struct Case {
        ArticleNode* node;
        ArticleNode* next;
    } cases[] = {{&a, &b}, {&b, &c}, {&c, &d}, {&d, &e}, {&e, &f}, {&f, nullptr}, {nullptr, nullptr}};
    for (const Case& t : cases)
        EXPECT_EQ(News_nextInThread(t.node), t.next) << (t.node ? t.node - nodes : -1);
}

TEST_F(News, RawHtmlArticleAndCollectedText)
{
    Use("news_cases");
    EXPECT_EQ(Load("news:html@x"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, "<p>raw <b>HTML</b></p>\n");

    // The source of an article: every line as body, no frame.
    page = Recording{};
    EXPECT_EQ(News_load("news:a1@x", nullptr, Atom_for("www/source"), nullptr, 0, nullptr), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, "From: Cy <cy@x>\nSubject: Arrays\nNewsgroups: comp.lang.c\n\nArrays decay.\n"
                         "</xmp>\r\n </body>\r\n</html>");

    Recording sink;
    EXPECT_EQ(LoadToSink("news:a1@x", sink), ACCESS_DELIVERED);
    EXPECT_EQ(sink.log, "put_string From: Cy <cy@x>\\x0D\\x0ASubject: Arrays\\x0D\\x0ANewsgroups: comp.lang.c\\x0D"
                        "\\x0A\\x0D\\x0AArrays decay.\\x0D\\x0A\nabort\nfree\n");
}

TEST_F(News, FollowUpQuotesTheArticleShown)
{
    Use("news_cases");
    g_view = "news:p3@x";
    EXPECT_EQ(News_loadPost("newspost:comp.test/FollowUp", nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
    ASSERT_EQ(g_compose.size(), 5u);
    EXPECT_EQ(g_compose[0], "new 1");
    EXPECT_EQ(g_compose[1], "body  John Doe <jd@x> writes:\r\n>First line.\r\n>.leading dot\r\n>.\r\n>Last line.\r\n");
    EXPECT_EQ(g_compose[2], "sender");
    EXPECT_EQ(g_compose[3], "recipient comp.test");
    EXPECT_EQ(g_compose[4], "create");
    EXPECT_EQ(g_sender, &News_postArticle);
    EXPECT_NE(Commands().find(" ARTICLE <p3@x>\n"), std::string::npos);

    // Not a follow-up: no article, no body.
    g_compose.clear();
    EXPECT_EQ(News_loadPost("newspost:comp.test", nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
    EXPECT_EQ(g_compose, (std::vector<std::string>{"new 1", "sender", "recipient comp.test", "create"}));
    // A view address with a line break is not sent.
    g_compose.clear();
    g_view = "news:p3@x\r\nQUIT";
    EXPECT_EQ(News_loadPost("newspost:comp.test/followup", nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
    EXPECT_EQ(g_compose.size(), 4u);
    EXPECT_EQ(Commands().find("QUIT"), std::string::npos);
}

std::string Posted()
{
    return qortest::ReadFile(serverFolder("news_cases") + "commands.post");
}

TEST_F(News, PostedArticlesOnTheWire)
{
    Use("news_cases");
    char error[COMPOSE_ERROR_SIZE] = "";
    int code = News_postArticle("h", "me", "comp.test", "Hello", ".\nsecond\r\n..two\rlast", "", "text/plain", "",
                                error);
    EXPECT_EQ(code, 240) << error;
    // CR LF line ends and dots doubled on the wire; the length counts the
    // body as the article holds it, CR LF line ends without the doubled dots.
    const char body[] = "..\r\nsecond\r\n...two\r\nlast";
    const char article[] = ".\r\nsecond\r\n..two\r\nlast";
    EXPECT_EQ(Posted(), std::string("From: <me@h>\r\nNewsgroups: comp.test\r\nSubject: Hello\r\n"
                                    "Content-type: text/plain\r\nContent-length: ") +
                            std::to_string(sizeof article - 1) +
                            "\r\nX-Newsreader: QOR Vindel (16-bit) version 3.10.06.07\r\n\r\n" + body +
                            "\r\n.\r\n");

    // A sender with an at-sign keeps it; keywords and references go out;
    // a line break in a field cannot add a header.
    code = News_postArticle("h", "a@b", "comp.test\r\nApproved: me", "S", "", "k1", "", "<r@x>", error);
    EXPECT_EQ(code, 240) << error;
    EXPECT_EQ(Posted(), "From: <a@b>\r\nNewsgroups: comp.test\r\nSubject: S\r\nKeywords: k1\r\nReferences: <r@x>\r\n"
                        "X-Newsreader: QOR Vindel (16-bit) version 3.10.06.07\r\n\r\n\r\n.\r\n");

    // The server refuses: its reply line in the error text.
    code = News_postArticle("h", "a@b", "comp.test", "refuse", "x", "", "", "", error);
    EXPECT_EQ(code, -1);
    EXPECT_STREQ(error, "An error occurred while talking to the News server: \"441 posting failed\"");
}

// A post while a page is being read is refused; the page's replies stay its own.
Recording* g_slowPage;
char g_busyError[COMPOSE_ERROR_SIZE];
int g_busyResult = 1;
void postFromPage(Stream* stream, LPCSTR text)
{
    g_slowPage->data += text ? text : "";
    if (g_busyResult == 1)
        g_busyResult = News_postArticle("h", "a@b", "comp.test", "S", "body", "", "", "", g_busyError);
}
void slowFree(Stream* stream) { delete stream; }
int slowAbort(Stream*) { return 0; }
const StreamClass kPostingPage = {"PostingPage", slowFree, slowAbort, nullptr, postFromPage, nullptr};
Stream* postingPage(Presentation*, Anchor*, Stream*) { return new Stream{&kPostingPage}; }

TEST_F(News, PostRefusedWhileAPageIsRead)
{
    Use("news_cases");
    Wire(postingPage, false);
    g_slowPage = &page;
    g_busyResult = 1;
    EXPECT_EQ(Load("news:comp.lang.c"), ACCESS_DELIVERED);
    EXPECT_EQ(g_busyResult, -1);
    EXPECT_STREQ(g_busyError, "An error occurred while talking to the News server: \"The connection is busy reading "
                              "a news page; please post again when it is done.\"");
    EXPECT_NE(page.data.find("news:<p3@x"), std::string::npos);
    EXPECT_EQ(Commands().find("POST"), std::string::npos);

    // The other way round: a load from inside a post sends nothing.
    newsState.posting = 1;
    EXPECT_EQ(Load("news:comp.lang.c"), NEWS_IN_USE);
    newsState.posting = 0;
    EXPECT_EQ(Commands(), "");
}

TEST_F(News, CancelTruncatesTheGroupList)
{
    Use("news_cases");
    // Cancel pressed while the first line is read: the page says so, and the
    // load is cancelled.
    cancelRequested = 1;
    EXPECT_EQ(Load("news:*"), ACCESS_CANCELLED);
    EXPECT_EQ(page.data.substr(page.data.find("<ul>")),
              "<ul>\r\n<li> <a href=news:comp.test> comp.test (99 articles)</a>\r\n"
              "\r\n<hr><h1>Transfer cancelled - truncated listing</h1><hr>\r\n");
    cancelRequested = 0;
}

TEST_F(News, CancelEndsTheOtherPages)
{
    Use("news_cases");
    struct Case {
        const char* address;
        int extended;
        const char* ending;  // what follows the last line read
    } cases[] = {
        // The current item, then no more; the page is still closed.
        {"news:comp.test/1-3", 0,
         "\"Article 1\" -  Poster 1 (u1@x)\r\n</a>Network Error: connection lost\n  </ul>\r\n  <p><hr>\r\n\r\n"
         "<p align=right><a href=news:comp.test/4-23> Later articles...</a><br>\r\n </body>\r\n</html>\r\n"},
        // The body ends after its first line.
        {"news:p3@x", 0, " <xmp>\r\nFirst line.\n</xmp>\r\n </body>\r\n</html>"},
        // The overview ends the page at once.
        {"news:comp.lang.c", 1, "<HR>\r\nNetwork Error: connection lost\n"},
    };
    for (const Case& c : cases) {
        g_extended = c.extended;
        cancelRequested = 1;
        EXPECT_EQ(Load(c.address), ACCESS_CANCELLED) << c.address;
        cancelRequested = 0;
        std::string ending = c.ending;
        ASSERT_GE(page.data.size(), ending.size()) << c.address;
        EXPECT_EQ(page.data.substr(page.data.size() - ending.size()), ending) << c.address << "\n" << page.data;
    }
    // No threads were kept from the cancelled overview.
    EXPECT_EQ(News_findArticle("<p1@x>"), nullptr);
}

TEST_F(News, LinesAndTextsAreBounded)
{
    Use("news_cases");
    Recording sink;
    EXPECT_EQ(LoadToSink("news:big@x", sink), ACCESS_DELIVERED);
    std::string text = sink.data;
    // The long line comes as two of at most 511 characters.
    EXPECT_NE(text.find("\r\n\r\n" + std::string(511, 'x') + "\r\n" + std::string(489, 'x') + "\r\nline 000 "),
              std::string::npos);
    // The text stops short of 32 767 characters, with whole lines.
    EXPECT_LT(text.size(), 32767u);
    EXPECT_GT(text.size(), 32767u - 102);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The connection is in step afterwards.
    EXPECT_EQ(Load("news:a1@x"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Arrays decay."), std::string::npos);

    // A follow-up quote is bounded the same way.
    g_view = "news:big@x";
    EXPECT_EQ(News_loadPost("newspost:comp.test/followup", nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
    ASSERT_EQ(g_compose.size(), 5u);
    EXPECT_LT(g_compose[1].size() - 5, 32767u);
    EXPECT_EQ(g_compose[1].substr(0, 23), "body  big@x writes:\r\n>x");
}

TEST_F(News, HelpersOfThePages)
{
    struct Mail {
        const char* from;
        const char* address;
    } mails[] = {
        {"John Doe <jd@x>", "jd@x"},
        {" jd@x (John Doe)", "jd@x"},
        {"jd@x", "jd@x"},
        {"\"Doe, J\" < jd@x >", "jd@x"},
    };
    for (const Mail& m : mails)
        EXPECT_EQ(News_mailAddress(m.from), m.address) << m.from;
    EXPECT_EQ(News_progressText(5, 10), "Retrieving newsgroup articles (5/10) 50%");
    EXPECT_EQ(News_progressText(0, 0), "Retrieving newsgroup articles (0/0) 0%");
    // No overflow on 32-bit numbers.
    EXPECT_EQ(News_progressText(4000000000u, 4000000000u), "Retrieving newsgroup articles (4000000000/4000000000) 100%");
    EXPECT_TRUE(News_headerIs("from: x", "FROM:"));
    EXPECT_TRUE(News_headerIs("Message-ID: <a>", "MESSAGE-ID:"));
    EXPECT_FALSE(News_headerIs("From x", "FROM:"));
    EXPECT_FALSE(News_headerIs("Fr", "FROM:"));
}

// The real server.

TEST_F(News, InnGroupThreadsAndArticles)
{
    Use("news_inn");
    EXPECT_EQ(Load("news:qor.test"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Newsgroup qor.test,  Articles 281-300"), std::string::npos) << page.data;
    EXPECT_NE(page.data.find("<a href=\"qor.test/261-280\">Earlier articles"), std::string::npos);
    EXPECT_NE(page.data.find("<a href=news:<t60.5@qor.test> \"Re: Topic 60\" -  User 5 (u5@qor.test)"),
              std::string::npos)
        << page.data;
    EXPECT_EQ(page.data.find("Later articles"), std::string::npos);

    g_extended = 1;
    EXPECT_EQ(Load("news:qor.test"), ACCESS_DELIVERED);
    // Sixty threads sorted by subject, each root with two replies, each of
    // those with one.
    size_t first = page.data.find("<a href=news:t1.1@qor.test>Topic 01 - User 1 (u1@qor.test)</a>");
    size_t last = page.data.find("<a href=news:t60.1@qor.test>Topic 60");
    EXPECT_NE(first, std::string::npos) << page.data.substr(0, 2000);
    EXPECT_LT(first, last);
    EXPECT_NE(page.data.find(" <li> <a href=news:t7.4@qor.test>User 4 (u4@qor.test)</a>\r\n<ul>\r\n"
                             " <li> <a href=news:t7.5@qor.test>User 5 (u5@qor.test)</a>\r\n</ul>\r\n"
                             " <li> <a href=news:t7.2@qor.test>User 2"),
              std::string::npos);

    EXPECT_EQ(Load("news:t7.4@qor.test"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("  <title> Re: Topic 07</title>"), std::string::npos) << page.data;
    EXPECT_NE(page.data.find("<a href=news:t7.5@qor.test>Next article in thread.</a>"), std::string::npos);
    EXPECT_NE(page.data.find("<a href=news:t7.1@qor.test>Previous article in thread.</a>"), std::string::npos);
    EXPECT_NE(page.data.find("<a href=\"mailto:u4@qor.test\">User 4 (u4@qor.test)</a>"), std::string::npos);
    EXPECT_NE(page.data.find("<a href=\"newspost:qor.test/followup\">"), std::string::npos);
    EXPECT_NE(page.data.find("<li> References:\r\n<a href=news:t7.1@qor.test> t7.1@qor.test </a>"), std::string::npos);
    EXPECT_NE(page.data.find(" <xmp>\r\nBody of <t7.4@qor.test>.\nSecond line.\n</xmp>"), std::string::npos);

    // Groups with one article and with none.
    g_extended = 0;
    EXPECT_EQ(Load("news:qor.one"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("All available articles in qor.one"), std::string::npos) << page.data;
    EXPECT_NE(page.data.find("news:<one@qor.test"), std::string::npos);
    EXPECT_EQ(Load("news:qor.empty"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("No articles in this group."), std::string::npos) << page.data;
    EXPECT_EQ(Load("news:qor.*"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("<li> <a href=news:qor.moderated> qor.moderated (0 articles)</a> (Moderated)"),
              std::string::npos)
        << page.data;
    EXPECT_EQ(page.data.find("control"), std::string::npos);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(News, InnDotsAndRawArticles)
{
    Use("news_inn");
    // A host name is looked up.
    WritePrivateProfileStringA("Services", "NNTP_Server", "localhost", g_settings.c_str());
    Recording sink;
    EXPECT_EQ(LoadToSink("news:dots@qor.test", sink), ACCESS_DELIVERED);
    std::string text = sink.data;
    EXPECT_NE(text.find("\r\n\r\nFirst.\r\n.\r\n.hidden\r\nLast.\r\n"), std::string::npos) << text;
    EXPECT_EQ(Load("news:html@qor.test"), ACCESS_DELIVERED);
    EXPECT_EQ(page.data, "<p>raw <b>HTML</b> body</p>\n");
}

TEST_F(News, InnPostThenReadBack)
{
    Use("news_inn");
    char error[COMPOSE_ERROR_SIZE] = "";
    std::string subject = "Posted " + std::to_string(GetTickCount());
    int code = News_postArticle("localhost", "poster@qor.test", "qor.misc", subject.c_str(),
                                "one\r\n.\r\n..two\r\nend", "", "", "", error);
    ASSERT_EQ(code, 240) << error;
    // The server gives the article the next number of the group.
    EXPECT_EQ(Load("news:qor.misc"), ACCESS_DELIVERED);
    size_t at = page.data.find(subject);
    ASSERT_NE(at, std::string::npos) << page.data;
    size_t href = page.data.rfind("<a href=news:<", at);
    std::string id = page.data.substr(href + 13, page.data.find('>', href + 13) - href - 13);
    Recording sink;
    EXPECT_EQ(LoadToSink("news:" + id + ">", sink), ACCESS_DELIVERED);
    EXPECT_NE(sink.data.find("From: <poster@qor.test>\r\n"), std::string::npos) << sink.data;
    // The server keeps the body without its empty first line; the one-dot
    // line is read back as one dot.
    EXPECT_NE(sink.data.find("\r\n\r\none\r\n.\r\n..two\r\nend\r\n"), std::string::npos) << sink.data;
}

TEST_F(News, InnIdleConnectionDropped)
{
    Use("news_inn");
    EXPECT_EQ(Load("news:one@qor.test"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Only one"), std::string::npos);
    // The server ends a connection idle for three seconds.
    Sleep(4000);
    EXPECT_EQ(Load("news:one@qor.test"), ACCESS_DELIVERED);
    EXPECT_NE(page.data.find("Only one"), std::string::npos) << page.data;
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace

// The news pages through the real HTML stream into documents.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "docfixture.h"
#include "anchor.h"
#include "doccache.h"
#include "format.h"
#include "loadmgr.h"
#include "htmlstream.h"
#include "loadstate.h"
#include "news.h"
#include "services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads news addresses from a test server, lets the engine turn the HTML into documents, and
// compares a text dump of each document with the expected one. Before each test the fixture points
// a fresh settings file at the server, installs the hooks and switches the extended option off, so
// a test that wants the extended pages sets g_extended before it loads. Page runs a single load
// and leaves the document's title behind for the next check. The first test goes through the load
// manager instead and finds its document in the cache.
std::string g_settings;
int g_extended;

int extendedNews() { return g_extended; }

class NewsPage : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
        std::string dir = qortest::FreshDir(std::string("newspage_") +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        g_settings = dir + "qorvdl.ini";
        Shell_setSettingsFile(g_settings.c_str());
        qortest::Server server = qortest::ServerAddress("news_pages");
        ASSERT_FALSE(server.host.empty()) << "news_pages is not running";
        WritePrivateProfileStringA("Services", "NNTP_Server", server.host.c_str(), g_settings.c_str());
        g_extended = 0;
        // The option is the application's.
        hooks.news.extendedNews = extendedNews;
        // Installing also makes the engine forget the news host it read before, so the setting has
        // to be written first and is then read afresh.
        Engine_install(hooks);
        // A cancel left over from another test would end the load with ACCESS_CANCELLED, which
        // Page counts as a failure.
        cancelRequested = 0;
    }
    void TearDown() override
    {
        News_freeAll();
        ws11_WSACleanup();
        DocumentTest::TearDown();
    }
    // The document of the address, dumped.
    std::string Page(const std::string& address)
    {
        Anchor* anchor = Anchor_findOrCreate(address.c_str());
        // No stream is passed, so the www/present converter makes a new document, which Newest
        // then finds. A fatal ASSERT cannot stand in a function that returns a value, so a failed
        // load still goes on to the dump.
        EXPECT_EQ(News_load(address.c_str(), Anchor_parentOf(anchor), Atom_for("www/present"), nullptr, 0, nullptr),
                  ACCESS_DELIVERED);
        CWinvindeDoc* doc = Newest();
        // Without a document the title is emptied, so that one from an earlier call cannot satisfy
        // a check.
        title = doc ? std::string((LPCSTR)doc->GetTitle()) : std::string();
        return Dump(doc);
    }
    std::string title;
    qortest::FunnelRecorder boxes;
};

TEST_F(NewsPage, ThroughTheLoadManager)
{
    EXPECT_EQ(Access_loadAddress("news:alt.*", 0, nullptr), 1);
    CWinvindeDoc* doc = DocCache_findByUrl("news:alt.*", 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Dump(doc), "P s=Heading1 \"Newsgroups matching: alt.\"\n"
                         "P L R s=Normal list=8/1 item=1/0 href=news:alt.test \"alt.test (5 articles)\"\n"
                         "s=Normal list=8/1 \" \"\n");
    // The compose window is a window, not a document.
    EXPECT_EQ(Access_loadAddress("newspost:alt.test", 0, nullptr), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(NewsPage, GroupList)
{
    EXPECT_EQ(Page("news:comp*"),
              "P s=Heading1 \"Newsgroups matching: comp\"\n"
              "P L R s=Normal list=8/1 item=1/0 href=news:comp.test \"comp.test (99 articles)\"\n"
              "L s=Normal list=8/1 item=2/0 href=news:comp.lang.c \"comp.lang.c (5 articles)\"\n"
              "L s=Normal list=8/1 item=3/0 href=news:comp.empty \"comp.empty (0 articles)\"\n"
              "L s=Normal list=8/1 item=4/0 href=news:Comp.Upper \"Comp.Upper (5 articles)\"\n"
              "s=Normal list=8/1 \" (Moderated) \"\n");
    // The title keeps the star of the pattern, while the heading above drops it.
    EXPECT_EQ(title, "Newsgroups matching: comp*");

    g_extended = 1;
    // The extended list is a dl, not a ul: the name is the dt (item 1/1), the description the dd
    // (item 2/0), and the article count is gone.
    EXPECT_EQ(Page("news:comp.l*"), "P s=Heading1 \"Newsgroups matching: comp.l\"\n"
                                    "P L R s=Normal list=7/1 item=1/1 href=news:comp.lang.c \"comp.lang.c\"\n"
                                    "L s=Normal list=7/1 item=2/0 \"The C language \"\n");
}

// Article 41 is not more than 40 above the group's first, so Earlier takes all of 1-40 instead of
// just 21-40. Later covers the next 20, 61-80.
TEST_F(NewsPage, GroupWithEarlierAndLaterLinks)
{
    std::string items;
    for (int n = 41; n <= 60; ++n) {
        std::string number = std::to_string(n);
        // The first item also opens the list, hence its longer prefix; items count from 1, so
        // article 60 is item 20. The href is unquoted and ends at the first closing angle bracket,
        // so the message id loses its own.
        items += std::string(n == 41 ? "P L R" : "L") + " s=Normal list=8/1 item=" + std::to_string(n - 40) +
                 "/0 href=news:<a" + number + "@test \"\"Article " + number + "\" - Poster " + number + " (u" +
                 number + "@x) \"\n";
    }
    // The Earlier link is relative to the group's address.
    EXPECT_EQ(Page("news:comp.test/41-60"),
              "P s=Heading1 a=2 \"Articles in comp.test\"\n"
              "P s=Normal a=1 href=news:comp.test/1-40 \"Earlier articles...\"\n"
              "L s=Normal a=1 href=newspost:comp.test \"Post to newsgroup\"\n" +
                  items +
                  "P L R s=Normal a=1 href=news:comp.test/61-80 \"Later articles...\"\n"
                  "L s=Normal a=1\n");
    EXPECT_EQ(title, "Newsgroup comp.test,  Articles 41-60");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(NewsPage, ThreadsAndArticle)
{
    // The threads read for the group page are kept, and the article page below takes its link to
    // the previous article from them, so the group must be loaded first.
    g_extended = 1;
    EXPECT_EQ(Page("news:comp.lang.c"),
              "P s=Heading1 a=2 \"Articles in comp.lang.c\"\n"
              "P s=Normal a=1 href=newspost:comp.lang.c \"Post to newsgroup\"\n"
              "P L R s=Normal list=8/1 item=1/0 href=news:a1@x \"Arrays - Cy (cy@x)\"\n"
              "L s=Normal list=8/1 item=2/0 href=news:p1@x \"Pointers - Ann (ann@x)\"\n"
              "L s=Normal list=8/2 item=1/0 href=news:p4@x \"Ed (ed@x)\"\n"
              "L s=Normal list=8/2 item=2/0 href=news:p2@x \"Bob (bob@x)\"\n"
              "L s=Normal list=8/3 item=1/0 href=news:p3@x \"Di (di@x)\"\n"
              "P L R s=Normal\n");
    // The title is not closed in the page; the head's end closes it.
    EXPECT_EQ(title, "Newsgroup comp.lang.c ");

    // Dots doubled on the wire are undone, and a line that holds a single dot is text here, not
    // the end of the article.
    EXPECT_EQ(Page("news:p3@x"), "P s=Heading1 \"Re: Pointers\"\n"
                                 "P R s=Normal a=1 href=news:p2@x \"Previous article in thread.\"\n"
                                 "L s=Normal a=1 href=newspost:comp.lang.c,comp.test/followup \"Followup to message\"\n"
                                 "P L s=Address href=mailto:jd@x \"John Doe (jd@x)\"\n"
                                 "L s=Address \"Mon, 1 Jan 1996 13:00:00 GMT\"\n"
                                 "L s=Address \"Test (Lab)\"\n"
                                 "P L s=Normal list=8/1 item=1/0 \"Newsgroups: \"\n"
                                 "s=Normal list=8/1 href=news:comp.lang.c \"comp.lang.c,\"\n"
                                 "s=Normal list=8/1 href=news:comp.test \" comp.test\"\n"
                                 "L s=Normal list=8/1 item=2/0 \"References: \"\n"
                                 "s=Normal list=8/1 href=news:p1@x \"p1@x \"\n"
                                 "s=Normal list=8/1 href=news:p2@x \"p2@x \"\n"
                                 "P L R s=Example\n"
                                 "L s=Example \"First line.\"\n"
                                 "L s=Example \".leading dot\"\n"
                                 "L s=Example \".\"\n"
                                 "L s=Example \"Last line.\"\n"
                                 "P L s=Normal\n");
    // The blank after the header's colon stays in the title but not in the dumped heading.
    EXPECT_EQ(title, " Re: Pointers");

    // Raw HTML goes to the document as it is.
    EXPECT_EQ(Page("news:html@x"), "P s=Normal \"raw \"\ns=Normal b \"HTML\"\nP s=Normal\n");
}

} // namespace

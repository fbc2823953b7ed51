// Gopher pages through the load manager into real documents: the HTML
// stream, the document builder and the cache, against gophernicus and the
// scripted cases server.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "docfixture.h"
#include "anchor.h"
#include "doccache.h"
#include "file.h"
#include "format.h"
#include "gopher.h"
#include "htmlstream.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "services.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GopherPage : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
        cancelRequested = 0;
        wantedFormat = nullptr;
    }
    void TearDown() override
    {
        ws11_WSACleanup();
        DocumentTest::TearDown();
    }
    static std::string Base(const char* server)
    {
        qortest::Server found = qortest::ServerAddress(server);
        EXPECT_NE(found.port, 0) << server << " is not running";
        return "gopher://" + found.host + ":" + std::to_string(found.port);
    }
    // The document the load left in the cache, as a dump.
    std::string LoadDump(const std::string& address)
    {
        EXPECT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1) << address;
        return Dump(DocCache_findByUrl(address.c_str(), 0));
    }
    qortest::FunnelRecorder boxes;
};

TEST_F(GopherPage, RootMenuOfGophernicusBecomesADocument)
{
    std::string base = Base("gopher_real");
    std::string dump = LoadDump(base + "/");
    // Each item a list entry: its icon, then its name, both in the link. The
    // info line of gophernicus is an item too, as old menus knew no such type.
    EXPECT_EQ(dump, "P s=Heading1 \"Gopher Menu: \"\n"
                    "P L s=Normal list=7/1 item=1/0 href=gopher://null.host:1/i img=vindel-internal-unknown align=2\n"
                    "s=Normal list=7/1 href=gopher://null.host:1/i \"The qor test Gopher tree\"\n"
                    "L s=Normal list=7/1 item=2/0 href=" + base + "/1/docs img=vindel-internal-dir align=2\n"
                    "s=Normal list=7/1 href=" + base + "/1/docs \"Documents\"\n"
                    "L s=Normal list=7/1 item=3/0 href=" + base + "/0/about.txt img=vindel-internal-text align=2\n"
                    "s=Normal list=7/1 href=" + base + "/0/about.txt \"About this server\"\n"
                    "L s=Normal list=7/1 item=4/0 href=" + base + "/7/cgi-bin/search img=vindel-internal-index align=2\n"
                    "s=Normal list=7/1 href=" + base + "/7/cgi-bin/search \"Search the tree\"\n"
                    "P L s=Normal\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(GopherPage, TextItemIsShownAsItsText)
{
    std::string dump = LoadDump(Base("gopher_real") + "/0/about.txt");
    EXPECT_NE(dump.find("\"A text item of the qor test Gopher tree.\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Its second line.\""), std::string::npos) << dump;
}

TEST_F(GopherPage, SelectorWithABlankComesBackToTheServer)
{
    // gophernicus writes the blank of "two words.txt" as #040; the address
    // escapes the '#', the request unescapes it, the server finds the file.
    std::string base = Base("gopher_real");
    std::string listing = LoadDump(base + "/1/docs");
    std::string item = base + "/0/docs/two%23040words.txt";
    EXPECT_NE(listing.find("href=" + item + " \"two words.txt\""), std::string::npos) << listing;
    std::string dump = LoadDump(item);
    EXPECT_NE(dump.find("\"A file whose name holds a blank.\""), std::string::npos) << dump;
}

TEST_F(GopherPage, SearchWithWordsShowsWhatTheServerFound)
{
    std::string address = Base("gopher_real") + "/7/cgi-bin/search?cats+dogs";
    std::string dump = LoadDump(address);
    EXPECT_NE(dump.find("\"Found for \"cats dogs\"\""), std::string::npos) << dump;
    EXPECT_TRUE(Anchor_isSearchable(Anchor_findOrCreate(address.c_str())));
}

TEST_F(GopherPage, SearchItemWithoutWordsAsksForThem)
{
    std::string address = Base("gopher_cases") + "/7/find";
    EXPECT_EQ(LoadDump(address), "P s=Heading1 \"Searchable Gopher Index\"\n"
                                 "P s=Heading2 \"" + address + "\"\n"
                                 "P s=Normal \"Please enter words to search for. \"\n");
    EXPECT_EQ(g_frame.searchBar, std::vector<int>{1});
}

TEST_F(GopherPage, CsoRecordsAreHeadedByTheirFirstLine)
{
    std::string dump = LoadDump(Base("gopher_cases") + "/2/cso?name+ann");
    EXPECT_EQ(dump, "P s=Heading1 \"CSO Search Results\"\n"
                    "P s=Heading2 \"name: Ann Smith \"\n"
                    "P s=Preformatted \"    email: ann@example.org\"\n"
                    "L s=Preformatted \"    phone: 555 0100\"\n"
                    "P L s=Heading2 \"name: Bob Jones \"\n"
                    "P s=Preformatted \"    phone: 555 0101\"\n"
                    "L s=Preformatted\n"
                    "P L s=Normal\n");
}

} // namespace

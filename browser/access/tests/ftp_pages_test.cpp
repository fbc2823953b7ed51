// FTP directory pages through the real HTML stream into documents.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "docfixture.h"
#include "anchor.h"
#include "file.h"
#include "format.h"
#include "ftp.h"
#include "htmlstream.h"
#include "loadmgr.h"
#include "services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FtpPage : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override
    {
        FtpAccess_closeAll();
        ws11_WSACleanup();
        DocumentTest::TearDown();
    }
    static std::string HostPort()
    {
        qortest::Server s = qortest::ServerAddress("ftp_vsftpd");
        EXPECT_NE(s.port, 0) << "ftp_vsftpd is not running";
        return s.host + ":" + std::to_string(s.port);
    }
    qortest::FunnelRecorder boxes;
};

TEST_F(FtpPage, RootDirectoryBecomesADocument)
{
    std::string address = "ftp://" + HostPort() + "/";
    ASSERT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1);
    CWinvindeDoc* doc = DocCache_findByUrl(address.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ((LPCSTR)doc->GetTitle(), ("FTP Directory of /" + HostPort() + "/").c_str());
    // Each entry of the definition list: its icon, then its text, both inside the link.
    auto entry = [&](int item, const char* path, const char* icon, const char* text) {
        return std::string(item == 1 ? "P L" : "L") + " s=Normal list=7/1 item=" + std::to_string(item) +
               "/0 href=" + address + path + " img=" + icon + " align=2\n" + "s=Normal list=7/1 href=" + address +
               path + " \"" + text + "\"\n";
    };
    EXPECT_EQ(Dump(doc), "P s=Heading1 \"/\"\n" +
                             entry(1, "README.txt", "vindel-internal-text", "README.txt (42 bytes)") +
                             entry(2, "big.bin", "vindel-internal-binary", "big.bin (10485760 bytes)") +
                             entry(3, "usr/bin", "vindel-internal-link", "bin") +
                             entry(4, "index.html", "vindel-internal-text", "index.html (44 bytes)") +
                             entry(5, "odd", "vindel-internal-dir", "odd") +
                             entry(6, "pub", "vindel-internal-dir", "pub") +
                             entry(7, "usr", "vindel-internal-dir", "usr") + "P L s=Normal\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FtpPage, HtmlFileBecomesADocument)
{
    std::string address = "ftp://" + HostPort() + "/index.html";
    ASSERT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1);
    CWinvindeDoc* doc = DocCache_findByUrl(address.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ((LPCSTR)doc->GetTitle(), "Fixture page");
    EXPECT_EQ(Dump(doc), "P s=Heading1 \"Fixture\"\nP s=Normal\n");
}

// The links of a page with odd names, as the HTML stream resolves them:
// the parent of a directory whose address ends in '/' is the one above it,
// and a name with blanks leads to its own page.
TEST_F(FtpPage, LinksOfOddNamesLeadToTheirEntries)
{
    std::string root = "ftp://" + HostPort() + "/";
    ASSERT_EQ(Access_loadAddress((root + "odd/").c_str(), 0, nullptr), 1);
    CWinvindeDoc* doc = DocCache_findByUrl((root + "odd/").c_str(), 0);
    ASSERT_NE(doc, nullptr);
    // Each link's text and where it leads.
    std::vector<std::string> links;
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next)
        if (e->href && e->text)
            links.push_back(std::string((LPCSTR)*e->text) + " -> " + (LPCSTR)*e->href);
    std::vector<std::string> expected = {
        "Up to Parent Directory -> " + root,
        "50% #1.txt (25 bytes) -> " + root + "odd/50%25%20%231.txt",
        "abs-link -> " + root + "README.txt",
        "dir with blank -> " + root + "odd/dir%20with%20blank",
        "rel link -> " + root + "odd/with%20blank.txt",
        "with blank.txt (21 bytes) -> " + root + "odd/with%20blank.txt",
    };
    EXPECT_EQ(links, expected);

    std::string inner = root + "odd/dir%20with%20blank";
    ASSERT_EQ(Access_loadAddress(inner.c_str(), 0, nullptr), 1);
    doc = DocCache_findByUrl(inner.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    std::string dump = Dump(doc);
    EXPECT_EQ(dump.rfind("P s=Heading1 \"/odd/dir with blank\"\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("href=" + root + "odd \"Up to Parent Directory\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("href=" + root + "odd/dir%20with%20blank/inner%20file.txt \"inner file.txt (33 bytes)\""),
              std::string::npos)
        << dump;
    EXPECT_TRUE(boxes.boxes.empty());
}

// The password of the address reaches neither the document's address (the
// cache key and the window history) nor its title.
TEST_F(FtpPage, PasswordStaysOutOfTheDocument)
{
    std::string address = "ftp://qorftp:qorpass@" + HostPort() + "/pub/";
    std::string shown = "ftp://qorftp@" + HostPort() + "/pub/";
    ASSERT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1);
    EXPECT_EQ(DocCache_findByUrl(address.c_str(), 0), nullptr);
    CWinvindeDoc* doc = DocCache_findByUrl(shown.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ((LPCSTR)doc->GetTitle(), ("FTP Directory of /qorftp@" + HostPort() + "/pub/").c_str());
    for (const std::string& entry : g_frame.history)
        EXPECT_EQ(entry.find("qorpass"), std::string::npos) << entry;
    EXPECT_FALSE(g_frame.history.empty());
    std::string dump = Dump(doc);
    EXPECT_EQ(dump.find("qorpass"), std::string::npos) << dump;
    EXPECT_NE(dump.find("href=" + shown + "dir "), std::string::npos) << dump;
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace

// The browser's DDE service as another program sees it: a client of our own
// in a second process connects to QORVindel, pokes addresses to URL!Load,
// asks for the lists and the help text, and sends what the service refuses.
#include "browsertest.h"
#include "browserdde.h"
#include "loadstate.h"

#include <sstream>

namespace {

class Dde : public BrowserTest {
protected:
    // The client's result lines for a script, while this process serves.
    std::vector<std::string> Client(const std::string& script, DWORD waitMs = 30000)
    {
        const std::string scriptFile = dir + "script.txt", output = dir + "client.out";
        qortest::WriteFile(scriptFile, script);
        DeleteFileA(output.c_str());
        std::string line = "\"" + qortest::ProgramDir() + "ddeclient.exe\" \"" + scriptFile + "\" \"" + output + "\"";
        STARTUPINFOA si = {sizeof si};
        PROCESS_INFORMATION pi = {};
        EXPECT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        if (!pi.hProcess)
            return {};
        bool ended = qortest::PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, waitMs);
        EXPECT_TRUE(ended) << "the client did not end";
        if (!ended)
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        std::vector<std::string> lines;
        std::istringstream in(qortest::ReadFile(output));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // The page shown once the posted loads have run.
    std::string ShownAfterLoads(const std::string& expected)
    {
        qortest::PumpUntil([&] { return Shown() == expected; }, 10000);
        return Shown();
    }
};

TEST_F(Dde, PokedAddressIsShownAndRequestsAreAnswered)
{
    ASSERT_TRUE(Start());
    const std::string page = ServePage("poked.htm", "<TITLE>Poked</TITLE><P>Loaded by DDE");
    std::vector<std::string> lines = Client("connect QORVindel URL\n"
                                            "request Load\n"
                                            "poke Load " + page + "\n"
                                            "request Formats\n"
                                            "request SysItems\n"
                                            "request TopicItemList\n"
                                            "connect QORVindel System\n"
                                            "request Topics\n"
                                            "request Formats\n"
                                            "request Help\n"
                                            "request SysItems\n");
    std::vector<std::string> expected = {
        "connect ok",
        "request Load ok Not yet functional\\0",
        "poke Load ok",
        "request Formats ok TEXT\\0",
        "request SysItems ok Load\\tSysItems\\tTopicItemList\\tFormats\\0",
        "request TopicItemList ok Load\\tSysItems\\tTopicItemList\\tFormats\\0",
        "connect ok",
        "request Topics ok URL\\tSystem\\0",
        "request Formats ok TEXT\\0",
        "request Help ok DDE Help for QOR Vindel.\\r\\n\\tPoke to 'URL!Load' to load a URL.\\r\\n\\t\\0",
        "request SysItems ok Topics\\tSysItems\\tFormats\\tTopicItemList\\tHelp\\0",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << i;
    EXPECT_EQ(ShownAfterLoads(page), page);
    EXPECT_EQ(Requests("http_files", "/" + prefix + "poked.htm"), 1);
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(Dde, WhatTheServiceDoesNotOfferIsRefused)
{
    ASSERT_TRUE(Start());
    const std::string page = ServePage("before.htm", "<P>Before");
    ASSERT_TRUE(Load(page));
    // A wildcard connect names no service or no topic; the System pair comes first.
    std::vector<std::string> lines = Client("wild - -\n"
                                            "wild - URL\n"
                                            "wild QORVindel -\n"
                                            "wild - System\n"
                                            "wild Other -\n"
                                            "connect QORVindel Nothing\n"
                                            "connect Other URL\n"
                                            "connect QORVindel URL\n"
                                            "request Nothing\n"
                                            "request Load 2\n"
                                            "pokefmt Load 2 http://127.0.0.1/bitmap\n"
                                            "poke Nothing http://127.0.0.1/nothing\n"
                                            "execute [Load(\"http://127.0.0.1/run\")]\n"
                                            "connect QORVindel System\n"
                                            "request Help 7\n"
                                            "execute [Exit]\n");
    std::vector<std::string> expected = {
        "wild QORVindel!System QORVindel!URL",
        "wild QORVindel!System QORVindel!URL",
        "wild QORVindel!System QORVindel!URL",
        "wild QORVindel!System",
        "wild",
        "connect fail",
        "connect fail",
        "connect ok",
        "request Nothing fail",
        "request Load fail",
        "poke Load fail",
        "poke Nothing fail",
        "execute fail",
        "connect ok",
        "request Help fail",
        "execute fail",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << i;
    EXPECT_EQ(lines[4], "wild");
    // Nothing of it changed the browser.
    qortest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Shown(), page);
    EXPECT_EQ(History().size(), 1u);
    EXPECT_TRUE(CMainFrame::Main());
}

// Pokes of any size and content are taken: the address is the text up to
// the first NUL within the first 1024 bytes, always ended.
TEST_F(Dde, PokeOfAnySizeIsCutTo1024BytesAndEnded)
{
    const std::string exact(DDE_URL_LIMIT, 'a');
    const std::string longer = exact + "tail";
    const struct {
        std::string bytes;
        std::string address;
    } cases[] = {
        {"", ""},
        {std::string("\0http://x/", 9), ""},
        {std::string("http://x/\0tail", 14), "http://x/"},
        {exact, exact},
        {longer, exact},
        {std::string(1 << 20, '\xff'), std::string(DDE_URL_LIMIT, '\xff')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DdeUrl_fromPoke((const BYTE*)c.bytes.data(), (DWORD)c.bytes.size()), c.address) << c.bytes.size();

    ASSERT_TRUE(Start());
    // An address of exactly 1024 bytes, poked without its NUL and as the head
    // of a megabyte: the page loads once for each.
    std::string page = ServePage("exact.htm", "<P>Exact");
    page += "?" + std::string(DDE_URL_LIMIT - page.size() - 1, 'q');
    ASSERT_EQ(page.size(), (size_t)DDE_URL_LIMIT);
    qortest::WriteFile(dir + "exact.bin", page);
    std::string other = ServePage("mega.htm", "<P>Mega");
    other += "?" + std::string(DDE_URL_LIMIT - other.size() - 1, 'm');
    qortest::WriteFile(dir + "mega.bin", other + std::string(1 << 20, 'z'));
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += (char)(i * 37 + 11);
    qortest::WriteFile(dir + "binary.bin", binary);
    std::vector<std::string> lines = Client("connect QORVindel URL\n"
                                            "pokefile Load " + dir + "exact.bin\n"
                                            "pokeraw Load\n"
                                            "pokefile Load " + dir + "binary.bin\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 12), "poke Load ok");
    EXPECT_EQ(lines[2].substr(0, 12), "poke Load ok");
    EXPECT_EQ(lines[3].substr(0, 12), "poke Load ok");
    EXPECT_EQ(ShownAfterLoads(page), page);
    // The binary poke was an address of no known kind: a box, no page.
    qortest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Shown(), page);

    lines = Client("connect QORVindel URL\npokefile Load " + dir + "mega.bin\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 12), "poke Load ok");
    EXPECT_EQ(ShownAfterLoads(other), other);
    for (const std::string& address : {page, other})
        EXPECT_EQ(Requests("http_files", address.substr(address.find('/', 7))), 1);
}

// The poke is answered at once and the page loads afterwards: a page that
// trickles for a minute does not hold the client's transaction.
TEST_F(Dde, PokeIsAcknowledgedBeforeATricklingPageEnds)
{
    ASSERT_TRUE(Start());
    const std::string slow = Base("http_trickle") + "/" + prefix + "slow.html";
    std::vector<std::string> lines = Client("connect QORVindel URL\npoke Load " + slow + "\ncancel\n");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1].substr(0, 13), "poke Load ok ") << lines[1];
    EXPECT_LT(std::stoi(lines[1].substr(13)), 3000);
    qortest::PumpUntil([&] { return Logged("http_trickle", "GET", "/" + prefix + "slow.html") == 1; }, 10000);
    EXPECT_EQ(Logged("http_trickle", "GET", "/" + prefix + "slow.html"), 1);
    // The client's Cancel ended the transfer; the browser is ready again.
    qortest::PumpUntil([] { return loadBusy == 0; }, 10000);
    EXPECT_EQ(loadBusy, 0);
}

TEST_F(Dde, ServiceEndsWithTheProgram)
{
    ASSERT_TRUE(Start());
    EXPECT_NE(DdeServer_instance(), 0u);
    Stop();
    EXPECT_EQ(DdeServer_instance(), 0u);
    std::vector<std::string> lines = Client("connect QORVindel URL\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 12), "connect fail");
}

} // namespace

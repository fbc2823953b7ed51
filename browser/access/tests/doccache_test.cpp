// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "doccache.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The fake document: an address, and memory it holds like a built page.
class CWinvindeDoc {
public:
    // Starts empty: load fills it in after DocCache_newDocument has returned, so the cache has to
    // read it through getAddress at the time of a lookup.
    std::string address;
    void* image = nullptr;  // a decoded image, when it has one
    std::string imageSource;
    // A winmem block that deleteDocument gives back. A plain delete leaves it, so a test that
    // deletes a document itself loads it with no bytes.
    void* pages = nullptr;
};

namespace {

// Addresses in the order the cache deleted their documents, so a test can check which went first
// as well as which went. DocCache_remove on its own adds nothing here.
std::vector<std::string> g_deleted;
// Makes newDocument answer null, as when the document can't be made. SetUp clears it for the next
// test.
bool g_failNew;

CWinvindeDoc* newDocument()
{
    return g_failNew ? nullptr : new CWinvindeDoc;
}

// The order matters: the cache lets go of the entry while the document is still whole, and the
// address is copied before the delete.
void deleteDocument(CWinvindeDoc* doc)
{
    // The cache itself calls this hook, so this call re-enters it in the middle of an eviction or
    // a DocCache_deleteAll.
    DocCache_remove(doc);  // as the document's destructor does
    g_deleted.push_back(doc->address);
    // Null for a document loaded with no bytes, so winmem_free has to accept null here.
    winmem_free(doc->pages);
    delete doc;
}

LPCSTR getAddress(CWinvindeDoc* doc) { return doc->address.c_str(); }

// The comparison ignores case, unlike the lookup of page addresses. A document with a matching
// source but no image yields null, which lets the cache go on to an older one.
void* findImage(CWinvindeDoc* doc, LPCSTR address)
{
    return doc->image && _stricmp(doc->imageSource.c_str(), address) == 0 ? doc->image : nullptr;
}

// The cache's own tests stand in for the document class: they count what
// the cache deletes and give documents the addresses and images they need.
const DocCacheHooks kHooks = {newDocument, deleteDocument, getAddress, findImage, nullptr};

class Cache : public testing::Test {
protected:
    void SetUp() override
    {
        g_deleted.clear();
        g_failNew = false;
        // Starts from the normal wiring and replaces just the document hooks, so the other hooks
        // stay as the engine sets them.
        EngineHooks hooks = Engine_wiring();
        hooks.docCache = kHooks;
        Engine_install(hooks);
    }
    void TearDown() override
    {
        // Comes before Engine_unwire, so the remaining documents still go through deleteDocument.
        // The mode and limit are the cache's own state and would otherwise carry over into the
        // next test.
        DocCache_deleteAll();
        Engine_unwire();
        DocCache_configure(DOCCACHE_COUNT, 1);
    }

    // A page as the builder and the view make it: a new document, `bytes`
    // of memory taken while it is built, settled when the load succeeds.
    CWinvindeDoc* load(const std::string& address, uint32_t bytes = 0, bool settle = true)
    {
        // The size in memory mode is the drop in free memory between this call and
        // DocCache_settlePending, so the page's block has to be taken between the two.
        CWinvindeDoc* doc = DocCache_newDocument();
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return nullptr;
        doc->address = address;
        if (bytes)
            doc->pages = winmem_alloc(bytes);
        // Without settling, the entry stays the pending one, as after a load that failed half way.
        if (settle) {
            EXPECT_EQ(DocCache_settlePending(), doc);
        }
        return doc;
    }

    // Entry 0 is the newest or last touched one, so the list reads from the head towards the next
    // entry to be evicted.
    std::vector<std::string> addresses()
    {
        std::vector<std::string> list;
        for (int i = 0; i < DocCache_count(); ++i)
            list.push_back(DocCache_entryAt(i)->document->address);
        return list;
    }
};

TEST_F(Cache, FreeMemoryFollowsTheBlocks)
{
    uint32_t before = winmem_freeSpace();
    void* block = winmem_alloc(100000);
    // Free space goes down as blocks are taken, so the earlier reading minus the current one is
    // what is held.
    EXPECT_EQ(before - winmem_freeSpace(), 100000u);
    block = winmem_realloc(block, 300000);
    EXPECT_EQ(before - winmem_freeSpace(), 300000u);
    // 1000 times 10 is 10,000 bytes on top of the 300,000 already held.
    void* zeroed = winmem_allocZeroed(1000, 10);
    EXPECT_EQ(before - winmem_freeSpace(), 310000u);
    // Unlike the C library's realloc, a null block is not turned into a new allocation.
    EXPECT_EQ(winmem_realloc(nullptr, 5), nullptr);
    winmem_free(block);
    winmem_free(zeroed);
    EXPECT_EQ(winmem_freeSpace(), before);
}

TEST_F(Cache, CountModeKeepsLimitPlusOne)
{
    // One entry more than the limit stays. With limit 2, a, b and c fit together and d pushes out
    // a. Limits below 1 act as 1: -5 reaches the cache as a huge unsigned number and still keeps
    // just two documents.
    const struct {
        int limit;
        std::vector<std::string> kept;    // newest first, after loading a, b, c, d
        std::vector<std::string> deleted;
    } cases[] = {
        {1, {"d", "c"}, {"a", "b"}},
        {0, {"d", "c"}, {"a", "b"}},
        {-5, {"d", "c"}, {"a", "b"}},
        {2, {"d", "c", "b"}, {"a"}},
        {3, {"d", "c", "b", "a"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // The DocCache_deleteAll that ends a round also appends to this list, so it is emptied
        // before the next one.
        g_deleted.clear();
        DocCache_configure(DOCCACHE_COUNT, (uint32_t)c.limit);
        for (const char* address : {"a", "b", "c", "d"})
            load(address);
        EXPECT_EQ(addresses(), c.kept);
        EXPECT_EQ(g_deleted, c.deleted);
        DocCache_deleteAll();
    }
}

TEST_F(Cache, ATouchedEntrySurvives)
{
    DocCache_configure(DOCCACHE_COUNT, 1);
    CWinvindeDoc* a = load("http://h/a");
    load("http://h/b");
    EXPECT_EQ(DocCache_findByUrl("http://h/a", 0), a);
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://h/b", "http://h/a"}));  // a look without touch
    EXPECT_EQ(DocCache_findByUrl("http://h/a", 1), a);
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://h/a", "http://h/b"}));
    // A touch does two things: it moves the entry to the head and makes it the pending one again.
    EXPECT_EQ(DocCache_pending()->document, a);
    load("http://h/c");
    // Without the touch a would have been the oldest and gone first; now b is.
    EXPECT_EQ(g_deleted, std::vector<std::string>{"http://h/b"});
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://h/c", "http://h/a"}));
}

TEST_F(Cache, AddressesCompareExactly)
{
    DocCache_configure(DOCCACHE_COUNT, 5);
    CWinvindeDoc* lower = load("http://h/page");
    CWinvindeDoc* upper = load("http://h/PAGE");
    EXPECT_EQ(DocCache_findByUrl("http://h/page", 0), lower);
    EXPECT_EQ(DocCache_findByUrl("http://h/PAGE", 0), upper);
    EXPECT_EQ(DocCache_findByUrl("http://h/Page", 0), nullptr);
    EXPECT_EQ(DocCache_findByUrl("http://h/page/", 0), nullptr);
    // A null address finds nothing, even when a touch is asked for.
    EXPECT_EQ(DocCache_findByUrl(nullptr, 1), nullptr);
}

TEST_F(Cache, MemoryModeSizesByTheDropInFreeMemory)
{
    DocCache_configure(DOCCACHE_MEMORY, 100000);
    load("one", 40000);
    uint32_t size = DocCache_entryAt(0)->size;
    // The cache's own list node is taken while the page is built too.
    EXPECT_GE(size, 40000u);
    // Leaves less than 256 bytes for the list node on top of the 40,000.
    EXPECT_LT(size, 40256u);
    // No page memory is taken here, so the entry gets the fixed size instead of a measured one.
    // The totals below count it as about 10,000.
    load("unmeasured");
    EXPECT_EQ(DocCache_entryAt(0)->size, DOCCACHE_UNMEASURED_SIZE);
    load("two", 40000);
    EXPECT_TRUE(g_deleted.empty());  // about 50 000 bytes were held when it came
    load("three", 40000);            // about 90 000: all stay
    EXPECT_TRUE(g_deleted.empty());
    // The total is checked when a new document comes, without the newcomer's own size. One,
    // unmeasured, two and three make 40,000 + 10,000 + 40,000 + 40,000 = 130,000; dropping one
    // leaves 90,000, under the limit of 100,000, so the rest stay.
    load("four", 10);                // about 130 000: the oldest go until it fits
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"one"}));
    EXPECT_EQ(addresses(), (std::vector<std::string>{"four", "three", "two", "unmeasured"}));
}

TEST_F(Cache, MemoryModeTouchedEntrySurvives)
{
    DocCache_configure(DOCCACHE_MEMORY, 100000);
    CWinvindeDoc* old = load("old", 40000);
    load("newer", 40000);
    // The touch puts old ahead of newer. When fourth comes about 120,000 bytes are held, and
    // dropping newer brings that to about 80,000.
    EXPECT_EQ(DocCache_findByUrl("old", 1), old);
    load("third", 40000);
    load("fourth", 10);
    EXPECT_EQ(g_deleted, std::vector<std::string>{"newer"});
    EXPECT_TRUE(DocCache_contains(old));
}

TEST_F(Cache, AnUnsettledEntryCountsWithItsFreeMemoryReading)
{
    DocCache_configure(DOCCACHE_MEMORY, 1u << 20);
    load("settled", 1000);
    load("failed-to-settle", 1000, false);
    load("next", 1000);
    // The reading (near the whole pool) is over any limit: everything older goes.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"settled", "failed-to-settle"}));
    EXPECT_EQ(addresses(), std::vector<std::string>{"next"});
}

TEST_F(Cache, RemovingThePendingEntryLeavesNothingToSettle)
{
    DocCache_configure(DOCCACHE_COUNT, 5);
    load("kept");
    load("failed", 0, false);
    // Removal by address deletes the document through the hook and answers 1; the second call
    // below finds nothing and answers 0.
    EXPECT_EQ(DocCache_removeByUrl("failed"), 1);
    EXPECT_EQ(g_deleted, std::vector<std::string>{"failed"});
    EXPECT_EQ(DocCache_pending(), nullptr);
    EXPECT_EQ(DocCache_settlePending(), nullptr);
    EXPECT_EQ(DocCache_removeByUrl("failed"), 0);

    // A document deleted elsewhere leaves the cache but is not deleted by it.
    CWinvindeDoc* elsewhere = load("elsewhere", 0, false);
    // Removal by pointer hands the document back undeleted, so the test has to delete it below. A
    // second removal answers null.
    EXPECT_EQ(DocCache_remove(elsewhere), elsewhere);
    EXPECT_FALSE(DocCache_contains(elsewhere));
    EXPECT_EQ(DocCache_pending(), nullptr);
    EXPECT_EQ(DocCache_remove(elsewhere), nullptr);
    EXPECT_EQ(g_deleted.size(), 1u);
    delete elsewhere;
    EXPECT_EQ(addresses(), std::vector<std::string>{"kept"});
}

TEST_F(Cache, AnEvictedPendingEntryIsNotSettledLater)
{
    DocCache_configure(DOCCACHE_COUNT, 1);
    load("a");
    load("b");
    EXPECT_EQ(DocCache_findByUrl("a", 1)->address, "a");  // pending again, at the head
    load("c", 0, false);
    load("d", 0, false);  // evicts b, then a
    // There is one pending slot, and each new document takes it over. So d is settled, c stays in
    // the list unsettled, and a second call finds nothing.
    EXPECT_EQ(DocCache_settlePending()->address, "d");
    EXPECT_EQ(DocCache_settlePending(), nullptr);
}

TEST_F(Cache, NewDocumentFailsCleanly)
{
    g_failNew = true;
    EXPECT_EQ(DocCache_newDocument(), nullptr);
    EXPECT_EQ(DocCache_count(), 0);
    EXPECT_EQ(DocCache_add(nullptr), 0);
}

TEST_F(Cache, LoadedImagesAreFoundFromTheHead)
{
    DocCache_configure(DOCCACHE_COUNT, 5);
    // The tests compare image pointers without looking behind them, so the addresses of two
    // integers will do.
    int first = 1, second = 2;
    CWinvindeDoc* older = load("older");
    older->image = &first;
    older->imageSource = "http://h/logo.gif";
    CWinvindeDoc* newer = load("newer");
    newer->image = &second;
    newer->imageSource = "HTTP://H/LOGO.GIF";
    // Both sources match when case is ignored; the newer document is nearer the head and wins.
    EXPECT_EQ(DocCache_findLoadedImage("http://h/logo.gif"), &second);
    newer->image = nullptr;  // not decoded
    EXPECT_EQ(DocCache_findLoadedImage("http://h/Logo.gif"), &first);
    EXPECT_EQ(DocCache_findLoadedImage("http://h/other.gif"), nullptr);
}

TEST_F(Cache, DeleteAllDeletesEveryDocument)
{
    DocCache_configure(DOCCACHE_COUNT, 5);
    load("a");
    load("b");
    load("c", 0, false);
    DocCache_deleteAll();
    // Deletion runs from the head, newest first, the reverse of the order in which eviction picks
    // entries. The pending c goes too, so nothing is left to settle.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(DocCache_count(), 0);
    EXPECT_EQ(DocCache_settlePending(), nullptr);
}

TEST_F(Cache, SettingsChooseModeAndLimit)
{
    // Without a known Type the mode is by count, so Lots falls back to it, while mem is taken as
    // Memory. Number defaults to 1 and is stored as given, even 0. Memory is in kilobytes: 512
    // becomes 524,288 bytes, and 2048 is the default.
    const struct {
        const char* settings;
        int mode;
        uint32_t limit;
    } cases[] = {
        {"", DOCCACHE_COUNT, 1},
        {"[Document Caching]\r\nNumber=4\r\n", DOCCACHE_COUNT, 4},
        {"[Document Caching]\r\nType=Number\r\nMemory=10\r\n", DOCCACHE_COUNT, 1},
        {"[Document Caching]\r\nType=Memory\r\n", DOCCACHE_MEMORY, 2048u * 1024},
        {"[Document Caching]\r\nType=mem\r\nMemory=512\r\nNumber=9\r\n", DOCCACHE_MEMORY, 512u * 1024},
        {"[Document Caching]\r\nType=Lots\r\nNumber=0\r\n", DOCCACHE_COUNT, 0},
    };
    std::string path = qortest::FreshDir("CacheSettings") + "qorvdl.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        qortest::WriteFile(path, c.settings);
        DocCache_configureFrom(path.c_str());
        EXPECT_EQ(DocCache_mode(), c.mode);
        EXPECT_EQ(DocCache_limit(), c.limit);
    }
}

} // namespace

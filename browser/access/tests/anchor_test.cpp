/*
 * Checks how addresses map to anchors: one document for each address, with a child for each tag
 * after '#', and state that belongs to the document even when it is set through a child. The tests
 * look addresses up with Anchor_findOrCreate and compare the pointers, since getting the same
 * pointer back is what proves an anchor was found and not created. Others turn an anchor back into
 * text or compute the hash to steer addresses into the same bucket. The anchors are shared by the
 * whole process, so the fixture frees them after each test and no pointer may be kept beyond that.
 */
#include "anchor.h"
#include "winmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frees the text that Anchor_addressOf allocated. "<null>" keeps a missing address distinct from
// an empty one in a failure message.
std::string addressOf(Anchor* anchor)
{
    char* address = Anchor_addressOf(anchor);
    std::string text = address ? address : "<null>";
    winmem_free(address);
    return text;
}

class Anchors : public testing::Test {
protected:
    void TearDown() override { Anchor_freeAll(); }
};

TEST_F(Anchors, SameAddressSameDocumentAndTagsCompareCaseBlind)
{
    Anchor* document = Anchor_findOrCreate("s://h/p");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Anchor_parentOf(document), document);
    EXPECT_EQ(Anchor_findOrCreate("s://h/p"), document);

    Anchor* lower = Anchor_findOrCreate("s://h/p#a");
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, document);
    EXPECT_EQ(Anchor_parentOf(lower), document);
    EXPECT_EQ(Anchor_findOrCreate("s://h/p#A"), lower);
    EXPECT_NE(Anchor_findOrCreate("s://h/p#b"), lower);
    // "#a" and "#A" share one child and "#b" is the second.
    EXPECT_EQ(WList_count(Anchor_parentOf(lower)->children), 2);
}

// The spelling of the first lookup is kept: asking for "#sec" later finds the same child but does
// not rewrite its tag.
TEST_F(Anchors, AddressOfGivesTheDocumentAndTheTagAsStored)
{
    Anchor* child = Anchor_findOrCreate("s://h/p#Sec");
    Anchor_findOrCreate("s://h/p#sec");
    EXPECT_EQ(addressOf(child), "s://h/p#Sec");
    EXPECT_EQ(addressOf(Anchor_parentOf(child)), "s://h/p");
    EXPECT_EQ(Anchor_findOrCreate(addressOf(child).c_str()), child);
    EXPECT_EQ(Anchor_addressOf(nullptr), nullptr);
}

TEST_F(Anchors, TrailingHashIsADocumentOfItsOwn)
{
    Anchor* plain = Anchor_findOrCreate("s://h/p");
    Anchor* hashed = Anchor_findOrCreate("s://h/p#");
    ASSERT_NE(hashed, nullptr);
    EXPECT_NE(hashed, plain);
    EXPECT_EQ(Anchor_parentOf(hashed), hashed);
    EXPECT_EQ(addressOf(hashed), "s://h/p#");
}

// Without "//host" the '#' is part of the name, as in a news article's identifier, and starts no
// tag.
TEST_F(Anchors, HashInAnAddressWithoutHostStaysInTheDocument)
{
    Anchor* article = Anchor_findOrCreate("news:a#b@c");
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(Anchor_parentOf(article), article);
    EXPECT_EQ(addressOf(article), "news:a#b@c");
}

// Everything is set through the child and read back through its document, found by a new lookup.
// The second title must replace the first, and another document must stay untouched.
TEST_F(Anchors, DocumentStateSurvivesLaterLookups)
{
    Anchor* child = Anchor_findOrCreate("s://h/index#top");
    Anchor_setSearchable(child);
    Anchor_setTitle(child, "First");
    Anchor_setTitle(child, "Index");
    Anchor_setPhysical(child, "s://proxy/s://h/index");
    // The variable's own address serves as a unique non-null value; it is only stored and
    // compared, never used as a real protocol.
    AccessMethod* protocol = (AccessMethod*)&protocol;
    Anchor_setProtocol(child, protocol);

    Anchor* document = Anchor_findOrCreate("s://h/index");
    EXPECT_EQ(Anchor_isSearchable(document), 1);
    EXPECT_STREQ(Anchor_title(document), "Index");
    EXPECT_STREQ(Anchor_physical(document), "s://proxy/s://h/index");
    EXPECT_EQ(Anchor_protocol(document), protocol);
    EXPECT_EQ(Anchor_isSearchable(Anchor_findOrCreate("s://h/other")), 0);
    EXPECT_EQ(Anchor_title(Anchor_findOrCreate("s://h/other")), nullptr);
}

TEST_F(Anchors, NullIsAcceptedEverywhere)
{
    EXPECT_EQ(Anchor_findOrCreate(nullptr), nullptr);
    EXPECT_EQ(Anchor_findChild(nullptr, "a"), nullptr);
    EXPECT_EQ(Anchor_parentOf(nullptr), nullptr);
    EXPECT_EQ(Anchor_isSearchable(nullptr), 0);
    EXPECT_EQ(Anchor_title(nullptr), nullptr);
    EXPECT_EQ(Anchor_protocol(nullptr), nullptr);
    EXPECT_EQ(Anchor_physical(nullptr), nullptr);
    // The setters return nothing to compare, so these calls pass by not crashing.
    Anchor_setSearchable(nullptr);
    Anchor_setTitle(nullptr, "x");
    Anchor_setPhysical(nullptr, "x");
    Anchor_setProtocol(nullptr, nullptr);
}

// Anchors without a tag cannot be told apart by name, so each request gives a new one, for an
// empty tag and a null one alike. Their address is that of the document, with no '#'.
TEST_F(Anchors, EmptyTagAlwaysMakesANewChild)
{
    ParentAnchor* document = Anchor_parentOf(Anchor_findOrCreate("s://h/p"));
    ChildAnchor* first = Anchor_findChild(document, "");
    ChildAnchor* second = Anchor_findChild(document, "");
    ChildAnchor* third = Anchor_findChild(document, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(first->parent, document);
    EXPECT_EQ(addressOf(third), "s://h/p");
}

TEST_F(Anchors, LetterCaseMattersOnlyAcrossBuckets)
{
    // One letter's case changes the bucket (101 is prime).
    ASSERT_NE(Anchor_hash("s://h/a"), Anchor_hash("s://h/A"));
    EXPECT_NE(Anchor_findOrCreate("s://h/a"), Anchor_findOrCreate("s://h/A"));

    // Two letters can cancel out: then the case-blind comparison decides.
    std::string lower, upper;
    // Each later byte multiplies the hash by 3, so changing the case of two letters `gap` places
    // apart shifts it by 32 * (3^gap + 1). That is 0 modulo 101 when 3^gap is -1, which first
    // happens at gap 50, well inside the loop's limit.
    for (int gap = 1; gap < 120 && lower.empty(); ++gap) {
        std::string a = "s://h/a" + std::string(gap - 1, 'x') + "a";
        std::string b = "s://h/A" + std::string(gap - 1, 'x') + "A";
        if (Anchor_hash(a.c_str()) == Anchor_hash(b.c_str()))
            lower = a, upper = b;
    }
    ASSERT_FALSE(lower.empty());
    EXPECT_EQ(Anchor_findOrCreate(lower.c_str()), Anchor_findOrCreate(upper.c_str()));
}

// Bytes above 127 would be negative as a signed char and could push the result below 0, outside
// the bucket range. The loop repeats the hash with unsigned bytes as the reference.
TEST_F(Anchors, HashTakesBytesUnsigned)
{
    unsigned expected = 0;
    for (unsigned char byte : std::string("s://h/\xe9\xff"))
        expected = (expected * 3 + byte) % 101;
    EXPECT_EQ(Anchor_hash("s://h/\xe9\xff"), (int)expected);
    EXPECT_EQ(Anchor_hash(""), 0);
}

TEST_F(Anchors, ThousandsOfAddressesAreFoundAgainAfterFreeAll)
{
    std::vector<Anchor*> anchors;
    // With 101 hash values, 5000 addresses put about 50 in a bucket on average, so the second loop
    // also tests the search within a bucket.
    for (int i = 0; i < 5000; ++i)
        anchors.push_back(Anchor_findOrCreate(("s://h/" + std::to_string(i)).c_str()));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(Anchor_findOrCreate(("s://h/" + std::to_string(i)).c_str()), anchors[i]);
    // The pointers in `anchors` are dangling from here on; only new lookups may be used.
    Anchor_freeAll();
    Anchor* fresh = Anchor_findOrCreate("s://h/1#t");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(addressOf(fresh), "s://h/1#t");
    EXPECT_EQ(Anchor_findOrCreate("s://h/1#T"), fresh);
}

} // namespace

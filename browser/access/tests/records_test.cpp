/*
 * Checks the basic containers and text helpers: pointer lists, format atoms, name and value
 * associations, growing byte chunks, string functions and a Base64 encoder. An association list is
 * itself a WList, so the list's order and count apply to it too. The tests also pin down
 * ownership: plain lists hold borrowed pointers, associations hold copies, and atoms live in a
 * shared table until Atom_freeAll. Null and empty input are part of the contract.
 */
#include "records.h"
#include "winmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(WList, NewestFirstWithPositionsAndRemovalFromBothEnds)
{
    int a = 1, b = 2, c = 3;
    WList list = WList_new();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(WList_hasObjects(list), 0);
    WList_addObject(list, &a);
    WList_addObject(list, &b);
    WList_addObject(list, &c);
    EXPECT_EQ(WList_count(list), 3);
    // Positions count from the newest: after adding a, b and c, position 0 is c and position 2 is
    // a.
    EXPECT_EQ(WList_objectAt(list, 0), &c);
    EXPECT_EQ(WList_objectAt(list, 2), &a);
    EXPECT_EQ(WList_objectAt(list, 3), nullptr);
    EXPECT_EQ(WList_objectAt(list, -1), nullptr);
    EXPECT_EQ(WList_indexOf(list, &b), 1);
    EXPECT_EQ(WList_removeOldest(list), &a);
    EXPECT_EQ(WList_removeNewest(list), &c);
    // One object is left, which is both the oldest and the newest; removing it must leave a list
    // that both removal functions still accept.
    EXPECT_EQ(WList_removeOldest(list), &b);
    EXPECT_EQ(WList_removeOldest(list), nullptr);
    EXPECT_EQ(WList_removeNewest(list), nullptr);
    EXPECT_EQ(WList_count(list), 0);
    WList_delete(list);
}

TEST(WList, RemoveObjectUnlinksOnlyTheNewestMatch)
{
    int a = 1, b = 2;
    WList list = WList_new();
    WList_addObject(list, &a);
    WList_addObject(list, &b);
    // From the newest, the list is now a, b, a. Removing a takes position 0 and leaves b, a.
    WList_addObject(list, &a);
    EXPECT_EQ(WList_removeObject(list, &a), 1);
    EXPECT_EQ(WList_count(list), 2);
    EXPECT_EQ(WList_objectAt(list, 0), &b);
    EXPECT_EQ(WList_objectAt(list, 1), &a);
    int absent = 0;
    EXPECT_EQ(WList_removeObject(list, &absent), 0);
    EXPECT_EQ(WList_indexOf(list, &absent), -1);
    // The list still holds addresses of stack variables, so deleting it must not free the objects.
    WList_delete(list);
}

TEST(WList, WalkSkipsNullObjectsAndEndsWithCursorZero)
{
    int a = 1, b = 2;
    WList list = WList_new();
    WList_addObject(list, &a);
    WList_addObject(list, nullptr);
    WList_addObject(list, &b);
    WList_addObject(list, nullptr);
    // The walk moves the cursor, so it works on a copy; the list pointer itself is still needed
    // for the delete. From the newest, the entries are null, b, null, a.
    WList cursor = list;
    EXPECT_EQ(WList_nextObject(&cursor), &b);
    EXPECT_EQ(WList_nextObject(&cursor), &a);
    EXPECT_EQ(WList_nextObject(&cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(WList_nextObject(&cursor), nullptr);
    WList_delete(list);

    WList empty = WList_new();
    cursor = empty;
    EXPECT_EQ(WList_nextObject(&cursor), nullptr);
    EXPECT_EQ(WList_indexOf(empty, &a), -1);
    WList_delete(empty);
}

TEST(WList, NullListIsAcceptedEverywhere)
{
    int a = 1;
    EXPECT_EQ(WList_count(nullptr), 0);
    EXPECT_EQ(WList_indexOf(nullptr, &a), -1);
    EXPECT_EQ(WList_objectAt(nullptr, 0), nullptr);
    EXPECT_EQ(WList_hasObjects(nullptr), 0);
    EXPECT_EQ(WList_removeObject(nullptr, &a), 0);
    EXPECT_EQ(WList_removeNewest(nullptr), nullptr);
    EXPECT_EQ(WList_removeOldest(nullptr), nullptr);
    // There is no result to check: the call just has to return.
    WList_addObject(nullptr, &a);
    WList_delete(nullptr);
    WList cursor = nullptr;
    EXPECT_EQ(WList_nextObject(&cursor), nullptr);
}

TEST(FormatAtom, OneAtomPerExactName)
{
    FormatAtom* html = Atom_for("text/html");
    ASSERT_NE(html, nullptr);
    // The same name gives the same pointer, so formats can be compared by address. Case counts,
    // which makes "Text/HTML" an atom of its own.
    EXPECT_EQ(Atom_for("text/html"), html);
    EXPECT_STREQ(Atom_name(html), "text/html");
    FormatAtom* upper = Atom_for("Text/HTML");
    EXPECT_NE(upper, html);
    EXPECT_STREQ(Atom_name(upper), "Text/HTML");
    EXPECT_NE(Atom_for(""), nullptr);
    EXPECT_EQ(Atom_for(nullptr), nullptr);
    // This ends the life of html and upper. The new atom is checked by its name, since its address
    // may or may not be that of the old one.
    Atom_freeAll();
    FormatAtom* again = Atom_for("text/html");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(Atom_name(again), "text/html");
    Atom_freeAll();
}

TEST(AssocList, LookupIsCaseBlindPrefixNewestFirst)
{
    AssocList list = WList_new();
    EXPECT_NE(AssocList_add(list, "Content-Type", "text/plain"), 0);
    // A name that differs in case does not replace the earlier entry: both stay, which is why the
    // count below is 3, and the newer one hides the older.
    EXPECT_NE(AssocList_add(list, "CONTENT-type", "text/html"), 0);
    EXPECT_NE(AssocList_add(list, "Realm", nullptr), 0);
    EXPECT_STREQ(AssocList_lookup(list, "content-type"), "text/html");
    // A stored name that goes on past the key matches; a shorter one does not.
    EXPECT_STREQ(AssocList_lookup(list, "conte"), "text/html");
    EXPECT_EQ(AssocList_lookup(list, "content-type-extra"), nullptr);
    EXPECT_EQ(AssocList_lookup(list, "realm"), nullptr);  // found, value null
    EXPECT_EQ(AssocList_lookup(list, "absent"), nullptr);
    EXPECT_EQ(WList_count(list), 3);
    // The entries own copies of their strings, so the list is released with AssocList_delete;
    // WList_delete leaves objects alone.
    AssocList_delete(list);

    EXPECT_EQ(AssocList_add(nullptr, "a", "b"), 0);
    EXPECT_EQ(AssocList_lookup(nullptr, "a"), nullptr);
    AssocList_delete(nullptr);
}

TEST(AssocList, KeepsPrivateCopies)
{
    AssocList list = WList_new();
    char name[] = "Server", value[] = "qor";
    AssocList_add(list, name, value);
    // If the list had kept the caller's pointers, the name would now be "Xerver" and the lookup
    // would miss.
    name[0] = 'X';
    value[0] = 'X';
    EXPECT_STREQ(AssocList_lookup(list, "server"), "qor");
    AssocList_delete(list);
}

TEST(Chunk, GrowsByExactlyOneStep)
{
    Chunk* chunk = Chunk_new(128);
    ASSERT_NE(chunk, nullptr);
    // The argument is the growth step. No memory is taken until the first byte arrives.
    EXPECT_EQ(chunk->size, 0);
    EXPECT_EQ(chunk->allocated, 0);
    EXPECT_EQ(chunk->data, nullptr);
    EXPECT_EQ(Chunk_putChar(chunk, 'a'), 1);
    EXPECT_EQ(chunk->allocated, 128);
    // Bytes 2 to 128 fill the first step exactly, and a full chunk does not grow ahead of need.
    // Byte 129 brings the second step, 256 in all.
    for (int i = 1; i < 128; ++i)
        Chunk_putChar(chunk, 'b');
    EXPECT_EQ(chunk->allocated, 128);
    Chunk_putChar(chunk, 'c');
    EXPECT_EQ(chunk->size, 129);
    EXPECT_EQ(chunk->allocated, 256);
    Chunk_terminate(chunk);
    // The terminating zero counts in size: 129 becomes 130.
    EXPECT_EQ(chunk->size, 130);
    EXPECT_EQ(chunk->data[128], 'c');
    EXPECT_EQ(chunk->data[129], '\0');
    Chunk_clear(chunk);
    EXPECT_EQ(chunk->size, 0);
    EXPECT_EQ(chunk->allocated, 0);
    EXPECT_EQ(chunk->data, nullptr);
    // Clearing gives up the data but keeps the step, so the chunk can be filled again.
    Chunk_putString(chunk, "again");
    Chunk_terminate(chunk);
    EXPECT_STREQ(chunk->data, "again");
    Chunk_free(chunk);
}

TEST(Chunk, TextRunsPast32KBytesStayInPlace)
{
    Chunk* chunk = Chunk_new(1024);
    ASSERT_NE(chunk, nullptr);
    // The total lies beyond both 32767 and 65535, so a size held in 16 bits would wrap. Steps of
    // 1024 need 69 rounds of growth, during which the earlier bytes must survive.
    const int total = 70000;
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(Chunk_putChar(chunk, 'a' + i % 26), 1) << i;
    EXPECT_EQ(chunk->size, total);
    EXPECT_GE(chunk->allocated, total);
    bool same = true;
    for (int i = 0; i < total; ++i)
        same = same && chunk->data[i] == 'a' + i % 26;
    EXPECT_TRUE(same);
    Chunk_free(chunk);
}

TEST(Chunk, StepOfZeroStoresNothing)
{
    Chunk* chunk = Chunk_new(0);
    ASSERT_NE(chunk, nullptr);
    // With a step of zero, growing gains no room, so the byte is refused with 0 instead of being
    // written through a null pointer.
    EXPECT_EQ(Chunk_putChar(chunk, 'a'), 0);
    EXPECT_EQ(chunk->size, 0);
    EXPECT_EQ(chunk->data, nullptr);
    Chunk_free(chunk);
}

struct CompareCase {
    const char* a;
    const char* b;
    int n;  // -1: Str_caseCompare
    int expected;
};

TEST(Strings, CaseBlindCompare)
{
    // The two functions differ where one string ends first: for "ab" and "abc", Str_caseCompare
    // gives -1, but Str_caseCompareN gives 0 - 'c', which is -99. The direction of folding shows
    // with '[', which lies between the cases: 91 - 97 is negative, while folding to upper case
    // would give 91 - 65.
    const CompareCase cases[] = {
        {"abc", "ABC", -1, 0},
        {"ab", "abc", -1, -1},
        {"abc", "ab", -1, 1},
        {"", "", -1, 0},
        {"a", "b", -1, 'a' - 'b'},
        {"[", "a", -1, '[' - 'a'},  // letters fold to lower case
        {"ABCx", "abcy", 3, 0},
        {"ABCx", "abcy", 4, 'x' - 'y'},
        {"ab", "abc", 3, -'c'},     // an end gives the difference of the bytes
        {"abc", "ab", 5, 'c'},
        {"ab", "AB", 5, 0},
        {"anything", "else", 0, 0},
        {"\xe9", "\xc9", -1, 0xe9 - 0xc9},  // only ASCII letters fold
    };
    for (const CompareCase& c : cases) {
        int result = c.n < 0 ? Str_caseCompare(c.a, c.b) : Str_caseCompareN(c.a, c.b, c.n);
        EXPECT_EQ(result, c.expected) << '"' << c.a << "\" \"" << c.b << "\" " << c.n;
    }
}

TEST(Strings, AssignAndAppendCopies)
{
    char* text = nullptr;
    EXPECT_STREQ(Str_assignCopy(&text, "one"), "one");
    // Source and target are the same memory, so the copy must be made before the old text is
    // released.
    EXPECT_STREQ(Str_assignCopy(&text, text), "one");  // its own value
    EXPECT_STREQ(Str_appendCopy(&text, " two"), "one two");
    EXPECT_STREQ(Str_appendCopy(&text, ""), "one two");
    EXPECT_STREQ(Str_appendCopy(&text, nullptr), "one two");
    EXPECT_EQ(Str_assignCopy(&text, nullptr), nullptr);
    EXPECT_EQ(text, nullptr);
    // A null target counts as empty text, so appending to it acts like assigning.
    EXPECT_STREQ(Str_appendCopy(&text, "fresh"), "fresh");
    winmem_free(text);
}

TEST(Strings, StripCutsTheEndInPlace)
{
    char text[] = "  word \t\n";
    char* start = Str_strip(text);
    // Leading blanks are skipped by the returned pointer, not moved. For heap text, the original
    // pointer is therefore the one to free.
    EXPECT_EQ(start, text + 2);
    EXPECT_STREQ(start, "word");
    // The blank, tab and line feed at 6 to 8 are each overwritten with zero.
    EXPECT_EQ(std::memcmp(text + 6, "\0\0\0", 3), 0);
    EXPECT_EQ(text[0], ' ');
    char blank[] = " \t\n ";
    EXPECT_STREQ(Str_strip(blank), "");
}

TEST(Base64, EncodesWithPaddingAndNoLineBreaks)
{
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"\xff\xff\xff", "////"},
        {"\xfb\xef\xbe", "++++"},
        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    };
    for (const Case& c : cases) {
        char out[64];
        // The filler makes a missing terminator show up in the string comparison.
        std::memset(out, 'x', sizeof out);
        int n = Base64_encode((const unsigned char*)c.input, (int)std::strlen(c.input), out);
        EXPECT_EQ(n, (int)std::strlen(c.expected)) << c.input;
        EXPECT_STREQ(out, c.expected);
    }
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i)
        bytes[i] = (char)(i * 37);
    // 100 bytes make 34 groups of three, the last one padded, so 34 * 4 = 136 characters plus the
    // terminator. That is longer than the 76 characters at which MIME text is usually broken.
    char out[140];
    int n = Base64_encode((const unsigned char*)bytes.data(), 100, out);
    EXPECT_EQ(n, 136);
    EXPECT_EQ(std::strchr(out, '\n'), nullptr);
    EXPECT_EQ(std::strlen(out), 136u);
}

} // namespace

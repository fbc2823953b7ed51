// The text chain and the string list as the mail client and the libraries
// fill them.
#include "attachentry.h"
#include "mailapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the text chain of a MAILMSG, the string list and the display-line walk by comparing
// lengths, counts and pointers after each step. ChainText joins the used bytes of the linked nodes
// into one string, so a test can compare the whole text without knowing where the blocks split.
// Records are set up with MailMsgInit before text is appended and given back with MailMsgFree. The
// walk tests build their chains through Chain, which sets the block borders itself instead of
// leaving them to the append call.
std::string ChainText(const MAILMSG& msg)
{
    std::string text;
    for (MAILTEXTNODE* n = msg.firstNode; n; n = n->next)
        text.append(n->data, n->used);
    return text;
}

TEST(TextChain, BlocksNeverSplitALineAndStayBelowTheirFill)
{
    MAILMSG msg;
    ASSERT_EQ(MailMsgInit(&msg), 1);
    std::string line(98, 'a'); // 100 bytes with CR LF
    std::string all;
    for (int i = 0; i < 330; ++i) {
        // The return value counts the caller's 98 characters, without the CR LF that the last
        // argument asks for; totalLength does count it.
        ASSERT_EQ(MailMsgAppendText(&msg, line.c_str(), 1), 98);
        all += line + "\r\n";
    }
    // 330 lines of 100 bytes make 33,000 bytes, which must spill into a second block.
    EXPECT_EQ(msg.blockCount, 2);
    EXPECT_EQ(msg.totalLength, 33000u);
    MAILTEXTNODE* first = msg.firstNode;
    ASSERT_TRUE(first && first->next);
    EXPECT_LE(first->used, (DWORD)MAIL_TEXT_FILL);
    EXPECT_EQ(first->used % 100, 0u) << "a line was split between blocks";
    EXPECT_EQ(first->next->prev, first);
    // The text is also zero-terminated right after its used bytes, so a block can be read as a
    // plain C string.
    EXPECT_EQ(std::strlen(first->data), first->used);
    EXPECT_EQ(ChainText(msg), all);
    EXPECT_EQ(MailMsgFree(&msg), 1);
    // A freed record must look empty, with no pointer left to a released node.
    EXPECT_EQ(msg.firstNode, nullptr);
    EXPECT_EQ(msg.blockCount, 0);
    EXPECT_EQ(msg.totalLength, 0u);
}

TEST(TextChain, AppendsCountTheirLineEndAndLongTextsSpanBlocks)
{
    MAILMSG msg;
    ASSERT_EQ(MailMsgInit(&msg), 1);
    EXPECT_EQ(MailMsgAppendText(&msg, "abc", 1), 3);
    EXPECT_EQ(msg.totalLength, 5u);
    // Longer than any block: kept whole, across blocks of its own.
    std::string big(70000, 'z');
    // With 0 as the last argument no line end is added, so the result and the stored text are both
    // exactly 70,000 bytes.
    EXPECT_EQ(MailMsgAppendText(&msg, big.c_str(), 0), 70000);
    EXPECT_EQ(ChainText(msg), "abc\r\n" + big);
    for (MAILTEXTNODE* n = msg.firstNode; n; n = n->next)
        EXPECT_LE(n->used, (DWORD)MAIL_TEXT_FILL);
    MailMsgFree(&msg);
    // A missing record gives -1, which cannot be mistaken for a length.
    EXPECT_EQ(MailMsgAppendText(nullptr, "x", 0), -1);
}

TEST(TextChain, TwoRecordsFilledInTurnKeepTheirOwnText)
{
    // The append cursor belongs to each record, not to the program.
    MAILMSG a, b;
    ASSERT_EQ(MailMsgInit(&a), 1);
    ASSERT_EQ(MailMsgInit(&b), 1);
    MailMsgAppendText(&a, "a1", 1);
    MailMsgAppendText(&b, "b1", 1);
    MailMsgAppendText(&a, "a2", 1);
    MailMsgAppendText(&b, "b2", 1);
    EXPECT_EQ(ChainText(a), "a1\r\na2\r\n");
    EXPECT_EQ(ChainText(b), "b1\r\nb2\r\n");
    MailMsgFree(&a);
    MailMsgFree(&b);
}

TEST(TextChain, FreeReleasesStringsAndAttachmentsFromEitherKindOfBlock)
{
    MAILMSG msg;
    ASSERT_EQ(MailMsgInit(&msg), 1);
    // This string comes from MailStrDup, while the attachment strings below are locked global
    // blocks; one MailMsgFree call has to release both kinds.
    msg.from = MailStrDup("from@example.com");
    // The attachment window hands out locked movable blocks.
    HGLOBAL path = GlobalAlloc(GHND, 16), title = GlobalAlloc(GHND, 16);
    char* p = (char*)GlobalLock(path);
    char* t = (char*)GlobalLock(title);
    std::strcpy(p, "c:\\a.uue");
    std::strcpy(t, "a.txt");
    msg.attachments = GlobalAlloc(GHND, sizeof(ATTACHENTRY));
    ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(msg.attachments);
    // The entry holds the locked pointers, not the handles, so the free has to get from the
    // pointer back to its block. Both blocks are still locked when MailMsgFree runs.
    e->path = p;
    e->title = t;
    GlobalUnlock(msg.attachments);
    msg.attachCount = 1;
    msg.header = GlobalAlloc(GHND, 8);
    msg.receipt = 1;
    EXPECT_EQ(MailMsgFree(&msg), 1);
    EXPECT_EQ(msg.from, nullptr);
    EXPECT_EQ(msg.attachments, nullptr);
    EXPECT_EQ(msg.attachCount, 0);
    EXPECT_EQ(msg.header, nullptr);
    EXPECT_EQ(msg.receipt, 0);
    // GlobalFlags reports an invalid handle just when the block is really gone, which shows that
    // the lock did not keep it alive.
    EXPECT_EQ(GlobalFlags(path), GMEM_INVALID_HANDLE);
    EXPECT_EQ(MailMsgFree(nullptr), 0);
}

TEST(StringList, BlocksGrowForLongStringsAndStringsStayPut)
{
    STRLIST list;
    // A block size of 0 selects the default size.
    ASSERT_EQ(StrListInit(&list, 0), 1);
    EXPECT_EQ(list.blockSize, (DWORD)STRLIST_DEFAULT_BLOCK);
    EXPECT_EQ(list.state, STRLIST_READY);
    const char first[] = "first line\r\n";
    ASSERT_EQ(StrListAppend(&list, first), 1);
    EXPECT_STREQ(first, "first line\r\n") << "the caller's text stays as it was";
    // The pointer is kept to compare it again after the list has grown. The stored copy has lost
    // its CR LF.
    const char* kept = StrListGet(&list, 0);
    EXPECT_STREQ(kept, "first line");
    std::string big(20000, 'b');
    std::string copy = big;
    ASSERT_EQ(StrListAppend(&list, &copy[0]), 1);
    EXPECT_EQ(list.blocks, 2);
    // 20,000 characters and the terminating zero need 20,001 bytes, and the raised block size
    // stays in force for later blocks.
    EXPECT_EQ(list.blockSize, 20001u);
    std::string small = "after";
    ASSERT_EQ(StrListAppend(&list, &small[0]), 1);
    // The long string fills its block to the last byte, so even a short string needs a third one.
    EXPECT_EQ(list.blocks, 3);
    EXPECT_EQ(list.blockSize, 20001u);
    // Three strings are stored by now, so the first string of the loop below, n0, gets index 3.
    int before = list.count;
    EXPECT_EQ(list.indexCapacity, (DWORD)STRLIST_INDEX_STEP);
    // 1,024 bytes of 4-byte slots hold 256 strings: the 257th grows the index.
    for (int i = 0; list.count < 256; ++i) {
        std::string s = "n" + std::to_string(i);
        ASSERT_EQ(StrListAppend(&list, s.c_str()), 1);
    }
    EXPECT_EQ(list.indexCapacity, (DWORD)STRLIST_INDEX_STEP);
    ASSERT_EQ(StrListAppend(&list, "257th"), 1);
    EXPECT_EQ(list.indexCapacity, 2u * STRLIST_INDEX_STEP);
    EXPECT_EQ(StrListGet(&list, 0), kept) << "strings never move";
    EXPECT_STREQ(StrListGet(&list, 1), big.c_str());
    EXPECT_STREQ(StrListGet(&list, 2), "after");
    EXPECT_STREQ(StrListGet(&list, before), "n0");
    // Valid indexes run from 0 to count - 1; both neighbours of that range give null.
    EXPECT_EQ(StrListGet(&list, list.count), nullptr);
    EXPECT_EQ(StrListGet(&list, -1), nullptr);
    EXPECT_EQ(StrListCount(&list), list.count);
    EXPECT_EQ(StrListFree(&list), 1);
    EXPECT_EQ(list.state, STRLIST_FREED);
    EXPECT_EQ(list.count, 0);
    // Freeing a list twice is allowed and reports success again, but a freed list takes no more
    // strings.
    EXPECT_EQ(StrListFree(&list), 1);
    char late[] = "late";
    EXPECT_EQ(StrListAppend(&list, late), 0);
}

// A chain of the given block texts.
struct Chain {
    // The first text goes into the node that MailMsgInit made. Each further text takes the first
    // node of a temporary record and links it at the end, so the block borders fall exactly
    // between the given texts. A text must fit into one node together with its zero.
    explicit Chain(const std::vector<std::string>& blocks)
    {
        MailMsgInit(&msg);
        for (size_t i = 0; i < blocks.size(); ++i) {
            MAILTEXTNODE* n = i == 0 ? msg.firstNode : nullptr;
            if (!n) {
                MAILMSG extra;
                // The temporary record is not freed, because its node now belongs to msg and is
                // released with it.
                MailMsgInit(&extra);
                n = extra.firstNode;
                MAILTEXTNODE* last = msg.firstNode;
                while (last->next)
                    last = last->next;
                last->next = n;
                n->prev = last;
                ++msg.blockCount;
            }
            // The zero is copied too, since the walk stops at a zero as well as at the used
            // length; used leaves it out.
            std::memcpy(n->data, blocks[i].c_str(), blocks[i].size() + 1);
            n->used = (DWORD)blocks[i].size();
        }
    }
    ~Chain() { MailMsgFree(&msg); }
    MAILMSG msg;
};

TEST(TextSteps, DisplayLinesBreakAfterTheLastBlankOrBeforeTheCharacterThatReachesTheWidth)
{
    Chain words({"abc def ghi"});
    char* pos = words.msg.firstNode->data;
    MAILTEXTNODE* node = words.msg.firstNode;
    // The h of ghi is the tenth column and reaches the width. The walk then goes back to the
    // position after the last blank, so 10 characters taken become 8.
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 8);
    EXPECT_STREQ(pos, "ghi") << "after the second blank";

    Chain word({std::string(25, 'w') + "\r\nnext"});
    pos = word.msg.firstNode->data;
    node = word.msg.firstNode;
    // Without a blank to break at, the tenth letter moves to the next line, which leaves 9 for
    // this one. Two such lines leave 25 - 18 = 7 letters.
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 9);
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 9);
    EXPECT_EQ(TextLineLength(pos), 7);
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 9) << "seven letters, then CR LF";
    EXPECT_STREQ(pos, "next");
    // At the end of the text the walk stays at the start of the last line.
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 0);
    EXPECT_STREQ(pos, "next");
    // Back over the CR LF and the long word: three display lines up.
    EXPECT_EQ(TextStepLines(&pos, -1, &node, 10), 9);
    EXPECT_EQ(pos, word.msg.firstNode->data + 18);
    EXPECT_EQ(TextStepLines(&pos, -2, &node, 10), 18);
    EXPECT_EQ(pos, word.msg.firstNode->data);
    EXPECT_EQ(TextStepLines(&pos, -1, &node, 10), 0) << "the start of the first block";

    // A tab counts eight columns and is a place to break; the end of a
    // block ends a line; back over a logical line of two display lines.
    Chain blocks({"x\tab\n", "second"});
    pos = blocks.msg.firstNode->data;
    node = blocks.msg.firstNode;
    // The x and the tab fill 9 columns, and the a reaches the tenth. The break falls after the
    // tab, so 2 characters are taken.
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 2);
    EXPECT_STREQ(pos, "ab\n");
    EXPECT_EQ(TextStepLines(&pos, 1, &node, 10), 3);
    EXPECT_EQ(node, blocks.msg.firstNode->next);
    EXPECT_STREQ(pos, "second");
    // The logical line has 1 + 8 + 2 = 11 columns and thus two display lines. The walk goes back 6
    // characters with the LF, then forward over 2 to the second display line, which would give 4
    // if the LF were not the one ending it: passed are LF, b and a, 3 in all.
    EXPECT_EQ(TextStepLines(&pos, -1, &node, 10), 3);
    EXPECT_EQ(node, blocks.msg.firstNode);
    EXPECT_STREQ(pos, "ab\n");
}

TEST(TextSteps, SmallHelpers)
{
    char text[] = "name \t  ";
    // Trimming stops at the first character from the end that is not a space, so the tab protects
    // the space before it.
    TrimTrailingBlanks(text);
    EXPECT_STREQ(text, "name \t");
    EXPECT_EQ(CountChar("<a> <b", '<'), 2);
    EXPECT_EQ(CountChar(nullptr, '<'), -1);
    EXPECT_EQ(TextLineLength("line\rrest"), 4);
    // The length is capped at 32,766 even when the line goes on.
    EXPECT_EQ(TextLineLength(std::string(40000, 'x').c_str()), 32766);
    char* block = (char*)FarAllocZero(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[99], 0);
    FarFree(block);
    FarFree(nullptr);
}

} // namespace

// The compose window's and the address book's rules without windows:
// reply fields, the included message, address joining, the address file.
#include "addrbook.h"
#include "compose.h"
#include "faultio.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ComposeRules, ReplySubject)
{
    // The prefix counts only with its colon and in either case: "re: lunch" and "RE:x" stay as
    // they are, while "Re" and "Rex" still get "Re: " in front. A null subject is treated like an
    // empty one.
    struct Case { const char* subject; const char* want; } cases[] = {
        {nullptr, "Re:"}, {"", "Re:"}, {"re: lunch", "re: lunch"}, {"RE:x", "RE:x"},
        {"Lunch", "Re: Lunch"}, {"Re", "Re: Re"}, {"Rex", "Re: Rex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailReplySubject(c.subject), c.want) << (c.subject ? c.subject : "(null)");
}

TEST(ComposeRules, FieldsOfEachMethod)
{
    // The strings are literals behind a cast, so this record must not be handed to MailMsgFree or
    // to code that writes into its fields.
    MAILMSG src{};
    src.from = (char*)"ann@x.org";
    src.replyTo = (char*)"list@x.org";
    src.to = (char*)"bob@y.org, cy@z.org";
    src.cc = (char*)"dee@w.org";
    src.subject = (char*)"Lunch";
    struct Case {
        int method; const char* to; const char* cc; const char* subject; bool body; bool files;
    } cases[] = {
        {COMPOSE_NEW, "", "", "", false, false},
        {COMPOSE_REPLY, "list@x.org", "", "Re: Lunch", false, false},
        {COMPOSE_REPLY_ALL, "list@x.org, bob@y.org, cy@z.org", "dee@w.org", "Re: Lunch", false, false},
        {COMPOSE_REPLY_QUOTE, "list@x.org", "", "Re: Lunch", true, false},
        {COMPOSE_REPLY_ALL_QUOTE, "list@x.org, bob@y.org, cy@z.org", "dee@w.org", "Re: Lunch", true, false},
        {COMPOSE_FORWARD, "", "", "Lunch", true, true},
    };
    // Each case gets a fresh ComposeFields, so nothing carries over from the case before. canSend
    // holds even for a new message and a forward, whose To is empty: it does not mean that there
    // is a recipient.
    for (const Case& c : cases) {
        ComposeFields f;
        MailComposeFields(c.method, &src, &f);
        EXPECT_EQ(f.to, c.to) << c.method;
        EXPECT_EQ(f.cc, c.cc) << c.method;
        EXPECT_EQ(f.subject, c.subject) << c.method;
        EXPECT_EQ(f.includeBody, c.body) << c.method;
        EXPECT_EQ(f.takeAttachments, c.files) << c.method;
        EXPECT_TRUE(f.canSend) << c.method;
    }

    // Without Reply-To the reply goes to From; with neither Send is off.
    src.replyTo = nullptr;
    ComposeFields f;
    MailComposeFields(COMPOSE_REPLY, &src, &f);
    EXPECT_EQ(f.to, "ann@x.org");
    // An empty From counts as a missing one. Reply to all still lists the original recipients, but
    // canSend goes off because the sender cannot be reached.
    src.from = (char*)"";
    MailComposeFields(COMPOSE_REPLY_ALL, &src, &f);
    EXPECT_FALSE(f.canSend);
    EXPECT_EQ(f.to, "bob@y.org, cy@z.org");
    MailComposeFields(COMPOSE_REPLY, nullptr, &f);
    EXPECT_EQ(f.to, "");
}

TEST(ComposeRules, WrapColumnsAndAngles)
{
    // Columns from 32 to 80 give one more than themselves, so 72 becomes 73. The two values below
    // 32, 20 and 31, give 81, the same as for 80.
    struct { int column, want; } wraps[] = {{20, 81}, {31, 81}, {80, 81}, {32, 33}, {72, 73}};
    for (auto& w : wraps)
        EXPECT_EQ(MailComposeWrapColumns(w.column), w.want) << w.column;

    // Several pairs in one field are fine; an opening angle without its closing one fails, and so
    // does the reverse. Null and empty fields pass, so an unused Cc or Bcc raises no complaint.
    struct { const char* field; bool balanced; } angles[] = {
        {"", true}, {nullptr, true}, {"Ann <a@x>, <b@y>", true}, {"Ann <a@x", false}, {"a@x>", false},
    };
    for (auto& a : angles)
        EXPECT_EQ(MailAnglesBalanced(a.field), a.balanced) << (a.field ? a.field : "(null)");
}

TEST(ComposeRules, FieldOrderAndFind)
{
    // The order is To, Subject, Cc, Bcc, body. 0 means that there is no field further on, at To
    // going up and at the body going down.
    struct { int id; bool up; int want; } moves[] = {
        {IDC_COMPOSE_TO, false, IDC_COMPOSE_SUBJECT}, {IDC_COMPOSE_SUBJECT, false, IDC_COMPOSE_CC},
        {IDC_COMPOSE_CC, true, IDC_COMPOSE_SUBJECT}, {IDC_COMPOSE_BCC, false, IDC_COMPOSE_BODY},
        {IDC_COMPOSE_BODY, true, IDC_COMPOSE_BCC}, {IDC_COMPOSE_TO, true, 0}, {IDC_COMPOSE_BODY, false, 0},
    };
    for (auto& m : moves)
        EXPECT_EQ(MailComposeNextField(m.id, m.up), m.want) << m.id << (m.up ? " up" : " down");

    // The search respects case: in the first text it passes "Dear" at 0 and finds "dear" at 10. A
    // start at or past the end, an empty text and an empty search string all give -1.
    struct { const char* text; int from; const char* find; int want; } finds[] = {
        {"Dear Ann, dear Bob", 0, "dear", 10}, {"Dear Ann, dear Bob", 11, "dear", -1},
        {"abc", 0, "ABC", -1}, {"abc", 3, "c", -1}, {"abc", 9, "a", -1}, {"", 0, "a", -1}, {"abc", 0, "", -1},
    };
    for (auto& f : finds)
        EXPECT_EQ(MailComposeFindText(f.text, f.from, f.find), f.want) << f.text << " @" << f.from << " " << f.find;
}

// A record whose chain holds the given blocks.
struct Chain {
    // The order of these members matters: nodes takes its size from texts, which must already have
    // received the blocks. The nodes point into the strings and at each other and msg points at
    // the first node, so a copied Chain would still refer to the one it was copied from.
    std::vector<std::string> texts;
    std::vector<MAILTEXTNODE> nodes;
    MAILMSG msg{};
    explicit Chain(std::vector<std::string> blocks) : texts(std::move(blocks)), nodes(texts.size())
    {
        for (size_t i = 0; i < texts.size(); i++) {
            nodes[i].data = &texts[i][0];
            // used counts the text without a terminator, and totalLength is the sum of these
            // counts.
            nodes[i].used = (DWORD)texts[i].size();
            nodes[i].prev = i ? &nodes[i - 1] : nullptr;
            nodes[i].next = i + 1 < texts.size() ? &nodes[i + 1] : nullptr;
            msg.totalLength += nodes[i].used;
        }
        msg.blockCount = (int)texts.size();
        msg.firstNode = texts.empty() ? nullptr : &nodes[0];
    }
};

TEST(ComposeRules, IncludedMessage)
{
    const std::string begin = "\r\n<---- Begin Included Message ---->\r\n";
    const std::string end = "\r\n<---- End Included Message ---->\r\n";
    // Starts as true, so that the check for false below proves that the function sets it for a
    // message that fits.
    bool cut = true;
    Chain small({"Hello\r\n", "there\r\n"});
    EXPECT_EQ(MailBuildIncludedMessage("From: ann@x.org", &small.msg, &cut),
              begin + "From: ann@x.org\r\n\r\nHello\r\nthere\r\n" + end);
    EXPECT_FALSE(cut);
    EXPECT_EQ(MailBuildIncludedMessage(nullptr, &small.msg, &cut), begin + "Hello\r\nthere\r\n" + end);

    // Too long: whole blocks while they fit, then the whole lines of the
    // next that fit (or as much of a line that has no end there), then the
    // end marker.
    const size_t room = COMPOSE_INCLUDE_MAX - begin.size() - end.size();
    std::string lines;
    while (lines.size() < 10000)
        lines += "line " + std::to_string(lines.size()) + "\r\n";
    // Searches backwards from the last position that fits and keeps the line end it finds. If 10
    // characters were left, the search would start at 9, find the line end at 7 and keep 8
    // characters, one whole line.
    const std::string fitting = lines.substr(0, lines.rfind('\n', room - 30000 - 1) + 1);
    const struct {
        const char* name;
        std::string fourth;      // the block that no longer fits whole
        std::string taken;       // what of it the reply holds
    } cases[] = {
        {"lines", lines, fitting},
        {"one long line", std::string(10000, 'd'), std::string(room - 30000, 'd')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The short last block must not turn up in the result: taking stops at the block that was
        // cut, even if a later one would fit into what is left.
        Chain big({std::string(10000, 'a'), std::string(10000, 'b'), std::string(10000, 'c'), c.fourth, "e\r\n"});
        std::string text = MailBuildIncludedMessage(nullptr, &big.msg, &cut);
        EXPECT_TRUE(cut);
        EXPECT_EQ(text, begin + big.texts[0] + big.texts[1] + big.texts[2] + c.taken + end);
        EXPECT_LE(text.size(), (size_t)COMPOSE_INCLUDE_MAX);
    }

    // A header that leaves no room takes no block, and nothing overruns.
    std::string header(COMPOSE_INCLUDE_MAX, 'h');
    std::string text = MailBuildIncludedMessage(header.c_str(), &small.msg, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(text.find("Hello"), std::string::npos);
}

TEST(ComposeRules, JoinAddresses)
{
    STRLIST list;
    ASSERT_TRUE(StrListInit(&list, 1024));
    StrListAppend(&list, "a@x.org");
    StrListAppend(&list, "b@y.org");
    std::string insert;
    // 0 means that every address found room. The string to insert is replaced by each call, and it
    // brings its own leading ", " only when the field already holds more than blanks, tabs and
    // line breaks.
    EXPECT_EQ(MailJoinAddresses("", &list, &insert), 0);
    EXPECT_EQ(insert, "a@x.org, b@y.org");
    EXPECT_EQ(MailJoinAddresses(" \t\r\n", &list, &insert), 0);
    EXPECT_EQ(insert, "a@x.org, b@y.org");
    EXPECT_EQ(MailJoinAddresses("c@z.org", &list, &insert), 0);
    EXPECT_EQ(insert, ", a@x.org, b@y.org");

    // A field already at its limit gives a different result, 1244, from one that has room for only
    // some or none of the addresses, 1248.
    EXPECT_EQ(MailJoinAddresses(std::string(COMPOSE_FIELD_MAX, 'x'), &list, &insert), 1244);
    EXPECT_EQ(insert, "");
    // Each entry needs its length + 2 and must leave more than 1 character.
    std::string nearFull(COMPOSE_FIELD_MAX - 12, 'x');
    EXPECT_EQ(MailJoinAddresses(nearFull, &list, &insert), 1248);
    EXPECT_EQ(insert, ", a@x.org");
    EXPECT_EQ(MailJoinAddresses(nearFull + "xx", &list, &insert), 1248);
    EXPECT_EQ(insert, "");
    StrListFree(&list);
}

TEST(AddressBookRules, ReadingTheFile)
{
    // In a row a tab divides name and address, so tabs inside a name are turned into blanks. Empty
    // lines give no row, a bare LF ends a line too, and the last line needs no end.
    struct Case { const char* text; std::vector<std::string> rows; } cases[] = {
        // Blanks inside stay, one per blank; before ':' and at the end they go.
        {"  John   Smith :  jo@x.org \r\n", {"  John   Smith\t  jo@x.org"}},
        {"a:b\r\n\r\nc\t\td:e\nf:g", {"a\tb", "c  d\te", "f\tg"}},
        // Only the first ':' separates; the address keeps its own.
        {"Web: http://x.org:80/\r\n", {"Web\t http://x.org:80/"}},
        {"   \r\n\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressBookParse(c.text, std::strlen(c.text)), c.rows) << c.text;

    // A line over the entry size is kept whole: a save must not shorten it.
    std::string longLine = "n:" + std::string(300, 'a') + "\r\nnext:x\r\n";
    auto rows = AddressBookParse(longLine.data(), longLine.size());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "n\t" + std::string(300, 'a'));
    EXPECT_EQ(rows[1], "next\tx");
}

TEST(AddressBookRules, SavingAndRoundTrip)
{
    EXPECT_EQ(AddressBookFormat({}), "");
    EXPECT_EQ(AddressBookFormat({"Ann\ta@x.org", "Bob\tb@y.org"}), "Ann:a@x.org\r\nBob:b@y.org\r\n");
    const char file[] = "  John   Smith:  jo@x.org\r\nWeb: http://x.org:80/\r\n";
    // The round trip gives back the same bytes only because this text has no blanks before ':' or
    // at a line's end, which reading would drop.
    EXPECT_EQ(AddressBookFormat(AddressBookParse(file, std::strlen(file))), file);
}

TEST(AddressBookRules, OrderAndRows)
{
    // Case is ignored and only the length of the shorter name is compared, so "Jo" equals "john"
    // and a typed beginning can match a whole row. An empty name is the exception: it sorts before
    // the others instead of matching them.
    struct { const char* a; const char* b; int sign; } cases[] = {
        {"", "a", -1}, {"a", "", 1}, {"", "", 0}, {"abc", "ABCD", 0}, {"Jo", "john\tj@x", 0},
        {"b", "A", 1}, {"ann", "bob", -1},
    };
    for (auto& c : cases) {
        int r = AddressBookCompare(c.a, c.b);
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 first.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }

    EXPECT_EQ(AddressBookMakeRow("Ann  ", "a@x.org"), "Ann\ta@x.org");
    std::string name, address;
    AddressBookSplitRow("Ann \ta@x.org", &name, &address);
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(address, "a@x.org");
    // Without a tab the whole row is the name, and the address left from the previous call is
    // cleared.
    AddressBookSplitRow("lonely", &name, &address);
    EXPECT_EQ(name, "lonely");
    EXPECT_EQ(address, "");
}

TEST(AddressBookRules, FileReadAndWrite)
{
    std::string dir = qortest::FreshDir("addrbook");
    std::vector<std::string> rows;
    bool writable = false;

    // A missing book is made empty; a missing directory is a failure.
    ASSERT_EQ(AddressBookReadFile(dir + "NEW.TXT", &rows, &writable), 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(writable);
    EXPECT_EQ(qortest::ReadFile(dir + "NEW.TXT"), "");
    EXPECT_EQ(AddressBookReadFile(dir + "NONE\\BOOK.TXT", &rows, &writable), 0);

    std::string book = dir + "BOOK.TXT";
    ASSERT_EQ(AddressBookWriteFile(book, {"Ann\ta@x.org", "Bob\tb@y.org"}), 1);
    EXPECT_EQ(qortest::ReadFile(book), "Ann:a@x.org\r\nBob:b@y.org\r\n");
    ASSERT_EQ(AddressBookReadFile(book, &rows, &writable), 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"Ann\ta@x.org", "Bob\tb@y.org"}));

    // A save that fails halfway leaves the old book as it was.
    {
        // The injected failure lives only as long as this block, so the checks of the old book run
        // without it.
        storetest::FaultIo faults;
        faults.Arm(storetest::FaultIo::WriteHalf, 1, true);
        EXPECT_EQ(AddressBookWriteFile(book, {"Cy\tc@z.org"}), 0);
    }
    EXPECT_EQ(qortest::ReadFile(book), "Ann:a@x.org\r\nBob:b@y.org\r\n");
    EXPECT_EQ(GetFileAttributesA((book + ".$$$").c_str()), INVALID_FILE_ATTRIBUTES);

    // A read-only book is read but may not be changed.
    ASSERT_TRUE(SetFileAttributesA(book.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(AddressBookReadFile(book, &rows, &writable), 1);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(writable);
    // Windows does not delete a read-only file, so the attribute would get in the way when the
    // directory is cleared.
    SetFileAttributesA(book.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace

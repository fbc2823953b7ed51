// Header fields, encoded words, dates, addresses and line ends of the mail
// libraries, without a server.
#include "mailtest.h"
#include "mailtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mail;

// Feeds tables of header text, dates, address lists and body text to the mail library's text
// functions and compares the results with exact values. Several tests loop over a local Case table
// and print the input on a mismatch, so a new case is one more row. The tests share no state. The
// helper FixedLocal stands in for the machine's time zone, so that listing lines come out the same
// everywhere.
TEST(MailText, EncodedWordsBecomeCodePage1252)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"=?iso-8859-1?q?J=F6rg_M=FCller?=", "J\xF6rg M\xFCller"},
        {"=?UTF-8?B?w6lsw6h2ZQ==?=", "\xE9l\xE8ve"},
        {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},           // blanks between words vanish
        {"=?utf-8?q?a?= b", "a b"},
        {"x =?utf-8?q?y?=", "x y"},
        {"=?utf-8?q?=E2=82=AC_=D0=96?=", "\x80 ?"},      // the euro exists in 1252, Zhe does not
        {"=?windows-1252?q?=93quoted=94?=", "\x93quoted\x94"},
        {"=?x-unknown?q?abc?=", "=?x-unknown?q?abc?="},  // unknown charset: as written
        {"=?utf-8?q?abc", "=?utf-8?q?abc"},
        {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
        {"=?utf-8?q?a=0Ab?=", "a b"},                    // no line break gets in
        {"plain text", "plain text"},
    };
    // In a q word the underscore means a blank and =F6 is one byte of the named charset. The
    // result is in code page 1252, so the two UTF-8 bytes of an accented letter shrink to one. A
    // word that cannot be decoded comes back unchanged rather than empty.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeWords(c.in), c.out) << c.in;
}

TEST(MailText, DatesOfEveryFormWrittenBecomeUtc)
{
    // 1996-01-01 10:00:00 UTC in seconds since 1601.
    const int64_t base = 11644473600LL + 820490400LL;
    // The offset is the distance in seconds from base. Most rows name the same instant in another
    // form, so it is 0: 11:00 at +0100 and 05:00 at -0500 are both 10:00 UTC. A missing zone
    // counts as UTC. The 2046 row is 50 years later, 18,263 days with 13 leap days, or
    // 1,577,923,200 seconds.
    struct Case {
        const char* text;
        int64_t offset;
    } good[] = {
        {"Mon, 01 Jan 1996 10:00:00 GMT", 0},
        {"Mon, 01 Jan 1996 11:00:00 +0100", 0},
        {"Mon, 01 Jan 1996 05:00:00 -0500", 0},
        {"Mon, 01 Jan 1996 05:00:00 EST", 0},
        {"1 Jan 96 10:00 +0000", 0},
        {"Mon, 01 Jan 1996 10:00:00", 0},
        {"Mon Jan  1 10:00:00 1996", 0},
        {"01-Jan-1996 10:00:00 +0000", 0},
        {"Mon, 01 Jan 1996 10:00:00 +0000 (UTC)", 0},
        {"Mon, 01 Jan 1996 10:00:00 A", 0},
        {"01 Jan 1996 11:00+0100", 0},
        {"Tue, 02 Jan 1996 10:00:00 +0000", 86400},
        {"Mon, 01 Jan 2046 10:00:00 +0000", 1577923200LL},
    };
    for (const Case& c : good) {
        int64_t t = 0;
        ASSERT_TRUE(ParseDate(c.text, &t)) << c.text;
        EXPECT_EQ(t, base + c.offset) << c.text;
    }
    int64_t t;
    ASSERT_TRUE(ParseDate("Thu, 04 Jan 46 08:05 PST", &t));
    // Both sides of the two-digit year limit must parse, here also without seconds and zone.
    EXPECT_TRUE(ParseDate("04 Jan 49 08:05", &t) && ParseDate("04 Jan 50 08:05", &t));
    // Being shaped like a date is not enough: 1995 has no 29 February, an hour of 25 is out of
    // range, a date without a time is refused, and so is a zone offset of +9999.
    const char* bad[] = {"", "yesterday afternoon", "32 Jan 1996 10:00:00", "29 Feb 1995 10:00:00",
                         "01 Foo 1996 10:00:00", "01 Jan 1996 25:00:00", "45 Foo 19999 99:99", "01 Jan 1996",
                         "01 Jan 1996 10:00:00 +9999"};
    for (const char* text : bad)
        EXPECT_FALSE(ParseDate(text, &t)) << text;
}

// Two-digit years up to 49 belong to 2000 and those from 50 to 1900, so 49 must give the same
// instant as 2049 and 50 the same as 1950.
TEST(MailText, TwoDigitYearsFollowTheFiftyRule)
{
    int64_t a, b, c;
    ASSERT_TRUE(ParseDate("01 Jan 49 00:00 +0000", &a));
    ASSERT_TRUE(ParseDate("01 Jan 2049 00:00 +0000", &b));
    ASSERT_TRUE(ParseDate("01 Jan 1950 00:00 +0000", &c));
    EXPECT_EQ(a, b);
    int64_t d;
    ASSERT_TRUE(ParseDate("01 Jan 50 00:00 +0000", &d));
    EXPECT_EQ(d, c);
}

// Takes seconds since 1601, the epoch FILETIME uses too, so no shift of epoch is needed, just an
// hour added and a scaling to units of 100 nanoseconds. 10:00 UTC therefore shows as 11:00 in the
// listing.
bool FixedLocal(int64_t utc, SYSTEMTIME* local)
{
    // UTC+1, enough to see that the listing shows local time.
    ULONGLONG ticks = (ULONGLONG)(utc + 3600) * 10000000ULL;
    // FILETIME holds the 64-bit count as two halves, the low one first.
    FILETIME ft = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    return FileTimeToSystemTime(&ft, local);
}

// A listing line is status, sender, local date, size and subject, joined by tabs. A tab or a
// folded line inside a value becomes a single blank, because a stray tab would shift the fields
// after it.
TEST(MailText, ListingLinesHaveFiveFieldsNoneEmpty)
{
    // The status letter comes from the Status field: none gives N, RO gives R and O alone gives U.
    // When Date cannot be parsed, the time after the semicolon in Received is used, so 09:09:09
    // +0000 is listed as 10:09:09. Missing or empty values become (none).
    struct Case {
        const char* header;
        const char* line;
    } cases[] = {
        {"From: Alice <a@x>\r\nSubject: Lunch\r\nDate: Mon, 01 Jan 1996 10:00:00 GMT\r\n\r\n",
         "N\tAlice <a@x>\t01/01/96 11:00:00\t123\tLunch"},
        {"Subject: No sender\r\nDate: Mon, 01 Jan 1996 10:00:00 GMT\r\n",
         "N\t(none)\t01/01/96 11:00:00\t123\tNo sender"},
        {"From: b@x\r\nSubject: Tab\there\r\n", "N\tb@x\t(none)\t123\tTab here"},
        {"From: b@x\r\nSubject: Folded\r\n\tover two\r\nStatus: RO\r\n", "R\tb@x\t(none)\t123\tFolded over two"},
        {"From: c@x\r\nSubject: \r\nStatus: O\r\n", "U\tc@x\t(none)\t123\t(none)"},
        {"Received: from a by b; Sun, 07 Jan 1996 09:09:09 +0000\r\nFrom: d@x\r\nDate: yesterday\r\n",
         "N\td@x\t01/07/96 10:09:09\t123\t(none)"},
        {"From: =?iso-8859-1?q?J=F6rg?= <j@x>\r\nSubject: =?utf-8?B?R3LDvMOfZQ==?=\r\n",
         "N\tJ\xF6rg <j@x>\t(none)\t123\tGr\xFC\xDF" "e"},
        {"", "N\t(none)\t(none)\t123\t(none)"},
    };
    for (const Case& c : cases) {
        std::string line = ListingLine(c.header, 123, FixedLocal);
        EXPECT_EQ(line, c.line) << c.header;
        std::vector<std::string> f = mailtest::SplitTabs(line);
        // The count is asserted before the fields are looked at, since one field too many or too
        // few means a tab got in or was lost.
        ASSERT_EQ(f.size(), 5u) << line;
        for (const std::string& field : f) {
            EXPECT_FALSE(field.empty()) << line;
            EXPECT_EQ(field.find_first_of("\r\n"), std::string::npos) << line;
        }
    }
    std::string longSubject = "Subject: " + std::string(400, 's') + "\r\n";
    // A 400-character subject is shortened so that the whole line, not just the subject, stays
    // under 256 characters.
    EXPECT_LT(ListingLine(longSubject, 1, FixedLocal).size(), 256u);
}

TEST(MailText, AddressListsSplitAtCommasAndLineBreaks)
{
    // Display names, quoted names and comments in parentheses are dropped, leaving the bare
    // address. The comma inside the quotes of "Doe, John" does not split the entry, and empty
    // entries between commas are skipped. A list with no address in it, such as an empty group,
    // succeeds with nothing found.
    struct Case {
        const char* list;
        std::vector<std::string> addresses;
    } good[] = {
        {"a@b", {"a@b"}},
        {"Alice <a@b>, \"Doe, John\" <j@x>", {"a@b", "j@x"}},
        {"a@b\r\nc@d\ne@f", {"a@b", "c@d", "e@f"}},
        {"a@b,,  ,c@d", {"a@b", "c@d"}},
        {"x@y (the boss)", {"x@y"}},
        {"undisclosed-recipients:;", {}},
        {"", {}},
    };
    for (const Case& c : good) {
        std::vector<std::string> out;
        EXPECT_TRUE(SplitAddresses(c.list, out, nullptr)) << c.list;
        EXPECT_EQ(out, c.addresses) << c.list;
    }
    // A line break separates entries between addresses but is refused inside angle brackets, where
    // it would carry a second command line into the address. Unbalanced brackets, an open quote
    // and blanks within an address fail as well.
    const char* bad[] = {"Name <a@b\r\nRCPT TO:<x@y>>", "john doe", "<a@b", "a@b>", "Name <a b@c>",
                         "\"unclosed <a@b>"};
    for (const char* list : bad) {
        std::vector<std::string> out;
        std::string item;
        EXPECT_FALSE(SplitAddresses(list, out, &item)) << list;
        // On failure the third argument receives the text of the entry at fault, for a message to
        // the user; callers that do not need it pass null, as above.
        EXPECT_FALSE(item.empty()) << list;
    }
    EXPECT_TRUE(PlainAddress("a@b.c"));
    EXPECT_FALSE(PlainAddress("a@b\r\nRCPT TO:<c@d>"));
    // The length of 5 keeps the zero byte and the c in the string. Without it the string would end
    // at a@b and the test would miss its point.
    EXPECT_FALSE(PlainAddress(std::string("a@b\0c", 5)));
    EXPECT_FALSE(PlainAddress(""));
}

TEST(MailText, LineEndsBecomeCrLfAndDotsAreStuffed)
{
    // CR LF, a lone CR and a lone LF each make one line end, and so does CR CR LF. Two CRs with no
    // LF after them make two.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\r\r\nb", "a\r\nb"}, {"a\nb", "a\r\nb"},     {"a\rb", "a\r\nb"},
        {"a\r\n", "a\r\n"},     {"\r\r", "\r\n\r\n"},   {"x\r\n\r\ny", "x\r\n\r\ny"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendCrLf(out, c.in, std::strlen(c.in));
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out;
    // The flag says whether the next byte begins a line. It starts as true because the first dot
    // of a text needs doubling too, and the function updates it.
    bool start = true;
    const char text[] = ".a\r\n.\r\nb.c\r\n..\r\n";
    // The first 5 bytes end just after the dot that begins the second line; the other 11 start
    // with its CR LF. A line start remembered wrongly would show as a missing or extra dot.
    AppendDotStuffed(out, text, 5, start); // split inside the text: the state carries over
    AppendDotStuffed(out, text + 5, sizeof text - 6, start);
    EXPECT_EQ(out, "..a\r\n..\r\nb.c\r\n...\r\n");
    EXPECT_TRUE(start);
}

TEST(MailText, HeaderEndFindsAMissingSeparator)
{
    // A line that is neither a field nor a continuation ends the header and is itself the first
    // body text. From then on even a line shaped like a field is body.
    HeaderEnd a;
    EXPECT_EQ(a.Next("From: x"), HeaderEnd::Header);
    EXPECT_EQ(a.Next("\tcontinued"), HeaderEnd::Header);
    EXPECT_EQ(a.Next("This is body text."), HeaderEnd::MissingSeparator);
    EXPECT_EQ(a.Next("From: not a header now"), HeaderEnd::Body);
    HeaderEnd b;
    // A continuation needs a field before it, so a first line that begins with a blank cannot be
    // one.
    EXPECT_EQ(b.Next(" leading blank"), HeaderEnd::MissingSeparator);
    HeaderEnd mbox;
    // The From line of a mailbox file has no colon and passes just as the first line; the same
    // beginning further down ends the header.
    EXPECT_EQ(mbox.Next("From MAILER-DAEMON Fri Apr 06 16:46:09 2001"), HeaderEnd::Header);
    EXPECT_EQ(mbox.Next("Received: from a by b"), HeaderEnd::Header);
    EXPECT_EQ(mbox.Next("From here on body"), HeaderEnd::MissingSeparator);
    HeaderEnd c;
    EXPECT_EQ(c.Next("Subject: s"), HeaderEnd::Header);
    // The first empty line is the separator and belongs to neither part, while the second one is
    // already body text.
    EXPECT_EQ(c.Next(""), HeaderEnd::Separator);
    EXPECT_EQ(c.Next(""), HeaderEnd::Body);
}

} // namespace

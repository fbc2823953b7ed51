// The host book in QORWIN.INI and the rules of its fields, in this test
// program's build (FTP or Telnet).
#include "hostbook.h"
#include "hostbookrecord.h"
#include "hostbookres.h"
#include "hostbook_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The section of QORWIN.INI that holds the keys NoOfEntrys and Host1 to Host1024.
const std::string kSection = std::string(HOSTBOOK_APPLICATION) + "Hosts";

using hbtest::MakeEntry;

// Walks the book and collects the entry numbers. The position is kept behind HostBookGetEntry: -1
// starts a walk, 0 asks for the next entry, and a result of 0 ends it. A positive number reads
// that entry directly.
std::vector<int> enumerate()
{
    std::vector<int> numbers;
    HostBookEntry e;
    for (int n = HostBookGetEntry(nullptr, -1, &e); n; n = HostBookGetEntry(nullptr, 0, &e))
        numbers.push_back(n);
    return numbers;
}

// Init runs on an empty book, before a test writes its own section. A count written by a test
// therefore stays as it is, right or wrong, until a call of the test itself corrects it.
class HostBookStorage : public testing::Test {
protected:
    void SetUp() override
    {
        hbtest::ClearBook();
        ASSERT_TRUE(HostBookInit(HOSTBOOK_APPLICATION, GetModuleHandleA(nullptr), hbtest::Resources()));
    }
    void TearDown() override
    {
        // Ended before the section is cleared, so the file is empty when the next test starts.
        HostBookTerm();
        hbtest::ClearBook();
    }
};

// The count read where it is stored decides how far an enumeration goes.
TEST_F(HostBookStorage, EnumerationFollowsNoOfEntrys)
{
    // Lines of the section, the numbers a walk should give, and the stored count afterwards. In
    // the second case a count of 1 ends the walk before Host3 and is left alone. 2000 is above
    // 1024 and so no count, like "many" and -1.
    struct Case {
        std::vector<std::string> lines;
        std::vector<int> numbers;
        std::string countAfter;
    } cases[] = {
        {{"NoOfEntrys=2", "Host1=a, 1.1.1.1, one", "Host3=c, 3.3.3.3, three"}, {1, 3}, "2"},
        {{"NoOfEntrys=1", "Host1=a, 1.1.1.1, one", "Host3=c, 3.3.3.3, three"}, {1}, "1"},
        // Not a count: recounted and written back.
        {{"NoOfEntrys=many", "Host1=a", "Host3=c"}, {1, 3}, "2"},
        {{"NoOfEntrys=-1", "Host1=a", "Host3=c"}, {1, 3}, "2"},
        {{"NoOfEntrys=2000", "Host1=a", "Host3=c"}, {1, 3}, "2"},
        {{"Host1=a", "Host3=c"}, {1, 3}, "2"},
        // More than there are: the walk passes Host1024 and stores what it found.
        {{"NoOfEntrys=5", "Host2=b", "Host1024=z"}, {2, 1024}, "2"},
        // Keys that are no entries: past 1024, 0, leading zeros, empty values.
        {{"NoOfEntrys=9", "Host1025=x", "Host0=x", "Host02=x", "Host7=", "host5=e"}, {5}, "1"},
    };
    for (const Case& c : cases) {
        hbtest::WriteSection(kSection, c.lines);
        EXPECT_EQ(enumerate(), c.numbers) << c.lines[0];
        EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), c.countAfter) << c.lines[0];
        // Asking on after the end must give 0 again, not start another walk.
        EXPECT_EQ(HostBookGetEntry(nullptr, 0, nullptr), 0);  // ended
    }
}

// The stored count says 1, but Host1, Host3 and Host1024 are there; Host0 and Host1025 are out of
// range. Init must replace the 1 with 3.
TEST_F(HostBookStorage, InitCountsHostOneToThousandTwentyFour)
{
    hbtest::WriteSection(kSection, {"NoOfEntrys=1", "Host1=a", "Host3=c", "Host1024=z", "Host1025=y", "Host0=w"});
    // Counts the keys and does not go by the stored number.
    EXPECT_EQ(HostBookCount(), 3);
    // Ending and starting again is what brings the recount, since the Init of SetUp saw an empty
    // book.
    HostBookTerm();
    ASSERT_TRUE(HostBookInit(HOSTBOOK_APPLICATION, GetModuleHandleA(nullptr), hbtest::Resources()));
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "3");
    EXPECT_EQ(enumerate(), (std::vector<int>{1, 3, 1024}));
}

TEST_F(HostBookStorage, ValuesSplitAtCommasIntoFieldsCutToTheirWidth)
{
    // Both are longer than their fields: a name is cut to 32 characters and a description to 128.
    std::string long40(40, 'n'), long200(200, 'd');
    struct Case {
        std::string value;
        std::vector<std::string> fields;  // name, address, description, then the build's own
    } cases[] = {
#ifdef HOSTBOOK_BUILD_FTP
        {"a, b, c, d, e, f, g", {"a", "b", "c", "d", "e", "f", "g"}},
        {"a, b", {"a", "b", "", "", "", "", ""}},
        {"   a,  \tb,c", {"a", "b", "c", "", "", "", ""}},
        {"a, , c, , e", {"a", "", "c", "", "e", "", ""}},
        {"a,b,c,d,e,f,g,h,i", {"a", "b", "c", "d", "e", "f", "g"}},
        {long40 + ", x, " + long200, {std::string(32, 'n'), "x", std::string(128, 'd'), "", "", "", ""}},
#else
        {"a, b, c, 23", {"a", "b", "c", "23"}},
        {"a, b", {"a", "b", "", ""}},
        {"a, b, c, 123456, extra", {"a", "b", "c", "12345"}},
        {long40 + ", x, " + long200, {std::string(32, 'n'), "x", std::string(128, 'd'), ""}},
#endif
        {"", {}},
    };
    for (const Case& c : cases) {
        HostBookEntry e;
        // Filled with X so that a field the parser fails to write shows up as rubbish; a short
        // value must leave the remaining fields empty.
        std::memset(&e, 'X', sizeof e);
        HostBookParseEntry(c.value.c_str(), &e);
        std::vector<std::string> got = {e.name, e.address, e.description};
#ifdef HOSTBOOK_BUILD_FTP
        for (const char* f : {e.user, e.password, e.account, e.hostType})
            got.push_back(f);
#else
        got.push_back(e.port);
#endif
        std::vector<std::string> want = c.fields;
        // Fills the missing fields up with empty strings, so the empty value with no fields listed
        // expects empty ones throughout.
        want.resize(got.size());
        EXPECT_EQ(got, want) << c.value.substr(0, 30);
    }
    // Through the file, by number.
    hbtest::WriteSection(kSection, {"NoOfEntrys=1", "Host4=alpha, 10.0.0.1"});
    HostBookEntry e;
    // Reading by number does not depend on the count: key 4 is found although NoOfEntrys says 1.
    EXPECT_EQ(HostBookGetEntry(nullptr, 4, &e), 4);
    EXPECT_STREQ(e.address, "10.0.0.1");
    EXPECT_STREQ(e.description, "");
    EXPECT_EQ(HostBookGetEntry(nullptr, 5, &e), 0);
    EXPECT_EQ(HostBookGetEntry(nullptr, 1025, &e), 0);
    // Of the negative numbers tried, -1 starts a walk; -7 has no such meaning and finds nothing.
    EXPECT_EQ(HostBookGetEntry(nullptr, -7, &e), 0);
}

// Keys 1, 2 and 4 are taken, so the first entry fills the gap at 3 and the next goes to 5.
TEST_F(HostBookStorage, AddTakesTheLowestFreeKeyAndRefusesAFullBook)
{
    hbtest::WriteSection(kSection, {"NoOfEntrys=3", "Host1=a", "Host2=b", "Host4=d"});
    HostBookEntry e = MakeEntry("new", "10.1.1.1", "Added");
    int number = 0;
    ASSERT_TRUE(HostBookAddEntry(nullptr, &e, &number));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "4");
    HostBookEntry back;
    ASSERT_EQ(HostBookGetEntry(nullptr, 3, &back), 3);
    EXPECT_STREQ(back.name, "new");
    EXPECT_STREQ(back.description, "Added");
    // The same entry is added a second time and accepted. Unique names are a matter for the
    // dialog, not for storage.
    ASSERT_TRUE(HostBookAddEntry(nullptr, &e, &number));
    EXPECT_EQ(number, 5);

    // A comma or a line break in any field is refused: it would shift the fields.
    for (auto bad : {MakeEntry("x", "1.1.1.1", "a, b"), MakeEntry("x,y", "1.1.1.1", ""),
                     MakeEntry("x", "1.1.1.1", "a\r\nHost9=b")}) {
        // Entry 1 exists, so the refusal of the replacement comes from the text and not from a
        // missing key.
        EXPECT_FALSE(HostBookAddEntry(nullptr, &bad, &number));
        EXPECT_FALSE(HostBookReplaceEntry(nullptr, 1, &bad));
    }
    // "\x01" is what ReadKey gives for a key that is not there, which differs from an empty value.
    // Had the line break been written, Host9 would now be a key of its own.
    EXPECT_EQ(hbtest::ReadKey(kSection, "Host9"), "\x01");

    // Full by the count, and full by the keys whatever the count says.
    hbtest::WriteSection(kSection, {"NoOfEntrys=1024", "Host1=a"});
    // A value that no call here would give, to show that a refused add leaves the caller's number
    // untouched.
    number = 77;
    EXPECT_FALSE(HostBookAddEntry(nullptr, &e, &number));
    EXPECT_EQ(number, 77);
    std::vector<std::string> lines = {"NoOfEntrys=10"};
    // Takes each of the 1024 keys while the count claims 10, so the search for a free key must
    // fail by itself.
    for (int i = 1; i <= 1024; ++i)
        lines.push_back("Host" + std::to_string(i) + "=h" + std::to_string(i));
    hbtest::WriteSection(kSection, lines);
    EXPECT_FALSE(HostBookAddEntry(nullptr, &e, &number));
    // The failed add has not corrected or raised the count.
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "10");
}

TEST_F(HostBookStorage, ReplaceAndDeleteOnlyExistingKeys)
{
    hbtest::WriteSection(kSection, {"NoOfEntrys=2", "Host1=a, 1.1.1.1", "Host2=b, 2.2.2.2"});
    HostBookEntry e = MakeEntry("b2", "2.2.2.3", "changed");
    EXPECT_TRUE(HostBookReplaceEntry(nullptr, 2, &e));
    HostBookEntry back;
    ASSERT_EQ(HostBookGetEntry(nullptr, 2, &back), 2);
    EXPECT_STREQ(back.name, "b2");
    // Replacing must not create an entry: key 3 is still missing afterwards, and the count would
    // not have included it.
    EXPECT_FALSE(HostBookReplaceEntry(nullptr, 3, &e));
    EXPECT_EQ(hbtest::ReadKey(kSection, "Host3"), "\x01");

    EXPECT_FALSE(HostBookDeleteEntry(nullptr, 3));  // empty: no count lowered
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "2");
    // Host2 keeps its number after this, as the enumeration at the end shows.
    EXPECT_TRUE(HostBookDeleteEntry(nullptr, 1));
    EXPECT_EQ(hbtest::ReadKey(kSection, "Host1"), "\x01");
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "1");
    // Deleting the same number again must not lower the count a second time.
    EXPECT_FALSE(HostBookDeleteEntry(nullptr, 1));
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "1");
    EXPECT_FALSE(HostBookDeleteEntry(nullptr, 0));
    EXPECT_FALSE(HostBookDeleteEntry(nullptr, 1025));
    EXPECT_EQ(enumerate(), (std::vector<int>{2}));
}

// These checks look at the text they are given and not at the book, so the test needs no fixture.
TEST(HostBookRules, NamesAddressesAndPorts)
{
    // refused is the id of the message to show, 0 when the name is accepted. kept is the name
    // afterwards and is null for refused names, whose buffer is not compared. Trailing blanks go
    // before the other rules apply: three blanks count as an empty name, not as a name with a
    // blank in it.
    struct NameCase {
        const char* typed;
        int refused;
        const char* kept;
    } names[] = {
        {"alpha", 0, "alpha"},
        {"alpha   ", 0, "alpha"},  // trailing blanks go
        {"a b", IDS_HB_NAMEBLANK, nullptr},
        {" alpha", IDS_HB_NAMEBLANK, nullptr},
        {"a\tb", IDS_HB_NAMEBLANK, nullptr},
        {"a,b", IDS_HB_NAMECOMMA, nullptr},
        {"", IDS_HB_NAMEEMPTY, nullptr},
        {"   ", IDS_HB_NAMEEMPTY, nullptr},
    };
    for (const NameCase& c : names) {
        char name[64];
        // HostBookCheckName shortens the name in place, so it gets a writable copy and not the
        // literal.
        strcpy(name, c.typed);
        EXPECT_EQ(HostBookCheckName(name), c.refused) << '"' << c.typed << '"';
        if (c.kept) {
            EXPECT_STREQ(name, c.kept);
        }
    }
    // Digits and dots alone must form four numbers up to 255, so "1.2.3" is no host name either.
    // The longest such address has 15 characters.
    struct AddressCase {
        const char* address;
        bool valid;
    } addresses[] = {
        {"1.2.3.4", true},          {"255.255.255.255", true}, {"ftp.example.com", true},
        {"my-host.example-2.org", true}, {"localhost", true},
        {"1.2.3", false},           {"1.2.3.4.5", false},      {"256.1.1.1", false},
        {"1.2.3.4.", false},        {"001.002.003.0004", false},  // 16 characters
        {"1..2.3", false},          {"1.2.3.a", false},        {"x.1y", false},
        {"a,b.c", false},           {"a b", false},            {"host.", false},
        {"a..b", false},            {"-a.b", false},           {".a", false},
        {"", false},                {"h\xe9te.fr", false},     {"a.b_c", false},
    };
    for (const AddressCase& c : addresses)
        EXPECT_EQ(HostBookIsValidAddress(c.address), c.valid) << c.address;
    // 32768 is the highest port accepted and 0 passes too. The field keeps five characters, which
    // "123456" exceeds.
    struct PortCase {
        const char* port;
        bool valid;
    } ports[] = {{"23", true}, {"32768", true}, {"0", true}, {"32769", false}, {"40000", false},
                 {"", false},  {"2 3", false},  {"-1", false}, {"99999", false}, {"123456", false}};
    for (const PortCase& c : ports)
        EXPECT_EQ(HostBookIsValidPort(c.port), c.valid) << c.port;
}

// The 64 characters a scrambled text may hold. Comma, blank, quote and equals sign are not among
// them, so the text fits into a comma-separated value of the INI file.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";

// Takes passwords from one character to the longest allowed, with commas, quotes and non-ASCII
// letters among them, through both directions.
TEST(HostBookPassword, ScrambledTextsComeBackAndDamageIsRefused)
{
    const std::string passwords[] = {"x", "secret", "me@example.com", "p\xe4ss w\xf6rd, \"quoted\"; =x",
                                     std::string(HOSTBOOK_PASSWORD_MAX, 'L')};
    for (const std::string& password : passwords) {
        LPCSTR scrambled = HostBookScramble(password.c_str());
        ASSERT_TRUE(scrambled) << password;
        // Copied at once: the pointer leads to a buffer that the next HostBookScramble frees.
        std::string text = scrambled;
        EXPECT_LE(text.size(), 64u);
        EXPECT_EQ(text.find_first_not_of(kAlphabet), std::string::npos) << text;
        // A password as short as "x" may turn up in the scrambled text by chance, so short ones
        // are left out.
        if (password.size() > 3) {
            EXPECT_EQ(text.find(password), std::string::npos);
        }
        LPCSTR plain = HostBookUnscramble(text.c_str());
        ASSERT_TRUE(plain) << text;
        EXPECT_EQ(plain, password);

        // Every one-character change is caught by the check value.
        for (size_t i = 0; i < text.size(); ++i) {
            for (char other : {'A', 'z', '9', '_'}) {
                // Putting in the character already there would be no damage, and the text would
                // rightly be accepted.
                if (other == text[i])
                    continue;
                std::string damaged = text;
                damaged[i] = other;
                EXPECT_EQ(HostBookUnscramble(damaged.c_str()), nullptr) << text << " at " << i;
            }
        }
        // Replaces the fifth character with a comma, which is outside the alphabet.
        EXPECT_EQ(HostBookUnscramble((text.substr(0, 4) + "," + text.substr(5)).c_str()), nullptr);
    }
    // Two scramblings of one password differ.
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i)
        seen.insert(HostBookScramble("same password"));
    // Each result was copied into the set before the next call freed it, so three members mean
    // three different texts.
    EXPECT_EQ(seen.size(), 3u);

    // Too long for the stored form: refused, not cut.
    EXPECT_EQ(HostBookScramble(std::string(HOSTBOOK_PASSWORD_MAX + 1, 'L').c_str()), nullptr);
    // No password gives no stored text, so an empty one cannot be told from a refused one by the
    // result.
    EXPECT_EQ(HostBookScramble(""), nullptr);
    EXPECT_EQ(HostBookScramble(nullptr), nullptr);
    for (const char* bad : {"", "A", "AAAA", "!!!!!!!!", "plain-password"})
        EXPECT_EQ(HostBookUnscramble(bad), nullptr) << bad;
    EXPECT_EQ(HostBookUnscramble(nullptr), nullptr);
    HostBookFreeScrambled();
    // The second call finds both pointers null, and freeing null does nothing.
    HostBookFreeScrambled();
}

#ifdef HOSTBOOK_BUILD_FTP
// An old line has the address as its key and user, password, account, host type and description as
// its value. The conversion makes the key both name and address and moves the description forward.
TEST_F(HostBookStorage, ConvertOldTurnsTheOldSectionIntoEntries)
{
    hbtest::WriteSection(kSection, {"NoOfEntrys=1", "Host1=old, 9.9.9.9"});
    hbtest::WriteSection("Hosts", {"ftp.a.com=user1,pw1,acct1,Unix,Desc one",
                                   "b.org=u2",
                                   "bad,key=u3,p3",
                                   "c.net= u4 , p4,a4,VMS (UCX FTP Server),Desc, with comma"});
    ASSERT_TRUE(HostBookConvertOld());
    EXPECT_EQ(hbtest::ReadKey("Hosts", "b.org"), "\x01");
    char keys[64] = "";
    // With a null key the call lists the key names of the section; 0 characters mean that none is
    // left.
    EXPECT_EQ(GetPrivateProfileStringA("Hosts", nullptr, "", keys, sizeof keys, QORWIN_INI), 0u);
    // The description of c.net ends at its comma, because the new form splits there. Blanks before
    // a field are dropped but those after it stay, hence "u4 ".
    struct Want {
        int n;
        const char *name, *address, *description, *user, *password, *account, *hostType;
    } wants[] = {
        {1, "ftp.a.com", "ftp.a.com", "Desc one", "user1", "pw1", "acct1", "Unix"},  // replaces the old Host1
        {2, "b.org", "b.org", "", "u2", "", "", ""},
        {3, "c.net", "c.net", "Desc", "u4 ", "p4", "a4", "VMS (UCX FTP Server)"},
    };
    for (const Want& w : wants) {
        HostBookEntry e;
        ASSERT_EQ(HostBookGetEntry(nullptr, w.n, &e), w.n);
        EXPECT_STREQ(e.name, w.name);
        EXPECT_STREQ(e.address, w.address);
        EXPECT_STREQ(e.description, w.description);
        EXPECT_STREQ(e.user, w.user);
        EXPECT_STREQ(e.password, w.password);
        EXPECT_STREQ(e.account, w.account);
        EXPECT_STREQ(e.hostType, w.hostType);
    }
    EXPECT_EQ(HostBookGetEntry(nullptr, 4, nullptr), 0);  // the key with a comma is left out
    // The start-up recounts the book after the conversion.
    HostBookTerm();
    ASSERT_TRUE(HostBookInit(HOSTBOOK_APPLICATION, GetModuleHandleA(nullptr), hbtest::Resources()));
    // Converted were three of the four old hosts; the earlier Host1 was overwritten and does not
    // count in addition.
    EXPECT_EQ(hbtest::ReadKey(kSection, "NoOfEntrys"), "3");

    // More old hosts than the book holds: what fits is written, the old section stays.
    std::vector<std::string> many;
    // 1025 hosts, one more than there are keys.
    for (int i = 1; i <= HOSTBOOK_MAX_ENTRIES + 1; ++i)
        many.push_back("h" + std::to_string(i) + ".org=user");
    hbtest::WriteSection("Hosts", many);
    EXPECT_FALSE(HostBookConvertOld());
    // The host that found no place can still be read in its old form.
    EXPECT_EQ(hbtest::ReadKey("Hosts", "h1025.org"), "user");
    HostBookEntry e;
    ASSERT_EQ(HostBookGetEntry(nullptr, 1024, &e), 1024);
    EXPECT_STREQ(e.name, "h1024.org");
    // The refused conversion left the old section standing, so the test empties it itself.
    hbtest::WriteSection("Hosts", {});
}
#endif

} // namespace

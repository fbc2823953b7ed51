// The program shell's rules that need no running frame: the command line,
// the settings it reads, the status-bar layout, font and placement records,
// the log-on rule, the stored password and making the mail directory.
#include "mailapp.h"

#include "qortest.h"
#include "scramble.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Calls the shell's functions directly and compares their results with tables of good, borderline
// and damaged input. Most tests are pure calculations, while a few touch the real settings file or
// disk and delete the keys they wrote, so that other tests start without them. The common pattern
// is that unusable input gives a defined answer, such as a default, zero, null or -1, and never a
// half-filled result.
TEST(MailShell, CommandLineWordsAreCutToTheirBuffers)
{
    std::string longWord(10000, 'x');
    struct Case {
        std::string line;
        const char *host, *user, *password;
    } cases[] = {
        {"-Hmail.example -Ualice -Psecret", "mail.example", "alice", "secret"},
        {"-hmail -uBob -pPw other words -x", "mail", "Bob", "Pw"},
        {"-P", "", "", ""},                      // no value: nothing given
        {"-H" + longWord + " -U" + longWord + " -P" + longWord, nullptr, nullptr, nullptr},
        {"  -Ha\t-Ub  ", "a", "b", ""},
    };
    for (const Case& c : cases) {
        MailCommandLine out;
        // Filling the record with 'z' first shows that the parser itself empties the fields not
        // given and ends each text with a zero.
        std::memset(&out, 'z', sizeof out);
        MailParseCommandLine(c.line.c_str(), &out);
        // A null host marks the case with the overlong words, where only the cut lengths are
        // checked: 10000 characters must shrink to exactly each field's limit.
        if (c.host) {
            EXPECT_STREQ(out.host, c.host) << c.line;
            EXPECT_STREQ(out.user, c.user) << c.line;
            EXPECT_STREQ(out.password, c.password) << c.line;
        } else {
            EXPECT_EQ(std::strlen(out.host), (size_t)LOGIN_HOST_LENGTH);
            EXPECT_EQ(std::strlen(out.user), (size_t)LOGIN_USER_LENGTH);
            EXPECT_EQ(std::strlen(out.password), (size_t)LOGIN_PASSWORD_LENGTH);
        }
    }
}

TEST(MailShell, SettingsOutsideTheirRangeGiveThePartsDefaults)
{
    // Values 1 to 3 give styles 0 to 2. Outside that range, as with 5, -1 or an empty value, the
    // bar is shown in style 0. Only 0 hides it, and "abc" counts as 0 because it has no digits.
    struct Case {
        const char* value;
        bool shown;
        int style;
    } toolbar[] = {{"", true, 0}, {"0", false, 0}, {"1", true, 0}, {"2", true, 1},
                   {"3", true, 2}, {"5", true, 0}, {"-1", true, 0}, {"abc", false, 0}};
    for (const Case& c : toolbar) {
        bool shown;
        int style;
        MailToolbarSetting(c.value, &shown, &style);
        EXPECT_EQ(shown, c.shown) << c.value;
        EXPECT_EQ(style, c.style) << c.value;
    }
    // Negative minutes become 0, but there is no upper limit.
    EXPECT_EQ(MailCheckMinute(-5), 0);
    EXPECT_EQ(MailCheckMinute(0), 0);
    EXPECT_EQ(MailCheckMinute(99999), 99999);
}

// The counter is not a simple yes or no: exactly 1 is busy, 100 and above ignores the request, and
// the other values tried here, -1 included, let the close go on.
TEST(MailShell, CloseRequestsFollowTheBusyCounter)
{
    EXPECT_EQ(MailCloseVerdictFor(0), MAIL_CLOSE_GO);
    EXPECT_EQ(MailCloseVerdictFor(1), MAIL_CLOSE_BUSY);
    EXPECT_EQ(MailCloseVerdictFor(2), MAIL_CLOSE_GO);
    EXPECT_EQ(MailCloseVerdictFor(100), MAIL_CLOSE_IGNORE);
    EXPECT_EQ(MailCloseVerdictFor(101), MAIL_CLOSE_IGNORE);
    EXPECT_EQ(MailCloseVerdictFor(-1), MAIL_CLOSE_GO);
}

TEST(MailShell, HelpStringsComeFromTheCommandTable)
{
    EXPECT_EQ(MailHelpStringId(IDM_OPEN, false), IDS_HELP_OPEN);
    EXPECT_EQ(MailHelpStringId(IDM_EXIT, false), IDS_HELP_EXIT);
    EXPECT_EQ(MailHelpStringId(IDM_ARRANGE, true), IDS_HELP_ARRANGE);
    // These three commands share one pair of texts, and the second argument picks between them:
    // true gives the text for disconnecting. Other commands have a single text.
    for (UINT connect : {IDM_CONNECT, IDM_CONNECTBUTTON, IDM_DISCONNECTBUTTON}) {
        EXPECT_EQ(MailHelpStringId(connect, true), IDS_HELP_DISCONNECT);
        EXPECT_EQ(MailHelpStringId(connect, false), IDS_HELP_CONNECT);
    }
    // Zero means that the command has no help text.
    EXPECT_EQ(MailHelpStringId(IDM_SWITCHFOCUS, false), 0);
    EXPECT_EQ(MailHelpStringId(IDM_CLOSECHILD, false), 0);
}

TEST(MailShell, StatusBarFieldsStayWhenTheFrameIsTooNarrow)
{
    MailStatusLayout out{};
    ASSERT_TRUE(MailStatusBarLayout(640, 28, 100, &out));
    // The count sits 8 from the right edge: 640 - 100 - 8 = 532. Its height of 20 is centred in
    // 28, which gives the top of 4. The text runs from 8 to 8 before the count, so 532 - 8 - 8 =
    // 516 wide.
    EXPECT_EQ(out.count.left, 532);
    EXPECT_EQ(out.count.top, 4);
    EXPECT_EQ(out.count.bottom - out.count.top, 20);
    EXPECT_TRUE(out.moveText);
    EXPECT_EQ(out.text.left, 8);
    EXPECT_EQ(out.text.right - out.text.left, 516);
    // Room for the count but not for field 1.
    ASSERT_TRUE(MailStatusBarLayout(100 + 8 + 8 + 16, 28, 100, &out));
    // At a width of 132 the count still fits, but only 8 would remain for the text, so that field
    // is left where it was. At 115 even the count has no room and the whole layout is refused.
    EXPECT_FALSE(out.moveText);
    EXPECT_FALSE(MailStatusBarLayout(100 + 8 + 7, 28, 100, &out));
}

TEST(MailShell, FontRecordsParseOrFallBack)
{
    LOGFONTA a, b;
    ASSERT_EQ(MailParseFontSpec(nullptr, "Courier New, 9, 700, 1", &a), 1);
    ASSERT_EQ(MailParseFontSpec(nullptr, "Courier New,9,700,1, extra", &b), 1);
    // Comparing every byte works only if the parser also clears what follows the face name. Blanks
    // after commas and a fifth field must make no difference.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_STREQ(a.lfFaceName, "Courier New");
    EXPECT_EQ(a.lfWeight, 700);
    EXPECT_EQ(a.lfItalic, 1);
    EXPECT_EQ(a.lfCharSet, DEFAULT_CHARSET);
    HDC dc = GetDC(nullptr);
    // A negative height asks for character height: 9 points at 96 dots per inch give -12.
    EXPECT_EQ(a.lfHeight, -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72));
    ReleaseDC(nullptr, dc);

    std::string longFace(40, 'F');
    // Each entry breaks one rule: too few fields, a size that is no number, size, weight or italic
    // out of range, an empty face name, or one too long for LOGFONT's 32 characters.
    for (std::string bad : {std::string(), std::string("Arial"), std::string("Arial, 10, 400"),
                            std::string("Arial, ten, 400, 0"), std::string("Arial, 1000, 400, 0"),
                            std::string("Arial, 10, 4000, 0"), std::string("Arial, 10, 400, 11"),
                            std::string(", 10, 400, 0"), longFace + ", 10, 400, 0"})
        EXPECT_EQ(MailParseFontSpec(nullptr, bad.c_str(), &a), 0) << bad;
    // A bad record gives the key's default.
    WritePrivateProfileStringA("MAIL", "listbox_font", "Arial, x", "QORWIN.INI");
    ASSERT_EQ(MailReadFontKey(nullptr, "listbox_font", "MS Sans Serif, 10, 400, 0", &a), 1);
    EXPECT_STREQ(a.lfFaceName, "MS Sans Serif");
    WritePrivateProfileStringA("MAIL", "listbox_font", nullptr, "QORWIN.INI");

    // The chooser's record stores whole points and reads back the same.
    std::string record = MailFontRecord(b, 95);
    // The chooser counts in tenths of a point, so 95 is 9.5 points and is stored as 9. The
    // fraction is dropped, not rounded up.
    EXPECT_EQ(record, "Courier New, 9, 700, 1");
    ASSERT_EQ(MailParseFontSpec(nullptr, record.c_str(), &a), 1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(MailShell, PlacementRecordsThatCannotBeUsedCountAsMissing)
{
    RECT r;
    int show;
    ASSERT_TRUE(MailParsePlacement("10, 20, 410, 320, 1", &r, &show));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(show, 1);
    ASSERT_TRUE(MailParsePlacement("10,20,410,320,3", &r, &show));
    EXPECT_EQ(show, 3);
    // Besides missing fields and text, this covers a right edge left of the left one, no height,
    // places off the screen on either side, and a number too large for 32 bits.
    for (const char* bad : {"", "10, 20, 410, 320", "a, b, c, d, e", "10, 20, 5, 320, 1", "10, 20, 410, 20, 1",
                            "90000, 90000, 90400, 90300, 1", "-9000, -9000, -8000, -8000, 1",
                            "10, 20, 99999999999, 320, 1"})
        EXPECT_FALSE(MailParsePlacement(bad, &r, &show)) << bad;
    WritePrivateProfileStringA("MAIL", "view_window", "1, 2, x", "QORWIN.INI");
    // A damaged record and an unknown window class give the same -1, so callers have one case to
    // handle.
    EXPECT_EQ(MailLoadPlacement(MAIL_VIEW_CLASS, &r), -1);
    WritePrivateProfileStringA("MAIL", "view_window", nullptr, "QORWIN.INI");
    EXPECT_EQ(MailLoadPlacement("no such class", &r), -1);
}

TEST(MailShell, OkNeedsUserPasswordAndAHostOrOffline)
{
    EXPECT_TRUE(LoginOkAllowed("mail", "alice", "pw", false));
    EXPECT_TRUE(LoginOkAllowed("", "alice", "pw", true));
    EXPECT_FALSE(LoginOkAllowed("", "alice", "pw", false));
    // Offline lifts only the need for a host; user and password are still required.
    EXPECT_FALSE(LoginOkAllowed("mail", "", "pw", true));
    EXPECT_FALSE(LoginOkAllowed("mail", "alice", "", true));
}

TEST(MailShell, StoredPasswordsUnscrambleAndRefuseDamage)
{
    // The greatest length allowed, made of a byte above 127, so that signed characters and the
    // limit are tried together.
    std::string longest(LOGIN_PASSWORD_LENGTH, '\xE9');
    for (const std::string& password : {std::string("a"), std::string("wonderland"), longest}) {
        LPCSTR text = PasswordScramble(password.c_str());
        ASSERT_NE(text, nullptr);
        // Copied at once, so that the comparison below does not depend on the returned buffer
        // outliving the next call.
        std::string first = text;
        EXPECT_LE(first.size(), 50u);
        // A one-letter password turns up in random text by chance: only longer ones must not.
        if (password.size() > 3)
            EXPECT_EQ(first.find(password), std::string::npos);
        for (char c : first)
            EXPECT_TRUE(std::isalnum((unsigned char)c) || c == '.' || c == '_') << first;
        std::string second = PasswordScramble(password.c_str());
        EXPECT_NE(first, second);  // a random element each time
        for (const std::string& stored : {first, second}) {
            LPCSTR plain = PasswordUnscramble(stored.c_str());
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(std::string(plain), password);
        }
        // Any one changed character is refused.
        for (size_t i = 0; i < first.size(); ++i) {
            std::string damaged = first;
            // Picks a replacement that surely differs: an 'A' becomes 'B' and anything else
            // becomes 'A'.
            damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
            EXPECT_EQ(PasswordUnscramble(damaged.c_str()), nullptr) << i;
        }
    }
    EXPECT_EQ(PasswordScramble(""), nullptr);
    // One character too many is refused outright, not cut as on the command line, because a
    // shortened password would be a wrong one.
    EXPECT_EQ(PasswordScramble(std::string(LOGIN_PASSWORD_LENGTH + 1, 'x').c_str()), nullptr);
    for (const char* foreign : {"", "plain password", "secret", "!!!!", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})
        EXPECT_EQ(PasswordUnscramble(foreign), nullptr) << foreign;
    // A text from the host book's longer field is not a mail password.
    EXPECT_EQ(PasswordUnscramble(ScrambleText(std::string(30, 'p').c_str()).c_str()), nullptr);
    // Comes last, when no returned text is used any more.
    PasswordFreeBuffers();
}

TEST(MailShell, TheMailDirectoryIsMadeComponentByComponent)
{
    std::string base = qortest::FreshDir("maildir");
    std::string failed;
    // Both kinds of slash separate components, and all three missing levels are made in one call.
    EXPECT_EQ(MailMakeDirectory(base + "one/two\\three", &failed), 0);
    EXPECT_NE(GetFileAttributesA((base + "one\\two\\three").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(MailMakeDirectory(base + "one\\two\\three", &failed), 0);  // already there
    EXPECT_EQ(MailMakeDirectory(base + "one\\bad:name\\x", &failed), IDS_CANTMAKEDIRECTORY);
    EXPECT_EQ(GetFileAttributesA((base + "one\\bad:name").c_str()), INVALID_FILE_ATTRIBUTES);
    qortest::WriteFile(base + "file", "x");
    EXPECT_EQ(MailMakeDirectory(base + "file\\below", &failed), IDS_CANTMAKEDIRECTORY);
    // The failure names the component that could not be used, here the plain file in the way, and
    // not the full path asked for.
    EXPECT_EQ(failed, base + "file");
    EXPECT_EQ(MailMakeDirectory("Q:\\mail", &failed), IDS_BADDRIVE);
    // For a bad drive only its letter is reported. The test relies on Q: not being set up.
    EXPECT_EQ(failed, "Q");
}

} // namespace

// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "style.h"
#include "hooks.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Full path of the running test's settings file. SetUp fills it, Settings writes to it, and the
// profile calls in the last StyleTest case read it directly, so they and the style code look at
// the same text.
std::string g_settings;

// Each test reads its own settings file and leaves no sheet behind.
class StyleTest : public ::testing::Test {
protected:
    // Points the settings hook at a path in a directory named after the running test, so one
    // test's settings cannot leak into another's. No separator is added before the file name, so
    // FreshDir must return a path that ends in one.
    void SetUp() override
    {
        std::string dir = qortest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        g_settings = qortest::WinPath(dir + "qorvdl.ini");
        Shell_setSettingsFile(g_settings.c_str());
        Engine_wire();
    }
    // Undoes SetUp in reverse: the sheet goes while the engine's hooks are still wired, then the
    // hooks, then the path.
    void TearDown() override
    {
        StyleSheet_free();
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
    }
    // The styles take in the text when they are built, so a test calls this before
    // StyleSheet_buildDefault or StyleSheet_buildFonts. A later call does not change fonts already
    // made.
    void Settings(const std::string& text) { qortest::WriteFile(g_settings, text); }
};

// Walks the sheet's linked list beside a table of expected values, which checks the order of the
// styles as well as their contents.
TEST_F(StyleTest, EmptySettingsGiveTheDefaults)
{
    Settings("");
    StyleSheet_buildDefault();
    ASSERT_TRUE(StyleSheet_isBuilt());
    struct Expected {
        const char* name;
        int space;
        int flow;
    };
    // The first number is expected as the space both before and after, the second as both fill and
    // flow. So Dir needs 1 in all four fields, while Listing needs 2 and 2 for the spaces and 0
    // and 0 for the rest.
    const Expected table[STYLE_COUNT] = {
        {"Normal", 0, 1}, {"Heading1", 2, 1}, {"Heading2", 2, 1}, {"Heading3", 2, 1}, {"Heading4", 2, 1},
        {"Heading5", 2, 1}, {"Heading6", 2, 1}, {"Heading7", 2, 1}, {"Menu", 2, 1}, {"Dir", 1, 1},
        {"Address", 1, 1}, {"BlockQuote", 2, 1}, {"Example", 2, 0}, {"Preformatted", 2, 0}, {"Listing", 2, 0},
    };
    StyleRecord* record = StyleSheet_get()->first;
    for (const Expected& e : table) {
        // A list that is too short stops the test here, before the null record is read.
        ASSERT_NE(record, nullptr) << e.name;
        EXPECT_STREQ(record->name, e.name);
        EXPECT_EQ(record->spaceBefore, e.space) << e.name;
        EXPECT_EQ(record->spaceAfter, e.space) << e.name;
        EXPECT_EQ(record->fill, e.flow) << e.name;
        EXPECT_EQ(record->flow, e.flow) << e.name;
        EXPECT_EQ(record->leftMargin, 20);
        EXPECT_EQ(record->indentStep, 20);
        EXPECT_EQ(record->rightMargin, 20);
        const LOGFONTA& f = record->logFont;
        EXPECT_STREQ(f.lfFaceName, "Courier");
        EXPECT_EQ(f.lfHeight, 0);
        EXPECT_EQ(f.lfWidth, 0);
        EXPECT_EQ(f.lfWeight, 400);
        EXPECT_EQ(f.lfQuality, PROOF_QUALITY);
        // The OR is zero only when all five fields are zero, so one check covers them.
        EXPECT_EQ(f.lfItalic | f.lfUnderline | f.lfStrikeOut | f.lfCharSet | f.lfPitchAndFamily, 0);
        EXPECT_NE(record->screenFont, nullptr);
        EXPECT_NE(record->anchorFont, nullptr);
        record = record->next;
    }
    // After the last row of the table the list must end too, so a surplus record also fails.
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(Style_spacing().extraIndent, 40);
}

TEST_F(StyleTest, FontSectionsAndSpacingAreRead)
{
    // Holds two font sections and the spacing section. Styles without a section of their own must
    // stay at the defaults, which the check on Normal below relies on.
    Settings("[Default Spacing]\r\nSide Margins=0\r\nExtra Indent=7\r\n"
             "[Listing Font]\r\nFaceName=Liberation Mono\r\nHeight=-13\r\nWidth=6\r\nWeight=700\r\n"
             "Italic=1\r\nUnderline=1\r\nCharSet=0\r\nPitchAndFamily=305\r\nEscapement=900\r\n"
             "[heading2 font]\r\nFaceName=Liberation Serif\r\n");
    StyleSheet_buildDefault();
    StyleRecord* listing = StyleSheet_find(StyleSheet_get(), "Listing");
    ASSERT_NE(listing, nullptr);
    const LOGFONTA& f = listing->logFont;
    EXPECT_STREQ(f.lfFaceName, "Liberation Mono");
    EXPECT_EQ(f.lfHeight, -13);
    EXPECT_EQ(f.lfWidth, 6);
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfUnderline, 1);
    // The field is one byte wide: 305 is 256 + 49, so 49 is left.
    EXPECT_EQ(f.lfPitchAndFamily, 305 & 0xFF);
    EXPECT_EQ(f.lfEscapement, 900);
    // One key, Side Margins, sets three fields of the record. Zero is a valid value here and must
    // not be taken for a missing key, which would give 20.
    EXPECT_EQ(listing->leftMargin, 0);
    EXPECT_EQ(listing->indentStep, 0);
    EXPECT_EQ(listing->rightMargin, 0);
    EXPECT_EQ(Style_spacing().extraIndent, 7);
    // Sections are case-blind in the file; the sheet's names are not.
    EXPECT_STREQ(StyleSheet_find(StyleSheet_get(), "Heading2")->logFont.lfFaceName, "Liberation Serif");
    EXPECT_STREQ(StyleSheet_find(StyleSheet_get(), "Normal")->logFont.lfFaceName, "Courier");

    // Asks GDI what the font handles were really made from, since the record's LOGFONTA could be
    // right while the fonts are not.
    LOGFONTA made = {};
    ASSERT_TRUE(GetObjectA(listing->screenFont, sizeof made, &made));
    EXPECT_EQ(made.lfHeight, -13);
    EXPECT_EQ(made.lfWeight, 700);
    ASSERT_TRUE(GetObjectA(listing->anchorFont, sizeof made, &made));
    EXPECT_EQ(made.lfUnderline, 1);
}

TEST_F(StyleTest, OutOfRangeValuesAreBounded)
{
    struct Margin {
        const char* value;
        int margin;
    };
    // A value that is too large stops at 32767 and a negative one at 0. Text that is no number
    // counts as 0, not as the missing key's default of 20.
    const Margin margins[] = {{"99999", 32767}, {"-5", 0}, {"junk", 0}, {"35", 35}};
    for (const Margin& m : margins) {
        Settings(std::string("[Default Spacing]\r\nSide Margins=") + m.value + "\r\n[Normal Font]\r\nFaceName=" +
                 std::string(200, 'F') + "\r\n");
        StyleSheet_buildDefault();
        StyleRecord* normal = StyleSheet_find(StyleSheet_get(), "Normal");
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(normal->leftMargin, m.margin) << m.value;
        // LF_FACESIZE is 32 with the closing null, so 31 of the 200 letters remain.
        EXPECT_EQ(std::string(normal->logFont.lfFaceName), std::string(LF_FACESIZE - 1, 'F'));
        // Each round starts from an empty sheet, so a margin left from the round before cannot
        // pass for the new one.
        StyleSheet_free();
    }
}

// Heading8 is one past the last heading that exists. A null sheet or a null name must find nothing
// rather than crash.
TEST_F(StyleTest, NamesAreCaseSensitive)
{
    Settings("");
    StyleSheet_buildDefault();
    EXPECT_NE(StyleSheet_find(StyleSheet_get(), "Normal"), nullptr);
    EXPECT_EQ(StyleSheet_find(StyleSheet_get(), "normal"), nullptr);
    EXPECT_EQ(StyleSheet_find(StyleSheet_get(), "Heading8"), nullptr);
    EXPECT_EQ(StyleSheet_find(nullptr, "Normal"), nullptr);
    EXPECT_EQ(StyleSheet_find(StyleSheet_get(), nullptr), nullptr);
}

TEST_F(StyleTest, RebuildingLeavesOnePairOfFonts)
{
    Settings("");
    StyleSheet_buildDefault();
    // A set drops repeated handles, so the size of two per style, 30 for 15 styles, proves that no
    // two records share a font.
    std::set<HGDIOBJ> before;
    for (StyleRecord* r = StyleSheet_get()->first; r; r = r->next) {
        before.insert(r->screenFont);
        before.insert(r->anchorFont);
    }
    ASSERT_EQ(before.size(), 2u * STYLE_COUNT);
    Settings("[Normal Font]\r\nHeight=-20\r\n");
    // Rebuilds the fonts of the records already in the sheet and reads the settings again on the
    // way: the new height of -20 shows up below without a call to StyleSheet_buildDefault.
    StyleSheet_buildFonts();
    std::set<HGDIOBJ> after;
    for (StyleRecord* r = StyleSheet_get()->first; r; r = r->next) {
        after.insert(r->screenFont);
        after.insert(r->anchorFont);
        EXPECT_EQ(GetObjectType(r->screenFont), (DWORD)OBJ_FONT);
        EXPECT_EQ(GetObjectType(r->anchorFont), (DWORD)OBJ_FONT);
    }
    EXPECT_EQ(after.size(), 2u * STYLE_COUNT);
    // An old font is either deleted or its handle now names one of the new ones.
    for (HGDIOBJ old : before)
        EXPECT_TRUE(GetObjectType(old) == 0 || after.count(old)) << old;
    EXPECT_EQ(StyleSheet_find(StyleSheet_get(), "Normal")->logFont.lfHeight, -20);

    // Building the whole sheet again replaces its records instead of adding 15 more.
    StyleSheet_buildDefault();
    int count = 0;
    for (StyleRecord* r = StyleSheet_get()->first; r; r = r->next)
        ++count;
    EXPECT_EQ(count, STYLE_COUNT);
}

TEST_F(StyleTest, FreeEmptiesTheSheetAndForgetsTheBinding)
{
    Settings("");
    StyleSheet_free();  // not built: nothing happens
    StyleSheet_buildDefault();
    StyleSheet_setElementsBound(TRUE);
    // The handle is copied out now because the record that holds it does not outlive
    // StyleSheet_free.
    HFONT font = StyleSheet_find(StyleSheet_get(), "Example")->screenFont;
    StyleSheet_free();
    EXPECT_FALSE(StyleSheet_isBuilt());
    EXPECT_FALSE(StyleSheet_elementsBound());
    // The process-wide sheet itself can still be fetched after the free; its list is what has
    // gone.
    EXPECT_EQ(StyleSheet_get()->first, nullptr);
    // GetObjectType answers 0 for a handle that no longer names a GDI object, so the font was
    // deleted along with its record.
    EXPECT_EQ(GetObjectType(font), 0u);
}

// Records are appended at the tail, duplicates of a name are kept, and a search returns the one
// added first. Adding nullptr leaves the links as they were.
TEST_F(StyleTest, SheetsOfTheirOwn)
{
    StyleSheet* sheet = StyleSheet_new("mine");
    ASSERT_NE(sheet, nullptr);
    StyleRecord* a = StyleRecord_new("A");
    StyleRecord* b = StyleRecord_new("B");
    StyleRecord* a2 = StyleRecord_new("A");
    StyleSheet_add(sheet, a);
    StyleSheet_add(sheet, b);
    StyleSheet_add(sheet, a2);
    StyleSheet_add(sheet, nullptr);
    EXPECT_EQ(sheet->first, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, a2);
    EXPECT_EQ(StyleSheet_find(sheet, "A"), a);
    // The 1 asks for the sheet itself to be freed too, so neither it nor a, b and a2 may be used
    // from here on.
    StyleSheet_clear(sheet, 1);
    // The process-wide sheet survives a clear that asks to free it.
    StyleSheet_clear(StyleSheet_get(), 1);
    EXPECT_STREQ(StyleSheet_get()->name, "default");
}

// A font section read at once answers as the profile functions answer key
// by key, whatever the file holds: other cases, blanks, quotes, empty and
// repeated keys, numbers that are not plain, names cut to the face's size,
// a second section of the same name and a section larger than one read.
TEST_F(StyleTest, FontSectionsReadAtOnceAnswerAsTheProfileFunctions)
{
    // The reference answer: one profile call per key, with the same defaults the loader must use.
    // Expected values therefore need not be written out for the odd sections below.
    auto byKey = [](LPCSTR section) {
        // Zeroed, as is the struct given to Style_loadFont, because the two are later compared
        // byte for byte, including the fields no key sets and the bytes after the face name's end.
        LOGFONTA f = {};
        GetPrivateProfileStringA(section, "FaceName", "Courier", f.lfFaceName, LF_FACESIZE, g_settings.c_str());
        auto n = [&](LPCSTR key, int fallback) { return (int)GetPrivateProfileIntA(section, key, fallback, g_settings.c_str()); };
        f.lfHeight = n("Height", 0);
        f.lfWidth = n("Width", 0);
        f.lfPitchAndFamily = (BYTE)n("PitchAndFamily", 0);
        f.lfCharSet = (BYTE)n("CharSet", 0);
        f.lfEscapement = n("Escapement", 0);
        f.lfWeight = n("Weight", 400);
        f.lfItalic = (BYTE)n("Italic", 0);
        f.lfUnderline = (BYTE)n("Underline", 0);
        f.lfQuality = PROOF_QUALITY;
        return f;
    };
    std::string many;
    // Each line takes 30 to 32 bytes, so about 19,000 bytes of filler stand before the keys that
    // matter.
    for (int i = 0; i < 600; ++i)
        many += "Filler" + std::to_string(i) + "=" + std::string(20, 'x') + "\r\n";
    // Two of the names probe the size limit: 60 letters must be cut to 31, while 31 letters just
    // fit beside the closing null.
    const std::string sections[] = {
        "FaceName=Liberation Sans\r\nHeight=-13\r\nWidth=6\r\nWeight=700\r\nItalic=1\r\nUnderline=1\r\n"
        "CharSet=0\r\nPitchAndFamily=34\r\nEscapement=900\r\n",
        "facename=Liberation Mono\r\nHEIGHT=-20\r\nweight=300\r\n",
        "FaceName =  Liberation Serif  \r\n  Height = -17 \r\nWeight\t=\t600\r\n",
        "FaceName=\"Liberation Serif\"\r\nHeight=\"12\"\r\nWidth='7'\r\nWeight=\"500\r\n",
        "FaceName=\r\nHeight=\r\nWeight=\r\n",
        "Height=5\r\nHeight=7\r\nFaceName=First\r\nFaceName=Second\r\n",
        "Height\r\nFaceName\r\n;Weight=900\r\n",
        "Height=12px\r\nWidth=0x10\r\nWeight=+650\r\nItalic=010\r\nEscapement=99999999999\r\nCharSet=-\r\n"
        "Underline=-0\r\nPitchAndFamily= 2\r\n",
        "FaceName=" + std::string(60, 'L') + "\r\nHeight=-2147483648\r\nWidth=4294967295\r\n",
        "FaceName=" + std::string(31, 'M') + "\r\nWeight=1000000000\r\n",
        "H\xE9ight=5\r\nHeight=9\r\nFaceN\xE4me=x\r\n",
        many + "FaceName=Liberation Mono\r\nHeight=-11\r\n",
        "",
    };
    for (const std::string& body : sections) {
        SCOPED_TRACE(body.substr(0, 120));
        // The neighbours are bait: a reader that starts too early picks up Height=1, and one that
        // runs on past the section's end picks up Weight=800.
        Settings("[Main]\r\nHeight=1\r\n[Normal Font]\r\n" + body + "[Other]\r\nWeight=800\r\n[normal font]\r\nWidth=3\r\nWeight=100\r\n");
        LOGFONTA read = {};
        Style_loadFont(&read, "Normal");
        const LOGFONTA expected = byKey("Normal Font");
        EXPECT_STREQ(read.lfFaceName, expected.lfFaceName);
        EXPECT_EQ(read.lfHeight, expected.lfHeight);
        EXPECT_EQ(read.lfWidth, expected.lfWidth);
        EXPECT_EQ(read.lfWeight, expected.lfWeight);
        EXPECT_EQ(read.lfEscapement, expected.lfEscapement);
        EXPECT_EQ(read.lfItalic, expected.lfItalic);
        EXPECT_EQ(read.lfUnderline, expected.lfUnderline);
        EXPECT_EQ(read.lfCharSet, expected.lfCharSet);
        EXPECT_EQ(read.lfPitchAndFamily, expected.lfPitchAndFamily);
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
    }
    // No section at all: every default.
    Settings("[Main]\r\nHeight=1\r\n");
    LOGFONTA read = {};
    Style_loadFont(&read, "Heading3");
    EXPECT_STREQ(read.lfFaceName, "Courier");
    EXPECT_EQ(read.lfWeight, 400);
    EXPECT_EQ(read.lfHeight, 0);
}

// Uses no fixture, so it wires and unwires the engine itself. Setting a null path brings the
// default name back, also after another path was in force.
TEST(DocumentHooksTest, DefaultSettingsFile)
{
    Engine_wire();
    Shell_setSettingsFile(nullptr);
    EXPECT_STREQ(Document_settingsFile(), "qorvdl.ini");
    Shell_setSettingsFile("C:\\x\\own.ini");
    EXPECT_STREQ(Document_settingsFile(), "C:\\x\\own.ini");
    Shell_setSettingsFile(nullptr);
    // The main window is the frame's: none before the program fills it in.
    EXPECT_EQ(Document_mainWindow(), nullptr);
    Engine_unwire();
}

} // namespace

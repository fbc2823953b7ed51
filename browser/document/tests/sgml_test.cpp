// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "sgml.h"
#include "htmldtd.h"
#include "recording.h"
#include "hooks.h"
#include "docres.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The recording's log made readable: runs of characters as one quoted
// text, elements by name, entities by name; abort and free left out.
std::string Compact(const std::string& log)
{
    // Finished tokens gather in out, while text holds the run of characters still growing; it is
    // moved to out only when another kind of event or the end of the log cuts it off.
    std::string out, text;
    // Flushes the pending run before adding t, so characters stay ahead of the event that followed
    // them. Only the very first piece goes without a leading blank, and an empty t does nothing
    // but flush.
    auto token = [&](const std::string& t) {
        if (!text.empty()) {
            out += (out.empty() ? "'" : " '") + text + "'";
            text.clear();
        }
        if (!t.empty())
            out += (out.empty() ? "" : " ") + t;
    };
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        std::string line = log.substr(start, end - start);
        start = end == std::string::npos ? log.size() : end + 1;
        auto rest = [&](size_t at) { return line.substr(at); };
        if (line.rfind("put_character ", 0) == 0) {
            // The prefix is 14 characters long, and what follows is taken as the recording wrote
            // it. A newline therefore shows up in the expected strings as the four characters
            // \x0A.
            text += rest(14);
        } else if (line.rfind("start_element ", 0) == 0) {
            // With no attributes there is no second blank, so blank is npos and the substr below
            // simply runs to the end of the line. "start_element N 2=x" gives the name of element
            // N followed by " 2=x".
            size_t blank = line.find(' ', 14);
            int n = std::stoi(line.substr(14, blank - 14));
            token("<" + std::string(HTML_dtd.tags[n].name) + (blank == std::string::npos ? "" : rest(blank)) + ">");
        } else if (line.rfind("end_element ", 0) == 0) {
            token("</" + std::string(HTML_dtd.tags[std::stoi(rest(12))].name) + ">");
        } else if (line.rfind("put_entity ", 0) == 0) {
            token("&" + std::string(HTML_dtd.entityNames[std::stoi(rest(11))]) + ";");
        } else if (line != "abort" && line != "free") {
            // A line of an unexpected kind is kept with a question mark, so that a call the cases
            // did not foresee breaks the comparison instead of vanishing.
            token("?" + line);
        }
    }
    // Text at the very end has no later event to push it out.
    token("");
    return out;
}

// The parser takes over the sink: freeing the parser frees the sink too, which Parse checks
// through the count of frees. The recording stays with the caller and has to outlive the parser.
Stream* NewParser(Recording* recording)
{
    Stream* sink = RecordingStream_new(recording);
    RecordingStream_setAttributeCount(sink, HTML_MAX_ATTRIBUTES);
    Stream* parser = SGMLParser_new(&HTML_dtd, sink);
    EXPECT_NE(parser, nullptr);
    return parser;
}

// Feeds `html` in blocks ending at the given offsets (and one for the rest).
std::string Parse(const std::string& html, const std::vector<size_t>& cuts = {})
{
    Recording recording;
    Stream* parser = NewParser(&recording);
    size_t at = 0;
    // The cuts are absolute offsets in ascending order, none past the end. For "abcd", {1, 3}
    // feeds "a", "bc" and "d"; a cut at 0 or at the end makes an empty block, which the parser has
    // to accept.
    for (size_t cut : cuts) {
        parser->isa->put_block(parser, html.data() + at, (int)(cut - at));
        at = cut;
    }
    parser->isa->put_block(parser, html.data() + at, (int)(html.size() - at));
    // The log is read only after the free. The end of a block is not the end of the text, so a
    // reference left open, as in "a&amp", can be settled only here.
    parser->isa->free(parser);
    EXPECT_EQ(recording.frees, 1);
    return Compact(recording.log);
}

// One row of the table: name becomes part of the test's name, and events is the transcript in the
// form Compact gives. The markup is a std::string rather than a char pointer so that a row can
// hold a NUL byte.
struct Case {
    const char* name;
    std::string html;
    const char* events;
};

// Attribute numbers in the transcripts: A 2=HREF 3=NAME; IMG 1=ALT 2=ISMAP 3=SRC.
const Case kCases[] = {
    {"plain text", "Hello, world", "'Hello, world'"},
    {"blank after < skips to >", "a < b> c", "'a  c'"},
    {"empty tag", "x<>y", "'xy'"},
    {"empty end tag", "x</>y", "'xy'"},
    {"unknown end tag", "x</FOO>y", "'xy'"},
    {"unknown start tag runs past a quoted >", "x<FOO BAR=1 TITLE='>' HREF=\"a>b\">y", "'xy'"},
    {"unknown tag with an unquoted value", "x<SPAN CLASS=a>y</SPAN>z", "'xyz'"},
    {"unknown attribute of a known tag runs past a quoted >", "<P CLASS=\"a>b\" ALIGN=right>x", "<P 0=right> 'x'"},
    {"case-blind tag and attribute", "<a hReF=X>t</a>", "<A 2=X> 't' </A>"},
    {"quoted values", "<A HREF=\"x y\" NAME='z'>", "<A 2=x y 3=z>"},
    {"blanks around =", "<A HREF = \"x\"  NAME\n=\ty>", "<A 2=x 3=y>"},
    {"value right after quote", "<A HREF='x'NAME=y>", "<A 2=x 3=y>"},
    {"attribute without value", "<A NAME HREF=x>", "<A 2=x 3=>"},
    {"= then >", "<A HREF=>", "<A 2=>"},
    {"unknown attribute dropped", "<A FOO=bar HREF=x BAZ>", "<A 2=x>"},
    {"= starts a name", "<A =x HREF=y>", "<A 2=y>"},
    {"quoted value keeps > and newline", "<IMG SRC=\"a>\nb\" ALT='x'>", "<IMG 1=x 3=a>\\x0Ab>"},
    {"bare ISMAP", "<IMG SRC=a.gif ISMAP>", "<IMG 2= 3=a.gif>"},
    {"repeated attribute keeps the last", "<A HREF=1 HREF=2>", "<A 2=2>"},
    {"entity", "&amp;", "&amp;"},
    {"entity ended by blank keeps it", "&amp x", "&amp; ' x'"},
    {"entity ended by a digit", "&copy2005 x", "'&copy2005 x'"},
    {"references at the end of the text", "a&amp", "'a' &amp;"},
    {"character reference at the end of the text", "a&#66", "'aB'"},
    {"ampersand at the end of the text", "a&", "'a&'"},
    {"unknown entity at the end of the text", "a&zz", "'a&zz'"},
    {"entity ended by a blank before a year", "&copy 2005", "&copy; ' 2005'"},
    {"entity ended by another entity", "&lt&gt;", "&lt; &gt;"},
    {"unknown entity", "&foo;", "'&foo;'"},
    {"ampersand blank", "& x", "'& x'"},
    {"entity names are case-sensitive", "&AMP;&Eacute;", "'&AMP;' &Eacute;"},
    {"unknown entity before a tag", "AT&T<BR>x", "'AT&T' <BR> 'x'"},
    {"ampersand before a tag", "a&<B>", "'a&' <B>"},
    {"overlong entity name before a tag", "&qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq<BR>",
     "'&qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq' <BR>"},
    {"character reference", "&#65;", "'A'"},
    {"hex reference", "&#x41;&#X4a;", "'AJ'"},
    {"empty reference", "a&#;b", "'ab'"},
    {"reference ended by blank", "&#66 x", "'B x'"},
    {"reference ended by a tag", "&#66<BR>", "'B' <BR>"},
    {"references beyond 255 in the code page", "&#8217;&#8212;&#x2014;&#8364;&#x178;", "'\\x92\\x97\\x97\\x80\\x9F'"},
    {"references the code page lacks", "&#321;&#x4E2D;&#128512;&#99999999999999;", "'\?\?\?\?'"},
    {"code page bytes by number", "&#150;&#233;&#160;", "'\\x96\\xE9\\xA0'"},
    {"control references", "&#0;&#1;&#27;&#127;&#129;&#x9D;", "'\?\?\?\?\?\?'"},
    {"white-space references", "a&#9;b&#10;c", "'a\\x09b\\x0Ac'"},
    {"reference digits then letters", "&#67z9;", "'Cz9;'"},
    {"reference without digits", "&#xyz;q", "'yz;q'"},
    {"entities in TITLE", "<TITLE>Fish &amp; Chips&#8217;</TITLE>", "<TITLE> 'Fish ' &amp; ' Chips\\x92' </TITLE>"},
    {"B is transparent for entities", "<TITLE><B>&amp;</B></TITLE>", "<TITLE> <B> &amp; </B> </TITLE>"},
    {"B at top level", "<B>x</B>", "<B> 'x' </B>"},
    {"B end without start", "x</B>", "'x' </B>"},
    {"end tag with a line break or tab before >", "<A HREF=x>t</A\r\n>u<B>v</B\t>w", "<A 2=x> 't' </A> 'u' <B> 'v' </B> 'w'"},
    {"end tag with blank", "<A>t</A >u", "<A> 't' </A> 'u'"},
    {"end tag of element not open", "<UL><LI>x</OL>y", "<UL> <LI> 'xy'"},
    {"end tag pops inner elements", "<UL><LI>a<OL><LI>b</UL>c", "<UL> <LI> 'a' <OL> <LI> 'b' </OL> </UL> 'c'"},
    {"/ after a name makes an end tag", "<UL>a<UL/>b<B/>", "<UL> 'a' </UL> 'b' </B>"},
    {"/ after the name of an empty element starts it", "a<BR/>b<HR/><IMG/ SRC=x><br />",
     "'a' <BR> 'b' <HR> <IMG 3=x> <BR>"},
    {"/ keeps the name read so far", "<UL>a<U/L>b", "<UL> 'a' </UL> 'b'"},
    {"empty element end tag ignored", "<BR>x</BR><HR>", "<BR> 'x' <HR>"},
    {"P is stacked", "<P>a</P>b", "<P> 'a' </P> 'b'"},
    {"XMP literal", "<XMP>a<b>&amp;</xmp>c", "<XMP> 'a<b>&amp;' </XMP> 'c'"},
    {"XMP end tag with blank stays text", "<XMP>a</XMP >b", "<XMP> 'a</XMP >b'"},
    {"XMP partial end tag", "<XMP></XM</X>", "<XMP> '</XM</X>'"},
    {"XMP lone <", "<XMP><>", "<XMP> '<>'"},
    {"LISTING literal", "<LISTING>x</listing>y", "<LISTING> 'x' </LISTING> 'y'"},
    {"PLAINTEXT never ends", "<PLAINTEXT>a<b></B>", "<PLAINTEXT> 'a<b></B>'"},
    {"comment", "a<!-- x -- y -->b", "'ab'"},
    {"> alone does not end comment", "a<!-- x > y -->b", "'ab'"},
    {"comment blanks before >", "a<!-- x --  >b", "'ab'"},
    {"shortest comment", "a<!---->b", "'ab'"},
    {"declaration skipped", "a<!DOCTYPE html>b", "'ab'"},
    {"one dash declaration", "a<!-x>b", "'ab'"},
    {"NUL ignored", std::string("a\0b", 3), "'ab'"},
    {"high bytes are text and values", "\xE9<A HREF=\xE9>", "'\\xE9' <A 2=\\xE9>"},
    {"high byte ends a tag name", "<B\xC9>x", "<B> 'x'"},
    {"high byte after < is junk", "<\xC9>x", "'x'"},
    {"unterminated tag", "x<A HREF='abc", "'x'"},
    {"unterminated end tag", "<UL>x</UL", "<UL> 'x'"},
    {"heading", "<H1 ALIGN=center>T</H1>", "<H1 0=center> 'T' </H1>"},
    {"form", "<FORM METHOD=post ACTION=/x><INPUT TYPE=text NAME=q></FORM>",
     "<FORM 0=/x 2=post> <INPUT 3=q 6=text> </FORM>"},
};

// Runs each row of kCases through both tests below, so a new row is checked for its events and for
// its independence of block edges without further code.
class SgmlCase : public ::testing::TestWithParam<Case> {};

TEST_P(SgmlCase, GivesTheEvents)
{
    EXPECT_EQ(Parse(GetParam().html), GetParam().events);
}

// A block may end inside a name, a quoted value, a reference or a comment, so the parser has to
// carry its whole state from one put_block to the next. The uncut parse is the yardstick here;
// whether it is right is the other test's business.
TEST_P(SgmlCase, DoesNotDependOnBlocks)
{
    const std::string& html = GetParam().html;
    std::string whole = Parse(html);
    // Both ends are included, which also tries an empty first block and an empty last one.
    for (size_t cut = 0; cut <= html.size(); ++cut)
        EXPECT_EQ(Parse(html, {cut}), whole) << "cut at " << cut;
    std::vector<size_t> bytes;
    // Starts at 1 because Parse adds the block after the last cut itself: three bytes need the
    // cuts 1 and 2.
    for (size_t i = 1; i < html.size(); ++i)
        bytes.push_back(i);
    EXPECT_EQ(Parse(html, bytes), whole) << "one byte per block";
}

// GoogleTest accepts only letters, digits and underscores in these names, so everything else
// becomes an underscore. Different names can then turn out alike, and the index keeps them apart:
// "= then >", row 13, becomes "__then___13".
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum((unsigned char)*p) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Html, SgmlCase, ::testing::ValuesIn(kCases), CaseName);

// A row's index is its number throughout the engine's calls, so looking up each name must lead
// back to the same index. This also catches duplicates: of two rows with one name, at least one
// would get the other's number.
TEST(HtmlDtd, EveryRowIsFoundByItsName)
{
    ASSERT_EQ(HTML_dtd.tagCount, HTML_ELEMENTS);
    ASSERT_EQ(HTML_dtd.entityCount, 155);
    for (int i = 0; i < HTML_dtd.tagCount; ++i) {
        const HtmlTag& tag = HTML_dtd.tags[i];
        EXPECT_EQ(HtmlDtd_findTag(&HTML_dtd, tag.name), i) << tag.name;
        std::string lower = tag.name;
        for (char& c : lower)
            c = (char)std::tolower((unsigned char)c);
        // Tag names are matched without regard to case, unlike the entity names further down.
        EXPECT_EQ(HtmlDtd_findTag(&HTML_dtd, lower.c_str()), i) << lower;
        EXPECT_LE(tag.attributeCount, HTML_MAX_ATTRIBUTES);
        for (int a = 0; a < tag.attributeCount; ++a)
            EXPECT_EQ(HtmlDtd_findAttribute(&tag, tag.attributes[a].name), a) << tag.name << " " << a;
        // The comparison is strict: a tag name of exactly SGML_NAME_MAX characters already fails.
        EXPECT_LT(std::strlen(tag.name), (size_t)SGML_NAME_MAX);
    }
    for (int i = 0; i < HTML_dtd.entityCount; ++i) {
        EXPECT_EQ(HtmlDtd_findEntity(&HTML_dtd, HTML_dtd.entityNames[i]), i) << HTML_dtd.entityNames[i];
        if (i > 0) {
            // Names must rise strictly in byte order, capitals before small letters, so "AElig"
            // comes before "amp". A new entity has to go in at its place, which shifts the numbers
            // of all entities after it.
            EXPECT_LT(std::strcmp(HTML_dtd.entityNames[i - 1], HTML_dtd.entityNames[i]), 0);
        }
    }
    EXPECT_EQ(HtmlDtd_findTag(&HTML_dtd, "BLINK"), -1);
    // "amp" exists, but entity names are case-sensitive, so this spelling must not find it.
    EXPECT_EQ(HtmlDtd_findEntity(&HTML_dtd, "Amp"), -1);
}

// Pins the named constants to the table: each HTML_ constant listed is used as an index, and a row
// inserted without its constant would make the names disagree.
TEST(HtmlDtd, NumbersAndTexts)
{
    struct Row { int element; const char* name; int kind; };
    // The kind decides how the parser treats what follows the start tag. Literal elements keep
    // markup as text, as XMP does in kCases, while the inline and empty ones are not stacked.
    const Row rows[] = {
        {HTML_A, "A", HTML_MIXED}, {HTML_B, "B", HTML_INLINE}, {HTML_BASE, "BASE", HTML_EMPTY},
        {HTML_H1, "H1", HTML_MIXED}, {HTML_H6, "H6", HTML_MIXED}, {HTML_HEAD, "HEAD", HTML_MIXED},
        {HTML_IMG, "IMG", HTML_EMPTY}, {HTML_LISTING, "LISTING", HTML_LITERAL}, {HTML_OL, "OL", HTML_MIXED},
        {HTML_PLAINTEXT, "PLAINTEXT", HTML_LITERAL}, {HTML_TITLE, "TITLE", HTML_RCDATA},
        {HTML_XMP, "XMP", HTML_LITERAL}, {HTML_TT, "TT", HTML_INLINE}, {HTML_SCRIPT, "SCRIPT", HTML_LITERAL},
        {HTML_STYLE, "STYLE", HTML_LITERAL},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(HTML_dtd.tags[row.element].name, row.name);
        EXPECT_EQ(HTML_dtd.tags[row.element].contents, row.kind) << row.name;
    }
    EXPECT_STREQ(HTML_dtd.tags[HTML_INPUT].attributes[HTML_INPUT_MAXLENGTH].name, "MAXLENGTH");
    EXPECT_STREQ(HTML_dtd.tags[HTML_META].attributes[HTML_META_HTTP_EQUIV].name, "HTTP-EQUIV");

    struct Text { const char* entity; const char* text; };
    // These are the replacement texts, looked up by number through the name. Some are a single
    // byte, such as "\xBD" for frac12, others are spelled out, such as "1/3" for frac13, and shy
    // has an empty one.
    const Text texts[] = {
        {"amp", "&"}, {"nbsp", " "}, {"times", "*"}, {"emsp", "  "}, {"shy", ""}, {"trade", "(TM)"},
        {"hellip", ". . ."}, {"larr", "<--"}, {"rarr", "-->"}, {"frac12", "\xBD"}, {"frac13", "1/3"},
        {"AElig", "\xC6"}, {"yuml", "\xFF"}, {"lsquo", "`"}, {"die", "\xA8"},
    };
    for (const Text& t : texts)
        EXPECT_STREQ(HtmlDtd_entityText(HtmlDtd_findEntity(&HTML_dtd, t.entity)), t.text) << t.entity;
    // Numbers outside the table give an empty string, not null, so the -1 of a failed lookup can
    // be passed straight in. The valid numbers end at 154, which makes 155 the first one past
    // them.
    EXPECT_STREQ(HtmlDtd_entityText(-1), "");
    EXPECT_STREQ(HtmlDtd_entityText(155), "");
}

// A target that checks what a well-behaved parser may send: numbers in
// range, attribute values readable, and every end of a stacked element
// matching the innermost one it started.
struct Checker {
    // Has to stay the first member: the callbacks get a Stream pointer and cast it back to
    // Checker.
    Stream base;
    // Stacked elements started and not yet ended, the innermost at the back. What is left here
    // when the parser is freed is not counted as a failure, since open elements are dropped
    // without end calls.
    std::vector<int> open;
    long events = 0;
    long failures = 0;
    size_t longestValue = 0;
    bool freed = false;
};

const HtmlTag& TagOf(int element)
{
    return HTML_dtd.tags[element];
}

// Empty and inline elements are left out because their ends need not pair up with starts: "x</B>"
// passes on an end of B that was never started.
bool Stacked(int element)
{
    int kind = TagOf(element).contents;
    return kind != HTML_EMPTY && kind != HTML_INLINE;
}

void CheckerStart(Stream* s, int element, const BOOL* present, const LPCSTR* values)
{
    Checker* c = (Checker*)s;
    ++c->events;
    // The range is tested first because TagOf indexes the table without a check of its own.
    if (element < 0 || element >= HTML_ELEMENTS) {
        ++c->failures;
        return;
    }
    for (int i = 0; i < TagOf(element).attributeCount; ++i)
        if (present[i] && values[i])
            c->longestValue = std::max(c->longestValue, std::strlen(values[i]));
    if (Stacked(element))
        c->open.push_back(element);
}

void CheckerEnd(Stream* s, int element)
{
    Checker* c = (Checker*)s;
    ++c->events;
    if (element < 0 || element >= HTML_ELEMENTS) {
        ++c->failures;
        return;
    }
    if (!Stacked(element))
        return;
    // An end tag that closes outer elements must be preceded by the ends of the stacked ones
    // inside it, as in "</OL> </UL>". On a mismatch nothing is popped, so the ends that follow are
    // judged against the same innermost element.
    if (c->open.empty() || c->open.back() != element)
        ++c->failures;
    else
        c->open.pop_back();
}

void CheckerEntity(Stream* s, int entity)
{
    Checker* c = (Checker*)s;
    ++c->events;
    if (entity < 0 || entity >= HTML_ENTITIES)
        ++c->failures;
}

// Only counts; DeepNesting and HugeTextWithoutTags rely on one event for each character.
void CheckerCharacter(Stream* s, int)
{
    ++((Checker*)s)->events;
}

void CheckerFree(Stream* s)
{
    ((Checker*)s)->freed = true;
}

int CheckerAbort(Stream*)
{
    return 0;
}

// The entries are positional and must keep the order of the class structures. The two null entries
// mean that this target takes text through CheckerCharacter alone; a parser calling either of them
// would crash.
const StructuredStreamClass kChecker = {
    {"Checker", CheckerFree, CheckerAbort, CheckerCharacter, nullptr, nullptr},
    CheckerStart, CheckerEnd, CheckerEntity,
};

// The caller owns the checker, often on its stack. CheckerFree merely sets a flag, so the counts
// can still be read after the parser has freed its target. The class pointer has to be set before
// the parser is made.
void Check(const std::string& html, Checker& checker)
{
    checker.base.isa = &kChecker.base;
    Stream* parser = SGMLParser_new(&HTML_dtd, &checker.base);
    ASSERT_NE(parser, nullptr);
    parser->isa->put_block(parser, html.data(), (int)html.size());
    parser->isa->free(parser);
    EXPECT_TRUE(checker.freed);
    EXPECT_EQ(checker.failures, 0);
}

// Needs a target of its own, because the transcripts write "2=" for a bare attribute just as for
// one with "=" and nothing after it. Here the null pointer itself is looked at.
TEST(SgmlParser, BareAttributeHasNoValue)
{
    struct Seen {
        Stream base;
        bool ismap = false;
        // Starts out non-null, so the check for null at the end also proves that the callback ran.
        const char* ismapValue = "unset";
        std::string src;
    } seen;
    static const StructuredStreamClass kind = {
        {"Seen", [](Stream*) {}, [](Stream*) { return 0; }, [](Stream*, int) {}, nullptr, nullptr},
        [](Stream* s, int element, const BOOL* present, const LPCSTR* values) {
            Seen* me = (Seen*)s;
            if (element != HTML_IMG)
                return;
            // Each IMG overwrites what the one before left, so the checks after the parse see the
            // second tag only.
            me->ismap = present[HTML_IMG_ISMAP];
            me->ismapValue = values[HTML_IMG_ISMAP];
            // The text is copied during the call. Of the ISMAP value only the pointer is kept, and
            // it is merely compared with null.
            me->src = values[HTML_IMG_SRC] ? values[HTML_IMG_SRC] : "(null)";
        },
        [](Stream*, int) {}, [](Stream*, int) {},
    };
    seen.base.isa = &kind.base;
    Stream* parser = SGMLParser_new(&HTML_dtd, &seen.base);
    // The first tag leaves a value in the ISMAP slot; the second must not see it.
    parser->isa->put_string(parser, "<IMG ISMAP=old SRC=x><IMG SRC=a.gif ISMAP>");
    parser->isa->free(parser);
    EXPECT_TRUE(seen.ismap);
    EXPECT_EQ(seen.ismapValue, nullptr);
    EXPECT_EQ(seen.src, "a.gif");
}

TEST(SgmlParser, NeedsATarget)
{
    EXPECT_EQ(SGMLParser_new(&HTML_dtd, nullptr), nullptr);
    Recording recording;
    Stream* sink = RecordingStream_new(&recording);
    EXPECT_EQ(SGMLParser_new(nullptr, sink), nullptr);
    // A failed SGMLParser_new does not take over the target, so it is still the caller's to free.
    sink->isa->free(sink);
}

TEST(SgmlParser, FreeAndAbortReachTheTarget)
{
    Recording recording;
    Stream* parser = NewParser(&recording);
    parser->isa->put_string(parser, "<UL><LI>x");
    // An abort is passed on but does not end the parser's life; the free is still needed after it.
    EXPECT_EQ(parser->isa->abort(parser), 0);
    parser->isa->free(parser);
    // Open elements are dropped without end calls.
    EXPECT_EQ(recording.log, "start_element " + std::to_string(HTML_UL) + "\nstart_element " + std::to_string(HTML_LI) +
                                 "\nput_character x\nabort\nfree\n");
}

const std::string kCommentText =
    "This document was ended while still within an HTML comment.  This is usually the result of an error in "
    "the HTML document.  All HTML comments must be ended with \"-->\", not with just \">\".";

// The verdict depends on whether the text can still be a comment when it ends. "a<!" and "a<!-"
// can, and "a<!-- x --" still lacks its closing ">", so all are reported; "a<!DOCTYPE" is already
// known to be another declaration.
TEST(SgmlParser, DocumentEndingInACommentIsReported)
{
    struct Ending {
        const char* html;
        bool reported;
    };
    const Ending endings[] = {
        {"a<!-- open", true}, {"a<!-- x --", true}, {"a<!-- x -- ", true}, {"a<!", true}, {"a<!-", true},
        {"a<!-- done -->", false}, {"a<!DOCTYPE", false}, {"a<B", false}, {"", false},
    };
    // The frame's main window owns the box.
    EngineHooks hooks = Engine_wiring();
    // The handle is made up and serves only for comparison with the owner of the recorded box.
    hooks.document.mainWindow = [] { return (HWND)0x1234; };
    Engine_install(hooks);
    for (const Ending& e : endings) {
        // A new recorder for each ending, so that the boxes of one do not count towards the next.
        qortest::FunnelRecorder funnel;
        Recording recording;
        Stream* parser = NewParser(&recording);
        parser->isa->put_string(parser, e.html);
        // Both calls are made on purpose: ending the parser by abort and then free must bring up
        // one box, not two.
        parser->isa->abort(parser);
        parser->isa->free(parser);
        // Stops the test on a wrong count, because boxes[0] is read below.
        ASSERT_EQ(funnel.boxes.size(), e.reported ? 1u : 0u) << e.html;
        EXPECT_EQ(recording.aborts, 1);
        if (!e.reported)
            continue;
        const qortest::Box& box = funnel.boxes[0];
        EXPECT_EQ(box.owner, (HWND)0x1234);
        EXPECT_EQ(box.caption, "Error");
        // Only the icon bits are compared; the type may carry buttons and other flags besides.
        EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONSTOP);
        EXPECT_EQ(box.text, kCommentText);
    }
    // The hooks are shared by the whole process, so they are taken down again for the tests that
    // follow.
    Engine_unwire();
    // The text comes from the string table the program carries.
    char text[512] = "";
    // A null name stands for the running executable. If the string cannot be loaded, text stays
    // empty and the comparison fails.
    LoadStringA(GetModuleHandleA(nullptr), IDS_COMMENT_NOT_ENDED, text, sizeof text);
    EXPECT_EQ(text, kCommentText);
}

TEST(SgmlParser, LongNamesAndValuesAreBounded)
{
    std::string longName(10000, 'Q');
    std::string longValue(10000, 'v');
    struct Long {
        std::string html;
        std::string events;
    };
    // Overlong names are read to their end and match nothing: "<AQQQ...>" must not be taken for A.
    // An overlong entity name comes back as text in full, values of 10000 characters arrive whole,
    // and 10000 nines give one "?" instead of a number that wrapped round.
    const Long cases[] = {
        {"<" + longName + " HREF=x>t", "'t'"},
        {"<A" + longName + ">t", "'t'"},
        {"<A " + longName + "=x HREF=y>", "<A 2=y>"},
        {"<A HREF=" + longValue + ">", "<A 2=" + longValue + ">"},
        {"<A HREF='" + longValue + "'>", "<A 2=" + longValue + ">"},
        {"<A NAME=\"" + longValue + "\">", "<A 3=" + longValue + ">"},
        {"<A FOO='" + longValue + "'>", "<A>"},
        {"<UL>x</UL" + longName + ">", "<UL> 'x'"},
        {"&" + longName + ";x", "'&" + longName + ";x'"},
        {"&" + longName + "<B>", "'&" + longName + "' <B>"},
        {"&#" + std::string(10000, '9') + ";", "'?'"},
        {"<XMP>" + longValue + "</XMP>", "<XMP> '" + longValue + "' </XMP>"},
    };
    for (const Long& c : cases)
        EXPECT_EQ(Parse(c.html), c.events) << c.html.substr(0, 40);

    // Values past the limit are cut to it.
    Checker checker;
    Check("<A HREF='" + std::string(SGML_VALUE_MAX + 5000, 'h') + "'><IMG ALT=" + std::string(50000, 'a') + ">",
          checker);
    // The checker keeps the longest value of both tags, so one that escaped the limit in either
    // would show. Equality also proves that the limit is used in full.
    EXPECT_EQ(checker.longestValue, (size_t)SGML_VALUE_MAX);
}

TEST(SgmlParser, DeepNesting)
{
    std::string html;
    // B is inline and adds no level, so the nesting is 50000 deep, not 100000.
    for (int i = 0; i < 50000; ++i)
        html += "<UL><B>";
    html += "x";
    for (int i = 0; i < 50000; ++i)
        html += "</UL>";
    Checker checker;
    Check(html, checker);
    EXPECT_TRUE(checker.open.empty());
    // 50000 starts each of UL and B, one character and 50000 ends of UL make 150001 events. No end
    // is made up for the B elements.
    EXPECT_EQ(checker.events, 50000 * 2 + 1 + 50000);

    // Past the depth limit the nesting is lost: the last ten ends find nothing open.
    std::string deeper;
    for (int i = 0; i < SGML_DEPTH_MAX + 10; ++i)
        deeper += "<UL>";
    for (int i = 0; i < SGML_DEPTH_MAX + 10; ++i)
        deeper += "</UL>";
    Checker deep;
    Check(deeper, deep);
    // All SGML_DEPTH_MAX + 10 starts are passed on, but only SGML_DEPTH_MAX ends are. The surplus
    // ends are swallowed by the parser, since Check would have counted them as failures.
    EXPECT_EQ(deep.open.size(), 10u);
}

// A page of everything the parser knows, for the mutation runs.
const char kPage[] =
    "<!DOCTYPE HTML><HTML><HEAD><TITLE>A &amp; B</TITLE><BASE HREF=\"http://x/\"></HEAD><BODY>\n"
    "<H1 ALIGN=center>Head&eacute;</H1><!-- a -- comment -->\n<P>Text <A HREF=\"#n\" NAME=n>link</A> "
    "<B>bold <I>it</I></B> &#65;&#x42; &lt;&gt; &unknown;<BR>\n<UL><LI>one<LI>two<OL STYLE=i><LI>x</OL></UL>\n"
    "<PRE>a  b\n&amp;</PRE><XMP><not a tag></XMP><LISTING>l</LISTING>\n<IMG SRC=a.gif ALT='pic' ISMAP>"
    "<FORM ACTION=/cgi METHOD=post><INPUT TYPE=checkbox NAME=c CHECKED><SELECT NAME=s><OPTION SELECTED>o"
    "</SELECT><TEXTAREA NAME=t ROWS=2 COLS=4>text\n</TEXTAREA></FORM><DL><DT>t<DD>d</DL>\n</BODY></HTML>";

TEST(SgmlParser, WholePage)
{
    const std::string page = kPage;
    // Attributes appear in the order of their numbers, not of the source, so CHECKED comes first
    // in INPUT. The HTML tags give no event, and the P left open is ended just before BODY.
    EXPECT_EQ(Parse(page),
              "<HEAD> <TITLE> 'A ' &amp; ' B' </TITLE> <BASE 0=http://x/> </HEAD> <BODY> '\\x0A' "
              "<H1 0=center> 'Head' &eacute; </H1> '\\x0A' <P> 'Text ' <A 2=#n 3=n> 'link' </A> ' ' "
              "<B> 'bold ' <I> 'it' </I> </B> ' AB ' &lt; &gt; ' &unknown;' <BR> '\\x0A' "
              "<UL> <LI> 'one' <LI> 'two' <OL 2=i> <LI> 'x' </OL> </UL> '\\x0A' "
              "<PRE> 'a  b\\x0A' &amp; </PRE> <XMP> '<not a tag>' </XMP> <LISTING> 'l' </LISTING> '\\x0A' "
              "<IMG 1=pic 2= 3=a.gif> <FORM 0=/cgi 2=post> <INPUT 1= 3=c 6=checkbox> <SELECT 1=s> "
              "<OPTION 0=> 'o' </SELECT> <TEXTAREA 0=4 1=t 2=2> 'text\\x0A' </TEXTAREA> </FORM> "
              "<DL> <DT> 't' <DD> 'd' </DL> '\\x0A' </P> </BODY>");
    std::string whole = Parse(page);
    // Stops at the first cut that differs, which spares a failure message for each later offset.
    for (size_t cut = 0; cut <= page.size(); ++cut)
        ASSERT_EQ(Parse(page, {cut}), whole) << "cut at " << cut;
}

// Damaged pages have no expected transcript, so they are held only to the rules in Checker and,
// now and then, to independence of the block edges.
TEST(SgmlParser, MutatedPagesEndCleanly)
{
    // The fixed seed makes a failure come back when the same program is run again.
    std::mt19937 random(8);
    const std::string page = kPage;
    // Holds a NUL and a high byte as well. The "sizeof specials - 1" below counts past the
    // embedded NUL and leaves out only the terminator.
    const char specials[] = "<>&#;=\"'/!- \n\0\xFF";
    for (int run = 0; run < 3000; ++run) {
        std::string html = page;
        int edits = 1 + (int)(random() % 12);
        // An erase can empty the page, and the remainder by its size would then divide by zero.
        for (int e = 0; e < edits && !html.empty(); ++e) {
            size_t at = random() % html.size();
            // The five edits are overwriting with a special, inserting one, erasing up to 8 bytes,
            // overwriting with an arbitrary byte, and copying 1 to 40 bytes from elsewhere in the
            // page, which doubles tags or tears them apart.
            switch (random() % 5) {
            case 0: html[at] = specials[random() % (sizeof specials - 1)]; break;
            case 1: html.insert(at, 1, specials[random() % (sizeof specials - 1)]); break;
            case 2: html.erase(at, 1 + random() % 8); break;
            case 3: html[at] = (char)(random() & 0xFF); break;
            default: html.insert(at, html.substr(random() % html.size(), 1 + random() % 40)); break;
            }
        }
        Checker checker;
        Check(html, checker);
        // Also true for failures raised inside Check, whose own ASSERT leaves only that function.
        // The page is printed escaped, since it can hold arbitrary bytes.
        if (HasFailure()) {
            ADD_FAILURE() << "run " << run << ": " << Recording_escape(html.data(), html.size());
            return;
        }
        // Cut once at a random place: the same events.
        if (run % 10 == 0) {
            size_t cut = random() % (html.size() + 1);
            ASSERT_EQ(Parse(html, {cut}), Parse(html)) << "run " << run << " cut " << cut;
        }
    }
}

// A mebibyte in a single block, with a newline at every 97th byte from the first on. Each byte
// must give one event, newlines included.
TEST(SgmlParser, HugeTextWithoutTags)
{
    std::string html(1 << 20, 'x');
    for (size_t i = 0; i < html.size(); i += 97)
        html[i] = '\n';
    Checker checker;
    Check(html, checker);
    EXPECT_EQ(checker.events, (long)html.size());
}

// The kept source is one store shared by the whole process, so it is emptied on both sides of each
// test.
class DocumentSourceTest : public ::testing::Test {
protected:
    void SetUp() override { DocumentSource_clear(); }
    void TearDown() override { DocumentSource_clear(); }

    // What the parser keeps of `html`: before its free and after.
    std::pair<std::string, std::string> Keep(const std::string& html)
    {
        Recording recording;
        recording.logBlocks = false;
        Stream* parser = NewParser(&recording);
        parser->isa->put_block(parser, html.data(), (int)html.size());
        // Copied at once, because the free below can still add to the store. The first string
        // holds what had left the parser's staging buffer by then, the second also what the free
        // moved over.
        std::string during = DocumentSource_text();
        parser->isa->free(parser);
        return {during, DocumentSource_text()};
    }
};

TEST_F(DocumentSourceTest, LineEndsAndNul)
{
    // A lone newline becomes "\r\n", an existing "\r\n" is not doubled, a lone "\r" stays and the
    // NUL is dropped. The length 13 is given because the literal would otherwise end at the NUL.
    EXPECT_EQ(Keep(std::string("<B>a\nb\0c\r\nd\re", 13)).second, "<B>a\r\nbc\r\nd\re");
}

TEST_F(DocumentSourceTest, StagingCountsBothBytesOfALineEnd)
{
    // 2048 newlines stage 4096 bytes: one full buffer is moved while parsing.
    auto kept = Keep(std::string(2048, '\n') + "x");
    // The "x" is still staged at this point and reaches the store with the free, which gives the
    // 4097 below.
    EXPECT_EQ(kept.first.size(), 4096u);
    EXPECT_EQ(kept.second.size(), 4097u);
    EXPECT_EQ(kept.second.find_first_not_of("\r\n"), 4096u);
    EXPECT_EQ(kept.second.substr(0, 4), "\r\n\r\n");

    DocumentSource_clear();
    // A line end across the buffer's edge stays whole.
    kept = Keep(std::string(4095, 'a') + "\nz");
    EXPECT_EQ(kept.second, std::string(4095, 'a') + "\r\nz");
}

// The limit is applied to whole stages, not to single bytes. The length may therefore pass it by
// up to one stage, and it stays a multiple of the stage because the remainder is dropped rather
// than moved at the free.
TEST_F(DocumentSourceTest, StopsNearTheLimit)
{
    auto kept = Keep(std::string(100000, 'a'));
    EXPECT_GE(kept.second.size(), (size_t)DOCUMENT_SOURCE_LIMIT);
    EXPECT_LE(kept.second.size(), (size_t)DOCUMENT_SOURCE_LIMIT + DOCUMENT_SOURCE_STAGE);
    EXPECT_EQ(kept.second.size() % DOCUMENT_SOURCE_STAGE, 0u);
}

TEST_F(DocumentSourceTest, DocumentsFollowEachOtherUntilCleared)
{
    // Keep does not clear the store, so the second document lands behind the first.
    Keep("one");
    Keep("two");
    EXPECT_STREQ(DocumentSource_text(), "onetwo");
    DocumentSource_append("\r\nthree", 7);
    EXPECT_STREQ(DocumentSource_text(), "onetwo\r\nthree");
    DocumentSource_clear();
    EXPECT_EQ(DocumentSource_length(), 0);
    // Staged bytes of a parser still running are dropped by the clear too.
    Recording recording;
    Stream* parser = NewParser(&recording);
    parser->isa->put_string(parser, "old");
    // "old" sits in the parser's own buffer here, not yet in the store, so the free that follows
    // must not bring it back.
    DocumentSource_clear();
    parser->isa->free(parser);
    EXPECT_STREQ(DocumentSource_text(), "");
}

} // namespace

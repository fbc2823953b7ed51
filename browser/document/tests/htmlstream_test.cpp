/*
 * Feeds HTML to the parser and compares the document it leaves with what is expected. In the tests
 * of tags and links, the document's chain of elements is written out as one line of text per
 * element and matched against a literal; others walk the chain themselves. State outlives a single
 * build: documents stay in the cache, the builder keeps a list depth, and the fake frame collects
 * form fields and search bar calls, so tests that build in a loop clear the cache first. Later
 * tests drive the same parser through the conversion table with recording sinks, and last through
 * real files on disk.
 */
#include "docfixture.h"
#include "anchor.h"
#include "file.h"
#include "format.h"
#include "loadmgr.h"
#include "winmem.h"
#include "htmlstream.h"
#include "htmldtd.h"
#include "recording.h"
#include "sgml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kPage[] = "http://host.example/dir/page.html";

class Html : public DocumentTest {
protected:
    // The result can be null when the page leaves no document, so a test that follows pointers in
    // it checks it first.
    CWinvindeDoc* Build(const std::string& html, LPCSTR address = kPage) { return BuildPage(html, address); }
    // Does not clear the cache. A test that builds several pages under one address does that
    // itself between them.
    std::string BuildDump(const std::string& html) { return Dump(Build(html)); }
    // The parser reports a comment left open at the end in a box.
    qortest::FunnelRecorder boxes;
};

// In a dump, P is a paragraph break, L a line break and R a rule before the element, s= its style,
// and a= its alignment (1 right, 2 centre). list=8/1 is list kind 8 at depth 1, and item=2/0 is
// the second item, with 1 after the slash for a DT term. An end tag that changes style or marks
// starts a new element, so a page that stops there ends with an empty "s=Normal".
TEST_F(Html, MainTagsGiveTheirElements)
{
    struct Case {
        LPCSTR html;
        LPCSTR dump;
    } cases[] = {
        {"plain text", "s=Normal \"plain text\"\n"},
        {"<H1>Head</H1>body", "P s=Heading1 \"Head\"\nP s=Normal \"body\"\n"},
        {"<H2 ALIGN=center>c</H2>", "P s=Heading2 a=2 \"c\"\nP s=Normal\n"},
        {"one<P>two<P ALIGN=right>three", "s=Normal \"one\"\nP s=Normal \"two\"\nP s=Normal a=1 \"three\"\n"},
        {"a<BR>b<HR>c", "s=Normal \"a\"\nL s=Normal \"b\"\nR s=Normal \"c\"\n"},
        {"a<br/>b<hr/>c", "s=Normal \"a\"\nL s=Normal \"b\"\nR s=Normal \"c\"\n"},
        {"<B>b</B><I>i</I><U>u</U><STRONG>s</STRONG><EM>e</EM>",
         "s=Normal b \"b\"\ns=Normal i \"i\"\ns=Normal u \"u\"\ns=Normal b \"s\"\ns=Normal i \"e\"\ns=Normal\n"},
        {"a\nb  \n c", "s=Normal \"a b c\"\n"},
        {"<PRE>x  y\nz</PRE>after",
         "P s=Preformatted \"x  y\"\nL s=Preformatted \"z\"\nP s=Normal \"after\"\n"},
        {"<UL><LI>one<LI>two</UL>end",
         "P L s=Normal list=8/1 item=1/0 \"one\"\nL s=Normal list=8/1 item=2/0 \"two\"\nP L s=Normal \"end\"\n"},
        {"<DL><DT>t<DD>d</DL>",
         "P L s=Normal list=7/1 item=1/1 \"t\"\nL s=Normal list=7/1 item=2/0 \"d\"\nP L s=Normal\n"},
        {"<OL><LI>a<UL><LI>b</UL><LI>c</OL>",
         "P L s=Normal list=6/1 item=1/0 \"a\"\nL s=Normal list=8/2 item=1/0 \"b\"\n"
         "L s=Normal list=6/1 item=2/0 \"c\"\nP L s=Normal\n"},
        // A blank between two marks parts their words; before a break it goes.
        {"<A HREF=\"other.html\">x</A> <A NAME=here>y</A>",
         "s=Normal href=http://host.example/dir/other.html \"x\"\ns=Normal \" \"\ns=Normal name=here \"y\"\n"
         "s=Normal\n"},
        {"<B>x</B> <P>y", "s=Normal b \"x\"\nP s=Normal \"y\"\n"},
        {"<A HREF=\"#part\">p</A>", "s=Normal href=#part \"p\"\ns=Normal\n"},
        {"<A HREF=\"/x.html#f\">q</A>", "s=Normal href=http://host.example/x.html#f \"q\"\ns=Normal\n"},
        {"<IMG SRC=\"i.gif\" ALIGN=middle ISMAP ALT=\"pic\">t",
         "s=Normal img=http://host.example/dir/i.gif align=1 ismap alt={pic}\ns=Normal \"t\"\n"},
        {"<IMG SRC=../t.xbm ALIGN=top><IMG SRC=b.gif>",
         "s=Normal img=http://host.example/t.xbm align=0\ns=Normal img=http://host.example/dir/b.gif align=2\n"},
        {"<IMG ALT=none>", ""},
        {"<BLOCKQUOTE>q<PRE>p</PRE>after</BLOCKQUOTE>",
         "P s=BlockQuote \"q\"\nP s=Preformatted \"p\"\nP s=Normal \"after\"\ns=Normal\n"},
        {"<ADDRESS>me</ADDRESS>", "P L s=Address \"me\"\nP L s=Normal\n"},
        {"<XMP><B>&amp;</XMP>", "P s=Example \"<B>&amp;\"\nP s=Normal\n"},
        {"<ICON VALUE=star ALIGN=left>", "s=Normal \"<star,left>\"\n"},
        {"<ALIGN ROLE=center>c</ALIGN>", "L s=Normal a=2 \"c\"\nL s=Normal\n"},
    };
    // The cases share one address, so the document of the case before is dropped before the next
    // page is built.
    for (const Case& c : cases) {
        DocCache_deleteAll();
        EXPECT_EQ(BuildDump(c.html), c.dump) << c.html;
    }
}

// The list depth is read without naming a document, so it is state that one build could hand on to
// the next.
TEST_F(Html, ANewDocumentStartsWithNoListOpen)
{
    // UL, OL and DL stay open at the end of this page, which gives depth 3. If that carried over,
    // the list on the next page would be dumped at depth 4 instead of as list=8/1.
    Build("<UL><LI>one<OL><LI>two<DL><DT>three");  // three lists never closed
    EXPECT_EQ(DocBuilder_listDepth(), 3);
    EXPECT_EQ(BuildDump("<P>next page<UL><LI>item</UL>after"),
              "P s=Normal \"next page\"\nP L s=Normal list=8/1 item=1/0 \"item\"\nP L s=Normal \"after\"\n");
    EXPECT_EQ(DocBuilder_listDepth(), 0);
}

TEST_F(Html, OrderedListNumberings)
{
    struct Case {
        LPCSTR tag;
        int kind;
    } cases[] = {
        {"<OL>", 6},           {"<OL ROMAN>", 3},      {"<OL ALPHA>", 5},      {"<OL STYLE=i>", 3},
        {"<OL STYLE=I>", 2},   {"<OL STYLE=a>", 5},    {"<OL STYLE=A>", 4},    {"<OL STYLE=RoMaN>", 3},
        {"<OL STYLE=alpha UPPER>", 4}, {"<OL ROMAN UPPER>", 2}, {"<OL ALPHA STYLE=1>", 6}, {"<OL STYLE=x>", 6},
    };
    for (const Case& c : cases) {
        DocCache_deleteAll();
        CWinvindeDoc* doc = Build(std::string(c.tag) + "<LI>x</OL>");
        ASSERT_NE(doc, nullptr);
        // LI puts the first text on the page, so the first element already carries the kind of its
        // list.
        EXPECT_EQ(doc->firstElement->listKind, c.kind) << c.tag;
    }
}

// Character data can end up in two places: the elements of the document, or the field text handed
// to the frame when a TEXTAREA is open. Entities have to be decoded on both routes.
TEST_F(Html, EntitiesLandWhereTextWould)
{
    EXPECT_EQ(BuildDump("<PRE>AT&amp;T &lt;x&gt;</PRE>"), "P s=Preformatted \"AT&T <x>\"\nP s=Normal\n");
    DocCache_deleteAll();
    Build("<FORM><TEXTAREA NAME=t>AT&amp;T\nline</TEXTAREA></FORM>");
    // The text of the area keeps its line break, but as "\r\n" where the page had a single "\n".
    EXPECT_EQ(g_frame.fieldText, "AT&T\r\nline");
}

// The text of a page as a reader sees it: runs of one line side by side,
// a line break as a newline.
std::string Text(const CWinvindeDoc* doc)
{
    std::string text;
    for (const CHyperTextObj* e = doc ? doc->firstElement : nullptr; e; e = e->next) {
        // An element with both kinds of break adds one newline, not two, and a break before the
        // first text adds none. "P L" elements therefore read as one line change. A null document
        // gives an empty string.
        if ((e->lineBreak || e->paragraphBreak) && !text.empty())
            text += '\n';
        if (e->text)
            text += (LPCSTR)*e->text;
    }
    return text;
}

// The blank after the end of an element that changes the style or the marks
// within a line parts the words, and a blank before its start does too.
TEST_F(Html, WordsStayApartAcrossEndTags)
{
    for (LPCSTR tag : {"CODE", "TT", "KBD", "SAMP", "VAR", "CITE", "DFN", "STRIKE", "B", "I", "EM", "STRONG", "U",
                       "A HREF=x", "SPAN"}) {
        // The end tag takes the name without attributes: "A HREF=x" gives "A". A tag with no space
        // is kept whole, since find then returns npos.
        std::string name = std::string(tag).substr(0, std::string(tag).find(' '));
        // For CODE this is "(<CODE>csh</CODE> and its <CODE>successor</CODE> <CODE>tcsh</CODE>",
        // then a newline and two more marked words. It covers a blank after an end tag, before a
        // start tag, between the two, and a newline standing in for a blank.
        std::string html = std::string("(<") + tag + ">csh</" + name + "> and its <" + tag + ">successor</" + name +
                           "> <" + tag + ">tcsh</" + name + ">\n<I>at</I> <B>once</B>";
        DocCache_deleteAll();
        EXPECT_EQ(Text(Build(html)), "(csh and its successor tcsh at once") << html;
    }
    // At the start of a line no blank is wanted.
    DocCache_deleteAll();
    EXPECT_EQ(Text(Build("<P> <CODE>a</CODE> b<BR> <B>c</B>\n<PRE>d</PRE> e")), "a b\nc\nd\ne");
}

// Real pages nobody here wrote: Debian's documentation as installed by setup.
const char* const kRealPages[] = {
    "Z:\\usr\\share\\doc\\debian\\FAQ\\*.en.html",
    "Z:\\usr\\share\\doc\\maint-guide\\html\\*.en.html",
    "Z:\\usr\\share\\doc\\libxslt1-dev\\html\\xsltproc.html",
    "Z:\\usr\\share\\doc\\libxslt1-dev\\html\\xslt.html",
    "Z:\\usr\\share\\doc\\libxslt1-dev\\html\\tutorial2\\libxslt_pipes.html",
};

// Expands the patterns into full paths. A pattern that matches nothing records a failure, yet the
// others are still searched, so one run names everything that is absent.
std::vector<std::string> RealPageFiles()
{
    std::vector<std::string> files;
    for (const char* pattern : kRealPages) {
        std::string dir = pattern;
        // A search gives back bare file names, so the folder is taken from the pattern by cutting
        // it after its last backslash.
        dir.erase(dir.rfind('\\') + 1);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        EXPECT_NE(search, INVALID_HANDLE_VALUE) << pattern << " is not installed (run ./qor setup)";
        if (search == INVALID_HANDLE_VALUE)
            continue;
        // FindFirstFileA has already filled in the first match, so it is stored before the next
        // one is asked for.
        do
            files.push_back(dir + found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return files;
}

bool IsWordByte(char c)
{
    // The cast matters: isalnum is undefined for negative values, which a plain char holds for
    // bytes from 128 up where char is signed.
    return std::isalnum((unsigned char)c) != 0;
}

// Occurrences of `word` with no letter or digit on either side.
int CountWord(const std::string& text, const std::string& word)
{
    // Counting "csh" in "tcsh csh" gives 1: the hit at 1 has a 't' before it, the hit at 5 has a
    // blank before it and the end of the text after it. The search resumes one byte after each
    // hit, so a rejected hit cannot hide a later one that overlaps it.
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if ((at == 0 || !IsWordByte(text[at - 1])) &&
            (at + word.size() == text.size() || !IsWordByte(text[at + word.size()])))
            ++n;
    return n;
}

// The words on either side of every "word</TAG> word" of the source where
// TAG changes nothing but the look of a line (start tags may stand before
// the second word).
std::vector<std::pair<std::string, std::string>> WordsAroundEndTags(const std::string& html)
{
    // Names are in lower case because the tag name is lowered before the comparison. The whole
    // name must match, so "</b >" is passed over.
    static const char* const inlineTags[] = {"a",   "b",    "i",    "u",   "em",  "strong", "code", "tt",
                                             "kbd", "samp", "var",  "cite", "dfn", "strike", "span"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t at = html.find("</"); at != std::string::npos; at = html.find("</", at + 2)) {
        size_t end = html.find('>', at);
        // Without a letter or digit right before the tag there is no word that could be glued to
        // the next one. The test for at == 0 comes first so that at - 1 stays inside the string.
        if (end == std::string::npos || at == 0 || !IsWordByte(html[at - 1]))
            continue;
        std::string name = html.substr(at + 2, end - at - 2);
        for (char& c : name)
            c = (char)std::tolower((unsigned char)c);
        bool inlineTag = false;
        for (const char* tag : inlineTags)
            inlineTag = inlineTag || name == tag;
        // A pair needs white space straight after the end tag. In "<B>a</B>b" the page itself
        // joins the two, so nothing can be asked of the text.
        size_t next = end + 1;
        if (!inlineTag || next >= html.size() || !std::isspace((unsigned char)html[next]))
            continue;
        while (next < html.size() && std::isspace((unsigned char)html[next]))
            ++next;
        // Steps over start tags such as the <I> in "</B> <I>word". If a tag has no '>', npos + 1
        // wraps to 0 and the scan goes on from the start of the page; the test next > end below
        // drops a position that did not get past the end tag.
        while (next + 1 < html.size() && html[next] == '<' && std::isalpha((unsigned char)html[next + 1]))
            next = html.find('>', next) + 1;
        // Walks back from the end tag to the start of its word. For "(<CODE>csh</CODE> and its" it
        // stops at the '>' of the start tag, so the pair is "csh" and "and".
        size_t first = at;
        while (first > 0 && IsWordByte(html[first - 1]))
            --first;
        size_t last = next;
        while (last < html.size() && IsWordByte(html[last]))
            ++last;
        // last > next drops the case where punctuation, not a word, follows the blank.
        if (next > end && last > next)
            pairs.push_back({html.substr(first, at - first), html.substr(next, last - next)});
    }
    return pairs;
}

// Each page builds a document whose text keeps apart the words an end tag
// and a blank part, and holds no control character.
TEST_F(Html, RealPagesKeepTheirWordsApartAndTheirTextClean)
{
    std::vector<std::string> files = RealPageFiles();
    // Guards against a run that passes because hardly any pages were found.
    ASSERT_GE(files.size(), 20u);
    size_t pairsSeen = 0, sheetsSeen = 0;
    for (const std::string& file : files) {
        std::string html = qortest::ReadFile(file);
        ASSERT_FALSE(html.empty()) << file;
        // Every page is built under the same address, so the previous one must leave the cache
        // first.
        DocCache_deleteAll();
        CWinvindeDoc* doc = Build(html, "http://docs.example/page.html");
        ASSERT_NE(doc, nullptr) << file;
        std::string text = Text(doc);
        for (const CHyperTextObj* e = doc->firstElement; e; e = e->next) {
            if (!e->text)
                continue;
            std::string run = (LPCSTR)*e->text;
            // Read as unsigned, so that bytes from 128 up do not count as less than 32. Tab is
            // allowed, and the first bad byte of a run is enough to report it.
            for (unsigned char c : run)
                if ((c < 32 && c != '\t') || c == 127) {
                    ADD_FAILURE() << file << ": control byte " << (int)c << " in \"" << run << "\"";
                    break;
                }
        }
        for (const auto& pair : WordsAroundEndTags(html)) {
            ++pairsSeen;
            // The joined form can be a real word of the page, so it is measured against the source
            // instead of being forbidden. If "whitespace" stands twice in the HTML, the text may
            // show it twice; a third one means that "white" and "space" lost their blank.
            std::string glued = pair.first + pair.second;
            EXPECT_LE(CountWord(text, glued), CountWord(html, glued))
                << file << ": \"" << pair.first << " " << pair.second << "\" reads \"" << glued << "\"";
        }
        std::string title = (LPCSTR)doc->GetTitle();
        // A title that still holds "&amp;" was stored without its entities decoded.
        EXPECT_EQ(title.find("&amp;"), std::string::npos) << file << ": " << title;
        // A style sheet is not page text.
        std::string lower = html;
        // Lowering keeps each byte in its place, so offsets found in the lowered copy also hold in
        // html, from which the sheet is cut in its own case.
        for (char& c : lower)
            c = (char)std::tolower((unsigned char)c);
        for (size_t at = lower.find("<style"); at != std::string::npos; at = lower.find("<style", at + 1)) {
            size_t open = lower.find('>', at), close = lower.find("</style", at);
            // A style element with no end tag stops the search for sheets in this page.
            if (open == std::string::npos || close == std::string::npos || close <= open)
                break;
            std::istringstream sheet(html.substr(open + 1, close - open - 1));
            for (std::string line; std::getline(sheet, line);) {
                size_t first = line.find_first_not_of(" \t\r");
                size_t last = line.find_last_not_of(" \t\r");
                // Short lines are left out, since one such as "}" could stand in the page text by
                // chance. The difference is one less than the length: "color: red" has 10
                // characters, gives 9 and is skipped, while 11 characters are enough.
                if (first == std::string::npos || last - first < 10)
                    continue;
                line = line.substr(first, last - first + 1);
                ++sheetsSeen;
                EXPECT_EQ(text.find(line), std::string::npos) << file << ": the style sheet's \"" << line << "\" shows";
            }
        }
    }
    // Without a sheet line that was really compared, the check above would prove nothing.
    EXPECT_GT(sheetsSeen, 0u);
    // The corpus holds the case at all.
    EXPECT_GE(pairsSeen, 500u);
}

// Generated pages break their end tags across lines ("</H1\n>"): the
// heading still ends there, and the text after it is plain text.
TEST_F(Html, EndTagsBrokenAcrossLinesStillEndTheirElements)
{
    std::string file = "Z:\\usr\\share\\doc\\base-passwd\\users-and-groups.html";
    std::string html = qortest::ReadFile(file);
    ASSERT_FALSE(html.empty()) << file;
    // The test is about this exact byte sequence, so it stops if the installed page no longer has
    // it.
    ASSERT_NE(html.find("</H1\n>"), std::string::npos);
    DocCache_deleteAll();
    CWinvindeDoc* doc = Build(html, "http://docs.example/users-and-groups.html");
    ASSERT_NE(doc, nullptr);
    int plain = 0;
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        // Elements with no text or style are passed over, as both are read below.
        if (!e->text || !e->style)
            continue;
        std::string run = (LPCSTR)*e->text;
        if (run.find("The Debian base-passwd package") != std::string::npos ||
            run.find("contains the master versions") != std::string::npos) {
            // Had the broken tag not ended the heading, these sentences would still carry the
            // heading's style.
            EXPECT_STREQ(e->style->name, "Normal") << run;
            ++plain;
        }
    }
    // Shows that at least one of the two sentences was found in a single element; otherwise the
    // loop would pass without comparing a style.
    EXPECT_GT(plain, 0);
}

// Scripts and style sheets are read to their end tags and not shown; a '<'
// inside them starts no tag.
TEST_F(Html, ScriptsAndStyleSheetsAreNotPageText)
{
    // The script holds both "a<b" and a quoted "</p>", so neither a '<' nor another element's end
    // tag may end it. The second script stands in the middle of a sentence, where the words around
    // it must still be parted by one blank.
    CWinvindeDoc* doc = Build("<HEAD><STYLE>p { color: red }</STYLE><SCRIPT>if (a<b) s = \"</p>\";</SCRIPT></HEAD>"
                              "<P>shown <script type=\"text/javascript\">var hidden = 1;</script>too");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc), "shown too");
}

TEST_F(Html, BaseRedirectsLinksAndImages)
{
    // The relative link and the image resolve against the BASE address and not the page's own.
    // "#top" is kept as written, without any address.
    CWinvindeDoc* doc = Build("<BASE HREF=\"http://base.example/b/\"><A HREF=x.html>x</A><IMG SRC=i.gif>"
                              "<A HREF=#top>t</A>");
    EXPECT_EQ(Dump(doc),
              "s=Normal href=http://base.example/b/x.html \"x\"\n"
              "s=Normal img=http://base.example/b/i.gif align=2\n"
              "s=Normal href=#top \"t\"\n"
              "s=Normal\n");
}

TEST_F(Html, FormsReachTheFormHooks)
{
    // Covers white space in ACTION, an input with defaults only, one with everything set, the
    // isindex name, a SELECT with two options, an unnamed TEXTAREA, and a second FORM with no
    // attributes that is never closed.
    Build("<FORM ACTION=\" go.cgi \n\" METHOD=POST ENCTYPE=text/plain>"
          "<INPUT NAME=q><INPUT TYPE=checkbox NAME=c VALUE=v CHECKED SIZE=3 MAXLENGTH=9 ALIGN=top>"
          "<INPUT TYPE=image SRC=b.gif NAME=img><INPUT NAME=isindex>"
          "<SELECT NAME=s MULTIPLE SIZE=4><OPTION VALUE=1 SELECTED>One\n<OPTION>Two</SELECT>"
          "<TEXTAREA NAME=a ROWS=5 COLS=40></TEXTAREA><TEXTAREA></TEXTAREA></FORM><FORM>");
    // A form line is address, method and encoding: POST gives 1, text/plain gives 3, and a FORM
    // without ACTION takes the page's address. A field line is type, name, value, checked or
    // selected, size, maximum length and alignment. For a TEXTAREA the two numbers before the last
    // are COLS and ROWS, 20 and 1 when not given. The type 10 line with a null value comes after
    // the two options, before the text areas.
    std::vector<std::string> expected = {
        "form http://host.example/dir/go.cgi 1 3",
        "field 0 q  0 20 -1 2",
        "field 2 c v 1 3 9 0",
        "field 11 img b.gif 0 20 -1 2",
        "field 12   0 20 -1 2",
        "field 6 s (null) 1 4 0 1",
        "field 10 (null) 1 1 0 0 1",
        "field 10 (null)  0 0 0 1",
        "field 10 (null) (null) 0 0 0 0",
        "field 9 a (null) 0 40 5 1",
        "field 9 untitled (null) 0 20 1 1",
        "form http://host.example/dir/page.html 0 0",
    };
    EXPECT_EQ(g_frame.forms, expected);
    // The texts of both options arrive one after the other, and the newline after "One" is
    // dropped.
    EXPECT_EQ(g_frame.fieldText, "OneTwo");
    // The second form counts although no end tag closes it.
    EXPECT_EQ(Newest()->formCount, 2);
}

TEST_F(Html, TitleAndSearchReachDocumentAnchorAndFrame)
{
    // The newline and the tab in the title are removed without leaving a blank, which is why "My"
    // and "Page" join, while the two spaces before '&' are both kept.
    CWinvindeDoc* doc = Build("<TITLE>My\n\tPage  & co</TITLE><ISINDEX>", "http://host.example/search");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ((LPCSTR)doc->GetTitle(), "MyPage  & co");
    // The title is also stored on the anchor of the address, apart from the document.
    EXPECT_STREQ(Anchor_title(Anchor_findOrCreate("http://host.example/search")), "MyPage  & co");
    EXPECT_EQ(doc->searchable, 1);
    EXPECT_EQ(g_frame.searchBar, std::vector<int>{1});
    EXPECT_NE(doc->builder, nullptr);  // handed over at the end of the stream

    DocCache_deleteAll();
    Build("x", "http://host.example/plain");
    // The recorded calls add up over both pages: 1 from the page with ISINDEX, then 0 because this
    // one has none.
    EXPECT_EQ(g_frame.searchBar, (std::vector<int>{1, 0}));

    // The title bar shows what entities and references stand for.
    DocCache_deleteAll();
    doc = Build("<TITLE>Fish &amp; Chips&#8217; &#x41;&lt;&gt;</TITLE>x", "http://host.example/fish");
    ASSERT_NE(doc, nullptr);
    // Reference 8217, the right single quotation mark, becomes byte 0x92, its place in Windows
    // code page 1252.
    EXPECT_STREQ((LPCSTR)doc->GetTitle(), "Fish & Chips\x92 A<>");
}

TEST_F(Html, EmptyPageMakesNoDocument)
{
    // A document comes into being with the first content. Neither an empty stream nor a lone
    // comment has any, so the cache count stays 0.
    Build("");
    EXPECT_EQ(DocCache_count(), 0);
    Build("<!-- only a comment -->");
    EXPECT_EQ(DocCache_count(), 0);
}

// Text after all the open elements have been closed again is back in Normal
// at list level 0: the stack stayed paired however deep it went.
TEST_F(Html, DeepNestingStaysPaired)
{
    struct Case {
        LPCSTR open;
        LPCSTR close;
        int count;
    } cases[] = {
        {"<A HREF=x>", "", 10000},
        {"<BLOCKQUOTE>", "</BLOCKQUOTE>", 50000},
        {"<PRE>", "</PRE>", 300},
        {"<UL><LI>", "</UL>", 5000},
        {"<B><I>", "</I></B>", 20000},
    };
    for (const Case& c : cases) {
        DocCache_deleteAll();
        std::string page;
        for (int i = 0; i < c.count; ++i)
            page += c.open;
        page += "deep";
        for (int i = 0; i < c.count; ++i)
            page += c.close;
        page += "<P>tail";
        CWinvindeDoc* doc = Build(page);
        ASSERT_NE(doc, nullptr) << c.open;
        // The element the builder wrote last, which has to be the tail paragraph.
        const CHyperTextObj* last = doc->currentElement;
        ASSERT_NE(last, nullptr);
        ASSERT_NE(last->text, nullptr);
        EXPECT_STREQ((LPCSTR)*last->text, "tail") << c.open;
        // The anchors of the first case are never closed, so that case is held only to keeping its
        // last text.
        if (*c.close) {
            EXPECT_STREQ(last->style->name, "Normal") << c.open;
            EXPECT_EQ(last->listLevel, 0) << c.open;
            EXPECT_EQ(last->charFlags, 0) << c.open;
        }
    }
}

TEST_F(Html, LongTextWithoutTagsIsKeptWhole)
{
    struct Case {
        std::string page;
        size_t length;
    } cases[] = {
        {std::string(100000, 'w'), 100000},
        {"<PRE>" + std::string(1 << 20, 'p') + "</PRE>", 1 << 20},
    };
    for (const Case& c : cases) {
        DocCache_deleteAll();
        CWinvindeDoc* doc = Build(c.page);
        ASSERT_NE(doc, nullptr);
        // Text longer than ELEMENT_TEXT_MAX has to be spread over several elements. The bound is
        // checked on each, and the sum of the lengths shows that no character was lost or doubled
        // at a split.
        size_t total = 0;
        for (const CHyperTextObj* e = doc->firstElement; e; e = e->next)
            if (e->text) {
                EXPECT_LE(e->text->GetLength(), ELEMENT_TEXT_MAX);
                total += e->text->GetLength();
            }
        EXPECT_EQ(total, c.length);
    }
}

// Every element a valid record: a style, text within bounds, images with a source.
void ExpectValid(const CWinvindeDoc* doc, const std::string& page)
{
    // A failed ASSERT leaves this function but not its caller, so a caller that loops has to ask
    // HasFatalFailure afterwards.
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        ASSERT_TRUE(e->kind == ELEMENT_TEXT || e->kind == ELEMENT_IMAGE) << page;
        if (e->text) {
            ASSERT_LE(e->text->GetLength(), ELEMENT_TEXT_MAX) << page;
        }
        if (e->kind == ELEMENT_IMAGE) {
            ASSERT_NE(e->object, nullptr) << page;
        }
        ASSERT_LE(e->listKind, 8) << page;
    }
}

TEST_F(Html, MalformedPagesEndWithAValidDocument)
{
    // The page with zero bytes needs its length of 13 spelled out, as the string would otherwise
    // end at the first zero. The two long attribute values test sizes far beyond ordinary ones.
    const std::vector<std::string> corpus = {
        "<B>unclosed <I>and <A HREF=x>open",
        "<B><I>mismatched</B></I></UL></OL></DL></PRE>",
        "<IMG SRC><A HREF>x</A><INPUT TYPE><OL STYLE>",
        "<A HREF=unquoted NAME='single' TITLE=\"double>text",
        "1 < 2 and 3 > 2 <",
        "&unknown; &amp &#; &#999999; &#65;",
        std::string("nul\0byte<B\0>x", 13),
        "<TITLE>never closed",
        "<TEXTAREA>never closed",
        "<SELECT><OPTION>a<OPTION>b",
        "<!-- comment never closed",
        "</P></P></LI><LI></DD>",
        "<P ALIGN=" + std::string(70000, 'c') + ">x",
        "<A HREF=\"" + std::string(40000, 'h') + "\">long</A>",
    };
    for (const std::string& page : corpus) {
        DocCache_deleteAll();
        CWinvindeDoc* doc = Build(page);
        // A broken page may leave no document at all; if it leaves one, that one must be valid.
        if (doc)
            ExpectValid(doc, page);
    }

    const std::vector<std::string> fixtures = {
        "<TITLE>T</TITLE><H1>Head</H1><P>Text <B>bold</B> <A HREF=a.html>link</A><IMG SRC=i.gif ALT=i>",
        "<UL><LI>one<LI>two<OL STYLE=I><LI>x</OL></UL><DL><DT>t<DD>d</DL><PRE>a\n b &amp; c</PRE>",
        "<FORM ACTION=x><INPUT NAME=n><SELECT><OPTION>o</SELECT><TEXTAREA>t</TEXTAREA></FORM><HR><BR>",
    };
    const char alphabet[] = "<>/=\"'&;# \nABPIULO";
    // The fixed seed makes the same pages in the same order on every run, so a failing round can
    // be repeated.
    std::mt19937 random(8);
    for (int round = 0; round < 1500; ++round) {
        std::string page = fixtures[round % fixtures.size()];
        int edits = 1 + (int)(random() % 6);
        // Erasing can use the page up, and the remainder by its size would then divide by zero, so
        // the edits stop at an empty page.
        for (int e = 0; e < edits && !page.empty(); ++e) {
            size_t at = random() % page.size();
            switch (random() % 3) {
            case 0:
                page.erase(at, 1 + random() % 4);
                break;
            case 1:
                // sizeof counts the zero that ends the literal; taking 1 off keeps it from being
                // picked.
                page.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                break;
            default:
                // Any byte value can be written here, zero and those above 127 included.
                page[at] = (char)(random() % 256);
                break;
            }
        }
        DocCache_deleteAll();
        CWinvindeDoc* doc = Build(page);
        if (doc)
            ExpectValid(doc, page);
        // Ends the run at the first invalid document, so that its page is not followed by reports
        // from later rounds.
        if (HasFatalFailure())
            return;
    }
}

// Through the conversion table, as the load manager asks for it.
class Conversions : public Html {
protected:
    void SetUp() override
    {
        Html::SetUp();
        // The conversions live in a table that the stream lookup searches, so they have to be
        // registered before a test asks for one.
        Format_registerDefaults();
    }
};

TEST_F(Conversions, HtmlWantedAsPresentationBuildsADocument)
{
    Anchor* anchor = Anchor_findOrCreate(kPage);
    // No sink is passed: presenting ends in a document in the cache and not in a further stream.
    Stream* stream = Format_streamStack(Atom_for("text/html"), Atom_for("www/present"), nullptr, anchor);
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "<H1>Hi</H1><A HREF=b.html>b</A>");
    // Ending a stream takes two calls in this order, abort and then free. The document is complete
    // in spite of the name of the first.
    stream->isa->abort(stream);
    stream->isa->free(stream);
    EXPECT_EQ(Dump(Newest()), "P s=Heading1 \"Hi\"\nP s=Normal href=http://host.example/dir/b.html \"b\"\ns=Normal\n");
    EXPECT_EQ(DocCache_pending()->document, Newest());
    // The reported status comes back negated: 404 gives -404.
    EXPECT_EQ(LoadError_report(nullptr, 404, "x"), -404);
}

TEST_F(Conversions, PlainAndCConversionsTouchTheSinkOnlyAtTheEnds)
{
    // The recordings are declared before the streams that write into them and outlive them, so
    // they can still be read after free.
    Recording plain, c;
    Stream* stream = Html_toPlain(nullptr, Anchor_findOrCreate(kPage), RecordingStream_new(&plain));
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "<P>text");
    stream->isa->abort(stream);
    stream->isa->free(stream);
    // None of the page's text reaches the sink. It is told of the end and released, while the text
    // goes into a document as usual.
    EXPECT_EQ(plain.log, "abort\nfree\n");
    EXPECT_EQ(Dump(Newest()), "P s=Normal \"text\"\n");

    DocCache_deleteAll();
    stream = Html_toC(nullptr, Anchor_findOrCreate(kPage), RecordingStream_new(&c));
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "<PRE>code</PRE>");
    stream->isa->abort(stream);
    stream->isa->free(stream);
    // The sink receives the opening comment mark and nothing more. The marks that close and reopen
    // the comment around preformatted text go into the document, as the dump below shows.
    EXPECT_EQ(c.data, "/* ");
    EXPECT_EQ(c.aborts, 1);
    EXPECT_EQ(c.frees, 1);
    EXPECT_EQ(Dump(Newest()), "P s=Preformatted \" */\"\nL s=Preformatted \"code/* \"\nP s=Normal \"*/ \"\n");
}

// A converter has a fixed signature with no room for extra data, so the stream it should return is
// passed to it through this global.
Stream* g_sink;
Stream* toSink(Presentation*, Anchor*, Stream*)
{
    return g_sink;
}

TEST_F(Conversions, GeneratorWritesHtmlBackOut)
{
    Recording out;
    g_sink = RecordingStream_new(&out);
    // The registration has to come before Html_newPresentation, which finds toSink by the pair of
    // formats. An output format with no entry gives null, as the end of the test shows.
    Presentation_add("text/html", "text/x-test", toSink, 1.0f, 0.0f, 0.0f);
    Stream* html = Html_newPresentation(Anchor_findOrCreate(kPage), Atom_for("text/x-test"), nullptr);
    ASSERT_NE(html, nullptr);
    Stream* parser = SGMLParser_new(&HTML_dtd, html);
    ASSERT_NE(parser, nullptr);
    parser->isa->put_string(parser, "<A HREF=\"x y\" NAME=n>t&amp;</A><HR><OL ROMAN>");
    parser->isa->abort(parser);
    parser->isa->free(parser);
    // Attribute values come back in quotes even where the page had none, an attribute without a
    // value stays bare, and the decoded '&' is written as an entity again.
    EXPECT_EQ(out.data, "<A HREF=\"x y\" NAME=\"n\">t&amp;</A><HR><OL ROMAN>\n");
    EXPECT_EQ(out.frees, 1);
    EXPECT_EQ(DocCache_count(), 0);

    EXPECT_EQ(Html_newPresentation(Anchor_findOrCreate(kPage), Atom_for("text/x-none"), nullptr), nullptr);
}

TEST_F(Conversions, PlainTextIsWrappedInPre)
{
    Recording out;
    // The opening tags are written ahead of the first text and the closing ones when the stream
    // ends, so the sink sees a whole body around the text.
    Stream* stream = PlainToHtml_new(nullptr, nullptr, RecordingStream_new(&out));
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "a<b>&");
    stream->isa->put_character(stream, '\n');
    stream->isa->abort(stream);
    stream->isa->free(stream);
    EXPECT_EQ(out.data, "<BODY>\n<PRE>\na<b>&\n</PRE></BODY>\n");
    EXPECT_EQ(out.aborts, 1);
    EXPECT_EQ(out.frees, 1);
}

} // namespace

namespace {

// A page of the disk loaded as the view loads it: the file protocol, the
// conversion table, the parser and this module's streams.
class LocalPage : public Html {
protected:
    void SetUp() override
    {
        Html::SetUp();
        // The folder name comes back with its separator at the end, since the tests append file
        // names to it directly.
        dir = qortest::FreshDir("doc_local_page");
    }
    std::string dir;
};

TEST_F(LocalPage, FileAddressLeavesItsDocumentInTheCache)
{
    qortest::WriteFile(dir + "page.html",
                       "<TITLE>Local</TITLE><H1>Head</H1>\n<P>See <A HREF=\"other.html\">that</A>.\n"
                       "<IMG SRC=\"pic.gif\" ALT=\"pic\"><UL><LI>one</UL>\n");
    char* url = FileAccess_fileUrl((dir + "page.html").c_str());
    ASSERT_NE(url, nullptr);
    std::string address = url;
    // The address is a buffer the caller must release with winmem_free, so it is copied into a
    // string first.
    winmem_free(url);
    // Everything up to the last slash, against which the links of the page resolve: "other.html"
    // becomes base + "other.html" in the dump.
    std::string base = address.substr(0, address.rfind('/') + 1);

    EXPECT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1);  // delivered
    CWinvindeDoc* doc = DocCache_findByUrl(address.c_str(), 0);
    ASSERT_NE(doc, nullptr) << address;
    EXPECT_STREQ((LPCSTR)doc->GetTitle(), "Local");
    EXPECT_EQ(Dump(doc), "P s=Heading1 \"Head\"\n"
                         "P s=Normal \"See \"\n"
                         "s=Normal href=" + base + "other.html \"that\"\n"
                         "s=Normal \". \"\n"
                         "s=Normal img=" + base + "pic.gif align=2 alt={pic}\n"
                         "P L s=Normal list=8/1 item=1/0 \"one\"\n"
                         "P L s=Normal\n");
    // The whole load must pass without a message box.
    EXPECT_TRUE(boxes.boxes.empty());
}


TEST_F(LocalPage, DirectoryPageBecomesADocumentWithItsEntries)
{
    std::string folder = dir + "listing\\";
    // The outer folder is made first, because CreateDirectoryA makes only the last part of a path.
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "sub").c_str(), nullptr);
    qortest::WriteFile(folder + "notes.txt", "x");
    char* url = FileAccess_fileUrl(folder.c_str());
    ASSERT_NE(url, nullptr);
    std::string address = url;
    winmem_free(url);

    EXPECT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1);
    CWinvindeDoc* doc = DocCache_findByUrl(address.c_str(), 0);
    ASSERT_NE(doc, nullptr) << address;
    std::string dump = Dump(doc);
    // The address of a folder may or may not end in a slash; base has one in either case, so entry
    // names can be appended.
    std::string base = address.back() == '/' ? address : address + "/";
    // The blank after the name makes the match cover the whole link. The check for "sub" has none,
    // so a slash after the folder's name is accepted too.
    EXPECT_NE(dump.find("href=" + base + "notes.txt "), std::string::npos) << dump;
    EXPECT_NE(dump.find("href=" + base + "sub"), std::string::npos) << dump;
    // The parent link: the folder above.
    std::string parent = base.substr(0, base.rfind('/', base.size() - 2) + 1);
    // The parent is found by searching backwards from before the final slash: ".../a/listing/"
    // gives ".../a/". Without the blank at the end the match would also succeed on the entries,
    // whose addresses start with the same text.
    EXPECT_NE(dump.find("href=" + parent + " "), std::string::npos) << dump;
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace

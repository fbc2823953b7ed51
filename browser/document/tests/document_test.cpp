/*
 * Drives the document builder call by call, without the HTML parser, and compares the resulting
 * chain of elements with its dump; the cache and the list numerals are tested too. The Builder
 * fixture makes an anchor and a builder, which brings its own document, pending in the cache. The
 * document is given the builder only at the end, so a test that deletes the document must also
 * clear `doc`. The stack of open lists is shared by all builders, which is why its depth is asked
 * for without naming one.
 */
#include "docfixture.h"
#include "anchor.h"
#include "builder.h"
#include "document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Builder : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        anchor = Anchor_parentOf(Anchor_findOrCreate("http://host.example/dir/page.html"));
        builder = DocBuilder_new(anchor, nullptr);
        // If this fails the test body is skipped but TearDown still runs, with `doc` null; that is
        // the reason for the check there.
        ASSERT_NE(builder, nullptr);
        doc = builder->document;
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override
    {
        // The hand-over has to come before the base class deletes the cached documents, or the
        // builder would be left without an owner.
        if (doc)
            doc->SetBuilder(builder);  // the document frees it
        DocumentTest::TearDown();
    }
    StyleRecord* Style(LPCSTR name) { return StyleSheet_find(StyleSheet_get(), name); }
    void Text(LPCSTR text) { DocBuilder_putText(builder, text); }

    ParentAnchor* anchor = nullptr;
    DocBuilder* builder = nullptr;
    CWinvindeDoc* doc = nullptr;
};

TEST_F(Builder, NewBuilderMakesAPendingDocumentAtTheAnchorsAddress)
{
    EXPECT_EQ(DocCache_pending()->document, doc);
    EXPECT_STREQ(doc->GetAddress(), "http://host.example/dir/page.html");
    EXPECT_EQ(doc->building, 1);
    EXPECT_EQ(doc->state, 2);
    EXPECT_EQ(doc->currentStyle, Style("Normal"));
    // Making the builder is enough to report the address to the frame, and it is reported once.
    ASSERT_EQ(g_frame.history.size(), 1u);
    EXPECT_EQ(g_frame.history[0], "http://host.example/dir/page.html");
}

TEST_F(Builder, WhiteSpaceFoldsInFlowingStylesOnly)
{
    // In the second case the leading blanks go, the tab and the line end vanish without leaving a
    // blank, and the closing blank stays: "ab ". In the last one each CR LF is a single break, so
    // two of them leave an empty element between x and y.
    struct Case {
        LPCSTR style;
        LPCSTR input;
        LPCSTR dump;
    } cases[] = {
        {"Normal", "a  b", "s=Normal \"a b\"\n"},
        {"Normal", "  a\t\r\nb ", "s=Normal \"ab \"\n"},
        {"Preformatted", "a  b", "P s=Preformatted \"a  b\"\n"},
        {"Preformatted", "x\ny", "P s=Preformatted \"x\"\nL s=Preformatted \"y\"\n"},
        {"Preformatted", "x\r\n\r\ny", "P s=Preformatted \"x\"\nL s=Preformatted\nL s=Preformatted \"y\"\n"},
    };
    for (const Case& c : cases) {
        doc->OnNewDocument();
        doc->AttachBuilder(anchor);
        // With no style set, a case does not start in the style of the one before it.
        builder->style = nullptr;
        DocBuilder_setStyle(builder, Style(c.style), 0);
        Text(c.input);
        EXPECT_EQ(Dump(doc), c.dump) << c.style << " " << c.input;
    }
}

// All three breaks after "one" land on the same empty element, which collects both marks. The
// alignment of 2 comes from the second call; -1 in the third leaves it as it is.
TEST_F(Builder, BreaksReuseAnEmptyElement)
{
    Text("one");
    DocBuilder_paragraphBreak(builder, 0);
    DocBuilder_paragraphBreak(builder, 2);
    DocBuilder_lineBreak(builder, -1);
    Text("two");
    EXPECT_EQ(Dump(doc), "s=Normal \"one\"\nP L s=Normal a=2 \"two\"\n");
}

// The blank straight after the break adds no text, so the element is still empty and takes the
// rule and then "two" as well.
TEST_F(Builder, BlankRunBeforeABreakIsDiscarded)
{
    Text("one");
    DocBuilder_lineBreak(builder, 0);
    DocBuilder_putCharacter(builder, ' ');  // folded away after the break
    DocBuilder_appendRule(builder);
    Text("two");
    EXPECT_EQ(Dump(doc), "s=Normal \"one\"\nL R s=Normal \"two\"\n");
}

// The third argument is the alignment. Normal text at the start of a page has no P, as the folding
// cases show, so the P before "body" comes from leaving the heading.
TEST_F(Builder, StyleSpacingForcesParagraphBreaks)
{
    DocBuilder_setStyle(builder, Style("Heading1"), 2);
    Text("Title");
    DocBuilder_setStyle(builder, Style("Normal"), 0);
    Text("body");
    DocBuilder_setStyle(builder, Style("Address"), 1);
    Text("addr");
    EXPECT_EQ(Dump(doc),
              "P s=Heading1 a=2 \"Title\"\n"
              "P s=Normal \"body\"\n"
              "P L s=Address a=1 \"addr\"\n");
    DocBuilder_setStyle(builder, nullptr, 0);  // a null style changes nothing
    EXPECT_EQ(builder->style, Style("Address"));
}

// The dump prints kind and level: 8 is the bullet list and 3 the lower-case Roman one. Closing
// with "ordered" ends the inner list, and "after" is back at 8/1 without an item number because no
// new item was begun.
TEST_F(Builder, ListsNestAndCloseByKind)
{
    DocBuilder_beginList(builder, LIST_BULLET);
    DocBuilder_listItem(builder, 0);
    Text("a");
    DocBuilder_beginList(builder, LIST_LOWER_ROMAN);
    DocBuilder_listItem(builder, 0);
    Text("i");
    DocBuilder_listItem(builder, 0);
    Text("ii");
    DocBuilder_endList(builder, LIST_ORDERED);  // the end tag names only "ordered"
    Text("after");
    DocBuilder_endList(builder, LIST_BULLET);
    Text("out");
    EXPECT_EQ(Dump(doc),
              "P L s=Normal list=8/1 item=1/0 \"a\"\n"
              "L s=Normal list=3/2 item=1/0 \"i\"\n"
              "L s=Normal list=3/2 item=2/0 \"ii\"\n"
              "L s=Normal list=8/1 \"after\"\n"
              "P L s=Normal \"out\"\n");
    EXPECT_EQ(DocBuilder_listDepth(), 0);
}

// No definition list is open, so the search for one empties the whole stack. The document took one
// level off its own two, which leaves 1 there while the depth is 0.
TEST_F(Builder, ClosingAListThatIsNotOpenEmptiesTheStack)
{
    DocBuilder_beginList(builder, LIST_BULLET);
    DocBuilder_beginList(builder, LIST_BULLET);
    DocBuilder_endList(builder, LIST_DEFINITION);
    Text("x");
    EXPECT_EQ(DocBuilder_listDepth(), 0);
    EXPECT_EQ(doc->currentElement->listKind, 0);
    EXPECT_EQ(doc->currentElement->listLevel, 1);  // the document counts levels on its own
}

// The list opened here is not closed by the test; the fixture resets the stack afterwards.
TEST_F(Builder, ItemOutsideAnyListOpensABulletList)
{
    DocBuilder_listItem(builder, 1);
    Text("term");
    EXPECT_EQ(Dump(doc), "L s=Normal list=8/1 item=1/1 \"term\"\n");
}

// Each change of flags starts a new element. The link is repeated on both elements inside the
// anchor, the name stands on the first only, and italic goes on after the anchor has ended.
TEST_F(Builder, CharacterFlagsAndAnchorsCarryOver)
{
    DocBuilder_beginAnchor(builder, "http://x/", "top");
    DocBuilder_beginBold(builder);
    Text("b");
    DocBuilder_beginItalic(builder);
    Text("bi");
    DocBuilder_endBold(builder);
    DocBuilder_endAnchor(builder);
    Text("i");
    EXPECT_EQ(Dump(doc),
              "s=Normal b href=http://x/ name=top \"b\"\n"
              "s=Normal b i href=http://x/ \"bi\"\n"
              "s=Normal i \"i\"\n");
}

// Relative addresses are resolved against the page in /dir/, and the part after # is dropped. The
// internal icon name is no address and stays as it is, with its # part.
TEST_F(Builder, ImagesResolveAgainstTheDocument)
{
    struct Case {
        LPCSTR src;
        LPCSTR source;
    } cases[] = {
        {"pic.gif", "http://host.example/dir/pic.gif"},
        {"../up.gif#frag", "http://host.example/up.gif"},
        {"/root.xbm", "http://host.example/root.xbm"},
        {"//other.example/a.gif", "http://other.example/a.gif"},
        {"ftp://f.example/p.gif", "ftp://f.example/p.gif"},
        {"vindel-internal-icon#x", "vindel-internal-icon#x"},
    };
    for (const Case& c : cases) {
        DocBuilder_appendImage(builder, c.src, 1, TRUE, nullptr);
        // appendImage leaves the new image's element as the current one, which is how the test
        // gets hold of it.
        const CMyImage* image = (const CMyImage*)doc->currentElement->object;
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(image->GetSource(), c.source) << c.src;
        EXPECT_EQ(image->viewState, 3);
        EXPECT_EQ(image->inPage, 1);
        EXPECT_EQ(image->bitmapKind, 3);
        EXPECT_EQ(image->anchor, anchor);
    }
    // One element for each image: the first uses the empty element the document starts with.
    EXPECT_EQ(ElementCount(doc), 6);
}

// The alternative text is held by the image and is not part of the page's chain, so its next
// pointer is null. It carries the link all the same, and text that follows goes to an element of
// its own.
TEST_F(Builder, ImageAltTextIsBracedAndOwnedByTheImage)
{
    DocBuilder_beginAnchor(builder, "http://x/", nullptr);
    DocBuilder_appendImage(builder, "logo.gif", 0, FALSE, "logo");
    Text("t");
    EXPECT_EQ(Dump(doc),
              "s=Normal href=http://x/ img=http://host.example/dir/logo.gif align=0 alt={logo}\n"
              "s=Normal href=http://x/ \"t\"\n");
    const CMyImage* image = (const CMyImage*)doc->firstElement->object;
    EXPECT_EQ(image->altElement->next, nullptr);
    ASSERT_NE(image->altElement->href, nullptr);
}

// The run is split without break marks, so the pieces still read as one. Four elements for 100000
// characters mean that the fullest holds at least 25000.
TEST_F(Builder, LongRunsAreKeptWholeInBoundedElements)
{
    std::string run(100000, 'x');
    Text(run.c_str());
    std::string joined;
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        ASSERT_NE(e->text, nullptr);
        EXPECT_LE(e->text->GetLength(), ELEMENT_TEXT_MAX);
        EXPECT_FALSE(e->lineBreak || e->paragraphBreak);
        joined += (LPCSTR)*e->text;
    }
    EXPECT_EQ(joined, run);
    EXPECT_EQ(ElementCount(doc), 4);
}

TEST_F(Builder, NewDocumentEmptiesElementsAndBuilder)
{
    Text("x");
    DocBuilder_beginList(builder, LIST_BULLET);
    EXPECT_EQ(DocBuilder_listDepth(), 1);
    // The list is this page's: a builder for another one starts outside it.
    DocBuilder* other = DocBuilder_new(anchor, nullptr);
    EXPECT_EQ(DocBuilder_listDepth(), 0);
    // The document gets the second builder, not the fixture's: OnNewDocument lets go of the one it
    // holds, and TearDown still needs the first.
    doc->SetBuilder(other);
    doc->formCount = 3;
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->firstElement, nullptr);
    EXPECT_EQ(doc->currentElement, nullptr);
    EXPECT_EQ(doc->builder, nullptr);
    EXPECT_EQ(doc->formCount, 0);
    EXPECT_EQ(doc->listCounters.GetSize(), 0);
}

TEST_F(Builder, DeletingAHugeChainDoesNotRecurse)
{
    for (int i = 0; i < 200000; ++i) {
        DocBuilder_putCharacter(builder, 'a');
        DocBuilder_lineBreak(builder, -1);
    }
    // The last break may leave an empty element at the end, so the count is a lower bound.
    EXPECT_GE(ElementCount(doc), 200000);
    // A recursive delete would overflow the 2 MB stack long before the end.
    DocCache_deleteAll();
    EXPECT_EQ(DocCache_count(), 0);
    // The document went with the cache; a pointer kept here would make TearDown call into freed
    // memory.
    doc = nullptr;
    builder = nullptr;
}

// The picture is looked up in three states. As appended it is not found, nor with hasBitmap set
// but no bitmap; with a bitmap in place it is. The answer is the element that holds the image, not
// the image.
TEST_F(Builder, CacheFindsOnlyDecodedImagesCaseBlind)
{
    DocBuilder_appendImage(builder, "a.gif", 0, FALSE, nullptr);
    CHyperTextObj* element = doc->currentElement;
    EXPECT_EQ(DocCache_findLoadedImage("HTTP://HOST.EXAMPLE/DIR/A.GIF"), nullptr);
    // A picture whose fetch failed has nothing to copy.
    CMyImage* image = (CMyImage*)element->object;
    image->hasBitmap = 1;
    EXPECT_EQ(DocCache_findLoadedImage("HTTP://HOST.EXAMPLE/DIR/A.GIF"), nullptr);
    image->bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    image->bitmapKind = 2;
    EXPECT_EQ(DocCache_findLoadedImage("HTTP://HOST.EXAMPLE/DIR/A.GIF"), element);
    EXPECT_EQ(DocCache_findByUrl("http://host.example/dir/page.html", 0), doc);
}

TEST_F(Builder, DeletedDocumentLeavesTheCache)
{
    ASSERT_TRUE(DocCache_contains(doc));
    // Given to the document first, so that the delete below takes the builder with it.
    doc->SetBuilder(builder);
    delete doc;
    EXPECT_EQ(DocCache_count(), 0);
    EXPECT_EQ(DocCache_pending(), nullptr);
    // The destructor has already taken the document out of the cache, so TearDown has nothing left
    // to hand a builder to.
    doc = nullptr;
}

TEST_F(DocumentTest, CallsWithoutBuilderOrDocumentDoNothing)
{
    DocBuilder_putText(nullptr, "x");
    DocBuilder_beginList(nullptr, LIST_BULLET);
    DocBuilder_endList(nullptr, LIST_BULLET);
    EXPECT_EQ(DocBuilder_beginAnchor(nullptr, "h", nullptr), 0);
    EXPECT_EQ(DocBuilder_addFormField(nullptr, 0, "n", "v", 0, 20, -1, 2), 0);
    EXPECT_FALSE(DocBuilder_exists(nullptr));

    // No memory for a document.
    hooks.docCache.newDocument = []() -> CWinvindeDoc* { return nullptr; };
    // The changed slot takes effect only when the hooks are installed again. The builder made
    // after this exists but has no document, and each call on it must do nothing.
    Engine_install(hooks);
    DocBuilder* builder = DocBuilder_new(nullptr, nullptr);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->document, nullptr);
    DocBuilder_putText(builder, "x");
    DocBuilder_beginList(builder, LIST_BULLET);
    DocBuilder_appendImage(builder, "a.gif", 0, FALSE, "alt");
    // beginList must not push onto the shared stack when there is no document, or the next page
    // would start inside a list.
    EXPECT_EQ(DocBuilder_listDepth(), 0);
    // No document owns this builder, so the test frees it.
    DocBuilder_free(builder);
}

// Letters count without a zero: 26 is z, 27 is aa, 702 = 26 * 26 + 26 is zz and 703 is aaa. For
// 65535 the digits are 3, 18, 24 and 15, which gives crxo. Bullet and definition lists have no
// number and give empty text.
TEST(ListMarker, NumbersInEveryStyleFitTheirBuffer)
{
    struct Case {
        int kind;
        unsigned number;
        LPCSTR text;
    } cases[] = {
        {LIST_UPPER_ROMAN, 1, "I"},       {LIST_UPPER_ROMAN, 4, "IV"},     {LIST_UPPER_ROMAN, 9, "IX"},
        {LIST_UPPER_ROMAN, 14, "XIV"},    {LIST_LOWER_ROMAN, 19, "xix"},   {LIST_LOWER_ROMAN, 40, "xl"},
        {LIST_UPPER_ROMAN, 1994, "MCMXCIV"}, {LIST_UPPER_ROMAN, 3888, "MMMDCCCLXXXVIII"},
        {LIST_UPPER_ALPHA, 1, "A"},       {LIST_LOWER_ALPHA, 26, "z"},     {LIST_LOWER_ALPHA, 27, "aa"},
        {LIST_LOWER_ALPHA, 702, "zz"},    {LIST_LOWER_ALPHA, 703, "aaa"},  {LIST_LOWER_ALPHA, 65535, "crxo"},
        {LIST_DECIMAL, 65535, "65535"},   {LIST_BULLET, 3, ""},           {LIST_DEFINITION, 3, ""},
    };
    for (const Case& c : cases) {
        char out[LIST_MARKER_MAX];
        // The result is the length without the closing zero.
        EXPECT_EQ(ListMarker_format(c.kind, c.number, out, sizeof out), (int)strlen(c.text));
        EXPECT_STREQ(out, c.text) << c.kind << " " << c.number;
    }
    // The longest numeral: 65 thousands and DXXXV.
    char out[LIST_MARKER_MAX];
    // 65 letters for the thousands and 5 for 535 make 70, so LIST_MARKER_MAX must be 71 or more to
    // hold this with its closing zero.
    EXPECT_EQ(ListMarker_format(LIST_UPPER_ROMAN, 65535, out, sizeof out), 70);
    EXPECT_EQ(std::string(out), std::string(65, 'M') + "DXXXV");
    // The array is one byte longer than the size passed on. The call may write three letters and a
    // zero, and the fifth byte shows whether it kept to that.
    char small[5] = {'#', '#', '#', '#', '#'};
    EXPECT_EQ(ListMarker_format(LIST_UPPER_ROMAN, 65535, small, 4), 3);
    EXPECT_STREQ(small, "MMM");
    EXPECT_EQ(small[4], '#');
}

} // namespace

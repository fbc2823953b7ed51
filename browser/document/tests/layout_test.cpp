// Layout of real pages in one fixed-pitch face: every width below is a
// count of characters of that face.
#include "viewfixture.h"
#include "forms.h"

#include <functional>

namespace {

// A count of zero or less gives an empty string, since the loop body is then not entered.
std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Adds to ViewTest two searches, one over the document's elements and one over the laid out lines.
// Both give a null pointer when nothing matches, so a test asserts the result before it reads
// through it.
class Layout : public ViewTest {
protected:
    // The image element of the page's first picture.
    static CHyperTextObj* FirstImage(CWinvindeDoc* doc)
    {
        for (CHyperTextObj* e = doc ? doc->firstElement : nullptr; e; e = e->next)
            if (e->kind == ELEMENT_IMAGE)
                return e;
        return nullptr;
    }
    // Lines are searched in the order Lines() gave them and items in their order within a line, so
    // the first match wins. The predicate is a plain function pointer, so a lambda passed here
    // cannot capture.
    static LineItem* FirstOf(const std::vector<LineView>& lines, bool (*what)(const LineItem*))
    {
        for (const LineView& line : lines)
            for (LineItem* item : line.items)
                if (what(item))
                    return item;
        return nullptr;
    }
};

// An item is told to be a picture or a control by the pointer it carries, but a rule by its kind.
// These three serve as predicates for FirstOf.
bool isImage(const LineItem* item) { return item->image != nullptr; }
bool isControl(const LineItem* item) { return item->control != nullptr; }
bool isRule(const LineItem* item) { return item->kind == LINE_ITEM_RULE; }

// Each case builds its page, may change the document or the settings, then shows and paints it and
// checks the resulting items. Horizontal expectations start from a left margin of 20 pixels, and
// most are written in character widths so that they hold whatever size the face has.
TEST_F(Layout, PagesLayOutAsTheirMarkupSays)
{
    const int cw = charWidth, ch = charHeight;
    // With a width of zero, expectations such as 5 * cw would shrink to nothing and prove little,
    // so the test stops here.
    ASSERT_GT(cw, 0);
    // A field of 15 characters and 24 pixels, as the form module makes it.
    CInputElement field;
    // The field lives on this function's stack and is lent to one document below. Its width of 15
    // characters is chosen against that case's window of 20 characters plus the margin.
    field.width = 15 * cw;
    field.height = 24;
    field.state = 1;
    // Declared outside the table because one case's setUp creates the element and its check reads
    // it again; both lambdas capture it by reference.
    CHyperTextObj* fieldElement = nullptr;
    // The page's picture as if decoded: 40 by 60 pixels.
    auto decoded40x60 = [](Layout&, CWinvindeDoc* doc) {
        // The page must contain a picture: the result of FirstImage is used without a test for
        // null.
        CMyImage* image = (CMyImage*)FirstImage(doc)->object;
        // Set between Build and Show, so the layout works with 40 by 60 instead of the placeholder
        // size that a picture still to be loaded gets.
        image->hasBitmap = 1;
        image->width = 40;
        image->height = 60;
    };
    struct Case {
        const char* name;
        std::string html;
        int width;
        // A nullptr in the table makes an empty function, which the loop tests for before calling.
        std::function<void(Layout&, CWinvindeDoc*)> setUp;   // before the layout, may be empty
        std::function<void(Layout&, CWinvindeDoc*)> check;
    };
    std::vector<Case> cases = {
        {"a long first word is put on its line whole and overflows; the next word starts a new line",
         std::string(40, 'w') + " next", 200, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             auto lines = t.Lines();
             ASSERT_EQ(lines.size(), 2u);
             LineItem* word = lines[0].items[0];
             EXPECT_EQ(word->x, 20);
             // 40 letters and the blank before "next" make 41 characters.
             EXPECT_EQ(word->width, 41 * cw);   // with its blank
             EXPECT_GT(word->x + word->width, 200);
             LineItem* next = t.RunOf("next");
             ASSERT_TRUE(next);
             EXPECT_EQ(next->x, 20);
             EXPECT_EQ(next->bounds.top, lines[0].bottom);
         }},
        {"words wrap at the width less the right margin, one blank carried by each run",
         "aaaa bbbb cccc dddd", 20 + 12 * cw + 20, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             auto items = t.TextItems();
             ASSERT_EQ(items.size(), 2u);
             // The window leaves 12 characters between its margins. "aaaa bbbb " takes 10 and
             // "cccc" would bring it to 14, so the line breaks before "cccc".
             EXPECT_EQ(std::string(items[0]->text, items[0]->length), "aaaa bbbb ");
             EXPECT_EQ(std::string(items[1]->text, items[1]->length), "cccc dddd");
             EXPECT_EQ(items[1]->bounds.top, ch);
         }},
        {"a word that fills the line exactly keeps its blank's width in its run",
         "aaaa bbbb cc", 20 + 4 * cw + 20, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             auto items = t.TextItems();
             ASSERT_EQ(items.size(), 3u);
             EXPECT_EQ(std::string(items[0]->text, items[0]->length), "aaaa ");
             // Only 4 characters fit between the margins, yet the run is 5 wide: the blank does
             // not count when deciding whether the word fits, but stays in the run's width.
             EXPECT_EQ(items[0]->width, 5 * cw);
             EXPECT_EQ(items[1]->width, 5 * cw);
             EXPECT_EQ(items[2]->width, 2 * cw);
         }},
        {"a blank between two marked words parts them; blanks at a line's start or end are dropped",
         "<P> <B>bold</B> <I>italic</I> <BR>next", 400, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* bold = t.RunOf("bold");
             LineItem* italic = t.RunOf("italic");
             LineItem* next = t.RunOf("next");
             ASSERT_TRUE(bold && italic && next);
             EXPECT_EQ(bold->x, 20);
             // Four letters of "bold" and one blank put the next word 5 characters in. A blank
             // kept after the <P> would have moved "bold" away from 20 as well.
             EXPECT_EQ(italic->x, 20 + 5 * cw);
             EXPECT_EQ(next->x, 20);
             EXPECT_EQ(t.Lines().size(), 2u);
             EXPECT_EQ(t.Lines()[0].items.size(), 3u);
         }},
        {"a paragraph break leaves Paragraph Break pixels between the lines; a rule one before and one after it",
         "one<P>two<HR>three", 300, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* one = t.RunOf("one");
             LineItem* two = t.RunOf("two");
             LineItem* three = t.RunOf("three");
             LineItem* rule = FirstOf(t.Lines(), isRule);
             ASSERT_TRUE(one && two && three && rule);
             // The loop removes the Paragraph Break setting before each case, so 10 is the spacing
             // used when the settings name none.
             EXPECT_EQ(two->bounds.top, one->bounds.bottom + 10);
             EXPECT_EQ(rule->y, two->bounds.bottom + 10);
             // For a rule, x is the right end of the line, 300 less the margin of 20, and not its
             // left start as for text.
             EXPECT_EQ(rule->x, 300 - 20);
             EXPECT_EQ(three->bounds.top, rule->y + 10);
         }},
        {"the paragraph spacing is read from the settings",
         "one<P>two", 300,
         [](Layout&, CWinvindeDoc*) {
             // Written after Build and before Show, so the value has to be picked up when the page
             // is laid out and not while it is parsed.
             WritePrivateProfileStringA("Default Spacing", "Paragraph Break", "3", Document_settingsFile());
         },
         [&](Layout& t, CWinvindeDoc*) {
             EXPECT_EQ(t.RunOf("two")->bounds.top, t.RunOf("one")->bounds.bottom + 3);
         }},
        {"two line ends without text between them leave one empty line",
         "<PRE>x\n\ny</PRE>", 300, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* x = t.RunOf("x");
             LineItem* y = t.RunOf("y");
             ASSERT_TRUE(x && y);
             EXPECT_EQ(x->bounds.bottom, ch);
             // The line of "x" ends at ch, the empty line takes ch to 2 * ch, and "y" starts
             // there.
             EXPECT_EQ(y->bounds.top, 2 * ch);
         }},
        {"two line breaks in a row leave one empty line, blanks between them or not",
         "x<BR><BR>y<BR>\n<BR>z", 300, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* x = t.RunOf("x");
             LineItem* y = t.RunOf("y");
             LineItem* z = t.RunOf("z");
             ASSERT_TRUE(x && y && z);
             EXPECT_EQ(y->bounds.top, x->bounds.top + 2 * ch);
             // The line end between the second pair of breaks counts as a blank and adds no
             // height, so the distance is the same as from "x" to "y".
             EXPECT_EQ(z->bounds.top, y->bounds.top + 2 * ch);
         }},
        {"a picture taller than the text with ALIGN=bottom pushes the text down to its frame's bottom",
         "<IMG SRC=a.gif ALIGN=bottom>text", 300, decoded40x60,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* picture = FirstOf(t.Lines(), isImage);
             LineItem* text = t.RunOf("text");
             ASSERT_TRUE(picture && text);
             EXPECT_EQ(picture->y, 0);
             // The frame adds 8 pixels to the height, so the text's lower edge lies at 60 + 8 =
             // 68, which is also the bottom of the line.
             EXPECT_EQ(text->y + ch, picture->y + 60 + 8);
             EXPECT_EQ(text->x, 20 + 40 + 8);
             EXPECT_EQ(text->bounds.bottom, 68);
             // These two hold a position: the left margin 20 plus 4, and the top 0 plus 4. The 4
             // is half of the frame's 8 pixels, so the picture sits centred in its frame.
             EXPECT_EQ(picture->image->displaySize.x, 24);
             EXPECT_EQ(picture->image->displaySize.y, 4);
         }},
        {"with ALIGN=top the text stays at the top and the line grows below",
         "<IMG SRC=a.gif ALIGN=top>text", 300, decoded40x60,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* picture = FirstOf(t.Lines(), isImage);
             LineItem* text = t.RunOf("text");
             ASSERT_TRUE(picture && text);
             EXPECT_EQ(picture->y, 0);
             EXPECT_EQ(text->y, 0);
             // The bounds cover the height of the whole line while y is the text's own place, so y
             // stays 0 although the bottom is at 68.
             EXPECT_EQ(text->bounds.bottom, 68);
         }},
        {"a right-aligned paragraph ends at the width less the right margin, on every line",
         "<P ALIGN=right>aaaa bbbb<BR>cc", 300, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* words = t.RunOf("aaaa bbbb");
             LineItem* cc = t.RunOf("cc");
             ASSERT_TRUE(words && cc);
             EXPECT_EQ(words->x + words->width, 300 - 20);
             EXPECT_EQ(cc->x + cc->width, 300 - 20);
         }},
        {"a centred heading sits in the middle of the window",
         "<H1 ALIGN=center>mid</H1>", 300, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* mid = t.RunOf("mid");
             ASSERT_TRUE(mid);
             // Half of the space left after the left margin and the text is added to the margin;
             // the right margin is not taken off. With characters 8 pixels wide that is 20 + (300
             // - 44) / 2 = 148.
             EXPECT_EQ(mid->x, 20 + (300 - (20 + 3 * cw)) / 2);
         }},
        {"a picture not loaded yet has placeholder 112's size plus its frame and waits in the queue",
         "<IMG SRC=\"p.gif\" ALT=\"pic\">after", 400, nullptr,
         [&](Layout& t, CWinvindeDoc* doc) {
             LineItem* picture = FirstOf(t.Lines(), isImage);
             ASSERT_TRUE(picture);
             EXPECT_EQ(picture->image->width, 32);
             EXPECT_EQ(picture->image->height, 45);
             // The frame adds 8 pixels each way: 32 + 8 = 40 and 45 + 8 = 53.
             EXPECT_EQ(picture->bounds.right - picture->bounds.left, 40);
             EXPECT_EQ(picture->bounds.bottom - picture->bounds.top, 53);
             EXPECT_EQ(picture->image->fetchResult, 1);
             ASSERT_EQ(doc->pendingImages.GetCount(), 1);
             // The queue holds the document's own element, not a copy, so the pointers can be
             // compared.
             EXPECT_EQ(doc->pendingImages.GetHead(), FirstImage(doc));
             // The ALT text follows the placeholder, then the page goes on.
             LineItem* alt = t.RunOf("{pic}");
             LineItem* after = t.RunOf("after");
             ASSERT_TRUE(alt && after);
             EXPECT_EQ(alt->x, 20 + 40);
             // The braces count as text: "{pic}" is 5 characters, and "after" follows it without a
             // blank.
             EXPECT_EQ(after->x, 20 + 40 + 5 * cw);
         }},
        {"list items are indented by level, terms one level less, markers at the text's start",
         "<UL><LI>a<UL><LI>b</UL></UL><DL><DT>t<DD>d</DL><OL><LI>n</OL>", 400, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             // Each list level adds 20 pixels to the margin of 20, so the nested "b" stands at 60.
             // The term "t" stays at the margin and its definition "d" takes the full level.
             EXPECT_EQ(t.RunOf("a")->x, 40);
             EXPECT_EQ(t.RunOf("b")->x, 60);
             EXPECT_EQ(t.RunOf("t")->x, 20);
             EXPECT_EQ(t.RunOf("d")->x, 40);
             EXPECT_EQ(t.RunOf("n")->x, 40);
             std::vector<std::pair<int, int>> markers;
             for (const LineView& line : t.Lines())
                 for (LineItem* item : line.items)
                     if (item->marker != MARKER_NONE)
                         markers.push_back({item->x, item->marker});
             // The marker's x equals that of the item's text. A numbered item stores its number,
             // here 1, and the term and definition add no entry.
             std::vector<std::pair<int, int>> expected = {{40, MARKER_BULLET}, {60, MARKER_BULLET}, {40, 1}};
             EXPECT_EQ(markers, expected);
         }},
        {"a control that does not fit after the text starts the next line, centred on the text",
         "before<P>after", 20 + 20 * cw,
         [&](Layout&, CWinvindeDoc* doc) {
             // The element is linked in directly after "before", ahead of whatever the <P>
             // produced, so the paragraph spacing is expected below the control and not above it.
             // It borrows the first element's style.
             fieldElement = new CHyperTextObj;
             fieldElement->kind = ELEMENT_FORM;
             fieldElement->object = &field;
             fieldElement->style = doc->firstElement->style;
             fieldElement->next = doc->firstElement->next;
             doc->firstElement->next = fieldElement;
         },
         [&](Layout& t, CWinvindeDoc*) {
             LineItem* before = t.RunOf("before");
             LineItem* after = t.RunOf("after");
             LineItem* placed = FirstOf(t.Lines(), isControl);
             ASSERT_TRUE(before && after && placed);
             // "before" takes 6 characters and the field 15, one more than the 20 of the window
             // even without its right margin, so the field moves to the next line.
             EXPECT_EQ(placed->x, 20);
             EXPECT_EQ(placed->bounds.top, before->bounds.bottom);
             EXPECT_EQ(placed->bounds.left, 22);
             EXPECT_EQ(placed->bounds.right, 20 + field.width + 10);
             const int f = field.height + 4 - ch;
             // The field needs its height plus 4. What exceeds the text height is split into equal
             // halves above and below, and an odd pixel is lost: with ch 13, f is 15 and the line
             // is 13 + 14 = 27 high.
             EXPECT_EQ(placed->bounds.bottom - placed->bounds.top, ch + f / 2 * 2);
             // The field's middle is set on the middle of the text line. With ch 16, f is 12 and y
             // is the top plus 8 + 6 - 12 = 2.
             EXPECT_EQ(placed->y, placed->bounds.top + ch / 2 + f / 2 - field.height / 2);
             EXPECT_EQ(fieldElement->bounds.left, 20);
             EXPECT_EQ(after->bounds.top, placed->bounds.bottom + 10);
             // The field is not the document's to dispose of, so the element lets go of it before
             // the loop closes the view and deletes the documents.
             fieldElement->object = nullptr;
         }},
        {"list markers carry the item number in the list's numbering",
         "<OL STYLE=a>" + repeat("<LI>x", 27) + "</OL><OL STYLE=I>" + repeat("<LI>y", 9) + "</OL>", 400, nullptr,
         [&](Layout& t, CWinvindeDoc*) {
             std::vector<std::string> last;
             for (const LineView& line : t.Lines())
                 for (LineItem* item : line.items)
                     if (item->marker > 0) {
                         char text[LIST_MARKER_MAX + 2];
                         // The item stores only its number; the numbering style comes from the
                         // list kind of its element, so the same number can read differently in
                         // two lists.
                         ListNumber_format(item->marker, item->element->listKind, text, sizeof text);
                         last.push_back(text);
                     }
             ASSERT_EQ(last.size(), 36u);
             // Index 26 is the 27th item of the first list, where the letters have run out after
             // "z" and start again with two. Index 35 is the 9th item of the second list.
             EXPECT_EQ(last[26], "aa.");
             EXPECT_EQ(last[35], "IX.");
         }},
        {"a PRE run keeps its tabs, measured to the default stops",
         "<PRE>a\tb</PRE>", 400, nullptr,
         [&](Layout& t, CWinvindeDoc* doc) {
             auto items = t.TextItems();
             ASSERT_EQ(items.size(), 1u);
             EXPECT_EQ(std::string(items[0]->text, items[0]->length), "a\tb");
             // The tab after "a" reaches the stop at 8 characters and "b" ends at 9.
             EXPECT_EQ(items[0]->width, 9 * cw);
             EXPECT_EQ(doc->viewSize.cx, 400);
         }},
        {"a PRE line wider than the window widens the page for scrolling",
         "<PRE>" + std::string(100, 'p') + "</PRE>", 300, nullptr,
         [&](Layout&, CWinvindeDoc* doc) { EXPECT_EQ(doc->viewSize.cx, 20 + 100 * cw); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value removes the key, so the 3 written by one case does not reach the next one.
        WritePrivateProfileStringA("Default Spacing", "Paragraph Break", nullptr, Document_settingsFile());
        CWinvindeDoc* doc = Build(c.html);
        ASSERT_TRUE(doc);
        if (c.setUp)
            c.setUp(*this, doc);
        ASSERT_TRUE(Show(doc, c.width, 400));
        Paint();
        // An ASSERT that fails inside a check leaves only that lambda, so the view is still closed
        // and the remaining cases still run.
        c.check(*this, doc);
        CloseView();
        DocCache_deleteAll();
    }
}

// Every line of the view as text: its band, then each item's place, size
// and run.
std::vector<std::string> LineDump(const std::vector<LineView>& lines)
{
    std::vector<std::string> out;
    for (const LineView& line : lines) {
        // A line reads for example: 0-16: [20,0 w32 20-52 "next"]. Two layouts can then be
        // compared as strings, and a difference is readable in the failure message.
        std::string text = std::to_string(line.top) + "-" + std::to_string(line.bottom) + ":";
        for (const LineItem* item : line.items) {
            text += " [" + std::to_string(item->x) + "," + std::to_string(item->y) + " w" + std::to_string(item->width) +
                    " " + std::to_string(item->bounds.left) + "-" + std::to_string(item->bounds.right) + " ";
            // An item without text, such as a picture, adds only its geometry. The run is copied
            // by its length and not up to a terminating zero.
            if (item->text)
                text += "\"" + std::string(item->text, item->length) + "\"";
            text += "]";
        }
        out.push_back(text);
    }
    return out;
}

// Lines fitted from tables of character widths are the lines that measuring
// every run with the DC gives: real pages and bytes above 127 in the faces
// the suite installs, bold, italic and underlined links among them, at
// widths that break lines in other places.
TEST_F(Layout, WidthTablesBreakLinesAsMeasuringEveryRunDoes)
{
    // The switch between tables and measuring outlives the test, so the destructor turns the
    // tables on again however the test is left, a failed ASSERT included.
    struct Restore {
        ~Restore() { Layout_useWidthTables(TRUE); }
    } restore;
    std::string settings;
    for (LPCSTR name : Style_names) {
        std::string style = name;
        std::string face = style.rfind("Heading", 0) == 0 ? "Liberation Sans" : "Liberation Serif";
        // A heading's last character sets its size: a name ending in 1 gives -28 and one ending in
        // 6 gives -18. Other styles get -16 unless the next test changes them.
        int height = style.rfind("Heading", 0) == 0 ? -28 + 2 * (style.back() - '1') : -16;
        if (style == "Example" || style == "Preformatted" || style == "Listing") {
            face = "Liberation Mono";
            height = -13;
        }
        settings += "[" + style + " Font]\r\nFaceName=" + face + "\r\nHeight=" + std::to_string(height) + "\r\n";
        if (style.rfind("Heading", 0) == 0)
            settings += "Weight=700\r\n";
        if (style == "Address")
            settings += "Italic=1\r\n";
    }
    // Must be written before the pages are built and shown below, so that their styles use these
    // faces.
    qortest::WriteFile(Document_settingsFile(), settings);
    browserOptions.flags |= OPT_ANCHOR_UNDERLINE;

    std::string bytes;
    // A blank follows each byte divisible by 7, from 133 to 252, which gives short words with many
    // places to break while still covering all values from 128 to 255.
    for (int c = 128; c < 256; ++c)
        bytes += (char)c + std::string(c % 7 == 0 ? " " : "");
    std::vector<std::pair<std::string, std::string>> pages = {
        {"bytes", "<H1>Caf\xE9 \x93quoted\x94 \x96 na\xEFve</H1><P>" + bytes + " <B>bold " + bytes + "</B> <I>" +
                      bytes + "</I> <A HREF=x>" + bytes + "</A> " + std::string(300, 'w') + " end" +
                      "<PRE>tab\there\tand\x80there</PRE><ADDRESS>an address at the end</ADDRESS>"},
    };
    for (LPCSTR file : {"Z:\\usr\\share\\doc\\maint-guide\\html\\dreq.en.html",
                        "Z:\\usr\\share\\doc\\debian\\FAQ\\pkg-basics.en.html"}) {
        std::string html = qortest::ReadFile(file);
        // A missing page must fail here; an empty one would have no lines worth comparing.
        ASSERT_FALSE(html.empty()) << file << " is not installed (run ./qor setup)";
        pages.push_back({file, html});
    }
    for (const auto& page : pages) {
        CWinvindeDoc* doc = Build(page.second);
        ASSERT_TRUE(doc) << page.first;
        for (int width : {233, 517, 1009}) {
            SCOPED_TRACE(page.first + " at " + std::to_string(width));
            // Both passes with the scroll bar the first one brought.
            ASSERT_TRUE(Show(doc, width, 300));
            Paint();
            // Lays out the page again in the chosen way and returns its lines as text, together
            // with the number of extent calls this took.
            auto pass = [&](BOOL tables, long* calls) {
                Layout_useWidthTables(tables);
                // No window has this width, so the next Paint has to lay the page out anew.
                // Otherwise the second pass could return the lines of the first and the comparison
                // would prove nothing.
                view->layoutWidth = -1;
                // Cleared just before Paint, so the count belongs to this one layout.
                Layout_resetStats();
                Paint();
                *calls = Layout_stats().extentCalls;
                return LineDump(Lines());
            };
            long measuredCalls = 0, fittedCalls = 0;
            // Measuring each run is the reference, and the tables are judged against it.
            std::vector<std::string> measured = pass(FALSE, &measuredCalls);
            std::vector<std::string> fitted = pass(TRUE, &fittedCalls);
            // Guards against two empty or nearly empty dumps passing as equal.
            ASSERT_GT(measured.size(), 3u);
            EXPECT_EQ(fitted.size(), measured.size());
            // Stops at the shorter dump, as differing counts are already reported above. Only the
            // first differing line is shown, because one wrong break usually shifts the lines
            // after it.
            for (size_t i = 0; i < std::min(fitted.size(), measured.size()); ++i)
                if (fitted[i] != measured[i]) {
                    ADD_FAILURE() << "line " << i << "\n measured: " << measured[i] << "\n   fitted: " << fitted[i];
                    break;
                }
            // On a long page the tables cost a fraction of the measurings.
            if (measuredCalls > 300) {
                // The tables must need less than a fifth of the calls: against 301 measurings, 60
                // pass and 61 fail.
                EXPECT_LT(fittedCalls * 5, measuredCalls);
            }
        }
        // Done once per page, since the same document is shown at all three widths.
        CloseView();
        DocCache_deleteAll();
    }
}

// Calls the formatter directly and needs no view, so it covers numbers too large to reach with a
// page of list items.
TEST(ListNumbers, MarkersCarryTheListNumberingAndAFullStop)
{
    // Letters count without a zero: 52 is 26 + 26, hence "AZ", and 702 is 26 * 26 + 26, the last
    // number with two letters.
    struct Case {
        int number;
        int kind;
        const char* marker;
    } cases[] = {
        {27, LIST_LOWER_ALPHA, "aa."}, {9, LIST_UPPER_ROMAN, "IX."},  {1994, LIST_LOWER_ROMAN, "mcmxciv."},
        {52, LIST_UPPER_ALPHA, "AZ."}, {702, LIST_LOWER_ALPHA, "zz."}, {12, LIST_DECIMAL, "12."},
        {3, LIST_ORDERED, "3."},       {65535, LIST_DECIMAL, "65535."},
    };
    for (const Case& c : cases) {
        char buffer[LIST_MARKER_MAX + 2];
        ListNumber_format(c.number, c.kind, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.marker) << c.number << " of kind " << c.kind;
    }
    char small[3];
    // Three bytes hold two characters and the terminating zero. The marker is cut to fit, its full
    // stop is lost, and the result is the number of characters written, not the 8 of the whole
    // "mcmxciv."
    EXPECT_EQ(ListNumber_format(1994, LIST_LOWER_ROMAN, small, sizeof small), 2);
    EXPECT_STREQ(small, "mc");
}

} // namespace

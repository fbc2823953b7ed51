// The forms of pages the browser program loads from the loopback server:
// what the builder records of each FORM, field, option and image input, and
// what their submission sends to a server that echoes it.
#include "browsertest.h"
#include "document.h"
#include "forms.h"
#include "http.h"
#include "loadstate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

// The readers below turn the document's linked lists into vectors, so a test can check a size and
// compare contents in one expression. They hand out the document's own pointers and delete
// nothing, so a result is good only as long as the page's document lives.
class Forms : public BrowserTest {
protected:
    // Starts the browser for the first page of a test and reuses it for later ones, since `frame`
    // is then set. A null result means that the start or the load failed, which is why callers
    // assert on it before they read any form.
    CWinvindeDoc* Page(const std::string& name, const std::string& body)
    {
        if (!frame && !Start("", Ini("Main", "Display Inline Images", "no")))
            return nullptr;
        if (!Load(ServePage(name, "<TITLE>Form</TITLE>" + body)))
            return nullptr;
        return view->GetDocument();
    }
    static CInputForm* FormAt(CWinvindeDoc* doc, int index)
    {
        // FindIndex gives a null position for an index past the end, so asking for a form the page
        // does not have yields null and GetAt is not reached.
        POSITION pos = doc->forms.FindIndex(index);
        return pos ? (CInputForm*)doc->forms.GetAt(pos) : nullptr;
    }
    static std::vector<CInputElement*> Fields(CInputForm* form)
    {
        std::vector<CInputElement*> fields;
        // GetNext returns the current entry and moves `pos` on, to null after the last. A form
        // with no fields has a null head position, so the vector stays empty.
        for (POSITION pos = form->elements.GetHeadPosition(); pos;)
            fields.push_back((CInputElement*)form->elements.GetNext(pos));
        return fields;
    }
    static std::vector<std::string> Strings(const CStringList& list)
    {
        std::vector<std::string> out;
        // Copies each entry into a std::string, so that comparing two vectors compares the
        // characters and not pointers.
        for (POSITION pos = list.GetHeadPosition(); pos;)
            out.push_back((LPCSTR)list.GetNext(pos));
        return out;
    }
    // Each element of kind 3 holds the next field, in document order.
    static std::vector<CInputElement*> FieldElements(CWinvindeDoc* doc)
    {
        std::vector<CInputElement*> out;
        // `object` is cast by what `kind` says: the same member holds a CMyImage for
        // ELEMENT_IMAGE, as the image input test shows. Testing `kind` first keeps the cast right.
        for (CHyperTextObj* e = doc->firstElement; e; e = e->next)
            if (e->kind == ELEMENT_FORM)
                out.push_back((CInputElement*)e->object);
        return out;
    }
};

// Loads one form with a field of each kind and compares the record of each with a table. The same
// fields are then read again through the document's element chain, so the two routes to a field
// are held to agree.
TEST_F(Forms, FieldsAreRecordedInDocumentOrderWithTheirAttributes)
{
    CWinvindeDoc* doc = Page("fields.html",
                             "<FORM ACTION=\"/echo\" METHOD=post ENCTYPE=\"text/plain\">"
                             "<INPUT NAME=t VALUE=\"one\" SIZE=12 MAXLENGTH=20>"
                             "<INPUT TYPE=password NAME=p>"
                             "<INPUT TYPE=checkbox NAME=c CHECKED>"
                             "<INPUT TYPE=radio NAME=r VALUE=1>"
                             "<INPUT TYPE=submit NAME=go VALUE=Go><INPUT TYPE=reset>"
                             "<INPUT TYPE=hidden NAME=h VALUE=\"x y\">"
                             "<INPUT NAME=isindex>"
                             "<TEXTAREA NAME=ta ROWS=3 COLS=30>line one\nline two</TEXTAREA>"
                             "</FORM>");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->forms.GetCount(), 1);
    CInputForm* form = FormAt(doc, 0);
    EXPECT_EQ(std::string(form->Action()), Base("http_files") + "/echo");
    EXPECT_EQ(form->method, FORM_POST);
    EXPECT_EQ(form->enctype, ENCTYPE_TEXT);
    // One row for each field, in page order. A size of 20 and a maxLength of -1 are what a field
    // has when the tag gives none. A TEXTAREA keeps COLS in `size` and ROWS in `maxLength`, hence
    // 30 and 3, and its bare line break is stored as CR LF. An INPUT named isindex becomes a
    // search field with an empty name.
    struct Want {
        int type;
        const char* name;
        const char* value;
        int checked, size, maxLength;
    } want[] = {
        {FIELD_TEXT, "t", "one", 0, 12, 20},
        {FIELD_PASSWORD, "p", "", 0, 20, -1},
        {FIELD_CHECKBOX, "c", "", 1, 20, -1},
        {FIELD_RADIO, "r", "1", 0, 20, -1},
        {FIELD_SUBMIT, "go", "Go", 0, 20, -1},
        {FIELD_RESET, "", "", 0, 20, -1},
        {FIELD_HIDDEN, "h", "x y", 0, 20, -1},
        {FIELD_SEARCH, "", "", 0, 20, -1},
        {FIELD_TEXTAREA, "ta", "line one\r\nline two", 0, 30, 3},
    };
    std::vector<CInputElement*> fields = Fields(form);
    // Asserted and not merely expected, because the loop indexes `want` with the field's index and
    // a surplus field would read past the table.
    ASSERT_EQ(fields.size(), std::size(want));
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(fields[i]->form, form);
        EXPECT_EQ(fields[i]->type, want[i].type);
        EXPECT_STREQ(fields[i]->Name(), want[i].name);
        EXPECT_STREQ(fields[i]->Value(), want[i].value);
        EXPECT_EQ(fields[i]->checked, want[i].checked);
        EXPECT_EQ(fields[i]->size, want[i].size);
        EXPECT_EQ(fields[i]->maxLength, want[i].maxLength);
        // The page was shown: layout made each control.
        EXPECT_EQ(fields[i]->state, 1);
    }
    // Compares pointers: the element chain must lead to the very same field objects, in the same
    // order, as the form's own list.
    EXPECT_EQ(FieldElements(doc), fields);
    EXPECT_TRUE(form->fieldText.IsEmpty());
}

// An option's text is known only when the next OPTION or the closing SELECT comes. So the first
// tag records an empty text, the second records Alpha and then the selected mark for itself, the
// third Beta, and the end Gamma ray. The values are taken at the tags, which leaves an empty one
// for the end.
TEST_F(Forms, OptionTextsFollowTheirTagsAndMarkTheSelectedOne)
{
    CWinvindeDoc* doc = Page("select.html",
                             "<FORM ACTION=\"/echo\"><SELECT NAME=s>"
                             "<OPTION VALUE=a>  Alpha<OPTION SELECTED VALUE=b>Beta<OPTION>Gamma ray"
                             "</SELECT><SELECT NAME=m MULTIPLE SIZE=4><OPTION VALUE=x><OPTION VALUE=y>Why"
                             "</SELECT></FORM>");
    ASSERT_NE(doc, nullptr);
    std::vector<CInputElement*> fields = Fields(FormAt(doc, 0));
    ASSERT_EQ(fields.size(), 2u);
    // Its control made it a drop-down list.
    EXPECT_EQ(fields[0]->type, FIELD_DROPDOWN);
    EXPECT_STREQ(fields[0]->Name(), "s");
    EXPECT_EQ(Strings(fields[0]->optionTexts),
              (std::vector<std::string>{"", "Alpha", kNextOptionSelected, "Beta", "Gamma ray"}));
    EXPECT_EQ(Strings(fields[0]->optionValues), (std::vector<std::string>{"a", "b", "", ""}));
    // The longest text is "Gamma ray", nine characters with its space.
    EXPECT_EQ(fields[0]->longestOption, 9);
    // An empty option text shifts the values after it against the texts.
    EXPECT_EQ(fields[1]->checked, 1);
    EXPECT_EQ(fields[1]->size, 4);
    EXPECT_EQ(Strings(fields[1]->optionTexts), (std::vector<std::string>{"", "", "Why"}));
    EXPECT_EQ(Strings(fields[1]->optionValues), (std::vector<std::string>{"x", "y", ""}));
}

// The first form has no end tag, so the second FORM tag is what closes it: each keeps one radio,
// though both are named x. The field, option and text area before any form are dropped, and an
// OPTION outside a SELECT adds no field.
TEST_F(Forms, FieldsOutsideFormsAreIgnoredAndEachFormKeepsItsOwn)
{
    CWinvindeDoc* doc = Page("outside.html",
                             "<INPUT NAME=before><OPTION>stray<TEXTAREA NAME=t>text</TEXTAREA>"
                             "<FORM ACTION=\"/one\"><INPUT TYPE=radio NAME=x VALUE=1><OPTION>stray"
                             "<FORM ACTION=\"/two\"><INPUT TYPE=radio NAME=x VALUE=2></FORM>"
                             "<INPUT NAME=after>");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->forms.GetCount(), 2);
    // The document's own count must agree with the length of its list.
    EXPECT_EQ(doc->formCount, 2);
    std::vector<CInputElement*> one = Fields(FormAt(doc, 0)), two = Fields(FormAt(doc, 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_STREQ(one[0]->Value(), "1");
    // A field after the last FORM's end still goes to the last form.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_STREQ(two[0]->Value(), "2");
    EXPECT_STREQ(two[1]->Name(), "after");
    // One field of the first form and two of the second; the INPUT and TEXTAREA ahead of the forms
    // leave no element behind.
    EXPECT_EQ(FieldElements(doc).size(), 3u);
}

// An image input is not among the form's fields. It is an ordinary picture element whose
// `formElement` points back to the form, so code that walks `elements` will not meet it.
TEST_F(Forms, AnImageInputIsAPictureThatReachesItsForm)
{
    CWinvindeDoc* doc = Page("image.html",
                             "<FORM ACTION=\"/echo\"><INPUT TYPE=image NAME=spot SRC=\"pic.gif\" ALIGN=top></FORM>");
    ASSERT_NE(doc, nullptr);
    CInputForm* form = FormAt(doc, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->elements.IsEmpty());
    CMyImage* image = nullptr;
    CHyperTextObj* holder = nullptr;
    // Remembers both the element and its image, because the link text checked last hangs on the
    // element. With one picture on the page, keeping the last match is enough.
    for (CHyperTextObj* e = doc->firstElement; e; e = e->next)
        if (e->kind == ELEMENT_IMAGE) {
            holder = e;
            image = (CMyImage*)e->object;
        }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->formElement, form);
    EXPECT_EQ(image->inputName, "spot");
    EXPECT_EQ(image->isMap, 1);
    EXPECT_EQ(std::string(image->GetSource()), Base("http_files") + "/pic.gif");
    // `href` is a pointer to a string, so it must be known to be set before the next line reads
    // through it.
    ASSERT_NE(holder->href, nullptr);
    EXPECT_EQ(*holder->href, "image input");
}

// Sizes far above what pages usually hold: a name of 70000 characters, 5000 options and a text
// area of 200000. Only the name is cut; the lone percent sign in "50%" must stay, as no two hex
// digits follow it.
TEST_F(Forms, BigFieldsAndOddValuesAreKeptWhole)
{
    std::string big(200000, 'q');
    std::string options;
    for (int i = 0; i < 5000; ++i)
        options += "<OPTION VALUE=v" + std::to_string(i) + ">t" + std::to_string(i);
    CWinvindeDoc* doc = Page("big.html", "<FORM ACTION=\"/echo\"><INPUT NAME=\"" + std::string(70000, 'n') +
                                             "\" VALUE=\"50%\"><SELECT NAME=s>" + options +
                                             "</SELECT><TEXTAREA NAME=t>" + big + "</TEXTAREA></FORM>");
    ASSERT_NE(doc, nullptr);
    std::vector<CInputElement*> fields = Fields(FormAt(doc, 0));
    ASSERT_EQ(fields.size(), 3u);
    // The parser bounds an attribute value; the field keeps what it passed on.
    EXPECT_EQ(fields[0]->name->GetLength(), 32767);
    EXPECT_STREQ(fields[0]->Value(), "50%");
    // One value for each of the 5000 options, and one more recorded at the closing SELECT.
    EXPECT_EQ(fields[1]->optionValues.GetCount(), 5001);
    // The longest texts run from "t1000" to "t4999", five characters each.
    EXPECT_EQ(fields[1]->longestOption, 5);
    EXPECT_EQ(std::string(fields[2]->Value()), big);
}

} // namespace

namespace {

// Decodes one layer of %XX. A percent sign without two hex digits after it is copied as it stands,
// so "50%" and "%zz" pass unchanged. A plus sign is also left alone, so a space sent as "+" would
// show up as a difference.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // `i + 2 < text.size()` makes sure both digits exist: "%41" has size 3 and passes, "%4"
        // has size 2 and does not. The casts matter because isxdigit is undefined for negative
        // char values.
        if (text[i] == '%' && i + 2 < text.size() && isxdigit((unsigned char)text[i + 1]) &&
            isxdigit((unsigned char)text[i + 2])) {
            // "%41" gives 0x41, the letter A. Adding 2 here and 1 in the loop header steps over
            // all three characters.
            out += (char)std::stoi(text.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the echo server logged of one request.
struct Echoed {
    std::string method, path, query, type, body, referer;
};

// Adds submission to the fixture: SubmitFirst sends a form without a button click, and Echoes
// reads back what reached the server.
class FormSubmit : public Forms {
protected:
    static std::string Echo(const std::string& path) { return Base("http_echo") + path; }
    // The requests the echo server logged for `path`, oldest first.
    static std::vector<Echoed> Echoes(const std::string& path)
    {
        std::vector<Echoed> out;
        std::string log = qortest::ReadFile(ServerFolder("http_echo") + "log");
        size_t start = 0;
        while (start < log.size()) {
            // Lines and columns are split before anything is decoded. Tabs, line breaks and
            // percent signs within a request are written as %XX in the log, so they cannot be
            // taken for separators, and one decoding gives back the exact bytes sent.
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            std::vector<std::string> f;
            size_t at = start;
            // `find` searches the whole log, so the next tab may lie on a later line; `tab < end`
            // stops there. The column after the last tab is added once the loop ends, and an empty
            // column gives an empty string.
            for (size_t tab; (tab = log.find('\t', at)) != std::string::npos && tab < end; at = tab + 1)
                f.push_back(unescaped(log.substr(at, tab - at)));
            f.push_back(unescaped(log.substr(at, end - at)));
            // A line with another number of columns is passed over, which also keeps the six
            // indexes below in range.
            if (f.size() == 6 && f[1] == path)
                out.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
            start = end + 1;
        }
        return out;
    }
    // The page's first form submitted, and what the server got of it.
    bool SubmitFirst(CWinvindeDoc* doc, CObList* extra = nullptr)
    {
        // Accepts a null document so that a call to Page can be written straight into the
        // argument; a failed load then gives false.
        CInputForm* form = doc ? FormAt(doc, 0) : nullptr;
        if (!form)
            return false;
        form->Submit(extra);
        return true;
    }
};

// One form of every kind of field; what each pair must arrive as.
const char kFields[] = "<INPUT NAME=\"a&b\" VALUE=\"x y\">"
                       "<INPUT TYPE=password NAME=pw VALUE=\" secret \">"
                       "<INPUT TYPE=checkbox NAME=c CHECKED><INPUT TYPE=checkbox NAME=off VALUE=no>"
                       "<INPUT TYPE=radio NAME=r VALUE=1><INPUT TYPE=radio NAME=r VALUE=2 CHECKED>"
                       "<SELECT NAME=s><OPTION VALUE=a>Alpha<OPTION SELECTED VALUE=b>Beta</SELECT>"
                       "<INPUT TYPE=hidden NAME=h VALUE=\"1+1=2\">"
                       "<TEXTAREA NAME=t>one\ntwo</TEXTAREA>"
                       "<INPUT TYPE=submit NAME=go VALUE=Go><INPUT TYPE=reset>";
// A space becomes %20, so a real plus must be %2B: "1+1=2" turns into 1%2B1%3D2. The checkbox
// without a value sends "on". The CR LF stored for the text area goes out as a single %0A. The
// unchecked box, the submit button and the reset button send nothing.
const char kUrlEncoded[] = "a%26b=x%20y&pw=%20secret%20&c=on&r=2&s=b&h=1%2B1%3D2&t=one%0Atwo";
// Here a tab parts name from value and CR LF ends each pair, so "&" and "=" need no escape. A line
// break inside a value is still written as the three characters %0A, since a real one would end
// the pair early.
const char kPlain[] = "a&b\tx y\r\npw\t secret \r\nc\ton\r\nr\t2\r\ns\tb\r\nh\t1+1=2\r\nt\tone%0Atwo";

// Builds the expected multipart body once the boundary is known. Values go in raw, with the text
// area's line break as one LF, so its Content-Length is 7 for "one\ntwo".
std::string multipart(const std::string& boundary)
{
    const std::pair<const char*, const char*> pairs[] = {{"a&b", "x y"}, {"pw", " secret "}, {"c", "on"},
                                                         {"r", "2"},     {"s", "b"},          {"h", "1+1=2"},
                                                         {"t", "one\ntwo"}};
    std::string body;
    for (const auto& p : pairs)
        body += "\r\n\r\n--" + boundary + "\r\nContent-Length: " + std::to_string(std::strlen(p.second)) +
                "\r\nContent-ID: " + p.first + "\r\n\r\n" + p.second;
    // Each part is preceded by two line breaks, but the body starts with only one. Dropping the
    // first two characters removes the surplus CR LF ahead of the first boundary.
    return body.substr(2) + "\r\n\r\n--" + boundary + "\r\n\r\n";
}

// Sends the same fields in six encodings by both methods, twelve requests in all. An encoding the
// program does not know, such as new/1, is URL-encoded but still sent under its own name.
TEST_F(FormSubmit, EveryEncodingArrivesExactlyByGetAndByPost)
{
    // The multipart row leaves `type` and `text` empty because its boundary depends on the time of
    // sending; the checks below take an empty string as the sign to work it out from what arrived.
    const struct {
        const char* enctype;  // the ENCTYPE attribute, or null
        const char* type;     // what a POST is sent as ("" for multipart)
        std::string text;     // the encoded pairs
    } cases[] = {
        {nullptr, "application/x-www-form-urlencoded", kUrlEncoded},
        {"application/x-www-form-urlencoded", "application/x-www-form-urlencoded", kUrlEncoded},
        {"multipart/x-www-form-data", "", ""},
        {"text/plain", "text/plain", kPlain},
        {"new/1", "new/1", kUrlEncoded},
        {"new/2", "new/2", kUrlEncoded},
    };
    // The groups of digits follow the stamp the boundary test builds: year, day of the year, hour,
    // second. The number at the end is 00 because no name or value in kFields contains the
    // boundary. The parentheses capture the boundary for the body check.
    const std::regex boundaryType("multipart/x-www-form-data; boundary=\"(-mimesep-\\d{4}-\\d{3}-\\d{2}-\\d{2}-00)\"");
    int n = 0;
    for (const auto& c : cases)
        for (const char* method : {"get", "post"}) {
            SCOPED_TRACE(std::string(c.enctype ? c.enctype : "no enctype") + " by " + method);
            // `n` is raised here, so the first request goes to a path ending in 0 and its page is
            // every1.html. Each of the twelve gets its own path and page.
            const std::string path = "/" + prefix + std::to_string(n++);
            std::string form = "<FORM ACTION=\"" + Echo(path) + "\" METHOD=" + method;
            if (c.enctype)
                form += std::string(" ENCTYPE=\"") + c.enctype + "\"";
            CWinvindeDoc* doc = Page("every" + std::to_string(n) + ".html", form + ">" + kFields + "</FORM>");
            // Taken before submitting, since Submit moves the browser to the answer; this address
            // is what the server must get as referer.
            const std::string page = Shown();
            ASSERT_TRUE(SubmitFirst(doc));
            // The request settings are globals and must be back at their plain state after a
            // submission. A leftover method, body or type would be used by the next ordinary page
            // load.
            EXPECT_EQ(referringAddress, nullptr);
            EXPECT_EQ(requestMethod, REQUEST_GET);
            EXPECT_EQ(postData, nullptr);
            EXPECT_TRUE(postContentType.empty());
            std::vector<Echoed> got = Echoes(path);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].referer, page);
            // `rfind` with position 0 tests for a prefix. Equality would fail for a GET, whose
            // shown address goes on with the query.
            EXPECT_EQ(Shown().rfind(Echo(path), 0), 0u) << Shown();
            if (std::string(method) == "get") {
                EXPECT_EQ(got[0].method, "GET");
                EXPECT_EQ(got[0].type, "");
                // Separators an address cannot hold arrive escaped.
                EXPECT_EQ(got[0].query.find_first_of(" \t\r\n#"), std::string::npos) << got[0].query;
                // Only the start of a multipart query is checked. For the plain encoding, one
                // decoding must give back kPlain with its literal %0A, which happens only when the
                // percent sign was escaped too and travelled as one%250Atwo. The URL-encoded text
                // must not be escaped a second time, so it is compared as it came.
                if (c.text.empty())
                    EXPECT_EQ(unescaped(got[0].query).find("\r\n--" "-mimesep-"), 0u) << got[0].query;
                else if (c.text == kPlain)
                    EXPECT_EQ(unescaped(got[0].query), c.text);
                else
                    EXPECT_EQ(got[0].query, c.text);
            } else {
                EXPECT_EQ(got[0].method, "POST");
                // A POST carries the pairs in its body alone; nothing may be added to the address.
                EXPECT_EQ(got[0].query, "");
                if (*c.type) {
                    EXPECT_EQ(got[0].type, c.type);
                    EXPECT_EQ(got[0].body, c.text);
                } else {
                    // The match refers into `got[0].type`, which outlives it. The captured
                    // boundary then rebuilds the whole body, so each length and line break is
                    // compared exactly.
                    std::smatch m;
                    ASSERT_TRUE(std::regex_match(got[0].type, m, boundaryType)) << got[0].type;
                    EXPECT_EQ(got[0].body, multipart(m[1].str()));
                }
            }
        }
}

// With no ENCTYPE the search field's text is trimmed and becomes the whole query, and x and y are
// left out. Naming the URL encoding, though it is otherwise the default, makes it an ordinary pair
// called isindex with its outer spaces kept.
TEST_F(FormSubmit, ASearchFieldSendsItsKeywordsAloneOnlyWithoutAnEncoding)
{
    const struct {
        const char* enctype;
        const char* query;
    } cases[] = {
        {"", "two%20words"},
        {" ENCTYPE=\"application/x-www-form-urlencoded\"", "x=1&isindex=%20%20two%20words%20&y=2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string path = "/" + prefix + std::to_string(n++);
        CWinvindeDoc* doc = Page("search" + std::to_string(n) + ".html",
                                 "<FORM ACTION=\"" + Echo(path) + "\"" + c.enctype +
                                     "><INPUT NAME=x VALUE=1><INPUT NAME=isindex VALUE=\"  two words \">"
                                     "<INPUT NAME=y VALUE=2></FORM>");
        ASSERT_TRUE(SubmitFirst(doc));
        std::vector<Echoed> got = Echoes(path);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].query, c.query);
    }
}

TEST_F(FormSubmit, SelectsSendTheValueOfTheOptionShownAndExtraPairsComeFirst)
{
    // `query` is what the SELECT alone adds. In the third row the second selected option has no
    // value, so its text "c" is sent. A list box, unlike a drop-down, sends nothing when nothing
    // is selected, and one without MULTIPLE keeps only the last of two SELECTED options.
    const struct {
        const char* select;
        const char* query;
    } cases[] = {
        // No value: the item's text. No selection in a drop-down: its first item.
        {"<SELECT NAME=s><OPTION>Alpha one<OPTION>Beta</SELECT>", "s=Alpha%20one"},
        // An option with no text is not shown, but its value stays its own.
        {"<SELECT NAME=s><OPTION VALUE=x><OPTION SELECTED VALUE=y>Why</SELECT>", "s=y"},
        {"<SELECT NAME=m MULTIPLE><OPTION SELECTED VALUE=1>a<OPTION>b<OPTION SELECTED>c</SELECT>", "m=1&m=c"},
        {"<SELECT NAME=l SIZE=3><OPTION>a<OPTION>b</SELECT>", ""},
        {"<SELECT NAME=l SIZE=3><OPTION SELECTED>a<OPTION SELECTED>b</SELECT>", "l=b"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        const std::string path = "/" + prefix + std::to_string(n++);
        CWinvindeDoc* doc =
            Page("select" + std::to_string(n) + ".html", "<FORM ACTION=\"" + Echo(path) + "\">" + c.select + "</FORM>");
        CObList extra;
        // The list holds a pointer to this local object, so Submit may read the extra pair but
        // must neither delete nor remove it; the count at the end of the loop checks the latter.
        FormValue spot(0, "spot.x", "7");
        extra.AddTail(&spot);
        ASSERT_TRUE(SubmitFirst(doc, &extra));
        std::vector<Echoed> got = Echoes(path);
        ASSERT_EQ(got.size(), 1u);
        // The joining "&" is expected only if the SELECT sends something, so the list box without
        // a selection must give "spot.x=7" with no separator after it.
        EXPECT_EQ(got[0].query, std::string("spot.x=7") + (*c.query ? "&" : "") + c.query);
        EXPECT_EQ(extra.GetCount(), 1);
    }
}

TEST_F(FormSubmit, APostIsSentEachTimeAndAPasswordByGetStaysOutOfTheStoredHistory)
{
    const std::string posted = "/" + prefix + "post", open = "/" + prefix + "open", hidden = "/" + prefix + "pw";
    CWinvindeDoc* doc = Page("post.html", "<FORM METHOD=post ACTION=\"" + Echo(posted) + "\"><INPUT NAME=q VALUE=1></FORM>");
    ASSERT_TRUE(SubmitFirst(doc));
    ASSERT_TRUE(Load(ServePage("post.html", "<TITLE>Form</TITLE><FORM METHOD=post ACTION=\"" + Echo(posted) +
                                                "\"><INPUT NAME=q VALUE=1></FORM>")));
    ASSERT_TRUE(SubmitFirst(view->GetDocument()));
    // Both submissions are alike, so an answer taken from a cache would leave only one line in the
    // log.
    EXPECT_EQ(Echoes(posted).size(), 2u);

    ASSERT_TRUE(SubmitFirst(Page("open.html", "<FORM ACTION=\"" + Echo(open) + "\"><INPUT NAME=q VALUE=1></FORM>")));
    ASSERT_TRUE(SubmitFirst(Page("pw.html", "<FORM ACTION=\"" + Echo(hidden) +
                                                "\"><INPUT TYPE=password NAME=pw VALUE=hunter2></FORM>")));
    // The request itself is unchanged, and the page is shown.
    ASSERT_EQ(Echoes(hidden).size(), 1u);
    EXPECT_EQ(Echoes(hidden)[0].query, "pw=hunter2");
    EXPECT_EQ(Shown(), Echo(hidden) + "?pw=hunter2");
    EXPECT_EQ(privateAddress, 0);
    // Nor when it is come back to.
    frame->OnBack();
    frame->OnForward();
    EXPECT_EQ(Shown(), Echo(hidden) + "?pw=hunter2");
    // The settings file is read only after the program has stopped, so that what it writes on
    // closing is included.
    Stop();
    const std::string stored = qortest::ReadFile(settings);
    // Finding the other form's query shows that addresses with queries do reach the file. Without
    // this check, the missing password would prove nothing if no history had been written at all.
    EXPECT_NE(stored.find(Echo(open) + "?q=1"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("hunter2"), std::string::npos) << stored;
}

// Needs no browser, so it uses no fixture. The time is fixed, but its hour depends on the local
// time zone, so the test builds the stamp with localtime instead of spelling it out.
TEST(FormEncoding, TheMultipartBoundaryAvoidsEveryNameAndValue)
{
    const time_t now = 86400 * 365 * 30;
    char stamp[64];
    strftime(stamp, sizeof stamp, "-mimesep-%Y-%j-%H-%S", localtime(&now));
    const std::string base = stamp;
    // The first name contains the boundary ending in -00 and the second value the one ending in
    // -01, so the first free number is 02. Both places have to be searched for that result.
    std::vector<FormPair> pairs = {{FIELD_TEXT, "n" + base + "-00", "v"}, {FIELD_TEXT, "m", "x" + base + "-01y"}};
    std::string boundary, type;
    std::string body = Forms_encode(ENCTYPE_MULTIPART, pairs, now, &boundary, &type);
    EXPECT_EQ(boundary, base + "-02");
    EXPECT_EQ(type, "multipart/x-www-form-data; boundary=\"" + boundary + "\"");
    EXPECT_EQ(body, "\r\n--" + boundary + "\r\nContent-Length: 1\r\nContent-ID: n" + base + "-00\r\n\r\nv\r\n\r\n--" +
                        boundary + "\r\nContent-Length: " + std::to_string(pairs[1].value.size()) +
                        "\r\nContent-ID: m\r\n\r\n" + pairs[1].value + "\r\n\r\n--" + boundary + "\r\n\r\n");
    // No pairs: the closing boundary alone.
    EXPECT_EQ(Forms_encode(ENCTYPE_MULTIPART, {}, now, &boundary, &type), "\r\n--" + base + "-00\r\n\r\n");
    // The boundary pointer may be null for an encoding that has none.
    EXPECT_EQ(Forms_encode(ENCTYPE_URLENCODED, {}, now, nullptr, &type), "");
}

} // namespace

namespace {

// Forms with their controls: made by layout, clicked, typed into and
// walked with Tab as a person would.
class FormControls : public FormSubmit {
protected:
    // Like Page, but with room for further settings, which count only on the first call of a test,
    // when the program starts. The window gets a fixed size so that layout does not depend on a
    // default.
    CWinvindeDoc* Show(const std::string& name, const std::string& body, const std::string& ini = "")
    {
        if (!frame) {
            // `ini` is appended to the Main section, so a bare "key=value" line at its start
            // belongs to Main; the mailto test sets its E-mail this way. Settings for other
            // sections must come after such lines.
            if (!Start("", Ini("Main", "Display Inline Images", "no") + ini))
                return nullptr;
            frame->MoveWindow(0, 0, 800, 600);
        }
        if (!Load(ServePage(name, "<TITLE>Form</TITLE>" + body)))
            return nullptr;
        // Carries out a pending paint at once, so the test sees the view as drawn.
        view->UpdateWindow();
        return view->GetDocument();
    }
    // Null covers a hidden field, which has no control, as well as a page that has been left.
    static HWND Window(CInputElement* e) { return e && e->control ? e->control->m_hWnd : nullptr; }
    static std::string Text(HWND w)
    {
        // One extra character makes room for the terminating null that GetWindowTextA writes. It
        // returns the length without it, so the resize cuts it off again, and an empty window
        // gives an empty string.
        std::string text(GetWindowTextLengthA(w) + 1, '\0');
        text.resize(GetWindowTextA(w, &text[0], (int)text.size()));
        return text;
    }
    static LONG_PTR Style(HWND w) { return GetWindowLongPtrA(w, GWL_STYLE); }
    static std::string ClassOf(HWND w)
    {
        char name[32] = "";
        GetClassNameA(w, name, sizeof name);
        return name;
    }
    // BM_CLICK makes the button notify its parent as a mouse click would. SendMessage returns only
    // after that is handled, so the tests can look at the result on the next line.
    static void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }
    static bool Checked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // The line item that shows `field`.
    LineItem* ItemOf(CInputElement* field)
    {
        // The layout is a list of lines, each with a list of items. A null result means that the
        // field has no place in the layout.
        for (LineNode* node = view->lineList; node; node = node->next)
            for (LineItem* item = node->line; item; item = item->next)
                if (item->control == field)
                    return item;
        return nullptr;
    }
    // Where `w` is in the view's client area.
    CPoint Placed(HWND w)
    {
        RECT r;
        GetWindowRect(w, &r);
        POINT p = {r.left, r.top};
        ScreenToClient(view->m_hWnd, &p);
        return CPoint(p.x, p.y);
    }
};

TEST_F(FormControls, EachFieldGetsItsControlWithTheStylesAndSizesOfItsType)
{
    CWinvindeDoc* doc = Show("controls.html",
                              "<FORM ACTION=\"/echo\"><INPUT NAME=t VALUE=\"a%41b%zz 50%\" SIZE=10 MAXLENGTH=12>"
                              "<INPUT TYPE=password NAME=p><INPUT TYPE=checkbox NAME=c CHECKED>"
                              "<INPUT TYPE=radio NAME=styles VALUE=1><INPUT TYPE=radio NAME=styles VALUE=2 CHECKED>"
                              "<INPUT TYPE=submit NAME=go><INPUT TYPE=reset><INPUT TYPE=reset VALUE=Again>"
                              "<SELECT NAME=s><OPTION VALUE=a>Alpha<OPTION SELECTED VALUE=b>Beta</SELECT>"
                              "<SELECT NAME=m MULTIPLE><OPTION>x<OPTION SELECTED>y<OPTION SELECTED>z</SELECT>"
                              "<TEXTAREA NAME=ta ROWS=3 COLS=20>one\ntwo</TEXTAREA>"
                              "<INPUT TYPE=hidden NAME=h VALUE=v><INPUT NAME=isindex VALUE=\"%\"></FORM>");
    ASSERT_NE(doc, nullptr);
    CInputForm* form = FormAt(doc, 0);
    std::vector<CInputElement*> fields = Fields(form);
    ASSERT_EQ(fields.size(), 13u);
    // Expected sizes are worked out from the system's own fixed font, since its metrics differ
    // between machines. The old font is selected back before the screen's device context is
    // released.
    HFONT fixed = (HFONT)GetStockObject(ANSI_FIXED_FONT);
    TEXTMETRICA tm;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, fixed);
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    const int line = tm.tmHeight + tm.tmExternalLeading;
    // `has` lists style bits that must all be set, `lacks` bits that must all be clear. Widths
    // allow one character more than asked: SIZE=10 gives 11, the default of 20 gives 21. In the
    // first text only %41 is decoded, to A. Among radios of one name the first carries WS_GROUP
    // and the checked one WS_TABSTOP.
    const struct {
        int type;
        const char* cls;
        LONG_PTR has, lacks;
        const char* text;
        bool fixedFont;
        int width, height;  // of the window as made; 0: not checked
    } want[] = {
        {FIELD_TEXT, "Edit", WS_TABSTOP | ES_AUTOHSCROLL, ES_PASSWORD | ES_MULTILINE, "aAb%zz 50%", true,
         11 * tm.tmAveCharWidth, line * 3 / 2},
        {FIELD_PASSWORD, "Edit", WS_TABSTOP | ES_PASSWORD, ES_MULTILINE, "", true, 21 * tm.tmAveCharWidth, 0},
        {FIELD_CHECKBOX, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, WS_GROUP, "", false, line, tm.tmHeight},
        {FIELD_RADIO, "Button", WS_GROUP | BS_RADIOBUTTON, WS_TABSTOP, "", false, line, line},
        {FIELD_RADIO, "Button", WS_TABSTOP | BS_RADIOBUTTON, WS_GROUP, "", false, line, line},
        {FIELD_SUBMIT, "Button", WS_TABSTOP, 0, "Submit", false, 0, 0},
        {FIELD_RESET, "Button", WS_TABSTOP, 0, "Reset", false, 0, 0},
        {FIELD_RESET, "Button", WS_TABSTOP, 0, "Again", false, 0, 0},
        {FIELD_DROPDOWN, "ComboBox", WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, "Beta", true, 0,
         0},
        {FIELD_LISTBOX, "ListBox", WS_BORDER | WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_HASSTRINGS, 0, "", true, 0,
         0},
        {FIELD_TEXTAREA, "Edit", WS_GROUP | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, ES_PASSWORD,
         "one\r\ntwo", true, 21 * tm.tmAveCharWidth, 3 * line + 10},
        {FIELD_HIDDEN, nullptr, 0, 0, nullptr, false, 0, 0},
        {FIELD_SEARCH, "Edit", WS_TABSTOP | ES_AUTOHSCROLL, 0, "%", true, 0, 0},
    };
    // The system's edits and combo boxes keep WS_BORDER and the scroll bar
    // styles to themselves.
    std::vector<UINT> ids;
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        CInputElement* e = fields[i];
        EXPECT_EQ(e->type, want[i].type);
        EXPECT_TRUE(e->IsCreated());
        HWND w = Window(e);
        // A hidden field counts as created but has no window and takes no space, so the window
        // checks are skipped for it.
        if (!want[i].cls) {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(e->width, 0);
            EXPECT_EQ(e->height, 0);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(GetParent(w), view->m_hWnd);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_EQ(ClassOf(w), want[i].cls);
        const LONG_PTR style = Style(w);
        EXPECT_EQ(style & want[i].has, want[i].has);
        EXPECT_EQ(style & want[i].lacks, 0);
        if (ClassOf(w) == "ListBox")
            EXPECT_TRUE(style & WS_BORDER);
        // BS_PUSHBUTTON is zero, so a mask in `has` could not test for it. The low four bits,
        // which hold the button's type, are compared instead.
        if (want[i].type == FIELD_SUBMIT || want[i].type == FIELD_RESET)
            EXPECT_EQ(style & 0xF, BS_PUSHBUTTON);
        EXPECT_EQ(Text(w), want[i].text);
        EXPECT_EQ((HFONT)SendMessageA(w, WM_GETFONT, 0, 0) == fixed, want[i].fixedFont);
        RECT client, outer;
        GetClientRect(w, &client);
        GetWindowRect(w, &outer);
        EXPECT_EQ(e->width, client.right + 4);
        EXPECT_EQ(e->height, client.bottom);
        if (want[i].width)
            EXPECT_EQ(outer.right - outer.left, want[i].width);
        if (want[i].height)
            EXPECT_EQ(outer.bottom - outer.top, want[i].height);
        // The hidden field adds no entry here, but it is the twelfth field, so up to index 10
        // `ids` and `fields` run in step. That is why `ids[6]` and `ids[7]` below are the two
        // reset buttons.
        ids.push_back(GetDlgCtrlID(w));
        EXPECT_GE(ids.back(), 20000u);
        EXPECT_LT(ids.back(), 32768u);
    }
    EXPECT_EQ(SendMessageA(Window(fields[0]), EM_GETLIMITTEXT, 0, 0), 12);
    EXPECT_TRUE(Checked(Window(fields[2])));
    EXPECT_FALSE(Checked(Window(fields[3])));
    EXPECT_TRUE(Checked(Window(fields[4])));
    EXPECT_EQ(SendMessageA(Window(fields[8]), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(Window(fields[8]), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(Window(fields[9]), LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(Window(fields[9]), LB_GETSEL, 0, 0), 0);
    // The two reset buttons share the form's reset id; every other id is its own.
    EXPECT_EQ(ids[6], ids[7]);
    EXPECT_EQ((int)ids[6], form->resetId);
    // One of the two equal reset ids is taken out first. Sorting then brings any other equal ids
    // together, as `std::unique` compares neighbours only.
    ids.erase(ids.begin() + 7);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    ASSERT_EQ(form->submitButtons.GetCount(), 1);
    const FormValue* go = (const FormValue*)form->submitButtons.GetHead();
    // For a submit button, the entry's `type` holds the control's id, which ties a click to the
    // name and value to send.
    EXPECT_EQ(go->type, GetDlgCtrlID(Window(fields[5])));
    EXPECT_EQ(go->name, "go");
    EXPECT_EQ(form->radioButtons.GetCount(), 2);

    // Every button of the form is grey, whichever message asks; edits and lists white.
    HDC dc = GetDC(view->m_hWnd);
    // `field` is an index into the form. The text area, number 10, asks with the same
    // WM_CTLCOLORSTATIC as the checkbox and the radio but must get white, so the answer has to
    // depend on the field and not on the message.
    const struct {
        UINT message;
        int field;
        int brush;
    } colours[] = {{WM_CTLCOLORSTATIC, 2, LTGRAY_BRUSH}, {WM_CTLCOLORSTATIC, 3, LTGRAY_BRUSH},
                   {WM_CTLCOLORBTN, 5, LTGRAY_BRUSH},    {WM_CTLCOLOREDIT, 0, WHITE_BRUSH},
                   {WM_CTLCOLORLISTBOX, 9, WHITE_BRUSH}, {WM_CTLCOLORSTATIC, 10, WHITE_BRUSH}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ((HBRUSH)view->SendMessage(c.message, (WPARAM)dc, (LPARAM)Window(fields[c.field])),
                  (HBRUSH)GetStockObject(c.brush));
    }
    ReleaseDC(view->m_hWnd, dc);
}

TEST_F(FormControls, ClicksCheckRadiosPerFormResetRestoresThePageAndSubmitSendsWhatWasTyped)
{
    const std::string path = "/" + prefix + "typed";
    CWinvindeDoc* doc = Show("typed.html", "<FORM ACTION=\"" + Echo(path) +
                                                "\"><INPUT NAME=t VALUE=first><TEXTAREA NAME=ta>page</TEXTAREA>"
                                                "<INPUT TYPE=checkbox NAME=c CHECKED>"
                                                "<INPUT TYPE=radio NAME=x VALUE=1 CHECKED><INPUT TYPE=radio NAME=x VALUE=2>"
                                                "<SELECT NAME=s><OPTION VALUE=a>Alpha<OPTION SELECTED VALUE=b>Beta</SELECT>"
                                                "<SELECT NAME=m MULTIPLE><OPTION SELECTED>p<OPTION>q</SELECT>"
                                                "<INPUT TYPE=password NAME=pw>"
                                                "<INPUT TYPE=reset><INPUT TYPE=submit NAME=go VALUE=Go></FORM>"
                                                "<FORM ACTION=\"/other\"><INPUT TYPE=radio NAME=x VALUE=3 CHECKED></FORM>");
    ASSERT_NE(doc, nullptr);
    std::vector<CInputElement*> f = Fields(FormAt(doc, 0));
    ASSERT_EQ(f.size(), 10u);
    HWND other = Window(Fields(FormAt(doc, 1))[0]);
    // Used once before the reset and once before the submit. Its click on the checkbox toggles, so
    // it gives the same result both times only because the reset in between checks the box again.
    auto type = [&] {
        SetWindowTextA(Window(f[0]), "a&b");
        SetWindowTextA(Window(f[1]), "line 1\r\nline 2");
        Click(Window(f[2]));
        Click(Window(f[4]));
        SendMessageA(Window(f[5]), CB_SETCURSEL, 0, 0);
        SendMessageA(Window(f[6]), LB_SETSEL, FALSE, 0);
        SendMessageA(Window(f[6]), LB_SETSEL, TRUE, 1);
        SetWindowTextA(Window(f[7]), " secret ");
    };
    type();
    // The other radio of the group is cleared; the same name in another form is left alone.
    EXPECT_FALSE(Checked(Window(f[2])));
    EXPECT_FALSE(Checked(Window(f[3])));
    EXPECT_TRUE(Checked(Window(f[4])));
    EXPECT_TRUE(Checked(other));

    Click(Window(f[8]));
    EXPECT_EQ(Text(Window(f[0])), "first");
    EXPECT_EQ(Text(Window(f[1])), "page");
    EXPECT_TRUE(Checked(Window(f[2])));
    EXPECT_TRUE(Checked(Window(f[3])));
    EXPECT_FALSE(Checked(Window(f[4])));
    EXPECT_EQ(SendMessageA(Window(f[5]), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(Window(f[6]), LB_GETSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(Window(f[6]), LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(Text(Window(f[7])), "");
    // Resetting is done in the page; no request may reach the server.
    EXPECT_TRUE(Echoes(path).empty());

    type();
    Click(Window(f[9]));
    std::vector<Echoed> got = Echoes(path);
    ASSERT_EQ(got.size(), 1u);
    // The clicked button's pair comes first, then the fields in page order. The checkbox was
    // toggled off and sends nothing, and the CR LF typed into the text area arrives as one %0A.
    EXPECT_EQ(got[0].query, "go=Go&t=a%26b&ta=line%201%0Aline%202&x=2&s=a&m=q&pw=%20secret%20");
    EXPECT_EQ(Shown(), Echo(path) + "?" + got[0].query);
}

TEST_F(FormControls, APageComeBackToAHundredTimesKeepsOneSetOfControlsAndItsIds)
{
    const std::string path = "/" + prefix + "again";
    const std::string page = "<FORM ACTION=\"" + Echo(path) + "\"><INPUT NAME=t VALUE=v>"
                             "<INPUT TYPE=radio NAME=y VALUE=1 CHECKED><INPUT TYPE=radio NAME=y VALUE=2>"
                             "<INPUT TYPE=reset><INPUT TYPE=submit NAME=go VALUE=Go></FORM>";
    // A cache of five documents keeps this page while the other is shown. The field pointers
    // gathered below stay usable only because the document is not freed in between.
    CWinvindeDoc* doc = Show("again.html", page, Ini("Document Caching", "Number", "5"));
    ASSERT_NE(doc, nullptr);
    const std::string address = Shown(), elsewhere = ServePage("elsewhere.html", "<TITLE>E</TITLE>plain");
    CInputForm* form = FormAt(doc, 0);
    std::vector<CInputElement*> f = Fields(form);
    std::vector<int> ids;
    for (CInputElement* e : f)
        ids.push_back(GetDlgCtrlID(Window(e)));
    // Control ids must lie between 20000 and 32767. A page that took new ones on each return would
    // use up that range, so the counter must stand where it was after a hundred visits.
    const uint16_t next = doc->nextControlId;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(Load(elsewhere));
        // Leaving the page destroys its windows but keeps its fields: the state goes to -1 and no
        // control is left.
        EXPECT_EQ(f[0]->state, -1);
        EXPECT_EQ(Window(f[0]), nullptr);
        ASSERT_TRUE(Load(address));
        view->UpdateWindow();
        // The same document object must come back, and not a new one made from the same address,
        // or the pointers in `f` would be stale.
        ASSERT_EQ(view->GetDocument(), doc);
    }
    EXPECT_EQ(doc->nextControlId, next);
    EXPECT_EQ(form->radioButtons.GetCount(), 2);
    EXPECT_EQ(form->submitButtons.GetCount(), 1);
    for (size_t i = 0; i < f.size(); ++i) {
        ASSERT_NE(Window(f[i]), nullptr);
        EXPECT_EQ(GetDlgCtrlID(Window(f[i])), ids[i]);
    }
    // The page's own values came back with it.
    SetWindowTextA(Window(f[0]), "typed");
    Click(Window(f[2]));
    EXPECT_FALSE(Checked(Window(f[1])));
    Click(Window(f[4]));
    std::vector<Echoed> got = Echoes(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].query, "go=Go&t=typed&y=2");
}

TEST_F(FormControls, ASubmitWhoseLoadFreesThePageTouchesNothingOfIt)
{
    // A memory cache this small keeps only the page being made.
    const std::string path = "/" + prefix + "gone";
    CWinvindeDoc* doc =
        Show("gone.html",
              "<FORM METHOD=post ACTION=\"" + Echo(path) + "\"><INPUT NAME=q VALUE=1>" + std::string(4000, ' ') +
                  "<INPUT TYPE=submit NAME=go VALUE=Go><INPUT TYPE=radio NAME=r></FORM>",
              Ini("Document Caching", "Type", "Memory") + "Memory=1\r\n");
    ASSERT_NE(doc, nullptr);
    // Field 1 is the submit button. Loading the answer can free the document during this call, so
    // from here on the test looks only at the log and the shown address, not at `doc`. The radio
    // is unchecked and sends nothing.
    Click(Window(Fields(FormAt(doc, 0))[1]));
    std::vector<Echoed> got = Echoes(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, "go=Go&q=1");
    EXPECT_EQ(Shown(), Echo(path));
}

TEST_F(FormControls, AnImageInputSendsWhereItWasClickedWithinItsPicture)
{
    const std::string path = "/" + prefix + "spot";
    CWinvindeDoc* doc = Show("spot.html", "<FORM ACTION=\"" + Echo(path) +
                                               "\"><INPUT TYPE=hidden NAME=h VALUE=1>"
                                               "<INPUT TYPE=image NAME=spot SRC=\"pic.gif\"></FORM>");
    ASSERT_NE(doc, nullptr);
    LineItem* picture = nullptr;
    for (LineNode* node = view->lineList; node; node = node->next)
        for (LineItem* item = node->line; item; item = item->next)
            if (item->image)
                picture = item;
    ASSERT_NE(picture, nullptr);
    const int w = picture->image->width, h = picture->image->height;
    // Layout positions count from the top of the page, while a mouse message counts from the
    // corner of the client area, so the scroll position is taken off.
    const CPoint at(picture->x - view->GetScrollPosition().x, picture->y - view->GetScrollPosition().y);
    // The picture starts 4 pixels inside its item, so a click at 14, 24 gives 10, 20. Clicks
    // outside are drawn to the edge: 1 - 4 is below zero and gives 0, and w + 7 - 4 is beyond the
    // width and gives w.
    const struct {
        CPoint click;
        std::string query;
    } cases[] = {
        {CPoint(at.x + 1, at.y + 1), "spot.x=0&spot.y=0&h=1"},
        {CPoint(at.x + 4 + 10, at.y + 4 + 20), "spot.x=10&spot.y=20&h=1"},
        {CPoint(at.x + w + 7, at.y + h + 7), "spot.x=" + std::to_string(w) + "&spot.y=" + std::to_string(h) + "&h=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Each submit leaves the page, so it is loaded again before the next click. Its layout is
        // the same each time, so the position worked out once still holds.
        ASSERT_TRUE(Load(doc->GetAddress()));
        view->UpdateWindow();
        // Pressing the button is enough to submit; no release is sent. The path is shared by the
        // three clicks, so the newest entry in the log is the one to read.
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.click.x, c.click.y));
        std::vector<Echoed> got = Echoes(path);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().query, c.query);
    }
    EXPECT_EQ(Echoes(path).size(), 3u);
}

TEST_F(FormControls, TabWalksTheFieldsOfItsFormInDocumentOrderAndWraps)
{
    CWinvindeDoc* doc = Show("tab.html", "<FORM ACTION=\"/x\"><INPUT NAME=a VALUE=alpha><INPUT TYPE=hidden NAME=h>"
                                          "<INPUT TYPE=checkbox NAME=c><TEXTAREA NAME=t>two\nlines</TEXTAREA>"
                                          "<INPUT TYPE=submit></FORM><FORM><INPUT NAME=other></FORM>");
    ASSERT_NE(doc, nullptr);
    std::vector<CInputElement*> f = Fields(FormAt(doc, 0));
    ASSERT_EQ(f.size(), 5u);
    HWND a = Window(f[0]), c = Window(f[2]), t = Window(f[3]), go = Window(f[4]);
    BYTE keys[256];
    GetKeyboardState(keys);
    // Shift is set in the thread's keyboard state, where 0x80 marks a key as down, and cleared
    // again afterwards. The message is handed straight to PreTranslateMessage, whose result tells
    // whether the Tab was used up.
    auto press = [&](bool shift) {
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG msg = {GetFocus(), WM_CHAR, '\t', 0, 0, {0, 0}};
        BOOL used = app->PreTranslateMessage(&msg);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        return used;
    };
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    std::vector<HWND> forward;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(press(false));
        forward.push_back(GetFocus());
    }
    // The hidden field is passed over, the submit button leads back to the first field, and the
    // second form's field is never reached.
    EXPECT_EQ(forward, (std::vector<HWND>{c, t, go, a}));
    // All of a text field's text is selected when Tab reaches it.
    EXPECT_EQ(SendMessageA(a, EM_GETSEL, 0, 0), MAKELRESULT(0, 5));
    std::vector<HWND> back;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(press(true));
        back.push_back(GetFocus());
    }
    EXPECT_EQ(back, (std::vector<HWND>{go, t, c, a}));
    DWORD from = 0, to = 0;
    press(true);
    press(true);
    ASSERT_EQ(GetFocus(), t);
    SendMessageA(t, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, (DWORD)GetWindowTextLengthA(t));
    // Other keys, and a Tab outside the forms, go on as usual.
    MSG letter = {t, WM_CHAR, 'x', 0, 0, {0, 0}};
    EXPECT_FALSE(app->PreTranslateMessage(&letter));
    // With the focus on the view itself no field has it, so the Tab is not used and the focus
    // stays.
    SetFocus(view->m_hWnd);
    EXPECT_FALSE(press(false));
    EXPECT_EQ(GetFocus(), view->m_hWnd);
}

TEST_F(FormControls, ControlsFollowThePageWhenItScrollsEitherWay)
{
    // The long row of letters makes the page wider than the window and the line breaks make it
    // taller, so there is room to scroll both ways.
    CWinvindeDoc* doc = Show("wide.html", "<PRE>" + std::string(400, 'w') + std::string(10, '\n') +
                                              "</PRE><FORM ACTION=\"/x\"><INPUT NAME=a></FORM><PRE>" +
                                              std::string(60, '\n') + ".</PRE>");
    ASSERT_NE(doc, nullptr);
    CInputElement* field = Fields(FormAt(doc, 0))[0];
    LineItem* item = ItemOf(field);
    ASSERT_NE(item, nullptr);
    // The last step goes back in both directions, so a control that follows only growing positions
    // would be found out of place.
    for (CPoint scroll : {CPoint(0, 0), CPoint(120, 0), CPoint(120, 100), CPoint(0, 40)}) {
        SCOPED_TRACE(scroll.x * 1000 + scroll.y);
        view->ScrollToPosition(scroll);
        view->UpdateWindow();
        // The position is read back, since the view may stop short of what was asked. A control
        // sits 2 pixels inside its item on both axes.
        const CPoint now = view->GetScrollPosition();
        EXPECT_EQ(Placed(Window(field)), CPoint(item->x - now.x + 2, item->y - now.y + 2));
    }
}

TEST_F(FormControls, HugeAndOddFormsAreLaidOutAndSentWhole)
{
    std::string many, options;
    // Every tenth a text field: each window costs the system a millisecond or two.
    for (int i = 0; i < 10000; ++i)
        many += std::string(i % 10 ? "<INPUT TYPE=hidden" : "<INPUT") + " NAME=f" + std::to_string(i) +
                " VALUE=" + std::to_string(i) + ">";
    // Only the last of 50000 options is selected, so the right value is sent only if texts and
    // values are still in step at the very end.
    for (int i = 0; i < 50000; ++i)
        options += std::string("<OPTION") + (i == 49999 ? " SELECTED" : "") + " VALUE=v" + std::to_string(i) + ">o";
    std::string manyPairs;
    for (int i = 0; i < 10000; ++i)
        manyPairs += (i ? "&f" : "f") + std::to_string(i) + "=" + std::to_string(i);
    const std::string big(10 * 1024 * 1024, 'b');
    // `body` is what must arrive; the button has no name and adds no pair. Percent signs that
    // start no valid escape are kept and sent as %25, while "%41%2" is shown as "A%2" and sent as
    // A%252. In the nested row the inner FORM ends the first form, so q is not sent with p.
    const struct {
        const char* name;
        std::string fields;
        std::string body;
    } cases[] = {
        {"many", many, manyPairs},
        {"options", "<SELECT NAME=s>" + options + "</SELECT>", "s=v49999"},
        {"long name", "<INPUT NAME=\"" + std::string(65536, 'n') + "\" VALUE=x>", std::string(32767, 'n') + "=x"},
        {"percent", "<INPUT NAME=a VALUE=\"50%\"><INPUT NAME=b VALUE=\"x%zz\"><INPUT NAME=c VALUE=\"%4\">"
                    "<INPUT NAME=d VALUE=\"%41%2\">",
         "a=50%25&b=x%25zz&c=%254&d=A%252"},
        {"nul", std::string("<INPUT NAME=z VALUE=\"a\0b\">", 25), ""},
        {"nested", "<INPUT NAME=p VALUE=1><INPUT TYPE=submit><FORM ACTION=\"/inner\"><INPUT NAME=q VALUE=2></FORM>",
         "p=1"},
        {"text area", "<TEXTAREA NAME=t>" + big + "</TEXTAREA>", "t=" + big},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/" + prefix + std::to_string(n++);
        CWinvindeDoc* doc = Show("odd" + std::to_string(n) + ".html", "<FORM METHOD=post ACTION=\"" + Echo(path) +
                                                                        "\">" + c.fields +
                                                                        "<INPUT TYPE=submit></FORM>");
        ASSERT_NE(doc, nullptr);
        CInputForm* form = FormAt(doc, 0);
        std::vector<CInputElement*> f = Fields(form);
        for (CInputElement* e : f) {
            ASSERT_TRUE(e->IsCreated());
            if (e->type == FIELD_HIDDEN)
                continue;
            ASSERT_NE(Window(e), nullptr);
            ASSERT_LT(GetDlgCtrlID(Window(e)), 32768);
        }
        // The form's last field is its submit button. In the nested case that is the button
        // written before the inner FORM, since the one added at the end of the page goes to the
        // last form.
        Click(Window(f.back()));
        std::vector<Echoed> got = Echoes(path);
        ASSERT_EQ(got.size(), 1u);
        // The test does not settle what happens to text after a null character and accepts both
        // results. The other bodies are compared inside EXPECT_TRUE, so a failure prints the first
        // 200 characters and not ten megabytes.
        if (std::string(c.name) == "nul")
            EXPECT_TRUE(got[0].body == "z=a" || got[0].body == "z=ab") << got[0].body;
        else
            EXPECT_TRUE(got[0].body == c.body) << got[0].body.substr(0, 200);
    }
}

TEST_F(FormControls, AFormWithAMailtoActionIsMailedToItsRecipient)
{
    const std::string to = "form-page@example.org";
    const std::string mail = ServerFolder("smtp_aiosmtpd") + "mail\\" + to;
    // Removes any mail from an earlier run, so what is read at the end was sent by this one.
    DeleteFileA(mail.c_str());
    CWinvindeDoc* doc = Show("mailto.html",
                             "<FORM METHOD=post ENCTYPE=\"text/plain\" ACTION=\"mailto:" + to +
                                 "\"><INPUT NAME=who VALUE=Ann><TEXTAREA NAME=t>a\nb</TEXTAREA>"
                                 "<INPUT TYPE=submit></FORM>",
                             "E-mail=owner@example.org\r\n" +
                                 Ini("Services", "SMTP_Server", qortest::ServerAddress("smtp_aiosmtpd").host));
    ASSERT_NE(doc, nullptr);
    // The old recorder has to be gone before the new one is made. Assigning alone would construct
    // the new one first and destroy the old one after it.
    boxes.reset();
    boxes = std::make_unique<qortest::FunnelRecorder>(IDYES);
    std::vector<CInputElement*> f = Fields(FormAt(doc, 0));
    SetWindowTextA(Window(f[0]), "Ann & Bob");
    Click(Window(f[2]));
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].caption, "Mail Form");
    const std::string message = qortest::ReadFile(mail);
    EXPECT_NE(message.find("Content-type: text/plain"), std::string::npos) << message;
    // The blank line ends the headers. After it comes the plain encoding, with the name typed into
    // the field instead of the page's "Ann", and the text area's line break as %0A.
    EXPECT_NE(message.find("\r\n\r\nwho\tAnn & Bob\r\nt\ta%0Ab"), std::string::npos) << message;
}

} // namespace

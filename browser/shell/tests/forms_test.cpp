// The forms of pages the browser program loads from the loopback server:
// what the builder records of each FORM, field, option and image input, and
// what their submission sends to a server that echoes it.
#include "browsertest.h"
#include "document.h"
#include "forms.h"
#include "http.h"
#include "loadstate.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

class Forms : public BrowserTest {
protected:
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
        POSITION pos = doc->forms.FindIndex(index);
        return pos ? (CInputForm*)doc->forms.GetAt(pos) : nullptr;
    }
    static std::vector<CInputElement*> Fields(CInputForm* form)
    {
        std::vector<CInputElement*> fields;
        for (POSITION pos = form->elements.GetHeadPosition(); pos;)
            fields.push_back((CInputElement*)form->elements.GetNext(pos));
        return fields;
    }
    static std::vector<std::string> Strings(const CStringList& list)
    {
        std::vector<std::string> out;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            out.push_back((LPCSTR)list.GetNext(pos));
        return out;
    }
    // Each element of kind 3 holds the next field, in document order.
    static std::vector<CInputElement*> FieldElements(CWinvindeDoc* doc)
    {
        std::vector<CInputElement*> out;
        for (CHyperTextObj* e = doc->firstElement; e; e = e->next)
            if (e->kind == ELEMENT_FORM)
                out.push_back((CInputElement*)e->object);
        return out;
    }
};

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
        EXPECT_EQ(fields[i]->state, 0);
    }
    EXPECT_EQ(FieldElements(doc), fields);
    EXPECT_TRUE(form->fieldText.IsEmpty());
}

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
    EXPECT_EQ(fields[0]->type, FIELD_SELECT);
    EXPECT_STREQ(fields[0]->Name(), "s");
    EXPECT_EQ(Strings(fields[0]->optionTexts),
              (std::vector<std::string>{"", "Alpha", kNextOptionSelected, "Beta", "Gamma ray"}));
    EXPECT_EQ(Strings(fields[0]->optionValues), (std::vector<std::string>{"a", "b", "", ""}));
    EXPECT_EQ(fields[0]->longestOption, 9);
    // An empty option text shifts the values after it against the texts.
    EXPECT_EQ(fields[1]->checked, 1);
    EXPECT_EQ(fields[1]->size, 4);
    EXPECT_EQ(Strings(fields[1]->optionTexts), (std::vector<std::string>{"", "", "Why"}));
    EXPECT_EQ(Strings(fields[1]->optionValues), (std::vector<std::string>{"x", "y", ""}));
}

TEST_F(Forms, FieldsOutsideFormsAreIgnoredAndEachFormKeepsItsOwn)
{
    CWinvindeDoc* doc = Page("outside.html",
                             "<INPUT NAME=before><OPTION>stray<TEXTAREA NAME=t>text</TEXTAREA>"
                             "<FORM ACTION=\"/one\"><INPUT TYPE=radio NAME=x VALUE=1><OPTION>stray"
                             "<FORM ACTION=\"/two\"><INPUT TYPE=radio NAME=x VALUE=2></FORM>"
                             "<INPUT NAME=after>");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->forms.GetCount(), 2);
    EXPECT_EQ(doc->formCount, 2);
    std::vector<CInputElement*> one = Fields(FormAt(doc, 0)), two = Fields(FormAt(doc, 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_STREQ(one[0]->Value(), "1");
    // A field after the last FORM's end still goes to the last form.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_STREQ(two[0]->Value(), "2");
    EXPECT_STREQ(two[1]->Name(), "after");
    EXPECT_EQ(FieldElements(doc).size(), 3u);
}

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
    ASSERT_NE(holder->href, nullptr);
    EXPECT_EQ(*holder->href, "image input");
}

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
    EXPECT_EQ(fields[1]->optionValues.GetCount(), 5001);
    EXPECT_EQ(fields[1]->longestOption, 5);
    EXPECT_EQ(std::string(fields[2]->Value()), big);
}

} // namespace

namespace {

std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isxdigit((unsigned char)text[i + 1]) &&
            isxdigit((unsigned char)text[i + 2])) {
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
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            std::vector<std::string> f;
            size_t at = start;
            for (size_t tab; (tab = log.find('\t', at)) != std::string::npos && tab < end; at = tab + 1)
                f.push_back(unescaped(log.substr(at, tab - at)));
            f.push_back(unescaped(log.substr(at, end - at)));
            if (f.size() == 6 && f[1] == path)
                out.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
            start = end + 1;
        }
        return out;
    }
    // The page's first form submitted, and what the server got of it.
    bool SubmitFirst(CWinvindeDoc* doc, CObList* extra = nullptr)
    {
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
const char kUrlEncoded[] = "a%26b=x%20y&pw=%20secret%20&c=on&r=2&s=b&h=1%2B1%3D2&t=one%0Atwo";
const char kPlain[] = "a&b\tx y\r\npw\t secret \r\nc\ton\r\nr\t2\r\ns\tb\r\nh\t1+1=2\r\nt\tone%0Atwo";

std::string multipart(const std::string& boundary)
{
    const std::pair<const char*, const char*> pairs[] = {{"a&b", "x y"}, {"pw", " secret "}, {"c", "on"},
                                                         {"r", "2"},     {"s", "b"},          {"h", "1+1=2"},
                                                         {"t", "one\ntwo"}};
    std::string body;
    for (const auto& p : pairs)
        body += "\r\n\r\n--" + boundary + "\r\nContent-Length: " + std::to_string(std::strlen(p.second)) +
                "\r\nContent-ID: " + p.first + "\r\n\r\n" + p.second;
    return body.substr(2) + "\r\n\r\n--" + boundary + "\r\n\r\n";
}

TEST_F(FormSubmit, EveryEncodingArrivesExactlyByGetAndByPost)
{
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
    const std::regex boundaryType("multipart/x-www-form-data; boundary=\"(-mimesep-\\d{4}-\\d{3}-\\d{2}-\\d{2}-00)\"");
    int n = 0;
    for (const auto& c : cases)
        for (const char* method : {"get", "post"}) {
            SCOPED_TRACE(std::string(c.enctype ? c.enctype : "no enctype") + " by " + method);
            const std::string path = "/" + prefix + std::to_string(n++);
            std::string form = "<FORM ACTION=\"" + Echo(path) + "\" METHOD=" + method;
            if (c.enctype)
                form += std::string(" ENCTYPE=\"") + c.enctype + "\"";
            CWinvindeDoc* doc = Page("every" + std::to_string(n) + ".html", form + ">" + kFields + "</FORM>");
            const std::string page = Shown();
            ASSERT_TRUE(SubmitFirst(doc));
            EXPECT_EQ(referringAddress, nullptr);
            EXPECT_EQ(requestMethod, REQUEST_GET);
            EXPECT_EQ(postData, nullptr);
            EXPECT_TRUE(postContentType.empty());
            std::vector<Echoed> got = Echoes(path);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].referer, page);
            EXPECT_EQ(Shown().rfind(Echo(path), 0), 0u) << Shown();
            if (std::string(method) == "get") {
                EXPECT_EQ(got[0].method, "GET");
                EXPECT_EQ(got[0].type, "");
                // Separators an address cannot hold arrive escaped.
                EXPECT_EQ(got[0].query.find_first_of(" \t\r\n#"), std::string::npos) << got[0].query;
                if (c.text.empty())
                    EXPECT_EQ(unescaped(got[0].query).find("\r\n--" "-mimesep-"), 0u) << got[0].query;
                else if (c.text == kPlain)
                    EXPECT_EQ(unescaped(got[0].query), c.text);
                else
                    EXPECT_EQ(got[0].query, c.text);
            } else {
                EXPECT_EQ(got[0].method, "POST");
                EXPECT_EQ(got[0].query, "");
                if (*c.type) {
                    EXPECT_EQ(got[0].type, c.type);
                    EXPECT_EQ(got[0].body, c.text);
                } else {
                    std::smatch m;
                    ASSERT_TRUE(std::regex_match(got[0].type, m, boundaryType)) << got[0].type;
                    EXPECT_EQ(got[0].body, multipart(m[1].str()));
                }
            }
        }
}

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
        FormValue spot(0, "spot.x", "7");
        extra.AddTail(&spot);
        ASSERT_TRUE(SubmitFirst(doc, &extra));
        std::vector<Echoed> got = Echoes(path);
        ASSERT_EQ(got.size(), 1u);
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
    Stop();
    const std::string stored = qortest::ReadFile(settings);
    EXPECT_NE(stored.find(Echo(open) + "?q=1"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("hunter2"), std::string::npos) << stored;
}

TEST(FormEncoding, TheMultipartBoundaryAvoidsEveryNameAndValue)
{
    const time_t now = 86400 * 365 * 30;
    char stamp[64];
    strftime(stamp, sizeof stamp, "-mimesep-%Y-%j-%H-%S", localtime(&now));
    const std::string base = stamp;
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
    EXPECT_EQ(Forms_encode(ENCTYPE_URLENCODED, {}, now, nullptr, &type), "");
}

} // namespace

// The forms of pages the browser program loads from the loopback server:
// what the builder records of each FORM, field, option and image input.
#include "browsertest.h"
#include "document.h"
#include "forms.h"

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

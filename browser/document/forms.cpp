// The forms of a page as the document builder records them.
#include "forms.h"
#include "document.h"

#include <new>

const char kNextOptionSelected[] = "Next Option Selected";

IMPLEMENT_DYNCREATE(FormValue, CObject)
IMPLEMENT_DYNCREATE(CInputElement, CCmdTarget)
IMPLEMENT_DYNCREATE(CInputForm, CCmdTarget)

CInputElement::~CInputElement()
{
    delete control;
    delete name;
    delete value;
}

CInputForm::~CInputForm()
{
    delete action;
    while (!elements.IsEmpty())
        delete elements.RemoveHead();
    while (!submitButtons.IsEmpty())
        delete submitButtons.RemoveHead();
    radioButtons.RemoveAll();
}

namespace {

CInputForm* lastForm(CWinvindeDoc* doc)
{
    return doc && !doc->forms.IsEmpty() ? (CInputForm*)doc->forms.GetTail() : nullptr;
}

CString* copyOf(LPCSTR text)
{
    return text ? new (std::nothrow) CString(text) : nullptr;
}

// An OPTION's text follows its tag: the text gathered so far belongs to the
// option before this one (or to nothing, before the first).
void closeOption(CInputForm* form, LPCSTR value, int checked)
{
    CInputElement* select = form->elements.IsEmpty() ? nullptr : (CInputElement*)form->elements.GetTail();
    if (!select || select->type != FIELD_SELECT) {
        form->fieldText.Empty();   // an OPTION outside a SELECT
        return;
    }
    LPCSTR text = form->fieldText;
    while (*text == ' ')
        ++text;
    CString entry(text);
    select->optionTexts.AddTail(entry);
    select->optionValues.AddTail(value ? value : "");
    if (entry.GetLength() > select->longestOption)
        select->longestOption = entry.GetLength();
    if (checked)
        select->optionTexts.AddTail(kNextOptionSelected);
    form->fieldText.Empty();
}

} // namespace

void Forms_beginForm(CWinvindeDoc* doc, LPCSTR action, int method, int enctype)
{
    if (!doc)
        return;
    CInputForm* form = new (std::nothrow) CInputForm;
    if (!form)
        return;
    form->action = copyOf(action ? action : "");
    form->method = method == FORM_POST ? FORM_POST : FORM_GET;
    form->enctype = (uint16_t)(enctype >= 0 && enctype <= 5 ? enctype : 0);
    doc->forms.AddTail(form);
}

void Forms_putFieldCharacter(CWinvindeDoc* doc, int ch)
{
    if (CInputForm* form = lastForm(doc))
        form->fieldText += (char)ch;
}

int Forms_addFormField(CWinvindeDoc* doc, int type, LPCSTR name, LPCSTR value, int checked, int size,
                       int maxLength, int align)
{
    CInputForm* form = lastForm(doc);
    if (!form)
        return 0;
    switch (type) {
    case FIELD_OPTION:
        closeOption(form, value, checked);
        return 1;
    case FIELD_IMAGE:
        doc->BeginAnchor("image input", nullptr);
        doc->AppendImage(value, align, TRUE, "image input", doc->anchor, form, name);
        doc->EndAnchor();
        return 1;
    default:
        break;
    }
    if (type < FIELD_TEXT || type > FIELD_HIDDEN)
        type = FIELD_TEXT;
    CInputElement* input = new (std::nothrow) CInputElement;
    if (!input)
        return 0;
    input->form = form;
    input->type = (uint16_t)type;
    input->name = copyOf(name ? name : "");
    if (type == FIELD_TEXTAREA) {
        input->value = new (std::nothrow) CString(form->fieldText);
        form->fieldText.Empty();
    } else {
        input->value = copyOf(value ? value : "");
    }
    input->checked = checked ? 1 : 0;
    input->size = (int16_t)(size < 0 ? 0 : size > 0x7FFF ? 0x7FFF : size);
    input->maxLength = (int16_t)(maxLength < -1 ? -1 : maxLength > 0x7FFF ? 0x7FFF : maxLength);
    form->elements.AddTail(input);
    doc->AppendFormElement(input);
    return 1;
}

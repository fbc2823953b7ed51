// The forms of a page as the document builder records them.
#include "forms.h"
#include "document.h"
#include "hooks.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "http.h"
#include "records.h"
#include "view.h"
#include "winmem.h"

#include <cstdio>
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

namespace {

// A SELECT's shown items: each non-empty option text with the value of its
// OPTION, and whether the page selected it.
struct SelectItem {
    std::string text;
    std::string value;
    bool marked;
};

std::vector<SelectItem> selectItems(const CInputElement* select)
{
    std::vector<std::string> values;
    for (POSITION pos = select->optionValues.GetHeadPosition(); pos;)
        values.push_back((LPCSTR)select->optionValues.GetNext(pos));
    std::vector<SelectItem> items;
    bool selectNext = false;
    // Entry k of the texts (markers aside) is the k-th OPTION's, whose value
    // is entry k - 1: an empty text is not shown but keeps its value's place.
    int entry = 0;
    for (POSITION pos = select->optionTexts.GetHeadPosition(); pos;) {
        const CString& text = select->optionTexts.GetNext(pos);
        if (text == kNextOptionSelected) {
            selectNext = true;
            continue;
        }
        const int option = entry++ - 1;
        if (text.IsEmpty())
            continue;
        std::string value = option >= 0 && option < (int)values.size() ? values[option] : std::string();
        items.push_back({(LPCSTR)text, value, selectNext});
        selectNext = false;
    }
    return items;
}

bool isListBox(const CInputElement* e)
{
    return e->type == FIELD_LISTBOX || (e->type == FIELD_SELECT && (e->checked || e->size > 1));
}

// The indexes of the items selected now: from the control once it exists,
// else as the page selected them.
std::vector<int> selectedItems(const CInputElement* e, const std::vector<SelectItem>& items)
{
    std::vector<int> chosen;
    HWND control = e->control ? e->control->m_hWnd : nullptr;
    const bool list = isListBox(e);
    if (control) {
        if (list && e->checked) {
            for (int i = 0; i < (int)items.size(); ++i)
                if (::SendMessageA(control, LB_GETSEL, i, 0) > 0)
                    chosen.push_back(i);
        } else {
            LRESULT i = ::SendMessageA(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
            if (i >= 0 && i < (LRESULT)items.size())
                chosen.push_back((int)i);
        }
        return chosen;
    }
    for (int i = 0; i < (int)items.size(); ++i)
        if (items[i].marked) {
            if (!(list && e->checked))
                chosen.clear();   // a single choice keeps the last one selected
            chosen.push_back(i);
        }
    if (chosen.empty() && !list && !items.empty())
        chosen.push_back(0);
    return chosen;
}

std::string fieldText(const CInputElement* e)
{
    std::string text;
    if (e->control && e->control->m_hWnd) {
        int length = ::GetWindowTextLengthA(e->control->m_hWnd);
        text.resize((size_t)length + 1);
        text.resize((size_t)::GetWindowTextA(e->control->m_hWnd, &text[0], length + 1));
    } else {
        text = e->Value();
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// A query carries no blank, control byte or '#': a plain-text or multipart
// text goes into an address escaped whole, '%' too, so that it decodes back.
std::string addressSafe(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c <= 32 || c >= 127 || c == '#' || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

bool isChecked(const CInputElement* e)
{
    if (e->control && e->control->m_hWnd)
        return ::SendMessageA(e->control->m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return e->checked != 0;
}

} // namespace

std::vector<FormPair> Forms_pairs(const CInputForm* form)
{
    std::vector<FormPair> pairs;
    for (POSITION pos = form->elements.GetHeadPosition(); pos;) {
        const CInputElement* e = (const CInputElement*)form->elements.GetNext(pos);
        switch (e->type) {
        case FIELD_SEARCH:
            // The page named it isindex; the builder keeps the name empty.
            pairs.push_back({e->type, *e->Name() ? e->Name() : "isindex", fieldText(e)});
            break;
        case FIELD_TEXT:
        case FIELD_PASSWORD:
        case FIELD_TEXTAREA:
            pairs.push_back({e->type, e->Name(), fieldText(e)});
            break;
        case FIELD_CHECKBOX:
        case FIELD_RADIO:
            if (isChecked(e))
                pairs.push_back({e->type, e->Name(), *e->Value() ? e->Value() : "on"});
            break;
        case FIELD_SELECT:
        case FIELD_DROPDOWN:
        case FIELD_LISTBOX: {
            std::vector<SelectItem> items = selectItems(e);
            for (int i : selectedItems(e, items))
                pairs.push_back({e->type, e->Name(), items[i].value.empty() ? items[i].text : items[i].value});
            break;
        }
        case FIELD_HIDDEN:
            pairs.push_back({e->type, e->Name(), e->Value()});
            break;
        default:
            break;
        }
    }
    return pairs;
}

std::string Forms_encode(int enctype, const std::vector<FormPair>& pairs, time_t now, std::string* boundary,
                         std::string* contentType)
{
    std::string text;
    std::string type = "application/x-www-form-urlencoded";
    if (enctype == ENCTYPE_TEXT) {
        type = "text/plain";
        for (const FormPair& p : pairs)
            text += "\r\n" + p.name + "\t" + (p.type == FIELD_TEXTAREA ? Access_escapeFormText(p.value) : p.value);
        if (!text.empty())
            text.erase(0, 2);
    } else if (enctype == ENCTYPE_MULTIPART) {
        char stamp[64] = "";
        struct tm when {};
        if (struct tm* local = localtime(&now))
            when = *local;
        strftime(stamp, sizeof stamp, "-mimesep-%Y-%j-%H-%S", &when);
        std::string mark;
        // The counter grows until no name or value holds the boundary; it
        // cannot be in all of a finite text's places, so this ends.
        for (unsigned counter = 0;; ++counter) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%02u", counter);
            mark = std::string(stamp) + suffix;
            bool clash = false;
            for (const FormPair& p : pairs)
                if (p.name.find(mark) != std::string::npos || p.value.find(mark) != std::string::npos) {
                    clash = true;
                    break;
                }
            if (!clash)
                break;
        }
        for (const FormPair& p : pairs)
            text += "\r\n\r\n--" + mark + "\r\nContent-Length: " + std::to_string(p.value.size()) +
                    "\r\nContent-ID: " + p.name + "\r\n\r\n" + p.value;
        text += "\r\n\r\n--" + mark + "\r\n\r\n";
        text.erase(0, 2);
        type = "multipart/x-www-form-data; boundary=\"" + mark + "\"";
        if (boundary)
            *boundary = mark;
    } else {
        if (enctype == ENCTYPE_NEW1)
            type = "new/1";
        else if (enctype == ENCTYPE_NEW2)
            type = "new/2";
        const FormPair* search = nullptr;
        for (const FormPair& p : pairs) {
            text += "&" + Access_escapeFormText(p.name) + "=" + Access_escapeFormText(p.value);
            if (p.type == FIELD_SEARCH)
                search = &p;
        }
        if (!text.empty())
            text.erase(0, 1);
        // A search field of a form with no encoding sends its keywords alone.
        if (enctype == ENCTYPE_NONE && search)
            text = Access_escapeSearchWords(search->value.c_str());
    }
    if (contentType)
        *contentType = type;
    return text;
}

BOOL CInputForm::HasPasswordField() const
{
    for (POSITION pos = elements.GetHeadPosition(); pos;)
        if (((const CInputElement*)elements.GetNext(pos))->type == FIELD_PASSWORD)
            return TRUE;
    return FALSE;
}

void CInputForm::Submit(CObList* extraPairs)
{
    std::vector<FormPair> pairs;
    if (extraPairs)
        for (POSITION pos = extraPairs->GetHeadPosition(); pos;) {
            const FormValue* v = (const FormValue*)extraPairs->GetNext(pos);
            pairs.push_back({-1, (LPCSTR)v->name, (LPCSTR)v->value});
        }
    for (FormPair& p : Forms_pairs(this))
        pairs.push_back(std::move(p));
    std::string contentType;
    const std::string text = Forms_encode(enctype, pairs, time(nullptr), nullptr, &contentType);
    const DocumentFrameHooks* hooks = Document_frameHooks();
    CWinvindeView* view = hooks && hooks->ActiveView ? hooks->ActiveView() : nullptr;
    if (!view)
        return;
    // The load may replace and free this form's document: what it needs is
    // copied first, and nothing of the form is read after it.
    const CString action = Action();
    const bool post = method == FORM_POST;
    const bool plain = enctype == ENCTYPE_TEXT || enctype == ENCTYPE_MULTIPART;
    const int16_t secret = HasPasswordField() ? 1 : 0;
    CWinvindeDoc* shown = view->GetDocument();
    const CString referrer = shown && shown->GetAddress() ? shown->GetAddress() : "";
    referringAddress = referrer.IsEmpty() ? nullptr : (LPCSTR)referrer;
    if (post) {
        char* body = Str_duplicate(text.c_str());
        if (body) {
            requestMethod = REQUEST_POST;
            postData = body;
            postContentType = contentType;
            view->LoadDocument(action, loadToDiskMode, TRUE, 0, nullptr);
            postContentType.clear();
            postData = nullptr;
            requestMethod = REQUEST_GET;
            winmem_free(body);
        }
    } else {
        privateAddress = secret;
        view->LoadDocument(action + "?" + (plain ? addressSafe(text) : text).c_str(), loadToDiskMode, FALSE, 0,
                           nullptr);
        privateAddress = 0;
    }
    referringAddress = nullptr;
}

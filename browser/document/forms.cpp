// The forms of a page as the document builder records them.
#include "forms.h"
#include "ctl3d.h"
#include "docres.h"
#include "document.h"
#include "funnel.h"
#include "hooks.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "http.h"
#include "records.h"
#include "view.h"
#include "winmem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

// Records the fields of a page's forms while the page is read, turns them into child windows of
// the view, and encodes and sends what they hold. The document builder's calls fill the last form
// of the document. CreateControl later makes each field's window from that record, and after that
// the window, not the record, holds the user's input. A click reaches the form through OnCmdMsg
// and OnControl, and Submit collects the pairs, encodes them and loads the address. Submit passes
// the request to the loader in globals that are set just before the load and cleared right after
// it.
const char kNextOptionSelected[] = "Next Option Selected";

IMPLEMENT_DYNCREATE(FormValue, CObject)
IMPLEMENT_DYNCREATE(CInputElement, CCmdTarget)
IMPLEMENT_DYNCREATE(CInputForm, CCmdTarget)
IMPLEMENT_DYNAMIC(CFormEdit, CEdit)
IMPLEMENT_DYNAMIC(CFormRadio, CButton)

CInputElement::~CInputElement()
{
    // The element owns its window object and both strings. The form pointer is a back reference
    // and is left alone, since the form is what deletes its elements.
    delete control;
    delete name;
    delete value;
}

CInputForm::~CInputForm()
{
    // Elements and submit pairs belong to the form. The radio list holds the same button objects
    // that the elements own as their controls, so it is emptied without deleting; a delete here
    // would free each button twice.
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
    // New fields and characters go to the form begun last. Null when the page has begun none,
    // which callers must check.
    return doc && !doc->forms.IsEmpty() ? (CInputForm*)doc->forms.GetTail() : nullptr;
}

CString* copyOf(LPCSTR text)
{
    // Null stays null, so callers that need a string to exist pass "" instead. The result is null
    // too when memory runs out.
    return text ? new (std::nothrow) CString(text) : nullptr;
}

// An OPTION's text follows its tag: the text gathered so far belongs to the
// option before this one (or to nothing, before the first).
void closeOption(CInputForm* form, LPCSTR value, int checked)
{
    // The SELECT must still be the last element of the form and still have its original type.
    // CreateControl changes that type to a list box or a drop-down, so the options have to be
    // recorded before the control is made.
    CInputElement* select = form->elements.IsEmpty() ? nullptr : (CInputElement*)form->elements.GetTail();
    if (!select || select->type != FIELD_SELECT) {
        form->fieldText.Empty();   // an OPTION outside a SELECT
        return;
    }
    LPCSTR text = form->fieldText;
    while (*text == ' ')
        ++text;
    CString entry(text);
    // The text and the value added in one call belong to different options. With option a "One"
    // and option b "Two", b selected, and a closing call without a value, the texts become "",
    // "One", marker, "Two" and the values "a", "b", "". selectItems undoes this shift.
    select->optionTexts.AddTail(entry);
    select->optionValues.AddTail(value ? value : "");
    // Counted in characters; CreateControl turns it into the width of the box.
    if (entry.GetLength() > select->longestOption)
        select->longestOption = entry.GetLength();
    // The marker goes in after the text of the option before, and so stands just ahead of the text
    // of the option it selects, which has not been read yet.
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
    // A missing action is kept as an empty string rather than null.
    form->action = copyOf(action ? action : "");
    // Anything but POST counts as GET, and an encoding outside 0 to 5 becomes 0, so the later code
    // meets known values only.
    form->method = method == FORM_POST ? FORM_POST : FORM_GET;
    form->enctype = (uint16_t)(enctype >= 0 && enctype <= 5 ? enctype : 0);
    doc->forms.AddTail(form);
}

void Forms_putFieldCharacter(CWinvindeDoc* doc, int ch)
{
    // Gathers the text of an OPTION or a TEXTAREA. It stays in the form until Forms_addFormField
    // takes it and empties the buffer, so characters must come before the call that uses them.
    if (CInputForm* form = lastForm(doc))
        form->fieldText += (char)ch;
}

int Forms_addFormField(CWinvindeDoc* doc, int type, LPCSTR name, LPCSTR value, int checked, int size,
                       int maxLength, int align)
{
    CInputForm* form = lastForm(doc);
    // A field outside any form is dropped, and 0 tells the caller so.
    if (!form)
        return 0;
    switch (type) {
    case FIELD_OPTION:
        closeOption(form, value, checked);
        return 1;
    case FIELD_IMAGE:
        // An image input becomes a picture inside an anchor instead of an element of the form, so
        // Forms_pairs never meets it. Its value serves as the picture's source, and the form is
        // handed to the image. The image has to be appended between BeginAnchor and EndAnchor to
        // belong to the anchor.
        doc->BeginAnchor("image input", nullptr);
        doc->AppendImage(value, align, TRUE, "image input", doc->anchor, form, name);
        doc->EndAnchor();
        return 1;
    default:
        break;
    }
    // An unknown type is treated as a plain text field.
    if (type < FIELD_TEXT || type > FIELD_HIDDEN)
        type = FIELD_TEXT;
    CInputElement* input = new (std::nothrow) CInputElement;
    if (!input)
        return 0;
    input->form = form;
    input->type = (uint16_t)type;
    input->name = copyOf(name ? name : "");
    if (type == FIELD_TEXTAREA) {
        // The content of a TEXTAREA was gathered character by character, so this call must come
        // after its last character. The value argument is ignored for it.
        input->value = new (std::nothrow) CString(form->fieldText);
        form->fieldText.Empty();
    } else {
        input->value = copyOf(value ? value : "");
    }
    // For a SELECT this flag means that several items may be chosen, as isListBox and
    // CreateControl read it.
    input->checked = checked ? 1 : 0;
    // Both numbers are clamped to fit 16 bits: 40000 becomes 32767. A negative size becomes 0,
    // while a maxLength of -1 survives. For a TEXTAREA, CreateControl reads maxLength as the
    // number of rows.
    input->size = (int16_t)(size < 0 ? 0 : size > 0x7FFF ? 0x7FFF : size);
    input->maxLength = (int16_t)(maxLength < -1 ? -1 : maxLength > 0x7FFF ? 0x7FFF : maxLength);
    // The form owns the field from here on; the document gets an element that lets the view lay it
    // out.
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
    // Set by a marker and used up by the next text that is shown.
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
        // The first text was gathered before any OPTION, so it gets -1 and no value. In the texts
        // "", "One", marker, "Two" with the values "a", "b", "One" is entry 1 and takes value 0,
        // "a"; "Two" is entry 2 and takes "b". The marker is skipped before the count moves.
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
    // The same rule CreateControl uses to fix the type, needed here for a SELECT whose control has
    // not been made yet.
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
        // An index in the control equals an index in items, because CreateControl adds the strings
        // in this order and without a sorting style. A list with multiple choice is asked item by
        // item; the others have one current selection, which is negative when there is none.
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
    // A drop-down always shows an item, so without a mark its first one counts as chosen. A list
    // box may have nothing chosen.
    if (chosen.empty() && !list && !items.empty())
        chosen.push_back(0);
    return chosen;
}

std::string fieldText(const CInputElement* e)
{
    std::string text;
    if (e->control && e->control->m_hWnd) {
        int length = ::GetWindowTextLengthA(e->control->m_hWnd);
        // GetWindowText writes a closing NUL as well, so the buffer needs one byte more than the
        // length. The second resize cuts it to the characters really copied.
        text.resize((size_t)length + 1);
        text.resize((size_t)::GetWindowTextA(e->control->m_hWnd, &text[0], length + 1));
    } else {
        text = e->Value();
    }
    std::string out;
    out.reserve(text.size());
    // Undoes editText: the CR LF of a multi-line edit goes back to a single LF.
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
        // "50% off#1" becomes "50%25%20off%231". Bytes from 127 up are escaped as well; the
        // unsigned loop variable keeps them from turning negative in the comparison and in the hex
        // format.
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
    // The window decides once it exists, since a click changes the button and not the stored flag,
    // which keeps the page's setting for Reset.
    if (e->control && e->control->m_hWnd)
        return ::SendMessageA(e->control->m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return e->checked != 0;
}

} // namespace

std::vector<FormPair> Forms_pairs(const CInputForm* form)
{
    std::vector<FormPair> pairs;
    // Pairs come out in page order. Submit and reset buttons fall through to the default and add
    // nothing; the pair of the clicked button comes from OnControl.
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
            // An unchecked box or button sends no pair at all. A checked one without a value sends
            // "on".
            if (isChecked(e))
                pairs.push_back({e->type, e->Name(), *e->Value() ? e->Value() : "on"});
            break;
        // The type is still FIELD_SELECT before the control is made and one of the other two
        // afterwards, so all three lead here. An option without a value sends its shown text, and
        // a multiple choice gives one pair per chosen item.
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
        // One line per pair, name and value parted by a tab: a=1 and b=2 give "a", tab, "1", CR
        // LF, "b", tab, "2". Each pair puts its line break in front, so the first break is cut off
        // afterwards.
        for (const FormPair& p : pairs)
            text += "\r\n" + p.name + "\t" + (p.type == FIELD_TEXTAREA ? Access_escapeFormText(p.value) : p.value);
        if (!text.empty())
            text.erase(0, 2);
    } else if (enctype == ENCTYPE_MULTIPART) {
        char stamp[64] = "";
        // Stays zeroed if localtime fails, so strftime still has a defined structure to read.
        struct tm when {};
        if (struct tm* local = localtime(&now))
            when = *local;
        // Year, day of the year, hour and second; the counter appended below settles any clash
        // with the data.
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
        // Every part starts with a blank line and the boundary, then gives the value's length in
        // bytes and the field's name before the value itself. A last bare boundary closes the
        // text. Cutting two bytes afterwards leaves one CR LF ahead of the first boundary.
        for (const FormPair& p : pairs)
            text += "\r\n\r\n--" + mark + "\r\nContent-Length: " + std::to_string(p.value.size()) +
                    "\r\nContent-ID: " + p.name + "\r\n\r\n" + p.value;
        text += "\r\n\r\n--" + mark + "\r\n\r\n";
        text.erase(0, 2);
        type = "multipart/x-www-form-data; boundary=\"" + mark + "\"";
        // Written for a multipart text only; with the other encodings the caller's string stays as
        // it was. The content type is reported for all of them.
        if (boundary)
            *boundary = mark;
    } else {
        // The two extra types change the content type alone; the text is built as for the usual
        // encoding, such as "a=1&b=2".
        if (enctype == ENCTYPE_NEW1)
            type = "new/1";
        else if (enctype == ENCTYPE_NEW2)
            type = "new/2";
        const FormPair* search = nullptr;
        for (const FormPair& p : pairs) {
            text += "&" + Access_escapeFormText(p.name) + "=" + Access_escapeFormText(p.value);
            // The last search field wins. The pointer stays valid because the pairs are not
            // changed while it is in use.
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

namespace {

// The NAME of the radio button made last, on any page: a button of another
// name starts a new group.
CString& lastRadioName()
{
    // CreateControl compares each radio button with this name to decide where a keyboard group
    // starts, so the order in which buttons are made matters.
    static CString name;
    return name;
}

// Only a '%' followed by two hex digits stands for a byte.
void percentDecode(CString* value)
{
    if (!value || value->Find('%') < 0)
        return;
    const std::string text = (LPCSTR)*value;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "50%25" becomes "50%", while "100%" and "%4g" stay as they are. The decoded byte is not
        // looked at again, so "%2541" gives "%41" in one pass.
        if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2])) {
            out += (char)std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16);
            i += 2;
        } else {
            out += text[i];
        }
    }
    *value = out.c_str();
}

// A multi-line edit shows a line break only as CR LF.
std::string editText(LPCSTR value, bool multiline)
{
    std::string out;
    for (const char* c = value; *c; ++c) {
        // An LF that already follows a CR is left alone, so text with CR LF does not get a second
        // CR. The test for the first character keeps c[-1] inside the string.
        if (multiline && *c == '\n' && (c == value || c[-1] != '\r'))
            out += '\r';
        out += *c;
    }
    return out;
}

// The next free control id of the page, 0 when none is left below the
// browser's command ids.
UINT allocateId(CWinvindeDoc* doc)
{
    // The range is half open, the same one OnCmdMsg tests before it takes a command. Ids are
    // handed out in rising order and never given back.
    if (!doc || doc->nextControlId < FORM_FIRST_CONTROL_ID || doc->nextControlId >= FORM_CONTROL_ID_END)
        return 0;
    return doc->nextControlId++;
}

// The sizes of a stock font, measured once: they are the same in every
// control's device context.
const TEXTMETRICA& stockMetrics(int font)
{
    static TEXTMETRICA fixed, system;
    static bool measured[2];
    const int which = font == ANSI_FIXED_FONT ? 0 : 1;
    TEXTMETRICA& tm = which == 0 ? fixed : system;
    if (!measured[which]) {
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(font));
        // A failed measurement leaves the flag false, so the next call tries again. The old font
        // is selected back before the screen's device context is released.
        measured[which] = ::GetTextMetricsA(dc, &tm) != 0;
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    return tm;
}

// A push button keeps its own font, the system font.
SIZE buttonTextSize(LPCSTR text)
{
    SIZE size = {0, 0};
    HDC dc = ::GetDC(nullptr);
    // CreateControl sends no WM_SETFONT to push buttons, so their text has to be measured in this
    // font and not in the fixed one of the other fields.
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
    ::GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size;
}

// A size a window and a 16-bit coordinate can take.
int bounded(long long pixels)
{
    // Callers multiply in long long where page numbers are involved, so a huge size is cut to
    // 32000 here instead of overflowing first.
    return (int)std::clamp<long long>(pixels, 0, 32000);
}

CString buttonTitle(LPCSTR value, UINT fallbackId, LPCSTR fallback)
{
    // The page's own title comes first, then the string resource, then the built-in word.
    if (value && *value)
        return value;
    CString title;
    if (!title.LoadString(fallbackId))
        title = fallback;
    return title;
}

// The shown items of a SELECT as its page selected them, in its control.
void selectAsPage(CInputElement* e, HWND control)
{
    std::vector<SelectItem> items = selectItems(e);
    // Looks at the type alone, so it must run after CreateControl has turned a SELECT into a list
    // box or a drop-down. Both CreateControl and Reset use it.
    const bool list = e->type == FIELD_LISTBOX;
    const bool multiple = list && e->checked;
    // An index of -1 addresses all items: the user's choice is cleared before the page's marks are
    // set one by one.
    if (multiple)
        ::SendMessageA(control, LB_SETSEL, FALSE, -1);
    int chosen = -1;
    for (int i = 0; i < (int)items.size(); ++i)
        if (items[i].marked) {
            if (multiple)
                ::SendMessageA(control, LB_SETSEL, TRUE, i);
            else
                chosen = i;
        }
    if (!multiple) {
        // A drop-down without a mark shows its first item, matching selectedItems. A list box
        // keeps -1, which removes the selection. With several marks in a single-choice control the
        // last one counts.
        if (chosen < 0 && !list && !items.empty())
            chosen = 0;
        ::SendMessageA(control, list ? LB_SETCURSEL : CB_SETCURSEL, (WPARAM)chosen, 0);
    }
}

} // namespace

void CInputElement::DecodeValue()
{
    // Once: a decoded "%2541" must not become "A" on the next attempt.
    if (decoded)
        return;
    percentDecode(value);
    decoded = TRUE;
}

BOOL CInputElement::CreateControl(CWinvindeView* view)
{
    // State 1 means the field is ready, so repeated calls cost nothing. A failed attempt never
    // sets it, and HideControls takes it back to -1; in both cases a later call makes the control.
    if (state == 1)
        return TRUE;
    if (!form || !view || !view->m_hWnd)
        return FALSE;
    // A hidden field needs no window and no id, but its value has to be decoded like the others
    // before it is sent.
    if (type == FIELD_HIDDEN) {
        DecodeValue();
        width = height = 0;
        state = 1;
        return TRUE;
    }
    CWinvindeDoc* doc = view->GetDocument();
    UINT controlId;
    if (type == FIELD_RESET) {
        // All reset buttons of a form share one id, because they all do the same thing and
        // OnControl compares with a single number. Other fields get their own id and keep it when
        // the control is made again.
        if (form->resetId < 0)
            form->resetId = (int16_t)allocateId(doc);
        controlId = form->resetId > 0 ? (UINT)form->resetId : 0;
    } else {
        if (!id)
            id = (uint16_t)allocateId(doc);
        controlId = id;
    }
    if (!controlId)
        return FALSE;   // a page of more fields than there are ids
    DecodeValue();

    HFONT fixed = (HFONT)::GetStockObject(ANSI_FIXED_FONT);
    const TEXTMETRICA& tm = stockMetrics(ANSI_FIXED_FONT);
    const int line = tm.tmHeight + tm.tmExternalLeading;
    // Each window is made at its size, measured first: a resize afterwards
    // costs more than making it.
    CWnd* made = nullptr;
    HWND window = nullptr;
    switch (type) {
    case FIELD_TEXT:
    case FIELD_PASSWORD:
    case FIELD_SEARCH:
    case FIELD_TEXTAREA: {
        const bool area = type == FIELD_TEXTAREA;
        DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        if (type == FIELD_PASSWORD)
            style |= ES_PASSWORD;
        // With a size of 20 and characters 8 wide this is 21 * 8 = 168 pixels. A text area of 4
        // rows with lines of 16 is 4 * 16 + 10 = 74 high; a single-line field is 16 * 3 / 2 = 24.
        width = bounded((long long)(size + 1) * tm.tmAveCharWidth);
        if (area) {
            style |= WS_GROUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
            height = bounded((long long)std::max<int>(maxLength, 0) * line + 10);
        } else {
            height = bounded(line * 3 / 2);
        }
        CFormEdit* edit = new (std::nothrow) CFormEdit;
        if (!edit || !edit->Create(style, CRect(0, 0, width, height), view, controlId)) {
            delete edit;
            Funnel_MessageBox(view->m_hWnd, "Unable to create edit window!", "QOR Vindel", MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        made = edit;
        window = edit->m_hWnd;
        ::SendMessageA(window, WM_SETFONT, (WPARAM)fixed, FALSE);
        // A maxLength of 0 or -1 sets no limit. In a text area the number means rows and must not
        // limit the text.
        if (!area && maxLength > 0)
            ::SendMessageA(window, EM_LIMITTEXT, (WPARAM)maxLength, 0);
        ::SetWindowTextA(window, editText(Value(), area).c_str());
        break;
    }
    case FIELD_CHECKBOX:
    case FIELD_RADIO: {
        CButton* button;
        DWORD style = WS_CHILD;
        if (type == FIELD_CHECKBOX) {
            button = new (std::nothrow) CButton;
            style |= WS_TABSTOP | BS_AUTOCHECKBOX;
            height = tm.tmHeight;
        } else {
            CFormRadio* radio = new (std::nothrow) CFormRadio;
            button = radio;
            if (radio) {
                // OnControl finds the clicked button by this id and its group by this name.
                radio->groupName = Name();
                radio->id = controlId;
            }
            // This style does not check itself on a click; OnControl sets the clicked button and
            // clears the rest of its group.
            style |= BS_RADIOBUTTON;
            // The first button of a new name opens a group for the arrow keys, and the following
            // ones of that name join it.
            if (lastRadioName() != Name()) {
                style |= WS_GROUP;
                lastRadioName() = Name();
            } else {
                style |= WS_TABSTOP;
            }
            height = line;
        }
        width = line;
        if (!button || !button->Create("", style, CRect(0, 0, width, height), view, controlId)) {
            delete button;
            return FALSE;
        }
        made = button;
        window = button->m_hWnd;
        if (checked)
            button->SetCheck(BST_CHECKED);
        // Borrowed pointers: the element keeps ownership through its control.
        if (type == FIELD_RADIO)
            form->radioButtons.AddTail(button);
        break;
    }
    case FIELD_SUBMIT:
    case FIELD_RESET: {
        CString title = type == FIELD_SUBMIT ? buttonTitle(Value(), IDS_FORM_SUBMIT, "Submit")
                                             : buttonTitle(Value(), IDS_FORM_RESET, "Reset");
        SIZE text = buttonTextSize(title);
        width = bounded(text.cx + 10);
        height = bounded(text.cy + 7);
        CButton* button = new (std::nothrow) CButton;
        if (!button ||
            !button->Create(title, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, CRect(0, 0, width, height), view, controlId)) {
            delete button;
            return FALSE;
        }
        made = button;
        window = button->m_hWnd;
        if (type == FIELD_SUBMIT) {
            // One pair per button, however often the page comes back.
            bool known = false;
            // In these pairs the type member carries the button's control id, which is how
            // OnControl finds the pair of a clicked button.
            for (POSITION pos = form->submitButtons.GetHeadPosition(); pos && !known;)
                known = ((FormValue*)form->submitButtons.GetNext(pos))->type == controlId;
            FormValue* pair = known ? nullptr : new (std::nothrow) FormValue((int)controlId, Name(), Value());
            if (pair)
                form->submitButtons.AddTail(pair);
        }
        break;
    }
    case FIELD_SELECT:
    case FIELD_DROPDOWN:
    case FIELD_LISTBOX: {
        const bool list = type == FIELD_LISTBOX || (type == FIELD_SELECT && (checked || size > 1));
        // The choice is stored, so a control made again after HideControls has the same kind, and
        // Reset and Forms_pairs can go by the type. It must be settled before selectAsPage runs.
        type = (uint16_t)(list ? FIELD_LISTBOX : FIELD_DROPDOWN);
        std::vector<SelectItem> items = selectItems(this);
        width = bounded((long long)(longestOption + 2) * tm.tmAveCharWidth + ::GetSystemMetrics(SM_CXVSCROLL) + 5);
        // Items are as high as the font; checked once the window exists.
        const long long rows = list ? (size > 0 ? size : 5) : optionTexts.GetCount();
        height = bounded(rows * tm.tmHeight);
        CWnd* box;
        BOOL ok;
        if (list) {
            CListBox* listBox = new (std::nothrow) CListBox;
            DWORD style = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_HASSTRINGS | LBS_NOTIFY;
            if (checked)
                style |= LBS_EXTENDEDSEL;
            ok = listBox && listBox->Create(style, CRect(0, 0, width, height), view, controlId);
            box = listBox;
        } else {
            CComboBox* combo = new (std::nothrow) CComboBox;
            ok = combo && combo->Create(WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | CBS_HASSTRINGS |
                                            CBS_DROPDOWNLIST,
                                        CRect(0, 0, width, height), view, controlId);
            box = combo;
        }
        if (!ok) {
            delete box;
            return FALSE;
        }
        made = box;
        window = box->m_hWnd;
        ::SendMessageA(window, WM_SETFONT, (WPARAM)fixed, FALSE);
        const int itemHeight = (int)::SendMessageA(window, list ? LB_GETITEMHEIGHT : CB_GETITEMHEIGHT, 0, 0);
        // The window may use another item height than the font's. With 5 rows, 16 assumed and 18
        // reported, the height goes from 80 to 90.
        if (itemHeight > 0 && itemHeight != tm.tmHeight) {
            height = bounded(rows * itemHeight);
            ::SetWindowPos(window, nullptr, 0, 0, width, height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        ::SendMessageA(window, list ? LB_INITSTORAGE : CB_INITSTORAGE, items.size(), items.size() * 16);
        // The order must stay that of selectItems, since selections are read and set by index.
        for (const SelectItem& item : items)
            ::SendMessageA(window, list ? LB_ADDSTRING : CB_ADDSTRING, 0, (LPARAM)item.text.c_str());
        selectAsPage(this, window);
        break;
    }
    default:
        return FALSE;
    }
    // Every control but the push buttons gets the three-dimensional look.
    if (type != FIELD_SUBMIT && type != FIELD_RESET)
        Ctl3dSubclassCtl(window);
    RECT client = {0, 0, 0, 0};
    ::GetClientRect(window, &client);
    // The size is read back from the window because it can differ from the one asked for: a closed
    // drop-down is much lower than the height it was created with. A client area of 100 by 20 is
    // recorded as 104 by 20.
    width = client.right + 4;
    height = client.bottom;
    // Assigned last, after every step that can fail, so an element never points to a control that
    // was deleted on the way.
    control = made;
    x = y = -1;
    state = 1;
    return TRUE;
}

void CInputElement::Reset()
{
    // Without a window there is nothing to restore: the value and the checked flag still hold the
    // page's settings, as user input never changes them.
    HWND window = control ? control->m_hWnd : nullptr;
    if (!window)
        return;
    switch (type) {
    case FIELD_TEXT:
    case FIELD_PASSWORD:
    case FIELD_SEARCH:
    case FIELD_TEXTAREA:
        ::SetWindowTextA(window, editText(Value(), type == FIELD_TEXTAREA).c_str());
        break;
    case FIELD_CHECKBOX:
    case FIELD_RADIO:
        ::SendMessageA(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case FIELD_DROPDOWN:
    case FIELD_LISTBOX:
        selectAsPage(this, window);
        break;
    default:
        break;
    }
}

void CInputForm::Reset()
{
    for (POSITION pos = elements.GetHeadPosition(); pos;)
        ((CInputElement*)elements.GetNext(pos))->Reset();
}

void CInputForm::HideControls()
{
    for (POSITION pos = elements.GetHeadPosition(); pos;) {
        CInputElement* e = (CInputElement*)elements.GetNext(pos);
        // Hidden fields have no window and stay ready. Elements whose control was never made are
        // passed over too.
        if (e->state != 1 || e->type == FIELD_HIDDEN)
            continue;
        delete e->control;   // destroys its window
        e->control = nullptr;
        e->state = -1;
        e->x = e->y = -1;
    }
    // Made again, with the controls, when the page returns.
    radioButtons.RemoveAll();
    while (!submitButtons.IsEmpty())
        delete submitButtons.RemoveHead();
}

BOOL CInputForm::OnControl(UINT controlId)
{
    // Reset buttons are known by the shared id; a resetId of 0 or below means that none was given
    // out.
    if (resetId > 0 && controlId == (UINT)resetId) {
        Reset();
        return TRUE;
    }
    for (POSITION pos = submitButtons.GetHeadPosition(); pos;) {
        const FormValue* button = (const FormValue*)submitButtons.GetNext(pos);
        if (button->type != controlId)
            continue;
        // The load may free this form with its page: nothing of it is read
        // after Submit, and one click submits once.
        if (button->name.IsEmpty()) {
            Submit(nullptr);
        } else {
            // Copies on the stack, so the pair outlives the form's own list if the load frees it.
            // Submit reads the list before it starts the load.
            FormValue pair(0, button->name, button->value);
            CObList pairs;
            pairs.AddTail(&pair);
            Submit(&pairs);
        }
        return TRUE;
    }
    CString group;
    bool found = false;
    // With buttons 20003 and 20004 named "size" and 20005 named "color", a click on 20004 finds
    // "size", clears 20003, sets 20004 and leaves 20005 alone. Names are compared within this form
    // only, so equal names in two forms do not disturb each other.
    for (POSITION pos = radioButtons.GetHeadPosition(); pos && !found;) {
        const CFormRadio* radio = (const CFormRadio*)radioButtons.GetNext(pos);
        if (radio->id == controlId) {
            group = radio->groupName;
            found = true;
        }
    }
    // Commands of text fields, check boxes and lists end here unhandled.
    if (!found)
        return FALSE;
    for (POSITION pos = radioButtons.GetHeadPosition(); pos;) {
        CFormRadio* radio = (CFormRadio*)radioButtons.GetNext(pos);
        if (radio->groupName == group && radio->m_hWnd)
            radio->SetCheck(radio->id == controlId ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

BOOL CInputForm::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A click (BN_CLICKED) arrives as a plain command.
    if (nCode == CN_COMMAND && !pHandlerInfo && !pExtra && nID >= FORM_FIRST_CONTROL_ID && nID < FORM_CONTROL_ID_END)
        return OnControl(nID);
    return FALSE;
}

namespace {

bool hasWindow(const CInputElement* e)
{
    return e->type != FIELD_HIDDEN && e->control && e->control->m_hWnd;
}

} // namespace

CInputElement* Forms_nextField(CWinvindeDoc* doc, HWND from, BOOL back)
{
    if (!doc || !from)
        return nullptr;
    for (POSITION formPos = doc->forms.GetHeadPosition(); formPos;) {
        CInputForm* form = (CInputForm*)doc->forms.GetNext(formPos);
        std::vector<CInputElement*> fields;
        int at = -1;
        for (POSITION pos = form->elements.GetHeadPosition(); pos;) {
            CInputElement* e = (CInputElement*)form->elements.GetNext(pos);
            // Fields without a window are collected too, since the position of the starting field
            // counts in the full list; they are skipped when the next one is chosen.
            if (e->control && e->control->m_hWnd == from)
                at = (int)fields.size();
            fields.push_back(e);
        }
        if (at < 0)
            continue;
        const int n = (int)fields.size();
        for (int step = 1; step <= n; ++step) {
            // Wraps around at both ends: with 3 fields, going back from field 0 gives (-1 % 3 + 3)
            // % 3 = 2. The last step comes back to the starting field itself, so a lone field is
            // its own successor. The search does not leave the form.
            CInputElement* e = fields[((at + (back ? -step : step)) % n + n) % n];
            if (hasWindow(e))
                return e;
        }
        return nullptr;
    }
    return nullptr;
}

BOOL Forms_tabKey(const MSG* msg)
{
    if (!msg || msg->message != WM_CHAR || msg->wParam != '\t')
        return FALSE;
    const DocumentFrameHooks* hooks = Document_frameHooks();
    CWinvindeView* view = hooks && hooks->ActiveView ? hooks->ActiveView() : nullptr;
    CWinvindeDoc* doc = view ? view->GetDocument() : nullptr;
    // A list box or a drop-down list has the focus itself; a combo box's
    // own edit or list would be its child.
    CInputElement* next = Forms_nextField(doc, msg->hwnd, ::GetKeyState(VK_SHIFT) < 0);
    if (!next && msg->hwnd)
        next = Forms_nextField(doc, ::GetParent(msg->hwnd), ::GetKeyState(VK_SHIFT) < 0);
    if (!next)
        return FALSE;
    // Forms_nextField returns only fields with a live window, so control needs no test here.
    HWND window = next->control->m_hWnd;
    ::SetFocus(window);
    // The range 0 to -1 selects the whole text, so typing replaces it.
    if (next->type == FIELD_TEXT || next->type == FIELD_PASSWORD || next->type == FIELD_TEXTAREA ||
        next->type == FIELD_SEARCH)
        ::SendMessageA(window, EM_SETSEL, 0, -1);
    return TRUE;
}

BOOL CInputForm::HasPasswordField() const
{
    // Asks for the type alone, whether or not anything was typed. Submit uses it to mark the
    // address of a GET as private.
    for (POSITION pos = elements.GetHeadPosition(); pos;)
        if (((const CInputElement*)elements.GetNext(pos))->type == FIELD_PASSWORD)
            return TRUE;
    return FALSE;
}

namespace {

// Filled only while Submit loads a mailto address; between submissions it is inactive and empty.
struct PendingForm {
    bool active = false;
    std::string data;
    std::string contentType;
} g_pending;

bool isMailto(LPCSTR action)
{
    // The scheme is matched without regard to case, and a null action is no mail address.
    return action && _strnicmp(action, "mailto:", 7) == 0;
}

} // namespace

int Forms_pendingForm(LPCSTR* data, LPCSTR* contentType)
{
    // The pointers lead into the pending record and become invalid when Submit clears it after the
    // load, so a caller that needs the text longer must copy it. Either argument may be null.
    if (!g_pending.active)
        return 0;
    if (data)
        *data = g_pending.data.c_str();
    if (contentType)
        *contentType = g_pending.contentType.c_str();
    return 1;
}

void CInputForm::Submit(CObList* extraPairs)
{
    std::vector<FormPair> pairs;
    if (extraPairs)
        for (POSITION pos = extraPairs->GetHeadPosition(); pos;) {
            const FormValue* v = (const FormValue*)extraPairs->GetNext(pos);
            // The clicked button's pair goes ahead of the fields. The type -1 matches no field
            // type, so Forms_encode treats it neither as a text area nor as a search field.
            pairs.push_back({-1, (LPCSTR)v->name, (LPCSTR)v->value});
        }
    for (FormPair& p : Forms_pairs(this))
        pairs.push_back(std::move(p));
    std::string contentType;
    const std::string text = Forms_encode(enctype, pairs, time(nullptr), nullptr, &contentType);
    const DocumentFrameHooks* hooks = Document_frameHooks();
    // The answer is loaded into the active view, and that view's document supplies the referring
    // address. Without a view nothing is sent.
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
    // Points into the local string above, so it must be cleared before this method returns.
    referringAddress = referrer.IsEmpty() ? nullptr : (LPCSTR)referrer;
    if (isMailto(action)) {
        // The mail module sends the text itself, by either method.
        g_pending.active = true;
        g_pending.data = text;
        g_pending.contentType = contentType;
        view->LoadDocument(action, loadToDiskMode, FALSE, 0, nullptr);
        g_pending = {};
    } else if (post) {
        // The body belongs to this method: the loader sees it through postData during the call,
        // and it is freed only after that pointer is cleared. If the copy fails, nothing is sent.
        char* body = Str_duplicate(text.c_str());
        if (body) {
            requestMethod = REQUEST_POST;
            postData = body;
            postContentType = contentType;
            view->LoadDocument(action, loadToDiskMode, TRUE, 0, nullptr);
            // The globals go back to a plain GET, or the next ordinary load would repeat this
            // body.
            postContentType.clear();
            postData = nullptr;
            requestMethod = REQUEST_GET;
            winmem_free(body);
        }
    } else {
        privateAddress = secret;
        // The fields follow the action after a "?": "find" with q=a loads "find?q=a". The usual
        // encoding has escaped names and values already, and a second escape would turn its '%'
        // into "%25"; the plain-text and multipart forms still need it.
        view->LoadDocument(action + "?" + (plain ? addressSafe(text) : text).c_str(), loadToDiskMode, FALSE, 0,
                           nullptr);
        privateAddress = 0;
    }
    referringAddress = nullptr;
}

// The fill-out forms of a page: each FORM with its fields in document
// order, as the document builder records them.
#pragma once
#include "afxwin.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CWinvindeDoc;
class CWinvindeView;
class CInputForm;

// Control type codes.
enum {
    FIELD_TEXT = 0,
    FIELD_PASSWORD = 1,
    FIELD_CHECKBOX = 2,
    FIELD_RADIO = 3,
    FIELD_SUBMIT = 4,
    FIELD_RESET = 5,
    FIELD_SELECT = 6,
    FIELD_DROPDOWN = 7,
    FIELD_LISTBOX = 8,
    FIELD_TEXTAREA = 9,
    FIELD_OPTION = 10,
    FIELD_IMAGE = 11,
    FIELD_SEARCH = 12,
    FIELD_HIDDEN = 13,
};
// Encoding types and methods.
enum { ENCTYPE_NONE = 0, ENCTYPE_URLENCODED = 1, ENCTYPE_MULTIPART = 2, ENCTYPE_TEXT = 3, ENCTYPE_NEW1 = 4,
       ENCTYPE_NEW2 = 5 };
enum { FORM_GET = 0, FORM_POST = 1 };

// Put into optionTexts before the text of each selected option.
extern const char kNextOptionSelected[];

// A name/value pair; `type` is a submit button's control id.
class FormValue : public CObject {
    DECLARE_DYNCREATE(FormValue)
public:
    FormValue() = default;
    FormValue(int id, LPCSTR n, LPCSTR v) : type((uint16_t)id), name(n), value(v) {}
    uint16_t type = 0;
    CString name;
    CString value;
};

// A form's text field or text area. On Win32 an edit keeps its text in
// its own storage, so this is a plain edit.
class CFormEdit : public CEdit {
    DECLARE_DYNAMIC(CFormEdit)
};

// A radio button that knows its group (its NAME) and its control id.
class CFormRadio : public CButton {
    DECLARE_DYNAMIC(CFormRadio)
public:
    CString groupName;
    UINT id = 0;
};

// Control ids of a page's fields: from the document's first id up to, not
// into, the browser's own command ids.
enum { FORM_FIRST_CONTROL_ID = 20000, FORM_CONTROL_ID_END = 32768 };

class CInputElement : public CCmdTarget {
    DECLARE_DYNCREATE(CInputElement)
public:
    CInputElement() = default;
    ~CInputElement() override;

    // The field's control made as a child of `view` (hidden until painting
    // places it) and measured; the value is %-decoded the first time.
    BOOL CreateControl(CWinvindeView* view);
    BOOL IsCreated() const { return state > 0; }
    // Its window back to the document's value, check state or selection.
    void Reset();

    CInputForm* form = nullptr;
    uint16_t type = 0;     // control type code; 13 is a hidden field
    int32_t width = 0;     // size of the control once made; 0 for hidden fields
    int32_t height = 0;
    int32_t x = -1;        // where painting last put it; -1 when not placed
    int32_t y = -1;
    CString* name = nullptr;
    CString* value = nullptr;
    CWnd* control = nullptr;
    CStringList optionTexts{10};
    CStringList optionValues{10};
    int16_t checked = 0;   // CHECKED; for a SELECT, MULTIPLE
    int16_t size = 0;      // SIZE, or a text area's COLS
    int16_t maxLength = -1;  // MAXLENGTH (-1 none), or a text area's ROWS
    int32_t longestOption = 0;
    int16_t state = 0;     // 0 never shown, 1 its control exists, -1 destroyed
    uint16_t id = 0;       // control id, kept from the first creation on

    LPCSTR Name() const { return name ? (LPCSTR)*name : ""; }
    LPCSTR Value() const { return value ? (LPCSTR)*value : ""; }

private:
    void DecodeValue();
    BOOL decoded = FALSE;
};

// CCmdTarget, so that the view can route its controls' commands here.
class CInputForm : public CCmdTarget {
    DECLARE_DYNCREATE(CInputForm)
public:
    CInputForm() = default;
    ~CInputForm() override;

    CString* action = nullptr;
    CString fieldText;
    uint16_t method = FORM_GET;
    uint16_t enctype = ENCTYPE_NONE;
    int16_t resetId = -1;
    CObList submitButtons{10};  // FormValue: {control id, NAME, VALUE}
    CObList elements{10};       // CInputElement, in document order
    CObList radioButtons{10};

    LPCSTR Action() const { return action ? (LPCSTR)*action : ""; }

    // Nonzero when `id` was a control of this form that it acted on: the
    // reset button, a submit button (the form may be gone when it returns)
    // or a radio button, whose group then shows only it checked.
    virtual BOOL OnControl(UINT id);
    void Reset();
    // The controls' windows destroyed when another page replaces this one;
    // the next layout makes them again with the document values.
    void HideControls();
    // Button clicks of the form's controls, offered by the view.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The form's pairs (after `extraPairs`, a list of FormValue or null),
    // encoded by its enctype and loaded through the active view: GET as
    // action "?" text, POST with the text as body. The form may be gone
    // when it returns (the load can drop its document from the cache).
    void Submit(CObList* extraPairs);
    BOOL HasPasswordField() const;
};

// One name/value pair to send; `type` is the field's type code.
struct FormPair {
    int type;
    std::string name;
    std::string value;
};
// The pairs the fields of `form` send, in document order.
std::vector<FormPair> Forms_pairs(const CInputForm* form);
// The pairs encoded by `enctype`; for multipart the boundary chosen (from
// `now`) goes to `boundary`. `contentType` gets the type a POST sends.
std::string Forms_encode(int enctype, const std::vector<FormPair>& pairs, time_t now, std::string* boundary,
                         std::string* contentType);

// The field Tab (or Shift+Tab, `back`) moves to from the field whose
// control window is `from`: the next (previous) one of its form in document
// order with a window, wrapping, hidden fields skipped; null when no field
// of `doc` owns `from`.
CInputElement* Forms_nextField(CWinvindeDoc* doc, HWND from, BOOL back);
// Tab handling for the program's message loop: TRUE when `msg` was a Tab
// typed in a field of the active view's page, which then moved the focus.
BOOL Forms_tabKey(const MSG* msg);

// The submission a form with a "mailto:" action hands to the mail module
// while its load runs: 1 with its text and content type, else 0.
int Forms_pendingForm(LPCSTR* data, LPCSTR* contentType);

// The document builder's form operations, for the document's frame hooks.
void Forms_beginForm(CWinvindeDoc* doc, LPCSTR action, int method, int enctype);
int Forms_addFormField(CWinvindeDoc* doc, int type, LPCSTR name, LPCSTR value, int checked, int size,
                       int maxLength, int align);
void Forms_putFieldCharacter(CWinvindeDoc* doc, int ch);

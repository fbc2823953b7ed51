// A loaded page: its address, the element list the view lays out, the forms
// and the inline images still to fetch, and the state the document builder
// drives while the page is read.
#pragma once
#include "afxwin.h"
#include "afxgdi.h"
#include "style.h"
#include "hooks.h"

#include <cstdint>

struct ParentAnchor;
struct DocBuilder;
struct DocCacheHooks;
class CInputElement;
class CInputForm;
class CWinvindeDoc;


// Element kinds.
enum { ELEMENT_TEXT = 1, ELEMENT_IMAGE = 2, ELEMENT_FORM = 3 };
// Character flags.
enum { CHAR_BOLD = 0x01, CHAR_ITALIC = 0x02, CHAR_UNDERLINE = 0x04 };
// List kinds.
enum {
    LIST_NONE = 0,
    LIST_ORDERED = 1,       // an ordered list as its end tag names it
    LIST_UPPER_ROMAN = 2,
    LIST_LOWER_ROMAN = 3,
    LIST_UPPER_ALPHA = 4,
    LIST_LOWER_ALPHA = 5,
    LIST_DECIMAL = 6,
    LIST_DEFINITION = 7,
    LIST_BULLET = 8,
};
enum {
    ELEMENT_TEXT_MAX = 32765,   // characters of one run; more continue in a new element
    LIST_MARKER_MAX = 80,       // buffer for any marker of a 16-bit item number
};

// The marker text of item `number` in a list of `listKind`: "XIV", "c",
// "12"; empty for bullets and definitions. Roman numerals are subtractive
// (4 IV, 9 IX, 14 XIV, 19 XIX, 40 XL, 90 XC, 400 CD, 900 CM), thousands as
// repeated M; letters run a..z, aa..az, ... Never writes more than `size`
// bytes, NUL included; returns the length written.
int ListMarker_format(int listKind, unsigned number, char* out, int size);

class CMyImage;

class CHyperTextObj : public CObject {
    DECLARE_DYNCREATE(CHyperTextObj)
public:
    AFX_POOLED_OBJECT
    CHyperTextObj();
    ~CHyperTextObj() override;
    void Serialize(CArchive& ar) override;

    // Setters mark the element modified for the view.
    void SetHref(const CString* value);
    void SetAnchorName(LPCSTR value);
    void SetStyle(StyleRecord* value) { style = value; modified = 1; }
    void SetAlign(int value) { align = (int16_t)value; modified = 1; }
    void SetCharFlags(uint16_t value) { charFlags = value; modified = 1; }
    void SetListKind(int value) { listKind = (uint16_t)value; modified = 1; }
    void SetListLevel(int value) { listLevel = (uint16_t)value; modified = 1; }
    void SetItem(int number, int item) { itemNumber = (uint16_t)number; itemKind = (uint16_t)item; modified = 1; }
    void SetLineBreak() { lineBreak = 1; modified = 1; }
    void SetParagraphBreak() { paragraphBreak = 1; modified = 1; }
    void SetRule() { rule = 1; modified = 1; }
    // 0 when the run is full.
    BOOL AppendChar(char ch);
    void SetText(LPCSTR value);
    void DiscardText();
    BOOL HasText() const { return text && !text->IsEmpty(); }
    BOOL IsEmpty() const { return !HasText() && !object; }

    uint16_t kind = ELEMENT_TEXT;
    CObject* object = nullptr;   // CMyImage (kind 2) or CInputElement (kind 3)
    CRect bounds;
    CString* anchorName = nullptr;
    uint16_t modified = 0;
    uint16_t charFlags = 0;
    int16_t align = 0;
    uint16_t listKind = 0;
    uint16_t listLevel = 0;
    uint16_t itemNumber = 0;
    uint16_t itemKind = 0;
    CString* href = nullptr;
    StyleRecord* style = nullptr;
    CString* text = nullptr;
    CHyperTextObj* next = nullptr;
    uint16_t lineBreak = 0;
    uint16_t paragraphBreak = 0;
    uint16_t rule = 0;
};

class CMyImage : public CObject {
    DECLARE_DYNCREATE(CMyImage)
public:
    CMyImage();
    ~CMyImage() override;
    void Serialize(CArchive& ar) override;

    // The bitmap handle released (not for shared internal icons).
    void DeleteBitmap();
    LPCSTR GetSource() const { return source ? (LPCSTR)*source : ""; }

    uint16_t hasBitmap = 0;
    uint16_t viewState = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    CPalette* palette = nullptr;
    void* bits = nullptr;        // winmem block
    uint32_t bitsSize = 0;
    uint16_t align = 1;
    CString* source = nullptr;
    ParentAnchor* anchor = nullptr;
    HANDLE bitmap = nullptr;     // HBITMAP, or the global block of a packed DIB (bitmapKind 1)
    uint16_t isMap = 0;
    POINT displaySize = {0, 0};
    CHyperTextObj* altElement = nullptr;
    uint16_t fetchResult = 0;
    CInputForm* formElement = nullptr;   // the form an image input submits
    CString inputName;
    uint16_t inPage = 0;
    uint16_t bitmapKind = 3;
};

// The next item number of one open list level.
class CListCounter : public CObject {
    DECLARE_DYNCREATE(CListCounter)
public:
    uint16_t nextNumber = 1;
};

class CWinvindeDoc : public CDocument {
    DECLARE_DYNCREATE(CWinvindeDoc)
public:
    CWinvindeDoc();
    ~CWinvindeDoc() override;
    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;

    void AttachBuilder(ParentAnchor* builderAnchor);
    void SetAddress(LPCSTR value);
    LPCSTR GetAddress() const;
    void SetSearchable() { searchable = 1; }
    void BeginAnchor(LPCSTR hrefText, LPCSTR name);
    void EndAnchor();
    void SetStyle(StyleRecord* newStyle, int alignment);
    void ParagraphBreak(int alignment);
    void LineBreak(int alignment);
    void AppendRule();
    void BeginBold() { SetCharFlag(CHAR_BOLD, TRUE); }
    void EndBold() { SetCharFlag(CHAR_BOLD, FALSE); }
    void BeginItalic() { SetCharFlag(CHAR_ITALIC, TRUE); }
    void EndItalic() { SetCharFlag(CHAR_ITALIC, FALSE); }
    void BeginUnderline() { SetCharFlag(CHAR_UNDERLINE, TRUE); }
    void EndUnderline() { SetCharFlag(CHAR_UNDERLINE, FALSE); }
    void BeginList(int kind);
    void EndList(int kind);
    void ListItem(int item);
    void PutCharacter(int ch);
    void PutText(LPCSTR value);
    void AppendImage(LPCSTR src, int alignment, BOOL map, LPCSTR alt, ParentAnchor* imageAnchor,
                     CInputForm* form, LPCSTR name);
    // A form field's element: kind 3 in the current style and anchor.
    void AppendFormElement(CInputElement* input);
    void BeginForm(LPCSTR action, int method, int enctype);
    int AddFormField(int type, LPCSTR name, LPCSTR value, int checked, int size, int maxlength, int alignment);
    void PutFieldCharacter(int ch);

    // The builder is the document's from the end of the page on.
    void SetBuilder(DocBuilder* value);
    // The first image element whose picture is decoded and whose source
    // equals `address` case-blind, or null.
    CHyperTextObj* FindLoadedImage(LPCSTR address) const;

    // The cache's view of the class.
    static const DocCacheHooks* CacheHooks();

    uint16_t building = 0;
    uint16_t state = 0;
    uint16_t formCount = 0;
    SIZE viewSize = {0, 0};
    POINT scrollPosition = {0, 0};
    ParentAnchor* anchor = nullptr;
    uint16_t lastChar = 32;
    CHyperTextObj* firstElement = nullptr;
    CObList forms{10};
    uint16_t nextControlId = 20000;
    DocBuilder* builder = nullptr;
    CHyperTextObj* started = nullptr;
    CHyperTextObj* currentElement = nullptr;
    uint16_t searchable = 0;
    CObList pendingImages{10};
    CString* currentAnchor = nullptr;   // the href string of the element that began the anchor
    StyleRecord* currentStyle = nullptr;
    CString* address = nullptr;
    CObArray listCounters;

private:
    enum FreshUse { FRESH_PLAIN, FRESH_STYLE, FRESH_LIST };
    // An operation within a line keeps a run of blanks before it: the run
    // parts two words. Only one that starts a line may drop it.
    CHyperTextObj* FreshElement(FreshUse use, BOOL withinLine = FALSE);
    CHyperTextObj* NewElementAfterCurrent();
    void SetCharFlag(uint16_t flag, BOOL on);
    void DeleteElements();
    void ClearCounters();
};

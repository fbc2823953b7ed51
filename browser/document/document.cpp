/*
 * Builds and owns the chain of elements that makes up a page: text runs, images, form fields,
 * breaks, rules and list items. Builder calls act on currentElement through FreshElement, which
 * reuses an element that has nothing to show or links a new one after it. The open link, style,
 * list counters and last character are kept in the document between calls, so the order of calls
 * shapes the result. Deleting the first element frees the chain. Form calls go out through hooks a
 * frame may install, and a second table of hooks gives the document cache access to documents.
 */
#include "document.h"
#include "builder.h"
#include "doccache.h"
#include "forms.h"
#include "anchor.h"
#include "records.h"
#include "sgml.h"
#include "url.h"
#include "view.h"
#include "winmem.h"

#include <cstring>
#include <new>

namespace {

// Starts zeroed, so until a frame sets its hooks each entry is null; the callers here test an
// entry before they use it.
DocumentFrameHooks g_frameHooks;

const char kInternalPrefix[] = "vindel-internal";

// Tests the prefix alone, with sizeof less one to leave out the closing zero. A null address is
// not internal.
BOOL isInternal(LPCSTR address)
{
    return address && std::strncmp(address, kInternalPrefix, sizeof kInternalPrefix - 1) == 0;
}

// Null text counts as blank, so FreshElement can reuse an element that has no string at all.
BOOL onlyWhiteSpace(const CString* text)
{
    if (!text)
        return TRUE;
    for (int i = 0; i < text->GetLength(); ++i) {
        char c = text->GetAt(i);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return FALSE;
    }
    return TRUE;
}

// Says whether blanks fold and line ends are ignored. Text without a style flows.
BOOL flows(const StyleRecord* style)
{
    return !style || style->flow;
}

void applySpace(CHyperTextObj* element, const StyleRecord* style)
{
    if (!style)
        return;
    if (style->spaceAfter == 2)
        element->SetParagraphBreak();
    else if (style->spaceAfter == 1)
        element->SetLineBreak();
}

// Takes the largest value that still fits, again and again; the pairs such as "cm" and "iv" stand
// in the table so that no subtraction logic is needed. 1994 gives m, cm, xc, iv: "mcmxciv". Digits
// beyond the buffer are dropped, and zero gives an empty string.
int romanDigits(unsigned number, char* out, int size, BOOL upper)
{
    static const struct {
        unsigned value;
        const char* digits;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    int n = 0;
    for (const auto& row : table)
        while (number >= row.value) {
            for (const char* d = row.digits; *d; ++d)
                if (n + 1 < size)
                    out[n++] = upper ? (char)(*d - 'a' + 'A') : *d;
            number -= row.value;
        }
    out[n] = 0;
    return n;
}

CWinvindeDoc* cacheNewDocument()
{
    // The source is not emptied here but when the view starts a load: the
    // HTML builder makes its document at the first element, after the
    // parser has kept the text before it.
    return new (std::nothrow) CWinvindeDoc;
}

void cacheDeleteDocument(CWinvindeDoc* doc)
{
    delete doc;
}

LPCSTR cacheGetAddress(CWinvindeDoc* doc)
{
    return doc ? doc->GetAddress() : nullptr;
}

// The pointer is the CHyperTextObj that holds the image, not the CMyImage, so it must be cast back
// to the element type.
void* cacheFindLoadedImage(CWinvindeDoc* doc, LPCSTR address)
{
    return doc ? doc->FindLoadedImage(address) : nullptr;
}

const DocCacheHooks kCacheHooks = {cacheNewDocument, cacheDeleteDocument, cacheGetAddress, cacheFindLoadedImage,
                                   nullptr};

} // namespace

// Copies the table, so the caller's structure need not outlive the call. Null clears the hooks.
void Document_setFrameHooks(const DocumentFrameHooks* hooks)
{
    g_frameHooks = hooks ? *hooks : DocumentFrameHooks{};
}

const DocumentFrameHooks* Document_frameHooks()
{
    return &g_frameHooks;
}

void Document_setDialogHelpContext(DWORD context)
{
    if (g_frameHooks.SetDialogHelpContext)
        g_frameHooks.SetDialogHelpContext(context);
}

// Formats into a local buffer first, then copies what fits and returns the length of the copied
// text. An unknown kind leaves `out` empty and returns 0.
int ListMarker_format(int listKind, unsigned number, char* out, int size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = 0;
    // Numbers wrap at 16 bits: 65536 is written as 0.
    number &= 0xFFFF;
    char buffer[LIST_MARKER_MAX];
    int n = 0;
    switch (listKind) {
    case LIST_UPPER_ROMAN:
    case LIST_LOWER_ROMAN:
        if (number == 0) {
            buffer[n++] = '0';
            buffer[n] = 0;
        } else {
            n = romanDigits(number, buffer, sizeof buffer, listKind == LIST_UPPER_ROMAN);
        }
        break;
    case LIST_UPPER_ALPHA:
    case LIST_LOWER_ALPHA: {
        // Bijective base 26: z, aa, az, ba ...
        char reversed[8];
        int r = 0;
        unsigned value = number;
        while (value > 0 && r < (int)sizeof reversed) {
            // The decrement is what makes this numbering free of a zero digit. For 28: 27 % 26 = 1
            // gives b, 27 / 26 = 1 is left, then 0 gives a; reversed, the marker is "ab". A 16-bit
            // number needs at most four letters.
            --value;
            reversed[r++] = (char)((listKind == LIST_UPPER_ALPHA ? 'A' : 'a') + value % 26);
            value /= 26;
        }
        if (r == 0)
            reversed[r++] = '0';
        while (r > 0)
            buffer[n++] = reversed[--r];
        buffer[n] = 0;
        break;
    }
    case LIST_DECIMAL:
    case LIST_ORDERED:
        n = wsprintfA(buffer, "%u", number);
        break;
    default:
        return 0;
    }
    lstrcpynA(out, buffer, size);
    return lstrlenA(out);
}

// Elements

IMPLEMENT_DYNCREATE(CHyperTextObj, CObject)
IMPLEMENT_DYNCREATE(CMyImage, CObject)
IMPLEMENT_DYNCREATE(CListCounter, CObject)
IMPLEMENT_DYNCREATE(CWinvindeDoc, CDocument)

CHyperTextObj::CHyperTextObj() = default;

// Frees what the element owns and all that follows it in the chain. To delete a single element,
// its `next` must be cleared first. The object of an ELEMENT_FORM element is not freed here.
CHyperTextObj::~CHyperTextObj()
{
    delete anchorName;
    delete href;
    delete text;
    if (kind == ELEMENT_IMAGE && object) {
        CMyImage* image = (CMyImage*)object;
        // Internal icons share their bitmaps between pages.
        if (!isInternal(image->GetSource()))
            image->DeleteBitmap();
        delete image;
    }
    // The successors go one by one, each cut loose first: no recursion.
    CHyperTextObj* successor = next;
    next = nullptr;
    while (successor) {
        CHyperTextObj* following = successor->next;
        successor->next = nullptr;
        delete successor;
        successor = following;
    }
}

void CHyperTextObj::Serialize(CArchive&) {}

// The element keeps a copy of its own, and null removes the link. The old string is deleted before
// the new one is copied, so `value` must not be this element's own href.
void CHyperTextObj::SetHref(const CString* value)
{
    delete href;
    href = value ? new (std::nothrow) CString(*value) : nullptr;
    modified = 1;
}

void CHyperTextObj::SetAnchorName(LPCSTR value)
{
    delete anchorName;
    anchorName = value ? new (std::nothrow) CString(value) : nullptr;
    modified = 1;
}

namespace {
// Asking for a larger buffer and releasing it at the old length leaves the text as it was but
// keeps the room.
void reserveQuietly(CString* text, int size)
{
    try {
        text->GetBuffer(size);
        text->ReleaseBuffer(text->GetLength());
    } catch (const std::bad_alloc&) {
        // The append that follows grows it as usual or fails as usual.
    }
}
} // namespace

// FALSE means that the run is full, and PutCharacter then goes on in a new element. Running out of
// memory for the string must not look the same, or the caller would add elements for nothing.
BOOL CHyperTextObj::AppendChar(char ch)
{
    if (!text && !(text = new (std::nothrow) CString))
        return TRUE;  // no memory: the character is lost, the run is not full
    int length = text->GetLength();
    if (length >= ELEMENT_TEXT_MAX)
        return FALSE;
    // A run of a paragraph is a line or more: past its first few bytes it
    // grows fourfold, not twofold, sparing half the copies on the way.
    if (length == 15 || length == 60)
        reserveQuietly(text, length * 4);
    *text += ch;
    modified = 1;
    return TRUE;
}

void CHyperTextObj::SetText(LPCSTR value)
{
    delete text;
    text = value ? new (std::nothrow) CString(value) : nullptr;
    // The same limit as in AppendChar holds for text set in one go; the rest is cut off.
    if (text && text->GetLength() > ELEMENT_TEXT_MAX)
        *text = text->Left(ELEMENT_TEXT_MAX);
    modified = 1;
}

void CHyperTextObj::DiscardText()
{
    delete text;
    text = nullptr;
    modified = 1;
}

// Images

CMyImage::CMyImage() = default;

CMyImage::~CMyImage()
{
    delete source;
    delete palette;
    winmem_free(bits);
    if (altElement) {
        // Deleting an element deletes its successors, so the link is cut first and just the
        // alternative text goes.
        altElement->next = nullptr;
        delete altElement;
    }
}

void CMyImage::Serialize(CArchive&) {}

// bitmapKind tells how the handle must be released: kind 1 is a global memory block, the others
// are GDI objects. Clearing the handle makes a second call harmless.
void CMyImage::DeleteBitmap()
{
    if (!bitmap)
        return;
    if (bitmapKind == 1)
        GlobalFree((HGLOBAL)bitmap);
    else
        DeleteObject((HGDIOBJ)bitmap);
    bitmap = nullptr;
}

// The document

CWinvindeDoc::CWinvindeDoc() = default;

// The views are detached while the elements still exist, and the document leaves the cache before
// its chain is freed, as the cache hooks search that chain.
CWinvindeDoc::~CWinvindeDoc()
{
    // A view lets go of the lines it laid out of these elements.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (view->IsKindOf(RUNTIME_CLASS(CWinvindeView)))
            ((CWinvindeView*)view)->DetachDocument();
    }
    DocCache_remove(this);
    DeleteElements();
    delete address;
    delete currentAnchor;
    while (!forms.IsEmpty())
        delete forms.RemoveHead();
    pendingImages.RemoveAll();
    ClearCounters();
}

void CWinvindeDoc::Serialize(CArchive&) {}

// Clears the page and its list counters together, since counters are found by list level and a new
// chain starts again at level 0.
BOOL CWinvindeDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    DeleteElements();
    ClearCounters();
    formCount = 0;
    state = 2;
    return TRUE;
}

void CWinvindeDoc::DeleteElements()
{
    pendingImages.RemoveAll();
    delete firstElement;
    // All three pointers lead into the chain just deleted, so they are reset as one. FreshElement
    // relies on currentElement being set whenever firstElement is.
    firstElement = started = currentElement = nullptr;
    if (builder) {
        DocBuilder_free(builder);
        builder = nullptr;
    }
}

void CWinvindeDoc::ClearCounters()
{
    for (int i = 0; i < listCounters.GetSize(); ++i)
        delete listCounters[i];
    listCounters.RemoveAll();
}

// The document owns its builder: a replaced one is freed, while setting the same one again keeps
// it.
void CWinvindeDoc::SetBuilder(DocBuilder* value)
{
    if (builder && builder != value)
        DocBuilder_free(builder);
    builder = value;
}

// Starts a load with no link open and the "Normal" style, so text that comes before any style
// change has one. The anchor is kept as a plain pointer that the destructor does not delete.
void CWinvindeDoc::AttachBuilder(ParentAnchor* builderAnchor)
{
    delete currentAnchor;
    currentAnchor = nullptr;
    currentStyle = StyleSheet_find(StyleSheet_get(), "Normal");
    anchor = builderAnchor;
    state = 2;
    building = 1;
}

// The old string is deleted first, so pointers from an earlier GetAddress end here and must not be
// passed in. A non-null address is also reported to the frame's history hook.
void CWinvindeDoc::SetAddress(LPCSTR value)
{
    delete address;
    address = value ? new (std::nothrow) CString(value) : nullptr;
    if (value && g_frameHooks.AddWindowHistory)
        g_frameHooks.AddWindowHistory(value);
}

LPCSTR CWinvindeDoc::GetAddress() const
{
    return address ? (LPCSTR)*address : nullptr;
}

// Links a new element behind the current one and makes it current. Alignment, character flags and
// list state carry over; the link does not, so callers set it. Without memory it returns null and
// leaves the chain as it was.
CHyperTextObj* CWinvindeDoc::NewElementAfterCurrent()
{
    CHyperTextObj* element = new (std::nothrow) CHyperTextObj;
    if (!element)
        return nullptr;
    CHyperTextObj* current = currentElement;
    if (current) {
        element->align = current->align;
        element->charFlags = current->charFlags;
        element->listLevel = current->listLevel;
        element->listKind = current->listKind;
        element->next = current->next;
        current->next = element;
    } else {
        firstElement = started = element;
    }
    // Text always has a style to be drawn with; an operation may replace it.
    element->style = currentStyle;
    currentElement = element;
    return element;
}

// Gives the caller an element it may set up: the current one if it shows nothing, else a new one.
// `withinLine` says that the caller goes on in the same line, where a run of blanks is a real
// space between words and must be kept. At a line start such a run has no effect in flowing text
// and is discarded.
CHyperTextObj* CWinvindeDoc::FreshElement(FreshUse use, BOOL withinLine)
{
    if (!firstElement)
        return NewElementAfterCurrent();
    CHyperTextObj* current = currentElement;
    if (current->IsEmpty()) {
        // currentStyle is still the style being left, because SetStyle replaces it after this
        // call. That is how its space after turns into a break.
        if (use == FRESH_STYLE)
            applySpace(current, currentStyle);
        return current;
    }
    if (!withinLine && !current->object && onlyWhiteSpace(current->text) && flows(current->style)) {
        current->DiscardText();
        return current;
    }
    // Read before NewElementAfterCurrent moves currentElement on; the space after the old style
    // belongs on the new element.
    StyleRecord* previous = current->style;
    CHyperTextObj* element = NewElementAfterCurrent();
    if (!element)
        return nullptr;
    if (use == FRESH_STYLE)
        applySpace(element, previous);
    if (use == FRESH_LIST) {
        element->SetHref(currentAnchor);
    }
    return element;
}

// The element is taken before the open link changes, so text already written keeps its own link. A
// null hrefText, as for an anchor with just a name, leaves no link open.
void CWinvindeDoc::BeginAnchor(LPCSTR hrefText, LPCSTR name)
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN, TRUE);
    delete currentAnchor;
    currentAnchor = hrefText ? new (std::nothrow) CString(hrefText) : nullptr;
    if (!element)
        return;
    element->SetHref(currentAnchor);
    if (name)
        element->SetAnchorName(name);
}

// The text that follows needs an element of its own, as a link applies to a whole element.
void CWinvindeDoc::EndAnchor()
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN, TRUE);
    delete currentAnchor;
    currentAnchor = nullptr;
    if (element)
        element->SetHref(nullptr);
}

void CWinvindeDoc::SetStyle(StyleRecord* newStyle, int alignment)
{
    const StyleRecord* previous = currentElement ? currentElement->style : nullptr;
    // The change stays in the line when the new style wants no space before it and the old one
    // none after it. Then a blank run ahead of it is kept.
    BOOL withinLine = (!newStyle || newStyle->spaceBefore == 0) && (!previous || previous->spaceAfter == 0);
    CHyperTextObj* element = FreshElement(FRESH_STYLE, withinLine);
    if (element) {
        element->SetStyle(newStyle);
        element->SetHref(currentAnchor);
        // The larger break is tested as its own value: 2 asks for a paragraph break, 1 for a line
        // break. Alignment is applied just where the style opens a new line, since it cannot
        // change in the middle of one.
        if (newStyle && newStyle->spaceBefore == 2)
            element->SetParagraphBreak();
        else if (newStyle && newStyle->spaceBefore == 1)
            element->SetLineBreak();
        if (newStyle && newStyle->spaceBefore != 0)
            element->SetAlign(alignment);
    }
    // Set last, because FreshElement above still needs the old style.
    currentStyle = newStyle;
    // Blanks fold across a change within a line: the blank after the end of
    // a CODE or TT element stays.
    if (!element || element == firstElement || element->lineBreak || element->paragraphBreak)
        lastChar = 32;
}

void CWinvindeDoc::ParagraphBreak(int alignment)
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN);
    if (element) {
        element->SetHref(currentAnchor);
        element->SetParagraphBreak();
        element->SetAlign(alignment);
    }
    lastChar = 32;
}

void CWinvindeDoc::LineBreak(int alignment)
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN);
    // A break on a line that a break began and nothing filled ends that line
    // empty: "<BR><BR>" leaves an empty line, as pages written for any
    // browser expect. Paragraph breaks still fold into one.
    if (element && element->lineBreak && !element->paragraphBreak)
        element = NewElementAfterCurrent();
    if (element) {
        element->SetHref(currentAnchor);
        element->SetLineBreak();
        // -1 stands for no alignment given and keeps the one the element already has.
        if (alignment != -1)
            element->SetAlign(alignment);
    }
    lastChar = 32;
}

void CWinvindeDoc::AppendRule()
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN);
    if (element) {
        element->SetHref(currentAnchor);
        element->SetRule();
    }
    lastChar = 32;
}

// Changes one flag and keeps the others that were carried over, so nested flags add up and end
// independently: clearing 4 in 5 leaves 1.
void CWinvindeDoc::SetCharFlag(uint16_t flag, BOOL on)
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN, TRUE);
    if (!element)
        return;
    element->SetStyle(currentStyle);
    element->SetHref(currentAnchor);
    element->SetCharFlags(on ? (uint16_t)(element->charFlags | flag) : (uint16_t)(element->charFlags & ~flag));
}

void CWinvindeDoc::BeginList(int kind)
{
    CHyperTextObj* element = FreshElement(FRESH_LIST);
    lastChar = 32;
    if (!element)
        return;
    element->SetLineBreak();
    element->SetListKind(kind);
    // A 16-bit level: deeper lists stay at the deepest level.
    if (element->listLevel == 0xFFFF)
        return;
    CListCounter* counter = new (std::nothrow) CListCounter;
    if (!counter)
        return;
    // The counter goes in at the level before the increase, so a list at level n has its counter
    // at index n - 1. The outermost list uses index 0 and becomes level 1; one nested in it uses
    // index 1 and becomes level 2.
    listCounters.InsertAt(element->listLevel, counter);
    element->SetListLevel(element->listLevel + 1);
}

void CWinvindeDoc::EndList(int kind)
{
    CHyperTextObj* element = FreshElement(FRESH_LIST);
    lastChar = 32;
    if (!element)
        return;
    element->SetLineBreak();
    element->SetListKind(kind);
    if (element->listLevel > 0)
        element->SetListLevel(element->listLevel - 1);
    // Leaving the outermost list ends with a paragraph break, while an inner list ends with just a
    // line break.
    if (element->listLevel == 0)
        element->SetParagraphBreak();
    // After the decrease the level equals the index of the counter that BeginList added, so ending
    // level 2 removes index 1 and the outer list counts on.
    int level = element->listLevel;
    if (level < listCounters.GetSize()) {
        delete listCounters[level];
        listCounters.RemoveAt(level);
    }
}

// An item outside a list opens a bullet list first, so that it has a level and a counter. If there
// is still no counter, the item gets number 1.
void CWinvindeDoc::ListItem(int item)
{
    if (!currentElement || currentElement->listLevel == 0)
        BeginList(LIST_BULLET);
    CHyperTextObj* element = FreshElement(FRESH_PLAIN);
    lastChar = 32;
    if (!element)
        return;
    element->SetLineBreak();
    int number = 1;
    int level = element->listLevel;
    if (level > 0 && level - 1 < listCounters.GetSize() && listCounters[level - 1]) {
        CListCounter* counter = (CListCounter*)listCounters[level - 1];
        number = counter->nextNumber;
        ++counter->nextNumber;
    }
    element->SetItem(number, item);
}

// Adds one character to the current run. Flowing text folds blanks, so "a", blank, blank, "b"
// keeps one blank; other text keeps blanks and tabs and breaks at each line end.
void CWinvindeDoc::PutCharacter(int ch)
{
    char c = (char)(ch & 0xFF);
    StyleRecord* s = currentStyle;
    BOOL lineEnd = FALSE;
    if (c == 0)
        return;
    if (flows(s)) {
        if (c == ' ' && lastChar == ' ')
            return;
        if (c == '\t' || c == '\n' || c == '\r')
            return;
    } else {
        // Dropping the carriage return makes "\r\n" count as one line end.
        if (c == '\r')
            return;
        lineEnd = c == '\n';
    }
    // The cast through unsigned char keeps high bytes positive: 0xE9 is stored as 233, not as
    // 0xFFE9.
    lastChar = (uint16_t)(unsigned char)c;
    if (!firstElement && !NewElementAfterCurrent())
        return;
    CHyperTextObj* element = currentElement;
    // An element that holds an image or a form field takes no text, and a line end needs an
    // element to carry its break, so both go on in a new one.
    if (element->object || lineEnd) {
        if (!(element = NewElementAfterCurrent()))
            return;
        element->SetStyle(s);
        element->SetHref(currentAnchor);
    }
    if (lineEnd) {
        element->SetLineBreak();
        return;
    }
    if (!element->HasText() && !element->style)
        element->SetStyle(s);
    if (element->AppendChar(c))
        return;
    // A full run goes on in an element of its own, on the same line.
    if (!(element = NewElementAfterCurrent()))
        return;
    element->SetStyle(s);
    element->SetHref(currentAnchor);
    element->AppendChar(c);
}

void CWinvindeDoc::PutText(LPCSTR value)
{
    if (!value)
        return;
    for (; *value; ++value)
        PutCharacter((unsigned char)*value);
}

// Adds an image within the line and leaves its source null when the address cannot be resolved.
// The element owns the image from the moment `object` is set; until then a failure has to delete
// it here.
void CWinvindeDoc::AppendImage(LPCSTR src, int alignment, BOOL map, LPCSTR alt, ParentAnchor* imageAnchor,
                               CInputForm* form, LPCSTR name)
{
    CMyImage* image = new (std::nothrow) CMyImage;
    if (!image)
        return;
    if (src) {
        // Internal names are kept as they are, since isInternal must recognise the prefix later;
        // other addresses are made absolute against the anchor's address.
        if (isInternal(src)) {
            image->source = new (std::nothrow) CString(src);
        } else {
            LPCSTR base = imageAnchor && imageAnchor->address ? imageAnchor->address : "";
            if (char* absolute = Url_parse(src, base, URL_ACCESS | URL_HOST | URL_PATH | URL_PUNCTUATION)) {
                image->source = new (std::nothrow) CString(absolute);
                winmem_free(absolute);
            }
        }
    }
    image->align = (uint16_t)alignment;
    image->isMap = map ? 1 : 0;
    image->anchor = imageAnchor;
    image->formElement = form;
    if (name)
        image->inputName = name;
    image->viewState = 3;
    image->inPage = 1;

    CHyperTextObj* element = FreshElement(FRESH_PLAIN, TRUE);
    if (!element) {
        delete image;
        return;
    }
    element->SetStyle(currentStyle);
    // Kind and object belong together: the destructor and FindLoadedImage cast the object to
    // CMyImage on the strength of the kind.
    element->kind = ELEMENT_IMAGE;
    element->SetHref(currentAnchor);
    element->object = image;

    if (alt && *alt) {
        // The alternative text is a separate element outside the chain, owned by the image. It
        // copies the look, list state and link of the image's element, and an ALT of "Map" becomes
        // "{Map}".
        CHyperTextObj* altElement = new (std::nothrow) CHyperTextObj;
        if (altElement) {
            altElement->charFlags = element->charFlags;
            altElement->listLevel = element->listLevel;
            altElement->listKind = element->listKind;
            altElement->style = element->style;
            altElement->SetHref(currentAnchor);
            CString braced = CString("{") + alt + "}";
            altElement->SetText(braced);
            image->altElement = altElement;
        }
    }
}

void CWinvindeDoc::AppendFormElement(CInputElement* input)
{
    CHyperTextObj* element = FreshElement(FRESH_PLAIN, TRUE);
    if (!element)
        return;
    element->SetStyle(currentStyle);
    element->kind = ELEMENT_FORM;
    element->SetHref(currentAnchor);
    element->object = input;
}

// The form is counted even when no hook is installed to receive it.
void CWinvindeDoc::BeginForm(LPCSTR action, int method, int enctype)
{
    ++formCount;
    if (g_frameHooks.BeginForm)
        g_frameHooks.BeginForm(this, action, method, enctype);
}

int CWinvindeDoc::AddFormField(int type, LPCSTR name, LPCSTR value, int checked, int size, int maxlength,
                               int alignment)
{
    // Without a hook no field is made and the result is 0.
    return g_frameHooks.AddFormField
               ? g_frameHooks.AddFormField(this, type, name, value, checked, size, maxlength, alignment)
               : 0;
}

void CWinvindeDoc::PutFieldCharacter(int ch)
{
    if (g_frameHooks.PutFieldCharacter)
        g_frameHooks.PutFieldCharacter(this, ch);
}

// Searches in page order and returns the first element whose image has a bitmap and the same
// source. Images still without a bitmap and internal icons are passed over.
CHyperTextObj* CWinvindeDoc::FindLoadedImage(LPCSTR value) const
{
    if (!value)
        return nullptr;
    for (CHyperTextObj* element = firstElement; element; element = element->next) {
        if (element->kind != ELEMENT_IMAGE || !element->object)
            continue;
        CMyImage* image = (CMyImage*)element->object;
        if (image->bitmap && !isInternal(image->GetSource()) && InlineImage_sameSource(image->GetSource(), value, TRUE))
            return element;
    }
    return nullptr;
}

const DocCacheHooks* CWinvindeDoc::CacheHooks()
{
    return &kCacheHooks;
}

// Laying a document's elements out into lines: word wrap at blanks to the
// window's width, pictures and form controls in the flow, list markers and
// indents, rules, and the vertical spacing of breaks. Lines are painted as
// soon as they are finished, so a long page shows from its top at once.
#include "layout.h"
#include "document.h"
#include "forms.h"
#include "hooks.h"
#include "options.h"
#include "view.h"
#include "profile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

LayoutStats g_stats;
BOOL g_widthTables = TRUE;

BOOL isBreakChar(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

BOOL isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Far beyond any page, and far from where 32-bit coordinates wrap.
const long kFarthest = 0x3FFFFFFF;

long Advance(long at, long by)
{
    return (long)std::clamp<int64_t>((int64_t)at + by, -kFarthest, kFarthest);
}

// Whether the width GDI gives a run in the DC's font is the sum of the
// widths of its characters: each byte one character and logical units the
// device's own.
BOOL additiveWidths(HDC dc)
{
    if (!dc || GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE || GetTextCharacterExtra(dc) != 0)
        return FALSE;
    CHARSETINFO charset = {};
    CPINFO ansi = {}, font = {};
    if (!TranslateCharsetInfo((DWORD*)(UINT_PTR)GetTextCharset(dc), &charset, TCI_SRCCHARSET))
        return FALSE;
    return GetCPInfo(CP_ACP, &ansi) && ansi.MaxCharSize == 1 && GetCPInfo(charset.ciACP, &font) &&
           font.MaxCharSize == 1;
}

BOOL onlyWhiteSpace(const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (!isWhiteSpace(text[i]))
            return FALSE;
    return TRUE;
}

LineItem* appendItem(LineItem* line)
{
    if (!line)
        return nullptr;
    if (line->kind == LINE_ITEM_EMPTY) {
        line->kind = LINE_ITEM;
        return line;
    }
    LineItem* item = LineItem_new();
    if (!item)
        return nullptr;
    item->kind = LINE_ITEM;
    LineItem* tail = line->last ? line->last : line;
    tail->next = item;
    line->last = item;
    return item;
}

} // namespace

LayoutStats Layout_stats()
{
    return g_stats;
}

void Layout_resetStats()
{
    g_stats = LayoutStats{};
}

void Layout_useWidthTables(BOOL use)
{
    g_widthTables = use;
}

// Lines and items

LineItem* LineItem_new()
{
    LineItem* item = new (std::nothrow) LineItem;
    if (item)
        std::memset((void*)item, 0, sizeof *item);
    return item;
}

void LineItem_freeChain(LineItem* head)
{
    while (head) {
        LineItem* following = head->next;
        delete head;
        head = following;
    }
}

void Line_addText(const char* text, int length, int x, int y, CHyperTextObj* element, StyleRecord* style,
                  LineItem* line, int width, int height)
{
    LineItem* item = appendItem(line);
    if (!item)
        return;
    item->text = text;
    item->length = length;
    item->x = x;
    item->y = y;
    item->element = element;
    item->style = style;
    item->width = width;
    item->height = height;
}

void Line_addImage(CMyImage* image, int x, int y, CHyperTextObj* element, LineItem* line)
{
    LineItem* item = appendItem(line);
    if (!item)
        return;
    item->image = image;
    item->x = x;
    item->y = y;
    item->element = element;
}

void Line_addControl(CInputElement* control, int x, int y, CHyperTextObj* element, LineItem* line)
{
    LineItem* item = appendItem(line);
    if (!item)
        return;
    item->control = control;
    item->x = x;
    item->y = y;
    item->element = element;
}

void Line_addMarker(int x, int y, int number, StyleRecord* style, CHyperTextObj* element, LineItem* line)
{
    LineItem* item = appendItem(line);
    if (!item)
        return;
    item->marker = number;
    item->x = x;
    item->y = y;
    item->style = style;
    item->element = element;
}

void Line_addRule(int endX, int y, StyleRecord* style, CHyperTextObj* element, LineItem* line)
{
    LineItem* item = appendItem(line);
    if (!item)
        return;
    item->kind = LINE_ITEM_RULE;
    item->x = endX;
    item->y = y;
    item->style = style;
    item->element = element;
    item->bounds.left = style ? style->indentStep : 0;
    item->bounds.right = endX;
    item->bounds.top = item->bounds.bottom = y;
}

int Line_finish(LineItem* line, CDC* dc, int width, int baseHeight)
{
    if (!line || line->kind == LINE_ITEM_EMPTY || !line->element)
        return 0;
    int H = baseHeight;
    if (H < 0) {
        H = dc->GetTextExtent("X", 1).cy;
        ++g_stats.extentCalls;
    }
    int above = 0, below = 0;
    long rightEnd = 0;
    for (LineItem* item = line; item; item = item->next) {
        if (item->text) {
            item->bounds.left = item->x;
            item->bounds.right = item->x + item->width;
            H = std::max(H, (int)item->height);
        } else if (item->image) {
            CMyImage* image = item->image;
            item->bounds.left = item->x;
            item->bounds.right = item->x + image->width + 8;
            int f = image->height + 8 - H;
            if (image->align == 0)
                below = std::max(below, f);
            else if (image->align == 2)
                above = std::max(above, f);
            else {
                above = std::max(above, f / 2);
                below = std::max(below, f / 2);
            }
        } else if (item->control) {
            item->bounds.left = item->x + 2;
            item->bounds.right = item->x + item->control->width + 10;
            int f = item->control->height + 4 - H;
            above = std::max(above, f / 2);
            below = std::max(below, f / 2);
        } else {
            item->bounds.left = item->bounds.right = item->x;
        }
        rightEnd = std::max<long>(rightEnd, item->bounds.right);
    }
    long shift = 0;
    if (line->element->align == 1) {
        StyleRecord* style = line->element->style;
        shift = width - rightEnd - (style ? style->rightMargin : 20);
    } else if (line->element->align == 2) {
        shift = (width - rightEnd) / 2;
    }
    const int top = line->y;
    for (LineItem* item = line; item; item = item->next) {
        if (!item->element)
            continue;
        item->bounds.top = top;
        item->bounds.bottom = top + H + above + below;
        item->bounds.left += shift;
        item->bounds.right += shift;
        item->x += shift;
        if (item->text) {
            item->y += above;
        } else if (item->image) {
            CMyImage* image = item->image;
            if (image->align == 0)
                item->y += above;
            else if (image->align == 1)
                item->y += H / 2 + above - image->height / 2 - 4;
            else
                item->y += H + above - image->height - 8;
            image->displaySize.x = item->x + 4;
            image->displaySize.y = item->y + 4;
        } else if (item->control) {
            item->y += H / 2 + above - item->control->height / 2;
        } else if (item->marker) {
            item->y += above;
        }
    }
    return above + H + below;
}

// The list of lines

LineNode* LineList_new()
{
    LineNode* node = new (std::nothrow) LineNode;
    if (node) {
        std::memset((void*)node, 0, sizeof *node);
        node->last = node;
    }
    return node;
}

LineNode* LineList_append(LineNode* first, LineItem* line, int top, int bottom)
{
    if (!first || !line)
        return nullptr;
    LineNode* node = first;
    if (first->line) {
        node = new (std::nothrow) LineNode;
        if (!node)
            return nullptr;
        std::memset((void*)node, 0, sizeof *node);
        LineNode* tail = first->last ? first->last : first;
        tail->next = node;
        first->last = node;
    }
    node->line = line;
    node->top = top;
    node->bottom = bottom;
    return node;
}

void LineList_free(LineNode* first)
{
    while (first) {
        LineNode* following = first->next;
        LineItem_freeChain(first->line);
        delete first;
        first = following;
    }
}

int ListNumber_format(int number, int listKind, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // One numbering for the whole engine: letters and Roman numerals for
    // their kinds, decimal for every other.
    int kind = listKind >= LIST_UPPER_ROMAN && listKind <= LIST_LOWER_ALPHA ? listKind : LIST_DECIMAL;
    int n = ListMarker_format(kind, (unsigned)number, buffer, size);
    if (n + 1 < size) {
        buffer[n++] = '.';
        buffer[n] = 0;
    }
    return n;
}

// The layout of one pass

class PageLayout {
public:
    PageLayout(CWinvindeView* view, CDC* dc, CWinvindeDoc* doc, const CRect& client, long bandTop, long bandBottom)
        : view_(view), dc_(dc), doc_(doc), client_(client), bandTop_(bandTop), bandBottom_(bandBottom)
    {
        // A negative spacing would run the lines back up the page.
        paragraphBreak_ = std::clamp((int)Profile_getInt("Default Spacing", "Paragraph Break", 10,
                                                                 Document_settingsFile()),
                                     0, 32767);
    }

    void Start(StyleRecord* normal)
    {
        style_ = normal;
        if (normal)
            UseFont(normal->screenFont);
        NewLine();
    }
    void Run();
    // The line being built finished and appended: the page's last line.
    void End() { FinishLine(); }
    long Height() const { return y_; }
    long Widest() const { return widest_; }
    int LineHeight() const { return lineHeight_; }

private:
    BOOL LineHasItems() const { return line_ && line_->kind != LINE_ITEM_EMPTY; }
    void NewLine()
    {
        line_ = LineItem_new();
        lineHasContent_ = FALSE;
    }
    BOOL Visible(long top, long bottom) const { return top < bandBottom_ && bottom > bandTop_; }
    void FinishLine();
    void Append(LineItem* line, long top, long bottom);
    void UseFont(HFONT font);
    void SelectFont();
    BOOL Known(unsigned char c);
    BOOL FitRunByTable(const char* text, int length, int start, long room, int* runWidth, int* end);
    int Measure(const char* text, int length, int* height);
    void PlaceControl(CHyperTextObj* element);
    void PlaceImage(CHyperTextObj* element);
    void PlaceText(CHyperTextObj* element, CHyperTextObj* following);
    void Wrap(CHyperTextObj* element, const char* text, int length);
    int FitRun(const char* text, int length, int start, long room, int* runWidth);
    void Widen(long right) { widest_ = std::max(widest_, right); }

    CWinvindeView* view_;
    CDC* dc_;
    CWinvindeDoc* doc_;
    CRect client_;
    long bandTop_;
    long bandBottom_;
    int paragraphBreak_;

    long y_ = 0;
    long x_ = 0;
    long widest_ = 0;
    LineItem* line_ = nullptr;
    BOOL lineHasContent_ = FALSE;   // a run, picture or control is on the line
    StyleRecord* style_ = nullptr;
    int lineHeight_ = 0;   // tmHeight + tmExternalLeading of the font in use
    int fontHeight_ = 0;   // tmHeight of the font in use: a line's least height
    int averageWidth_ = 8;

    // A font of the pass with its sizes and the advance widths of its
    // characters. Where a run's width is the sum of its characters' (a
    // single-byte code page, no scaling) a line is fitted from the table
    // instead of a round trip to the font engine per run; the widths are
    // the DC's own, measured 32 characters at a time as they are needed.
    struct PassFont {
        HFONT font;
        int lineHeight;
        int height;
        int averageWidth;
        BOOL additive;
        uint32_t measuredBlocks;   // bit n: characters 32n to 32n + 31
        int widths[256];
    };
    std::vector<std::unique_ptr<PassFont>> fonts_;
    PassFont* font_ = nullptr;     // the font in use
    HFONT selected_ = nullptr;     // the font in the DC, as far as this pass knows
    long firstX_ = 0;      // where the element's first line starts
    long nextX_ = 0;       // where its further lines start
    std::vector<int> widths_;
};

void PageLayout::UseFont(HFONT font)
{
    // Selecting a font is a round trip to the font engine, and most
    // elements ask again for the font already in use: a font is selected
    // once for its sizes, and later only when the DC must measure with it.
    if (!font || (font_ && font_->font == font))
        return;
    PassFont* known = nullptr;
    for (const auto& f : fonts_)
        if (f->font == font)
            known = f.get();
    if (!known) {
        auto made = std::make_unique<PassFont>();
        std::memset((void*)made.get(), 0, sizeof *made);
        const CWinvindeView::FontMetrics& metrics = view_->Metrics(dc_, font);
        selected_ = font;
        made->font = font;
        made->lineHeight = metrics.lineHeight;
        made->height = metrics.height;
        made->averageWidth = metrics.averageWidth;
        made->additive = g_widthTables && additiveWidths(dc_->m_hAttribDC);
        known = made.get();
        fonts_.push_back(std::move(made));
    }
    font_ = known;
    lineHeight_ = known->lineHeight;
    fontHeight_ = known->height;
    averageWidth_ = known->averageWidth;
}

void PageLayout::SelectFont()
{
    if (font_ && selected_ != font_->font) {
        dc_->SelectObject(font_->font);
        selected_ = font_->font;
    }
}

// Whether the width of `c` in the font in use is known, measuring its
// block of 32 characters when it is not yet.
BOOL PageLayout::Known(unsigned char c)
{
    const uint32_t block = 1u << (c >> 5);
    if (font_->measuredBlocks & block)
        return TRUE;
    SelectFont();
    char characters[32];
    int ends[32];
    const int first = c & ~31;
    for (int i = 0; i < 32; ++i)
        characters[i] = (char)(first + i);
    SIZE size = {0, 0};
    ++g_stats.extentCalls;
    if (!dc_->GetTextExtentExPoint(characters, 32, 0, nullptr, ends, &size)) {
        font_->additive = FALSE;
        return FALSE;
    }
    for (int i = 0; i < 32; ++i)
        font_->widths[first + i] = ends[i] - (i ? ends[i - 1] : 0);
    font_->measuredBlocks |= block;
    return TRUE;
}

void PageLayout::Append(LineItem* line, long top, long bottom)
{
    if (Visible(top, bottom)) {
        view_->PaintLineItem(dc_, &view_->anchorRegions, &view_->imageRegions, line);
        // Painting selects fonts of its own.
        selected_ = nullptr;
    }
    if (LineNode* node = LineList_append(view_->lineList, line, top, bottom))
        view_->lines_.push_back(node);
    else
        LineItem_freeChain(line);
}

void PageLayout::FinishLine()
{
    if (!LineHasItems())
        return;
    long top = y_;
    y_ = Advance(y_, Line_finish(line_, dc_, client_.Width(), fontHeight_));
    Append(line_, top, y_);
    NewLine();
}

int PageLayout::Measure(const char* text, int length, int* height)
{
    if (!height && font_ && font_->additive) {
        long width = 0;
        int i = 0;
        for (; i < length && Known((unsigned char)text[i]); ++i)
            width += font_->widths[(unsigned char)text[i]];
        if (i == length)
            return (int)std::min<long>(width, INT_MAX);
    }
    SelectFont();
    ++g_stats.extentCalls;
    CSize size = dc_->GetTextExtent(text, length);
    if (height)
        *height = size.cy;
    return size.cx;
}

// The end of the longest run from `start` whose words fit into `room`: one
// measuring gives the widths of every prefix, so a line costs one call
// however many words it holds. Returns `start` when not even the first word
// fits; the run's width (with its trailing blank) in *runWidth.
int PageLayout::FitRun(const char* text, int length, int start, long room, int* runWidth)
{
    *runWidth = 0;
    if (room < 0)
        return start;
    int end = start;
    if (font_ && font_->additive && FitRunByTable(text, length, start, room, runWidth, &end))
        return end;
    SelectFont();
    long guess = room / averageWidth_ * 2 + 32;
    for (;;) {
        int count = (int)std::min<long>(length - start, guess);
        if ((int)widths_.size() < count)
            widths_.resize(count);
        SIZE size = {0, 0};
        ++g_stats.extentCalls;
        if (count > 0 && !dc_->GetTextExtentExPoint(text + start, count, 0, nullptr, widths_.data(), &size))
            return start;
        // How many characters fit: the prefixes grow with every character.
        int fit = (int)(std::upper_bound(widths_.begin(), widths_.begin() + count, room) - widths_.begin());
        int end = start;
        BOOL stopped = FALSE;
        for (int b = start; b <= start + count; ++b) {
            BOOL candidate = b == length || (b < start + count && isBreakChar(text[b]));
            if (!candidate)
                continue;
            if (b - start > fit) {
                stopped = TRUE;
                break;
            }
            end = b < length ? b + 1 : length;
        }
        // Everything measured fits and more text follows: measure further.
        if (!stopped && fit == count && start + count < length) {
            guess *= 2;
            continue;
        }
        *runWidth = end > start ? widths_[end - start - 1] : 0;
        return end;
    }
}

// FitRun from the table of widths: the same end and width as measuring the
// rest of the text would give. FALSE when a width could not be measured.
BOOL PageLayout::FitRunByTable(const char* text, int length, int start, long room, int* runWidth, int* end)
{
    const int* widths = font_->widths;
    long width = 0;       // of text[start..b), every prefix of which fits
    long endWidth = 0;
    *end = start;
    for (int b = start;; ++b) {
        if (b == length) {
            *end = length;
            endWidth = width;
            break;
        }
        const unsigned char c = (unsigned char)text[b];
        if (!Known(c))
            return FALSE;
        const long next = width + widths[c];
        // A blank ends a candidate run, whose own width it joins.
        if (isBreakChar(text[b])) {
            *end = b + 1;
            endWidth = next;
        }
        if (next > room)
            break;
        width = next;
    }
    *runWidth = *end > start ? (int)std::min<long>(endWidth, INT_MAX) : 0;
    return TRUE;
}

void PageLayout::Wrap(CHyperTextObj* element, const char* text, int length)
{
    const long room = client_.Width() - (style_ ? style_->rightMargin : 0);
    int p = 0;
    for (;;) {
        int width = 0;
        int end = FitRun(text, length, p, room - x_, &width);
        if (end == p) {
            if (x_ != nextX_ && x_ != firstX_) {
                // The line holds something already: the word starts the next one.
                FinishLine();
                x_ = nextX_;
                continue;
            }
            // At the start of a line a word that does not fit is taken whole.
            int b = p;
            while (b < length && !isBreakChar(text[b]))
                ++b;
            end = b < length ? b + 1 : length;
            width = Measure(text + p, end - p, nullptr);
        }
        Line_addText(text + p, end - p, x_, y_, element, style_, line_, width, fontHeight_);
        lineHasContent_ = TRUE;
        x_ = Advance(x_, width);
        Widen(x_);
        if (end >= length)
            return;
        FinishLine();
        x_ = nextX_;
        p = end;
    }
}

void PageLayout::PlaceControl(CHyperTextObj* element)
{
    CInputElement* control = (CInputElement*)element->object;
    if (!control->IsCreated())
        control->CreateControl(view_);
    long room = client_.Width();
    if (room - x_ < control->width && x_ != 0 && (!style_ || nextX_ < x_)) {
        FinishLine();
        x_ = style_ ? nextX_ : 0;
    }
    element->bounds.left = x_;
    element->bounds.top = y_;
    Line_addControl(control, x_, y_, element, line_);
    lineHasContent_ = TRUE;
    x_ = Advance(x_, control->width + 5);
    Widen(x_);
}

void PageLayout::PlaceImage(CHyperTextObj* element)
{
    CMyImage* image = (CMyImage*)element->object;
    // A picture decoded already, here or on a cached page, needs no transfer.
    if (!image->hasBitmap && !image->bitmap && InlineImage_reuse(doc_->firstElement, image))
        image->fetchResult = 0;
    if (!image->hasBitmap && !image->bitmap) {
        // Nothing is fetched from inside a paint: the picture waits with the
        // placeholder's size, queued for the fetch that follows the layout.
        CSize size = view_->PlaceholderSize();
        image->width = (uint16_t)size.cx;
        image->height = (uint16_t)size.cy;
        image->fetchResult = 1;
        BOOL queued = doc_->pendingImages.Find(element) != nullptr;
        for (POSITION pos = doc_->pendingImages.GetHeadPosition(); pos && !queued;) {
            CHyperTextObj* other = (CHyperTextObj*)doc_->pendingImages.GetNext(pos);
            CMyImage* otherImage = other && other->object ? (CMyImage*)other->object : nullptr;
            if (otherImage && InlineImage_sameSource(otherImage->GetSource(), image->GetSource(), FALSE))
                queued = TRUE;
        }
        if (!queued && !fetchingImages)
            doc_->pendingImages.AddTail(element);
    }
    long room = client_.Width();
    if (room - x_ < image->width + 8 && x_ != 0 && (!style_ || nextX_ < x_)) {
        FinishLine();
        x_ = style_ ? nextX_ : 0;
    }
    element->bounds.left = x_;
    element->bounds.top = y_;
    Line_addImage(image, x_, y_, element, line_);
    lineHasContent_ = TRUE;
    x_ = Advance(x_, image->width + 8);
    Widen(x_);
}

void PageLayout::PlaceText(CHyperTextObj* element, CHyperTextObj* following)
{
    if (element->href && element->href->IsEmpty()) {
        delete element->href;
        element->href = nullptr;
    }
    BOOL underlined = (element->charFlags & CHAR_UNDERLINE) != 0;
    if ((element->href || underlined) && ((browserOptions.flags & OPT_ANCHOR_UNDERLINE) || underlined) && style_) {
        if (element->charFlags)
            UseFont(view_->StyleFont(style_, element->charFlags | CHAR_UNDERLINE));
        else
            UseFont(style_->anchorFont);
    }
    const char* text = (LPCSTR)*element->text;
    int length = element->text->GetLength();
    if (onlyWhiteSpace(text, length)) {
        // Blanks between two words of a line part them; at a line's start
        // or end they are dropped.
        BOOL nextBreaks = !following || following->lineBreak || following->paragraphBreak || following->rule;
        if (style_ ? style_->flow && (!lineHasContent_ || nextBreaks) : nextBreaks)
            return;
    }
    if (x_ == 0)
        x_ = firstX_;
    element->bounds.left = x_;
    element->bounds.top = y_;
    if (style_ && style_->flow && style_->fill) {
        Wrap(element, text, length);
    } else if (style_ && style_->flow) {
        int width = Measure(text, length, nullptr);
        Line_addText(text, length, x_, y_, element, style_, line_, width, fontHeight_);
        lineHasContent_ = TRUE;
        Widen(x_ + width);
        FinishLine();
        x_ = nextX_;
    } else if (style_) {
        // Preformatted: one run, tabs at the default stops.
        SelectFont();
        ++g_stats.extentCalls;
        CSize size = dc_->GetTabbedTextExtent(text, length, 0, nullptr);
        Line_addText(text, length, x_, y_, element, style_, line_, size.cx, fontHeight_);
        lineHasContent_ = TRUE;
        x_ = Advance(x_, size.cx);
        Widen(x_);
    } else {
        int width = Measure(text, length, nullptr);
        Line_addText(text, length, x_, y_, element, style_, line_, width, fontHeight_);
        lineHasContent_ = TRUE;
        Widen(x_ + width);
    }
}

void PageLayout::Run()
{
    BOOL first = TRUE;
    for (CHyperTextObj* element = doc_->firstElement; element && line_;) {
        if (!first && (element->lineBreak || element->paragraphBreak || element->rule)) {
            FinishLine();
            x_ = 0;
            if (element->rule || element->paragraphBreak)
                y_ = Advance(y_, paragraphBreak_);
        }
        first = FALSE;
        if (element->rule) {
            // A rule is a line of its own, without height.
            Line_addRule(client_.right - (style_ ? style_->rightMargin : 0), y_, style_, element, line_);
            Append(line_, y_, y_);
            NewLine();
            if (!line_)
                break;
            y_ = Advance(y_, paragraphBreak_);
        }
        if (element->style)
            style_ = element->style;
        if (style_)
            UseFont(style_->screenFont);
        firstX_ = style_ ? style_->leftMargin : 0;
        nextX_ = style_ ? style_->indentStep : 0;
        if (element->listLevel != 0) {
            long levels = element->itemKind == 1 ? element->listLevel : element->listLevel + 1;
            firstX_ = nextX_ = levels * (style_ ? style_->indentStep : 0);
        }
        if (x_ == 0)
            x_ = firstX_;
        if (element->listKind != LIST_NONE && element->listKind != LIST_DEFINITION && element->itemNumber != 0) {
            int marker = element->listKind == LIST_BULLET || element->listKind == 9 ? (int)MARKER_BULLET
                                                                                     : (int)element->itemNumber;
            Line_addMarker(x_, y_, marker, style_, element, line_);
        }
        if (element->charFlags && style_)
            UseFont(view_->StyleFont(style_, element->charFlags));

        CHyperTextObj* following = element->next;
        if (element->kind == ELEMENT_FORM && element->object) {
            PlaceControl(element);
        } else if (element->kind == ELEMENT_IMAGE && element->object) {
            PlaceImage(element);
            CMyImage* image = (CMyImage*)element->object;
            if (image->fetchResult != 0 && image->altElement) {
                // The ALT text follows the placeholder, outside the document's list.
                image->altElement->next = following;
                element = image->altElement;
                continue;
            }
        } else if (element->HasText()) {
            PlaceText(element, following);
            if (style_)
                UseFont(style_->screenFont);
            element->bounds.right = x_;
            element->bounds.bottom = y_ + lineHeight_;
        } else if (element->lineBreak || element->paragraphBreak) {
            // Consecutive breaks leave empty lines.
            y_ = Advance(y_, lineHeight_);
        }
        element = following;
    }
}

// The paint handler

void CWinvindeView::OnDraw(CDC* dc)
{
    if (drawing_) {
        repaintRequested_ = TRUE;
        return;
    }
    drawing_ = TRUE;
    repaintRequested_ = FALSE;
    // The bars are off while a pass runs and on again at its end; nothing
    // else runs in between, so only the state a pass ends in is set (each
    // change repaints both bars).
    CRect client;
    GetClientRect(&client);
    const BOOL hadVerticalBar = (GetStyle() & WS_VSCROLL) != 0;
    CWinvindeDoc* doc = GetDocument();
    if (!doc) {
        EnableScrollBar(SB_BOTH, ESB_DISABLE_BOTH);
        drawing_ = FALSE;
        return;
    }
    // No picture is fetched from inside a paint.
    const uint16_t savedImages = browserOptions.flags & OPT_INLINE_IMAGES;
    browserOptions.flags &= ~OPT_INLINE_IMAGES;
    auto restore = [&] { browserOptions.flags = (uint16_t)((browserOptions.flags & ~OPT_INLINE_IMAGES) | savedImages); };

    const DocumentFrameHooks* frame = Document_frameHooks();
    if (frame->ShowSearchBar && frame->ShowSearchBar(doc->searchable ? TRUE : FALSE))
        ClearTracking();

    const BOOL relayout = client.right != layoutWidth || client.bottom != layoutHeight;
    // The bars set up below are not greyed again for the last pass's state:
    // this pass sets its own at its end.
    m_arrows[SB_HORZ] = m_arrows[SB_VERT] = ESB_ENABLE_BOTH;
    const CSize page(client.Width() * 9 / 10, client.Height() * 9 / 10);
    const SIZE previousSize = doc->viewSize;
    if (relayout) {
        SetScrollSizes(MM_TEXT, doc->viewSize, page, sizeDefault);
        if (CPoint(doc->scrollPosition) != GetScrollPosition()) {
            // Back where the page was left; the layout comes with the next pass.
            ScrollToPosition(doc->scrollPosition);
            doc->scrollPosition = GetScrollPosition();
            Invalidate(TRUE);
            drawing_ = FALSE;
            restore();
            return;
        }
    }
    doc->scrollPosition = GetScrollPosition();
    const long bandTop = doc->scrollPosition.y + client.top;
    const long bandBottom = doc->scrollPosition.y + client.bottom;
    layoutWidth = client.right;
    layoutHeight = client.bottom;

    StyleRecord* normal = StyleSheet_find(StyleSheet_get(), "Normal");
    // The pass's own fonts go when it ends, so the DC gets its own back.
    HGDIOBJ oldFont = ::GetCurrentObject(dc->m_hDC, OBJ_FONT);
    if (normal && normal->screenFont)
        dc->SelectObject(normal->screenFont);
    anchorRegions.RemoveAll();
    imageRegions.RemoveAll();
    dc->SetBkMode(TRANSPARENT);
    firstPalette_ = FALSE;

    if (!relayout) {
        RepaintBand(dc, bandTop, bandBottom);
    } else {
        ++g_stats.passes;
        // A new layout is drawn on a clean ground: an earlier pass at another
        // width may be on the screen still (a bar that came or went).
        RECT box;
        if (!dc->IsPrinting() && ::GetClipBox(dc->m_hDC, &box) != ERROR)
            ::FillRect(dc->m_hDC, &box, (HBRUSH)::GetClassLongPtrA(m_hWnd, GCLP_HBRBACKGROUND));
        FreeLines();
        lineList = LineList_new();
        firstPalette_ = TRUE;
        PageLayout layout(this, dc, doc, client, bandTop, bandBottom);
        layout.Start(normal);
        if (lineList)
            layout.Run();
        layout.End();
        doc->viewSize.cy = layout.Height() + layout.LineHeight() * 5 / 2;
        // A page that brings a vertical bar is as wide as the window less
        // that bar: else the bar's width alone would call a horizontal one.
        long width = client.Width();
        if (doc->viewSize.cy > client.bottom && !hadVerticalBar)
            width -= GetSystemMetrics(SM_CXVSCROLL);
        doc->viewSize.cx = std::max<long>(std::max<long>(width, 0), layout.Widest());
        SetScrollSizes(MM_TEXT, doc->viewSize, page, sizeDefault);
        if (doc->viewSize.cy <= client.bottom) {
            doc->scrollPosition.y = 0;
            ScrollToPosition(doc->scrollPosition);
        }
        if (View_hooks()->laidOut)
            View_hooks()->laidOut(doc);
    }

    BOOL keepDisabled = relayout && (doc->viewSize.cy <= client.bottom ||
                                     (previousSize.cy <= client.bottom &&
                                      doc->viewSize.cy <= client.bottom + GetSystemMetrics(SM_CYHSCROLL) + 1));
    EnableScrollBar(SB_BOTH, keepDisabled ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    restore();
    drawing_ = FALSE;
    repaintPending = 0;
    if (!fetchingImages && !doc->pendingImages.IsEmpty() && m_hWnd)
        PostMessage(WM_VIEW_LOAD_INLINE_IMAGES, 0, (LPARAM)doc);
    if (repaintRequested_)
        Invalidate(TRUE);
    if (oldFont)
        dc->SelectObject(oldFont);
    ReleaseFonts();
}

// Painting laid-out lines: text runs in their fonts and the anchor colour,
// pictures with their palettes or a placeholder, list markers, etched rules.
// What the mouse can hit is recorded on the way.
#include "view.h"
#include "dib.h"
#include "docres.h"
#include "forms.h"
#include "options.h"

#include <algorithm>
#include <cstring>

namespace {

const char kInternalPrefix[] = "vindel-internal";

// Compares only the first 15 characters, the prefix without its terminating zero, so longer names
// that begin with it match too; a null source gives FALSE.
BOOL isInternal(LPCSTR source)
{
    return source && std::strncmp(source, kInternalPrefix, sizeof kInternalPrefix - 1) == 0;
}

} // namespace

// Paints the lines that touch the band from top to bottom, in document coordinates. The search
// relies on lines_ being sorted by bottom. With top 100, a line whose bottom is 99 is skipped and
// one whose bottom is 100 is still painted.
void CWinvindeView::RepaintBand(CDC* dc, long top, long bottom)
{
    // Lines lie in page order: the first one reaching into the band is
    // found by halving, however long the page.
    auto first = std::lower_bound(lines_.begin(), lines_.end(), top,
                                  [](const LineNode* node, long y) { return node->bottom < y; });
    for (auto at = first; at != lines_.end(); ++at) {
        LineNode* node = *at;
        // For a band ending at 200, a line whose top is 200 ends the walk. A node without a filled
        // line never ends it, whatever its top; the test below passes over it.
        if (node->top >= bottom && node->line && node->line->kind != LINE_ITEM_EMPTY)
            break;
        if (node->line && node->line->kind != LINE_ITEM_EMPTY)
            PaintLineItem(dc, &anchorRegions, &imageRegions, node->line);
    }
}

void CWinvindeView::PaintLineItem(CDC* dc, HitRegionList* anchors, HitRegionList* images, LineItem* item)
{
    // The rest of the line follows item by item: a line may hold many.
    for (; item; item = item->next) {
        // A rule needs only its style, while the text, picture and marker painters read through
        // the element without testing it.
        if (!item->element && item->kind != LINE_ITEM_RULE)
            continue;
        if (item->text)
            PaintText(dc, anchors, item);
        else if (item->image)
            PaintPicture(dc, anchors, images, item);
        else if (item->control)
            PlaceControl(dc, item);
        else if (item->marker != MARKER_NONE)
            PaintMarker(dc, item);
        else if (item->kind == LINE_ITEM_RULE && item->style)
            PaintRule(dc, item);
    }
}

// Settles font and colour first, records the run as a hit region if it is an anchor, then draws it
// and puts the old font back.
void CWinvindeView::PaintText(CDC* dc, HitRegionList* anchors, LineItem* item)
{
    CHyperTextObj* element = item->element;
    StyleRecord* style = item->style;
    HFONT font = style ? style->screenFont : nullptr;
    // An empty link counts as none: it is deleted here, so the tests of href below, and later
    // paints of this element, treat it as plain text.
    if (element->href && element->href->IsEmpty()) {
        delete element->href;
        element->href = nullptr;
    }
    const uint16_t flags = element->charFlags;
    // Used for anchors alone; plain text takes its underline from the flags passed to StyleFont.
    const BOOL underlineWanted = (browserOptions.flags & OPT_ANCHOR_UNDERLINE) || (flags & CHAR_UNDERLINE);
    if (element->href) {
        // The style's ready anchorFont serves just the underlined run that is neither bold nor
        // italic; other combinations are asked of StyleFont.
        if (underlineWanted && style && !(flags & (CHAR_BOLD | CHAR_ITALIC)))
            font = style->anchorFont;
        else
            font = StyleFont(style, (uint16_t)((flags & (CHAR_BOLD | CHAR_ITALIC)) | (underlineWanted ? CHAR_UNDERLINE : 0)));
        // The run as layout measured it in this font.
        RECT region = {item->x, item->y, item->x + item->width, item->y + item->height};
        anchors->Add(region, element);
        dc->SetTextColor(browserOptions.anchorColor);
    } else {
        if (flags && style)
            font = StyleFont(style, flags);
        dc->SetTextColor(RGB(0, 0, 0));
    }
    HGDIOBJ old = font ? dc->SelectObject(font) : nullptr;
    int length = item->length;
    // Trailing tabs draw nothing: "ab" followed by two tabs goes from length 4 to 2, and a run of
    // tabs alone to 0, which skips both drawing branches.
    while (length > 0 && item->text[length - 1] == '\t')
        --length;
    if (length > 0 && std::memchr(item->text, '\t', length)) {
        // Tabs expand from the run's start, as layout measured them.
        dc->TabbedTextOut(item->x, item->y, item->text, length, 0, nullptr, item->x);
    } else if (length > 0) {
        // Each character where measuring put it: Wine draws some faces a
        // little narrower than it measures them, which would open gaps
        // between runs.
        if ((int)advances_.size() < length)
            advances_.resize(length);
        SIZE size;
        // With no fit count asked for, the maximum extent of 0 is ignored and the array receives
        // the cumulative width up to each character.
        if (dc->GetTextExtentExPoint(item->text, length, 0, nullptr, advances_.data(), &size)) {
            // Turns cumulative widths into single ones, from the end so that each step still reads
            // its neighbour's cumulative value: 7, 12, 20 becomes 7, 5, 8. Going forward, the last
            // would come out as 20 - 5 = 15.
            for (int i = length - 1; i > 0; --i)
                advances_[i] -= advances_[i - 1];
            dc->ExtTextOut(item->x, item->y, 0, nullptr, item->text, length, advances_.data());
        } else {
            dc->TextOut(item->x, item->y, item->text, length);
        }
    }
    if (old)
        dc->SelectObject(old);
}

void CWinvindeView::SelectPicturePalette(CDC* dc, CPalette* palette)
{
    // Leaving before firstPalette_ is touched keeps the foreground turn for the next picture that
    // does have a palette.
    if (!palette || !palette->m_hObject)
        return;
    // In a pass that lays the page out the first picture gets its own
    // colours; the others, and every picture of a repaint, the nearest.
    BOOL background = !firstPalette_;
    firstPalette_ = FALSE;
    ::SelectPalette(dc->m_hDC, (HPALETTE)palette->m_hObject, background);
    ::RealizePalette(dc->m_hDC);
}

// Chooses where the pixels come from, draws the anchor frame, then the pixels, then records the
// hit region. The picture sits 4 pixels inside a box of width + 8 by height + 8.
void CWinvindeView::PaintPicture(CDC* dc, HitRegionList* anchors, HitRegionList* images, LineItem* item)
{
    CHyperTextObj* element = item->element;
    CMyImage* image = item->image;
    const int x = item->x;
    const int y = item->y;
    // Remembered because SelectPicturePalette may replace it; the end of the method selects it
    // again.
    HPALETTE viewPalette = (HPALETTE)::GetCurrentObject(dc->m_hDC, OBJ_PAL);

    // Kind 1 keeps a global memory handle in bitmap, which Dib_draw takes; the other kinds keep a
    // bitmap handle that can be selected into a DC.
    BOOL isDib = image->bitmapKind == 1 && image->bitmap;
    CDC memory;
    HGDIOBJ firstBitmap = nullptr;
    CBitmap* placeholder = nullptr;
    CDC* source = &memory;
    if (isDib) {
        SelectPicturePalette(dc, image->palette);
    } else if (image->bitmap && image->bitmapKind != 1) {
        // When the rows are drawn directly, firstBitmap and placeholder both stay null, so none of
        // the drawing branches below paints the picture again.
        SelectPicturePalette(dc, image->palette);
        // On a window its rows are drawn; the bitmap goes through a memory DC elsewhere.
        if (!InlineImage_drawRows(dc, x + 4, y + 4, image)) {
            memory.CreateCompatibleDC(dc);
            if (image->palette && image->palette->m_hObject) {
                ::SelectPalette(memory.m_hDC, (HPALETTE)image->palette->m_hObject, FALSE);
                ::RealizePalette(memory.m_hDC);
            }
            firstBitmap = ::SelectObject(memory.m_hDC, image->bitmap);
        }
    } else {
        placeholder = Placeholder(image->hasBitmap || !pending_.m_hObject);
        CDC& held = placeholder == &broken_ ? brokenDC_ : pendingDC_;
        // The DC is kept for later paints, and made only when painting to a window. If the
        // placeholder cannot be selected the DC is deleted again, and the temporary one below
        // takes over.
        if (!held.m_hDC && placeholder->m_hObject && ::WindowFromDC(dc->m_hDC) && held.CreateCompatibleDC(dc) &&
            !::SelectObject(held.m_hDC, placeholder->m_hObject))
            held.DeleteDC();
        if (held.m_hDC) {
            // Kept selected there, it cannot be selected into another DC (a printer's).
            source = &held;
        } else {
            memory.CreateCompatibleDC(dc);
            if (placeholder->m_hObject)
                firstBitmap = ::SelectObject(memory.m_hDC, placeholder->m_hObject);
        }
    }

    if (element->href && !isInternal(image->GetSource())) {
        HPEN pen = ::CreatePen(PS_SOLID, 3, browserOptions.anchorColor);
        HGDIOBJ oldPen = pen ? dc->SelectObject(pen) : nullptr;
        HGDIOBJ oldBrush = dc->SelectObject(::GetStockObject(NULL_BRUSH));
        // The 3-pixel pen just clears the picture. With x = 0 and width 100 the picture covers 4
        // to 103, and the pen covers 1 to 3 on the left and 104 to 106 on the right.
        dc->Rectangle(x + 2, y + 2, x + image->width + 6, y + image->height + 6);
        if (oldBrush)
            dc->SelectObject(oldBrush);
        if (oldPen)
            dc->SelectObject(oldPen);
        // A pen must not be deleted while selected, so this follows the restoring of the old one.
        if (pen)
            ::DeleteObject(pen);
        RECT frame = {x, y, x + image->width + 8, y + image->height + 8};
        anchors->Add(frame, element);
    }

    if (isDib) {
        Dib_draw(dc, x + 4, y + 4, (HGLOBAL)image->bitmap, image->palette);
    } else if (placeholder) {
        // Without a selected bitmap or a kept DC there is nothing to copy. The broken placeholder
        // is copied at its bitmap's own size when that can be read, otherwise at PlaceholderSize.
        if (firstBitmap || source != &memory) {
            CSize size = PlaceholderSize();
            if (placeholder == &broken_) {
                BITMAP info;
                if (broken_.GetBitmap(&info))
                    size = CSize(info.bmWidth, info.bmHeight);
            }
            dc->BitBlt(x + 4, y + 4, size.cx, size.cy, source, 0, 0, SRCCOPY);
        }
    } else if (firstBitmap) {
        dc->BitBlt(x + 4, y + 4, image->width, image->height, &memory, 0, 0, SRCCOPY);
    }

    // A picture whose hasBitmap is not set can be hit as an image, in addition to any anchor
    // region added above.
    if (!image->hasBitmap) {
        RECT region = {x, y, x + image->width + 8, y + image->height + 8};
        images->Add(region, element);
    }
    if (memory.m_hDC) {
        // The bitmap outlives this DC and can be selected into one DC at a time, so it is released
        // before the DC goes.
        if (firstBitmap)
            ::SelectObject(memory.m_hDC, firstBitmap);
        memory.DeleteDC();
    }
    if (viewPalette && (HPALETTE)::GetCurrentObject(dc->m_hDC, OBJ_PAL) != viewPalette)
        ::SelectPalette(dc->m_hDC, viewPalette, TRUE);
}

void CWinvindeView::PlaceControl(CDC* dc, LineItem* item)
{
    // The control's own window paints it; painting only puts it in place,
    // in client coordinates, and moves it only when that place changed.
    CInputElement* field = item->control;
    HWND window = field->control ? field->control->m_hWnd : nullptr;
    // Hidden fields and fields without a window have nothing to place, and printing must not move
    // the windows on screen.
    if (field->type == FIELD_HIDDEN || !window || dc->IsPrinting())
        return;
    // The viewport origin turns page coordinates into client ones: an item at y 500 under an
    // origin of -300 belongs at 200.
    const CPoint origin = dc->GetViewportOrg();
    const long left = item->x + origin.x, top = item->y + origin.y;
    if (left == field->x && top == field->y)
        return;
    ::InvalidateRect(window, nullptr, TRUE);
    ::SetWindowPos(window, nullptr, (int)left + 2, (int)top + 2, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOSIZE);
    // The place is stored without the 2-pixel inset, as the comparison above expects. The repaint
    // requested below then finds it unchanged and returns early, so painting does not keep
    // triggering itself.
    field->x = (int32_t)left;
    field->y = (int32_t)top;
    Invalidate(FALSE);
}

void CWinvindeView::PaintMarker(CDC* dc, LineItem* item)
{
    StyleRecord* style = item->style;
    HGDIOBJ old = style && style->screenFont ? dc->SelectObject(style->screenFont) : nullptr;
    TEXTMETRICA tm = {};
    dc->GetTextMetrics(&tm);
    // Rounds the height down to a multiple of 4 and adds 2, so heights 16 to 19 all give 18. If
    // the metrics cannot be read, tm stays zero and c is 2.
    const int c = tm.tmHeight - tm.tmHeight % 4 + 2;
    if (item->marker == MARKER_BULLET) {
        static const UINT ids[3] = {IDI_BULLET1, IDI_BULLET2, IDI_BULLET3};
        int level = item->element->listLevel;
        // The three bullets repeat with depth: levels 1, 2, 3, 4 give 0, 1, 2, 0, and a level of 0
        // or less gives the first.
        int index = level > 0 ? (level - 1) % 3 : 0;
        // Loaded on first use and kept in bullets_; after a failed load no bullet is drawn and the
        // next paint tries again.
        if (!bullets_[index])
            bullets_[index] = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(ids[index]), IMAGE_ICON,
                                                  0, 0, LR_DEFAULTSIZE);
        // For a 32-pixel icon the 16s centre it on a point: with c = 18 that is 13 left of the
        // item and 9 below its top.
        if (bullets_[index])
            dc->DrawIcon(item->x - (3 * c) / 4 - 16, item->y + c / 2 - 16, bullets_[index]);
    } else {
        char text[LIST_MARKER_MAX + 2];
        int length = ListNumber_format(item->marker, item->element->listKind, text, sizeof text);
        dc->SetTextColor(RGB(0, 0, 0));
        CSize size = dc->GetTextExtent(text, length);
        // Numbers are right-aligned, ending c / 4 before the item: with x = 40, c = 18 and a text
        // 20 wide, drawing starts at 40 - 4 - 20 = 16.
        dc->TextOut(item->x - c / 4 - size.cx, item->y, text, length);
    }
    if (old)
        dc->SelectObject(old);
}

void CWinvindeView::PaintRule(CDC* dc, LineItem* item)
{
    // A rule runs from the style's indent to item->x, which here is its right end.
    const int from = item->style->indentStep;
    HGDIOBJ old = dc->SelectObject(::GetStockObject(BLACK_PEN));
    dc->MoveTo(from, item->y);
    dc->LineTo(item->x, item->y);
    // The white line one pixel under the black one gives the etched look. The pen returned here is
    // ignored because old already holds the one to restore.
    dc->SelectObject(::GetStockObject(WHITE_PEN));
    dc->MoveTo(from, item->y + 1);
    dc->LineTo(item->x, item->y + 1);
    if (old)
        dc->SelectObject(old);
}

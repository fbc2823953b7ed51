/*
 * Forwards the calls of page producers to the CWinvindeDoc held by a DocBuilder, adding the little
 * state the document is not asked to keep: the last style set and the stack of open lists. Most
 * calls look the document up through one helper and drop out when there is none. The list stack
 * belongs to the process rather than to a builder, so starting a builder empties it, and two pages
 * built in turns would mix their lists.
 */
#include "builder.h"
#include "document.h"
#include "anchor.h"
#include "doccache.h"
#include "winmem.h"

#include <cstdint>

namespace {

struct ListNode {
    uint16_t kind;
    ListNode* next;
};

// Head of the stack, the innermost open list; g_listDepth has to change with every push and pop.
ListNode* g_lists;
int g_listDepth;

CWinvindeDoc* doc(DocBuilder* builder)
{
    return builder ? builder->document : nullptr;
}

// Folds the numbered kinds from LIST_UPPER_ROMAN to LIST_DECIMAL into LIST_ORDERED, so that an end
// call naming LIST_ORDERED closes a list begun as LIST_DECIMAL. The range test relies on those
// constants being contiguous.
int matchKind(int kind)
{
    return kind >= LIST_UPPER_ROMAN && kind <= LIST_DECIMAL ? LIST_ORDERED : kind;
}

} // namespace

// Returns null only when the builder itself cannot be allocated. If the document cannot be made,
// the builder is still returned and its calls do nothing. The zeroed memory leaves style null
// until the first DocBuilder_setStyle.
DocBuilder* DocBuilder_new(ParentAnchor* anchor, Stream* target)
{
    DocBuilder* builder = (DocBuilder*)winmem_allocZeroed(1, sizeof(DocBuilder));
    if (!builder)
        return nullptr;
    builder->target = target;
    builder->anchor = anchor;
    // Lists a page left open are that page's: the next one starts outside any.
    DocBuilder_resetLists();
    if (!StyleSheet_isBuilt())
        StyleSheet_buildDefault();
    builder->document = DocCache_newDocument();
    if (CWinvindeDoc* document = builder->document) {
        document->AttachBuilder(anchor);
        document->SetAddress(anchor ? anchor->address : nullptr);
    }
    return builder;
}

// Releases the builder alone; the document, anchor and target stay as they are.
void DocBuilder_free(DocBuilder* builder)
{
    winmem_free(builder);
}

// True also for a builder whose document could not be made.
BOOL DocBuilder_exists(DocBuilder* builder)
{
    return builder != nullptr;
}

void DocBuilder_beginAppend(DocBuilder*) {}
void DocBuilder_endAppend(DocBuilder*) {}

void DocBuilder_setTitle(DocBuilder* builder, LPCSTR title)
{
    if (CWinvindeDoc* d = doc(builder))
        d->SetTitle(title ? title : "");
}

int DocBuilder_setSearchable(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->SetSearchable();
    return 0;
}

void DocBuilder_beginBold(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->BeginBold();
}

void DocBuilder_endBold(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->EndBold();
}

void DocBuilder_beginItalic(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->BeginItalic();
}

void DocBuilder_endItalic(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->EndItalic();
}

void DocBuilder_beginUnderline(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->BeginUnderline();
}

void DocBuilder_endUnderline(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->EndUnderline();
}

void DocBuilder_setStyle(DocBuilder* builder, StyleRecord* style, int align)
{
    CWinvindeDoc* d = doc(builder);
    if (!d || !style)
        return;
    // One break serves both the space after the old style and the space before the new one. With
    // spaceAfter 6 on the old style and spaceBefore 0 on the new, the break is still made; with
    // both 0 the text runs on. It has to come before builder->style is replaced, which holds the
    // old style's spacing.
    if (style->spaceBefore != 0 || (builder->style && builder->style->spaceAfter != 0))
        d->ParagraphBreak(align);
    d->SetStyle(style, align);
    builder->style = style;
}

void DocBuilder_beginForm(DocBuilder* builder, LPCSTR action, int method, int enctype)
{
    if (CWinvindeDoc* d = doc(builder))
        d->BeginForm(action, method, enctype);
}

int DocBuilder_addFormField(DocBuilder* builder, int type, LPCSTR name, LPCSTR value, int checked, int size,
                            int maxlength, int align)
{
    CWinvindeDoc* d = doc(builder);
    return d ? d->AddFormField(type, name, value, checked, size, maxlength, align) : 0;
}

void DocBuilder_appendImage(DocBuilder* builder, LPCSTR src, int align, BOOL isMap, LPCSTR alt)
{
    if (CWinvindeDoc* d = doc(builder))
        d->AppendImage(src, align, isMap, alt, builder->anchor, nullptr, nullptr);
}

void DocBuilder_putCharacter(DocBuilder* builder, int ch)
{
    // Drops the sign extension of a plain char: -23 becomes 233.
    if (CWinvindeDoc* d = doc(builder))
        d->PutCharacter(ch & 0xFF);
}

void DocBuilder_putFieldCharacter(DocBuilder* builder, int ch)
{
    if (CWinvindeDoc* d = doc(builder))
        d->PutFieldCharacter(ch);
}

void DocBuilder_putText(DocBuilder* builder, LPCSTR text)
{
    if (CWinvindeDoc* d = doc(builder))
        d->PutText(text);
}

void DocBuilder_paragraphBreak(DocBuilder* builder, int align)
{
    if (CWinvindeDoc* d = doc(builder))
        d->ParagraphBreak(align);
}

void DocBuilder_lineBreak(DocBuilder* builder, int align)
{
    if (CWinvindeDoc* d = doc(builder))
        d->LineBreak(align);
}

void DocBuilder_appendRule(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->AppendRule();
}

int DocBuilder_beginAnchor(DocBuilder* builder, LPCSTR href, LPCSTR name)
{
    CWinvindeDoc* d = doc(builder);
    if (!d)
        return 0;
    // The result only tells that a document was there to take the anchor.
    d->BeginAnchor(href, name);
    return 1;
}

void DocBuilder_endAnchor(DocBuilder* builder)
{
    if (CWinvindeDoc* d = doc(builder))
        d->EndAnchor();
}

void DocBuilder_beginList(DocBuilder* builder, int kind)
{
    CWinvindeDoc* d = doc(builder);
    if (!d)
        return;
    // Only the outermost list is set off by a paragraph break, so this test must precede the push.
    if (!g_lists)
        d->ParagraphBreak(0);
    if (ListNode* node = (ListNode*)winmem_alloc(sizeof(ListNode))) {
        node->kind = (uint16_t)kind;
        node->next = g_lists;
        g_lists = node;
        ++g_listDepth;
    }
    d->BeginList(kind);
}

void DocBuilder_endList(DocBuilder* builder, int kind)
{
    CWinvindeDoc* d = doc(builder);
    if (!d)
        return;
    int wanted = matchKind(kind);
    // Lists left open inside the one being closed go with it: with LIST_DECIMAL below an unclosed
    // list of another kind, ending LIST_ORDERED pops both. If no kind matches, the stack is
    // emptied.
    while (ListNode* node = g_lists) {
        g_lists = node->next;
        --g_listDepth;
        int popped = matchKind(node->kind);
        winmem_free(node);
        if (popped == wanted)
            break;
    }
    // After the pops the top is the surrounding list, or 0 outside any.
    d->EndList(DocBuilder_listTop());
}

void DocBuilder_listItem(DocBuilder* builder, int itemKind)
{
    if (CWinvindeDoc* d = doc(builder))
        d->ListItem(itemKind);
}

int DocBuilder_listDepth()
{
    return g_listDepth;
}

int DocBuilder_listTop()
{
    return g_lists ? g_lists->kind : 0;
}

void DocBuilder_resetLists()
{
    while (ListNode* node = g_lists) {
        g_lists = node->next;
        winmem_free(node);
    }
    g_listDepth = 0;
}

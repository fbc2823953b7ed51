// The narrow interface every producer of a page builds its document through:
// the HTML stream, the plain-text stream and the protocol page writers.
// Every call accepts a null builder, or one without a document, and then
// does nothing.
#pragma once
#include "style.h"

struct Stream;
struct ParentAnchor;
class CWinvindeDoc;

struct DocBuilder {
    Stream* target;          // the producer's output stream, not owned; null when only presented
    ParentAnchor* anchor;
    StyleRecord* style;      // last set through DocBuilder_setStyle
    CWinvindeDoc* document;  // null when it could not be made
};

DocBuilder* DocBuilder_new(ParentAnchor* anchor, Stream* target);
void DocBuilder_free(DocBuilder* builder);
BOOL DocBuilder_exists(DocBuilder* builder);
void DocBuilder_beginAppend(DocBuilder* builder);
void DocBuilder_endAppend(DocBuilder* builder);
void DocBuilder_setTitle(DocBuilder* builder, LPCSTR title);
int DocBuilder_setSearchable(DocBuilder* builder);
void DocBuilder_beginBold(DocBuilder* builder);
void DocBuilder_endBold(DocBuilder* builder);
void DocBuilder_beginItalic(DocBuilder* builder);
void DocBuilder_endItalic(DocBuilder* builder);
void DocBuilder_beginUnderline(DocBuilder* builder);
void DocBuilder_endUnderline(DocBuilder* builder);
void DocBuilder_setStyle(DocBuilder* builder, StyleRecord* style, int align);
void DocBuilder_beginForm(DocBuilder* builder, LPCSTR action, int method, int enctype);
int DocBuilder_addFormField(DocBuilder* builder, int type, LPCSTR name, LPCSTR value, int checked, int size,
                            int maxlength, int align);
void DocBuilder_appendImage(DocBuilder* builder, LPCSTR src, int align, BOOL isMap, LPCSTR alt);
void DocBuilder_putCharacter(DocBuilder* builder, int ch);
void DocBuilder_putFieldCharacter(DocBuilder* builder, int ch);
void DocBuilder_putText(DocBuilder* builder, LPCSTR text);
void DocBuilder_paragraphBreak(DocBuilder* builder, int align);
void DocBuilder_lineBreak(DocBuilder* builder, int align);  // -1 keeps the alignment
void DocBuilder_appendRule(DocBuilder* builder);
int DocBuilder_beginAnchor(DocBuilder* builder, LPCSTR href, LPCSTR name);
void DocBuilder_endAnchor(DocBuilder* builder);
void DocBuilder_beginList(DocBuilder* builder, int kind);
void DocBuilder_endList(DocBuilder* builder, int kind);
void DocBuilder_listItem(DocBuilder* builder, int itemKind);  // 0 LI and DD, 1 DT

// The process-wide stack of open list kinds, shared by every builder;
// emptied when a builder starts a new document.
int DocBuilder_listDepth();
int DocBuilder_listTop();        // 0 when empty
void DocBuilder_resetLists();    // a new document and the exit clean-up

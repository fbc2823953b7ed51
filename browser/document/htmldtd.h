// The HTML document type: the element table (sorted by name, the row index
// is the element number used throughout the document engine), the entity
// names (sorted by byte value, the index is the entity number) and the text
// each entity stands for.
#pragma once
#include <windows.h>
#include <cstdint>

struct HtmlAttribute {
    LPCSTR name;
};

// Content kinds of an element.
enum {
    HTML_EMPTY = 0,      // no content, no end tag; never stacked
    HTML_LITERAL = 1,    // raw text up to the matching end tag
    HTML_CDATA = 2,      // entities not recognised (no element uses it)
    HTML_RCDATA = 3,     // entities recognised (TITLE)
    HTML_MIXED = 4,      // markup and entities recognised
    HTML_INLINE = 6,     // end tag passed straight on; never stacked
};

struct HtmlTag {
    LPCSTR name;  // upper case
    const HtmlAttribute* attributes;
    uint16_t attributeCount;
    uint16_t contents;
};

struct HtmlDtd {
    const HtmlTag* tags;
    uint16_t tagCount;
    const LPCSTR* entityNames;
    uint16_t entityCount;
};

enum {
    HTML_ELEMENTS = 55,
    HTML_ENTITIES = 155,
    HTML_MAX_ATTRIBUTES = 20,  // slots of a parser's present/value arrays
};

// Element numbers.
enum {
    HTML_A, HTML_ADDRESS, HTML_ALIGN, HTML_B, HTML_BASE, HTML_BLOCKQUOTE, HTML_BODY, HTML_BR, HTML_CITE,
    HTML_CODE, HTML_DD, HTML_DFN, HTML_DIR, HTML_DL, HTML_DT, HTML_EM, HTML_FORM, HTML_H1, HTML_H2,
    HTML_H3, HTML_H4, HTML_H5, HTML_H6, HTML_HEAD, HTML_HR, HTML_I, HTML_ICON, HTML_IMG, HTML_INPUT,
    HTML_ISINDEX, HTML_KBD, HTML_LI, HTML_LINK, HTML_LISTING, HTML_MENU, HTML_META, HTML_NEXTID, HTML_OL,
    HTML_OPTION, HTML_P, HTML_PLAINTEXT, HTML_PRE, HTML_SAMP, HTML_SCRIPT, HTML_SELECT, HTML_STRIKE,
    HTML_STRONG, HTML_STYLE, HTML_TEXTAREA, HTML_TITLE, HTML_TT, HTML_U, HTML_UL, HTML_VAR, HTML_XMP,
};

// Attribute numbers, per element.
enum { HTML_A_CRYPTOPTS, HTML_A_DN, HTML_A_HREF, HTML_A_NAME, HTML_A_NONCE, HTML_A_TITLE, HTML_A_TYPE, HTML_A_URN };
enum { HTML_ALIGN_ROLE };
enum { HTML_BASE_HREF };
enum { HTML_DL_COMPACT };
enum { HTML_FORM_ACTION, HTML_FORM_ENCTYPE, HTML_FORM_METHOD };
enum { HTML_H_ALIGN };
enum { HTML_ICON_ALIGN, HTML_ICON_VALUE };
enum { HTML_IMG_ALIGN, HTML_IMG_ALT, HTML_IMG_ISMAP, HTML_IMG_SRC };
enum {
    HTML_INPUT_ALIGN, HTML_INPUT_CHECKED, HTML_INPUT_MAXLENGTH, HTML_INPUT_NAME, HTML_INPUT_SIZE,
    HTML_INPUT_SRC, HTML_INPUT_TYPE, HTML_INPUT_VALUE,
};
enum { HTML_META_CONTENT, HTML_META_HTTP_EQUIV, HTML_META_NAME };
enum { HTML_NEXTID_N };
enum { HTML_OL_ALPHA, HTML_OL_ROMAN, HTML_OL_STYLE, HTML_OL_UPPER };
enum { HTML_OPTION_SELECTED, HTML_OPTION_VALUE };
enum { HTML_P_ALIGN };
enum { HTML_SELECT_MULTIPLE, HTML_SELECT_NAME, HTML_SELECT_SIZE };
enum { HTML_TEXTAREA_COLS, HTML_TEXTAREA_NAME, HTML_TEXTAREA_ROWS };

extern const HtmlDtd HTML_dtd;

// The text that entity number `entity` stands for; "" outside the table.
LPCSTR HtmlDtd_entityText(int entity);

// Binary searches: the element by name, compared case-blind (ASCII only);
// the attribute of `tag` the same way; the entity by exact bytes. -1 when absent.
int HtmlDtd_findTag(const HtmlDtd* dtd, LPCSTR name);
int HtmlDtd_findAttribute(const HtmlTag* tag, LPCSTR name);
int HtmlDtd_findEntity(const HtmlDtd* dtd, LPCSTR name);

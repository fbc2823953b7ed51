// Named styles: the font, spacing and margins every run of text is drawn
// with. One process-wide sheet holds them, built on first use from the
// browser's settings file and freed at exit.
#pragma once
#include <windows.h>
#include <cstdint>

struct StyleRecord {
    StyleRecord* next;
    char* name;          // compared case-sensitively
    HFONT screenFont;    // from logFont; null when it could not be made
    HFONT anchorFont;    // the same, underlined: anchor text
    LOGFONTA logFont;
    int16_t leftMargin;  // screen pixels, text outside lists
    int16_t indentStep;  // per list level
    int16_t rightMargin;
    uint16_t fill;       // nonzero: lines break at blanks
    uint16_t flow;       // nonzero: white space folds; zero: preformatted
    uint16_t spaceBefore;  // 0 none, 1 line break, 2 paragraph break
    uint16_t spaceAfter;
};

struct StyleSheet {
    char* name;
    StyleRecord* first;
};

enum { STYLE_COUNT = 15 };
// The built-in styles in sheet order: Normal, Heading1 to Heading7, Menu,
// Dir, Address, BlockQuote, Example, Preformatted, Listing.
extern const LPCSTR Style_names[STYLE_COUNT];

StyleRecord* StyleRecord_new(LPCSTR name);
void StyleRecord_free(StyleRecord* record);

StyleSheet* StyleSheet_new(LPCSTR name);  // a sheet of its own, freed by StyleSheet_clear(sheet, 1)
StyleSheet* StyleSheet_get();             // the process-wide sheet
void StyleSheet_add(StyleSheet* sheet, StyleRecord* record);
StyleRecord* StyleSheet_find(StyleSheet* sheet, LPCSTR name);
void StyleSheet_clear(StyleSheet* sheet, int freeSheet);

// The style's "<name> Font" section of the settings file into `logFont`.
void Style_loadFont(LOGFONTA* logFont, LPCSTR name);

// The 15 built-in records (replacing any the sheet holds), then their fonts.
void StyleSheet_buildDefault();
// Fonts of the built-in styles made again from the settings; old ones deleted.
void StyleSheet_buildFonts();
void StyleSheet_free();

BOOL StyleSheet_isBuilt();
// The HTML streams' element-to-style binding: reset whenever the sheet is freed.
BOOL StyleSheet_elementsBound();
void StyleSheet_setElementsBound(BOOL bound);

// [Default Spacing] of the settings file as last read.
struct StyleSpacing {
    int sideMargins;  // "Side Margins", default 20
    int extraIndent;  // "Extra Indent", default 40; read, not applied
};
StyleSpacing Style_spacing();

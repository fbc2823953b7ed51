// The style sheet and its fonts.
#include "style.h"
#include "hooks.h"
#include "records.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>

const LPCSTR Style_names[STYLE_COUNT] = {
    "Normal", "Heading1", "Heading2", "Heading3", "Heading4", "Heading5", "Heading6", "Heading7",
    "Menu", "Dir", "Address", "BlockQuote", "Example", "Preformatted", "Listing",
};

namespace {

// Per built-in style: the break around it and whether its text flows.
struct BuiltIn {
    uint16_t space;
    uint16_t flow;
};
const BuiltIn builtIns[STYLE_COUNT] = {
    {0, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1},
    {2, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 0}, {2, 0}, {2, 0},
};

char defaultName[] = "default";
StyleSheet g_sheet = {defaultName, nullptr};
BOOL g_built;
BOOL g_bound;

int readInt(LPCSTR section, LPCSTR key, int fallback)
{
    return (int)GetPrivateProfileIntA(section, key, fallback, Document_settingsFile());
}

int16_t margin(int value)
{
    return (int16_t)(value < 0 ? 0 : value > INT16_MAX ? INT16_MAX : value);
}

HFONT makeFont(const LOGFONTA& f)
{
    return CreateFontA(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                       f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                       f.lfQuality, f.lfPitchAndFamily, f.lfFaceName);
}

void replaceFont(HFONT* slot, HFONT font)
{
    if (*slot)
        DeleteObject(*slot);
    *slot = font;
}

} // namespace

StyleRecord* StyleRecord_new(LPCSTR name)
{
    StyleRecord* record = (StyleRecord*)winmem_allocZeroed(1, sizeof(StyleRecord));
    if (!record)
        return nullptr;
    record->name = Str_duplicate(name ? name : "");
    if (!record->name) {
        winmem_free(record);
        return nullptr;
    }
    return record;
}

void StyleRecord_free(StyleRecord* record)
{
    if (!record)
        return;
    replaceFont(&record->screenFont, nullptr);
    replaceFont(&record->anchorFont, nullptr);
    winmem_free(record->name);
    winmem_free(record);
}

StyleSheet* StyleSheet_new(LPCSTR name)
{
    StyleSheet* sheet = (StyleSheet*)winmem_allocZeroed(1, sizeof(StyleSheet));
    if (sheet)
        sheet->name = Str_duplicate(name ? name : "");
    return sheet;
}

StyleSheet* StyleSheet_get()
{
    return &g_sheet;
}

void StyleSheet_add(StyleSheet* sheet, StyleRecord* record)
{
    if (!sheet || !record)
        return;
    record->next = nullptr;
    StyleRecord** tail = &sheet->first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = record;
}

StyleRecord* StyleSheet_find(StyleSheet* sheet, LPCSTR name)
{
    if (!sheet || !name)
        return nullptr;
    for (StyleRecord* record = sheet->first; record; record = record->next)
        if (std::strcmp(record->name, name) == 0)
            return record;
    return nullptr;
}

void StyleSheet_clear(StyleSheet* sheet, int freeSheet)
{
    if (!sheet)
        return;
    while (StyleRecord* record = sheet->first) {
        sheet->first = record->next;
        StyleRecord_free(record);
    }
    if (freeSheet && sheet != &g_sheet) {
        winmem_free(sheet->name);
        winmem_free(sheet);
    }
}

void Style_loadFont(LOGFONTA* logFont, LPCSTR name)
{
    if (!logFont)
        return;
    std::memset(logFont, 0, sizeof *logFont);
    char section[96];
    std::snprintf(section, sizeof section, "%s Font", name ? name : "");
    GetPrivateProfileStringA(section, "FaceName", "Courier", logFont->lfFaceName, LF_FACESIZE,
                             Document_settingsFile());
    logFont->lfHeight = readInt(section, "Height", 0);
    logFont->lfWidth = readInt(section, "Width", 0);
    logFont->lfPitchAndFamily = (BYTE)readInt(section, "PitchAndFamily", 0);
    logFont->lfCharSet = (BYTE)readInt(section, "CharSet", 0);
    logFont->lfEscapement = readInt(section, "Escapement", 0);
    logFont->lfWeight = readInt(section, "Weight", 400);
    logFont->lfItalic = (BYTE)readInt(section, "Italic", 0);
    logFont->lfUnderline = (BYTE)readInt(section, "Underline", 0);
    logFont->lfStrikeOut = 0;
    logFont->lfQuality = PROOF_QUALITY;
}

StyleSpacing Style_spacing()
{
    return {readInt("Default Spacing", "Side Margins", 20), readInt("Default Spacing", "Extra Indent", 40)};
}

void StyleSheet_buildDefault()
{
    // Built twice, the sheet would hold every style twice.
    StyleSheet_clear(&g_sheet, 0);
    int16_t side = margin(Style_spacing().sideMargins);
    for (int i = 0; i < STYLE_COUNT; ++i) {
        StyleRecord* record = StyleRecord_new(Style_names[i]);
        if (!record)
            continue;
        record->leftMargin = record->indentStep = record->rightMargin = side;
        record->spaceBefore = record->spaceAfter = builtIns[i].space;
        record->fill = record->flow = builtIns[i].flow;
        StyleSheet_add(&g_sheet, record);
    }
    g_built = TRUE;
    StyleSheet_buildFonts();
}

void StyleSheet_buildFonts()
{
    for (LPCSTR name : Style_names) {
        StyleRecord* record = StyleSheet_find(&g_sheet, name);
        if (!record)
            continue;
        Style_loadFont(&record->logFont, name);
        replaceFont(&record->screenFont, makeFont(record->logFont));
        LOGFONTA underlined = record->logFont;
        underlined.lfUnderline = 1;
        replaceFont(&record->anchorFont, makeFont(underlined));
    }
}

void StyleSheet_free()
{
    if (!g_built)
        return;
    StyleSheet_clear(&g_sheet, 0);
    g_built = FALSE;
    // The binding points into the records just freed.
    g_bound = FALSE;
}

BOOL StyleSheet_isBuilt()
{
    return g_built;
}

BOOL StyleSheet_elementsBound()
{
    return g_bound;
}

void StyleSheet_setElementsBound(BOOL bound)
{
    g_bound = bound;
}

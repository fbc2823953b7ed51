// The style sheet and its fonts.
#include "style.h"
#include "hooks.h"
#include "records.h"
#include "winmem.h"
#include "profile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Keeps the shared default style sheet, a linked list of named records with margins, spacing and
// two fonts, and fills it from built-in values and the settings file. StyleSheet_buildDefault
// empties the list, appends a record per name in this table, then calls StyleSheet_buildFonts,
// which finds the records by name and loads their fonts through Style_loadFont and SectionReader.
// StyleSheet_buildFonts can also run alone to read the fonts again while the records stay in
// place. StyleSheet_free drops the records and resets both state flags.
const LPCSTR Style_names[STYLE_COUNT] = {
    "Normal", "Heading1", "Heading2", "Heading3", "Heading4", "Heading5", "Heading6", "Heading7",
    "Menu", "Dir", "Address", "BlockQuote", "Example", "Preformatted", "Listing",
};

namespace {

// Per built-in style: the break around it and whether its text flows.
struct BuiltIn {
    // Copied to both spaceBefore and spaceAfter.
    uint16_t space;
    // Copied to both fill and flow; 0 for Example, Preformatted and Listing.
    uint16_t flow;
};
// Rows are matched to Style_names by index, so the two tables must keep the same order: the tenth
// row, {1, 1}, belongs to "Dir".
const BuiltIn builtIns[STYLE_COUNT] = {
    {0, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1},
    {2, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 0}, {2, 0}, {2, 0},
};

char defaultName[] = "default";
// Static, with a static name, so neither may be passed to winmem_free; StyleSheet_clear checks for
// this sheet.
StyleSheet g_sheet = {defaultName, nullptr};
BOOL g_built;
BOOL g_bound;

int readInt(LPCSTR section, LPCSTR key, int fallback)
{
    return (int)Profile_getInt(section, key, fallback, Document_settingsFile());
}

int16_t margin(int value)
{
    // Clamped before narrowing: -5 gives 0 and 40000 gives 32767, where a bare cast would turn
    // 40000 into -25536.
    return (int16_t)(value < 0 ? 0 : value > INT16_MAX ? INT16_MAX : value);
}

HFONT makeFont(const LOGFONTA& f)
{
    return CreateFontA(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                       f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                       f.lfQuality, f.lfPitchAndFamily, f.lfFaceName);
}

// The slot owns its font, so the old one is deleted before the new one is stored; a null font just
// empties the slot. No device context may still have the old font selected.
void replaceFont(HFONT* slot, HFONT font)
{
    if (*slot)
        DeleteObject(*slot);
    *slot = font;
}

// One section of the settings file read at once: a font has nine keys, and
// each profile call looks at the file again to see whether it changed. A key the section
// lacks gives its default; a plain value (no quotes, a short text, a
// decimal number) is answered from the copy; anything else is asked of the
// profile functions themselves, so the answers are theirs.
class SectionReader {
public:
    // Keeps the two pointers without copying the strings, so both must outlive the reader.
    SectionReader(LPCSTR section, LPCSTR file) : section_(section), file_(file)
    {
        // Tries buffers of 4096, 16384, 65536, 262144 and 1048576 bytes. A result of size - 2 is
        // how the profile call reports a cut section, so only a smaller one is accepted. If none
        // is large enough, complete_ stays FALSE and every lookup goes to the profile functions.
        for (DWORD size = 4096; size <= (1u << 20); size *= 4) {
            text_.assign(size, '\0');
            DWORD n = Profile_getSection(section, text_.data(), size, file);
            if (n + 2 < size) {
                complete_ = TRUE;
                return;
            }
        }
    }

    DWORD String(LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size)
    {
        const size_t fallbackLength = std::strlen(fallback);
        // A fallback that is too long or ends in a blank is left to the profile function, which
        // has its own way of cutting and trimming it.
        BOOL plainFallback = fallbackLength < size && (fallbackLength == 0 || fallback[fallbackLength - 1] != ' ');
        const char* value = nullptr;
        switch (Find(key, &value)) {
        case ABSENT:
            if (!plainFallback)
                break;
            std::memcpy(buffer, fallback, fallbackLength + 1);
            return (DWORD)fallbackLength;
        case PLAIN:
            // The size includes the ending zero: a buffer of 32 takes a value of at most 31
            // characters from the copy.
            if (std::strlen(value) >= size)
                break;
            std::strcpy(buffer, value);
            return (DWORD)std::strlen(value);
        default:
            break;
        }
        return Profile_getString(section_, key, fallback, buffer, size, file_);
    }

    int Int(LPCSTR key, int fallback)
    {
        const char* value = nullptr;
        switch (Find(key, &value)) {
        case ABSENT:
            return fallback;
        case PLAIN: {
            const char* digits = value + (*value == '-');
            size_t n = std::strlen(digits);
            // Nine digits always fit an int. "-12" and "0" are converted here; "007", "12px" and
            // "0x10" are passed on to the profile function.
            if (n >= 1 && n <= 9 && std::strspn(digits, "0123456789") == n && (digits[0] != '0' || n == 1))
                return std::atoi(value);
            break;
        }
        default:
            break;
        }
        return (int)Profile_getInt(section_, key, fallback, file_);
    }

private:
    // ABSENT means the key is surely not in the section, PLAIN that the copy holds the answer, ASK
    // that the profile functions must decide.
    enum Found { ABSENT, PLAIN, ASK };

    static BOOL blank(char c) { return c == ' ' || c == '\t'; }

    // Whether `name` (not ended by a zero) is `key`, blanks around it aside;
    // names beyond ASCII may fold to a key in ways only the profile
    // functions know, and count as `key`.
    static BOOL sameKey(const char* name, size_t length, LPCSTR key)
    {
        while (length > 0 && blank(*name))
            ++name, --length;
        while (length > 0 && blank(name[length - 1]))
            --length;
        if (std::strlen(key) != length)
            return FALSE;
        for (size_t i = 0; i < length; ++i) {
            unsigned char a = (unsigned char)name[i], b = (unsigned char)key[i];
            // Claiming a match is the cautious answer: Find then returns ASK for such a name
            // instead of passing over it and reporting ABSENT.
            if (a >= 0x80 || b >= 0x80)
                return TRUE;
            if (std::tolower(a) != std::tolower(b))
                return FALSE;
        }
        return TRUE;
    }

    // On PLAIN, value points into text_ and is good only as long as the reader lives; otherwise it
    // is not set.
    Found Find(LPCSTR key, const char** value) const
    {
        if (!complete_)
            return ASK;
        // Entries are zero-terminated strings in a row, and an empty one ends the list. The buffer
        // was filled with zeros, so that end is there even for an empty section.
        for (const char* entry = text_.data(); *entry; entry += std::strlen(entry) + 1) {
            const char* equals = std::strchr(entry, '=');
            const size_t nameLength = equals ? (size_t)(equals - entry) : std::strlen(entry);
            if (!sameKey(entry, nameLength, key))
                continue;
            // The first entry of the name is the one the profile functions
            // read; only a plain one is answered here.
            BOOL foreign = FALSE;
            for (size_t i = 0; i < nameLength; ++i)
                foreign = foreign || (unsigned char)entry[i] >= 0x80;
            // sameKey ignores blanks around the name, so a length difference here means there were
            // some: "Height =12" matches "Height", but 7 is not 6 and the profile function is
            // asked.
            if (!equals || foreign || std::strlen(key) != nameLength)
                return ASK;
            const char* text = equals + 1;
            const size_t length = std::strlen(text);
            // Empty values and those with outer blanks or a leading quote may be trimmed or
            // unquoted by the profile functions, so they are not answered from the raw text.
            if (length == 0 || blank(text[0]) || blank(text[length - 1]) || text[0] == '"' || text[0] == '\'')
                return ASK;
            *value = text;
            return PLAIN;
        }
        return ABSENT;
    }

    LPCSTR section_;
    LPCSTR file_;
    std::vector<char> text_;
    BOOL complete_ = FALSE;
};

} // namespace

// Zeroed memory gives null fonts, no next record and zero margins. Returns null when either
// allocation fails, with nothing left behind; a null name is stored as an empty one.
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

// Does not unlink the record, so it must be taken off its sheet first, as StyleSheet_clear does.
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

// Appends at the end, and the sheet then owns the record. The next pointer is overwritten, so a
// record still linked in a list must not be passed.
void StyleSheet_add(StyleSheet* sheet, StyleRecord* record)
{
    if (!sheet || !record)
        return;
    record->next = nullptr;
    // Pointing at the link rather than at the record makes an empty list no special case.
    StyleRecord** tail = &sheet->first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = record;
}

// Names are compared with case, and the first match wins.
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
        // The head moves on before the record is freed, because its next pointer goes with it.
        sheet->first = record->next;
        StyleRecord_free(record);
    }
    if (freeSheet && sheet != &g_sheet) {
        winmem_free(sheet->name);
        winmem_free(sheet);
    }
}

// The section is the style name plus " Font", such as "Heading1 Font". With no such section the
// font is Courier, weight 400, height 0, which lets Windows choose a default height. Strikeout and
// quality are fixed here and not read from the settings.
void Style_loadFont(LOGFONTA* logFont, LPCSTR name)
{
    if (!logFont)
        return;
    std::memset(logFont, 0, sizeof *logFont);
    char section[96];
    std::snprintf(section, sizeof section, "%s Font", name ? name : "");
    SectionReader keys(section, Document_settingsFile());
    keys.String("FaceName", "Courier", logFont->lfFaceName, LF_FACESIZE);
    logFont->lfHeight = keys.Int("Height", 0);
    logFont->lfWidth = keys.Int("Width", 0);
    logFont->lfPitchAndFamily = (BYTE)keys.Int("PitchAndFamily", 0);
    logFont->lfCharSet = (BYTE)keys.Int("CharSet", 0);
    logFont->lfEscapement = keys.Int("Escapement", 0);
    logFont->lfWeight = keys.Int("Weight", 400);
    logFont->lfItalic = (BYTE)keys.Int("Italic", 0);
    logFont->lfUnderline = (BYTE)keys.Int("Underline", 0);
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
        // A record that cannot be allocated is left out; StyleSheet_buildFonts skips names it does
        // not find.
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
        // The link font differs only in its underline. It is set on a copy, so record->logFont
        // stays as the settings gave it.
        LOGFONTA underlined = record->logFont;
        underlined.lfUnderline = 1;
        replaceFont(&record->anchorFont, makeFont(underlined));
    }
}

void StyleSheet_free()
{
    // Makes a second call, or one before any build, do nothing.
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

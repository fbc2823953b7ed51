// The HTML tables and their lookups.
#include "htmldtd.h"

#include <cstring>

namespace {

// Each attribute list must stay in ascending order, because HtmlDtd_findAttribute searches it by
// halving. The position in the list is the number that lookup returns, so inserting a name also
// renumbers those after it. A and LINK share this list, and a change here reaches both.
const HtmlAttribute anchorAttributes[] = {
    {"CRYPTOPTS"}, {"DN"}, {"HREF"}, {"NAME"}, {"NONCE"}, {"TITLE"}, {"TYPE"}, {"URN"},
};
const HtmlAttribute alignRole[] = {{"ROLE"}};
const HtmlAttribute hrefOnly[] = {{"HREF"}};
const HtmlAttribute compactOnly[] = {{"COMPACT"}};
const HtmlAttribute formAttributes[] = {{"ACTION"}, {"ENCTYPE"}, {"METHOD"}};
const HtmlAttribute alignOnly[] = {{"ALIGN"}};
const HtmlAttribute iconAttributes[] = {{"ALIGN"}, {"VALUE"}};
const HtmlAttribute imgAttributes[] = {{"ALIGN"}, {"ALT"}, {"ISMAP"}, {"SRC"}};
const HtmlAttribute inputAttributes[] = {
    {"ALIGN"}, {"CHECKED"}, {"MAXLENGTH"}, {"NAME"}, {"SIZE"}, {"SRC"}, {"TYPE"}, {"VALUE"},
};
const HtmlAttribute metaAttributes[] = {{"CONTENT"}, {"HTTP-EQUIV"}, {"NAME"}};
const HtmlAttribute nextidAttributes[] = {{"N"}};
const HtmlAttribute olAttributes[] = {{"ALPHA"}, {"ROMAN"}, {"STYLE"}, {"UPPER"}};
const HtmlAttribute optionAttributes[] = {{"SELECTED"}, {"VALUE"}};
const HtmlAttribute selectAttributes[] = {{"MULTIPLE"}, {"NAME"}, {"SIZE"}};
const HtmlAttribute textareaAttributes[] = {{"COLS"}, {"NAME"}, {"ROWS"}};

// Each macro fills two fields of a tag row, the list pointer and its count. WITH must be given the
// array itself: sizeof on a pointer would yield a wrong count.
#define NONE nullptr, 0
#define WITH(list) list, (uint16_t)(sizeof list / sizeof list[0])

// Rows are sorted by name without regard to case, digits before letters, which is why H1 to H6
// stand ahead of HEAD. HtmlDtd_findTag depends on this order and returns the row's index. The
// bound is fixed by HTML_ELEMENTS: with a row too few, the last would be zeroed and its null name
// read by a lookup that gets that far.
const HtmlTag tags[HTML_ELEMENTS] = {
    {"A", WITH(anchorAttributes), HTML_MIXED},
    {"ADDRESS", NONE, HTML_MIXED},
    {"ALIGN", WITH(alignRole), HTML_MIXED},
    {"B", NONE, HTML_INLINE},
    {"BASE", WITH(hrefOnly), HTML_EMPTY},
    {"BLOCKQUOTE", NONE, HTML_MIXED},
    {"BODY", NONE, HTML_MIXED},
    {"BR", NONE, HTML_EMPTY},
    {"CITE", NONE, HTML_MIXED},
    {"CODE", NONE, HTML_MIXED},
    {"DD", NONE, HTML_EMPTY},
    {"DFN", NONE, HTML_MIXED},
    {"DIR", NONE, HTML_MIXED},
    {"DL", WITH(compactOnly), HTML_MIXED},
    {"DT", NONE, HTML_EMPTY},
    {"EM", NONE, HTML_INLINE},
    {"FORM", WITH(formAttributes), HTML_MIXED},
    {"H1", WITH(alignOnly), HTML_MIXED},
    {"H2", WITH(alignOnly), HTML_MIXED},
    {"H3", WITH(alignOnly), HTML_MIXED},
    {"H4", WITH(alignOnly), HTML_MIXED},
    {"H5", WITH(alignOnly), HTML_MIXED},
    {"H6", WITH(alignOnly), HTML_MIXED},
    {"HEAD", NONE, HTML_MIXED},
    {"HR", NONE, HTML_EMPTY},
    {"I", NONE, HTML_INLINE},
    {"ICON", WITH(iconAttributes), HTML_EMPTY},
    {"IMG", WITH(imgAttributes), HTML_EMPTY},
    {"INPUT", WITH(inputAttributes), HTML_EMPTY},
    {"ISINDEX", NONE, HTML_EMPTY},
    {"KBD", NONE, HTML_MIXED},
    {"LI", NONE, HTML_EMPTY},
    {"LINK", WITH(anchorAttributes), HTML_MIXED},
    {"LISTING", NONE, HTML_LITERAL},
    {"MENU", NONE, HTML_MIXED},
    {"META", WITH(metaAttributes), HTML_EMPTY},
    {"NEXTID", WITH(nextidAttributes), HTML_EMPTY},
    {"OL", WITH(olAttributes), HTML_MIXED},
    {"OPTION", WITH(optionAttributes), HTML_EMPTY},
    {"P", WITH(alignOnly), HTML_MIXED},
    {"PLAINTEXT", NONE, HTML_LITERAL},
    {"PRE", NONE, HTML_MIXED},
    {"SAMP", NONE, HTML_MIXED},
    // Scripts and style sheets: their text is not page text.
    {"SCRIPT", NONE, HTML_LITERAL},
    {"SELECT", WITH(selectAttributes), HTML_MIXED},
    {"STRIKE", NONE, HTML_MIXED},
    {"STRONG", NONE, HTML_INLINE},
    {"STYLE", NONE, HTML_LITERAL},
    {"TEXTAREA", WITH(textareaAttributes), HTML_MIXED},
    {"TITLE", NONE, HTML_RCDATA},
    {"TT", NONE, HTML_INLINE},
    {"U", NONE, HTML_INLINE},
    {"UL", NONE, HTML_MIXED},
    {"VAR", NONE, HTML_MIXED},
    {"XMP", NONE, HTML_LITERAL},
};

struct Entity {
    LPCSTR name;
    // Can be longer than one character, as with "1/3" for frac13 or ". . ." for hellip, so a
    // caller must not assume a single byte. The high bytes are Latin-1 codes, such as E9 for
    // eacute.
    LPCSTR text;
};

// Sorted by byte value as strcmp sees it, capitals before small letters: AElig comes before
// Aacute, and Yacute before aacute. Sorting these without regard to case would make
// HtmlDtd_findEntity miss names that are present.
const Entity entities[HTML_ENTITIES] = {
    {"AElig", "\xC6"}, {"Aacute", "\xC1"}, {"Acirc", "\xC2"}, {"Agrave", "\xC0"}, {"Aring", "\xC5"},
    {"Atilde", "\xC3"}, {"Auml", "\xC4"}, {"Ccedil", "\xC7"}, {"ETH", "\xD0"}, {"Eacute", "\xC9"},
    {"Ecirc", "\xCA"}, {"Egrave", "\xC8"}, {"Euml", "\xCB"}, {"Iacute", "\xCD"}, {"Icirc", "\xCE"},
    {"Igrave", "\xCC"}, {"Iuml", "\xCF"}, {"Ntilde", "\xD1"}, {"Oacute", "\xD3"}, {"Ocirc", "\xD4"},
    {"Ograve", "\xD2"}, {"Oslash", "\xD8"}, {"Otilde", "\xD5"}, {"Ouml", "\xD6"}, {"THORN", "\xDE"},
    {"Uacute", "\xDA"}, {"Ucirc", "\xDB"}, {"Ugrave", "\xD9"}, {"Uuml", "\xDC"}, {"Yacute", "\xDD"},
    {"aacute", "\xE1"}, {"acirc", "\xE2"}, {"acute", "\xB4"}, {"aelig", "\xE6"}, {"agrave", "\xE0"},
    {"amp", "&"}, {"apos", "'"}, {"aring", "\xE5"}, {"ast", "*"}, {"atilde", "\xE3"},
    {"auml", "\xE4"}, {"brvbar", "\xA6"}, {"ccedil", "\xE7"}, {"cedil", "\xB8"}, {"cent", "\xA2"},
    {"colon", ":"}, {"comma", ","}, {"commat", "@"}, {"copy", "\xA9"}, {"curren", "\xA4"},
    {"deg", "\xB0"}, {"die", "\xA8"}, {"divide", "\xF7"}, {"dollar", "$"}, {"eacute", "\xE9"},
    {"ecirc", "\xEA"}, {"egrave", "\xE8"}, {"emsp", "  "}, {"ensp", " "}, {"equals", "="},
    {"eth", "\xF0"}, {"euml", "\xEB"}, {"excl", "!"}, {"frac12", "\xBD"}, {"frac13", "1/3"},
    {"frac14", "\xBC"}, {"frac15", "1/5"}, {"frac16", "1/6"}, {"frac18", "1/8"}, {"frac23", "2/3"},
    {"frac25", "2/5"}, {"frac34", "\xBE"}, {"frac35", "3/5"}, {"frac38", "3/8"}, {"frac45", "4/5"},
    {"frac56", "5/6"}, {"frac58", "5/8"}, {"frac78", "7/8"}, {"grave", "`"}, {"gt", ">"},
    {"half", "\xBD"}, {"hellip", ". . ."}, {"hibar", "\xAF"}, {"horbar", "-"}, {"hyphen", "-"},
    {"iacute", "\xED"}, {"icirc", "\xEE"}, {"iexcl", "\xA1"}, {"igrave", "\xEC"}, {"iquest", "\xBF"},
    {"iuml", "\xEF"}, {"laquo", "\xAB"}, {"larr", "<--"}, {"lcub", "{"}, {"ldquo", "\""},
    {"lowbar", "_"}, {"lpar", "("}, {"lsqb", "["}, {"lsquo", "`"}, {"lt", "<"},
    {"macr", "\xAF"}, {"mdash", "--"}, {"micro", "\xB5"}, {"middot", "\xB7"}, {"nbsp", " "},
    {"ndash", "-"}, {"not", "\xAC"}, {"ntilde", "\xF1"}, {"num", "#"}, {"oacute", "\xF3"},
    {"ocirc", "\xF4"}, {"ograve", "\xF2"}, {"ordf", "\xAA"}, {"ordm", "\xBA"}, {"oslash", "\xF8"},
    {"otilde", "\xF5"}, {"ouml", "\xF6"}, {"para", "\xB6"}, {"percnt", "%"}, {"period", "."},
    {"plus", "+"}, {"plusmn", "\xB1"}, {"pound", "\xA3"}, {"quest", "?"}, {"quot", "\""},
    {"raquo", "\xBB"}, {"rarr", "-->"}, {"rcub", "}"}, {"rdquo", "\""}, {"reg", "\xAE"},
    {"ring", "\xB0"}, {"rpar", ")"}, {"rsqb", "]"}, {"rsquo", "'"}, {"sect", "\xA7"},
    {"semi", ";"}, {"shy", ""}, {"sup1", "\xB9"}, {"sup2", "\xB2"}, {"sup3", "\xB3"},
    {"szlig", "\xDF"}, {"thorn", "\xFE"}, {"tilde", "~"}, {"times", "*"}, {"trade", "(TM)"},
    {"uacute", "\xFA"}, {"uarr", "^"}, {"ucirc", "\xFB"}, {"ugrave", "\xF9"}, {"uml", "\xA8"},
    {"uuml", "\xFC"}, {"verbar", "|"}, {"yacute", "\xFD"}, {"yen", "\xA5"}, {"yuml", "\xFF"},
};

// The names as the document type hands them out.
struct EntityNames {
    LPCSTR names[HTML_ENTITIES];
    // Copies the names in table order, so one index serves both arrays: what HtmlDtd_findEntity
    // finds in the names can be passed straight to HtmlDtd_entityText.
    constexpr EntityNames() : names()
    {
        for (int i = 0; i < HTML_ENTITIES; ++i)
            names[i] = entities[i].name;
    }
};
// Being constexpr, the array is filled at compile time and is ready before any start-up code of
// other modules could look up an entity.
constexpr EntityNames entityNames;

// Folds only A to Z and ignores the locale, so the order the tables are sorted in cannot shift
// with the user's settings.
int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int caseBlindCompare(LPCSTR a, LPCSTR b)
{
    for (;; ++a, ++b) {
        // The unsigned casts keep bytes above 7F from turning negative, so they sort after every
        // ASCII name.
        int x = lower((unsigned char)*a), y = lower((unsigned char)*b);
        // Stops at the first difference or when both strings end together. A prefix sorts first:
        // "B" against "BASE" compares 0 with 'a' and gives -97.
        if (x != y || !x)
            return x - y;
    }
}

} // namespace

const HtmlDtd HTML_dtd = {tags, HTML_ELEMENTS, entityNames.names, HTML_ENTITIES};

// Any index out of range, including the -1 of a failed HtmlDtd_findEntity, gives an empty string
// rather than null.
LPCSTR HtmlDtd_entityText(int entity)
{
    return entity >= 0 && entity < HTML_ENTITIES ? entities[entity].text : "";
}

// Binary search that ignores case, so "body" and "BODY" give the same index. The name must be a
// terminated string and not null.
int HtmlDtd_findTag(const HtmlDtd* dtd, LPCSTR name)
{
    int low = 0, high = dtd->tagCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = caseBlindCompare(name, dtd->tags[middle].name);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // Unknown tags end here; the caller has to test for -1 before using the result as an index
    // into the tags.
    return -1;
}

int HtmlDtd_findAttribute(const HtmlTag* tag, LPCSTR name)
{
    // A tag without attributes has count 0, so high starts at -1, the loop is skipped and the null
    // list is never read.
    int low = 0, high = tag->attributeCount - 1;
    while (low <= high) {
        // For "src" in the IMG list of four, middle is 1 (ALT), then 2 (ISMAP), then 3 (SRC), and
        // 3 is returned.
        int middle = (low + high) / 2;
        int order = caseBlindCompare(name, tag->attributes[middle].name);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

int HtmlDtd_findEntity(const HtmlDtd* dtd, LPCSTR name)
{
    int low = 0, high = dtd->entityCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        // Case matters here, unlike for tags and attributes: "Eacute" and "eacute" are different
        // characters, and "EACUTE" is not found at all.
        int order = std::strcmp(name, dtd->entityNames[middle]);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

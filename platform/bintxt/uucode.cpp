/*
 * Turns bytes into UU lines and UU lines back into bytes, working on strings in memory. For
 * encoding, the caller joins BeginLine, any number of EncodeLines results and kTail. For decoding,
 * it passes lines in order to one Decoder, which skips text until a "begin" line, keeps the name
 * found there and appends data until "end". The name is stored as it was sent, so it has to go
 * through SafeName before it becomes a path.
 */
#include "uucode.h"

#include <cstring>

namespace uu {

const char kTail[] = "`\r\nend\r\n";

namespace {

// Keeps the low six bits, so callers can pass shifted values without masking. Zero becomes '`' and
// not a blank, which mailers may strip from a line's end.
inline char Enc(unsigned v)
{
    v &= 63;
    return v ? (char)(v + 32) : '`';
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && Blank(text[a]))
        ++a;
    while (b > a && Blank(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

// Windows reserves these names with an extension too, so only the part before the first dot
// counts, in upper case: "nul.txt" is a device, "com10" is not.
bool IsDevice(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    stem = Trim(stem);
    for (char& c : stem)
        c = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* d : devices)
        if (stem == d)
            return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0'
           && stem[3] <= '9';
}

// Windows drops dots and blanks at the end of a name, so the file would not have the name asked
// for.
void StripEnd(std::string& name)
{
    while (!name.empty() && (name.back() == '.' || Blank(name.back())))
        name.pop_back();
}

} // namespace

void EncodeLines(const unsigned char* p, size_t n, std::string& out)
{
    size_t lines = (n + kLineBytes - 1) / kLineBytes;
    size_t at = out.size();
    // A full line is 1 + 60 + 2 = 63 characters. The 8 spare ones also keep &out[at] valid when n
    // is 0; the last resize cuts off what was not used.
    out.resize(at + lines * 63 + 8);
    char* w = &out[at];
    while (n > 0) {
        size_t take = n < kLineBytes ? n : kLineBytes;
        *w++ = Enc((unsigned)take);
        size_t i = 0;
        for (; i + 3 <= take; i += 3) {
            // Three bytes become four values of six bits: "abc" (97, 98, 99) gives 24, 22, 9 and
            // 35, written as "86)C".
            unsigned a = p[i], b = p[i + 1], c = p[i + 2];
            w[0] = Enc(a >> 2);
            w[1] = Enc((a << 4) | (b >> 4));
            w[2] = Enc((b << 2) | (c >> 6));
            w[3] = Enc(c);
            w += 4;
        }
        // One or two bytes are left: zeros fill the group to four characters, and the length at
        // the line's start tells the decoder what to drop.
        if (i < take) {
            unsigned a = p[i], b = i + 1 < take ? p[i + 1] : 0;
            w[0] = Enc(a >> 2);
            w[1] = Enc((a << 4) | (b >> 4));
            w[2] = Enc(b << 2);
            w[3] = Enc(0);
            w += 4;
        }
        *w++ = '\r';
        *w++ = '\n';
        p += take;
        n -= take;
    }
    out.resize((size_t)(w - out.data()));
}

std::string BeginLine(const std::string& name)
{
    return "begin 644 " + name + "\r\n";
}

std::string SafeName(const std::string& given, size_t room)
{
    std::string name = Trim(given);
    // The directory is cut off before the characters are replaced; the other way round its
    // separators would turn into '_' and stay in the name.
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    for (char& c : name) {
        unsigned char u = (unsigned char)c;
        if (u < 32 || u == 127 || std::strchr("<>:\"/\\|?*", c))
            c = '_';
    }
    name = Trim(name);
    StripEnd(name);
    // ".." and names made of dots and blanks end up here.
    if (name.empty())
        name = "attachment";
    if (IsDevice(name))
        name = "_" + name;
    if (name.size() > room) {
        size_t dot = name.rfind('.');
        // The extension is kept if it has at most 16 characters with its dot. A dot in first place
        // starts no extension.
        std::string ext = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : "";
        if (ext.size() + 1 > room)
            ext.clear();
        if (room == 0)
            return "";
        std::string stem = name.substr(0, name.size() - ext.size());
        stem = stem.substr(0, room - ext.size());
        StripEnd(stem);
        if (stem.empty())
            stem = "a";
        name = stem + ext;
        if (name.size() > room)
            return "";
    }
    return name;
}

// `out` is only appended to, so the caller empties it. More also answers skipped lines, and after
// "end" further lines give Done and are ignored.
Decoder::Result Decoder::Line(const std::string& line, std::string& out)
{
    if (state_ == Finished)
        return Done;
    if (state_ == Seeking) {
        if (line.compare(0, 6, "begin ") != 0)
            return More;
        size_t i = 6;
        while (i < line.size() && Blank(line[i]))
            ++i;
        size_t digits = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '7' && digits < 5) {
            ++i;
            ++digits;
        }
        // A real "begin" line has one to five octal digits and then a blank; other text that
        // starts with the word is passed over.
        if (digits == 0 || i >= line.size() || !Blank(line[i]))
            return More;
        name_ = Trim(line.substr(i));
        state_ = Data;
        return More;
    }
    std::string t = line;
    while (!t.empty() && (Blank(t.back()) || t.back() == '\r'))
        t.pop_back();
    if (t == "end") {
        state_ = Finished;
        return Done;
    }
    // The mail store's end marker before any "end": the data was cut short.
    if (t.compare(0, 5, "<----") == 0)
        return NoEnd;
    if (t.empty())
        return More;
    unsigned char first = (unsigned char)t[0];
    // Both ' ' (32) and '`' (96) stand for zero, hence the mask below: 96 - 32 = 64, and 64 & 63 =
    // 0.
    if (first < 32 || first > 96)
        return BadData;
    size_t length = (first - 32) & 63;
    if (length > kLineBytes)
        return BadData;
    // Characters come in fours: a length of 4 needs (4 + 2) / 3 * 4 = 8. Anything after them is
    // ignored.
    size_t need = (length + 2) / 3 * 4;
    unsigned v[4];
    size_t made = 0;
    // Transports cut trailing blanks: a short line is padded with them.
    for (size_t g = 0; g < need; g += 4) {
        for (size_t k = 0; k < 4; ++k) {
            size_t at = 1 + g + k;
            unsigned char c = at < t.size() ? (unsigned char)t[at] : ' ';
            if (c < 32 || c > 96)
                return BadData;
            v[k] = (c - 32) & 63;
        }
        unsigned char bytes[3] = {(unsigned char)(v[0] << 2 | v[1] >> 4), (unsigned char)(v[1] << 4 | v[2] >> 2),
                                  (unsigned char)(v[2] << 6 | v[3])};
        // `made` stops at the stated length, which drops the filler bytes of the last group.
        for (int k = 0; k < 3 && made < length; ++k, ++made)
            out += (char)bytes[k];
    }
    return More;
}

} // namespace uu

#include "xbmdecode.h"
#include "services.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The part of a name after its last '_', cut at '['.
std::string suffixOf(const char* name)
{
    const char* underscore = std::strrchr(name, '_');
    std::string s = underscore ? underscore + 1 : name;
    size_t bracket = s.find('[');
    if (bracket != std::string::npos)
        s.erase(bracket);
    return s;
}

BYTE reversed(unsigned value)
{
    BYTE b = 0;
    for (int i = 0; i < 8; ++i)
        if (value & (1u << i))
            b |= (BYTE)(0x80 >> i);
    return b;
}

// The declaration a line makes: 0 none, 8 or 16 bits of data, -1 a colour pixmap.
int declaration(const std::string& line, std::string& name)
{
    char word[256];
    char brace = 0;
    if (std::sscanf(line.c_str(), "static char * %255s = %c", word, &brace) == 2 && brace == '{') {
        name = word;
        return -1;
    }
    if (std::sscanf(line.c_str(), "static short %255s = %c", word, &brace) == 2 && brace == '{') {
        name = word;
        return 16;
    }
    if ((std::sscanf(line.c_str(), "static char %255s = %c", word, &brace) == 2 ||
         std::sscanf(line.c_str(), "static unsigned char %255s = %c", word, &brace) == 2) &&
        brace == '{') {
        name = word;
        return 8;
    }
    return 0;
}

// Values from `p` on, each up to the next ',' or '}'; false at a value that
// does not parse or at the end of the text.
struct Values {
    const char* p;
    bool next(unsigned& value)
    {
        if (!*p)
            return false;
        const char* end = p + std::strcspn(p, ",}");
        std::string item(p, end - p);
        p = *end ? end + 1 : end;
        return std::sscanf(item.c_str(), " 0x%x", &value) == 1;
    }
};

bool readData(const char* start, int bitsPerValue, XbmPicture& out)
{
    const uint32_t rowBytes = ((uint32_t)out.width + 7) / 8;
    const uint32_t padding = (4 - rowBytes % 4) % 4;
    const uint64_t size = (uint64_t)out.height * (rowBytes + padding);
    out.bits = (BYTE*)winmem_allocZeroed((uint32_t)size, 1);
    if (!out.bits)
        return false;
    Status_setText("Decoding XBM Image...");
    Values values{start};
    for (int y = 0; y < out.height; ++y) {
        // The file's first row is the array's last.
        BYTE* row = out.bits + (uint64_t)(out.height - 1 - y) * (rowBytes + padding);
        uint32_t x = 0;
        while (x < rowBytes) {
            unsigned value;
            if (!values.next(value))
                return false;
            row[x++] = reversed(value & 0xFF);
            // A 16-bit word is two bytes, low first; a row's odd last byte is dropped.
            if (bitsPerValue == 16 && x < rowBytes)
                row[x++] = reversed((value >> 8) & 0xFF);
        }
    }
    out.bitsSize = (uint32_t)size;
    return true;
}

} // namespace

bool Xbm_parse(const char* text, XbmPicture& out)
{
    out = XbmPicture{};
    if (!text)
        return false;
    int width = 0, height = 0;
    bool mono = false;
    const char* p = text;
    while (*p) {
        // Lines of at most 80 bytes; a longer one goes on as the next.
        size_t length = std::strcspn(p, "\n");
        if (length > 80)
            length = 80;
        std::string line(p, length);
        const char* after = p + length;
        p = *after == '\n' ? after + 1 : after;

        char name[256];
        int value;
        if (std::sscanf(line.c_str(), "#define %255s %d", name, &value) == 2) {
            std::string key = suffixOf(name);
            if (key == "width")
                width = value;
            else if (key == "height")
                height = value;
            continue;
        }
        std::string declared;
        int kind = declaration(line, declared);
        if (kind == -1) {
            if (suffixOf(declared.c_str()) != "mono")
                return false;
            mono = true;
            continue;
        }
        if (kind == 0)
            continue;
        if (mono || width < 1 || height < 1 || width > XBM_MAX_SIDE || height > XBM_MAX_SIDE)
            return false;
        out.width = width;
        out.height = height;
        // The values begin after the declaration's brace.
        const char* brace = std::strchr(line.c_str(), '{');
        const char* start = brace ? after - (line.size() - (brace - line.c_str()) - 1) : p;
        if (readData(start, kind, out))
            return true;
        winmem_free(out.bits);
        out = XbmPicture{};
        return false;
    }
    return false;
}

// Display lines over a text chain, and the mail client's small string and
// memory helpers.
#include "mailapi.h"

#include <cstring>

namespace {

int Columns(char c)
{
    return c == '\t' ? 8 : 1;
}

char* BlockEnd(MAILTEXTNODE* node)
{
    return node->data + node->used;
}

// One display line forward from *pos. False when the walk reached the end
// of the last block (nothing more to take).
bool StepForward(char** pos, MAILTEXTNODE** node, int width, long* taken)
{
    char* p = *pos;
    MAILTEXTNODE* n = *node;
    char* breakAfter = nullptr;
    int col = 0;
    for (;;) {
        if (p >= BlockEnd(n) || *p == '\0') {
            // The end of a block's text ends the line.
            if (!n->next) {
                *pos = p;
                return false;
            }
            n = n->next;
            p = n->data;
            break;
        }
        char c = *p++;
        ++*taken;
        if (c == '\n') {
            if (p >= BlockEnd(n) && n->next) {
                n = n->next;
                p = n->data;
            }
            break;
        }
        col += Columns(c);
        if (c == ' ' || c == '\t')
            breakAfter = p;
        if (col >= width) {
            if (breakAfter) {
                *taken -= (long)(p - breakAfter);
                p = breakAfter;
            } else if (p - 1 > *pos || n != *node) {
                // The character that reached the width starts the next line
                // (unless it is the only one: a line takes at least one).
                --p;
                --*taken;
            }
            break;
        }
    }
    *pos = p;
    *node = n;
    return true;
}

long Backward(char** pos, MAILTEXTNODE** node, int lines, int width)
{
    char* p = *pos;
    MAILTEXTNODE* n = *node;
    long passed = 0;
    while (lines > 0) {
        if (p <= n->data) {
            if (!n->prev)
                break;
            n = n->prev;
            p = BlockEnd(n);
        }
        if (p > n->data && p[-1] == '\n') {
            --p;
            ++passed;
        }
        char* end = p;
        while (p > n->data && p[-1] != '\n') {
            --p;
            ++passed;
        }
        long columns = 0;
        for (char* q = p; q < end; ++q)
            columns += Columns(*q);
        int spans = (int)((columns - 1) / width + 1);
        if (columns == 0)
            spans = 1;
        if (spans > lines) {
            long moved = 0;
            for (int i = 0; i < spans - lines; ++i)
                if (!StepForward(&p, &n, width, &moved))
                    break;
            passed -= moved;
        }
        lines -= spans;
    }
    *pos = p;
    *node = n;
    return passed;
}

} // namespace

extern "C" {

long WINAPI TextStepLines(char** position, int lines, MAILTEXTNODE** node, int width)
{
    if (!position || !*position || !node || !*node || width < 1)
        return 0;
    if (lines < 0)
        return Backward(position, node, -lines, width);
    long taken = 0;
    for (int i = 0; i < lines; ++i) {
        if (!StepForward(position, node, width, &taken)) {
            // At the end of the text the walk ends at the start of its last display line.
            taken -= Backward(position, node, 1, width);
            break;
        }
    }
    return taken;
}

int WINAPI TextLineLength(const char* position)
{
    if (!position)
        return 0;
    int n = 0;
    while (n < 32766 && position[n] && position[n] != '\r' && position[n] != '\n')
        ++n;
    return n;
}

void WINAPI TrimTrailingBlanks(char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
}

int WINAPI CountChar(const char* text, char c)
{
    if (!text)
        return -1;
    int n = 0;
    for (; *text; ++text)
        n += *text == c;
    return n;
}

void* WINAPI FarAllocZero(DWORD size)
{
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1);
}

void WINAPI FarFree(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

} // extern "C"

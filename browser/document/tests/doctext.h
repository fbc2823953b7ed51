// The text a document's elements hold, a line break as '\n': what a reader
// of the page sees, without its styles.
#pragma once
#include "document.h"

#include <string>

inline std::string DocumentText(const CWinvindeDoc* doc)
{
    std::string text;
    for (const CHyperTextObj* e = doc ? doc->firstElement : nullptr; e; e = e->next) {
        if (e->lineBreak)
            text += '\n';
        if (e->text)
            text += (LPCSTR)*e->text;
    }
    return text;
}

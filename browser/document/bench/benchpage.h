// The page the document benchmarks work on: sections of a heading, a
// paragraph with bold, italic, a link and an entity, a bullet list with a
// fragment link, a PRE block and a numbered list, to at least `size` bytes.
#pragma once
#include <cstddef>
#include <string>

inline std::string Bench_htmlPage(size_t size)
{
    std::string page = "<HTML><HEAD><TITLE>Bench</TITLE></HEAD><BODY>\n";
    for (int n = 0; page.size() < size; ++n) {
        page += "<H2>Section " + std::to_string(n) + "</H2>\n<P>Some text with <B>bold</B> and <I>italic</I> words, "
                "a <A HREF=\"page" + std::to_string(n) + ".html\">link</A> and &amp; an entity.\n"
                "<UL><LI>first item<LI>second <A HREF=\"#s" + std::to_string(n) + "\">item</A><LI>third</UL>\n"
                "<PRE>  preformatted   text\n  line two &lt;x&gt;\n</PRE>\n"
                "<OL><LI>one<LI>two</OL><P>Closing paragraph of the section.\n";
    }
    return page + "</BODY></HTML>\n";
}

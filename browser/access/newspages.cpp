// The news pages: group lists, a group's articles (plain or threaded), the
// article page, and the article collected or quoted as text.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "news.h"
#include "loadstate.h"
#include "net.h"
#include "services.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The line that ends a multi-line reply: a dot followed by a carriage return, a line feed or the
// end of the string. A line such as "..x" or ".x" is text and does not match, so callers test this
// before they strip a leading dot.
bool isTerminator(const char* line)
{
    return line[0] == '.' && (unsigned char)line[1] < ' ';
}

// Strips the whole run of trailing carriage returns and line feeds in place, so header values and
// list fields can be put into markup without a break in the middle.
void chopLineEnd(char* line)
{
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = '\0';
}

// Without one trailing carriage return or line feed.
std::string withoutLineEnd(const char* line)
{
    size_t n = std::strlen(line);
    if (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    return std::string(line, n);
}

// Keeps angle brackets in header text from being read as tags once the text stands in a page.
// "Some Name <a@b>" with '(' and ')' becomes "Some Name (a@b)". The length never changes, so this
// works in place.
void replaceBrackets(std::string& text, char open, char close)
{
    for (char& c : text) {
        if (c == '<')
            c = open;
        else if (c == '>')
            c = close;
    }
}

// Splits at the first colon only, so a value such as "12:30" keeps its own colons. The blank after
// the header name stays in the result; callers that mind it pass the result through trimmed(). A
// line without a colon gives an empty string.
std::string afterColon(const char* line)
{
    const char* colon = std::strchr(line, ':');
    return colon ? std::string(colon + 1) : std::string();
}

std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    // Cannot fail here: the search above already found at least one character that is not blank.
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// A message id for a link: without its angle brackets.
std::string linkId(LPCSTR id)
{
    std::string text = id ? id : "";
    // "<a@b>" becomes "a@b". The last character is dropped on the strength of the opening bracket
    // alone; a lone "<" gives an empty id, and an id without an opening bracket passes unchanged.
    if (!text.empty() && text[0] == '<')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    return text;
}

bool startsCaseBlind(LPCSTR text, LPCSTR prefix)
{
    return Str_caseCompareN(text, prefix, (int)std::strlen(prefix)) == 0;
}

// A complete page with its own closing tags; the callers return right after it and send no further
// command.
void writeNoArticles(LPCSTR group)
{
    News_write("<html>\r\n <head>\r\n  <title>No articles in this group.</title>\r\n </head>\r\n <body>\r\n");
    News_write("  <h1 align=center>No articles in this group.</h1>\r\n");
    News_write("  <p> The news server does not hold any articles for the newsgroup: ");
    News_write(group);
    News_write("\r\n  </p> </body>\r\n</html>");
}

// The group's count, first and last number from the GROUP reply.
void groupRange(uint32_t& low, uint32_t& high)
{
    unsigned long code = 0, count = 0, a = 0, b = 0;
    low = high = 0;
    // A reply "211 104 10011 10125 some.group" gives low 10011 and high 10125. With fewer than
    // four numbers both stay 0, and the callers take a high of 0 to mean a group without articles.
    // The reply must still be the one to the GROUP command, so this has to run before the next
    // command is sent.
    if (std::sscanf(newsState.reply, "%lu %lu %lu %lu", &code, &count, &a, &b) == 4) {
        low = (uint32_t)a;
        high = (uint32_t)b;
    }
}

// A text that grows up to NEWS_TEXT_LIMIT - 1 characters.
struct Text {
    std::string data;
    bool fits(size_t more) const { return data.size() + more < NEWS_TEXT_LIMIT; }
    // A piece that does not fit is dropped whole, never cut. Later, shorter pieces can still be
    // added, so the text may have gaps near the limit.
    void add(const std::string& more)
    {
        if (fits(more.size()))
            data += more;
    }
};

// The result comes from winmem_alloc and belongs to the caller. The copy includes the closing NUL;
// when the allocation fails the result is null, which callers of News_readArticle also see when
// the connection ends.
char* newString(const std::string& text)
{
    char* copy = (char*)winmem_alloc((uint32_t)text.size() + 1);
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

std::string News_progressText(uint32_t done, uint32_t total)
{
    char text[96];
    // The product is formed in 64 bits, because a 32-bit one would overflow once done passes about
    // 42 million. 5 of 20 gives 25; a total of 0 must not reach the division.
    long percent = total ? (long)((uint64_t)done * 100 / total) : 0;
    std::snprintf(text, sizeof text, "Retrieving newsgroup articles (%lu/%lu) %ld%%", (unsigned long)done,
                  (unsigned long)total, percent);
    return text;
}

std::string News_mailAddress(LPCSTR from)
{
    std::string value = from ? from : "";
    // The two usual forms: "Some Name <a@b>" is settled here and gives "a@b", while "a@b (Some
    // Name)" has no angle bracket and is cut at the blank below. An opening bracket without a
    // closing one also falls through to the second form.
    size_t open = value.find('<');
    if (open != std::string::npos) {
        size_t close = value.find('>', open + 1);
        if (close != std::string::npos)
            return trimmed(value.substr(open + 1, close - open - 1));
    }
    value = trimmed(value);
    size_t end = value.find_first_of(" \t(");
    return end == std::string::npos ? value : value.substr(0, end);
}

int News_readLine(char* line, int progress)
{
    int length = 0;
    // One place is kept for the NUL. A longer line is returned in pieces: the next call goes on
    // where this one stopped, and only the last piece ends in a line feed.
    while (length < NEWS_LINE_SIZE - 1) {
        int c = Net_getCharacter(progress);
        // The characters read so far stay in the buffer, terminated, but the caller is told only
        // that the connection ended.
        if (c == -1) {
            line[length] = '\0';
            return -1;
        }
        line[length++] = (char)c;
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return length;
}

// Completes a link whose "<a href=" the caller has already written. The text goes out unchanged,
// so a caller with angle brackets in it replaces them first.
void News_writeAnchor(LPCSTR text, LPCSTR reference)
{
    std::string href = "news:";
    // The address is not quoted in the markup, so it must end before anything that would break it:
    // a '>', a comma, a blank or a control character. Reading through unsigned char keeps
    // characters above 127 from comparing as negative and ending the address early.
    for (const unsigned char* p = (const unsigned char*)reference; p && *p && *p != '>' && *p != ',' && *p >= '!'; ++p)
        href += (char)*p;
    News_write(href.c_str());
    News_write("> ");
    News_write(text);
    News_write("</a>");
}

void News_writeAnchors(LPCSTR text)
{
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    while (*p) {
        if (*p < '!') {
            ++p;
            continue;
        }
        std::string reference;
        while (*p && *p != ' ' && *p != ',')
            reference += (char)*p++;
        // The separator joins the visible text, while News_writeAnchor stops the address before
        // it. "comp.a,comp.b" gives one link shown as "comp.a," that leads to news:comp.a, and a
        // second one for comp.b.
        if (*p)
            reference += (char)*p++;
        News_write("<a href=");
        News_writeAnchor(reference.c_str(), reference.c_str());
    }
}

void News_readList(LPCSTR patternText)
{
    NewsServerState& s = newsState;
    std::string pattern = patternText ? patternText : "";
    // Only the part before the first '*' is used, and it is matched as a prefix: "comp.*" becomes
    // "comp.". A pattern that starts with '*' becomes empty and lists all groups.
    size_t star = pattern.find('*');
    if (star != std::string::npos)
        pattern.resize(star);
    if (!pattern.empty()) {
        News_write("<html>\r\n <head>\r\n  <title>Newsgroups matching: ");
        News_write(pattern.c_str());
        News_write("*");
        News_write("</title>\r\n </head>\r\n <body>\r\n  <h1>");
        News_write("Newsgroups matching: ");
        News_write(pattern.c_str());
        News_write("</h1>\r\n");
    } else {
        News_write("<html>\r\n <head>\r\n  <title>All Newsgroups");
        News_write("</title>\r\n </head>\r\n <body>\r\n  <h1>");
        News_write("All Newsgroups</h1>\r\n");
    }
    News_write("  <hr>\r\n");
    // The option decides both the list markup and how each reply line is parsed: a name with a
    // description, or a name with two numbers and a flag. It is read once so that the two cannot
    // disagree within a page.
    bool option = News_extendedOption() != 0;
    News_write(option ? "  <dl>\r\n" : "  <ul>\r\n");

    int groups = 0;
    char line[NEWS_LINE_SIZE];
    for (;;) {
        int n = News_readLine(line, 0);
        if (n < 0) {
            News_connectionLost();
            return;
        }
        if (isTerminator(line))
            break;
        // Taken once per line, so that closing the socket here and writing the truncation note
        // below go together even if the flag changes while messages are pumped. The line already
        // in the buffer is still shown; nothing more is read after the socket is closed.
        bool cancelled = cancelRequested != 0;
        if (cancelled)
            News_closeSocket();
        chopLineEnd(line);
        bool shown = false;
        if (option) {
            char* end = line + std::strcspn(line, " \t");
            std::string group(line, (size_t)(end - line));
            std::string text = trimmed(end);
            // A reply to XGTITLE was already filtered by the server, so the prefix is not tested
            // again; the other replies are filtered here.
            if (s.sentXgtitle || pattern.empty() || startsCaseBlind(group.c_str(), pattern.c_str())) {
                replaceBrackets(text, '(', ')');
                std::string item = "  <dt> <a href=news:" + group + ">" + group + "</a>\r\n  <dd> " + text + "\r\n";
                News_write(item.c_str());
                shown = true;
            }
        } else {
            char group[NEWS_LINE_SIZE];
            unsigned long lastNumber = 0, firstNumber = 0;
            char flag = 0;
            // All four fields must be present or the line is skipped. The width 511 matches the
            // buffer with its NUL, and the blank before %c skips the space in front of the flag.
            if (std::sscanf(line, "%511s %lu %lu %c", group, &lastNumber, &firstNumber, &flag) == 4 &&
                (pattern.empty() || startsCaseBlind(group, pattern.c_str()))) {
                unsigned long count = firstNumber < lastNumber ? lastNumber - firstNumber : 0;
                char text[NEWS_LINE_SIZE + 32];
                std::snprintf(text, sizeof text, "%s (%lu articles)", group, count);
                News_write("<li> <a href=");
                News_writeAnchor(text, group);
                if (flag == 'm' || flag == 'M')
                    News_write(" (Moderated)");
                News_write("\r\n");
                shown = true;
            }
        }
        // Only groups that passed the filter are counted, so the status shows how many are on the
        // page and not how many lines were read.
        if (shown) {
            char status[64];
            std::snprintf(status, sizeof status, "Read %d newsgroups...", ++groups);
            Status_setText(status);
        }
        News_pumpMessages();
        if (cancelled) {
            News_write("\r\n<hr><h1>Transfer cancelled - truncated listing</h1><hr>\r\n");
            return;
        }
    }
}

// Clamps the wanted range to what the group holds, cuts it if it is long, writes the page head
// with its link to earlier articles, then fetches the headers of each article for one list item. A
// last of 0 means up to the newest article. The GROUP reply must be in newsState.reply on entry.
void News_readGroupHeads(LPCSTR group, uint32_t first, uint32_t last)
{
    uint32_t low, high;
    groupRange(low, high);
    if (high == 0) {
        writeNoArticles(group);
        return;
    }
    if (first < low)
        first = low;
    // With low 100 and high 180, a request for 0 to 0 becomes 100 to 180. A range wholly outside
    // the group ends up with first above last and gets the page below.
    if (last == 0 || last > high)
        last = high;
    char text[NEWS_LINE_SIZE * 2 + 128];
    if (first > last) {
        News_write("<html>\r\n <head>\r\n  <title>No articles in this range</title>\r\n </head>\r\n <body>\r\n");
        News_write("  <h1 align=center>No articles in this range</h1>\r\n");
        News_write("  <p> The news server does not hold any articles for the newsgroup: ");
        News_write(group);
        std::snprintf(text, sizeof text, "\r\n in the range %lu - %lu\n  </p>", (unsigned long)first,
                      (unsigned long)last);
        News_write(text);
        News_write("\r\n </body>\r\n</html>");
        return;
    }
    // Counted in 64 bits because the length of a full 32-bit range would wrap to 0. 100 to 180 is
    // 81 articles, more than 40, so first becomes 161 and the newest 20 are shown; a range of
    // exactly 40 is left alone.
    if ((uint64_t)last - first + 1 > NEWS_SHOWN_MOST)
        first = last - (NEWS_SHOWN_CUT - 1);

    std::string head = "<html>\r\n <head>\r\n  <title>Newsgroup " + std::string(group) + ",  Articles " +
                       std::to_string(first) + "-" + std::to_string(last) + "</title>\r\n </head>\r\n <body>\r\n";
    News_write(head.c_str());
    News_write(first == low && last == high ? "\r\n<h1 align=center>All available articles in "
                                            : "\r\n<h1 align=center>Articles in ");
    News_write(group);
    News_write("</h1>\n");
    if (first > low) {
        // With low 100 and first 161 the distance is 61, so the link covers 141 to 160. With 40 or
        // fewer articles left it covers them all from low, a range short enough not to be cut when
        // it is requested.
        uint32_t start = first - low > NEWS_SHOWN_MOST ? first - NEWS_SHOWN_CUT : low;
        std::string earlier = "<p align=right><a href=\"" + std::string(group) + "/" + std::to_string(start) + "-" +
                              std::to_string(first - 1) + "\">";
        News_write(earlier.c_str());
        News_write("Earlier articles...</a><br>\r\n");
    } else {
        News_write("<p align=right>");
    }
    News_write(" <a href=newspost:");
    News_write(group);
    News_write(">Post to newsgroup</a></p> </body>\r\n</html>\r\n");
    News_write("<HR>\r\n");
    News_write("  <ul>\r\n");

    std::string sender, subject;
    char line[NEWS_LINE_SIZE];
    // There is no end condition here: the loop leaves at n == last, after that article is handled,
    // so a last at the top of the 32-bit range cannot wrap into an endless loop.
    for (uint32_t n = first;; ++n) {
        Status_setText(News_progressText(n - first, last - first).c_str());
        char command[64];
        // One request is kept ahead, so the server can work on the next article while this one is
        // read. For 5 to 8, the first round sends HEAD 5 and 6, the next two send 7 and 8, and the
        // last sends nothing and only reads. Replies arrive in the order of the requests, so each
        // round must read exactly one in full.
        if (n == first && first == last)
            std::snprintf(command, sizeof command, "HEAD %lu\r\n", (unsigned long)n);
        else if (n == first)
            std::snprintf(command, sizeof command, "HEAD %lu\r\nHEAD %lu\r\n", (unsigned long)n,
                          (unsigned long)n + 1);
        else if (n != last)
            std::snprintf(command, sizeof command, "HEAD %lu\r\n", (unsigned long)n + 1);
        else
            command[0] = '\0';
        int code = News_response(command[0] ? command : nullptr);
        if (code < 0) {
            News_connectionLost();
            return;
        }
        bool cancelled = false;
        // Any other code, for example for an article that has been cancelled or has expired,
        // brings no header lines; the number is passed over without a list item.
        if (code == 221) {
            std::string id;
            for (;;) {
                if (News_readLine(line, 0) < 0) {
                    News_connectionLost();
                    return;
                }
                if (isTerminator(line))
                    break;
                chopLineEnd(line);
                char c = line[0];
                if ((c == 'F' || c == 'f') && News_headerIs(line, "FROM:")) {
                    sender = line + 5;
                } else if ((c == 'M' || c == 'm') && News_headerIs(line, "MESSAGE-ID:")) {
                    std::string value = afterColon(line);
                    size_t end = value.find_last_not_of(" \t");
                    value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
                    id = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
                } else if ((c == 'S' || c == 's') && News_headerIs(line, "SUBJECT:")) {
                    // Skips the eight characters of "Subject:" and the blank after it; a shorter
                    // line would put the pointer past its end, hence the length test.
                    subject = std::strlen(line) >= 9 ? line + 9 : "";
                }
                News_pumpMessages();
            }
            std::string item = "\"" + subject + "\" - " + sender + "\r\n";
            News_write("   <li> ");
            if (!id.empty()) {
                replaceBrackets(item, '(', ')');
                News_write("<a href=");
                News_writeAnchor(item.c_str(), id.c_str());
            } else {
                News_write(item.c_str());
            }
            // The reply to the HEAD sent ahead may still be on its way, so the connection cannot
            // serve another command. The list and the page are still closed below.
            if (cancelRequested) {
                News_connectionLost();
                cancelled = true;
            }
        }
        News_pumpMessages();
        if (cancelled || n == last)
            break;
    }

    News_write("  </ul>\r\n  <p><hr>\r\n");
    if (last < high) {
        News_write("\r\n<p align=right>");
        News_write("<a href=");
        std::string address = "news:" + std::string(group);
        // For last 140 and high 180 the link covers 141 to 160; an end above high is clamped when
        // the range is read. For last 160 the next twenty end exactly at 180 and the plain group
        // is linked: without a range, a group of more than 40 is cut to those same twenty. The
        // sums are 64-bit so that they cannot wrap.
        if ((uint64_t)last + NEWS_SHOWN_CUT != high)
            address += "/" + std::to_string(last + 1) + "-" + std::to_string((uint64_t)last + NEWS_SHOWN_CUT);
        News_write(address.c_str());
        News_write("> Later articles...</a><br>\r\n");
    }
    News_write(" </body>\r\n</html>\r\n");
}

// Fetches the overview of the whole group in one command, builds the threads from it, writes them,
// and keeps them in newsState.groupThreads for the links between articles. The range is not cut
// here. As in News_readGroupHeads, the GROUP reply is read before XOVER replaces it.
void News_readGroupOverview(LPCSTR group)
{
    NewsServerState& s = newsState;
    uint32_t low, high;
    groupRange(low, high);
    if (high == 0) {
        writeNoArticles(group);
        return;
    }
    std::string head = "<html>\r\n <head>\r\n  <title>Newsgroup " + std::string(group) +
                       "\r\n </head>\r\n <body>\r\n";
    News_write(head.c_str());
    News_write("<h1 align=center>Articles in ");
    News_write(group);
    News_write("</h1>\n");
    News_write("<p align=right><a href=newspost:");
    News_write(group);
    News_write(">Post to newsgroup</a></p>\r\n");
    News_write("<HR>\r\n");

    char command[64];
    std::snprintf(command, sizeof command, "XOVER %lu-%lu\r\n", (unsigned long)low, (unsigned long)high);
    int code = News_response(command);
    if (code < 0) {
        News_connectionLost();
        return;
    }
    ArticleNode* forest = nullptr;
    // With any other code no lines follow and the forest stays empty; the page is still finished,
    // and an empty entry is kept for the group.
    if (code == 224) {
        ThreadIndex* index = ThreadIndex_new();
        char line[NEWS_LINE_SIZE];
        for (uint32_t lines = 0;; ++lines) {
            int n = News_readLine(line, 0);
            // A cancel is ignored once the line with the dot is in, since the reply is then
            // complete. Otherwise the index and the partial forest are both released, and the
            // return comes before groupThreads is touched, so threads kept from an earlier load
            // remain.
            if (n < 0 || (line[0] != '.' && cancelRequested)) {
                ThreadIndex_free(index);
                Thread_freeForest(forest);
                News_connectionLost();
                return;
            }
            // An overview line begins with the article number, so a leading dot can only be the
            // end of the reply.
            if (line[0] == '.')
                break;
            Status_setText(News_progressText(lines, high - low).c_str());
            chopLineEnd(line);
            // A line that yields no node is skipped. The index serves the inserting only and is
            // freed as soon as the reply ends, while the nodes live on in the forest.
            if (ArticleNode* node = Thread_parseOverviewLine(line))
                Thread_insert(&forest, node, index);
            News_pumpMessages();
        }
        ThreadIndex_free(index);
    }
    Status_setText("Sorting Threads...");
    Thread_sortTopLevel(&forest);
    Status_setText("Sorting Threads... done.");
    // Has to come before the forest is handed over below, where it is freed if no entry can be
    // allocated.
    News_writeThreads(forest, true);
    News_write("  </ul>\r\n  <p><hr>\r\n</body>\r\n</html>\r\n");

    // A group has one entry at most, compared without regard to case. The loop must stop after the
    // erase, which invalidates the iterator.
    for (auto at = s.groupThreads.begin(); at != s.groupThreads.end(); ++at)
        if (Str_caseCompare((*at)->group(), group) == 0) {
            delete *at;
            s.groupThreads.erase(at);
            break;
        }
    // The forest passes to the new entry. If the allocation fails, nothing holds it and it is
    // freed here; the page is already written, and only the thread links of its articles are lost.
    GroupThreads* threads = new (std::nothrow) GroupThreads(group, forest);
    if (threads)
        s.groupThreads.push_back(threads);
    else
        Thread_freeForest(forest);
}

namespace {

// Writes one level of siblings as a list and calls itself for the replies of each, so the nesting
// of the lists follows the thread. Subjects are shown on the first level only, since the recursive
// call passes false.
void writeChain(ArticleNode* first, bool subjects)
{
    News_write("<ul>\r\n");
    for (ArticleNode* node = first; node; node = node->next) {
        // Addresses in angle brackets would be taken for markup and lost.
        std::string text;
        if (subjects)
            text += std::string(node->subject ? node->subject : "") + " - ";
        text += node->sender ? node->sender : "";
        replaceBrackets(text, '(', ')');
        std::string item = " <li> <a href=news:" + linkId(node->messageId) + ">" + text + "</a>\r\n";
        News_write(item.c_str());
        if (node->replies)
            writeChain(node->replies, false);
    }
    News_write("</ul>\r\n");
}

} // namespace

void News_writeThreads(ArticleNode* first, bool subjects)
{
    // Nothing is written for an empty forest, not even an empty list.
    if (cancelRequested || !first)
        return;
    Status_setText("Creating threads...");
    writeChain(first, subjects);
    News_pumpMessages();
}

// Walks a thread in reading order: the first reply if there is one, else the next sibling, else
// the next sibling of the nearest ancestor that has one. For A with replies B and C, where B has
// reply D, the order is A, B, D, C.
ArticleNode* News_nextInThread(ArticleNode* node)
{
    if (!node)
        return nullptr;
    if (node->replies)
        return node->replies;
    // A top-level article without replies is a thread of its own, so its next sibling must not be
    // offered as part of the same thread.
    if (!node->parent)
        return nullptr;
    for (ArticleNode* at = node; at; at = at->parent)
        if (at->next)
            return at->next;
    return nullptr;
}

// Reads one article in two passes, headers up to the blank line and then the body, and treats each
// by mode: a page to the stream, the full text collected, or a quote for a follow-up. In source
// mode the header pass is skipped and the headers go through the body loop like any other line.
// The node supplies the thread links and may be null.
char* News_readArticle(int mode, ArticleNode* node)
{
    NewsServerState& s = newsState;
    Status_setText("Retrieving header information...");
    Text result;
    std::string title, address = "  <address>", newsgroups, references;
    bool raw = false, ended = false;
    char line[NEWS_LINE_SIZE];

    if (!s.sourceMode) {
        for (;;) {
            if (News_readLine(line, 0) < 0) {
                News_connectionLost();
                return nullptr;
            }
            if (line[0] == '\n' || line[0] == '\r' || line[0] == '\0') {
                if (mode == NEWS_COLLECT)
                    result.add("\r\n");
                break;
            }
            // The article ended without a body. The flag keeps the body loop from waiting for
            // lines that will not come.
            if (isTerminator(line)) {
                ended = true;
                break;
            }
            if (mode == NEWS_COLLECT) {
                result.add(withoutLineEnd(line) + "\r\n");
            } else if (mode == NEWS_QUOTE) {
                if (News_headerIs(line, "FROM:")) {
                    chopLineEnd(line);
                    // Of the headers a quote keeps only the sender, as the line " Some Name
                    // writes:" above the quoted text; clearing first means that a repeated From
                    // replaces the earlier one.
                    result.data.clear();
                    result.add(afterColon(line) + " writes:\r\n");
                }
            } else {
                chopLineEnd(line);
                if (News_headerIs(line, "SUBJECT:")) {
                    if (title.size() < NEWS_LINE_SIZE)
                        title += line + 8;
                } else if (News_headerIs(line, "FROM:")) {
                    const char* value = line + 5;
                    while (*value && (unsigned char)*value <= ' ')
                        ++value;
                    std::string shown = value;
                    // The visible text and the mailto address come from the same value, but the
                    // address is taken from the untouched one: News_mailAddress needs the angle
                    // brackets that are replaced in the copy.
                    replaceBrackets(shown, '(', ')');
                    if (address.size() < NEWS_TEXT_LIMIT)
                        address += "<a href=\"mailto:" + News_mailAddress(value) + "\">" + shown + "</a><br>\r\n";
                } else if (News_headerIs(line, "DATE:") || News_headerIs(line, "ORGANIZATION:")) {
                    std::string value = afterColon(line);
                    replaceBrackets(value, '(', ')');
                    if (address.size() < NEWS_TEXT_LIMIT)
                        address += value + "<br>\r\n";
                } else if (News_headerIs(line, "CONTENT-TYPE:")) {
                    // An HTML article brings its own markup, so the frame with title, links and
                    // header list is left out and the body goes to the stream as it is.
                    if (std::strstr(line, "text/html"))
                        raw = true;
                } else if (News_headerIs(line, "NEWSGROUPS:")) {
                    newsgroups = trimmed(afterColon(line));
                } else if (News_headerIs(line, "REFERENCES:")) {
                    references = trimmed(afterColon(line));
                }
            }
            News_pumpMessages();
        }
    }

    if (mode == NEWS_PAGE && !raw && !s.sourceMode) {
        std::string frame = "<html>\r\n <head>\r\n";
        if (!title.empty())
            frame += "  <title>" + title + "</title>\r\n </head>\r\n <body>\r\n  <h1>" + title + "</h1>\r\n";
        frame += "<hr>\r\n<p align=right>";
        // These links depend on the threads kept from the group's page; with a null node none is
        // written. The previous article is the one replied to, and the next thread is offered only
        // for a top-level article.
        if (ArticleNode* next = News_nextInThread(node))
            frame += "<a href=news:" + linkId(next->messageId) + ">Next article in thread.</a>\r\n<br>\r\n";
        if (node && node->parent)
            frame += "<a href=news:" + linkId(node->parent->messageId) + ">Previous article in thread.</a>\r\n";
        if (node && (node->parent || node->replies) && node->next)
            frame += "<br>\r\n";
        if (node && node->next && !node->parent)
            frame += "<a href=news:" + linkId(node->next->messageId) + ">Next thread.</a>\r\n";
        if (!newsgroups.empty())
            frame += "<br>\r\n<a href=\"newspost:" + newsgroups + "/followup\">Followup to message</a>\r\n";
        frame += "</p>\r\n";
        address += "\r\n  </address>\r\n";
        News_write(frame.c_str());
        News_write(address.c_str());
        if (!newsgroups.empty() || !references.empty()) {
            News_write("  <ul>\r\n");
            if (!newsgroups.empty()) {
                News_write("<li> Newsgroups:\r\n");
                News_writeAnchors(newsgroups.c_str());
                News_write("\r\n");
            }
            if (!references.empty()) {
                // The brackets become blanks, because News_writeAnchors splits at blanks: "<a@b>
                // <c@d>" turns into two ids that can each stand in a link.
                replaceBrackets(references, ' ', ' ');
                News_write("<li> References:\r\n");
                News_writeAnchors(references.c_str());
                News_write("\r\n");
            }
            News_write("  </ul>\r\n");
        }
        News_write("  <hr>\r\n");
        // Inside xmp the body is shown as plain text, so its lines are written without replacing
        // angle brackets.
        News_write(" <xmp>\r\n");
    }

    if (!ended) {
        for (;;) {
            if (News_readLine(line, 1) < 0) {
                News_connectionLost();
                return nullptr;
            }
            if (isTerminator(line))
                break;
            // As in News_readList, the line at hand is still delivered and the loop then stops. A
            // cancelled collect or quote therefore returns the text gathered so far, while a lost
            // connection returns null.
            bool cancelled = cancelRequested != 0;
            if (cancelled)
                News_closeSocket();
            // The sender doubles a dot at the start of a line so that it is not taken for the end
            // of the article; one is removed here, and "..x" becomes ".x". This must follow the
            // terminator test.
            const char* text = line[0] == '.' ? line + 1 : line;
            if (mode == NEWS_PAGE) {
                News_write(text);
            } else if (mode == NEWS_COLLECT) {
                result.add(withoutLineEnd(text) + "\r\n");
            } else {
                std::string quoted;
                // Line ends are left out so that each quoted line gets exactly one ">" in front
                // and one line end behind.
                for (const char* p = text; *p; ++p)
                    if (*p != '\r' && *p != '\n')
                        quoted += *p;
                result.add(">");
                result.add(quoted + "\r\n");
            }
            News_pumpMessages();
            if (cancelled)
                break;
        }
    }

    if (mode == NEWS_PAGE) {
        if (!raw)
            News_write("</xmp>\r\n </body>\r\n</html>");
        return nullptr;
    }
    return newString(result.data);
}

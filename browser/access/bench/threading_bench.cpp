// How long a group's threaded article page takes from its recorded XOVER
// reply: every line parsed, inserted with the index, the top level sorted,
// the forest written as nested lists. Beside it the same work in Python with
// nntplib's overview parser and a dict, timed inside the interpreter.
#include "thread.h"

#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kGroup[] = "comp.os.ms-windows.programmer";

void writeItem(std::string& page, const ArticleNode* node, bool subjects)
{
    const char* id = node->messageId;
    size_t length = std::strlen(id);
    if (id[0] == '<') {
        ++id;
        length = length >= 2 ? length - 2 : 0;
    }
    page += " <li> <a href=news:";
    page.append(id, length);
    page += '>';
    if (subjects) {
        page += node->subject;
        page += " - ";
    }
    page += node->sender;
    page += "</a>\r\n";
}

// The nested lists of the threaded article list, subjects on the top level.
void writeThreads(std::string& page, ArticleNode* first)
{
    if (!first)
        return;
    page += "<ul>\r\n";
    std::vector<ArticleNode*> chains{first};
    while (!chains.empty()) {
        ArticleNode* node = chains.back();
        if (!node) {
            page += "</ul>\r\n";
            chains.pop_back();
            continue;
        }
        chains.back() = node->next;
        writeItem(page, node, chains.size() == 1);
        if (node->replies) {
            page += "<ul>\r\n";
            chains.push_back(node->replies);
        }
    }
}

struct Page {
    std::string text;
    GroupThreads* threads = nullptr;
    size_t items = 0;
};

// The reply as the reader meets it: a status line, overview lines, ".";
// each line is read into a line buffer of its own.
bool threadPage(const std::string& reply, Page& page)
{
    const char* at = reply.c_str();
    const char* lineEnd = std::strstr(at, "\r\n");
    if (!lineEnd || std::strncmp(at, "224", 3) != 0)
        return false;
    at = lineEnd + 2;

    page.text.reserve(reply.size() / 2);
    page.text = "<html>\r\n <head>\r\n  <title>Newsgroup ";
    page.text += kGroup;
    page.text += "\r\n </head>\r\n <body>\r\n<h1 align=center>Articles in ";
    page.text += kGroup;
    page.text += "</h1>\n<p align=right><a href=newspost:";
    page.text += kGroup;
    page.text += ">Post to newsgroup</a></p>\r\n<HR>\r\n";

    ArticleNode* forest = nullptr;
    ThreadIndex* index = ThreadIndex_new();
    char line[2048];
    while (*at && *at != '.') {
        lineEnd = std::strstr(at, "\r\n");
        if (!lineEnd)
            break;
        size_t length = std::min((size_t)(lineEnd - at), sizeof line - 1);
        std::memcpy(line, at, length);
        line[length] = 0;
        if (ArticleNode* node = Thread_parseOverviewLine(line)) {
            Thread_insert(&forest, node, index);
            ++page.items;
        }
        at = lineEnd + 2;
    }
    ThreadIndex_free(index);
    Thread_sortTopLevel(&forest);
    writeThreads(page.text, forest);
    page.text += "  </ul>\r\n  <p><hr>\r\n</body>\r\n</html>\r\n";
    page.threads = new GroupThreads(kGroup, forest);
    return true;
}

size_t countItems(const std::string& text)
{
    size_t count = 0;
    for (size_t at = text.find("<li>"); at != std::string::npos; at = text.find("<li>", at + 4))
        ++count;
    return count;
}

// Best of seven, with the forest freed outside the clock; 0 on failure.
double timeThreading(const std::string& reply, size_t articles)
{
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        Page built;
        double start = bench::now();
        bool made = threadPage(reply, built);
        double took = bench::now() - start;
        delete built.threads;
        if (!made || built.items != articles || countItems(built.text) != articles)
            return 0;
        if (took < best)
            best = took;
    }
    return best;
}

// The peer's seconds and its count of list items; false when it did not run.
bool peerThreading(const std::string& dir, const std::string& reply, double* seconds, size_t* items,
                   std::string* why)
{
    std::string out = dir + "/threadpeer.txt";
    std::string command = "/usr/bin/python3 '" THREAD_PEER_SCRIPT "' '" + reply + "' '" + out + "'";
    DeleteFileA(bench::winPath(out).c_str());
    if (!bench::shell(command, dir, 300000, why))
        return false;
    std::string result = bench::readFile(out);
    char* rest = nullptr;
    *seconds = std::strtod(result.c_str(), &rest);
    *items = (size_t)std::strtoul(rest, nullptr, 10);
    return *seconds > 0;
}

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = bench::unixPath(cwd);
    const std::string big = dir + "/xover_50k.txt", small = dir + "/xover_5k.txt";
    std::string bigReply = bench::readFile(big), smallReply = bench::readFile(small);
    if (bigReply.empty() || smallReply.empty()) {
        std::printf("error: the recorded XOVER replies are missing in %s\n", dir.c_str());
        return 1;
    }
    double ours = timeThreading(bigReply, 50000);
    double smallOnes = timeThreading(smallReply, 5000);
    double peer = 0;
    size_t peerItems = 0;
    std::string why;
    bool peerRan = peerThreading(dir, big, &peer, &peerItems, &why);

    std::printf("thread_50k_s: %.3f s\n", ours);
    std::printf("python_thread_50k_s: %.3f s\n", peer);
    std::printf("thread_5k_s: %.4f s\n", smallOnes);
    if (ours > 0 && smallOnes > 0)
        std::printf("thread_50k_over_5k: %.1f\n", ours / smallOnes);
    if (ours > 0 && peer > 0)
        std::printf("thread_50k_vs_python: %.2f\n", ours / peer);
    int result = 0;
    if (ours <= 0 || smallOnes <= 0) {
        std::printf("error: a page did not list every article\n");
        result = 1;
    }
    if (!peerRan) {
        std::printf("error: the Python peer failed: %s\n", why.c_str());
        result = 1;
    } else if (peerItems != 50000) {
        std::printf("error: the Python peer did not list every article\n");
        result = 1;
    }
    return result;
}

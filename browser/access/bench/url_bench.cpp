// How fast relative links are resolved and anchors made.
#include "anchor.h"
#include "url.h"
#include "winmem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives a reading in seconds that means something only as the difference of two calls. The counter
// frequency is fixed while the system runs, so the static initializer fetches it once.
double seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

} // namespace

int main()
{
    const char base[] = "http://www.example.com/docs/guide/chapter3/index.html#top";
    std::vector<std::string> links;
    // The remainder of i by 5 picks the shape, so the 1000 links hold 200 of each kind: plain
    // name, parent directory, "./" with a fragment, rooted path, and a path with dot segments in
    // its middle.
    for (int i = 0; i < 1000; ++i) {
        switch (i % 5) {
        case 0: links.push_back("page" + std::to_string(i) + ".html"); break;
        case 1: links.push_back("../images/figure" + std::to_string(i) + ".gif"); break;
        case 2: links.push_back("./section/part" + std::to_string(i) + ".html#s" + std::to_string(i)); break;
        case 3: links.push_back("/cgi-bin/search?q=" + std::to_string(i)); break;
        default: links.push_back("../../other/" + std::to_string(i) + "/./a/../b.html"); break;
        }
    }

    const int parses = 1000000;
    size_t total = 0;
    double start = seconds();
    for (int i = 0; i < parses; ++i) {
        char* result = Url_parse(links[i % links.size()].c_str(), base, URL_ALL);
        // Counting the results lets the check at the end notice a call that gave nothing.
        total += result ? 1 : 0;
        winmem_free(result);
    }
    double parseTime = seconds() - start;

    const int anchors = 100000;
    std::vector<std::string> addresses;
    addresses.reserve(anchors);
    // The pair i % 97 and i / 97 differs for each i, so no address repeats: 98 gives host1 and
    // dir1, 99999 gives host89 and dir1030. The strings are built before the clock starts.
    for (int i = 0; i < anchors; ++i)
        addresses.push_back("http://host" + std::to_string(i % 97) + ".example.com/dir" + std::to_string(i / 97) +
                            "/page.html");
    start = seconds();
    for (const std::string& address : addresses)
        total += Anchor_findOrCreate(address.c_str()) ? 1 : 0;
    double anchorTime = seconds() - start;
    Anchor_freeAll();

    if (total != (size_t)parses + anchors) {
        std::printf("failed: %zu results\n", total);
        return 1;
    }
    std::printf("url_parse_per_s: %.0f /s\n", parses / parseTime);
    std::printf("anchor_create_per_s: %.0f /s\n", anchors / anchorTime);
    return 0;
}

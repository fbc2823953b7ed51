// A page fed to the HTML stream in 2 KB blocks, as a transfer would: the
// document it left in the cache, or null.
#pragma once
#include "anchor.h"
#include "doccache.h"
#include "htmlstream.h"

#include <string>

inline CWinvindeDoc* Bench_buildDocument(const std::string& page, const std::string& address)
{
    Stream* stream = Html_toPresent(nullptr, Anchor_findOrCreate(address.c_str()), nullptr);
    if (!stream)
        return nullptr;
    for (size_t at = 0; at < page.size(); at += 2048)
        stream->isa->put_block(stream, page.data() + at, (int)(page.size() - at < 2048 ? page.size() - at : 2048));
    stream->isa->abort(stream);
    stream->isa->free(stream);
    const DocCacheEntry* entry = DocCache_count() > 0 ? DocCache_entryAt(0) : nullptr;
    return entry ? entry->document : nullptr;
}

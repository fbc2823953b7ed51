// The DDEML server behind the browser's DDE service. Everything the
// library's callback gets is matched against two tables, the built-in
// System topic first and the program's table second.
#include "ddeserver.h"

#include <cstring>
#include <vector>

namespace {

// These are declared ahead because the built-in tables below hold pointers to them, while
// systemItemsRequest itself reads builtinTopics.
HDDEDATA topicsRequest(HDDEDATA data);
HDDEDATA systemItemsRequest(HDDEDATA data);
HDDEDATA formatsRequest(HDDEDATA data);

// The format number starts at 0 and is filled in by prepareTable. With no poke function, dispatch
// answers a poke to these items with 0.
DdeFormatRecord builtinTopicsFormats[] = {{"TEXT", 0, nullptr, topicsRequest}};
DdeFormatRecord builtinItemsFormats[] = {{"TEXT", 0, nullptr, systemItemsRequest}};
DdeFormatRecord builtinFormatsFormats[] = {{"TEXT", 0, nullptr, formatsRequest}};
DdeFormatRecord builtinTopicItemsFormats[] = {{"TEXT", 0, nullptr, systemItemsRequest}};
// The fourth value of each item is the length of its format array, and the third value of
// builtinTopics is the length of this array. They are written by hand, so a new entry needs its
// count raised or the loops will not reach it.
DdeItemRecord builtinItems[] = {
    {"Topics", nullptr, nullptr, 1, builtinTopicsFormats},
    {"SysItems", nullptr, nullptr, 1, builtinItemsFormats},
    {"Formats", nullptr, nullptr, 1, builtinFormatsFormats},
    {"TopicItemList", nullptr, nullptr, 1, builtinTopicItemsFormats},
};
DdeTopicRecord builtinTopics[] = {{"System", nullptr, 4, builtinItems}};
// Without a service name makeHandle leaves the table's handle null. The System topic is therefore
// reached under the program's service name, which is the only one registered.
DdeItemTable builtinTable = {nullptr, nullptr, 1, builtinTopics};

// A single global state, because the DDEML callback receives no pointer of the program's own. A
// nonzero instance means the server is running; DdeServer_uninit puts all of it back to these
// defaults.
struct ServerState {
    DWORD instance = 0;
    DdeItemTable* table = nullptr;
    PFNCALLBACK chained = nullptr;
    HSZ formatsName = nullptr, sysItemsName = nullptr, topicItemListName = nullptr;
} server;

bool isSystem(LPCSTR name)
{
    return name && lstrcmpiA(name, "System") == 0;
}

// Needs server.instance to be set already. Each handle made here must later go through freeHandle
// with the same instance.
HSZ makeHandle(LPCSTR name)
{
    return name ? DdeCreateStringHandleA(server.instance, name, CP_WINANSI) : nullptr;
}

void freeHandle(HSZ& hsz)
{
    if (hsz)
        DdeFreeStringHandle(server.instance, hsz);
    hsz = nullptr;
}

// A null handle matches nothing, not even another null, so a transaction without an item name
// cannot hit a record whose handle was not made. DDEML compares the strings without regard to
// case.
bool same(HSZ a, HSZ b)
{
    return a && b && DdeCmpStringHandles(a, b) == 0;
}

// Makes (or, with `release`, frees) every string handle of a table and
// looks up its format numbers.
void prepareTable(DdeItemTable* table, bool release)
{
    if (!table)
        return;
    // The handles are written into the caller's own records, so the table must stay in place and
    // writable until the server is stopped.
    if (release)
        freeHandle(table->hsz);
    else
        table->hsz = makeHandle(table->service);
    for (int t = 0; t < table->topicCount; ++t) {
        DdeTopicRecord& topic = table->topics[t];
        if (release)
            freeHandle(topic.hsz);
        else
            topic.hsz = makeHandle(topic.name);
        for (int i = 0; i < topic.itemCount; ++i) {
            DdeItemRecord& item = topic.items[i];
            if (release)
                freeHandle(item.hsz);
            else
                item.hsz = makeHandle(item.name);
            // Format numbers are not freed on release: they are plain values that the next start
            // looks up again.
            for (int f = 0; f < item.formatCount && !release; ++f)
                item.formats[f].format = DdeServer_formatNumber(item.formats[f].name);
        }
    }
}

DdeTopicRecord* findTopic(DdeItemTable* table, HSZ hsz)
{
    for (int t = 0; table && t < table->topicCount; ++t)
        if (same(table->topics[t].hsz, hsz))
            return &table->topics[t];
    return nullptr;
}

DdeItemRecord* findItem(DdeTopicRecord* topic, HSZ hsz)
{
    for (int i = 0; i < topic->itemCount; ++i)
        if (same(topic->items[i].hsz, hsz))
            return &topic->items[i];
    return nullptr;
}

// One text, with its NUL, as the data of an answer to `item`.
HDDEDATA textData(const std::string& text, HSZ item)
{
    // The size counts the terminating NUL. With no flags set, DDEML takes over the handle once the
    // callback returns it, so it is not freed here.
    return DdeCreateDataHandle(server.instance, (LPBYTE)text.c_str(), (DWORD)text.size() + 1, 0, item, CF_TEXT, 0);
}

// A built-in request fills the empty handle it is given.
HDDEDATA fill(HDDEDATA data, const std::string& text)
{
    return DdeAddData(data, (LPBYTE)text.c_str(), (DWORD)text.size() + 1, 0);
}

HDDEDATA topicsRequest(HDDEDATA data)
{
    return fill(data, server.table ? DdeServer_topicList(*server.table) : "System");
}

HDDEDATA formatsRequest(HDDEDATA data)
{
    return fill(data, server.table ? DdeServer_formatList(*server.table) : "TEXT");
}

// The System topic's items: the built-in ones, then those of the
// program's own System topic.
HDDEDATA systemItemsRequest(HDDEDATA data)
{
    // For a program System topic with one item "Help" the answer is "Topics", "SysItems",
    // "Formats", "TopicItemList", "Help", separated by tabs. The callback can serve such an extra
    // item because it tries the program's table after the built-in one.
    std::string text = DdeServer_itemList(builtinTopics[0]);
    for (int t = 0; server.table && t < server.table->topicCount; ++t) {
        const DdeTopicRecord& topic = server.table->topics[t];
        if (isSystem(topic.name))
            for (int i = 0; i < topic.itemCount; ++i)
                text += std::string("\t") + topic.items[i].name;
    }
    return fill(data, text);
}

void addOnce(std::string& list, LPCSTR name)
{
    // Both the list and the name get a tab on each side so that only whole names match: "TEXT" is
    // not found in a list holding just "OEMTEXT".
    std::string padded = "\t" + list + "\t";
    if (padded.find("\t" + std::string(name) + "\t") != std::string::npos)
        return;
    if (!list.empty())
        list += "\t";
    list += name;
}

} // namespace

UINT DdeServer_formatNumber(LPCSTR name)
{
    // The order matters: index plus one is the Windows clipboard number, from TEXT = 1 (CF_TEXT)
    // to PALETTE = 9 (CF_PALETTE). The comparison is case-sensitive, so "Text" would be registered
    // as a separate format.
    static const char* const standard[] = {"TEXT", "BITMAP", "METAFILEPICT", "SYLK", "DIF",
                                           "TIFF", "OEMTEXT", "DIB", "PALETTE"};
    for (UINT n = 0; n < sizeof standard / sizeof *standard; ++n)
        if (lstrcmpA(name, standard[n]) == 0)
            return n + 1;
    return RegisterClipboardFormatA(name);
}

std::string DdeServer_topicList(const DdeItemTable& table)
{
    std::string text;
    // The program's own System topic is left out here since the name is appended at the end:
    // topics "A", "System", "B" give "A", "B", "System", tab-separated.
    for (int t = 0; t < table.topicCount; ++t)
        if (!isSystem(table.topics[t].name))
            text += std::string(table.topics[t].name) + "\t";
    return text + "System";
}

std::string DdeServer_formatList(const DdeItemTable& table)
{
    std::string text = "TEXT";
    for (int t = 0; t < table.topicCount; ++t)
        for (int i = 0; i < table.topics[t].itemCount; ++i)
            for (int f = 0; f < table.topics[t].items[i].formatCount; ++f)
                addOnce(text, table.topics[t].items[i].formats[f].name);
    return text;
}

std::string DdeServer_itemList(const DdeTopicRecord& topic)
{
    std::string text;
    for (int i = 0; i < topic.itemCount; ++i)
        text += (i ? "\t" : "") + std::string(topic.items[i].name);
    // The three names added are the lists that DdeServer_dispatch makes up for a topic without
    // such items. The empty case avoids a leading tab.
    if (!isSystem(topic.name))
        text += text.empty() ? "SysItems\tTopicItemList\tFormats" : "\tSysItems\tTopicItemList\tFormats";
    return text;
}

std::string DdeServer_topicFormatList(const DdeTopicRecord& topic)
{
    std::string text;
    for (int i = 0; i < topic.itemCount; ++i)
        for (int f = 0; f < topic.items[i].formatCount; ++f)
            addOnce(text, topic.items[i].formats[f].name);
    return text;
}

BOOL DdeServer_init(PFNCALLBACK chained, DdeItemTable* table, DWORD flags, HINSTANCE)
{
    // A second start changes nothing: the callback, table and flags passed with it are ignored
    // until DdeServer_uninit has run.
    if (server.instance)
        return TRUE;
    // Set before DDEML starts, so a callback arriving during the start already finds the function
    // to pass it to.
    server.chained = chained;
    DWORD instance = 0;
    if (DdeInitializeA(&instance, DdeServer_callback, flags, 0) != DMLERR_NO_ERROR) {
        server.chained = nullptr;
        return FALSE;
    }
    // The instance must be stored before the tables are prepared, because makeHandle reads it from
    // the state.
    server.instance = instance;
    prepareTable(&builtinTable, false);
    prepareTable(table, false);
    server.formatsName = makeHandle("Formats");
    server.sysItemsName = makeHandle("SysItems");
    server.topicItemListName = makeHandle("TopicItemList");
    server.table = table;
    // Registration comes last, when handles, formats and table are all in place, since clients may
    // connect from then on.
    if (table && table->hsz)
        DdeNameService(instance, table->hsz, nullptr, DNS_REGISTER);
    return TRUE;
}

void DdeServer_uninit()
{
    if (!server.instance)
        return;
    // The order mirrors the start: the name is withdrawn while its handle still exists, and the
    // string handles are freed while the instance they belong to is still alive.
    if (server.table && server.table->hsz)
        DdeNameService(server.instance, server.table->hsz, nullptr, DNS_UNREGISTER);
    prepareTable(server.table, true);
    prepareTable(&builtinTable, true);
    freeHandle(server.formatsName);
    freeHandle(server.sysItemsName);
    freeHandle(server.topicItemListName);
    DdeUninitialize(server.instance);
    server = ServerState{};
}

DWORD DdeServer_instance()
{
    return server.instance;
}

HDDEDATA DdeServer_dispatch(DdeItemTable* table, HSZ topicName, HSZ itemName, UINT format, UINT type,
                            HDDEDATA data, bool* handled)
{
    *handled = false;
    // An unknown topic leaves `handled` false, which lets the callback try the next table and then
    // the chained function.
    DdeTopicRecord* topic = findTopic(table, topicName);
    if (!topic)
        return 0;
    if (type == XTYP_CONNECT) {
        *handled = true;
        return (HDDEDATA)TRUE;
    }
    // From here the item counts as handled even if its format or operation is refused, so the
    // other table and the chained callback are not asked. The table's own items also win over the
    // made-up lists below.
    if (DdeItemRecord* item = findItem(topic, itemName)) {
        *handled = true;
        if (type == XTYP_EXECUTE)
            return item->execute && item->execute(data) ? (HDDEDATA)DDE_FACK : 0;
        DdeFormatRecord* record = nullptr;
        for (int f = 0; f < item->formatCount && !record; ++f)
            if (item->formats[f].format == format)
                record = &item->formats[f];
        if (!record)
            return 0;
        switch (type) {
        case XTYP_ADVSTART:
            return (HDDEDATA)TRUE;
        case XTYP_REQUEST:
        case XTYP_ADVREQ: {
            if (!record->request)
                return 0;
            // The request function gets an empty handle to fill. If it refuses by returning 0, the
            // handle is still ours and is freed here; otherwise it passes to DDEML with the
            // answer.
            HDDEDATA empty = DdeCreateDataHandle(server.instance, nullptr, 0, 0, item->hsz, format, 0);
            HDDEDATA filled = empty ? record->request(empty) : 0;
            if (!filled && empty)
                DdeFreeDataHandle(empty);
            return filled;
        }
        case XTYP_POKE:
        case XTYP_ADVDATA:
            if (record->poke && record->poke(data)) {
                // An accepted change is announced to clients with an advise link on this item.
                // DDEML then sends XTYP_ADVREQ, which comes back through the request case above.
                DdePostAdvise(server.instance, topic->hsz, item->hsz);
                return (HDDEDATA)DDE_FACK;
            }
            return 0;
        default:
            return 0;
        }
    }
    // Lists for topics that do not define these items themselves. They are text only and answer
    // requests alone, so an advise start or a poke on them stays unhandled.
    if ((type == XTYP_REQUEST || type == XTYP_ADVREQ) && format == CF_TEXT) {
        if (same(itemName, server.formatsName)) {
            *handled = true;
            return textData(DdeServer_topicFormatList(*topic), itemName);
        }
        if (same(itemName, server.sysItemsName) || same(itemName, server.topicItemListName)) {
            *handled = true;
            return textData(DdeServer_itemList(*topic), itemName);
        }
    }
    return 0;
}

HDDEDATA CALLBACK DdeServer_callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                     HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2)
{
    switch (type) {
    case XTYP_CONNECT:
    case XTYP_ADVSTART:
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
    case XTYP_POKE:
    case XTYP_ADVDATA:
    case XTYP_EXECUTE: {
        // A connect names the service in hsz2: only ours is answered.
        if (type == XTYP_CONNECT && hsz2 && server.table && !same(hsz2, server.table->hsz))
            break;
        bool handled = false;
        // The built-in table goes first, so its four System items cannot be replaced by the
        // program's. An item it does not know falls through to a System topic of the program.
        HDDEDATA result = DdeServer_dispatch(&builtinTable, hsz1, hsz2, format, type, data, &handled);
        if (!handled)
            result = DdeServer_dispatch(server.table, hsz1, hsz2, format, type, data, &handled);
        if (handled)
            return result;
        break;
    }
    case XTYP_WILDCONNECT: {
        // In a wildcard connect a null service or topic handle stands for any name.
        if (!server.table || (hsz2 && !same(hsz2, server.table->hsz)))
            return 0;
        HSZ system = builtinTopics[0].hsz;
        std::vector<HSZPAIR> pairs;
        pairs.push_back({server.table->hsz, system});
        for (int t = 0; t < server.table->topicCount; ++t) {
            const DdeTopicRecord& topic = server.table->topics[t];
            // The program's own System topic is skipped because the pair for System is already in
            // the list.
            if (isSystem(topic.name) || (hsz1 && !same(hsz1, topic.hsz)))
                continue;
            pairs.push_back({server.table->hsz, topic.hsz});
        }
        // DDEML finds the end of the array by this pair of null handles.
        pairs.push_back({nullptr, nullptr});
        return DdeCreateDataHandle(server.instance, (LPBYTE)pairs.data(), (DWORD)(pairs.size() * sizeof(HSZPAIR)), 0,
                                   nullptr, CF_TEXT, 0);
    }
    default:
        break;
    }
    if (server.chained)
        return server.chained(type, format, conversation, hsz1, hsz2, data, data1, data2);
    return 0;
}

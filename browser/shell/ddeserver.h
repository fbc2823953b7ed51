// A table-driven DDEML server: the program describes its service, topics,
// items and formats with the functions that answer requests and pokes; a
// built-in table answers the standard System topic (Topics, SysItems,
// Formats, TopicItemList) from the program's table.
#pragma once
#include <windows.h>
#include <ddeml.h>

#include <string>

// Fills the empty data handle made for the item and format, and returns it,
// or 0 to refuse.
typedef HDDEDATA (*DdeRequestFunction)(HDDEDATA data);
// TRUE when the data was accepted.
typedef BOOL (*DdePokeFunction)(HDDEDATA data);
// TRUE when the command was carried out.
typedef BOOL (*DdeExecuteFunction)(HDDEDATA data);

struct DdeFormatRecord {
    LPCSTR name;   // "TEXT", "BITMAP"... or a registered format's name
    UINT format;   // filled in when the server starts
    DdePokeFunction poke;
    DdeRequestFunction request;
};

struct DdeItemRecord {
    LPCSTR name;
    HSZ hsz;
    DdeExecuteFunction execute;
    int formatCount;
    DdeFormatRecord* formats;
};

struct DdeTopicRecord {
    LPCSTR name;
    HSZ hsz;
    int itemCount;
    DdeItemRecord* items;
};

struct DdeItemTable {
    LPCSTR service;  // none in the built-in table
    HSZ hsz;
    int topicCount;
    DdeTopicRecord* topics;
};

// The clipboard number of a format name: the standard formats by their
// names, any other name registered.
UINT DdeServer_formatNumber(LPCSTR name);

// Starts the server: makes the string handles and format numbers of both
// tables and registers the service name. FALSE when DDEML did not start.
BOOL DdeServer_init(PFNCALLBACK chained, DdeItemTable* table, DWORD flags, HINSTANCE instance);
// Unregisters the service and ends the DDEML instance; nothing when not started.
void DdeServer_uninit();
// The DDEML instance of the running server (0 when stopped).
DWORD DdeServer_instance();

HDDEDATA CALLBACK DdeServer_callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                     HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);
// One transaction against one table; `handled` says whether the table knew
// the topic (and item, or the list it answers).
HDDEDATA DdeServer_dispatch(DdeItemTable* table, HSZ topic, HSZ item, UINT format, UINT type, HDDEDATA data,
                            bool* handled);

// The texts of the lists (names separated by tabs, without the NUL).
// Topics: the table's topics other than System, each with a tab, then "System".
std::string DdeServer_topicList(const DdeItemTable& table);
// "TEXT", then every other format name the table uses, each once.
std::string DdeServer_formatList(const DdeItemTable& table);
// A topic's items; for a topic other than System then SysItems,
// TopicItemList and Formats.
std::string DdeServer_itemList(const DdeTopicRecord& topic);
// The format names of a topic's items, each once.
std::string DdeServer_topicFormatList(const DdeTopicRecord& topic);

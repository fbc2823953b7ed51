// The news client: the load routines of "news" (group lists, groups,
// articles) and "newspost" (posting and follow-ups), the one NNTP
// connection they share, the poster the compose window calls, and the
// pages written for the text/html stream.
#pragma once
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "format.h"
#include "loadmgr.h"
#include "thread.h"

#include <cstdint>
#include <string>
#include <vector>

// What the compose window calls to send: local host name, sender,
// recipient or newsgroups, subject, body, copy-to or keywords, content type,
// references and an error buffer of COMPOSE_ERROR_SIZE bytes. Negative: not
// sent, the buffer explains; 0 or positive: sent.
typedef int16_t (*ComposeSender)(LPCSTR host, LPCSTR from, LPCSTR recipient, LPCSTR subject, LPCSTR body,
                                 LPCSTR copyTo, LPCSTR contentType, LPCSTR references, char* error);
enum { COMPOSE_ERROR_SIZE = 512 };

// What the news code needs outside the library; an empty slot gives no page,
// no option, no window and no view address.
struct NewsHooks {
    StreamConverter Html_toPresent;
    int (*extendedNews)();    // the Extended News Parsing option
    LPCSTR (*viewAddress)();  // the address of the document in the main frame's view
    // The compose window (mode 1: news), owned by the main frame; it deletes
    // itself when it closes.
    void* (*Compose_new)(int mode);
    void (*Compose_SetBody)(void* window, LPCSTR text);
    void (*Compose_SetSender)(void* window, ComposeSender sender);
    void (*Compose_SetRecipient)(void* window, LPCSTR text);
    void (*Compose_CreateWindowed)(void* window);
};
// Also forgets the news host and closes the connection, so that the next
// load reads the settings again.
void News_setHooks(const NewsHooks* hooks);

enum : int16_t {
    NEWS_NO_HOST = -27,
    NEWS_NO_ADDRESS = -28,
    NEWS_NO_PAGE = -17,      // no stream for the page
    NEWS_IN_USE = -10036,    // the connection is busy with a post
    NEWS_REPORTED = -29,     // the server could not be reached or refused; a box said so
    NEWS_LOST = -13,         // the connection ended in the middle of the page
};

enum {
    NEWS_PORT = 119,
    NEWS_LINE_SIZE = 512,     // every line read, NUL included
    NEWS_TEXT_LIMIT = 32767,  // collected and quoted texts stay below this
    NEWS_SHOWN_MOST = 40,     // a longer range is cut to its last NEWS_SHOWN_CUT
    NEWS_SHOWN_CUT = 20,
};

int16_t News_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                  LPCSTR forcedName);
int16_t News_loadPost(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                      LPCSTR forcedName);
int16_t News_postArticle(LPCSTR host, LPCSTR from, LPCSTR newsgroups, LPCSTR subject, LPCSTR body,
                         LPCSTR keywords, LPCSTR contentType, LPCSTR references, char* error);
void News_freeAll();

// The connection and the state the pages share.
struct NewsServerState {
    char host[256];
    sockaddr_in address;
    int socket;              // handle form (socket + 10), -1 while not connected
    int ready;
    int canXgtitle;
    int canXover;
    int sentXgtitle;         // the last command went out as XGTITLE: its reply is filtered
    char reply[NEWS_LINE_SIZE];
    Stream* output;          // the page's stream, or null
    StreamClass outputCalls;
    ParentAnchor* anchor;
    int sourceMode;
    int reading;             // a page is being read from the connection
    int posting;             // an article is being posted
    std::vector<GroupThreads*> groupThreads;
    int lost;                // the connection ended while a page was read
    int unreachable;         // the last News_command failed to connect or was greeted with a refusal
};
extern NewsServerState newsState;

int News_initHost();
int News_response(LPCSTR command);
int News_command(LPCSTR command);
void News_closeSocket();
void News_connectionLost();
void News_pumpMessages();
bool News_headerIs(LPCSTR line, LPCSTR name);
ArticleNode* News_findArticle(LPCSTR key);
void News_write(LPCSTR text);
int News_extendedOption();

// The pages.
enum { NEWS_PAGE = 0, NEWS_COLLECT = 1, NEWS_QUOTE = 2 };
// One line of at most NEWS_LINE_SIZE - 1 characters, its line feed
// included when it fits: the length, or -1 when the connection ended.
int News_readLine(char* line, int progress);
void News_readList(LPCSTR pattern);
void News_readGroupHeads(LPCSTR group, uint32_t first, uint32_t last);
void News_readGroupOverview(LPCSTR group);
// A winmem string in collect and quote mode (null in page mode or when the
// connection ended).
char* News_readArticle(int mode, ArticleNode* node);
void News_writeThreads(ArticleNode* first, bool subjects);
ArticleNode* News_nextInThread(ArticleNode* node);
void News_writeAnchor(LPCSTR text, LPCSTR reference);
void News_writeAnchors(LPCSTR text);
// The status text of a range being read: done of total, with the
// percentage (0 while the total is 0).
std::string News_progressText(uint32_t done, uint32_t total);
// The address to link for a From value: the part inside <...>, else the
// text up to its first blank or '('.
std::string News_mailAddress(LPCSTR from);

// The folder tree filled from folder files, mail transfer with the POP3
// and SMTP libraries, the server mailbox and the connection, and moving
// messages between folders.
#pragma once
#include "mailstate.h"

// ---- The folder tree (an OUTLINER tree) ----
OLNODE* FolderInsertNode(HWND tree, OLNODE* parent, const char* displayName, const char* folderFile);
int FolderInsertChildren(HWND tree, OLNODE* node, const FolderEntry* loaded);
int FolderNameIsFree(HWND tree, const char* folderFile, const char* displayName);
OLNODE* FolderFindNode(HWND tree, OLNODE* start, const char* displayName, const char* folderFile);
OLNODE* TreeFindChild(HWND tree, OLNODE* parent, const char* displayName);

// ---- Transfer ----
int MailCheckNow(HWND window);  // 1 new mail, 0 none or offline, -1 failure
int MailDownloadInbox();        // messages fetched, 0 none, -1 failure
int MailSendOutbox(int session);

// ---- Server mailbox and connection ----
int MailReportError(int mode, int* session, int code);
int MailConnect(int online);
STRLIST* ServerListMailbox(int session, HWND mailbox);
void ServerFreeListing(HWND mailbox);
int ServerMonitor(int* session, HWND mailbox, LOGINREC* logon);
enum { SERVER_NOLISTING = -112, SERVER_NOMEMORY = -114 };
// Message numbers end with a value of 0 or less.
int ServerRetrieve(const int* numbers, const char* targetFolder, int move);
int ServerRetrieveTo(const int* numbers, const char* targetFolder, int move);
int ServerAddNode(HWND tree);
int ServerRemoveNode(HWND tree);
int ServerHideEmptyInbox(HWND tree);
int ServerIsCurrent();

// ---- Folder operations ----
enum { TRANSFER_COPY = 1, TRANSFER_MOVE = 0, TRANSFER_DELETE = -1 };
int MessagesTransfer(HINSTANCE instance, HWND owner, const int* numbers, int mode, const char* sourceFolder,
                     const char* targetFolder, const char* targetName);
int FolderCheckTarget(HWND owner, const char* sourceFolder, const char* targetFolder, int mode);
void StoreCloseMaintenance();

// The mail libraries as their callers see them: the records that cross
// between the mail client (or the news reader) and POP3.DLL, SMTP.DLL and
// BINTXT.DLL, the containers those records hold, and the libraries' entries.
//
// Everything the libraries put into a record comes from global memory (the
// process heap underneath), never from a module's own C runtime: whoever
// holds the record frees it with MailMsgFree and StrListFree, whichever
// module filled it.
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Progress of a transfer, sent to the window a call is given: wParam is the
// percent (0 to 100), lParam the caption; any other percent hides the meter.
#define MFM_PROGRESS 1027

// One block of a message text: a zero-filled data block of MAIL_TEXT_BLOCK
// bytes that always holds NUL-terminated text, never more than
// MAIL_TEXT_FILL bytes of it (room for a CR LF and the NUL).
#define MAIL_TEXT_BLOCK 32700
#define MAIL_TEXT_FILL 32697
typedef struct tagMAILTEXTNODE {
    char* data;
    DWORD used;
    struct tagMAILTEXTNODE* prev;
    struct tagMAILTEXTNODE* next;
} MAILTEXTNODE;


typedef struct tagMAILMSG {
    char* from;
    char* to;
    char* subject;
    char* cc;
    char* bcc;
    char* replyTo;
    int receipt;           // outgoing: ask for a return receipt
    char* replyRequest;    // "X-Reply-Requested:" value
    DWORD totalLength;     // of the text chain (outgoing: of the body block)
    int blockCount;        // text blocks in the chain
    MAILTEXTNODE* firstNode;
    HGLOBAL body;          // outgoing: the body text, totalLength bytes at most
    int attachCount;
    // The attachment window's ATTACHENTRY array (attachwin.h): a full path
    // and a title per file, each in its own locked global block.
    HGLOBAL attachments;
    HGLOBAL header;        // the raw header block, NUL-terminated
    // Where the next MailMsgAppendText writes: reset by the first append to
    // a record whose total length is 0.
    MAILTEXTNODE* appendNode;
    char* appendPos;
} MAILMSG;

// A list of short strings packed into large blocks, with an index of
// pointers in the order added; a string never moves once added.
typedef struct tagSTRBLOCK {
    DWORD used;
    char* data;
    struct tagSTRBLOCK* next;
} STRBLOCK;

// The index capacity counts bytes of 4-byte far pointers, as the stored
// figure always did: 1,024 holds 256 strings (the slots are pointer-sized).
#define STRLIST_INDEX_STEP 1024
#define STRLIST_SLOT_BYTES 4
#define STRLIST_DEFAULT_BLOCK 16384
#define STRLIST_READY 73
#define STRLIST_FREED 72
typedef struct tagSTRLIST {
    int count;
    int blocks;
    char** index;
    DWORD indexCapacity;   // STRLIST_SLOT_BYTES per string
    STRBLOCK* firstBlock;
    DWORD blockSize;       // of each new block; raised for a longer string
    int state;             // STRLIST_READY or STRLIST_FREED
} STRLIST;

// The log-on record points at three buffers of these sizes plus the NUL.
#define LOGIN_HOST_LENGTH 80
#define LOGIN_USER_LENGTH 32
#define LOGIN_PASSWORD_LENGTH 20
typedef struct tagLOGINREC {
    char* host;
    char* user;
    char* password;
} LOGINREC;

// Text chain (1 or 0 unless said otherwise).
int WINAPI MailMsgInit(MAILMSG* msg);
int WINAPI MailMsgAppendText(MAILMSG* msg, const char* text, int addCrLf); // length of text, -1 on failure
int WINAPI MailMsgFree(MAILMSG* msg);

// String list.
int WINAPI StrListInit(STRLIST* list, DWORD blockSize); // 0: STRLIST_DEFAULT_BLOCK
int WINAPI StrListAppend(STRLIST* list, const char* text); // stored without trailing CR and LF
char* WINAPI StrListGet(const STRLIST* list, int i);
int WINAPI StrListCount(const STRLIST* list);
int WINAPI StrListFree(STRLIST* list);

// Display lines of a text chain (the viewer and the printer): `lines` > 0
// steps forward, < 0 backward, over lines of `width` columns (a tab counts
// 8). Moves *position within *node; the characters passed over.
long WINAPI TextStepLines(char** position, int lines, MAILTEXTNODE** node, int width);
// Characters before the next CR, LF or NUL, at most 32,766.
int WINAPI TextLineLength(const char* position);

// Small helpers of the mail client.
void WINAPI TrimTrailingBlanks(char* text);          // trailing spaces only; tabs stay
int WINAPI CountChar(const char* text, char c);      // -1 for no text
void* WINAPI FarAllocZero(DWORD size);               // zero-filled, from the process heap
void WINAPI FarFree(void* block);                    // NULL is ignored

// Global strings as the records hold them.
char* WINAPI MailStrDup(const char* text);  // a locked global copy, NULL for NULL or no memory
void WINAPI MailStrFree(char* text);        // NULL is ignored

// ---- POP3.DLL -------------------------------------------------------------
// Results: 1 success (MONITORMAIL: above 0, 101 new mail), else one of:
#define POP3_NEWMAIL        101
#define POP3_BADARG         -1   // a missing record, a line break in the user or password
#define POP3_NOSOCKETS      -2   // Windows Sockets cannot be used
#define POP3_NOHOST         -3   // no host given
#define POP3_UNKNOWNHOST    -4
#define POP3_REFUSED        -6   // nothing listens on the POP3 port
#define POP3_UNREACHABLE    -7
#define POP3_LOGONREFUSED   -8   // the server refused the user or password
#define POP3_SERVERERROR    -9   // the server answered -ERR
#define POP3_NOMESSAGE      -10  // no message of that number
#define POP3_NOMEMORY       -11
#define POP3_WRITEFAILED    -12  // the message could not be written whole
#define POP3_BUSY           -13  // another call of the library is running
#define POP3_NOTCONNECTED   -14  // no such session, or its connection is closed
#define POP3_LOST           -15  // the connection broke or the server fell silent
#define POP3_NOXMIT         -16  // the server cannot send mail (no XTND XMIT)
#define POP3_CHANGED        -17  // another client changed the mailbox
#define POP3_BADADDRESS     -18  // an address holds a line break or is malformed
#define POP3_READFAILED     -19  // the stored message or an attached file cannot be read
#define POP3_NOSENDER       -20  // no sender address is set
#define POP3_BADGREETING    -21  // the server does not speak POP3

int WINAPI LOGIN(HWND window, LOGINREC* logon, int* session);
int WINAPI LOGOFF(int session, int quit);  // quit 0 drops the line: deletions are undone
int WINAPI LISTMAIL(int session, HWND window, int* count, STRLIST* list);
int WINAPI READMAIL(int session, HWND window, int number, int splitFiles, MAILMSG* msg);
int WINAPI READMAILHEADER(int session, HWND window, int number, MAILMSG* msg);
int WINAPI SAVEMAIL(int session, HWND window, HANDLE file, int number);
int WINAPI DELETEMAIL(int session, HWND window, int number);
int WINAPI SENDMAIL(int session, HWND window, MAILMSG* msg);
int WINAPI SENDMAILFROMFILE(int session, HWND window, LPCSTR directory, LPCSTR file, DWORD offset, DWORD length);
int WINAPI MONITORMAIL(HWND window, int deleted, LOGINREC* logon, int* count, STRLIST* list, int* session);
LPCSTR WINAPI POP3_ERROR_MESSAGE(int code);

// ---- SMTP.DLL -------------------------------------------------------------
#define SMTP_BADARG         -1   // a missing record, no recipient
#define SMTP_NOSOCKETS      -2
#define SMTP_NOHOST         -3   // [SMTP] RelayHost is empty
#define SMTP_UNKNOWNHOST    -4
#define SMTP_REFUSED        -6
#define SMTP_UNREACHABLE    -7
#define SMTP_GREETING       -8   // the server refused the connection (not 220)
#define SMTP_HELLO          -9   // EHLO and HELO refused
#define SMTP_SENDER         -10  // MAIL FROM refused
#define SMTP_RECIPIENT      -11  // RCPT TO refused
#define SMTP_DATA           -12  // DATA refused
#define SMTP_MESSAGE        -13  // the message was refused after its data
#define SMTP_CLOSED         -14  // the server closed the connection
#define SMTP_LOST           -15  // the connection broke or the server fell silent
#define SMTP_BUSY           -16  // another call of the library is running
#define SMTP_NOMEMORY       -17
#define SMTP_BADADDRESS     -18  // an address holds a line break or is malformed
#define SMTP_NOSENDER       -19  // no sender address is set
#define SMTP_READFAILED     -20  // the stored message or an attached file cannot be read
#define SMTP_PROTOCOL       -21  // a reply that is not SMTP

int WINAPI SMTP_RELAYSENDMAIL(HWND window, MAILMSG* msg);
int WINAPI SMTP_SENDMAILFROMFILE(HWND window, LPCSTR directory, LPCSTR file, DWORD offset, DWORD length);
LPCSTR WINAPI SMTP_ERROR_MESSAGE(int session, int code);  // session is -1

// ---- BINTXT.DLL (loaded on first use, entries by name) ----------------------
// uuencode(window, source path, 128-byte zero-filled movable block for the
// encoded file's path, the block's size as the caller believes it (150), 1,
// 0, 0) -> 0 after writing one UU file into the temporary directory and its
// path into the block. uudecode(window, block holding an encoded file's
// path, buffer for the decoded file's path, its size (150), 1) -> 0 after
// writing the decoded file into a fresh temporary directory;
// BINTXT_NODATA when the file holds no UU data. uugeterrormsg(code,
// buffer, size) -> non-zero when it put a text for the code.
#define BINTXT_CANTOPEN     -1   // the source cannot be read
#define BINTXT_CANTCREATE   -2   // the output cannot be made
#define BINTXT_NODATA       -3   // no "begin" line
#define BINTXT_TOOLONG      -4   // a path does not fit its buffer
#define BINTXT_WRITEFAILED  -5
#define BINTXT_BADARG       -6
#define BINTXT_NOMEMORY     -7
#define BINTXT_READFAILED   -8
#define BINTXT_BADDATA      -9   // a line that is not UU
#define BINTXT_NOEND        -10  // the data ends before its "end" line

typedef int(WINAPI* UUENCODEPROC)(HWND window, LPCSTR source, HGLOBAL name, int size, int single, int a, int b);
typedef int(WINAPI* UUDECODEPROC)(HWND window, HGLOBAL source, LPSTR decoded, int size, int flag);
typedef int(WINAPI* UUGETERRORMSGPROC)(int code, LPSTR buffer, int size);
int WINAPI uuencode(HWND window, LPCSTR source, HGLOBAL name, int size, int single, int a, int b);
int WINAPI uudecode(HWND window, HGLOBAL source, LPSTR decoded, int size, int flag);
int WINAPI uugeterrormsg(int code, LPSTR buffer, int size);

#ifdef __cplusplus
}
#endif

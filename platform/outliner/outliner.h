// OUTLINER.DLL: the tree-list control of the mail client, the news reader
// and the Gopher client, bound by ordinal or by name.
//
// Nodes belong to the control; callers read them through the pointers the
// calls return and must not keep a pointer past the node's deletion. A
// node's children exist only while it is open: collapsing deletes them, so a
// caller inserts them again when the node is opened (notification 1194).
// Every node is therefore a visible row; rows are numbered in pre-order.
#pragma once
#include <windows.h>

// The window class (CS_GLOBALCLASS): dialog templates may name it.
#define OUTLINER_CLASS "OUTLINER"

// Control style bits (low word of the window style).
#define OLS_LINES    0x0001  // lines join a node to its parent and siblings
#define OLS_MULTISEL 0x0010  // several nodes may be selected (Ctrl and Shift with click and arrows)
#define OLS_BUTTONS  0x0020  // expand boxes in front of nodes that have or had children
#define OLS_LIST     0x0080  // a flat list: no children (OLCREATELIST sets it)

// Notifications sent to the parent: wParam the control, lParam an OLNOTIFY.
#define OLN_FOCUSCHANGED 1184  // a click, a key or OLSETFOCUSNODE moved (or kept) the focus
#define OLN_NODEOPENED   1194  // double click or Enter on a node, or a click on its expand box
#define OLN_BEGINDRAG    1214  // the mouse moved beyond the drag distance; answer 0 refuses

// OLNODE flags.
#define OLNF_OPEN     0x0001  // the node has children, which are shown
#define OLNF_SELECTED 0x0002

// OLNOTIFY flags.
#define OLNOTIFY_OPEN   0x01  // the node was open when the notification was sent
#define OLNOTIFY_TOGGLE 0x20  // the expand box was clicked
#define OLNOTIFY_KEY    0x40  // a key (its virtual-key code in `key`, Space is 32)

// OLNOTIFY areas of a hit record (OLHITTEST).
#define OLHT_NOWHERE 0  // below the last row
#define OLHT_INDENT  1  // left of the node's box or image
#define OLHT_BUTTON  2  // the expand box
#define OLHT_IMAGE   3
#define OLHT_LABEL   4
#define OLHT_RIGHT   5  // right of the label

// A text length with this bit set: the control keeps the caller's pointer
// instead of a copy; the caller keeps the text alive while the node lives.
#define OLTEXT_BYREF 0x80000000u

// The control's node.
typedef struct OLNODE {
    WORD flags;         // OLNF_OPEN, OLNF_SELECTED
    INT index;          // row in pre-order, 0 for the first
    LPVOID data;        // the node's data: the control's copy, or the caller's pointer when its length was 0
    LPSTR text;         // the label, NUL-ended (the caller's pointer for OLTEXT_BYREF texts)
    UINT dataLength;
    UINT textLength;    // without OLTEXT_BYREF
    WORD level;         // 0 for a top-level node
} OLNODE;

// One node to insert; zero-fill it. The control fills `node`.
typedef struct OLNODEDEF {
    OLNODE* node;        // out: the new node
    UINT dataLength;     // 0: `data` itself is kept as the node's data
    LPVOID data;         // copied when dataLength is not 0
    UINT textLength;     // characters of `text` (a NUL ends it sooner); OLTEXT_BYREF: kept by pointer
    LPCSTR text;
    HBITMAP normalImage;   // drawn at the image size; the caller keeps and deletes its bitmaps
    HBITMAP selectedImage; // for selected rows; 0 takes the normal image
} OLNODEDEF;

// A notification, or the hit record of OLHITTEST.
typedef struct OLNOTIFY {
    WORD code;      // OLN_... (0 in a hit record)
    BYTE flags;     // OLNOTIFY_...
    BYTE area;      // OLHT_... in a hit record
    WORD key;       // with OLNOTIFY_KEY
    OLNODE* node;   // the node the notification is about, or the node hit (NULL: none)
} OLNOTIFY;

// Results of the insert calls besides 0 (inserted).
#define OLERR_ARGUMENT -1  // no such tree or node, a null pointer with a length, a child in a list
#define OLERR_MEMORY   -2

// Ordinals.
#define OL_ORD_COLLAPSENODE   10
#define OL_ORD_GETNEXTSIBLING 14
#define OL_ORD_HITTEST        17
#define OL_ORD_SETVALUE19     19
#define OL_ORD_DELETENODE     21
#define OL_ORD_INSERTITEMS    23
#define OL_ORD_GETFIRSTCHILD  26
#define OL_ORD_SETIMAGESIZE   27
#define OL_ORD_SETFONT        28
#define OL_ORD_GETFOCUSNODE   30
#define OL_ORD_SETFOCUSNODE   31
#define OL_ORD_SETNODEIMAGES  35
#define OL_ORD_INSERTSIBLINGS 39
#define OL_ORD_INSERTCHILDREN 41
#define OL_ORD_CREATETREE     44
#define OL_ORD_CREATELIST     45
#define OL_ORD_GETPARENT      49
#define OL_ORD_DELETEALL      51
#define OL_ORD_SETNODEIMAGE   52
#define OL_ORD_INITLOOK57     57
#define OL_ORD_SETVALUE61     61
#define OL_ORD_GETFLAG63      63
#define OL_ORD_GETNODECOUNT   74
#define OL_ORD_GETROWHEIGHT   75
#define OL_ORD_GETACTIVENODE  80
#define OL_ORD_GETFIRSTSEL    90
#define OL_ORD_GETNEXTSEL     91
#define OL_ORD_SELECTNODE     92
#define OL_ORD_GETSELCOUNT    93
#define OL_ORD_GETNODELEVEL   94
#define OL_ORD_ISNODEOPEN     95
#define OL_ORD_GETROOT        96
#define OL_ORD_GETNODEBYINDEX 107
#define OL_ORD_GETTOPINDEX    111

#ifdef __cplusplus
extern "C" {
#endif
// Creation: `style` holds the window style and the OLS_ bits; `reserved` is 0.
HWND WINAPI OLCREATETREE(HINSTANCE instance, HWND parent, int x, int y, int cx, int cy, DWORD style,
                         LPVOID reserved, UINT id);
HWND WINAPI OLCREATELIST(HINSTANCE instance, HWND parent, int x, int y, int cx, int cy, DWORD style,
                         LPVOID reserved, UINT id);
// Looks: `slot` is 0. The image size of every node (default 16 x 16).
BOOL WINAPI OLSETIMAGESIZE(HWND tree, int slot, int cx, int cy, BOOL redraw);
BOOL WINAPI OLSETFONT(HWND tree, HFONT font);
// Turns the joining lines on (called once after creation).
BOOL WINAPI OLINITLOOK57(HWND tree);
// The gap in pixels between image and label (default 4): the old value.
int WINAPI OLSETVALUE19(HWND tree, int pixels);
// Extra pixels of row height (default 0): the old value.
int WINAPI OLSETVALUE61(HWND tree, int pixels);

// Inserting: 0 when every node was inserted (each OLNODEDEF gets its node),
// else OLERR_ and nothing inserted. A count of 0 inserts nothing and gives 0.
// Children go after the parent's last child; no parent: top level. The
// first node of an empty tree takes the focus and the selection.
int WINAPI OLINSERTCHILDREN(HWND tree, OLNODE* parent, int count, OLNODEDEF* defs);
int WINAPI OLINSERTSIBLINGS(HWND tree, OLNODE* node, BOOL before, int count, OLNODEDEF* defs);
// Top-level nodes after the last one (for lists).
int WINAPI OLINSERTITEMS(HWND tree, int count, OLNODEDEF* defs);

BOOL WINAPI OLSETNODEIMAGES(HWND tree, int slot, OLNODE* node, HBITMAP normal, HBITMAP selected);
BOOL WINAPI OLSETNODEIMAGE(HWND tree, int slot, OLNODE* node, HBITMAP normal);

// Walking: NULL when there is none (or the node is not one of this tree's).
OLNODE* WINAPI OLGETROOT(HWND tree);
OLNODE* WINAPI OLGETFIRSTCHILD(HWND tree, OLNODE* node);
OLNODE* WINAPI OLGETNEXTSIBLING(HWND tree, OLNODE* node);
OLNODE* WINAPI OLGETPARENT(HWND tree, OLNODE* node);
int WINAPI OLGETNODELEVEL(HWND tree, OLNODE* node);  // -1 for no node
BOOL WINAPI OLISNODEOPEN(HWND tree, OLNODE* node);

// Focus and selection. OLSETFOCUSNODE sends OLN_FOCUSCHANGED before it
// returns (NULL clears the focus without a notification); in a tree without
// OLS_MULTISEL the selection follows the focus.
OLNODE* WINAPI OLGETFOCUSNODE(HWND tree);
BOOL WINAPI OLSETFOCUSNODE(HWND tree, OLNODE* node);
// The node of the latest focus notification.
OLNODE* WINAPI OLGETACTIVENODE(HWND tree);
// Nonzero while the node of the latest focus notification still has the focus.
BOOL WINAPI OLGETFLAG63(HWND tree);
OLNODE* WINAPI OLGETFIRSTSEL(HWND tree);
OLNODE* WINAPI OLGETNEXTSEL(HWND tree, OLNODE* node);
BOOL WINAPI OLSELECTNODE(HWND tree, OLNODE* node, BOOL select);
int WINAPI OLGETSELCOUNT(HWND tree);

// Removing: the node with its subtree; collapsing deletes the children and
// clears the open bit.
BOOL WINAPI OLCOLLAPSENODE(HWND tree, OLNODE* node);
BOOL WINAPI OLDELETENODE(HWND tree, OLNODE* node);
BOOL WINAPI OLDELETEALL(HWND tree);

// Rows: client coordinates; the record lives in the control until the next call.
OLNOTIFY* WINAPI OLHITTEST(HWND tree, int x, int y);
int WINAPI OLGETROWHEIGHT(HWND tree);
int WINAPI OLGETNODECOUNT(HWND tree);
OLNODE* WINAPI OLGETNODEBYINDEX(HWND tree, int index);
int WINAPI OLGETTOPINDEX(HWND tree);
#ifdef __cplusplus
}
#endif

typedef HWND(WINAPI* OLCREATETREEPROC)(HINSTANCE, HWND, int, int, int, int, DWORD, LPVOID, UINT);
typedef BOOL(WINAPI* OLSETIMAGESIZEPROC)(HWND, int, int, int, BOOL);
typedef BOOL(WINAPI* OLSETFONTPROC)(HWND, HFONT);
typedef BOOL(WINAPI* OLTREEPROC)(HWND);
typedef int(WINAPI* OLSETVALUEPROC)(HWND, int);
typedef int(WINAPI* OLINSERTCHILDRENPROC)(HWND, OLNODE*, int, OLNODEDEF*);
typedef int(WINAPI* OLINSERTSIBLINGSPROC)(HWND, OLNODE*, BOOL, int, OLNODEDEF*);
typedef int(WINAPI* OLINSERTITEMSPROC)(HWND, int, OLNODEDEF*);
typedef BOOL(WINAPI* OLSETNODEIMAGESPROC)(HWND, int, OLNODE*, HBITMAP, HBITMAP);
typedef BOOL(WINAPI* OLSETNODEIMAGEPROC)(HWND, int, OLNODE*, HBITMAP);
typedef OLNODE*(WINAPI* OLGETTREENODEPROC)(HWND);
typedef OLNODE*(WINAPI* OLGETNODENODEPROC)(HWND, OLNODE*);
typedef BOOL(WINAPI* OLNODEBOOLPROC)(HWND, OLNODE*);
typedef int(WINAPI* OLNODEINTPROC)(HWND, OLNODE*);
typedef BOOL(WINAPI* OLSELECTNODEPROC)(HWND, OLNODE*, BOOL);
typedef int(WINAPI* OLTREEINTPROC)(HWND);
typedef OLNOTIFY*(WINAPI* OLHITTESTPROC)(HWND, int, int);
typedef OLNODE*(WINAPI* OLGETNODEBYINDEXPROC)(HWND, int);

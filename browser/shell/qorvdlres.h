// Resource and command ids of the browser program (qorvdl.rc, and the
// strings that share a block of the table with the engine in shell.rc).
// Plain defines only: resource scripts include this file too.
#pragma once

// Menu, accelerators, title string and icon of the main frame.
#define IDR_MAINFRAME            2

// Strings
#define IDS_APP_NAME             2
#define IDS_KIOSK_NOTICE         12
#define IDS_ADDRESS_MARKS        25
#define IDS_ALREADY_LOADING_DOC  44
#define IDS_UNTITLED             61236
#define IDS_READY                0xE001

// Bitmaps: the tool bar's three button sets and the About box's picture.
// The logo's pictures are named ANIM_ICON1 to ANIM_ICON25.
#define IDB_TOOLBAR_PICTURES     2
#define IDB_TOOLBAR_TEXT         146
#define IDB_TOOLBAR_BOTH         147
#define IDB_ABOUT                221

// Dialog bars and the Window History window, with their controls.
#define IDD_WINDOW_HISTORY       111
#define IDD_SEARCH_BAR           113
#define IDD_URL_BAR              168
#define IDD_TITLE_BAR            169
#define IDC_TITLE_COMBO          102
#define IDC_URL_COMBO            103
#define IDC_HISTORY_LIST         108
#define IDC_SEARCH_EDIT          109
#define IDC_SEARCH_BUTTON        110
#define IDC_SEARCH_LABEL         111
#define IDC_HISTORY_LOAD         121
#define IDC_HISTORY_CLOSE        122
#define IDC_TITLE_LABEL          126
#define IDC_URL_LABEL            127
#define IDC_HISTORY_HELP         157

// Commands of the browser (the class library's own ids are in afxres.h).
#define ID_DOCUMENT_SOURCE       32768
#define ID_NAV_BACK              32788
#define ID_NAV_FORWARD           32789
#define ID_NAV_RELOAD            32794
#define ID_NAV_HISTORY           32795
#define ID_ANCHOR_CURSOR         32797
#define ID_ADD_TO_HOTLIST        32799
#define ID_LOAD_TO_DISK          32803
#define ID_AUTOLOAD_IMAGES       32804
#define ID_NAV_HOME              32805
#define ID_OPEN_LOCAL_FILE       32808
#define ID_MAIL_DEVELOPERS       32809
#define ID_CONFIGURATION         32829
#define ID_KIOSK_MODE            32830
#define ID_TOOLBAR_STYLE         32831
#define ID_HOTLISTS              32832
#define ID_CANCEL_TASK           32833
#define ID_HTTP09                32834
#define ID_KIOSK_ESCAPE          32837
#define ID_MENU_IMPORT           32839
#define ID_SHOW_NOTICE           32840
#define ID_EXTENDED_NEWS         32841
#define ID_OPEN_URL              0xE101
#define ID_PRINT_MARGINS         0xE106

// Status bar panes beside the message pane and the key indicators.
#define ID_INDICATOR_DISK        0xE706
#define ID_INDICATOR_BUSY        0xE707

// Help contexts.
#define HELP_CONTEXT_DEFAULT     0xC001
#define HELP_CONTEXT_HISTORY     0xC006
#define HELP_CONTEXT_FIND        0xC01E

// Resource and control ids of the hotlist dialogs, the hotlist manager and
// the menu import (hotlist.rc). Plain defines only: the resource script
// includes this file too.
#pragma once

// Templates. An Add and an Insert template share one dialog class.
#define IDD_HOTLIST_EDIT_ITEM      131
#define IDD_HOTLIST_MANAGER        172
#define IDD_MENU_IMPORT            184
#define IDD_HOTLIST_EDIT_LIST      185
#define IDD_HOTLIST_ADD_NEW        186
#define IDD_HOTLIST_ADD_DOCUMENT   187
#define IDD_HOTLIST_ADD_FOLDER     188
#define IDD_HOTLIST_INSERT_NEW     224
#define IDD_HOTLIST_INSERT_DOCUMENT 225
#define IDD_HOTLIST_INSERT_FOLDER  226

// The tree pictures of the manager's list.
#define IDB_HOTLIST_TREE           179

// Item dialogs.
#define IDC_HOTLIST_TITLE          129
#define IDC_HOTLIST_URL            130
#define IDC_HOTLIST_DOCUMENT       133
#define IDC_HOTLIST_URL_LABEL      135
#define IDC_HOTLIST_TITLE_LABEL    136
#define IDC_HOTLIST_FOLDER         185

// The manager.
#define IDC_HOTLIST_ADD            102
#define IDC_HOTLIST_REMOVE         103
#define IDC_HOTLIST_EDIT           104
#define IDC_HOTLIST_OPEN           105
#define IDC_HOTLIST_INSERT         106
#define IDC_HOTLIST_EXPORT         107
#define IDC_HOTLIST_LIST           179
#define IDC_HOTLIST_CLOSE          180
#define IDC_HOTLIST_ON_MENU        181
#define IDC_HELP_BUTTON            157

// The menu import.
#define IDC_IMPORT_MENUS           104
#define IDC_IMPORT_INI             140
#define IDC_IMPORT_HOTLIST         141
#define IDC_IMPORT_BROWSE_INI      145
#define IDC_IMPORT_BROWSE_HOTLIST  146
#define IDC_IMPORT_LIST            182

// Help contexts.
#define HELP_CONTEXT_HOTLIST_NAME  49153
#define HELP_CONTEXT_HOTLISTS      49164
#define HELP_CONTEXT_HOTLIST_OPEN  49167
#define HELP_CONTEXT_MENU_IMPORT   49169
#define HELP_CONTEXT_HOTLIST_EXPORT 49215

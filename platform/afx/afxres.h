// The class library's own resource and command ids (by their usual numbers).
// Plain defines only: resource scripts include this file too.
#pragma once

// Marks a gap in the id arrays given to a tool bar or status bar, so no real command may use 0.
#define ID_SEPARATOR            0

#define AFX_IDS_APP_TITLE       0xE000
#define AFX_IDS_IDLEMESSAGE     0xE001
#define AFX_IDS_HELPMODEMESSAGE 0xE002

// WM_COMMAND carries a command id in the low word of wParam, so each must fit 16 bits unsigned;
// held in a signed short, 0xE100 would turn into -7936.
#define ID_FILE_NEW             0xE100
#define ID_FILE_OPEN            0xE101
#define ID_FILE_CLOSE           0xE102
#define ID_FILE_SAVE            0xE103
#define ID_FILE_SAVE_AS         0xE104
#define ID_FILE_PAGE_SETUP      0xE105
#define ID_FILE_PRINT_SETUP     0xE106
#define ID_FILE_PRINT           0xE107
#define ID_FILE_PRINT_PREVIEW   0xE108
// Both ends of an inclusive range: 0xE113 - 0xE110 + 1 gives four ids, and the two between have no
// name but are taken.
#define ID_FILE_MRU_FILE1       0xE110
#define ID_FILE_MRU_FILE4       0xE113

#define ID_EDIT_CLEAR           0xE120
#define ID_EDIT_CLEAR_ALL       0xE121
#define ID_EDIT_COPY            0xE122
#define ID_EDIT_CUT             0xE123
#define ID_EDIT_FIND            0xE124
#define ID_EDIT_PASTE           0xE125
#define ID_EDIT_PASTE_LINK      0xE126
#define ID_EDIT_PASTE_SPECIAL   0xE127
#define ID_EDIT_REPEAT          0xE128
#define ID_EDIT_REPLACE         0xE129
#define ID_EDIT_SELECT_ALL      0xE12A
#define ID_EDIT_UNDO            0xE12B
#define ID_EDIT_REDO            0xE12C

#define ID_WINDOW_NEW           0xE130
#define ID_WINDOW_ARRANGE       0xE131
#define ID_WINDOW_CASCADE       0xE132
#define ID_WINDOW_TILE_HORZ     0xE133
#define ID_WINDOW_TILE_VERT     0xE134
#define ID_WINDOW_SPLIT         0xE135

#define ID_APP_ABOUT            0xE140
#define ID_APP_EXIT             0xE141
#define ID_HELP_INDEX           0xE142
#define ID_HELP_USING           0xE143
#define ID_CONTEXT_HELP         0xE144
#define ID_HELP                 0xE145
#define ID_DEFAULT_HELP         0xE146

#define ID_NEXT_PANE            0xE150
#define ID_PREV_PANE            0xE151

#define ID_INDICATOR_EXT        0xE700
#define ID_INDICATOR_CAPS       0xE701
#define ID_INDICATOR_NUM        0xE702
#define ID_INDICATOR_SCRL       0xE703
#define ID_INDICATOR_OVR        0xE704
#define ID_INDICATOR_REC        0xE705

#define ID_VIEW_TOOLBAR         0xE800
#define ID_VIEW_STATUS_BAR      0xE801

// The tool bar and status bar windows have the same numbers as their View commands above, so one
// id can serve for both; change them in pairs.
#define AFX_IDW_TOOLBAR         0xE800
#define AFX_IDW_STATUS_BAR      0xE801
#define AFX_IDW_DIALOGBAR       0xE805
// Inclusive bounds: 0xE900 to 0xE9FF leaves room for 256 pane ids.
#define AFX_IDW_PANE_FIRST      0xE900
#define AFX_IDW_PANE_LAST       0xE9FF

// The print preview's buttons and its "Page n of m" text.
#define AFX_ID_PREVIEW_CLOSE    0xE300
// The ids skip 0xE301, so a button's id can't be had by adding its position to the Close id.
#define AFX_ID_PREVIEW_NEXT     0xE302
#define AFX_ID_PREVIEW_PREV     0xE303
#define AFX_ID_PREVIEW_PRINT    0xE304
#define AFX_ID_PREVIEW_PAGE     0xE306

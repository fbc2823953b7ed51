// Resource and control ids of the settings dialogs: Configuration, Fonts,
// External Viewer Configuration and Proxy Servers (settingsdlg.rc).
// Plain defines only: resource scripts include this file too.
#pragma once

// Template ids and control ids are looked up apart, so IDD_FONTS and IDC_CONFIG_STATUS_BAR can
// both be 170. Two templates in one module must still differ.
#define IDD_VIEWERS              136
#define IDD_CONFIGURATION        152
#define IDD_FONTS                170
#define IDD_PROXY_SERVERS_DLG    220

// Configuration
#define IDC_CONFIG_HOME_PAGE     140
// Control ids need to be unique only within one dialog. 157 is the help button in all four dialogs
// here, so a handler must know which dialog it serves before it acts on the number.
#define IDC_CONFIG_HELP          157
#define IDC_CONFIG_FONTS         158
#define IDC_CONFIG_TITLE_BAR     159
#define IDC_CONFIG_URL_BAR       160
#define IDC_CONFIG_PROXIES       161
#define IDC_CONFIG_AUTOLOAD_HOME 162
#define IDC_CONFIG_UNDERLINE     163
#define IDC_CONFIG_LOGO          164
#define IDC_CONFIG_SAVE_POSITION 165
#define IDC_CONFIG_EMAIL         166
#define IDC_CONFIG_NEWS_SERVER   167
#define IDC_CONFIG_SMTP_SERVER   168
#define IDC_CONFIG_TOOLBAR       169
#define IDC_CONFIG_STATUS_BAR    170
#define IDC_CONFIG_IMAGES        171
#define IDC_CONFIG_SHOW_URLS     172
#define IDC_CONFIG_SOUND         173
#define IDC_CONFIG_CACHE         174
#define IDC_CONFIG_REMEMBER      175
#define IDC_CONFIG_CACHE_LABEL   176
#define IDC_CONFIG_REDRAW        202
// This id and the next lie above 32767. They fit the unsigned 16 bits of a command id, but held in
// a signed short 32828 would turn into -32708 and match no case.
#define IDC_CONFIG_VIEWERS       32828
#define IDC_CONFIG_LINK_COLOR    32829

// Fonts
#define IDC_FONTS_STYLE          139
// 174, 175 and 176 are also the cache field, the remember box and the cache label of
// Configuration. Use the constant of the dialog at hand, as the wrong one still compiles.
#define IDC_FONTS_SAMPLE         174
#define IDC_FONTS_CHANGE         175
#define IDC_FONTS_ENLARGE        176
#define IDC_FONTS_REDUCE         177
#define IDC_FONTS_HELP           157

// External Viewer Configuration
#define IDC_VIEWERS_TYPE         139
#define IDC_VIEWERS_VIEWER       140
#define IDC_VIEWERS_SUFFIXES     141
#define IDC_VIEWERS_BROWSE       145
#define IDC_VIEWERS_ADD          146
#define IDC_VIEWERS_DELETE       147
#define IDC_VIEWERS_RLOGIN_BROWSE 148
#define IDC_VIEWERS_TELNET_BROWSE 149
#define IDC_VIEWERS_TN3270_BROWSE 150
#define IDC_VIEWERS_HELP         157
#define IDC_VIEWERS_TELNET       187
#define IDC_VIEWERS_RLOGIN       188
#define IDC_VIEWERS_TN3270       189

// Strings
#define IDS_NEW_DOCUMENT_TYPE    61233
#define IDS_DELETE_TYPE_QUESTION 61234
#define IDS_DOCUMENT_TYPE_CAPTION 61235

// Help contexts.
#define HELP_CONTEXT_CONFIGURATION 0xC025
#define HELP_CONTEXT_VIEWERS     0xC033
#define HELP_CONTEXT_BROWSE_VIEWER 0xC034
#define HELP_CONTEXT_LINK_COLOR  0xC035
#define HELP_CONTEXT_FONTS       0xC036
#define HELP_CONTEXT_FONTS_OPEN  0xC013

// Proxy Servers (the same numbers as the proxy module's own enum).
#define IDC_PROXYDLG_FTP         142
// A change here has to be made in the proxy module's enum too, or template and code would name
// different controls.
#define IDC_PROXYDLG_HTTP        143
#define IDC_PROXYDLG_WAIS        144
#define IDC_PROXYDLG_GOPHER      145
#define IDC_PROXYDLG_EXCLUDE     146
#define IDC_PROXYDLG_HELP        157

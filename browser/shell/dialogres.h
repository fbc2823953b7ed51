// Resource and control ids of the browser's small dialogs, the source
// window and the Payment Required dialog (dialogs.rc, countries.rc).
// Plain defines only: resource scripts include this file too.
#pragma once

#define IDD_FTP_LOGIN            117
#define IDD_PROMPT               137
#define IDD_PROMPT_PASSWORD      138
#define IDD_SOURCE               139
#define IDR_SOURCE_MENU          140
#define IDD_TEXT_ENTRY           149
#define IDD_AUDIO_CONTROL        171
#define IDD_TEXT_ENTRY_HELP      221
#define IDD_PAYMENT              223
#define IDD_NOTICE               228
#define IDR_COUNTRIES            10001

#define IDC_FTP_LOGIN            123
#define IDC_FTP_PASSWORD         124
#define IDC_TEXT_ENTRY           131
#define IDC_PROMPT_LABEL         147
#define IDC_PROMPT_EDIT          148
#define IDC_SOURCE_EDIT          151
#define IDC_DIALOG_HELP          157
#define IDC_AUDIO_PAUSE          178
#define IDC_AUDIO_STOP           179
#define IDC_NOTICE_LEGAL         229
#define IDC_NOTICE_THANKS        230

// Payment Required
#define IDC_PAY_COST             192
#define IDC_PAY_CARD_TYPE        193
#define IDC_PAY_ACCOUNT          194
#define IDC_PAY_MONTH            195
#define IDC_PAY_NAME             196
#define IDC_PAY_COMPANY          197
#define IDC_PAY_ADDRESS          198
#define IDC_PAY_CITY             199
#define IDC_PAY_STATE            200
#define IDC_PAY_YEAR             201
#define IDC_PAY_POSTAL           202
#define IDC_PAY_FIRST            203
#define IDC_PAY_LAST             204
#define IDC_PAY_PHONE            205
#define IDC_PAY_COUNTRY          206
#define IDC_PAY_EVENING          207

// Menu 140 of the source window.
#define ID_SOURCE_SAVE_AS        32824
#define ID_SOURCE_SELECT_ALL     32838

// Strings
#define IDS_TEXT_ENTRY_CAPTION   61232
#define IDS_NO_SOURCE_1          61256
#define IDS_NO_SOURCE_2          61257

// Help contexts.
#define HELP_CONTEXT_OPEN_LOCAL  0xC013
#define HELP_CONTEXT_OPEN_URL    0xC014
#define HELP_CONTEXT_SAVE_FILE   0xC01A
#define HELP_CONTEXT_SOURCE      0xC038

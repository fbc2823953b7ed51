// Ids of the text entry dialog (textentry.rc includes this file too).
#pragma once

#define IDD_TEXT_ENTRY         149
#define IDD_TEXT_ENTRY_HELP    221
#define IDC_TEXT_ENTRY_EDIT    131
#define IDS_TEXT_ENTRY_CAPTION 61232

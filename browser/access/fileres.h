// String ids of the local-file and payment texts.
#pragma once

#define IDS_PAY_REQUIRED      7
#define IDS_UNKNOWN_TYPE      11
#define IDS_PAY_STATE         16
#define IDS_PAY_MONTH         17
// The application's title, in the shell's table.
#define IDS_APP_TITLE_TEXT    57344

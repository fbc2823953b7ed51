// String ids of the browser shell's own string table.
#pragma once

#define IDS_LIBRARY_TOO_OLD   8
#define IDS_LIBRARY_TOO_NEW   9
#define IDS_ERROR_NUMBER      32
#define IDS_APP_TITLE         57344
// WinExec failure texts: 61238 + the row of the code (0, 2, 3, 5, 6, 8, 10-16, 19-21).
#define IDS_EXEC_FIRST        61238
#define IDS_EXEC_LAST         61253

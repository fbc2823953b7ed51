// The address book dialogs (10601 and 112).
#include "addrbook.h"

// Stand-in until the dialogs exist: nothing is picked.
int AddressBookRun(HWND, STRLIST*)
{
    return 0;
}

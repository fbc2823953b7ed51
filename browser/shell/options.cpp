#include "options.h"

// [Settings] Anchor Color's default until start-up reads it.
BrowserOptions browserOptions = {RGB(0, 0, 255), 0, {}};

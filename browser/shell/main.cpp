// The browser: its one application object, which the class library runs.
#include "app.h"

CQorVindelApp theApp;

// The browser program's one wiring: the engine's records as Engine_wiring
// fills them, with every slot of the program's frame, view loads, logo and
// application filled in.
#pragma once
#include "engine.h"

EngineHooks Browser_wiring();
// Engine_install(Browser_wiring()).
void Browser_wire();
// The parts of the program whose slots Browser_wiring fills; the slots of
// other parts are the ones still empty.
bool Browser_fillsPart(LPCSTR part);
// The Hotlists window's slots as the program fills them (hotlistframe.cpp).
HotlistManagerHooks Browser_hotlistHooks();

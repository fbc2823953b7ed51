// String ids of the Gopher client's texts.
#pragma once

#define IDS_GOPHER_CONNECTING 4

// A field of a fill-out form, as far as layout and painting place it.
#pragma once
#include "afxwin.h"

#include <cstdint>

class CInputElement : public CCmdTarget {
public:
    uint16_t type = 0;     // control type code; 13 is a hidden field
    int32_t width = 0;     // size of the control once made; 0 for hidden fields
    int32_t height = 0;
    int32_t x = -1;        // where painting last put it; -1 when not placed
    int32_t y = -1;
    int16_t state = 0;     // 0 never shown, 1 its control exists, -1 destroyed

    BOOL IsCreated() const { return state > 0; }
};

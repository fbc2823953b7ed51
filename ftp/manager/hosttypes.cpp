/*
 * Decodes a packed little-endian table in place from a module's resource: the four-byte header is
 * checked first, then fixed-size records become combo box items one at a time. A check that fails
 * before the loop leaves the combo box as it was.
 */
#include "hosttypes.h"

#include <cstdint>
#include <cstring>

void FillHostTypeCombo(HWND combo, HINSTANCE module)
{
    HRSRC found = module ? FindResourceA(module, HOSTTYPES_NAME, HOSTTYPES_TYPE) : nullptr;
    if (!found)
        return;
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const uint8_t* data = loaded ? (const uint8_t*)LockResource(loaded) : nullptr;
    if (!data || size < 4)
        return;
    uint16_t version = (uint16_t)(data[0] | data[1] << 8);
    if (version != 0)
        return;
    // A count beyond the resource stops at its last whole record.
    DWORD count = (uint16_t)(data[2] | data[3] << 8);
    // With 736 bytes this is (736 - 4) / 48 = 15 records, the 12 bytes left over ignored.
    DWORD fits = (size - 4) / HOSTTYPES_RECORD;
    if (count > fits)
        count = fits;
    for (DWORD i = 0; i < count; ++i) {
        const uint8_t* record = data + 4 + i * HOSTTYPES_RECORD;
        int16_t id = (int16_t)(record[0] | record[1] << 8);
        char name[HOSTTYPES_NAME_SIZE];
        // A name field without a NUL is cut at 32 characters, so the terminator still fits.
        size_t n = strnlen((const char*)record + 2, HOSTTYPES_NAME_SIZE - 1);
        std::memcpy(name, record + 2, n);
        name[n] = '\0';
        LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
        if (item != CB_ERR && item != CB_ERRSPACE)
            SendMessageA(combo, CB_SETITEMDATA, item, (LPARAM)id);
    }
}

// The browser's memory blocks: every block carries its own handle in front of
// the address its callers see, and only these functions take such an address.
#pragma once
#include <windows.h>
#include <cstdint>

void* winmem_alloc(uint32_t size);
// count x size bytes, zero-filled; null when the product does not fit 32 bits.
void* winmem_allocZeroed(uint32_t count, uint32_t size);
// Null leaves the old block allocated and intact.
void* winmem_realloc(void* address, uint32_t newSize);
void winmem_free(void* address);
// Free memory as the browser sees it (its GetFreeSpace): a fixed pool of
// 1 GB less the bytes the blocks above hold; 0 when they hold more.
uint32_t winmem_freeSpace();

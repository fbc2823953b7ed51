// The growable byte buffer. Sizes are 32-bit so that a long text run never
// wraps to a negative offset.
#include "records.h"
#include "winmem.h"

#include <cstdint>

// Starts without a data buffer; the first byte put allocates it. growby is the step by which the
// buffer grows later.
Chunk* Chunk_new(int32_t growby)
{
    Chunk* chunk = (Chunk*)winmem_alloc(sizeof(Chunk));
    if (!chunk)
        return nullptr;
    chunk->size = 0;
    chunk->growby = growby;
    chunk->allocated = 0;
    chunk->data = nullptr;
    return chunk;
}

int Chunk_putChar(Chunk* chunk, int byte)
{
    if (!chunk)
        return 0;
    if (chunk->size >= chunk->allocated) {
        // With growby 128 the first byte allocates 128 and the 129th reallocates to 256. The sum
        // is taken in 64 bits so that it can be compared with INT32_MAX before it is narrowed.
        int64_t capacity = (int64_t)chunk->allocated + chunk->growby;
        if (chunk->growby <= 0 || capacity > INT32_MAX)
            return 0;
        char* data = chunk->data ? (char*)winmem_realloc(chunk->data, (uint32_t)capacity)
                                 : (char*)winmem_alloc((uint32_t)capacity);
        // The chunk still holds its old buffer and sizes here, so a failed growth loses no byte
        // already stored.
        if (!data)
            return 0;
        chunk->data = data;
        chunk->allocated = (int32_t)capacity;
    }
    chunk->data[chunk->size++] = (char)byte;
    return 1;
}

void Chunk_putString(Chunk* chunk, LPCSTR text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p)
        if (!Chunk_putChar(chunk, (unsigned char)*p))
            return;
}

// The zero counts in size, so bytes put afterwards land behind it.
void Chunk_terminate(Chunk* chunk)
{
    Chunk_putChar(chunk, 0);
}

// Keeps the chunk and its growby, so it can be filled again.
void Chunk_clear(Chunk* chunk)
{
    if (!chunk)
        return;
    winmem_free(chunk->data);
    chunk->data = nullptr;
    chunk->size = 0;
    chunk->allocated = 0;
}

void Chunk_free(Chunk* chunk)
{
    if (!chunk)
        return;
    winmem_free(chunk->data);
    winmem_free(chunk);
}

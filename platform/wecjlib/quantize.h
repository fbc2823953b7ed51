// Reduction of 24-bit pictures to 256 colours by median cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Palette {
    uint8_t rgb[256][3];
    int count = 0;
};

// Pixels are BGR triples, `stride` bytes a row. Chooses at most 256 colours
// (the exact ones when there are no more) and writes one index per pixel.
void QuantizeMedianCut(const uint8_t* bgr, int width, int height, size_t stride, Palette& palette,
                       std::vector<uint8_t>& indices);

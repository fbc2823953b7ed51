// Median cut over a 5-bit-per-channel histogram. Each box's colour is the
// mean of the true colours in it; every pixel then takes the palette entry
// nearest to the mean of its histogram cell.
#include "quantize.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Reduces a BGR image to a palette of at most 256 colours and one index byte per pixel. An image
// with few enough colours keeps them exactly. Otherwise the pixels are counted into coarse cells,
// boxes of cells are split until there are 256 or none can be divided, and each box is averaged
// into a palette entry. The exact attempt may give up after writing some indices, but it leaves
// the palette count at 0, and the final pass overwrites every index.
constexpr int kCells = 32 * 32 * 32;

// Packs the top five bits of each channel, red highest, into an index below kCells. Red 255, green
// 128, blue 8 become 31, 16 and 1, giving 31744 + 512 + 1 = 32257.
inline int cellOf(const uint8_t* p)
{
    return (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3);
}

struct Cell {
    uint32_t count = 0;
    // 64 bits wide because a 32-bit sum of bright pixels would overflow after about 16.8 million
    // of them.
    uint64_t sum[3] = {0, 0, 0};  // r, g, b
};

struct Box {
    int lo[3], hi[3];  // inclusive cell ranges of r, g, b
    uint64_t count;
};

// Tightens the box to its occupied cells and recounts its pixels. Afterwards the first and last
// slice on each axis hold pixels, which split relies on to get two populated halves. An empty box
// keeps its ranges and gets count 0.
void shrink(Box& box, const std::vector<Cell>& cells)
{
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const Cell& c = cells[r << 10 | g << 5 | b];
                if (!c.count)
                    continue;
                count += c.count;
                int v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
    box.count = count;
    if (count)
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = lo[k];
            box.hi[k] = hi[k];
        }
}

// Splits at the median of the longest side; false when the box is one cell.
bool split(Box& box, Box& other, const std::vector<Cell>& cells)
{
    // On equal sides the earlier axis wins, in the order red, green, blue.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
            axis = k;
    if (box.hi[axis] == box.lo[axis])
        return false;
    std::vector<uint64_t> slice(32, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                int v[3] = {r, g, b};
                slice[v[axis]] += cells[r << 10 | g << 5 | b].count;
            }
    uint64_t half = box.count / 2, seen = 0;
    int cut = box.lo[axis];
    // Stops one short of the end so that the other half keeps at least the last slice. For slices
    // 4 to 7 holding 10, 1, 1 and 8 pixels, half is 10, so the cut falls after slice 4. With 1, 1,
    // 1 and 9 the half is never reached and the cut falls after slice 6.
    for (; cut < box.hi[axis] - 1; ++cut) {
        seen += slice[cut];
        if (seen >= half)
            break;
    }
    other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    // Both halves still carry the undivided count here, so each must be shrunk to correct its
    // count as well as its ranges.
    shrink(box, cells);
    shrink(other, cells);
    return true;
}

bool exactColours(const uint8_t* bgr, int width, int height, size_t stride, Palette& palette,
                  std::vector<uint8_t>& indices)
{
    std::unordered_map<uint32_t, uint8_t> seen;
    seen.reserve(512);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + y * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            uint32_t key = (uint32_t)p[2] << 16 | p[1] << 8 | p[0];
            auto it = seen.find(key);
            if (it == seen.end()) {
                // Tested before inserting, so the 257th distinct colour ends the attempt and an
                // index never exceeds 255.
                if (seen.size() == 256)
                    return false;
                uint8_t index = (uint8_t)seen.size();
                it = seen.emplace(key, index).first;
                palette.rgb[index][0] = p[2];
                palette.rgb[index][1] = p[1];
                palette.rgb[index][2] = p[0];
            }
            indices[(size_t)y * width + x] = it->second;
        }
    }
    palette.count = (int)seen.size();
    return true;
}

} // namespace

void QuantizeMedianCut(const uint8_t* bgr, int width, int height, size_t stride, Palette& palette,
                       std::vector<uint8_t>& indices)
{
    indices.assign((size_t)width * height, 0);
    palette.count = 0;
    if (width <= 0 || height <= 0)
        return;
    if (exactColours(bgr, width, height, stride, palette, indices))
        return;

    std::vector<Cell> cells(kCells);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + y * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            Cell& c = cells[cellOf(p)];
            ++c.count;
            c.sum[0] += p[2];
            c.sum[1] += p[1];
            c.sum[2] += p[0];
        }
    }

    std::vector<Box> boxes;
    boxes.push_back({{0, 0, 0}, {31, 31, 31}, 0});
    // Also fills in the pixel count, which the box was created without.
    shrink(boxes[0], cells);
    while (boxes.size() < 256) {
        // The box whose pixels lie farthest apart: population times longest side.
        int best = -1;
        uint64_t bestWeight = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            int side = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            // 1000 pixels over a side of 2 weigh 2000 and are split before 300 pixels over a side
            // of 6, which weigh 1800. A single-cell box has side 0 and is never picked.
            uint64_t weight = b.count * (uint64_t)side;
            if (side > 0 && weight > bestWeight) {
                best = (int)i;
                bestWeight = weight;
            }
        }
        // Every box is down to one cell, so the palette may end up well below 256 entries. Several
        // hundred colours that all share one cell yield a single entry.
        if (best < 0)
            break;
        Box other;
        if (!split(boxes[best], other, cells))
            break;
        boxes.push_back(other);
    }

    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0}, count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const Cell& c = cells[r << 10 | g << 5 | b];
                    count += c.count;
                    for (int k = 0; k < 3; ++k)
                        sum[k] += c.sum[k];
                }
        if (!count)
            continue;
        // Adding half the count rounds to nearest: a sum of 301 over 2 pixels gives 151.
        for (int k = 0; k < 3; ++k)
            palette.rgb[palette.count][k] = (uint8_t)((sum[k] + count / 2) / count);
        ++palette.count;
    }

    // Each used cell maps to the entry nearest to its mean colour.
    std::vector<int16_t> map(kCells, -1);
    // The search runs once per used cell rather than per pixel, and looks at all entries, so a
    // cell may take the colour of a box other than its own.
    for (int i = 0; i < kCells; ++i) {
        const Cell& c = cells[i];
        if (!c.count)
            continue;
        int mean[3];
        for (int k = 0; k < 3; ++k)
            mean[k] = (int)((c.sum[k] + c.count / 2) / c.count);
        int nearest = 0, best = INT32_MAX;
        for (int e = 0; e < palette.count; ++e) {
            int d0 = mean[0] - palette.rgb[e][0], d1 = mean[1] - palette.rgb[e][1], d2 = mean[2] - palette.rgb[e][2];
            int d = d0 * d0 + d1 * d1 + d2 * d2;
            // The strict comparison keeps the lowest entry when distances are equal.
            if (d < best) {
                best = d;
                nearest = e;
            }
        }
        map[i] = (int16_t)nearest;
    }
    // Each pixel was counted in the histogram, so its cell has an entry and the -1 marker is never
    // read here.
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + y * stride;
        uint8_t* out = indices.data() + (size_t)y * width;
        for (int x = 0; x < width; ++x, p += 3)
            out[x] = (uint8_t)map[cellOf(p)];
    }
}

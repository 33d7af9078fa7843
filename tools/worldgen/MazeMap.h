#pragma once
// A maze-like block map for path-finding tests and benchmarks: a grid of
// rooms joined by a spanning tree of openings (a depth-first maze from a
// fixed seed), with every fourth wall left open as well so that more than
// one way leads through. Header only, so tests and benchmarks build it
// without the generator's library.
#include <cstdint>
#include <utility>
#include <vector>

#include "world/MapFileWriter.h"

namespace worldgen {

struct MazeLayout {
    uint32_t rooms = 20;      // rooms per side
    uint32_t roomSize = 150;  // units, wall included
    uint32_t wall = 50;       // units
    uint32_t seed = 12345;

    uint32_t Side() const { return rooms * roomSize + wall; }
    // The centre of room (rx, ry) in units.
    std::pair<uint32_t, uint32_t> RoomCentre(uint32_t rx, uint32_t ry) const {
        return {wall + rx * roomSize + (roomSize - wall) / 2, wall + ry * roomSize + (roomSize - wall) / 2};
    }

    MapFileWriter::BlockBitmap Build() const {
        const uint32_t side = Side();
        MapFileWriter::BlockBitmap b = MapFileWriter::BlockBitmap::ForSize(side, side);
        b.BlockAll();
        std::vector<uint8_t> seen(size_t(rooms) * rooms, 0);
        uint32_t state = seed;
        auto next = [&state](uint32_t n) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        };
        auto open = [&](uint32_t rx, uint32_t ry) {
            uint32_t x = wall + rx * roomSize, y = wall + ry * roomSize;
            b.BlockRect(x, y, x + roomSize - wall, y + roomSize - wall, false);
        };
        // The gap between room (rx, ry) and its east (dx = 1) or north neighbour.
        auto join = [&](uint32_t rx, uint32_t ry, int dx) {
            uint32_t x = wall + rx * roomSize, y = wall + ry * roomSize;
            if (dx)
                b.BlockRect(x + roomSize - wall, y, x + roomSize, y + roomSize - wall, false);
            else
                b.BlockRect(x, y + roomSize - wall, x + roomSize - wall, y + roomSize, false);
        };
        std::vector<std::pair<uint32_t, uint32_t>> stack{{0, 0}};
        seen[0] = 1;
        open(0, 0);
        while (!stack.empty()) {
            auto [rx, ry] = stack.back();
            std::pair<uint32_t, uint32_t> options[4];
            int n = 0;
            if (rx + 1 < rooms && !seen[ry * rooms + rx + 1]) options[n++] = {rx + 1, ry};
            if (rx > 0 && !seen[ry * rooms + rx - 1]) options[n++] = {rx - 1, ry};
            if (ry + 1 < rooms && !seen[(ry + 1) * rooms + rx]) options[n++] = {rx, ry + 1};
            if (ry > 0 && !seen[(ry - 1) * rooms + rx]) options[n++] = {rx, ry - 1};
            if (n == 0) {
                stack.pop_back();
                continue;
            }
            auto [nx, ny] = options[next(uint32_t(n))];
            seen[ny * rooms + nx] = 1;
            open(nx, ny);
            if (nx != rx)
                join(nx < rx ? nx : rx, ry, 1);
            else
                join(rx, ny < ry ? ny : ry, 0);
            stack.push_back({nx, ny});
        }
        // Loops: every fourth remaining wall between rooms opens too.
        for (uint32_t ry = 0; ry < rooms; ++ry)
            for (uint32_t rx = 0; rx < rooms; ++rx) {
                if (rx + 1 < rooms && next(4) == 0) join(rx, ry, 1);
                if (ry + 1 < rooms && next(4) == 0) join(rx, ry, 0);
            }
        return b;
    }
};

} // namespace worldgen

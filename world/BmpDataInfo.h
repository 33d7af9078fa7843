#pragma once
// One area bitmap: an 8-bit picture turned into a grid of values 0 to 100
// with a centre and a radius. Skills use it as the shape of their effect area.
#include <cstdint>
#include <memory>

#include "world/WorldLoad.h"

class BmpDataInfo {
public:
    static constexpr int32_t kMaxSide = 8000;

    // Loads "<data folder>AreaBMP/<name>.bmp". A malformed file answers the
    // fatal text after its failure line; false with a null stop when memory
    // runs out or a pixel row cannot be read.
    bool bdi_TryLoadBmpFile(const char* fileName, WorldLoadStop* stop);
    bool bdi_LoadBmpFile(const char* fileName) {
        WorldLoadStop stop = nullptr;
        bool ok = bdi_TryLoadBmpFile(fileName, &stop);
        WorldStopOnFailure(stop);
        return ok;
    }

    int32_t bdi_CenterRow = 0;
    int32_t bdi_CenterColumn = 0;
    int32_t bdi_Radius = 0;
    int32_t bdi_Rows = 0;
    int32_t bdi_Columns = 0;
    std::unique_ptr<uint8_t[]> bdi_Grid;  // rows x columns

    // The value at (row, column); 0 outside the grid.
    uint8_t bdi_At(int32_t row, int32_t column) const {
        if (row < 0 || column < 0 || row >= bdi_Rows || column >= bdi_Columns) return 0;
        return bdi_Grid[size_t(row) * size_t(bdi_Columns) + size_t(column)];
    }
};

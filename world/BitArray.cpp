/*
 * Allocates, clears and releases the bit storage; since the old bytes are freed first, a failed
 * init leaves an empty set.
 */
#include "world/BitArray.h"

#include <cstring>
#include <new>

bool BitArray::ba_Init(int32_t n) {
    ba_Free();
    if (n < 0) return false;
    // Widened so that n + 7 cannot overflow; 9 bits give 2 bytes.
    int32_t bytes = int32_t((int64_t(n) + 7) / 8);
    ba_Data = new (std::nothrow) uint8_t[bytes ? bytes : 1]();
    if (!ba_Data) return false;
    ba_Bits = n;
    ba_Bytes = bytes;
    return true;
}

void BitArray::ba_Free() {
    delete[] ba_Data;
    ba_Data = nullptr;
    ba_Bits = 0;
    ba_Bytes = 0;
}

void BitArray::ba_ClearAll() {
    if (ba_Data) std::memset(ba_Data, 0, size_t(ba_Bytes));
}

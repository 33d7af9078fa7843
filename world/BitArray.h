#pragma once
// A fixed set of n bits in (n + 7) / 8 bytes, bit 0 being the least
// significant bit of its byte. The learned-passive list, the treasure-chest
// bits and the path finder keep their flags in one.
#include <cstdint>

class BitArray {
public:
    BitArray() = default;
    ~BitArray() { ba_Free(); }
    BitArray(const BitArray&) = delete;
    BitArray& operator=(const BitArray&) = delete;

    // Makes room for n bits (all clear); false for n < 0 or without memory.
    bool ba_Init(int32_t n);
    void ba_Free();
    void ba_ClearAll();

    // A bit at or past n answers false and is never written.
    bool ba_IsSet(uint16_t bit) const {
        return int32_t(bit) < ba_Bits && (ba_Data[bit >> 3] >> (bit & 7) & 1) != 0;
    }
    void ba_Set(uint16_t bit) {
        if (int32_t(bit) < ba_Bits) ba_Data[bit >> 3] = uint8_t(ba_Data[bit >> 3] | 1u << (bit & 7));
    }
    void ba_Clear(uint16_t bit) {
        if (int32_t(bit) < ba_Bits) ba_Data[bit >> 3] = uint8_t(ba_Data[bit >> 3] & ~(1u << (bit & 7)));
    }

    int32_t ba_BitCount() const { return ba_Bits; }
    int32_t ba_ByteCount() const { return ba_Bytes; }
    const uint8_t* ba_Raw() const { return ba_Data; }

private:
    uint8_t* ba_Data = nullptr;
    int32_t ba_Bits = 0;
    int32_t ba_Bytes = 0;
};

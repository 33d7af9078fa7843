#pragma once
// A map-link record: where a link leads. 97 bytes, packed; the bytes not
// named here are carried unchanged.
#include <cstdint>
#include <cstring>

#include "foundation/Names.h"

struct __attribute__((packed)) MapLinkRecord {
    static constexpr int kKey = 0;          // 20 bytes: the link's name in its NPC role's list
    static constexpr int kClientMap = 20;   // 12 bytes: the destination as the client names it
    static constexpr int kMap = 53;         // 12 bytes: the destination map name
    static constexpr int kX = 86;           // signed 32-bit
    static constexpr int kY = 90;           // signed 32-bit
    static constexpr int kTrailing = 94;    // 16-bit
    static constexpr int kFlag = 96;        // non-zero: parties may take the link

    uint8_t bytes[97];

    void mlr_SetClientMap(const Name3& n) { std::memcpy(bytes + kClientMap, n.fn_Bytes, 12); }
    void mlr_SetMap(const Name3& n) { std::memcpy(bytes + kMap, n.fn_Bytes, 12); }
    Name3 mlr_Map() const {
        Name3 n;
        std::memcpy(n.fn_Bytes, bytes + kMap, 12);
        return n;
    }
    void mlr_SetPoint(int32_t x, int32_t y) {
        std::memcpy(bytes + kX, &x, 4);
        std::memcpy(bytes + kY, &y, 4);
    }
    int32_t mlr_X() const {
        int32_t v;
        std::memcpy(&v, bytes + kX, 4);
        return v;
    }
    int32_t mlr_Y() const {
        int32_t v;
        std::memcpy(&v, bytes + kY, 4);
        return v;
    }
    void mlr_SetTrailing(uint16_t v) { std::memcpy(bytes + kTrailing, &v, 2); }
    uint8_t mlr_PartyFlag() const { return bytes[kFlag]; }
};
static_assert(sizeof(MapLinkRecord) == 97);

#pragma once
// What the scene tests of held states share: a packet sink per player, a
// field reader, and a fresh scan map on the shared object manager.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/PacketContainer.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace abstate_test {

// Every packet sent to one player, kept whole.
class Sink : public PacketContainerBase {
public:
    void pcb_Append(OrvelObjectClass::OrvelPlayer*, const ProtocolPacket& p) override {
        packets.emplace_back(p.pp_Data(), size_t(p.pp_Length()));
    }
    std::vector<std::string> Of(uint32_t dept, uint32_t cmd) const {
        std::vector<std::string> out;
        for (const std::string& b : packets)
            if (uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8) == (dept << 10 | cmd)) out.push_back(b);
        return out;
    }
    std::vector<std::string> packets;
};

template <class T>
T At(const std::string& b, size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Distance table, sub-layer rules and the object manager made ready, then a new map.
template <class... Args>
std::unique_ptr<scan_test::ScanMap> OpenScanMap(Args&&... args) {
    scan_test::InitDistanceTable();
    scan_test::LoadSubLayerRules();
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    return std::make_unique<scan_test::ScanMap>(g_OrvelObjectManager, std::forward<Args>(args)...);
}

} // namespace abstate_test

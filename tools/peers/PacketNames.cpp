/*
 * Looks command words up in a table that is built and sorted on the first call, then only read.
 * PacketLabel joins the numeric form with the name when there is one.
 */
#include "tools/peers/PacketNames.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "server/ProtocolCommands.h"

namespace peers {

namespace {

const std::vector<std::pair<uint16_t, const char*>>& Names() {
    static const std::vector<std::pair<uint16_t, const char*>> names = [] {
        std::vector<std::pair<uint16_t, const char*>> v = {
#define ZONE_PACKET_NAME(name) {proto::name.Word(), #name},
#include "ProtocolNames.inc"
#undef ZONE_PACKET_NAME
        };
        // The binary search needs this order. Stable sorting keeps words of equal value in list
        // order, so the first one listed gives the name.
        std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    }();
    return names;
}

} // namespace

const char* PacketName(uint16_t command) {
    const auto& v = Names();
    auto it = std::lower_bound(v.begin(), v.end(), command, [](const auto& e, uint16_t c) { return e.first < c; });
    return it != v.end() && it->first == command ? it->second : nullptr;
}

std::string CommandWord(uint16_t command) {
    // The department is the high 6 bits and the command the low 10: 4386 prints as 4/290.
    return std::to_string(command >> 10) + "/" + std::to_string(command & 0x3ff);
}

std::string PacketLabel(uint16_t command) {
    std::string label = CommandWord(command);
    if (const char* name = PacketName(command)) label += std::string(" ") + name;
    return label;
}

} // namespace peers

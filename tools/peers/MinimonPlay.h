#pragma once
// What the world manager and the game database keep of a character's
// auto-use minimon: the 50-byte record of every save (16/53 to the
// database, 16/54 to the world manager), handed back to the zone with the
// character's data (4/290 {handle, character, record}).
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "tools/peers/FrameCodec.h"

namespace peers {

class MinimonPlay {
public:
    using Record = std::array<uint8_t, 50>;
    static constexpr uint16_t kDatabaseSave = 16 << 10 | 53, kWorldSave = 16 << 10 | 54;

    // Keeps the record of a 16/53 (80 bytes with its command word) or a
    // 16/54 (58 bytes); false for any other frame or length.
    bool Keep(const Frame& f);
    // The 4/290 for the character on the zone handle; none before a save.
    std::optional<Frame> RecordFor(uint16_t zoneHandle, uint32_t charNo) const;
    std::optional<Record> Stored(uint32_t charNo) const;

private:
    mutable std::mutex lock_;
    std::map<uint32_t, Record> records_;
};

} // namespace peers

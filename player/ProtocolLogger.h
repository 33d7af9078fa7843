#pragma once
// A player's log of its last 16 client commands: the tick, where the player
// stood and the command word. Packet bodies are never kept.
#include <cstdint>

#include "foundation/TextLog.h"

struct ProtocolLogger {
    struct Entry {
        uint32_t tick = 0;
        int32_t x = 0;
        int32_t y = 0;
        uint16_t command = 0;
    };
    static constexpr uint8_t kEntries = 16;

    Entry entries[kEntries];
    uint8_t index = 0;

    void pl_Store(uint16_t command, uint32_t tick, int32_t x, int32_t y) {
        entries[index] = {tick, x, y, command};
        index = uint8_t((index + 1) & (kEntries - 1));
    }
    void pl_Clear() {
        for (Entry& e : entries) e.command = 0;
        index = 0;
    }
    // The ring to "KymLocateLog", oldest first: tick:x/y:department/command.
    void pl_Print() const {
        for (uint8_t i = 0; i < kEntries; ++i) {
            const Entry& e = entries[(index + i) & (kEntries - 1)];
            Logs::KymLocateLog << "\t" << int(e.tick) << ":" << e.x << "/" << e.y << ":" << int(e.command >> 10) << "/"
                               << int(e.command & 1023) << TextLog::endl;
        }
    }
};

#pragma once
// The hunt log: per player, how many monsters of each kind it killed and
// their total amount, reported to the game log server (1/45). A player
// counts at most 50 monster kinds for the life of its object: elements are
// zeroed when reported, never freed, and the kill of a 51st kind is not
// counted. A kind is reported at once when its count reaches 65000, and
// every kind when the player leaves its map.
//
// The operations take the player object of the caller (anything with
// so_GetRegistNumber(), the character registration number) or that number.
#include <concepts>
#include <cstdint>

#include "foundation/PooledList.h"
#include "server/PacketReader.h"

namespace HuntLog {

#pragma pack(push, 1)
// 1/45 to the game log (no protocol name).
struct MobHuntRecord {
    uint16_t command;
    uint32_t characterNumber;
    uint16_t monsterId;
    uint16_t count;
    uint32_t total;
};
ZONE_PACKET_LAYOUT(MobHuntRecord, 14);
#pragma pack(pop)

template <class T>
concept RegisteredCharacter = requires(const T& p) {
    { p.so_GetRegistNumber() } -> std::convertible_to<uint32_t>;
};

struct MobHuntElement {
    uint16_t monsterId = 0;
    uint16_t count = 0;
    uint32_t total = 0;

    // 1/45 {character, monster id, count, total} when the count is not 0;
    // then count and total become 0.
    void mhe_Send2Log(uint32_t characterNumber);
    template <RegisteredCharacter P>
    void mhe_Send2Log(const P& player) {
        mhe_Send2Log(uint32_t(player.so_GetRegistNumber()));
    }
};

class MobHuntLog : public CommonList<MobHuntElement> {
public:
    static constexpr uint16_t kKinds = 50;
    static constexpr uint16_t kReportCount = 65000;
    static constexpr int32_t kRecordLength = 14;

    MobHuntLog() : CommonList<MobHuntElement>(kKinds) {}

    // Counts one kill of amount.
    void mhl_Logging(uint32_t characterNumber, uint16_t monsterId, uint32_t amount);
    // Reports every element in list order.
    void mhl_SendAll2Log(uint32_t characterNumber);
    // The element of a monster, or null.
    MobHuntElement* mhl_Find(uint16_t monsterId);

    template <RegisteredCharacter P>
    void mhl_Logging(const P& player, uint16_t monsterId, uint32_t amount) {
        mhl_Logging(uint32_t(player.so_GetRegistNumber()), monsterId, amount);
    }
    template <RegisteredCharacter P>
    void mhl_SendAll2Log(const P& player) {
        mhl_SendAll2Log(uint32_t(player.so_GetRegistNumber()));
    }
};

} // namespace HuntLog

// The same classes under the name other parts of the game use.
namespace HuntingLog = HuntLog;

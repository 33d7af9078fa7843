#pragma once
// The monsters each player helped to kill in a kingdom quest, shown to the
// player (22/34) at each kill and again at a login on the quest's map.
#include <cstdint>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace KQContribute {

struct Contribution {
    uint32_t charNo;
    uint32_t kills;
};

struct KQEntry {
    int32_t handle;
    std::vector<Contribution> players;
};

class KQContributeList {
public:
    static constexpr int kRoom = 30;
    KQContributeList() { quests_.reserve(kRoom); }

    KQEntry* kqcl_FindKQ(int32_t handle);
    // Empties the quest's contributions, or appends an empty entry.
    void kqcl_NewKQ(int32_t handle);
    void kqpl_EndOfKQ(int32_t handle);
    uint32_t kqcl_GetMobKill(int32_t handle, uint32_t charNo);
    // Adds the kills (saturating) and sends the player's count with the
    // quest id (22/34); nothing for a quest without entry. The new count.
    uint32_t kqcl_SendMobKill(int32_t handle, OrvelObjectClass::OrvelObject& player, uint16_t questId,
                              uint32_t added);
    void kqcl_Clear() { quests_.clear(); }
    size_t kqcl_Count() const { return quests_.size(); }

private:
    std::vector<KQEntry> quests_;
};

extern KQContributeList g_KQContributeList;

} // namespace KQContribute

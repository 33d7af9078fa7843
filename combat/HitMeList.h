#pragma once
// Who hurt a monster: damage per player while it fights, gathered per raid,
// party or lone player when it dies; the group with the most damage owns the
// loot, and the monster's experience is shared by damage, with the party
// bonus, the level handicap and the members' limits.
#include <cstdint>
#include <vector>

#include "world/ObjectHandle.h"
#include "world/OrvelDropItem.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

// The loot owner of a kill (OrvelMultiTypeHandle) lives with the ground items.

namespace HitMeList {

using Object = OrvelObjectClass::OrvelObject;

// Damage is added in 64 bits and held there: a long fight never wraps.
int64_t SaturatingAdd(int64_t a, int64_t b);

struct Enemy {
    enum Kind : int32_t { Player = 0, Party = 1, Raid = 2 };
    int32_t kind = Player;
    uint16_t number = 0xFFFF;  // party or raid
    int32_t charNo = -1;       // player
    uint16_t handle = 0xFFFF;  // player
    uint32_t lastHitTick = 0;
    int64_t damage = 0;
    Object* object = nullptr;  // the player that last stored into it

    // Orders by kind, then number (party/raid, else character), then handle.
    static int e_ObjCompare(const Enemy& a, const Enemy& b);
};

struct PlayerRecord {
    int32_t charNo = -1;  // -1: the player has gone
    Object* object = nullptr;
    uint32_t lastHitTick = 0;
    int64_t damage = 0;
};

// One share-out member.
struct Member {
    Object* object = nullptr;
    uint8_t level = 0;
    bool eligible = false;
    uint32_t share = 0;
};

// The members of one party or raid near the monster and their shares.
class NearFriendInformationSummary {
public:
    static constexpr int kMaxLevelGap = 20;
    void nfis_Clear();
    void nfis_Add(Object* player, uint8_t level);
    uint32_t range = 0;
    std::vector<Member> members;

    void nfis_MaxLevel();
    // The weights and the eligible members (at most 20 levels below the best).
    void nfis_Weigh();
    void nfis_Share(uint32_t amount);
    void nfis_ShareBonus(uint32_t amount);
    // Every member above its level's limit is cut to it; the sum of the cuts.
    uint32_t nfis_CutToLimit();
    // Each member's share to its player.
    void nfis_ExpDistribute(uint16_t mobId, uint16_t mobHandle);
    // The share-out of one party share, steps 1 to 7 (no distribution).
    void nfis_ShareOut(uint32_t share);

    int maxLevel = 0;
    double weightAll = 0;      // sum of (level + 5)^2
    double weightEligible = 0; // sum of level^2 over the eligible
    int eligibleCount = 0;
};

// Where a share goes once computed: the player's own multipliers. Tests
// install a sink to read the shares as they leave.
struct ExperienceSink {
    virtual ~ExperienceSink() = default;
    virtual void es_Give(Object& player, uint32_t amount, uint16_t mobId, uint16_t mobHandle) = 0;
};
void SetExperienceSink(ExperienceSink* sink);

// The monster's values the share-out reads.
struct MobExperience {
    int64_t level = 0;        // a 32-bit column
    uint32_t experience = 0;  // the override when set, else the table's
    uint16_t range = 0;
    uint16_t mobId = 0xFFFF;
    uint16_t handle = 0xFFFF;
};
// Read from the monster's data and its override.
MobExperience ReadMobExperience(Object& monster);

class EnemyList {
public:
    static constexpr int kGroups = 16;
    static constexpr int kPlayers = 100;

    void el_AddDamage(Object* attacker, int32_t damage);
    void el_StoreAll(Object* killer, int32_t lastDamage, Object* monster);
    void el_Store(Object* attacker, int64_t damage, uint32_t tick);
    OrvelMultiTypeHandle el_FindLooter();
    void el_DropFarPlayers(Object& monster, uint16_t range);
    void el_ExpDistribute(Object& monster);
    // The same with the monster's values given.
    void el_ExpDistribute(Object& monster, const MobExperience& mob);
    void el_Clear();

    int64_t el_Total() const { return total_; }
    const std::vector<Enemy>& el_Groups() const { return groups_; }
    const std::vector<PlayerRecord>& el_Players() const { return players_; }

private:
    void lid_Call(const Enemy& e, const MobExperience& mob, uint32_t base, Object& monster);
    // A record's player, found again by character number when its object
    // changed; null (and the record marked -1) when it has gone.
    Object* Resolve(PlayerRecord& r);

    std::vector<Enemy> groups_;
    std::vector<PlayerRecord> players_;
    int64_t total_ = 0;
};

// The group an attacker's damage counts for; false for no player.
bool GroupOf(Object* attacker, Enemy* out);
// The monster's list, made on first use.
EnemyList& EnemyListOf(Object& monster);
// A respawn: the enemy list emptied and the death bookkeeping reset.
void ClearForRegen(Object& monster);

// lh4ed_Handicap x share, truncated.
uint32_t ed_SoloAmount(int64_t playerLevel, int64_t mobLevel, uint32_t share);

} // namespace HitMeList

#pragma once
// The skill cast: the client's requests (9/64 at an object, 9/65 at a point,
// 9/68 abort), monster casts from their AI, the cast start with its packets,
// and the cast end step each routine, which pays, sets the cool time and
// hands the skill to the blast (combat/skill/SkillBlast.h).
#include <cstdint>

#include "combat/skill/SkillCastRecord.h"
#include "server/PacketFrame.h"
#include "world/OrvelObject.h"

struct SkillDataIndex;
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace skillcast {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

// Refusal codes (9/52) and abort answers (9/69).
enum Code : uint16_t {
    kNotMode2 = 4032, kCasterBarred = 4033, kTargetShielded = 4034, kNoSkillMap = 4035, kBusy = 4036,
    kNotSkill = 4038, kSilenced = 4039, kCoolTime = 4040, kNoSP = 4041, kRange = 4042, kNoLocation = 4043,
    kFeared = 4044, kRefused = 4045, kNoSummon = 4046, kLineBlocked = 4049, kCaptivated = 4050, kSouls = 4051,
    kNoState = 4052, kHPOrToggle = 4053, kMountEnemy = 4054, kNoHeal = 4055, kReviveOffer = 4056, kNoLP = 4060,
    kAbortDone = 8424, kAbortRiding = 8425, kAbortNotMode2 = 8426,
};

// Abstate indices with a fixed role in the checks.
constexpr uint16_t kShield = 291, kNoCast = 326, kNoSoulNeed = 394, kBarred = 499;
// The fear abort spares this skill.
constexpr uint16_t kFearExempt = 29203;

// ms to ticks of 100 ms, truncated.
inline uint32_t MsToTicks(uint32_t ms) { return uint32_t(uint64_t(ms) * 10 / 1000); }
// The squared reach for r = radius + reach: (r * 10 / 8, at most r + 60)^2.
inline uint64_t ReachLimitSquared(int64_t r) {
    int64_t limit = r * 10 / 8;
    if (limit > r + 60) limit = r + 60;
    if (limit < 0) limit = 0;
    return uint64_t(limit) * uint64_t(limit);
}

// --- the record ---
uint16_t smo_CastingSkill(const Object& self);  // 0xFFFF when not casting
uint32_t CastEnd(const Object& self);
uint16_t CastSerial(const Object& self);
uint16_t CastError(const Object& self);
bool BlastHold(const Object& self);
void SetBlastHold(Object& self, bool on);
void scs_Clear(Object& self);

// --- casting ---
void smo_SkillBash_Casting(Object& self, const SkillDataIndex* skill, Object* target, const LocationRecord* point,
                           int32_t delayMs);
// The monster's cast from its AI: the weapon-skill flag by special argument
// 18, the skill's own cast time.
void sm_SkillBash_Casting(Object& mob, const SkillDataIndex* skill, Object* target, const LocationRecord* point);
void sp_castabort(Object& self);
void smo_DropCast(Object& self);
void sp_SkillShiftCancel(Object& self);
// A feared player's running cast is aborted; the first abort since the last
// cast start reports 4044.
void sp_FearAbort(Player& player);
// The cast end step, every routine while casting.
void smo_CastRoutine(Object& self);
// The cost: players through their learned-skill list, others SP only.
bool CheckCost(Object& self, const SkillDataIndex* skill, bool pay);

// --- the revive offer, the set-item ring, the soul rate ---
bool sp_ReviveOfferPending(const Object& target);
void sp_SetReviveOffer(Object& player, bool pending);
// smo_ply_SetItemEffect: the player's set-item block for the skill, copied
// into the process-wide ring of 128; a player without a slot takes the
// ring's next one (overwriting it). Answers the slot.
uint16_t smo_ply_SetItemEffect(Object& player, uint16_t skillId);
// The block of a ring slot while it still belongs to the caster, else null.
const SetItemSkillEffect* SetItemEffectOf(uint16_t slot, const Object& caster);
// A skill that asks for souls: the DamageBySoul factor for the souls the
// caster holds on the target; 1000 otherwise.
int32_t SoulRate(Object& caster, const SkillDataIndex* skill, const Object* target);

// --- a mount's casts for its rider (nothing without a rider) ---
void so_smv_SkillBash_Object(Object& mount, uint16_t id, uint16_t handle, Player* rider);
void so_smv_SkillBash_Field(Object& mount, uint16_t id, int32_t x, int32_t y, Player* rider);

// --- the player's requests and the report after them ---
void sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(Player& player, const NETCOMMAND* packet, int n);
void sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(Player& player, const NETCOMMAND* packet, int n);
void sp_NC_BAT_SKILLBASH_CASTABORT_REQ(Player& player);
// 9/52 with the error word when it is set; the word is cleared.
void sp_ReportCastError(Player& player);

// --- the checks an item-fired skill shares with the requests ---
// While moving in mode 3 only instant skills without a stand special start.
bool sp_MovingRefuses(Object& player, const SkillDataIndex* skill);
// Whether any of the skill's states can take hold on the target.
bool sp_StatesCanHold(const SkillDataIndex* skill, Object& target);
bool sp_IsPartnerSummon(const SkillDataIndex* skill);
// A dash skill (special 45) shoots the caster to its point.
bool sp_IsDash(const SkillDataIndex* skill);
// The swing in progress stops; the resume-after-cast bit follows the skill's row.
void sp_SwingResume(Player& player, const SkillDataIndex* skill);
// After a successful start: the fear report and the error word cleared.
void sp_CastStarted(Object& self);

} // namespace skillcast

// Within a match: the dice duel, guild points and guild skills, the master
// buff, the score multiplier and flag marks, tournament items, team NPCs
// and advantage monster groups.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/SkillDataBox.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "mob/MobHatchery.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "social/GuildPlayer.h"
#include "social/GuildTournamentSystem.h"
#include "social/PartyPlayer.h"
#include "social/SocialTableRows.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace gt_features {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

// Runs what happens inside a guild match beyond plain kills. The dice duel, guild skills and
// tournament items all act on the two teams, adding score, spending points, setting abnormal
// states or breeding mobs. Player handles and character numbers are looked up again at each use,
// so a member who has left is skipped. Rebalance turns the score gap into the behind flag and step
// of each team, and those steer both the item draw in CreateItemEffect and the advantage monster
// groups. ChangeMultiplier and UpdateFlagMarks work as a pair: the first stores the value, the
// second shows it on the flags held.
constexpr uint16_t kFlagMark = 366;

// Handles are 16 bits wide, so a larger value yields no player instead of being cut down to
// somebody else's handle: 0x10005 would otherwise find handle 5.
Player* GtfPlayerAt(uint32_t handle) { return handle > 0xFFFF ? nullptr : party::PlayerByHandle(uint16_t(handle)); }
Player* PlayerByNumber(uint32_t charNo) { return party::PlayerByCharNo(int32_t(charNo)); }

// Carries the target map and the packet through the untyped context pointer of the player walk.
struct GtfMapWalk {
    const FieldMapBase* map;
    const ProtocolPacket* packet;
};

// Compares map pointers, so the packet reaches just the players standing on that very map.
bool GtfMapVisit(Player& p, void* context) {
    const GtfMapWalk& w = *static_cast<const GtfMapWalk*>(context);
    if (p.so_GetFieldMap() == w.map) p.so_SendProtocol(*w.packet);
    return true;
}

// The anchor serves only to name the map. The walk record lives on the stack and is lent to the
// walk by address, so it must not be kept after the call. An anchor without a map sends nothing.
void SendToMapOf(const Object* anchor, const ProtocolPacket& packet) {
    if (anchor == nullptr || anchor->so_GetFieldMap() == nullptr) return;
    GtfMapWalk walk{anchor->so_GetFieldMap(), &packet};
    WorldService::Get().som_ForEachPlayer(&GtfMapVisit, &walk);
}

// The filter that guild skills and tournament items put on players before they touch them. An
// object in a mode other than these four is passed over.
bool Active(Object& o) {
    const uint8_t mode = o.so_GetMode();
    return mode == 1 || mode == 2 || mode == 4 || mode == 6;
}

} // namespace gt_features

using namespace gt_features;

namespace gt {

// Stores the guild on the mob and then shows it to the players around with 29/141. The guild stays
// set even when the mob has no location yet or the packet is empty; in those cases only the
// broadcast is left out.
void so_mob_SetGuildRegNum(OrvelObjectClass::OrvelMob& mob, uint32_t guild) {
    mob.so_mob_SetGuildRegNum(guild);
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 141);
    b.u16(uint16_t(mob.so_OwnHandle())).u32(guild);
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() == 0 || mob.so_GetLocation() == nullptr) return;
    mob.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), mob.so_GetLocation(), 0, nullptr, &broadcast, false, 0xFFFF);
}

} // namespace gt

// --- the dice duel ---

void gt::DiceGame::Start(uint32_t ticks, uint32_t a, uint32_t b) {
    a_ = a, b_ = b;
    rollA_ = rollB_ = 0;
    game_.pt_SetPeriod(ticks);
    game_.pt_Start(1);
    // The warning comes 50 ticks before the end: a duel of 300 ticks warns after 250. One of 50
    // ticks or less has no room for that and warns at its end.
    warning_.pt_SetPeriod(ticks > 50 ? ticks - 50 : ticks);
    warning_.pt_Start(1);
}

// Takes one throw and returns true only when it counted. Outsiders, second throws and throws
// without a running duel are reported and change nothing. Routine also calls it for those who let
// the time run out, so the thrower may be offline: his roll then counts but no packet is sent.
bool gt::DiceGame::Throw(uint32_t charNo) {
    if (!game_.pt_IsActive()) {
        if (owner) owner->Report(gt::kNoDuel);
        return false;
    }
    bool done = false;
    if (charNo == a_ || charNo == b_) {
        const bool isA = charNo == a_;
        uint32_t& mine = isA ? rollA_ : rollB_;
        const uint32_t other = isA ? rollB_ : rollA_;
        if (mine != 0) {
            if (owner) owner->Report(gt::kAlreadyThrown);
        } else {
            uint32_t roll = 0;
            // The remainder plus one gives 1 to 6: a draw of 500 leaves 2 and rolls 3. The draw
            // repeats while it equals the other side's roll, so a duel can't end in a tie. For the
            // first thrower the other roll is still 0, which no draw can equal.
            do roll = g_RandomTable.rt_PerMille() % 6 + 1;
            while (roll == other);
            mine = roll;
            done = true;
            if (Player* p = PlayerByNumber(charNo)) {
                PacketBuilder<16> out;
                PacketBuild b(out, 29, 213);
                b.u32(guild::sp_GetGuildRegNum(*p)).u32(roll);
                if (b.pb_Finish()) SendToMapOf(p, out);
            }
        }
    } else if (owner) {
        owner->Report(gt::kNotRepresentative);
    }
    // Checked after each call, so the second valid throw settles the duel at once without waiting
    // for the timer.
    if (rollA_ != 0 && rollB_ != 0) Finish();
    return done;
}

// Stops the timer before naming the winner, and an inactive timer ends the method at its first
// line, so one duel pays its bonus once.
void gt::DiceGame::Finish() {
    if (!game_.pt_IsActive()) return;
    game_.pt_Start(0);
    if (rollA_ == rollB_) return;
    if (owner) owner->DiceWinner(rollB_ < rollA_ ? a_ : b_);
}

// Both timers are advanced before either is handled. After an early finish the game timer is
// inactive and the warning is no longer advanced, so no late warning goes out.
void gt::DiceGame::Routine(uint32_t elapsed) {
    if (!game_.pt_IsActive()) return;
    const bool gameDue = game_.pt_Elapse(elapsed);
    const bool warningDue = warning_.pt_Elapse(elapsed);
    if (gameDue) {
        // Whoever has not thrown throws now.
        if (rollA_ == 0) Throw(a_);
        // The throw for the first side may already have finished the duel, hence the second look
        // at the timer. If neither had thrown, the first call only stores a roll and this one
        // brings the finish.
        if (rollB_ == 0 && game_.pt_IsActive()) Throw(b_);
        game_.pt_Start(0);
    }
    if (warningDue) {
        Player* p = PlayerByNumber(a_);
        // Either duellist will do, as he is needed only to find the map.
        if (p == nullptr) p = PlayerByNumber(b_);
        PacketBuilder<16> out;
        PacketBuild b(out, 29, 214);
        // The 5 fits the 50 ticks held back in Start, at the ten ticks a second used for the
        // timers.
        b.u32(5);
        if (p != nullptr && b.pb_Finish()) SendToMapOf(p, out);
        warning_.pt_Start(0);
    }
}

// Starts a duel between the two representatives. A stored handle that no longer finds a player
// makes the team choose a new one. If either team has nobody online, no duel starts, though the
// asked length is still remembered.
void GuildTournamentSystem::DiceGameStart(uint32_t ticks) {
    diceAsked_ = ticks;
    Player* a = GtfPlayerAt(teams_[0].representative);
    if (a == nullptr) a = UpdateRepresentative(0);
    Player* b = GtfPlayerAt(teams_[1].representative);
    if (b == nullptr) b = UpdateRepresentative(1);
    if (a == nullptr || b == nullptr) return;
    dice_.Start(ticks, uint32_t(party::sp_CharNo(*a)), uint32_t(party::sp_CharNo(*b)));
    PacketBuilder<64> out;
    // Names both sides to the map, team 0 first: guild, handle and a name of 20 bytes for each.
    PacketBuild p(out, 29, 210);
    const Name5 na = player::ObjectOps::Of(*a).sp_GetCharName(*a), nb = player::ObjectOps::Of(*b).sp_GetCharName(*b);
    p.u32(teams_[0].guild).u16(uint16_t(a->so_OwnHandle())).text(na.fn_Data(), 20);
    p.u32(teams_[1].guild).u16(uint16_t(b->so_OwnHandle())).text(nb.fn_Data(), 20);
    if (p.pb_Finish()) SendToMapOf(a, out);
}

void GuildTournamentSystem::DiceThrow(Player& player) { dice_.Throw(uint32_t(party::sp_CharNo(player))); }

// The winner is looked up anew and his team taken from his present guild. If he is offline by now,
// the bonus goes to nobody. The bonus passes through AddScore and so can win the match.
void GuildTournamentSystem::DiceWinner(uint32_t charNo) {
    Player* p = PlayerByNumber(charNo);
    if (p == nullptr) return;
    const int team = TeamOfPlayer(*p);
    if (team < 0) {
        Report(gt::kNoTeam);
        return;
    }
    AddScore(team, gt::kDiceBonus);
}

// --- guild points and skills ---

void GuildTournamentSystem::AddPlayerDie(int team, int32_t points) {
    GuildGroup& t = teams_[team];
    t.points = points;
    if (t.members.empty()) return;
    Player* rep = GtfPlayerAt(t.representative);
    if (rep == nullptr) rep = UpdateRepresentative(team);
    if (rep == nullptr) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 29, 206);
    b.u16(uint16_t(points));
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("GuildTourmentSystem::AddPlayerDie : Packet Too Long", b.pb_Length());
        return;
    }
    rep->so_SendProtocol(out);
}

// Only the representative may spend the team's points. Comparing the object pointers is enough,
// since both come from living players. 1 - team turns 0 into 1 and 1 into 0 and so names the
// enemy.
bool GuildTournamentSystem::PlayerUseGuildSkill(Player& player, int32_t index) {
    const int team = TeamOfPlayer(player);
    if (team < 0) {
        Report(gt::kNoTeam);
        return false;
    }
    Player* rep = GtfPlayerAt(teams_[team].representative);
    if (rep == nullptr) rep = UpdateRepresentative(team);
    if (rep != &player) {
        Report(gt::kNotRepresentative);
        return false;
    }
    return UseGuildSkill(team, index, 1 - team);
}

// Checks the index, the table row, the cooldown and the points in that order, and nothing changes
// until all four pass. The index is the sequence number of the skill within the team's tournament
// type and also the place of its timer.
bool GuildTournamentSystem::UseGuildSkill(int team, int32_t index, int enemy) {
    FUNCTION_TRACE("GuildTourmentSystem::UseGuildSkill");
    GuildGroup& t = teams_[team];
    if (index < 0 || index >= int32_t(t.skillTimers.size())) {
        DebugMessage("GuildTourmentSystem::UseGuildSkill [ID is out of range]\tType:%u\tID:%d\tVector Size:%d", t.type,
                     int(index), int(t.skillTimers.size()));
        Report(gt::kUnknownSkill);
        return false;
    }
    const GuildTournamentSkillTable* table = GuildTournamentSkillTable::GetTable();
    const GUILD_TOURNAMENT_SKILL* row = table ? table->GetSkill(uint16_t(t.type), uint16_t(index)) : nullptr;
    if (row == nullptr) {
        g_Assert.ac_AssertFail("GuildTourmentSystem::UseGuildSkill Not Find GuildTournamentState Type :", int(t.type),
                               int(index));
        Report(gt::kUnknownSkill);
        return false;
    }
    if (t.skillTimers[size_t(index)].pt_IsActive()) {
        Report(gt::kSkillCooling);
        return false;
    }
    // Having exactly the cost is enough: 5 points pay for a skill of 5 and leave 0.
    if (t.points < int32_t(row->Cost)) {
        Report(gt::kFewPoints);
        return false;
    }
    AddPlayerDie(team, t.points - int32_t(row->Cost));
    const int target = row->Target == GUILD_TOURNAMENT_SKILL::kOwnTeam ? team : enemy;
    // The name field may fill all 32 bytes without a closing zero, so its length is bounded before
    // the string is made.
    const uint16_t state = gt::StateIndex(std::string(row->AbStateIndex, strnlen(row->AbStateIndex, 32)));
    if (state == gt::kNoState) {
        Report(gt::kUnknownSkill);
    } else {
        for (const GuildTournamentMemberRecord& m : teams_[target].members) {
            Player* p = GtfPlayerAt(m.handle);
            // A handle may have passed to another player since the member was recorded, so his
            // guild must still match the team. Members who are offline or in a mode Active refuses
            // are skipped.
            if (p == nullptr || guild::sp_GetGuildRegNum(*p) != teams_[target].guild || !Active(*p)) continue;
            abstate::ObjectOps::Of(*p).so_AbnormalState_SetDefault(*p, p, state, 1, true);
        }
    }
    // TickTeam stops this timer once its period has passed, which makes the skill usable again.
    t.skillTimers[size_t(index)].pt_Start(1);
    return true;
}

// --- master buff ---

void GuildTournamentSystem::ApplyMasterBuff(int team) {
    GuildGroup& t = teams_[team];
    if (t.members.empty() || t.members.front().grade != 0) return;
    Player* master = GtfPlayerAt(t.members.front().handle);
    if (master == nullptr) return;
    const GuildTournamentMasterBuffTable* table = GuildTournamentMasterBuffTable::GetTable();
    const uint16_t state = gt::StateIndex(table ? table->GetBuffName(uint16_t(t.type)) : std::string());
    if (state == gt::kNoState) return;
    abstate::ObjectOps::Of(*master).so_AbnormalState_SetDefault(*master, master, state, 1, true);
}

// Does not give the buff back at once. It starts the master timer, and TickTeam applies the buff
// when that runs out. Members other than the front one of grade 0 are ignored.
void GuildTournamentSystem::MasterRevive(Player& player) {
    const int team = TeamOfPlayer(player);
    if (team < 0) return;
    GuildGroup& t = teams_[team];
    if (t.members.empty() || t.members.front().grade != 0 || t.members.front().handle != player.so_OwnHandle()) return;
    t.masterTimer.pt_Start(1);
}

// --- score multiplier and flag marks ---

void GuildTournamentSystem::ChangeMultiplier(int team, uint32_t value) {
    GuildGroup& t = teams_[team];
    Player* first = nullptr;
    for (const GuildTournamentMemberRecord& m : t.members)
        if ((first = GtfPlayerAt(m.handle)) != nullptr) break;
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 242);
    b.u8(uint8_t(value)).u32(t.guild);
    if (first != nullptr && b.pb_Finish()) SendToMapOf(first, out);
    t.multiplier = value;
    t.multiplierTimer.pt_Start(value >= 2 ? 1 : 0);
}

// Brings each flag's mark in line with its holder's multiplier, so it can be called after any
// change of holder or multiplier. The state is set only where it is absent and reset only where it
// is present, which makes repeated calls harmless. A neutral flag has no team and loses its mark.
void GuildTournamentSystem::UpdateFlagMarks() {
    for (const GuildTournamentFlag& f : flags_) {
        Object* flag = g_OrvelObjectManager.som_GetObject(f.handle);
        if (flag == nullptr) continue;
        const int team = TeamOf(f.holder);
        abstate::ObjectOps& states = abstate::ObjectOps::Of(*flag);
        if (team >= 0 && teams_[team].multiplier > 1) {
            if (!states.so_IsAbstateActive(*flag, kFlagMark))
                states.so_AbnormalState_SetDefault(*flag, flag, kFlagMark, 1, true);
        } else if (states.so_IsAbstateActive(*flag, kFlagMark)) {
            states.so_AbnormalState_Reset(*flag, kFlagMark);
        }
    }
}

// --- tournament items ---

void GuildTournamentSystem::CreateItemEffect(Object* giver, Player& player, uint16_t effect) {
    FUNCTION_TRACE("GuildTournamentSystem::CreateItemEffect");
    const int team = TeamOfPlayer(player);
    if (team < 0 || !IsRegisterPlayer(player)) {
        Report(gt::kNoTeam);
        return;
    }
    GuildGroup& t = teams_[team];
    if (effect == 0) {
        // Effect 0 asks for a draw. The odds depend on whether the team is behind and on its step,
        // both as last stored by Rebalance.
        const GTIGetRateTable* rates = GTIGetRateTable::GetTable();
        effect = rates ? rates->GetItemIDbyProbabilityCalculate(t.behind ? 1 : 0, uint32_t(t.step)) : 0;
    }
    {
        PacketBuilder<8> out;
        PacketBuild b(out, 29, 240);
        b.u16(effect);
        if (b.pb_Finish()) player.so_SendProtocol(out);
    }
    const GTIServerTable* rows = GTIServerTable::GetTable();
    if (rows == nullptr) return;
    std::vector<Object*> targets;
    bool gathered = false;
    for (uint32_t i = 0; i < rows->GetRowCount(); ++i) {
        const GTIServer* row = rows->GetRow(i);
        if (row == nullptr) {
            g_Assert.ac_AssertFail("GuildTournamentSystem::CreateItemEffect", int(i));
            return;
        }
        if (row->ItemEffectID != effect) continue;
        if (row->Action == 2) {
            // The multiplier must be stored first, since the flag marks are derived from it. This
            // action needs no targets and leaves the list alone.
            ChangeMultiplier(team, 2);
            UpdateFlagMarks();
            continue;
        }
        // Gathered at the first such row; later rows reuse a list that holds any.
        const bool gathersNow = targets.empty();
        if (gathersNow) {
            gathered = true;
            switch (row->TargetKind) {
            case 1:
                if (Active(player)) targets.push_back(&player);
                break;
            case 9: {
                const int other = team == 0 ? 1 : 0;
                // Enemy members are taken in the order of the member list, lowest grade number
                // first. That matters when the list is cut down below.
                for (const GuildTournamentMemberRecord& m : teams_[other].members)
                    if (Player* p = GtfPlayerAt(m.handle); p != nullptr && Active(*p)) targets.push_back(p);
                break;
            }
            case 11:
                // The team's own NPCs as entered by AddTeamNPC. They and the giver are taken
                // without the Active check that players must pass.
                for (uint16_t h : t.npcs)
                    if (Object* o = g_OrvelObjectManager.som_GetObject(h)) targets.push_back(o);
                break;
            case 13:
                if (giver != nullptr) targets.push_back(giver);
                break;
            default:
                break;
            }
            // A limit of 0 means no limit. With a limit of 3 and five enemies gathered, the first
            // three stay.
            if (row->MaxTargets != 0 && targets.size() > row->MaxTargets) targets.resize(row->MaxTargets);
        }
        const std::string name(row->Name, strnlen(row->Name, sizeof row->Name));
        for (Object* target : targets) {
            switch (row->Action) {
            case 1: {
                const uint16_t state = gt::StateIndex(name);
                if (state == gt::kNoState) {
                    g_Assert.ac_AssertFail("GuildTournamentSystem::CreateItemEffect Not Find Abstate ID :", int(effect));
                    return;
                }
                abstate::ObjectOps& states = abstate::ObjectOps::Of(*target);
                // A target that resists is passed over quietly and the state is not tried on it.
                // Only a failed setting without resistance is logged.
                if (!states.so_AbnormalState_Resist(*target, state) &&
                    !states.so_AbnormalState_SetDefault(*target, &player, state, row->Value, true))
                    g_Assert.ac_AssertFail("templog :", int(state));
                break;
            }
            case 0: {
                const SkillDataIndex* skill = g_SkillDataBox.GetSkillIndexByName(name.c_str());
                if (skill == nullptr) {
                    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::sm_UseWeapon : Null skill", 0);
                    return;
                }
                // The target is both caster and aim, so the skill goes off at its own position.
                combat::ObjectOps::Of(*target).smo_SkillBash_Casting(*target, skill, target, target->so_GetLocation(), 0);
                break;
            }
            case 3: {
                const GTIBreedSubjectTable* subjects = GTIBreedSubjectTable::GetTable();
                const GTIBreedSubject* subject = subjects ? subjects->FindSubject(row->Key) : nullptr;
                // When the row's key has a breeding subject, a mob target must show that subject's
                // index name, otherwise it is skipped. Players are not held to it.
                if (subject != nullptr && CastToOrvelMob(target) != nullptr) {
                    const auto* mob = CastToOrvelMob(target);
                    const char* shown = mob ? mob->so_GetIndexName() : nullptr;
                    if (shown == nullptr || strncmp(shown, subject->MobIndex, sizeof subject->MobIndex) != 0) continue;
                }
                const uint16_t id = g_MobDataBox.mdb_IndexFromName(name.c_str());
                if (id == MobDataBox::kNoMob) {
                    g_Assert.ac_AssertFail("GuildTournamentSystem::CreateItemEffect : Null MobIndex", name.c_str());
                    return;
                }
                // The new mobs take the guild of the target they appear at, whether it is a mob or
                // a player, and 0 if it is neither.
                const uint32_t guild = CastToOrvelMob(target) != nullptr && CastToOrvelMob(target) != nullptr
                                           ? CastToOrvelMob(target)->so_mob_GetGuildRegNum()
                                           : (CastToPlayer(target) ? guild::sp_GetGuildRegNum(*CastToPlayer(target)) : 0);
                // The row's value is a count for each target: 3 with two targets asks for six
                // mobs, all placed on their target's position.
                for (int n = 0; n < row->Value; ++n) {
                    ObjectHandle handle = kNoObject;
                    Object* o = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Mob);
                    if (o == nullptr) {
                        g_Assert.ac_AssertFail("GuildTournamentSystem::CreateItemEffect : Too many mob", 0);
                        break;
                    }
                    mob::RegenPlace place;
                    // The map name is 12 raw bytes; the thirteenth stays 0 and closes the string.
                    char map[13] = {};
                    if (target->so_GetFieldMap()) std::memcpy(map, target->so_GetFieldMap()->fm_Name.fn_Bytes, 12);
                    place.mapName = map;
                    place.x = target->so_GetLocationX(), place.y = target->so_GetLocationY();
                    place.handle = uint16_t(handle);
                    place.mobId = id;
                    if (mob::ObjectOps::Of(*o).so_mob_Regenerate(*o, place) != 0) {
                        // The object was already allocated, so it must be given back when the
                        // regeneration fails, or its handle would stay taken. The loop then goes
                        // on with the next mob.
                        g_OrvelObjectManager.som_FreeObject(uint16_t(handle), 0, 36);
                        continue;
                    }
                    if (auto* summoned = CastToOrvelMob(o)) {
                        summoned->so_mob_SetGuildRegNum(guild);
                        gt::so_mob_SetGuildRegNum(*summoned, guild);
                    }
                }
                break;
            }
            default:
                g_Assert.ac_AssertFail("GuildTournamentSystem::CreateItemEffect Not Define ACtionType ID :", int(effect));
                break;
            }
            // Only the row that gathered the targets sends 29/241, so an effect of several rows
            // tells a player once and not once for each row.
            if ((row->Action == 0 || row->Action == 1) && gathersNow)
                if (Player* p = CastToPlayer(target)) {
                    PacketBuilder<8> out;
                    PacketBuild b(out, 29, 241);
                    b.u16(effect);
                    if (b.pb_Finish()) p->so_SendProtocol(out);
                }
        }
    }
    (void)gathered;
}

// --- team NPCs and advantage monsters ---

void GuildTournamentSystem::AddTeamNPC(uint16_t handle) {
    Object* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr) {
        g_Assert.ac_AssertFail("GuildTournamentSystem::AddTeamNPC Not Find Handle ", int(handle));
        return;
    }
    const auto* mob = CastToOrvelMob(o);
    const int team = TeamOf(mob ? mob->so_mob_GetGuildRegNum() : 0);
    if (team < 0) {
        Report(gt::kNoTeam);
        g_Assert.ac_AssertFail("GuildTournamentSystem::AddTeamNPC Not Find Cur Guild Group", int(handle));
        return;
    }
    std::vector<uint16_t>& npcs = teams_[team].npcs;
    if (std::find(npcs.begin(), npcs.end(), handle) == npcs.end()) npcs.push_back(handle);
}

// Enters a monster group that helps a team while it is behind. The group is switched off right
// away and waits for Rebalance to switch it on. The record is copied into the team and the guild
// written into that copy.
void GuildTournamentSystem::AddAdvanItemMonster(const AdvanItemMonster& record, uint32_t guild) {
    MobRegenClass::MobBreederGroup* group = g_MobHatchery.mh_FindBreederGroup(record.map.c_str(), record.group.c_str());
    if (group == nullptr) {
        g_Assert.ac_AssertFail("GuildTournamentSystem::AddAdvanItemMonster Not Find BreedGroup :", record.group.c_str());
        return;
    }
    group->mbg_RegenEnable(0);
    const int team = TeamOf(guild);
    if (team < 0) {
        Report(gt::kNoTeam);
        g_Assert.ac_AssertFail("GuildTournamentSystem::AddAdvanItemMonster Not Find GuildGroup :", int(guild));
        return;
    }
    teams_[team].advan.push_back(record);
    teams_[team].advan.back().guild = guild;
}

// Called when the score may have moved. Scores of 120 and 90 give a difference of 30, whose step
// is read from the gap table, and team 1 counts as behind. With equal scores nothing is touched
// and the earlier settings stay.
void GuildTournamentSystem::Rebalance() {
    const int32_t difference = uint16_t(std::abs(teams_[0].score - teams_[1].score));
    if (difference == 0) return;
    const GTIGetRateGapTable* gaps = GTIGetRateGapTable::GetTable();
    if (gaps == nullptr || gaps->GetRowCount() == 0) return;
    const int32_t step = int32_t(gaps->GetGapStep(difference));
    const bool aBehind = teams_[0].score < teams_[1].score;
    UpdateAdvantageMonsters(0, aBehind, step);
    UpdateAdvantageMonsters(1, !aBehind, step);
}

// Stores the standing for later item draws and switches each of the team's groups. A group needs
// its team to be behind and the gap step to reach its own: a group of step 2 runs at step 3 while
// behind and is off once the team leads. A group that can't be found is logged and the others
// still follow.
void GuildTournamentSystem::UpdateAdvantageMonsters(int team, bool behind, int32_t step) {
    GuildGroup& t = teams_[team];
    t.behind = behind;
    t.step = step;
    for (const AdvanItemMonster& a : t.advan) {
        MobRegenClass::MobBreederGroup* group = g_MobHatchery.mh_FindBreederGroup(a.map.c_str(), a.group.c_str());
        if (group == nullptr) {
            g_Assert.ac_AssertFail("GuildTournamentSystem::GuildGroup Not Find BreedGroup :", a.group.c_str());
            continue;
        }
        group->mbg_RegenEnable(behind && step >= a.step ? 1 : 0);
    }
}

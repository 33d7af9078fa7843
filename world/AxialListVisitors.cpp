/*
 * Gathers, moves, notifies or changes the objects that area scans offer, one ali_Work call per
 * object. Answering true lets the scan go on and false ends it, so a finder that wants the first
 * match answers false on it. The near-scan family and the list collectors only store what they
 * keep; sorting, applying a state, reviving or banning is a separate call to make once the scan is
 * done. The actors do their work inside ali_Work instead. Effects on players, combat, states and
 * scripts mostly go through the ObjectOps of the object concerned.
 */
#include "world/AxialListVisitors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelRadian.h"
#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/ProtocolPacket.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "world/FieldMap.h"
#include "world/FieldMapBase.h"
#include "world/PacketBuild.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/SubLayerInteract.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

bool IsPlayer(const OrvelObject* o) { return o != nullptr && o->so_ObjectType() == ObjectKind::Player; }
OrvelPlayer* AsPlayer(OrvelObject* o) { return IsPlayer(o) ? static_cast<OrvelPlayer*>(o) : nullptr; }

uint32_t GuildOf(OrvelObject* o) {
    OrvelPlayer* p = AsPlayer(o);
    return p ? p->sp_GetGuildNo() : 0;
}

// An object pitching a tent is brought out of it first.
void OutOfTent(OrvelObject* o) {
    // Only mode 4 is changed, so visitors can call this before a move without testing the mode
    // themselves. The tent is folded while the object is still in mode 4.
    if (o->so_GetMode() != 4)
        return;
    player::ObjectOps::Of(*o).sp_FoldTent(*o);
    o->so_SetMode(1);
}

// Without a map the answer is false, so the area visitors then keep nobody.
bool InArea(FieldMapBase* map, const Name8& area, OrvelObject* o) {
    return map != nullptr && map->fm_IsInArea(area, uint32_t(o->so_GetLocationX()), uint32_t(o->so_GetLocationY()));
}

} // namespace

// --- near-scan family ---

bool AxialListNearScan::Present(OrvelObject* o) {
    uint8_t mode = o->so_GetMode();
    return mode != 0 && mode != 3;
}

bool AxialListNearScan::Untouchable(OrvelObject* o) {
    const abstate::AbstateBits& bits = abstate::ObjectOps::Of(*o).so_GetAbstateBits(*o);
    return bits.ab_Test(291) || bits.ab_Test(499);
}

// The bound check here protects entries_ for callers that do not test count_ themselves, such as
// AxialListNearScanObjectType.
bool AxialListNearScan::Store(OrvelObject* o, uint32_t value) {
    if (count_ >= kMaxEntries)
        return false;
    entries_[count_++] = {o, value};
    return true;
}

bool AxialListNearScan::ali_Work(OrvelObject*, OrvelObject* met, uint32_t d) {
    FUNCTION_TRACE("AxialListNearScan::ali_Work");
    // A full list does not end the scan; further objects are passed over. alns_ValidObject is the
    // rule a derived class supplies, while the mode and state-bit tests hold whatever that rule
    // says.
    if (met != nullptr && Present(met) && alns_ValidObject(met) && count_ < kMaxEntries && !Untouchable(met))
        Store(met, d);
    return true;
}

// The value stored by the scans is the squared distance, so ascending order puts the nearest
// first. Objects at equal distance come out in no fixed order, as std::sort is not stable.
void AxialListNearScan::alns_Sort() {
    std::sort(entries_, entries_ + count_, [](const Entry& a, const Entry& b) { return a.value < b.value; });
}

// Decides whom the caster's effect may reach. The exclusions come first and hold in every mode;
// mode 1 then accepts by kind alone, while other modes need combat to say both that the caster can
// damage the object and that it is an enemy.
bool AxialListNearScanEnemyorAll::alns_ValidObject(OrvelObject* o) {
    if (Untouchable(o) || o->so_ObjectType() == ObjectKind::NPC)
        return false;
    // A missing caster rejects everything, which also protects the uses of caster_ below. The
    // sight test asks whether the object can see the caster, not the reverse.
    if (caster_ == nullptr || !SubLayer::so_SubLayer_CanSee(o, caster_))
        return false;
    if (!g_MobDataBox.mdb_CanIKill(o->so_GetMobID(), caster_->so_GetMobID() == 0xFFFF ? 2 : 1))
        return false;
    if (skipCaster_ == 1 && o == caster_)
        return false;
    if (mode_ == 1) {
        uint8_t kind = o->so_ObjectType();
        return kind == ObjectKind::Player || kind == ObjectKind::Mob || kind == ObjectKind::Servant;
    }
    combat::ObjectOps& ops = combat::ObjectOps::Of(*caster_);
    return ops.so_mobile_ICanDamageTo(*caster_, o, "AxialListNearScanEnemyorAll::alns_ValidObject") &&
           ops.so_mobile_IsEnemy(*caster_, o);
}

// Places the shape and, if it rotates, sets the unit vector that ali_Work projects onto. Call it
// before the scan: with no shape set, the scan falls back to the plain near scan.
void AxialListLimitAreaScan::alas_SetArea(const AreaShape* shape, int32_t ax, int32_t ay, int32_t tx, int32_t ty,
                                          uint8_t facing) {
    if (shape == nullptr)
        return;
    shape_ = shape;
    bool atTarget = shape->kind == 1 || shape->kind == 2;
    originX_ = atTarget ? tx : ax;
    originY_ = atTarget ? ty : ay;
    if (!shape->rotate)
        return;
    // Two equal points give no direction and would divide by a zero length, so the facing is used;
    // its table values are scaled by 1024. Otherwise the vector is normalized: from (0,0) to
    // (30,40) the length is 50 and the direction (0.6, 0.8).
    if (ax == tx && ay == ty) {
        directionX_ = OrvelRadian::sr_Cos(facing) / 1024.0;
        directionY_ = OrvelRadian::sr_Sin(facing) / 1024.0;
    } else {
        double dx = double(tx) - ax, dy = double(ty) - ay;
        double length = std::sqrt(dx * dx + dy * dy);
        directionX_ = dx / length;
        directionY_ = dy / length;
    }
}

bool AxialListLimitAreaScan::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) {
    FUNCTION_TRACE("AxialListLimitAreaScan::ali_Work");
    if (scanner == nullptr || met == nullptr)
        return false;
    // These tests are repeated before the grid lookup because cellValues_ is written at count_
    // directly, so count_ must be below kMaxEntries by then.
    if (!Present(met) || !alns_ValidObject(met) || count_ >= kMaxEntries)
        return true;
    if (shape_ == nullptr)
        return AxialListNearScan::ali_Work(scanner, met, d);
    int64_t dx = int64_t(met->so_GetLocationX()) - originX_;
    int64_t dy = int64_t(met->so_GetLocationY()) - originY_;
    int64_t forward, lateral;
    // Turns the offset from the origin into distance along the direction and distance across it.
    // The unrotated case equals direction (0, 1). With direction (0.6, 0.8), an object at dx 10,
    // dy 0 gets forward 6 and lateral -8; offsets of 2 and 10 then make it row 8, column 2.
    if (!shape_->rotate) {
        forward = dy;
        lateral = -dx;
    } else {
        forward = int64_t(double(dy) * directionY_ + double(dx) * directionX_);
        lateral = int64_t(double(dy) * directionX_ - double(dx) * directionY_);
    }
    int64_t row = forward + shape_->forwardOffset;
    int64_t column = lateral + shape_->lateralOffset;
    if (row < 0 || row >= shape_->rows || column < 0 || column >= shape_->columns || shape_->cells == nullptr)
        return true;
    uint8_t cell = shape_->cells[row][column];
    if (cell == 0)
        return true;
    // Written before Store, which advances count_, so the cell value and the entry share one
    // index.
    cellValues_[count_] = cell;
    Store(met, d);
    return true;
}

// Turns the cell an object stood on into its rate: a cell of 50 gives 500. Without a shape the
// rate is 1000, the same as a cell of 100.
uint32_t AxialListLimitAreaScan::alns_GetRate(uint32_t index) const {
    if (shape_ != nullptr && index < kMaxEntries)
        return uint32_t(cellValues_[index]) * 10;
    return 1000;
}

bool AxialListNearScanObjectType::alns_ValidObject(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == kind_ && !(skipDead_ == 1 && o->so_IsDead());
}

// Unlike the base scan, this one makes no Untouchable test, so objects with those state bits are
// kept too.
bool AxialListNearScanObjectType::ali_Work(OrvelObject*, OrvelObject* met, uint32_t d) {
    if (met != nullptr && Present(met) && alns_ValidObject(met))
        Store(met, d);
    return true;
}

void AxialListSetAbstateInArea::alsaia_SetArea(const AreaGrid* grid, int32_t originX, int32_t originY) {
    if (grid == nullptr)
        return;
    grid_ = grid;
    originX_ = originX;
    originY_ = originY;
}

bool AxialListSetAbstateInArea::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) {
    if (scanner == nullptr || met == nullptr)
        return false;
    if (!IsPlayer(met) || !Present(met) || count_ >= kMaxEntries || grid_ == nullptr || grid_->cells == nullptr)
        return true;
    // Rows grow with y, but columns grow as x falls. With origin (100,100) and both offsets 5, a
    // player at (102,101) falls on row 6, column 3. Positions outside the grid are rejected before
    // the cell is read.
    int64_t row = int64_t(met->so_GetLocationY()) + grid_->rowOffset - originY_;
    int64_t column = int64_t(originX_) + grid_->columnOffset - met->so_GetLocationX();
    if (row < 0 || row >= grid_->rows || column < 0 || column >= grid_->columns || grid_->cells[row][column] == 0)
        return true;
    Store(met, d);
    return true;
}

// Works on the entries the scan stored, so it must run after the scan and while those objects
// still exist. An abstate number out of range changes nothing.
void AxialListSetAbstateInArea::alsaia_Apply(uint16_t abstate, uint32_t strength, uint32_t duration,
                                             OrvelObject* caster) {
    (void)duration;
    if (abstate >= abstate::kAbstateCount)
        return;
    for (uint32_t i = 0; i < count_; ++i) {
        OrvelObject* o = entries_[i].object;
        abstate::ObjectOps& ops = abstate::ObjectOps::Of(*o);
        // An object that refuses the state is skipped whole: its bit is set and the others are
        // told only after the state has been accepted.
        if (!ops.so_AbnormalState_Set(*o, abstate, strength, ServerTick::Now(), caster))
            continue;
        ops.so_SetAbstateBit(*o, abstate);
        ops.so_AbnormalState_BroadcastSet(*o, abstate);
        ops.so_AbnormalState_Inform(*o, abstate);
    }
}

// --- list collectors ---

bool AxialListPlayerList::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (IsPlayer(met))
        objects.push_back(met);
    return true;
}

// Only mode 3 is left out here, so objects in mode 0 are collected, unlike in the near scans.
bool AxialListNearObjectList::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) {
    if (scanner != nullptr && met != nullptr && met->so_GetMode() != 3 && met->so_ObjectType() == kind_)
        objects.push_back(met);
    return true;
}

bool AxialListAreaObjectList::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (met != nullptr && met->so_ObjectType() == kind_ && met->so_GetMode() != 3 && InArea(map_, area_, met))
        objects_.push_back(met);
    return true;
}

// The list holds plain pointers, so this must run before any collected object is destroyed.
void AxialListRevival::alr_ReviveAll() {
    for (OrvelObject* o : objects)
        player::ObjectOps::Of(*o).sp_ReviveReqProcess(*o);
}

bool AxialListBanArea::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    // The kind test must stay first, as the admin level is read through the player operations.
    // Only level 0 is collected, so higher levels stay in the area.
    if (IsPlayer(met) && player::ObjectOps::Of(*met).sp_GetAdminLevel(*met) == 0 && InArea(map_, area_, met))
        objects_.push_back(met);
    return true;
}

void AxialListBanArea::alba_BanAll() {
    for (OrvelObject* o : objects_)
        player::ObjectOps::Of(*o).so_ply_BriefLink(*o, destination_, x_, y_);
}

// --- finders and searchers ---

bool AxialListNPCSearch::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(met);
    if (mob == nullptr || mob->sm_GetMobData() == nullptr)
        return true;
    // Compares the whole fixed width, not up to a terminator. The mob's name is copied into a
    // zeroed buffer, with strnlen keeping the copy within bounds, so a shorter name matches only
    // if name_ is padded with zeros too.
    char wanted[sizeof(Name8)] = {}, have[sizeof(Name8)] = {};
    std::memcpy(wanted, name_.fn_Bytes, sizeof wanted);
    const char* index = mob->so_GetIndexName();
    std::memcpy(have, index, strnlen(index, sizeof have));
    if (std::memcmp(wanted, have, sizeof wanted) != 0)
        return true;
    if (out_ != nullptr)
        *out_ = met->so_GetHandle();
    // The first match ends the scan; the handle is written only on a match, so the caller must
    // preset it to recognize a failed search.
    return false;
}

// Takes the first player met whose mode is not 0, not the nearest one. Either output may be null.
bool AxialQuesterFind::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) {
    if (scanner == nullptr || !IsPlayer(met) || met->so_GetMode() == 0)
        return true;
    if (handleOut_ != nullptr)
        *handleOut_ = met->so_GetHandle();
    if (partyOut_ != nullptr)
        *partyOut_ = player::ObjectOps::Of(*met).so_GetPartyNo(*met);
    return false;
}

bool AxialListFindNearPlayer::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) {
    if (scanner == nullptr || met == nullptr || types_ == nullptr || met->so_GetMode() == 3)
        return true;
    int32_t type;
    if (!combat::ObjectOps::Of(*met).sm_TargetAnalyserType(*met, &type))
        return true;
    if (std::find(types_->begin(), types_->end(), type) == types_->end())
        return true;
    // The scan does not visit in order of distance, so the nearest is tracked over the whole scan.
    // On equal distances the one met first stays.
    uint32_t d = met->so_DistanceSquare(scanner);
    if (d < best_) {
        best_ = d;
        bestHandle_ = met->so_GetHandle();
    }
    return true;
}

// --- actors ---

bool AxialListWall::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    player::ObjectOps::Of(*met).so_ply_Notice(*met, text_);
    return true;
}

// A length that does not fit leaves ok_ false; the scan then runs to its end without sending.
AxialListProtocolSend::AxialListProtocolSend(ProtocolPacket& packet, int32_t length)
    : packet_(packet), ok_(packet.pp_SetPacketLen(length)) {}

bool AxialListProtocolSend::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (ok_)
        met->so_SendProtocol(packet_);
    return true;
}

bool AxialListShowID::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) {
    FUNCTION_TRACE("AxialListShowID::ali_Work");
    if (!IsPlayer(met) || !SubLayer::so_SubLayer_CanSee(met, scanner))
        return true;
    // The count is a reference into the reply's third byte, so raising it also updates the packet.
    // Entries follow from byte 3; each holds the handle at 0, the name at 2, two title bytes at 22
    // and 23, the title value at 24 and the guild at 26.
    uint8_t& count = reply_->bytes[2];
    uint8_t* entry = reply_->bytes + 3 + size_t(count) * kEntrySize;
    BriefRecord::Put16(entry, 0, met->so_GetHandle());
    std::memcpy(entry + 2, met->so_GetName().fn_Bytes, 20);
    uint8_t a, b;
    uint16_t value;
    player::ObjectOps::Of(*met).sp_TitleShow(*met, &a, &b, &value);
    entry[22] = a;
    entry[23] = b;
    BriefRecord::Put16(entry, 24, value);
    BriefRecord::Put32(entry, 26, GuildOf(met));
    ++count;
    // A packet goes out when the count passes kBatch, thus with kBatch + 1 entries. Fewer entries
    // than that remain in reply_ when the scan ends.
    if (count > kBatch) {
        int32_t length = int32_t(count) * kEntrySize + 3;
        ProtocolPacket packet(reinterpret_cast<char*>(reply_->bytes), sizeof reply_->bytes + 1);
        if (length < int32_t(sizeof reply_->bytes) + 1 && packet.pp_SetPacketLen(length))
            scanner->so_SendProtocol(packet);
        else
            g_Assert.ac_AssertFail("AxialListShowID::ali_Work : Packet Too Long", length);
        // Reset even when sending failed, so the next entry starts again at byte 3.
        count = 0;
    }
    return true;
}

bool AxialListMobVanish::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    // An ID of -1 matches every object of the Mob kind; any other value is compared by mob ID
    // without looking at the kind.
    bool match = mobID_ == -1 ? met->so_ObjectType() == ObjectKind::Mob : met->so_GetMobID() == uint16_t(mobID_);
    if (match)
        met->so_RetrateFromMap();
    return true;
}

bool AxialListBossFind::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(met);
    if (mob == nullptr || mob->so_GetMode() == 3 || mob->sm_GetMobType() != 2)
        return true;
    // This starts a scan from within a visitor, so it takes one more of the nesting levels that
    // AreaScan limits to kMaxNest.
    mob->so_AllInMap0(&OrvelObject::so_BroadcastBriefInfo, false);
    return true;
}

bool AxialListKQReward::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (quest_ < 0)
        return true;
    script::ObjectOps& ops = script::ObjectOps::Of(*met);
    // Too few kills earn an error code instead of the reward. The code groups as (22 << 10) | 35,
    // which is 22563.
    if (ops.sp_KQKillCount(*met, quest_) < required_)
        player::ObjectOps::Of(*met).so_SendErrorCode(*met, uint16_t(22 << 10 | 35), 4356);
    else
        ops.so_ply_KQRewardStruct(*met, quest_);
    return true;
}

AxialListGTEnd::AxialListGTEnd(ProtocolPacket& packet, int32_t length, uint32_t guild)
    : packet_(packet), ok_(packet.pp_SetPacketLen(length)), guild_(guild) {}

bool AxialListGTEnd::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (ok_ && GuildOf(met) == guild_)
        met->so_SendProtocol(packet_);
    return true;
}

bool AxialListLinkTo::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    OutOfTent(met);
    met->so_LinkToReserv(destination_, 0);
    return true;
}

bool AxialListLinkToByObserver::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (!abstate::ObjectOps::Of(*met).so_GetAbstateBits(*met).ab_Test(289))
        return true;
    OutOfTent(met);
    // A true answer from the callback event means no link is reserved here. The tent is folded
    // before the event runs.
    if (!IsPlayer(met) || player::ObjectOps::Of(*met).sp_RunLinkCallBackEvent(*met))
        return true;
    met->so_LinkToReserv(destination_, 0);
    return true;
}

// Records the result for each player, logs it to the game log servers if the player is on a map,
// then sends the closing packet if there is one. A result of 18 counts as a win.
bool AxialListKQEnd::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (!IsPlayer(met))
        return true;
    player::ObjectOps& ops = player::ObjectOps::Of(*met);
    bool win = result_ == 18;
    ops.sp_KQRecordResult(*met, win);
    if (FieldMapBase* map = met->so_GetFieldMap()) {
        // Not every map is a FieldMap; for others both quest values are -1, and the number is then
        // written as 65535 in its 16-bit field.
        const FieldMap* field = dynamic_cast<const FieldMap*>(map);
        int32_t binding = field ? field->fm_GetKQHandle() : -1;
        int32_t number = field ? field->fm_GetKQNumber() : -1;
        PacketBuilder<> packet;
        PacketBuild b(packet, 1, 66);
        b.u32(ops.sp_GetCharNo(*met))
            .bytes(map->fm_Name.fn_Bytes, 12)
            .i32(met->so_GetLocationX())
            .i32(met->so_GetLocationY())
            .u16(uint16_t(number))
            .i32(binding)
            .u8(win ? 1 : 0);
        if (b.pb_Finish())
            GameLogLinks().sls_SendPacket(packet);
        else
            g_Assert.ac_AssertFail("KingdomQuestGate::KingdomQuestGateKeeper::erb_happen : Packet Too Long",
                                   b.pb_Length());
    }
    if (packet_ != nullptr && packet_->pp_SetPacketLen(result_))
        met->so_SendProtocol(*packet_);
    return true;
}

bool AxialListPlayerStateSet::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t) {
    if (!IsPlayer(met) || met->so_GetMode() == 3 || met->so_IsDead() || abstate_ >= abstate::kAbstateCount)
        return true;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*met);
    // Without a record the visitor works the other way round and resets the state instead of
    // setting it.
    if (record_ == nullptr) {
        ops.asl_AbstateReset(*met, abstate_);
        return true;
    }
    if (!ops.so_AbnormalState_Set(*met, abstate_, strength_, ServerTick::Now(), scanner))
        return true;
    ops.so_SetAbstateBit(*met, abstate_);
    ops.so_AbnormalState_BroadcastSet(*met, abstate_);
    ops.so_AbnormalState_Inform(*met, abstate_);
    // The parameters are recalculated last, once the state and its bit are in place.
    player::ObjectOps::Of(*met).so_allparametercalculate(*met);
    return true;
}

bool AxialListTeleport::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (!IsPlayer(met))
        return true;
    OutOfTent(met);
    player::ObjectOps::Of(*met).so_mobile_Teleport(*met, point_);
    return true;
}

bool AxialListTeleportAnywhere::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (!IsPlayer(met))
        return true;
    OutOfTent(met);
    player::ObjectOps::Of(*met).so_TeleportAnywhere(*met);
    return true;
}

bool AxialListTeleportSplit::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (!IsPlayer(met))
        return true;
    OutOfTent(met);
    // While done_ is below count_ players go to b_, afterwards to a_: starting from 0 with count_
    // 3, the first three go to b_ and the fourth onward to a_. Only players advance done_.
    const LocationRecord& to = done_ < count_ ? b_ : a_;
    ++done_;
    player::ObjectOps::Of(*met).so_mobile_Teleport(*met, to);
    return true;
}

bool AxialListItemErase4All::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    script::ObjectOps::Of(*met).so_scene_EraseItem(*met, itemIndex_, -1);
    return true;
}

bool AxialListObjectCollector::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    // Guild 0 must end the scan, because GuildOf answers 0 for anything that is not a player and
    // such objects would match.
    if (guild_ == 0)
        return false;
    if (GuildOf(met) == guild_)
        met->so_LinkToReserv(destination_, 0);
    return true;
}

bool AxialListGhostBan::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (!IsPlayer(met))
        return true;
    const Name5& name = met->so_GetName();
    // The full name width is compared, bytes after a terminator included. The scan goes on after a
    // match, so several objects with the same name are all logged out and counted.
    if (std::memcmp(name.fn_Bytes, name_.fn_Bytes, sizeof name.fn_Bytes) != 0)
        return true;
    ++count_;
    met->so_Logout();
    return true;
}

bool AxialListMobDistribute::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    // The buffer is one byte longer than the name, so a name that fills its field is still
    // terminated. The line goes to requester_, not to the object met.
    char name[sizeof(Name5) + 1] = {};
    std::memcpy(name, met->so_GetName().fn_Bytes, sizeof(Name5));
    char text[96];
    std::snprintf(text, sizeof text, "%s/%d/%d", name, met->so_GetLocationX(), met->so_GetLocationY());
    player::ObjectOps::Of(*requester_).so_ply_Notice(*requester_, text);
    return true;
}

namespace OrvelObjectClass {

void OrvelObject::so_Logout() {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_Logout");
    SlantedCoordList::CoordedNode& x = so_XLink();
    // A node linked to itself is in no list, so there is no departure to announce and the call
    // does nothing.
    if (x.cn_Prev == &x || x.cn_Next == &x)
        return;
    // The street booth closes with the item features (the map's booth
    // manager); then every player of the map forgets the object.
    so_LogoutPacketBroadcast();
}

} // namespace OrvelObjectClass

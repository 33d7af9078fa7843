/*
 * Moves aggro from reports into a monster and keeps the aggro entries. A ring knows only its write
 * slot; a reader keeps its own cursor, so several readers can follow one ring without disturbing
 * each other. Type 1 reports end in so_mob_AppendAggro on the reading monster. The entries sit in
 * fixed slots and their order in a separate index list, so freeing one entry does not move the
 * others.
 */
#include "mob/MobAggro.h"

#include <algorithm>

#include "foundation/AssertClass.h"
#include "mob/MobPlayerState.h"
#include "mob/MobService.h"
#include "mob/MobSpawn.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace SpyNet {

// The end marker takes a slot too, so at most 15 reports are readable at once; a write into slot
// 15 puts the marker over slot 0.
void ReportRing::rr_Write(int32_t type, int32_t a, int32_t b, int32_t rate) {
    reports[write & kMask] = {type, a, b, rate};
    write = (write + 1) & kMask;
    reports[write].type = 0;
}

void IntelligenceOffice::io_ReadReport(OrvelObjectClass::OrvelObject& mob, const ReportRing& ring) {
    for (int steps = 0;; ++steps) {
        if (steps >= int(ring.reports.size())) {
            g_Assert.ac_AssertFail("SpyNet::IntelligenceOffice::io_ReadReport : Cannot found EOR(End of Report)", 0);
            return;
        }
        // The cursor stays on the end marker, not past it, because the next rr_Write fills that
        // very slot; the next call then resumes with the new report.
        const Report& r = ring.reports[cursor & ReportRing::kMask];
        if (r.type == 0) return;
        if (r.type >= 1 && r.type <= 4) io_Handle(r.type, mob, r);
        cursor = (cursor + 1) & mask;
    }
}

void IntelligenceOffice4Mob::io_Handle(int32_t type, OrvelObjectClass::OrvelObject& mob, const Report& report) {
    if (type != 1) return;
    OrvelObjectClass::OrvelObject* writer = g_OrvelObjectManager.som_GetObject(uint16_t(report.a));
    if (writer == nullptr) return;
    // Multiplied in 64 bits before the division, so a large amount does not overflow: b 500 at
    // rate 1500 gives 750.
    mob::ObjectOps::Of(mob).so_mob_AppendAggro(mob, writer, int64_t(report.b) * report.rate / 1000);
}

ReportRing* ReportRingOf(OrvelObjectClass::OrvelObject& object) {
    if (object.so_ObjectType() == ObjectKind::Player) {
        MobPlayerState* p = MobPlayerState::Of(object);
        return p != nullptr ? &p->reports : nullptr;
    }
    mob::MobSpawnState* st = mob::MobSpawnState::Of(object);
    return st != nullptr ? &st->reports : nullptr;
}

} // namespace SpyNet

namespace mob {

MobTargetStruct* MobAggroManager::mam_Take() {
    if (order_.size() >= size_t(kCapacity)) return nullptr;
    for (int8_t i = 0; i < kCapacity; ++i) {
        // A slot is free when its index is not in the order list, so the slots need no used flag.
        if (std::find(order_.begin(), order_.end(), i) != order_.end()) continue;
        order_.push_back(i);
        slots_[size_t(i)] = MobTargetStruct{};
        return &slots_[size_t(i)];
    }
    return nullptr;
}

void MobAggroManager::mam_Free(MobTargetStruct* entry) {
    const int8_t i = int8_t(entry - slots_.data());
    auto it = std::find(order_.begin(), order_.end(), i);
    if (it == order_.end()) return;
    order_.erase(it);
    slots_[size_t(i)] = MobTargetStruct{};
}

void MobAggroManager::mam_Clear() {
    for (int8_t i : order_) slots_[size_t(i)] = MobTargetStruct{};
    order_.clear();
}

MobTargetStruct* MobAggroManager::mam_FindHandle(uint16_t handle) {
    for (int8_t i : order_)
        if (slots_[size_t(i)].handle == handle) return &slots_[size_t(i)];
    return nullptr;
}

MobTargetStruct* MobAggroManager::mam_Find(uint16_t handle, uint32_t serial) {
    for (int8_t i : order_)
        if (slots_[size_t(i)].handle == handle && slots_[size_t(i)].serial == serial) return &slots_[size_t(i)];
    return nullptr;
}

bool TargetAnalyser::ta_IsOwner(const OrvelObjectClass::OrvelObject* o) const {
    return o != nullptr && owner_ != nullptr && o->so_OwnHandle() == owner_->so_OwnHandle();
}

bool TargetAnalyser_Player::ta_IsMob(const OrvelObjectClass::OrvelObject* o) const {
    return o != nullptr && (o->so_ObjectType() == ObjectKind::Mob || o->so_ObjectType() == ObjectKind::Servant);
}

bool TargetAnalyser_Player::ta_IsPlayer(const OrvelObjectClass::OrvelObject* o) const {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player;
}

} // namespace mob

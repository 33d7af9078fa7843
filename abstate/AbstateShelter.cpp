/*
 * At a character's death, copies the states worth keeping into buffers keyed by character number;
 * at revival each copy is set on the player again and the buffer is released. The two shelters are
 * shared by the whole process and separate, so one owner may hold a buffer in each. Copies keep
 * their original end tick, so time spent dead counts against them. In between, single states can
 * be dropped from both shelters by index.
 */
#include "abstate/AbstateShelter.h"

#include <algorithm>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "world/OrvelObject.h"

namespace AbnormalStateShelter {

namespace {

using AbnormalStateDictionary::AbState;
constexpr int32_t kSourceRecovered = 11;
constexpr uint32_t kGoodKind = 1, kGoodKind2 = 11;

// The owner of a player's buffers: its character number.
int32_t OwnerOf(const OrvelObject& player) { return int32_t(player.so_GetRegistNumber()); }

bool IsAreaBuff(const AbnormalStateInfo& row) { return row.PartyRange != 0 && row.PartyMemberLimit != 0; }

} // namespace

// The reference holds only until the next call that adds a buffer to the same shelter, since
// push_back may move the array. A buffer the owner already has comes back with its old copies, so
// a caller that wants it empty must clear it.
AbstateBuffer& AbstateShelter::operator[](int32_t owner) {
    for (AbstateBuffer& b : buffers_)
        if (b.owner == owner) return b;
    // Free buffers are looked at only after the whole array was searched for the owner. With
    // buffers {free, 7}, a request for 7 must find the second one and not take the first as a
    // duplicate.
    for (AbstateBuffer& b : buffers_)
        if (b.owner == AbstateBuffer::kFree) {
            b.owner = owner;
            b.copies.clear();
            return b;
        }
    buffers_.push_back(AbstateBuffer{owner, {}});
    return buffers_.back();
}

// Unlike operator[], this takes no buffer: null means that nothing is sheltered for the owner.
AbstateBuffer* AbstateShelter::as_GetAbstateBuffer(int32_t owner) {
    for (AbstateBuffer& b : buffers_)
        if (b.owner == owner) return &b;
    return nullptr;
}

void AbstateShelter::as_ReleaseAbstateBuffer(int32_t owner) {
    for (AbstateBuffer& b : buffers_)
        if (b.owner == owner) {
            // The buffer stays in the array, so other buffers keep their places and pointers to
            // them stay valid.
            b.owner = AbstateBuffer::kFree;
            b.copies.clear();
        }
}

AbstateShelter& ItemShelter() {
    static AbstateShelter shelter;
    return shelter;
}

AbstateShelter& DeathShelter() {
    static AbstateShelter shelter;
    return shelter;
}

void so_AbstateRecover(const AbstateElementInObject& copy, OrvelObject& player) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(int(copy.abstateIndex));
    if (entry == nullptr || entry->row == nullptr) return;
    const uint32_t now = ServerTick::Now();
    // Besides skipping states that ran out, this keeps the unsigned subtraction below from
    // wrapping.
    if (copy.endTick <= now) return;
    // A tick is 100 ms, so 50 ticks left give 5000 ms. The product is made in 64 bits because a
    // far end tick would overflow 32, and the cap keeps the result below 0xFFFFFFFF.
    const uint64_t restMs = uint64_t(copy.endTick - now) * 1000 / 10;
    const uint32_t rest = uint32_t(std::min<uint64_t>(restMs, 0xFFFFFFFEu));
    AbnormalStateContainer::AbstateSetArgs a;
    a.caster = copy.aeo_GetCaster();
    a.index = uint16_t(copy.abstateIndex);
    a.strength = copy.strength;
    a.entry = entry;
    a.start = now;
    a.restCount = copy.restCount;
    a.keepRestCount = true;
    a.keepMs = rest;
    a.sourceKind = kSourceRecovered;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(player);
    // A refused set ends here, before the bit, the messages and the parameter change.
    if (!ops.so_AbnormalState_Set(player, a)) return;
    // Area buffs, with both a range and a member limit, get no bit and no messages here, but still
    // mark the parameters as changed.
    if (!IsAreaBuff(*entry->row)) {
        ops.so_SetAbstateBit(player, a.index);
        ops.so_AbnormalState_BroadcastSet(player, a.index, rest, a.strength);
        ops.so_AbnormalState_Inform(player, a.index, rest, true);
    }
    player.smo_SetParameterChanged();
}

void AbstateBuffer::ab_Recover(OrvelObject& player) const {
    // A copy of the vector: a set may reach the shelters again.
    const std::vector<AbstateElementInObject> keep = copies;
    for (const AbstateElementInObject& c : keep) so_AbstateRecover(c, player);
}

} // namespace AbnormalStateShelter

namespace AbnormalStateContainer {

using namespace AbnormalStateShelter;

void MobileAbstateOps::as_ShelterAtDeath(OrvelObject& self, bool carriesReviveItem) {
    FUNCTION_TRACE("AbnormalStateShelter::AbstateShelter::as_ShelterAtDeath");
    AbstateListInObject* list = AbstateListOf(self);
    const int32_t owner = OwnerOf(self);
    // A number equal to the free mark would match released buffers, so nothing is sheltered for
    // it.
    if (owner == AbstateBuffer::kFree) return;
    AbstateBuffer* item = nullptr;
    if (carriesReviveItem) {
        item = &ItemShelter()[owner];
        item->copies.clear();
    } else {
        // Copies from an earlier death must not come back when this one happened without the item.
        ItemShelter().as_ReleaseAbstateBuffer(owner);
    }
    AbstateBuffer& death = DeathShelter()[owner];
    death.copies.clear();
    // Checked only after both buffers are emptied, so a missing list leaves no old copies behind.
    if (list == nullptr) return;
    list->asl_List().l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        if (e == nullptr || e->aeo_IsEmpty()) return true;
        if (e->abstateIndex >= abstate::kAbstateCount) {
            g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromIndex : Invalid skill idx",
                                   int(e->abstateIndex));
            return true;
        }
        const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromIndex(int(e->abstateIndex));
        if (entry == nullptr || entry->row == nullptr) return true;
        const bool kept = entry->saveType != nullptr && entry->saveType->KeepOverDeath != 0;
        // A state goes into one shelter at most: one that is kept over death goes to the death
        // shelter even if its kind is good, and is not set twice.
        if (kept) {
            death.copies.push_back(*e);
        } else if (item != nullptr && (entry->row->StateKind == kGoodKind || entry->row->StateKind == kGoodKind2)) {
            item->copies.push_back(*e);
        }
        return true;
    });
}

void MobileAbstateOps::as_RecoverItemShelter(OrvelObject& self) {
    const int32_t owner = OwnerOf(self);
    if (AbstateBuffer* b = ItemShelter().as_GetAbstateBuffer(owner)) b->ab_Recover(self);
    // Released by owner number and not through b, because a set during recovery may reach the
    // shelters and move the buffers.
    ItemShelter().as_ReleaseAbstateBuffer(owner);
}

void MobileAbstateOps::as_RecoverDeathShelter(OrvelObject& self) {
    const int32_t owner = OwnerOf(self);
    if (AbstateBuffer* b = DeathShelter().as_GetAbstateBuffer(owner)) b->ab_Recover(self);
    DeathShelter().as_ReleaseAbstateBuffer(owner);
}

void MobileAbstateOps::as_ReleaseItemShelter(OrvelObject& self) { ItemShelter().as_ReleaseAbstateBuffer(OwnerOf(self)); }

void MobileAbstateOps::as_ReleaseShelters(OrvelObject& self) {
    ItemShelter().as_ReleaseAbstateBuffer(OwnerOf(self));
    DeathShelter().as_ReleaseAbstateBuffer(OwnerOf(self));
}

// Takes the state out of both shelters so that a later recovery can't bring it back. The buffers
// stay with their owner, even when left empty.
void MobileAbstateOps::as_DropSheltered(OrvelObject& self, uint16_t index) {
    for (AbstateShelter* shelter : {&ItemShelter(), &DeathShelter()})
        if (AbstateBuffer* b = shelter->as_GetAbstateBuffer(OwnerOf(self)))
            b->copies.erase(std::remove_if(b->copies.begin(), b->copies.end(),
                                           [&](const AbstateElementInObject& c) { return c.abstateIndex == index; }),
                            b->copies.end());
}

} // namespace AbnormalStateContainer

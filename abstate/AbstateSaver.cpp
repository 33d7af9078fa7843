// The held states of a character as the 36-byte save entries that the
// database save, the zone-change hand-over and the login restore share.
#include <algorithm>
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/AbstateShelter.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"

namespace AbnormalStateContainer {

namespace {

using abstate::ObjectOps;

// The walk stops once the next record would pass this many bytes.
constexpr int kRecordLimit = 8000;
// Added to the entry bytes when they are compared with kRecordLimit.
constexpr int kRecordExtra = 44;
constexpr uint8_t kModeDead = 3;

// Fills one entry at fixed byte offsets with memcpy, because fields such as the one at offset 3
// are unaligned. The memset leaves bytes 13 and 14, which no field uses, at zero. The caller
// passes the row's ID, not the dictionary index held in the instance.
void WriteEntry(const AbstateElementInObject& e, uint16_t id, uint8_t* o, uint32_t now_) {
    memset(o, 0, ObjectOps::kSaveEntrySize);
    // One tick counts as 100 ms here: 25 ticks since the start give 2500.
    const uint32_t elapsedMs = (now_ - e.startTick) * 1000u / 10u;
    const AbnormalStateElement* element = TheAbnormalStateList().asl_GetElement(int(e.abstateIndex));
    const uint32_t restMs = element != nullptr ? e.aeo_GetRestTime(now_) : 0;
    // The entry has only 16 bits for the charges, so the upper half of restCount is not saved.
    const uint16_t restCount = uint16_t(e.restCount);
    memcpy(o, &id, 2);
    o[2] = e.strength;
    memcpy(o + 3, &elapsedMs, 4);
    memcpy(o + 7, &restMs, 4);
    memcpy(o + 11, &restCount, 2);
    o[15] = e.casterValue;
    memcpy(o + 16, &e.attackPower, 4);
    // Each slot takes 4 bytes from offset 20, kind first and then rate; the 16 bytes left in the
    // entry have room for four slots.
    for (int k = 0; k < SetItemAbstateEffect::kSlots; ++k) {
        memcpy(o + 20 + 4 * k, &e.setItem.slot[k].kind, 2);
        memcpy(o + 22 + 4 * k, &e.setItem.slot[k].rate, 2);
    }
}

// Writes one entry for each list instance it keeps. The count may start above zero, so that new
// entries follow those already in the buffer.
class AbnormalStateSaver : public ListIteratorDefault<AbstateElementInObject> {
public:
    AbnormalStateSaver(uint8_t* out, int mode, uint32_t now, int count = 0)
        : out_(out), mode_(mode), now_(now), count_(count) {}
    int Count() const { return count_; }

    bool lid_Call(AbstateElementInObject* e, ListHandle node) override {
        // Counts skipped instances too, so position_ - 1 in the asserts is the zero-based place in
        // the list.
        ++position_;
        (void)node;
        const AbnormalStateDictionary::AbStateEntry* entry =
            AbnormalStateDictionary::AbState::as_FromIndex(int(e->abstateIndex));
        // Tested before writing because the starting count may already be 222, when the buffer has
        // no room left.
        if (count_ >= ObjectOps::kSaveEntriesMax) return false;
        if (e->abstateIndex >= abstate::kAbstateCount) {
            g_Assert.ac_AssertFail("AbnormalStateSaver::lid_Call : Null Abstate", position_ - 1);
            return true;
        }
        if (entry == nullptr || entry->row == nullptr) return true;
        const AbStateSaveTypeInfo* type = entry->saveType;
        // A state without a save type is not kept. Mode 1 reads the database flag, and any other
        // value reads the zone-change flag.
        const uint8_t keep = type == nullptr ? 0 : mode_ == 1 ? type->SaveToDatabase : type->KeepOnZoneChange;
        if (keep == 0) return true;
        if (entry->row->ID == 0xFFFF) {
            g_Assert.ac_AssertFail("AbnormalStateSaver::lid_Call : Invalid ABState", position_ - 1);
            return true;
        }
        WriteEntry(*e, entry->row->ID, out_ + size_t(count_) * ObjectOps::kSaveEntrySize, now_);
        ++count_;
        // Checked after the write: 221 entries give 7956 + 44 = 8000 and the walk goes on, while
        // the 222nd gives 8036 and stops it, in step with kSaveEntriesMax.
        return ObjectOps::kSaveEntrySize * count_ + kRecordExtra <= kRecordLimit;
    }

private:
    uint8_t* out_;
    int mode_;
    uint32_t now_;
    int count_;
    int position_ = 0;
};

} // namespace

int MobileAbstateOps::so_SaveAbstate(OrvelObject& self, uint8_t* out, int mode) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_SaveAbstate");
    if (out == nullptr) return 0;
    AbstateListInObject* list = AbstateListOf(self);
    if (list == nullptr) return 0;
    // A dead character's kept states are in the death shelter: first.
    int count = 0;
    // The sheltered entries fill the buffer from its start, and their count becomes the saver's
    // starting count, so the list's entries follow without overwriting them.
    if (self.so_GetMode() == kModeDead)
        if (const AbnormalStateShelter::AbstateBuffer* b =
                AbnormalStateShelter::DeathShelter().as_GetAbstateBuffer(int32_t(self.so_GetRegistNumber())))
            count = b->ab_SaveAbstate(out, 0, kSaveEntriesMax, mode);
    AbnormalStateSaver saver(out, mode, ServerTick::Now(), count);
    list->asl_List().l_Iterate(saver);
    return saver.Count();
}

} // namespace AbnormalStateContainer

namespace AbnormalStateShelter {

// Appends after the count entries already in out and returns the new total, not the number added.
// Here room is the limit for that total: count 5 and room 8 allow three more entries.
int AbstateBuffer::ab_SaveAbstate(uint8_t* out, int count, int room, int mode) const {
    FUNCTION_TRACE("AbstateBuffer::ab_SaveAbstate");
    const uint32_t now = ServerTick::Now();
    room = std::min(room, abstate::ObjectOps::kSaveEntriesMax);
    for (const AbstateElementInObject& c : copies) {
        if (count >= room) break;
        const AbnormalStateDictionary::AbStateEntry* entry =
            AbnormalStateDictionary::AbState::as_FromIndex(int(c.abstateIndex));
        if (entry == nullptr || entry->row == nullptr) {
            g_Assert.ac_AssertFail("AbstateBuffer::ab_SaveAbstate : Null Abstate", 0);
            continue;
        }
        if (entry->row->ID == 0xFFFF) {
            g_Assert.ac_AssertFail("AbstateBuffer::ab_SaveAbstate : Invalid ABState", 0);
            continue;
        }
        const AbStateSaveTypeInfo* type = entry->saveType;
        const uint8_t keep = type == nullptr ? 0 : mode == 1 ? type->SaveToDatabase : type->KeepOnZoneChange;
        // The copies lie outside the list and its routine, so one whose end has passed is left out
        // here.
        if (keep == 0 || c.endTick <= now) continue;
        AbnormalStateContainer::WriteEntry(c, entry->row->ID, out + size_t(count) * abstate::ObjectOps::kSaveEntrySize,
                                           now);
        ++count;
    }
    return count;
}

} // namespace AbnormalStateContainer

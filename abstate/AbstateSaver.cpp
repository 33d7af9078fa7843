// The held states of a character as the 36-byte save entries that the
// database save, the zone-change hand-over and the login restore share.
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"

namespace AbnormalStateContainer {

namespace {

using abstate::ObjectOps;

// The walk stops once the next record would pass this many bytes.
constexpr int kRecordLimit = 8000;
constexpr int kRecordExtra = 44;

class AbnormalStateSaver : public ListIteratorDefault<AbstateElementInObject> {
public:
    AbnormalStateSaver(uint8_t* out, int mode, uint32_t now) : out_(out), mode_(mode), now_(now) {}
    int Count() const { return count_; }

    bool lid_Call(AbstateElementInObject* e, ListHandle node) override {
        ++position_;
        (void)node;
        const AbnormalStateDictionary::AbStateEntry* entry =
            AbnormalStateDictionary::AbState::as_FromIndex(int(e->abstateIndex));
        if (e->abstateIndex >= abstate::kAbstateCount) {
            g_Assert.ac_AssertFail("AbnormalStateSaver::lid_Call : Null Abstate", position_ - 1);
            return true;
        }
        if (entry == nullptr || entry->row == nullptr) return true;
        const AbStateSaveTypeInfo* type = entry->saveType;
        const uint8_t keep = type == nullptr ? 0 : mode_ == 1 ? type->SaveToDatabase : type->KeepOnZoneChange;
        if (keep == 0) return true;
        if (entry->row->ID == 0xFFFF) {
            g_Assert.ac_AssertFail("AbnormalStateSaver::lid_Call : Invalid ABState", position_ - 1);
            return true;
        }
        Write(*e, entry->row->ID, out_ + size_t(count_) * ObjectOps::kSaveEntrySize);
        ++count_;
        return ObjectOps::kSaveEntrySize * count_ + kRecordExtra <= kRecordLimit;
    }

private:
    void Write(const AbstateElementInObject& e, uint16_t id, uint8_t* o) const {
        memset(o, 0, ObjectOps::kSaveEntrySize);
        const uint32_t elapsedMs = (now_ - e.startTick) * 1000u / 10u;
        const AbnormalStateElement* element = TheAbnormalStateList().asl_GetElement(int(e.abstateIndex));
        const uint32_t restMs = element != nullptr ? e.aeo_GetRestTime(now_) : 0;
        const uint16_t restCount = uint16_t(e.restCount);
        memcpy(o, &id, 2);
        o[2] = e.strength;
        memcpy(o + 3, &elapsedMs, 4);
        memcpy(o + 7, &restMs, 4);
        memcpy(o + 11, &restCount, 2);
        o[15] = e.casterValue;
        memcpy(o + 16, &e.attackPower, 4);
        for (int k = 0; k < SetItemAbstateEffect::kSlots; ++k) {
            memcpy(o + 20 + 4 * k, &e.setItem.slot[k].kind, 2);
            memcpy(o + 22 + 4 * k, &e.setItem.slot[k].rate, 2);
        }
    }

    uint8_t* out_;
    int mode_;
    uint32_t now_;
    int count_ = 0;
    int position_ = 0;
};

} // namespace

int MobileAbstateOps::so_SaveAbstate(OrvelObject& self, uint8_t* out, int mode) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_SaveAbstate");
    if (out == nullptr) return 0;
    AbstateListInObject* list = AbstateListOf(self);
    if (list == nullptr) return 0;
    AbnormalStateSaver saver(out, mode, ServerTick::Now());
    list->asl_List().l_Iterate(saver);
    return saver.Count();
}

} // namespace AbnormalStateContainer

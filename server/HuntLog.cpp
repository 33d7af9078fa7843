/*
 * Counts kills per monster kind and turns each count into a log record. mhl_Logging finds the
 * kind's element or takes a free one, and mhe_Send2Log sends and zeroes it. The monster id
 * survives the zeroing, so the next kill of that kind finds the same element again.
 */
#include "server/HuntLog.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "server/GameLogSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"

namespace HuntLog {

void MobHuntElement::mhe_Send2Log(uint32_t characterNumber) {
    if (count == 0) return;
    static_assert(sizeof(MobHuntRecord) == MobHuntLog::kRecordLength);
    PacketBuilder<64> out;
    MobHuntRecord* record = out.pp_Layout<MobHuntRecord>({DEPT_GAMELOG, 45});
    record->characterNumber = characterNumber;
    record->monsterId = monsterId;
    record->count = count;
    record->total = total;
    GameLogLinks().sls_SendPacket(out);
    count = 0;
    total = 0;
}

MobHuntElement* MobHuntLog::mhl_Find(uint16_t monsterId) {
    ListSearchSame<MobHuntElement> search(
        this,
        [](MobHuntElement* e, List<MobHuntElement>*, ListHandle, const void* key) {
            // 0 means a match, as in a compare function.
            return e->monsterId == *static_cast<const uint16_t*>(key) ? 0 : 1;
        },
        &monsterId);
    l_Iterate(search);
    return search.lss_Found;
}

void MobHuntLog::mhl_Logging(uint32_t characterNumber, uint16_t monsterId, uint32_t amount) {
    if (MobHuntElement* e = mhl_Find(monsterId)) {
        e->total += amount;
        e->count += 1;
        // count has 16 bits, so reporting and zeroing it at 65000 keeps it from wrapping past
        // 65535.
        if (e->count >= kReportCount) e->mhe_Send2Log(characterNumber);
        return;
    }
    if (freeHead_ == kListHandleNone) return;
    MobHuntElement* e = l_AllocA(freeHead_);
    if (e == nullptr) return;
    e->monsterId = monsterId;
    e->count = 1;
    e->total = amount;
}

void MobHuntLog::mhl_SendAll2Log(uint32_t characterNumber) {
    // Kinds without a kill since their last report send nothing, as mhe_Send2Log returns on a zero
    // count.
    l_ForEach([characterNumber](MobHuntElement* e, List<MobHuntElement>*, ListHandle) {
        e->mhe_Send2Log(characterNumber);
        return true;
    });
}

} // namespace HuntLog

/*
 * Keeps a player's saved state entries as one raw byte block and hooks that storage into the
 * operations of player objects. Both operations reach the block through OfPlayer, so either may
 * come first. A store replaces the whole block, and erasing empties it but leaves the list in its
 * slot.
 */
#include "abstate/AbStateSaveList.h"

#include <memory>

#include "abstate/AbstateService.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObject.h"

namespace {

class SaveListOps : public abstate::ObjectOps {
public:
    void asl_EraseAll(OrvelObjectClass::OrvelObject& self) override { AbStateSaveList::OfPlayer(self).entries.clear(); }
    // {32-bit character number, 16-bit count, count entries}; a body whose
    // count runs past n stores nothing.
    void asl_Store(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        if (body == nullptr || n < 6) return;
        const int count = body[4] | body[5] << 8;
        // Two entries need 6 + 2 * 36 = 78 bytes; a longer body is accepted and its tail ignored.
        if (6 + int64_t(count) * AbStateSaveList::kEntrySize > n) return;
        AbStateSaveList& list = AbStateSaveList::OfPlayer(self);
        list.entries.assign(body + 6, body + 6 + count * AbStateSaveList::kEntrySize);
    }
};

} // namespace

AbStateSaveList& AbStateSaveList::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    auto* list = player.so_FeatureState<AbStateSaveList>(ObjectFeature::Abstate);
    if (list == nullptr) {
        player.so_SetFeatureState(ObjectFeature::Abstate, std::make_unique<AbStateSaveList>());
        list = player.so_FeatureState<AbStateSaveList>(ObjectFeature::Abstate);
    }
    return *list;
}

void InstallAbStateSaveList() {
    static SaveListOps ops;
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &ops);
}

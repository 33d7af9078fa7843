/*
 * Fills and clears each player's box store on behalf of the item service, which reaches it through
 * the operations table once InstallCharacterBoxStore has run.
 */
#include "item/CharacterBoxStore.h"

#include <memory>

#include "item/ItemService.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObject.h"

namespace {

class BoxStoreOps : public item::ObjectOps {
public:
    void sp_ResetItemsForLogin(OrvelObjectClass::OrvelObject& self) override {
        CharacterBoxStore& s = CharacterBoxStore::OfPlayer(self);
        s.boxes.clear();
        s.storageMoney = 0;
    }
    // Whole records only: one that runs past n ends the box there.
    int ib_Initializetotal(OrvelObjectClass::OrvelObject& self, uint8_t boxType, const uint8_t* records, int n,
                           int count) override {
        CharacterBoxStore::Box box;
        int at = 0;
        // A record spans 1 + its length byte. With n = 7 and length bytes 2 at 0 and 5 at 3, the
        // first ends at 3 and the second would need 9, so one record is kept.
        while (records != nullptr && box.count < count && at < n && at + 1 + records[at] <= n) {
            at += 1 + records[at];
            ++box.count;
        }
        if (at > 0) box.records.assign(records, records + at);
        const int loaded = box.count;
        CharacterBoxStore::OfPlayer(self).boxes[boxType] = std::move(box);
        return loaded;
    }
    void sp_SetStorageMoney(OrvelObjectClass::OrvelObject& self, uint64_t money) override {
        CharacterBoxStore::OfPlayer(self).storageMoney = money;
    }
};

} // namespace

CharacterBoxStore& CharacterBoxStore::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    return player.so_FeatureStateOrMake<CharacterBoxStore>(ObjectFeature::Item);
}

void InstallCharacterBoxStore() {
    // Static because the table is handed its address and uses it after this function returns.
    static BoxStoreOps ops;
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &ops);
}

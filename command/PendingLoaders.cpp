#include "command/PendingLoaders.h"

#include "foundation/DataReader.h"
#include "server/StartupLoad.h"
#include "world/WorldTableRows.h"

namespace pending {

namespace {
template <class Row>
void ReadTable(const char* name) {
    static BinaryDataBox<Row> box;
    startup::ReadTableOrStop(box, name);
}
} // namespace

void MapClustersInit() {}
void TownPortalLoad() { ReadTable<TownPortal>("TownPortal.orv"); }
void RecallPointLoad(const char*) {}
void SubLayerLoad(const char*) {}
void FieldLvConditionLoad() { ReadTable<FieldLvCondition>("FieldLvCondition.orv"); }
void BmpDataLoad() { ReadTable<BMP>("BMP.orv"); }
void FieldListLoad(const char*) {}
void AbstateInFieldLoad() { ReadTable<StateField>("StateField.orv"); }
void MapBuffLoad() { ReadTable<MapBuff>("MapBuff.orv"); }
void PlayMapScenarios() {}

} // namespace pending

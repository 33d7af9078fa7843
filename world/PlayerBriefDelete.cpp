// A player leaving the sight of the others without leaving its map (a
// change of dimension): 7/14 both ways with everyone around it.
#include "world/BriefInfoExchanger.h"
#include "world/OrvelPlayer.h"
#include "world/SubLayerInteract.h"

namespace OrvelObjectClass {

namespace {

class AxialListBriefDeleteAllOfRange : public AxialListIterator {
public:
    bool ali_Work(OrvelObject* player, OrvelObject* other, uint32_t) override {
        if (other == player || other->so_BriefSightClass() == 0)
            return true;
        if (SubLayer::so_SubLayer_CanSee(player, other) && player->so_GetAllDimension() == 0)
            BriefInfo::SendDelete(other, player->so_GetHandle());
        if (SubLayer::so_SubLayer_CanSee(other, player) && other->so_GetAllDimension() == 0)
            BriefInfo::SendDelete(player, other->so_GetHandle());
        return true;
    }
};

} // namespace

void OrvelPlayer::so_BriefDeleteAround() {
    AxialListBriefDeleteAllOfRange v;
    so_AllOfRange_Class1(g_ScanSerial.sc_Next(), so_GetLocation(), 0, nullptr, &v, false, kNoObject);
}

void OrvelPlayer::so_BriefDeleteMap() {
    AxialListBriefDeleteAllOfRange v;
    so_AllInMap1(&v, false);
}

} // namespace OrvelObjectClass

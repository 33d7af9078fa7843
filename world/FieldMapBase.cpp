#include "world/FieldMapBase.h"

#include <algorithm>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "world/MapBlockInformation.h"
#include "world/MapRearrangeObserver.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"

using OrvelObjectClass::OrvelAxialFlag;
using OrvelObjectClass::OrvelObject;
using SlantedCoordList::CoordedNode;

namespace {
// Kinds in the order a rebuild visits them.
constexpr uint8_t kRelinkOrder[] = {ObjectKind::DropItem, ObjectKind::Player,  ObjectKind::NPC,
                                    ObjectKind::Door,     ObjectKind::MagicField, ObjectKind::Bandit,
                                    ObjectKind::Effect,   ObjectKind::Mob,     ObjectKind::MiniHouse,
                                    ObjectKind::Servant,  ObjectKind::Mover,   ObjectKind::Pet};
constexpr int32_t kMaxCoordinate = SlantedCoordList::kHighKey - 1;
} // namespace

FieldMapBase::FieldMapBase(OrvelObjectManager* manager) : manager_(manager) {}

FieldMapBase::~FieldMapBase() {
    // Another map may come at this address: block answers kept for it go.
    MapBlock::mbi_BlockDataChanged();
    // Maps ending at exit may outlive the global manager.
    if ((manager_ == nullptr && OrvelObjectManager::som_GlobalEnded()) || !Manager().som_IsInitialized())
        return;
    // Objects still standing here must not keep a slot in a grid that ends.
    grid_.sg_Clear();
    // Nor a link to a sentinel about to be freed: they leave the lists (and
    // the map) first, so no list is left half linked behind them.
    if (fm_Low != nullptr) {
        std::vector<OrvelObject*> standing;
        CoordedNode* low = &fm_Low->so_XLink();
        for (CoordedNode* n = low->cn_Next; n != nullptr && n != low && standing.size() < (1u << 20); n = n->cn_Next) {
            OrvelObject* o = n->cn_Owner();
            if (o != nullptr && o->so_ObjectType() != ObjectKind::AxialFlag) standing.push_back(o);
            if (n->cn_Next == n) break;
        }
        // Only the links: a kind's own unlinking may reach services that
        // have already ended when maps end at exit.
        for (OrvelObject* o : standing) {
            o->OrvelObject::so_UnlinkFromLists();
            if (o->so_GetFieldMap() == this) o->so_SetFieldMap(nullptr);
        }
    }
    OrvelAxialFlag* all[2 + kMiddleSentinels] = {fm_Low, fm_High};
    for (int k = 0; k < kMiddleSentinels; ++k)
        all[2 + k] = fm_Middle[k];
    for (OrvelAxialFlag* sentinel : all) {
        if (sentinel == nullptr)
            continue;
        sentinel->so_SetFieldMap(nullptr);
        Manager().som_FreeObject(sentinel->so_OwnHandle(), 0, 0);
    }
}

OrvelObjectManager& FieldMapBase::Manager() const { return manager_ ? *manager_ : g_OrvelObjectManager; }

bool FieldMapBase::fmb_SameName(const FieldMapBase* other) const { return other && fm_Name == other->fm_Name; }

LocationRecord FieldMapBase::MiddlePoint(int k) const {
    // The y step uses the width, as the map layout always had it.
    int64_t x = int64_t(fm_Width / 5) / 2 + int64_t(k) * (fm_Width / 5);
    int64_t y = int64_t(fm_Height / 5) / 2 + int64_t(k) * (fm_Width / 5);
    return {int32_t(std::min<int64_t>(x, kMaxCoordinate)), int32_t(std::min<int64_t>(y, kMaxCoordinate))};
}

void FieldMapBase::fmb_InitLists(const char* name, uint32_t width, uint32_t height) {
    FUNCTION_TRACE("FieldMap::fm_Init");
    fm_Name.fn_Set(name);
    fm_Width = width;
    fm_Height = height;
    grid_.sg_Init(width, height);
    OrvelAxialFlag* taken[2 + kMiddleSentinels] = {};
    for (int i = 0; i < 2 + kMiddleSentinels; ++i) {
        ObjectHandle h = kNoObject;
        taken[i] = static_cast<OrvelAxialFlag*>(Manager().som_AllocObject(&h, ObjectKind::AxialFlag));
        if (taken[i] == nullptr) {
            g_Assert.ac_AssertFail("FieldMap::fm_Init : Too many sentinel", i);
            g_Assert.ac_AssertExit("FieldMap::fm_Init");
        }
    }
    fm_Low = taken[0];
    fm_High = taken[1];
    for (int k = 0; k < kMiddleSentinels; ++k)
        fm_Middle[k] = taken[2 + k];
    PlaceSentinels();
    fm_Low->so_XLink().cn_MakeLink(&fm_High->so_XLink());
    fm_Low->so_YLink().cn_MakeLink(&fm_High->so_YLink());
    for (OrvelAxialFlag* middle : fm_Middle) {
        middle->so_XLink().cn_AppendList(&fm_Low->so_XLink());
        middle->so_YLink().cn_AppendList(&fm_Low->so_YLink());
    }
}

void FieldMapBase::PlaceSentinels() {
    fm_Low->saf_Setup(SlantedCoordList::kLowKey, SlantedCoordList::kLowKey, this, 0);
    fm_Low->saf_SetOwner(nullptr);
    fm_High->saf_Setup(SlantedCoordList::kHighKey, SlantedCoordList::kHighKey, this, 1);
    fm_High->saf_SetOwner(nullptr);
    for (int k = 0; k < kMiddleSentinels; ++k) {
        LocationRecord p = MiddlePoint(k);
        fm_Middle[k]->saf_Setup(p.x, p.y, this, 2 + k);
        fm_Middle[k]->saf_SetOwner(fm_Middle[k]);
    }
}

bool FieldMapBase::fmb_LinkObject(OrvelObject* object) {
    object->so_SetFieldMap(this);
    if (fm_Low == nullptr)
        return false;
    // Unsigned, as coordinates are read for the anchor; an empty size
    // anchors at the first middle sentinel instead of dividing by zero.
    uint32_t x = uint32_t(object->so_GetLocationX());
    uint32_t y = uint32_t(object->so_GetLocationY());
    uint32_t xi = fm_Width ? std::min<uint64_t>(uint64_t(x) * 5 / fm_Width, 4) : 0;
    uint32_t yi = fm_Height ? std::min<uint64_t>(uint64_t(y) * 5 / fm_Height, 4) : 0;
    bool ok = object->so_XLink().cn_AppendList(&fm_Middle[xi]->so_XLink());
    ok = object->so_YLink().cn_AppendList(&fm_Middle[yi]->so_YLink()) && ok;
    if (ok)
        return true;
    object->so_ResetToMapCenter(0);
    MapRearrangeObserver::mro_Set("MapMarking");
    pending_ = object;
    fm_Relink("FieldMap::fm_Marking");
    pending_ = nullptr;
    return false;
}

void FieldMapBase::fm_Relink(const char* reason) {
    g_Assert.ac_AssertFail("FieldMap::fm_Relink : Relink", reason);
    // A fault found while rebuilding is repaired by the rebuild under way.
    if (relinking_)
        return;
    relinking_ = true;
    ++relinkCount_;

    // Every object of this map that stands on it (or is being placed):
    // an object that left the map but still names it is not put back.
    std::vector<OrvelObject*>& members = relinkScratch_;
    members.clear();
    OrvelObjectManager& manager = Manager();
    for (uint8_t kind : kRelinkOrder) {
        OrvelObjectEachList* list = manager.som_GetKindList(kind);
        ListTraveler<OrvelObject> t(list);
        while (t.lt_Next()) {
            OrvelObject* o = t.lt_Get();
            if (o == nullptr || o->so_GetFieldMap() != this)
                continue;
            if (!(o->so_IsMarked() || o == pending_ || !o->so_XLink().cn_IsSelfLinked() ||
                  !o->so_YLink().cn_IsSelfLinked()))
                continue;
            o->so_Reset_SlantedList();
            members.push_back(o);
        }
    }

    if (fm_Low != nullptr && fm_High != nullptr) {
        PlaceSentinels();
        fm_Low->so_Reset_SlantedList();
        fm_High->so_Reset_SlantedList();
        for (OrvelAxialFlag* middle : fm_Middle)
            middle->so_Reset_SlantedList();
        fm_Low->so_XLink().cn_MakeLink2(&fm_High->so_XLink());
        fm_Low->so_YLink().cn_MakeLink2(&fm_High->so_YLink());

        // An object whose point the lists cannot hold would fail every
        // insertion: it goes to the centre, so no object is left out.
        for (OrvelObject* o : members) {
            LocationRecord* p = o->so_GetLocation();
            if (!fm_IsInside(p->x, p->y) || p->x > kMaxCoordinate || p->y > kMaxCoordinate)
                *p = fm_GetCenterPoint();
        }
        for (OrvelAxialFlag* middle : fm_Middle)
            members.push_back(middle);
        // Linked in key order, which cannot fail however crowded the map is
        // (insertion gives up after 10000 steps).
        LinkSorted(members, true, fm_Low->so_XLink(), fm_High->so_XLink());
        LinkSorted(members, false, fm_Low->so_YLink(), fm_High->so_YLink());
        // The grid holds what the rebuilt y list holds.
        grid_.sg_Clear();
        for (OrvelObject* o : members)
            grid_.sg_Place(o->so_YLink());
    }
    relinking_ = false;
}

void FieldMapBase::LinkSorted(std::vector<OrvelObject*>& members, bool xAxis, CoordedNode& low,
                              CoordedNode& high) {
    auto link = [xAxis](OrvelObject* o) -> CoordedNode& { return xAxis ? o->so_XLink() : o->so_YLink(); };
    // The points were written while out of the lists: the links take them.
    for (OrvelObject* o : members)
        link(o).cn_TakeKey();
    low.cn_TakeKey();
    high.cn_TakeKey();
    std::stable_sort(members.begin(), members.end(),
                     [&link](OrvelObject* a, OrvelObject* b) { return link(a).cn_Key() < link(b).cn_Key(); });
    CoordedNode* prev = &low;
    for (OrvelObject* o : members) {
        CoordedNode& node = link(o);
        node.cn_Prev = prev;
        prev->cn_Next = &node;
        prev = &node;
    }
    prev->cn_Next = &high;
    high.cn_Prev = prev;
    low.cn_Settled = high.cn_Settled = false;
    for (OrvelObject* o : members)
        link(o).cn_Unsettle();
}

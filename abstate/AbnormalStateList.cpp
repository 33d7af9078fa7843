/*
 * Decides which behaviour element serves each abstate index and keeps one element for every index.
 * A short range table is expanded once into one row per index; the list constructor turns each row
 * into an object, tells it its index and links it into a node list, and lookups read through that
 * node list. Owning and registering are kept apart, because the pointer registered for an index
 * can differ from the object allocated for it. An index left without an element stops the server
 * during construction, before the list is handed out.
 */
#include "abstate/AbnormalStateList.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace AbnormalStateContainer {

namespace {

// A run of indices with both ends included, so a single index is written with first equal to last.
// The key counts only for the two rest-count kinds; Make ignores it for the others, whose rows
// carry 0.
struct IndexRange {
    ElementKind kind;
    uint32_t restCountKey;
    uint16_t first, last;
};

// Every index not listed is served by the normal element.
constexpr IndexRange kTable[] = {
    {ElementKind::Tick, 0, 1, 1},
    {ElementKind::Tick, 0, 14, 14},
    {ElementKind::Tick, 0, 22, 22},
    {ElementKind::Tick, 0, 24, 24},
    {ElementKind::Tick, 0, 51, 51},
    {ElementKind::Tick, 0, 55, 55},
    {ElementKind::Tick, 0, 57, 57},
    {ElementKind::Tick, 0, 61, 61},
    {ElementKind::Tick, 0, 64, 64},
    {ElementKind::Tick, 0, 79, 79},
    {ElementKind::Tick, 0, 100, 100},
    {ElementKind::Tick, 0, 103, 103},
    {ElementKind::Tick, 0, 109, 109},
    {ElementKind::Tick, 0, 116, 116},
    {ElementKind::Tick, 0, 141, 150},
    {ElementKind::Tick, 0, 173, 197},
    {ElementKind::Tick, 0, 204, 214},
    {ElementKind::Tick, 0, 296, 296},
    {ElementKind::Tick, 0, 303, 304},
    {ElementKind::Tick, 0, 327, 327},
    {ElementKind::Tick, 0, 332, 332},
    {ElementKind::Tick, 0, 339, 339},
    {ElementKind::Tick, 0, 342, 342},
    {ElementKind::Tick, 0, 374, 377},
    {ElementKind::Tick, 0, 380, 381},
    {ElementKind::Tick, 0, 387, 387},
    {ElementKind::Tick, 0, 395, 396},
    {ElementKind::Tick, 0, 398, 398},
    {ElementKind::Tick, 0, 409, 410},
    {ElementKind::Tick, 0, 416, 416},
    {ElementKind::Tick, 0, 420, 420},
    {ElementKind::Tick, 0, 431, 431},
    {ElementKind::Tick, 0, 433, 433},
    {ElementKind::Tick, 0, 441, 441},
    {ElementKind::Tick, 0, 451, 451},
    {ElementKind::Tick, 0, 455, 455},
    {ElementKind::Tick, 0, 457, 457},
    {ElementKind::Tick, 0, 461, 462},
    {ElementKind::Tick, 0, 468, 468},
    {ElementKind::Tick, 0, 492, 492},
    {ElementKind::Tick, 0, 494, 495},
    {ElementKind::Tick, 0, 501, 501},
    {ElementKind::Tick, 0, 545, 545},
    {ElementKind::Tick, 0, 557, 557},
    {ElementKind::Tick, 0, 563, 563},
    {ElementKind::Tick, 0, 570, 570},
    {ElementKind::Tick, 0, 575, 575},
    {ElementKind::Tick, 0, 581, 582},
    {ElementKind::Tick, 0, 587, 587},
    {ElementKind::Tick, 0, 589, 589},
    {ElementKind::Tick, 0, 591, 591},
    {ElementKind::Tick, 0, 615, 620},
    {ElementKind::Tick, 0, 624, 624},
    {ElementKind::Tick, 0, 635, 635},
    {ElementKind::Tick, 0, 638, 638},
    {ElementKind::Tick, 0, 640, 642},
    {ElementKind::Tick, 0, 659, 661},
    {ElementKind::Tick, 0, 665, 665},
    {ElementKind::Tick, 0, 669, 669},
    {ElementKind::Tick, 0, 684, 685},
    {ElementKind::Tick, 0, 709, 710},
    {ElementKind::Tick, 0, 751, 753},
    {ElementKind::Tick, 0, 758, 758},
    {ElementKind::Tick, 0, 760, 760},
    {ElementKind::Tick, 0, 764, 764},
    {ElementKind::Tick, 0, 766, 766},
    {ElementKind::EachTick, 0, 85, 85},
    {ElementKind::EachTick, 0, 113, 115},
    {ElementKind::EachTick, 0, 316, 325},
    {ElementKind::EachTick, 0, 343, 343},
    {ElementKind::EachTick, 0, 371, 371},
    {ElementKind::EachTick, 0, 625, 626},
    {ElementKind::EachTick, 0, 639, 639},
    {ElementKind::EachTick, 0, 664, 664},
    {ElementKind::PartyEnchant, 0, 3, 3},
    {ElementKind::PartyEnchant, 0, 18, 18},
    {ElementKind::PartyEnchant, 0, 26, 26},
    {ElementKind::PartyEnchant, 0, 29, 29},
    {ElementKind::PartyEnchant, 0, 53, 53},
    {ElementKind::PartyEnchant, 0, 59, 59},
    {ElementKind::PartyEnchant, 0, 90, 90},
    {ElementKind::PartyEnchant, 0, 602, 602},
    {ElementKind::PartyEnchant, 0, 716, 716},
    {ElementKind::PartyEnchant, 0, 733, 737},
    {ElementKind::ReinforcedMove, 0, 346, 349},
    {ElementKind::ReinforcedMove, 0, 383, 383},
    {ElementKind::ReinforcedMove, 0, 504, 504},
    {ElementKind::ReinforcedMove, 0, 546, 546},
    {ElementKind::ReinforcedMove, 0, 559, 559},
    {ElementKind::ReinforcedMove, 0, 633, 634},
    {ElementKind::ReinforcedMove, 0, 662, 662},
    {ElementKind::ReinforcedMove, 0, 691, 691},
    {ElementKind::ReinforcedMove, 0, 768, 768},
    {ElementKind::RestCount, 41, 15, 15},
    {ElementKind::RestCount, 17, 16, 16},
    {ElementKind::RestCount, 17, 28, 28},
    {ElementKind::RestCount, 17, 333, 333},
    {ElementKind::RestCount, 17, 459, 459},
    {ElementKind::RestCount, 17, 460, 460},
    {ElementKind::RestCount, 17, 596, 596},
    {ElementKind::RestCount, 104, 493, 493},
    {ElementKind::GuildAcademyMasterEnchant, 0, 297, 297},
    {ElementKind::GuildAcademyMasterEnchant, 0, 299, 299},
    {ElementKind::RestCountHPRate, 112, 590, 590},
    {ElementKind::CouplePartyEnchant, 0, 293, 293},
    {ElementKind::Polymorph, 0, 97, 97},
    {ElementKind::Hide, 0, 288, 288},
    {ElementKind::Recover, 0, 350, 350},
};

// Each row starts at the ElementClass default, which is Normal, and the listed ranges are then
// written over it. The Tick range 141 to 150, for example, changes ten rows and leaves 140 and 151
// Normal.
struct BuiltTable {
    ElementClass rows[abstate::kAbstateCount];
    BuiltTable() {
        // Ranges are applied in table order, so an index listed twice would take its class from
        // the later row. The write is not bounded here: a new range has to end below
        // kAbstateCount.
        for (const IndexRange& r : kTable)
            for (uint32_t i = r.first; i <= r.last; ++i) rows[i] = ElementClass{r.kind, r.restCountKey};
    }
};

// The element of a class, and the element to register: the classes that
// answer ase_This register what it gives, the others themselves.
AbnormalStateElement* Make(const ElementClass& c, std::unique_ptr<AbnormalStateElement>* owned) {
    AbnormalStateElement* e = nullptr;
    // Cleared by the four classes that are registered as themselves, so ase_This is never called
    // on them.
    bool answersThis = true;
    switch (c.kind) {
    // Leaves owned as it was and answers null, which the constructor reports as a hole once the
    // table is through.
    case ElementKind::None: return nullptr;
    case ElementKind::Normal: e = new AbnormalStateElementNormal; break;
    case ElementKind::Recover: e = new AbnormalStateElementRecover; break;
    case ElementKind::ReinforcedMove: e = new AbnormalStateReinforcedMove; break;
    case ElementKind::Hide: e = new AbnormalStateHide; break;
    case ElementKind::Polymorph: e = new AbnormalStatePolymorph; break;
    case ElementKind::Tick: e = new AbnormalStateTickRoutine; break;
    case ElementKind::EachTick: e = new AbnormalStateEachTickRoutine; break;
    case ElementKind::GuildAcademyMasterEnchant: e = new AbnormalStateGuildAcademyMasterEnchant; break;
    // The row's key reaches the element through its constructor: index 15 is built with 41, index
    // 16 with 17.
    case ElementKind::RestCount: e = new AbnormalStateRestCount(c.restCountKey), answersThis = false; break;
    case ElementKind::RestCountHPRate: e = new AbnormalStateRestCountHPRate(c.restCountKey), answersThis = false; break;
    case ElementKind::PartyEnchant: e = new AbnormalStatePartyEnchant, answersThis = false; break;
    case ElementKind::CouplePartyEnchant: e = new AbnormalStateCouplePartyEnchant, answersThis = false; break;
    }
    // Ownership is settled before ase_This is asked, so owned holds the allocated object even when
    // the returned pointer is a different one. The returned pointer is for use only and must not
    // be deleted by the caller.
    owned->reset(e);
    return answersThis ? e->ase_This() : e;
}

} // namespace

const ElementClass* AbnormalStateElementTable() {
    // Expanded on the first call and kept until the process ends, so the returned row pointer
    // stays valid for every caller.
    static const BuiltTable table;
    return table.rows;
}

AbnormalStateList::AbnormalStateList(const ElementClass* table) {
    FUNCTION_TRACE("AbnormalStateContainer::AbnormalStateList::AbnormalStateList");
    if (table == nullptr) table = AbnormalStateElementTable();
    // Sized before the loop, so that the slot addresses passed to Make do not move while it runs.
    owned_.resize(abstate::kAbstateCount);
    for (uint16_t i = 0; i < abstate::kAbstateCount; ++i) {
        AbnormalStateElement* e = Make(table[i], &owned_[i]);
        // The index goes to the registered element, the one that lookups return, which need not be
        // the object held in owned_.
        if (e != nullptr) e->ase_SetIndex(i);
        byIndex_[i] = e;
        // The node points at the array entry inside this object, not at the element itself. The
        // list therefore has to stay where it was built; a moved or copied one would have nodes
        // referring to the old array.
        nodes_[i].element = &byIndex_[i];
    }
    nodeList_.l_BindElements(nodes_);
    // Node i is allocated under handle i. asl_GetElement depends on this, as it turns an index
    // into a handle without any mapping.
    for (uint16_t i = 0; i < abstate::kAbstateCount; ++i) nodeList_.l_AllocZ(i);
    // Holes are looked for only after all rows are built, and the lowest missing index is the
    // first one passed to the stop.
    for (uint16_t i = 0; i < abstate::kAbstateCount; ++i) {
        if (byIndex_[i] != nullptr) continue;
        startup::Stop("AbnormalStateContainer::AbnormalStateList::AbnormalStateList : Buffer not full", i,
                      "AbnormalStateContainer::AbnormalStateList::AbnormalStateList");
    }
}

AbnormalStateList::~AbnormalStateList() = default;

AbnormalStateElement* AbnormalStateList::asl_GetElement(int index) const {
    // Tested while the index is still signed, so negative values are refused before the cast to a
    // handle. The upper bound is the node list's capacity, which makes 791 the last index
    // accepted.
    if (index < 0 || index >= int(nodeList_.l_Capacity())) return nullptr;
    const AbnormalStateNode* node = nodeList_.l_GetUsed(ListHandle(index));
    return node != nullptr && node->element != nullptr ? *node->element : nullptr;
}

AbnormalStateList& TheAbnormalStateList() {
    static AbnormalStateList list;
    return list;
}

} // namespace AbnormalStateContainer

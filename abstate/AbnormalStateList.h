#pragma once
// The behaviour element of every abstate index, built once and never changed
// afterwards. Run-time lookups go through the node list: the element for an
// index below 792, null otherwise.
#include <cstdint>
#include <memory>
#include <vector>

#include "abstate/AbnormalStateElement.h"
#include "foundation/PooledList.h"

namespace AbnormalStateContainer {

// The element classes of the index table.
enum class ElementKind : uint8_t {
    None, // no element (only a test's table leaves a hole)
    Normal,
    Recover,
    ReinforcedMove,
    Hide,
    Polymorph,
    Tick,
    EachTick,
    RestCount,
    RestCountHPRate,
    PartyEnchant,
    CouplePartyEnchant,
    GuildAcademyMasterEnchant,
};

// One index's class; restCountKey is the argument key of the rest-count classes.
struct ElementClass {
    ElementKind kind = ElementKind::Normal;
    uint32_t restCountKey = 0;
};

// The program's index table.
const ElementClass* AbnormalStateElementTable();

// One node per index, referring to the array entry of that index.
struct AbnormalStateNode {
    AbnormalStateElement** element = nullptr;
};

class AbnormalStateList {
public:
    // Builds an element for every index of the table (kAbstateCount rows;
    // null for the program's table); an index left without one stops the
    // server with "Buffer not full".
    explicit AbnormalStateList(const ElementClass* table = nullptr);
    ~AbnormalStateList();
    AbnormalStateList(const AbnormalStateList&) = delete;
    AbnormalStateList& operator=(const AbnormalStateList&) = delete;

    // Null for an index outside 0-791 or one without element.
    AbnormalStateElement* asl_GetElement(int index) const;

private:
    std::vector<std::unique_ptr<AbnormalStateElement>> owned_;
    AbnormalStateElement* byIndex_[abstate::kAbstateCount] = {};
    AbnormalStateNode nodes_[abstate::kAbstateCount];
    List<AbnormalStateNode> nodeList_{abstate::kAbstateCount};
};

// The process's list, built on first use (the start builds it before the stages).
AbnormalStateList& TheAbnormalStateList();

} // namespace AbnormalStateContainer

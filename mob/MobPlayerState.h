#pragma once
// What the monster, NPC and pet subsystem keeps in every player object: the
// player's server menu and its menu-without-range flag, and the NPC
// conversation (the open NPC's entry, the menu link, the open menu kinds and
// the NPC whose reaction is due).
#include <cstdint>
#include <memory>

#include "mob/MobAggro.h"
#include "mob/ServerMenuActor.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}
struct NPCEntry;
class FieldMapBase;
class NPCRoleBase;
namespace mob {
struct CaptiveBrain;
}

// Which menu kinds a player holds open (bit k = kind k), and which may open
// together.
class DuplicatedMenuControl {
public:
    static constexpr int kKinds = 7;
    bool dmc_CanMenuOpen(int kind) const;
    void dmc_Open(int kind) {
        if (kind >= 0 && kind < kKinds) open_ = uint16_t(open_ | 1u << kind);
    }
    void dmc_Close(int kind) {
        if (kind >= 0 && kind < kKinds) open_ = uint16_t(open_ & ~(1u << kind));
    }
    uint16_t dmc_Bits() const { return open_; }

private:
    uint16_t open_ = 0;
};

// The role whose menu is open and where the player stood when it opened.
struct NPCMenuLink {
    NPCRoleBase* role = nullptr;
    int32_t x = 0, y = 0;
    const FieldMapBase* map = nullptr;  // leaving it ends the link
};

class MobPlayerState : public ObjectFeatureState {
public:
    MobPlayerState();
    ~MobPlayerState() override;

    ServerMenuActor serverMenu;
    // The open menu's answer is taken wherever the player stands.
    bool menuWithoutRange = false;

    // The NPC conversation; the open handle is mirrored in the player's own state.
    NPCEntry* openEntry = nullptr;
    uint16_t openHandle = 0xFFFF;
    uint16_t openMobId = 0xFFFF;
    NPCMenuLink menuLink;
    uint16_t reactionNPC = 0xFFFF;
    DuplicatedMenuControl menus;
    // A dungeon gate asked the world manager for a level choice.
    bool waitLevelSelect = false;
    // How far the player pushes an object with the "Ball" reaction (0: not at all).
    uint16_t pushValue = 0;

    // What the player's deeds pass to the monsters that fight him or those
    // he helps (a heal writes the healer's aggro here).
    SpyNet::ReportRing reports;
    // The equipped items keep the aggressive monsters of enemy-detect 3 away;
    // the state outlives the player in its pool slot, so the flag counts
    // only for the object serial that set it.
    bool mobAvoidance = false;
    uint32_t mobAvoidanceSerial = 0;
    bool sp_AvoidsMobs(const OrvelObjectClass::OrvelObject& player) const;
    // The brain that drives the player while under AI control; null otherwise.
    std::unique_ptr<mob::CaptiveBrain> captive;

    // The state of a player; null for an object that keeps none.
    static MobPlayerState* Of(OrvelObjectClass::OrvelObject& object);
    // The object manager's maker for player objects (the actor's owner is the player).
    static std::unique_ptr<ObjectFeatureState> Make(OrvelObjectClass::OrvelObject& player);
};

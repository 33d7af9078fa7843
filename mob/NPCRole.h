#pragma once
// What talking to an NPC does: one role object per row of the NPC list,
// chosen by the row's role word, with the row's 20-byte role argument. The
// gate family leads players to other maps through "LinkTable" rows (at most
// five per gate) or an operator's branch link.
#include <cstdint>
#include <memory>

#include "world/MapLinkRecord.h"

struct NPCEntry;
namespace OrvelObjectClass {
class OrvelObject;
}

// Menu kinds a player may hold open (DuplicatedMenuControl).
enum NPCMenuKind : int { kMenuShop = 0, kMenuStorage = 1, kMenuTrade = 2, kMenuUpgrade = 6 };

class NPCRoleBase {
public:
    static constexpr int kArgumentWidth = 20;
    explicit NPCRoleBase(const uint8_t* argument = nullptr);
    virtual ~NPCRoleBase() = default;

    virtual void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle);
    virtual void nrb_EndOfTrade(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // The n-th "LinkTable" row over all keys (gates only).
    virtual const MapLinkRecord* nrb_linkinform(uint32_t n);
    virtual const MapLinkRecord* nrb_Destination(int index) const { return (void)index, nullptr; }
    virtual int nrb_DestinationCount() const { return 0; }
    // Once, when the NPC is placed.
    virtual void nrb_Prepare(OrvelObjectClass::OrvelObject& npc, const uint8_t* argument) { (void)npc, (void)argument; }
    virtual void nrb_LinkBrench(OrvelObjectClass::OrvelObject& player, int32_t number, const MapLinkRecord& link,
                                uint16_t lowest, uint16_t highest);
    virtual bool nrb_LinkBrenchCheck(const MapLinkRecord& link) { return (void)link, false; }
    virtual bool nrb_IsGate() const { return false; }
    // Merchants answer the price slots (item/NPCShop.h); every other role prices nothing.
    virtual bool nrb_IsMerchant() const { return false; }

    const uint8_t* nrb_Argument() const { return argument_; }
    bool nrb_ArgumentIs(const char* word) const;

    // The role of a role word (a 20-byte column); null for an unknown word.
    static std::unique_ptr<NPCRoleBase> Make(const uint8_t* roleWord, const uint8_t* argument);
    // The shared plain role of a quest talk or a menu-ask.
    static NPCRoleBase& Plain();

protected:
    uint8_t argument_[kArgumentWidth] = {};
};

class NPCRole_JobManager : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
    void nrb_Role(OrvelObjectClass::OrvelObject&, const NPCEntry&, uint16_t) override {}
};

class NPCRole_ClientMenu : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
};

class NPCRole_Guard : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
};

// The account storage; its pages come with the storage work.
class NPCRole_StoreManager : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
    void nrb_EndOfTrade(OrvelObjectClass::OrvelObject& player) override;
};

class NPCRole_MenuOpen : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
    void nrb_EndOfTrade(OrvelObjectClass::OrvelObject& player) override;
};

// Holds menu kind 0 and has the item subsystem send the shop (its opener,
// installed at start, since the shop lists and prices live there).
class NPCRole_Merchant : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
    void nrb_EndOfTrade(OrvelObjectClass::OrvelObject& player) override;
    bool nrb_IsMerchant() const override { return true; }

    using ShopOpener = void (*)(OrvelObjectClass::OrvelObject& player, NPCRole_Merchant& role, const NPCEntry& entry,
                                uint16_t npcHandle);
    static void nrm_SetShopOpener(ShopOpener opener) { s_shopOpener = opener; }

private:
    static inline ShopOpener s_shopOpener = nullptr;
};

class NPCRole_Portal : public NPCRoleBase {
public:
    using NPCRoleBase::NPCRoleBase;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
    const MapLinkRecord* nrb_linkinform(uint32_t n) override;
    const MapLinkRecord* nrb_Destination(int index) const override;
    int nrb_DestinationCount() const override { return count_; }
    void nrb_Prepare(OrvelObjectClass::OrvelObject& npc, const uint8_t* argument) override;
    void nrb_LinkBrench(OrvelObjectClass::OrvelObject& player, int32_t number, const MapLinkRecord& link,
                        uint16_t lowest, uint16_t highest) override;
    bool nrb_LinkBrenchCheck(const MapLinkRecord& link) override;
    bool nrb_IsGate() const override { return true; }
    virtual uint16_t nrb_LowestLevel() const;
    virtual uint16_t nrb_HighestLevel() const;
    int32_t nrb_BranchCount() const { return branchCount_; }
    // The destinations as one array (the map department's multi-link pick).
    const MapLinkRecord* nrb_Destinations() const { return destinations_; }

    // The Yes/No question of one destination ("LinkTitle" with its map).
    static void nrb_AskLink(OrvelObjectClass::OrvelObject& player, uint16_t npcHandle, const MapLinkRecord& link,
                            bool branch, uint16_t lowest, uint16_t highest);
    // "LinkTitle" holds at most one text conversion (the map's name).
    static bool nrb_IsTitleFormat(const char* text);

protected:
    // Trading, a foreign mover, an open server menu or a closed gate.
    bool nrb_Refuses(OrvelObjectClass::OrvelObject& player) const;
    bool nrb_KeyIsArgument(const MapLinkRecord& link, const NPCEntry& entry) const;

    int32_t branchCount_ = 0;
    MapLinkRecord branch_{};
    uint16_t branchLowest_ = 0, branchHighest_ = 0;
    MapLinkRecord destinations_[5] = {};
    int count_ = 0;
};

class NPCRole_RandomMulti_Portal : public NPCRole_Portal {
public:
    using NPCRole_Portal::NPCRole_Portal;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
};

// Instance-dungeon gates: kind 1 of their key, or kinds 0, 1 and 2 tried in order.
class NPCRole_ID_Portal : public NPCRole_Portal {
public:
    using NPCRole_Portal::NPCRole_Portal;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
    void nrb_Prepare(OrvelObjectClass::OrvelObject& npc, const uint8_t* argument) override;
    uint16_t nrb_LowestLevel() const override;
    uint16_t nrb_HighestLevel() const override;

protected:
    const uint8_t* rows_[3] = {};
};

class NPCRole_Mode_ID_Portal : public NPCRole_ID_Portal {
public:
    using NPCRole_ID_Portal::NPCRole_ID_Portal;
    void nrb_Role(OrvelObjectClass::OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) override;
    void nrb_Prepare(OrvelObjectClass::OrvelObject& npc, const uint8_t* argument) override;
    uint16_t nrb_LowestLevel() const override;
    uint16_t nrb_HighestLevel() const override;
    // The kind the last click chose (-1 none); what 41/8 would carry.
    int nrb_ChosenKind() const { return chosen_; }

private:
    int chosen_ = -1;
};

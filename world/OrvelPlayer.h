#pragma once
// A player character bound to a client session. World keeps its position
// record and session binding; the character data and every player feature
// keep their state in the feature slots of the subsystems that own them.
#include "server/PacketContainer.h"
#include "world/BriefRecords.h"
#include "world/OrvelMobileObject.h"

class ClientSession;

namespace OrvelObjectClass {

// The player's character brief record (7/6) with its position, facing
// and mode inside.
using CharBriefPacket = BriefPacketBuffer<BriefRecord::Char::kSize, BriefRecord::Char::kX>;

class OrvelPlayer : public OrvelMobileObject {
public:
    OrvelPlayer();
    ~OrvelPlayer() override;

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelPlayer; }
    uint8_t so_ObjectType() const override { return ObjectKind::Player; }
    uint8_t so_BriefSightClass() const override { return 3; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::Player, index); }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }
    LocationRecord* so_LoginLocation() override { return &loginLocation_; }
    void so_ResetToMapCenter(int code) override;
    void so_UnlinkFromLists() override;
    uint32_t so_GetRegistNumber() const override;
    const Name5& so_GetName() const override;

    ClientSession* so_ply_GetClientSession() override { return session_; }
    void so_ply_SetClientSession(ClientSession* session) override {
        session_ = session;
        outputBatch_.pcb_SetSession(session);
    }

    // --- output ---
    // The output batch from connection on; the map sink drops everything
    // until the map login completes and again from the start of a link.
    PacketContainerBase* so_GetOutputBatch() override { return &outputBatch_; }
    PacketContainerBase* so_GetPacketSink() override { return mapSink_; }
    bool so_PacketBufferFlush() override { return outputBatch_.pcb_Flush(session_); }
    // Opens the map sink onto the output batch, or closes it.
    void sp_SetMapSinkOpen(bool open) { mapSink_ = open ? &outputBatch_ : &PacketContainerBase::pcb_Null(); }
    // Puts another sink in place of the map sink (load tools count bytes).
    void sp_SetMapSink(PacketContainerBase* sink) { mapSink_ = sink ? sink : &PacketContainerBase::pcb_Null(); }

    // The guild number shown with the player (0 none).
    uint32_t sp_GetGuildNo() const { return BriefRecord::Get32(brief_.bpb_Record(), BriefRecord::Char::kGuild); }
    void sp_SetGuildNo(uint32_t guild) { BriefRecord::Put32(brief_.bpb_Record(), BriefRecord::Char::kGuild, guild); }

    // --- flag bytes ---
    // Hide-except-me (bit 3): the player is shown no other players and
    // most monsters, and gets only its own broadcasts and its mount's.
    static constexpr uint8_t kHideExceptMeBit = 0x08;
    bool so_ply_IsHideExceptMe() const { return (flags_ & kHideExceptMeBit) != 0; }
    void sp_SetHideExceptMe(bool on) { flags_ = uint8_t(on ? flags_ | kHideExceptMeBit : flags_ & ~kHideExceptMeBit); }

    // The character brief record and the packet it is sent in.
    uint8_t* sp_BriefRecord() { return brief_.bpb_Record(); }
    ProtocolPacket& sp_BriefPacket() { return brief_.bpb_Packet(); }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    void so_SendMyBriefInfo(OrvelObject* receiver) override;
    uint64_t so_MakeDimension(uint32_t value, uint32_t kind) const override;
    int32_t so_EnterDimension(uint32_t value, uint32_t kind) override;
    int32_t so_MoveToDimension(uint32_t first, uint32_t second) override;
    int32_t so_EnterDimensionMap(uint32_t value, uint32_t kind) override;
    int32_t so_MoveToDimensionMap(uint32_t first, uint32_t second) override;
    int32_t so_RemountAfterDimension(uint8_t rideState, uint16_t rideSlot) override;
    // The players in view (or of the whole map) forget this player and it
    // forgets them (7/14 both ways), without it leaving the map.
    void so_BriefDeleteAround();
    void so_BriefDeleteMap();

    // The placeholder every player without a client refers to; the session
    // layer installs it at start.
    static ClientSession* s_PlaceholderSession;

private:
    // The steps every change of dimension shares (Dimension.cpp).
    int32_t ChangeDimension(uint64_t pair, bool wholeMap);

    CharBriefPacket brief_{7, 6};
    LocationRecord loginLocation_;
    FieldStateRecord fieldStateRecord_;
    ClientSession* session_ = s_PlaceholderSession;
    PacketContainer outputBatch_;
    PacketContainerBase* mapSink_ = &PacketContainerBase::pcb_Null();
    uint8_t flags_ = 0;
};

} // namespace OrvelObjectClass

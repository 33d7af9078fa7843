#pragma once
// A player character bound to a client session. World keeps its position
// record and session binding; the character data and every player feature
// keep their state in the feature slots of the subsystems that own them.
#include "server/PacketContainer.h"
#include "world/OrvelMobileObject.h"

class ClientSession;

namespace OrvelObjectClass {

// Where the player stands, as its character record holds it.
struct PlayerPositionRecord {
    LocationRecord location;
    uint8_t facing = 0;
    uint8_t mode = 0;
};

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
        batch_.pcb_SetSession(session);
    }

    PlayerPositionRecord& sp_PositionRecord() { return position_; }

    // --- output (least form of the two sinks) ---
    // Direct answers go to the output batch; what the map sends (broadcasts,
    // movement) to the map sink, which drops everything until the map
    // login completes (sp_SetMapSinkOpen).
    PacketContainerBase* so_GetOutputBatch() override { return &batch_; }
    PacketContainerBase* so_GetPacketSink() override {
        return mapSinkOpen_ ? static_cast<PacketContainerBase*>(&batch_) : &PacketContainerBase::pcb_Null();
    }
    void sp_SetMapSinkOpen(bool open) { mapSinkOpen_ = open; }
    void so_SendProtocol(const ProtocolPacket& packet) override { batch_.pcb_Append(this, packet); }
    bool so_PacketBufferFlush() override;
    PacketContainer& sp_OutputBatch() { return batch_; }

    // --- movement (world/ServerMove.cpp, world/ActRequests.cpp) ---
    bool smo_BlockCheck(int32_t x, int32_t y) override;
    bool smo_StopBlockCheck() override;
    void smo_ply_ReinforceStopHere() override;
    void so_SendMoveSpeed(bool onlyWhenChanged = true) override;
    bool so_ReinforceMove(const LocationRecord& destination, int32_t speed, uint8_t flag, uint8_t* out) override;
    int32_t so_GetHP() const override;
    // The forced speed while its flag is 1, else the player's own.
    uint16_t so_GetWalkSpeed() const override;
    uint16_t so_GetRunSpeed() const override;
    // 8/27 with the server's position: a refused move.
    void so_ply_SendMoveFail();

    // The routine (world/ObjectRoutines.cpp).
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // The placeholder every player without a client refers to; the session
    // layer installs it at start.
    static ClientSession* s_PlaceholderSession;

private:
    PlayerPositionRecord position_;
    LocationRecord loginLocation_;
    FieldStateRecord fieldStateRecord_;
    ClientSession* session_ = s_PlaceholderSession;
    PacketContainer batch_;
    bool mapSinkOpen_ = false;
};

} // namespace OrvelObjectClass

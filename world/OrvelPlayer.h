#pragma once
// A player character bound to a client session. World keeps its position
// record and session binding; the character data and every player feature
// keep their state in the feature slots of the subsystems that own them.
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
    void so_ply_SetClientSession(ClientSession* session) override { session_ = session; }

    PlayerPositionRecord& sp_PositionRecord() { return position_; }

    // The placeholder every player without a client refers to; the session
    // layer installs it at start.
    static ClientSession* s_PlaceholderSession;

private:
    PlayerPositionRecord position_;
    LocationRecord loginLocation_;
    FieldStateRecord fieldStateRecord_;
    ClientSession* session_ = s_PlaceholderSession;
};

} // namespace OrvelObjectClass

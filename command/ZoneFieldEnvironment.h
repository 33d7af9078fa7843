#pragma once
// What loading the field list asks of the rest of the server, answered from
// this zone's identity and server information: the server-group column, the
// zone number, where each zone listens (into the ring's address book), and
// the map clusters.
#include "world/FieldContainer.h"

class ZoneServer;

class ZoneFieldEnvironment : public FieldEnvironment {
public:
    explicit ZoneFieldEnvironment(ZoneServer& zs) : zs_(zs) {}
    const char* fe_ServerGroupName() override;
    int32_t fe_ZoneNumber() override;
    bool fe_FindZoneServer(int32_t zone, ZoneAddress* out) override;
    void fe_StoreZoneAddress(int32_t zone, const ZoneAddress& address) override;
    bool fe_AddInstanceDungeonCluster(const Name3& map, uint8_t idNo) override;
    void fe_AddTutorialMapCluster(const uint8_t* tutorialRow) override;
    bool fe_PlayAllFilm(const uint8_t* tutorialRow, const char* scenario) override;
    void fe_RegistMap(FieldMap* map) override;

private:
    ZoneServer& zs_;
};

#pragma once
// What loading the field list asks of the rest of the server, answered from
// this zone's identity and server information: the server-group column, the
// zone number, where each zone listens (into the ring's address book). The
// map clusters are not built yet and keep the neutral answers.
#include "world/FieldContainer.h"

class ZoneServer;

class ZoneFieldEnvironment : public FieldEnvironment {
public:
    explicit ZoneFieldEnvironment(ZoneServer& zs) : zs_(zs) {}
    const char* fe_ServerGroupName() override;
    int32_t fe_ZoneNumber() override;
    bool fe_FindZoneServer(int32_t zone, ZoneAddress* out) override;
    void fe_StoreZoneAddress(int32_t zone, const ZoneAddress& address) override;

private:
    ZoneServer& zs_;
};

#pragma once
// The zone of a generated world as its field list sees it when maps are
// loaded without the server information file: one zone, its ring entry on
// the loopback address.
#include <cstdio>

#include "tools/worldgen/WorldGen.h"
#include "world/FieldContainer.h"

namespace worldgen {

class SampleZoneEnvironment : public FieldEnvironment {
public:
    explicit SampleZoneEnvironment(const GenOptions& o = GenOptions())
        : group_(o.serverGroup), zone_(o.zoneNumber), ringPort_(o.portBase + 1) {}
    const char* fe_ServerGroupName() override { return group_.c_str(); }
    int32_t fe_ZoneNumber() override { return zone_; }
    bool fe_FindZoneServer(int32_t zone, ZoneAddress* out) override {
        if (zone != zone_) return false;
        std::snprintf(out->ip, sizeof out->ip, "127.0.0.1");
        out->port = uint16_t(ringPort_);
        return true;
    }

private:
    std::string group_;
    int32_t zone_;
    int ringPort_;
};

} // namespace worldgen

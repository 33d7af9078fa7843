#pragma once
// The maps revivals and the prison lead to: "VesN", the town of last resort
// (a revive without a field row and a prison release land at its start
// point 6445, 8630), and "KymPri", the prison. Both are open ground, walled
// round; both revive at their own start point.
#include <vector>

#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

namespace worldgen::revive {

constexpr const char* kTown = "VesN";
constexpr const char* kPrison = "KymPri";

const std::vector<SampleMap>& Maps();
bool IsReviveMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);

} // namespace worldgen::revive

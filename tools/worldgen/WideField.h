#pragma once
// The large field's monsters come five minutes after the start, so that
// short runs stay light; a crowd measured at once wants them at the start
// (zone_worldgen --wide-field-at-once). Set before the files are written.
namespace worldgen {

void SetWideFieldAtOnce(bool atOnce);

} // namespace worldgen

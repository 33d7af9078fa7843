#pragma once
// The server clock as lower code reads it: an unsigned 32-bit count of tenths
// of a second. The main loop's clock owns the count and installs itself as
// the source; until then (and in tests that install their own) the source is
// the platform clock's milliseconds / 100.
#include <cstdint>

namespace ServerTick {

using Source = uint32_t (*)();

uint32_t Now();
// Null restores the default source.
void SetSource(Source source);

} // namespace ServerTick

/*
 * Reads the tick through a replaceable function pointer that is never null, so Now needs no check.
 */
#include "foundation/ServerTick.h"

#include "platform/Clock.h"

namespace ServerTick {
namespace {

uint32_t DefaultSource() { return platform::NowMs() / 100; }

Source g_source = &DefaultSource;

} // namespace

uint32_t Now() { return g_source(); }
void SetSource(Source source) { g_source = source ? source : &DefaultSource; }

} // namespace ServerTick

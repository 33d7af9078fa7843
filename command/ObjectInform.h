#pragma once
// What an object tells an operator who asks about it ("&charinform"): the
// base sends nothing (ground items, mini houses and the other fixed
// objects), every mobile object five lines, a player his own lines after.
namespace OrvelObjectClass {
class OrvelObject;
}

namespace command {

void so_SendInform2Admin(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& admin);

} // namespace command

#pragma once
// What the worn items add to a player's parameter container: the equipment
// walk of the equipment recalculation (sources 1, 2, 4 and 5).
namespace OrvelObjectClass {
class OrvelObject;
}
namespace Parameter {
class Container;
}

namespace EquipParameters {

// Each counted cell of the equipment box adds its item's base columns and
// rates and its random options. Sums run in 64 bits and are clamped to the
// parameter's range. Other objects than a player in play add nothing.
void sp_EquipParameters(OrvelObjectClass::OrvelObject& player, Parameter::Container& c);

} // namespace EquipParameters

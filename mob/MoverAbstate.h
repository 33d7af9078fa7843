#pragma once
// Which abnormal states reach a mover: only a few kinds of state act on a
// ridden animal; the rest pass it by.
#include <cstdint>

namespace AbnormalStateDictionary {
struct AbStateEntry;
}

namespace mover {

// so_smv_IsMoverSetAbstate: a strength of 1 to 39, the state's row and the
// sub-state serving that strength, and then a state of kind 6 or 7 or a
// sub-state of type 1, 3, 8 or 11. Each missing part is logged.
bool IsMoverSetAbstate(const AbnormalStateDictionary::AbStateEntry* entry, uint32_t strength);

// The mover kind's abnormal-state operations: the test above before the
// ordinary set. Installed with the mover kind's other operations.
void InstallMoverAbstateOps();

} // namespace mover

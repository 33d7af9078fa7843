#include "world/OrvelDropItem.h"

#include <cstring>

namespace OrvelObjectClass {

uint16_t OrvelDropItem::so_itempicked() {
    ownerChar_ = -1;
    ownerParty_ = -1;
    std::memset(record_.item, 0, sizeof record_.item);
    record_.item[0] = 0xFF;
    record_.item[1] = 0xFF;
    return 0xFFFF;
}

} // namespace OrvelObjectClass

/*
 * Builds one text in a fixed buffer and passes it to the world when a Finisher is streamed in. The
 * number and cell overloads end in the const char* overload, which does the size check; the
 * character overload checks for itself. Sending does not empty the buffer, so the shared g_Maker
 * keeps its text until mk_Reset.
 */
#include "foundation/StringMaker.h"

#include <cstdio>
#include <cstring>

#include "foundation/CallTrace.h"
#include "item/ItemService.h"
#include "world/WorldService.h"

namespace StringMaker {

Maker g_Maker;

void Finisher::fi_Send(const Maker& maker) const { WorldService::Get().so_ply_Notice(fi_Target, maker.mk_Text()); }

Maker& Maker::operator<<(const char* str) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(char *str)");
    if (!str) return *this;
    size_t n = std::strlen(str);
    // With 1000 characters held, 22 more fit (1000 + 22 + 1 = 1023), but 23 are dropped.
    if (mk_Length + n + 1 < kSize) {
        std::memcpy(mk_Buffer + mk_Length, str, n + 1);
        mk_Length += uint32_t(n);
    }
    return *this;
}

Maker& Maker::operator<<(char chr) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(char chr)");
    if (mk_Length + 2 < kSize) {
        mk_Buffer[mk_Length++] = chr;
        mk_Buffer[mk_Length] = 0;
    }
    return *this;
}

Maker& Maker::operator<<(int num) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(int num)");
    // Enough for the longest int, -2147483648: 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", num);
    return *this << static_cast<const char*>(text);
}

Maker& Maker::operator<<(const Name3* id) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(Name3 *id)");
    if (!id) return *this;
    return *this << NameStringRing::nsr_Name3(*id);
}

Maker& Maker::operator<<(const ItemInventoryCell* iic) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(ItemInventoryCell *iic)");
    uint32_t id = 0;
    if (!iic || !item::service().iic_ItemId(*iic, &id)) return *this;
    return *this << int(id);
}

Maker& Maker::operator<<(const Finisher& fin) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(Finisher &fin)");
    fin.fi_Send(*this);
    return *this;
}

} // namespace StringMaker

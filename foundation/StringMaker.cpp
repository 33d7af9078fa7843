#include "foundation/StringMaker.h"

#include <cstdio>
#include <cstring>

#include "foundation/CallTrace.h"

namespace StringMaker {
namespace {

Finisher::NoticeSender g_noticeSender = nullptr;
Maker::CellItemId g_cellItemId = nullptr;

} // namespace

Maker g_Maker;

void Finisher::fi_SetNoticeSender(NoticeSender sender) { g_noticeSender = sender; }

void Finisher::fi_Send(const Maker& maker) const {
    if (g_noticeSender) g_noticeSender(fi_Target, maker.mk_Text());
}

void Maker::mk_SetCellItemId(CellItemId reader) { g_cellItemId = reader; }

Maker& Maker::operator<<(const char* str) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(char *str)");
    if (!str) return *this;
    size_t n = std::strlen(str);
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
    if (!iic || !g_cellItemId) return *this;
    return *this << int(g_cellItemId(iic));
}

Maker& Maker::operator<<(const Finisher& fin) {
    FUNCTION_TRACE("StringMaker::Maker::operator <<(Finisher &fin)");
    fin.fi_Send(*this);
    return *this;
}

} // namespace StringMaker

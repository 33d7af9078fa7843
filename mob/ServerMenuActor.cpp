/*
 * Keeps the functions behind a menu's items, with a small data block for each, and runs one when
 * its index is answered. Entries are registered in item order and used once: a reply clears them
 * all before it calls the chosen function. A separate reset function runs when a menu that has
 * entries is dropped.
 */
#include "mob/ServerMenuActor.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelObject.h"

namespace {
// Data longer than the block is cut and shorter data is padded with zeros, so no bytes of an
// earlier entry remain.
void Copy(uint8_t (&to)[ServerMenuActor::kDataSize], const void* data, size_t length) {
    std::memset(to, 0, sizeof to);
    if (data != nullptr)
        std::memcpy(to, data, length < sizeof to ? length : sizeof to);
}
} // namespace

bool ServerMenuActor::sma_Regist(Function function, const void* data, size_t length) {
    if (count_ >= kMaxEntries) {
        g_Assert.ac_AssertFail("ServerMenuActor::sma_Regist : Too many regist", count_);
        return false;
    }
    Entry& e = entries_[count_++];
    Copy(e.data, data, length);
    // A null function is replaced by NoOperation, so sma_Reply can call the slot without a test.
    e.function = function != nullptr ? function : &NoOperation;
    return true;
}

void ServerMenuActor::sma_ClearEntries() {
    for (Entry& e : entries_)
        e.function = &NoOperation;
    rangeCheck_ = 1;
    count_ = 0;
    reset_.function = &NoOperation;
}

void ServerMenuActor::sma_Reset() {
    // With no entries there is no menu to drop, so neither the reset function nor the packet is
    // due.
    if (owner_ != nullptr && count_ > 0) {
        uint8_t data[kDataSize];
        std::memcpy(data, reset_.data, sizeof data);
        reset_.function(*owner_, data);
        // 15/15 (no protocol name): the menu is gone.
        PacketBuilder<16> out;
        out.pp_SetProtocol(DEPT_MENU, 15);
        if (out.pp_SetPacketLen(2))
            owner_->so_SendProtocol(out);
        else
            g_Assert.ac_AssertFail("ServerMenuActor::sma_Reset : Packet Too Long", 2);
    }
    sma_ClearEntries();
}

void ServerMenuActor::sma_SetResetFuction(Function function, const void* data, size_t length) {
    // With either argument null, the earlier reset function stays in force.
    if (function == nullptr || data == nullptr)
        return;
    Copy(reset_.data, data, length);
    reset_.function = function;
}

void ServerMenuActor::sma_Reply(OrvelObjectClass::OrvelObject& player, uint8_t index, bool* withoutRange) {
    if (index >= kMaxEntries) {
        g_Assert.ac_AssertFail("ServerMenuActor::sma_Reply : Too many regist", index);
        if (withoutRange != nullptr) *withoutRange = false;
        sma_Reset();
        return;
    }
    // Function and data are copied out before the clearing, and the clearing comes before the
    // call, so the function can register a new menu in the same slots without losing it
    // afterwards.
    const Function function = entries_[index].function;
    uint8_t data[kDataSize];
    std::memcpy(data, entries_[index].data, sizeof data);
    sma_ClearEntries();
    function(player, data);
}

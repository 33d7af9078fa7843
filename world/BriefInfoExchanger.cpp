/*
 * Packs records and abnormal states into packets for one player at a time. Exchanges add to a
 * batch per kind, a full batch is sent to make room, and bix_SendAll sends what remains at the
 * end. Record batches stay filled after a send until they are initialised, while a state set
 * empties itself once sent. The packets for a single object's states and for a deletion use static
 * buffers of their own, which the next call overwrites.
 */
#include "world/BriefInfoExchanger.h"

#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "server/PacketContainer.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

BriefInfoExchanger g_BriefInfoExchanger;

namespace {

namespace AE = BriefRecord::AbstateEntry;

// A player standing in its map: the only receiver batches are sent to.
OrvelPlayer* InMapPlayer(OrvelObject* o) {
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_GetMode() == 0)
        return nullptr;
    return static_cast<OrvelPlayer*>(o);
}

// The department sits above the low ten bits and the command in them: 7 * 1024 + 25 = 7193.
constexpr uint16_t kAbstateCommand = 7 << 10 | 25;

// Builds one 7/25 packet for the object into the bytes given; its length.
int32_t FillAbstate(uint8_t* packet, OrvelObject* object) {
    // Command at 0, handle at 2, entry count at 4, entries from 5 on. Three entries of 12 bytes
    // make a length of 5 + 36 = 41.
    BriefRecord::Put16(packet, 0, kAbstateCommand);
    BriefRecord::Put16(packet, 2, object->so_GetHandle());
    uint8_t n = abstate::ObjectOps::Of(*object).so_MakeAbstateBriefInfo(*object, packet + 5);
    if (n > AE::kMaxEntries)
        n = AE::kMaxEntries;
    packet[4] = n;
    return 5 + AE::kSize * n;
}

uint8_t g_single[BriefInfoExchangeAbstate::kPacketCapacity];
uint8_t g_delete[5];

} // namespace

// The packet is built over the buffer's memory, so data_ must be declared before packet_ and never
// be resized. Room for 30 records holds the 3 leading bytes and 29 records: with 100-byte records,
// 2903 of 3000 bytes.
BriefInfoBatch::BriefInfoBatch(const char* sendName, uint32_t department, uint32_t command, int recordSize)
    : sendName_(sendName), recordSize_(recordSize), data_(size_t(30 * recordSize)),
      packet_(reinterpret_cast<char*>(data_.data()), uint32_t(30 * recordSize)) {
    packet_.pp_SetProtocol(department, command);
}

void BriefInfoBatch::bib_Send(OrvelObject* receiver) {
    if (count_ == 0)
        return;
    OrvelPlayer* p = InMapPlayer(receiver);
    if (p == nullptr)
        return;
    int32_t length = 3 + int32_t(count_) * recordSize_;
    if (!packet_.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail(sendName_, length);
        return;
    }
    // The count byte is written only when sending; until then count_ alone tells how many records
    // are valid.
    data_[2] = count_;
    p->so_GetPacketSink()->pcb_Append(p, packet_);
}

void BriefInfoBatch::bib_Add(OrvelObject* receiver, OrvelObject* object) {
    // The 30th record finds the batch full: 29 are sent and it becomes the first of a new batch.
    // The count is reset even if the receiver could not be sent to, so those records are dropped.
    if (count_ >= kMaxRecords) {
        bib_Send(receiver);
        count_ = 0;
    }
    object->so_CopyBriefRecord(data_.data() + 3 + size_t(count_) * size_t(recordSize_));
    ++count_;
}

BriefInfoExchangeAbstate::BriefInfoExchangeAbstate() { bixa_Init(); }

void BriefInfoExchangeAbstate::bixa_Init() {
    for (auto& p : packets_) {
        BriefRecord::Put16(p, 0, kAbstateCommand);
        BriefRecord::Put16(p, 2, kNoObject);
        p[4] = 0;
    }
    count_ = 0;
}

void BriefInfoExchangeAbstate::bixa_Send(OrvelObject* receiver) {
    if (count_ == 0 || count_ > kPackets)
        return;
    OrvelPlayer* p = InMapPlayer(receiver);
    if (p == nullptr)
        return;
    for (int i = 0; i < count_; ++i) {
        // A candidate without states still took a slot when it was added; its packet is passed
        // over here.
        uint8_t n = packets_[i][4];
        if (n == 0)
            continue;
        ProtocolPacket packet(reinterpret_cast<char*>(packets_[i]), kPacketCapacity);
        int32_t length = 5 + AE::kSize * n;
        // A bad length costs only this packet; the rest of the set is still sent.
        if (n > AE::kMaxEntries || !packet.pp_SetPacketLen(length)) {
            g_Assert.ac_AssertFail("BriefInfoExchangeAbstate::bixa_Send", length);
            continue;
        }
        p->so_GetPacketSink()->pcb_Append(p, packet);
    }
    bixa_Init();
}

void BriefInfoExchangeAbstate::bixa_Add(OrvelObject* receiver, OrvelObject* candidate) {
    if (count_ >= kPackets) {
        bixa_Send(receiver);
        // bixa_Send returns early, without emptying, when the receiver is no player in its map.
        // Without this call count_ would stay at 29 and the next write would land past the last
        // packet.
        bixa_Init();
    }
    FillAbstate(packets_[count_], candidate);
    ++count_;
}

// Reserves room to avoid early reallocation; it is no limit on the number of objects met.
BriefInfoExchanger::BriefInfoExchanger() { met.reserve(1024); }

// The met list and the radius are not touched here; whoever starts an exchange sets them.
void BriefInfoExchanger::bix_ResetAll() {
    bixc.bib_Init();
    bixm.bib_Init();
    bixd.bib_Init();
    bixe.bib_Init();
    bixi.bib_Init();
    bixmfm.bib_Init();
    bixmh.bib_Init();
    setA.bixa_Init();
    setB.bixa_Init();
    bixmv.bib_Init();
    bixp.bib_Init();
}

// Each send checks its own count and the receiver, so kinds without records produce no packet.
void BriefInfoExchanger::bix_SendAll(OrvelObject* player) {
    bixc.bib_Send(player);
    bixm.bib_Send(player);
    bixd.bib_Send(player);
    bixe.bib_Send(player);
    bixi.bib_Send(player);
    bixmfm.bib_Send(player);
    bixmh.bib_Send(player);
    setA.bixa_Send(player);
    setB.bixa_Send(player);
    bixmv.bib_Send(player);
    bixp.bib_Send(player);
}

namespace BriefInfo {

// The same packet is returned on every call, built over g_single. It shows the object last given
// to MakeAbstatePacket, so append it before making the next.
ProtocolPacket& AbstatePacket() {
    static ProtocolPacket packet(reinterpret_cast<char*>(g_single), BriefInfoExchangeAbstate::kPacketCapacity);
    return packet;
}

int32_t MakeAbstatePacket(OrvelObject* object) {
    int32_t length = FillAbstate(g_single, object);
    // No entries and a length that does not fit both answer 0, which callers take as nothing to
    // send.
    if (g_single[4] == 0 || !AbstatePacket().pp_SetPacketLen(length))
        return 0;
    return length;
}

void SendDelete(OrvelObject* receiver, uint16_t handle) {
    static ProtocolPacket packet(reinterpret_cast<char*>(g_delete), sizeof g_delete);
    BriefRecord::Put16(g_delete, 0, 7 << 10 | 14);
    BriefRecord::Put16(g_delete, 2, handle);
    // Two bytes of command and two of handle; the buffer is one byte larger than the length.
    packet.pp_SetLengthDirect(4);
    OrvelPlayer* p = receiver->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(receiver) : nullptr;
    receiver->so_GetPacketSink()->pcb_Append(p, packet);
}

void SendActionStateOfMetObjects(OrvelObject* player) {
    OrvelPlayer* p = player->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(player) : nullptr;
    if (p != nullptr)
        for (OrvelObject* o : g_BriefInfoExchanger.met)
            o->so_SendMyMovePacket(p);
    // Emptied even when the receiver is no player, so that no object pointers are carried over
    // into a later exchange.
    g_BriefInfoExchanger.met.clear();
}

} // namespace BriefInfo

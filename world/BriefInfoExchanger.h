#pragma once
// Brief information in batches: the exchanger gathers the records of the
// objects an exchange finds into one batch packet per kind (at most 29
// records each) and the abnormal states of the mobile ones into 7/25
// packets, then sends them to the player the exchange is for. One global
// exchanger; exchanges do not nest and run on the main thread.
#include <cstdint>
#include <vector>

#include "server/ProtocolPacket.h"
#include "world/BriefRecords.h"

namespace OrvelObjectClass {
class OrvelObject;
}

// One batch of records of one kind: command word, count byte, records.
class BriefInfoBatch {
public:
    static constexpr int kMaxRecords = 29;

    BriefInfoBatch(const char* sendName, uint32_t department, uint32_t command, int recordSize);
    BriefInfoBatch(const BriefInfoBatch&) = delete;
    BriefInfoBatch& operator=(const BriefInfoBatch&) = delete;

    void bib_Init() { count_ = 0; }
    uint8_t bib_Count() const { return count_; }
    int bib_RecordSize() const { return recordSize_; }
    // Sends the batch to the receiver when it holds records and the
    // receiver is a player in its map; a length that does not fit is
    // logged with the batch's name. The batch is not emptied.
    void bib_Send(OrvelObjectClass::OrvelObject* receiver);
    // Adds the object's record, first sending and emptying a full batch.
    void bib_Add(OrvelObjectClass::OrvelObject* receiver, OrvelObjectClass::OrvelObject* object);
    const uint8_t* bib_Data() const { return data_.data(); }

private:
    const char* sendName_;
    int recordSize_;
    std::vector<uint8_t> data_;
    ProtocolPacket packet_;
    uint8_t count_ = 0;
};

// Up to 29 7/25 packets, one per mobile object met.
class BriefInfoExchangeAbstate {
public:
    static constexpr int kPackets = 29;
    // 5 + 29 x 12 = 353 must be a length that fits.
    static constexpr int kPacketCapacity = 5 + BriefRecord::AbstateEntry::kMaxEntries * BriefRecord::AbstateEntry::kSize + 1;

    BriefInfoExchangeAbstate();
    // Every packet back to 7/25, handle 0xFFFF, no entries.
    void bixa_Init();
    uint8_t bixa_Count() const { return count_; }
    // Sends every packet with entries to the receiver (a player in its
    // map), then empties the set.
    void bixa_Send(OrvelObjectClass::OrvelObject* receiver);
    // The candidate's states into the next packet; a full set is sent to
    // the receiver and emptied first.
    void bixa_Add(OrvelObjectClass::OrvelObject* receiver, OrvelObjectClass::OrvelObject* candidate);

private:
    uint8_t packets_[kPackets][kPacketCapacity] = {};
    uint8_t count_ = 0;
};

class BriefInfoExchanger {
public:
    BriefInfoExchanger();

    void bix_ResetAll();
    void bix_SendAll(OrvelObjectClass::OrvelObject* player);

    BriefInfoBatch bixc{"BriefInfoExchangeCharacter::bixc_Send", 7, 7, BriefRecord::Char::kSize};
    BriefInfoBatch bixm{"BriefInfoExchangeMob::bixm_Send", 7, 9, BriefRecord::Mob::kSize};
    BriefInfoBatch bixd{"BriefInfoExchangeDoor::bixd_Send", 7, 16, BriefRecord::Door::kSize};
    BriefInfoBatch bixe{"BriefInfoExchangeEffect::bixe_Send", 7, 18, BriefRecord::Effect::kSize};
    BriefInfoBatch bixi{"BriefInfoExchangeItem::bixi_Send", 7, 11, BriefRecord::Item::kSize};
    BriefInfoBatch bixmfm{"BriefInfoExchangeMagicField::bixmfm_Send", 7, 13, BriefRecord::MagicField::kSize};
    BriefInfoBatch bixmh{"BriefInfoExchangeMiniHouse::bixmh_Send", 7, 20, BriefRecord::MiniHouse::kSize};
    BriefInfoBatch bixmv{"BriefInfoExchangeMover::bixmv_Send", 7, 27, BriefRecord::Mover::kSize};
    BriefInfoBatch bixp{"BriefInfoExchangePet::bixp_Send", 7, 29, BriefRecord::Pet::kSize};
    BriefInfoExchangeAbstate setA; // characters and movers
    BriefInfoExchangeAbstate setB; // monsters

    // Squared radius of the running exchange (sight class 3).
    uint32_t radius = 0;
    // Objects met that move or act: shown their movement after the sends.
    std::vector<OrvelObjectClass::OrvelObject*> met;
};

extern BriefInfoExchanger g_BriefInfoExchanger;

namespace BriefInfo {

// The single 7/25 of one object (mutual step and the 7/1 answer): its
// length, 0 when the object shows no state.
int32_t MakeAbstatePacket(OrvelObjectClass::OrvelObject* object);
ProtocolPacket& AbstatePacket();
// 7/14: the receiver forgets the object of that handle.
void SendDelete(OrvelObjectClass::OrvelObject* receiver, uint16_t handle);
// Every met object shows its movement to the player; the list is emptied.
void SendActionStateOfMetObjects(OrvelObjectClass::OrvelObject* player);

} // namespace BriefInfo

#pragma once
// The one road of every item request to the game database and of its
// answer. A request: check, hold room for all its records, build, send on a
// verified link, store the records under the request's index, advance the
// index. Nothing is stored before the request left and nothing is sent that
// could not be stored, so no cell stays locked for a request the database
// never saw and no answer finds its records missing. An answer: find the
// player by handle, drop it when he is gone, leaving or another character,
// then apply or free the index.
#include <cstdint>

#include "item/InventoryCellLock.h"
#include "server/ProtocolCommand.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
class OrvelObject;
}

namespace ItemDB {

using Player = OrvelObjectClass::OrvelPlayer;

// The client's answer when the request fails: its command word and the code.
struct FailAnswer {
    ProtocolCommand command;
    uint16_t code;
};

class Request {
public:
    enum class State { Refused, Open, Sent, Done };

    // Checks the player's list: room for records records (else the busy
    // code goes to the client); name labels the log lines.
    Request(Player& player, int records, const char* name, FailAnswer fail);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    bool Ok() const { return state_ == State::Open; }
    // The index to write into the request and to store the records under.
    uint16_t LockIndex() const { return index_; }
    // The shared head {command, handle, character number}; the layout
    // starts at the packet's data.
    ProtocolPacket& Packet() { return packet_; }
    // Sends n bytes on a verified database link. False (and the failure
    // code to the client) when the length does not fit or no link is
    // verified: nothing is stored then.
    bool Send(int n);
    // The player's list, to store this request's records after Send.
    InventoryLocking::InventoryCellLockList& Locks() { return *locks_; }
    // Ends the request: the index moves on. A request that stored fewer
    // records than it held lets the rest go.
    void Done();

private:
    Player& player_;
    InventoryLocking::InventoryCellLockList* locks_ = nullptr;
    const char* name_;
    FailAnswer fail_;
    State state_ = State::Refused;
    uint16_t index_ = 0;
    PacketBuilder<> packet_;
};

// The player an answer names: by handle, the same character and not
// leaving (servedWhenLeaving: a leaving player still counts). Null drops the
// answer.
Player* AnswerPlayer(uint16_t handle, uint32_t charNo, bool servedWhenLeaving = false);
// The success: applies and frees the index; "<name> : <index>" to
// "LockIndexLog" when nothing applied.
bool Apply(Player& player, uint16_t lockIndex, const char* name);
// The failure: frees the index without applying it.
void Free(Player& player, uint16_t lockIndex);

// The player's lock list (the shared lock of every other object).
InventoryLocking::InventoryCellLock& LocksOf(OrvelObjectClass::OrvelObject& object);
InventoryLocking::InventoryCellLockList* LockListOf(OrvelObjectClass::OrvelObject& object);

// A cut database link: every request sent on it is in doubt. Their locks
// are freed unapplied, the client gets each request's failure code and the
// player is cut (1668) so that his next login reads the database's state.
// True when the player was cut.
bool CheckLinks(Player& player);

// True while a fame or money record waits for the database or a request
// went out on a link since cut: a save of the absolute amounts could then
// write back a value the database has since changed.
bool AmountsInDoubt(Player& player);

// The lock index a new list starts from: process-wide, so a player who logs
// in again does not take up the indices his last session left in flight.
uint16_t FirstIndex();

} // namespace ItemDB

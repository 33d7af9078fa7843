#pragma once
// Two players near each other trade inventory items and money. One
// proposes, the other accepts; each puts up to 12 items and an amount on
// his board, locks it and decides. When both decided one request (13/59)
// carries both players' changes to the game database, which answers each
// player on his own lock index; only the answer applies. Any change to a
// board unlocks the other board, so nobody decides on an offer he has not
// seen. The board's items are locked (a lock that applies nothing) under a
// lock index each player reserves at the proposal.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace PlayerTrade {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint16_t kNoHandle = 0xFFFF;
constexpr uint32_t kNoCharNo = 0xFFFFFFFFu;
constexpr uint8_t kEmpty = 0xFF;

enum TradeCode : uint16_t {
    kProposerMode = 1729,
    kNoPlayer = 1730,
    kTooFar = 1731,
    kAlreadyProposing = 1732,
    kMapForbids = 1734,
    kRefused = 1735,
    kMenuOpen = 1736,
    kAskedMode = 1738,
    kProposerTrading = 1739,
    kAskedTrading = 1740,
    kNotActive = 2114,
    kLocked = 2115,
    kTooLargeSlot = 2116,
    kEmptyCell = 2117,
    kBoardFull = 2118,
    kEmptyPosition = 2119,
    kTooMuchMoney = 2120,
    kNoFreeCell = 2121,
    kNotTradeable = 2129,
};

// One side of a running trade.
class TradeBoard {
public:
    static constexpr int kPositions = 12;

    TradeBoard() { tb_Clear(); }
    // Every position emptied and the money 0.
    void tb_Clear();
    // The first empty position takes the slot; -1 when the board is full.
    int tb_OnBoard(uint8_t slot);
    // Empties a position; false for an empty or out-of-range one.
    bool tb_OffBoard(int position);
    // The slot at a position (kEmpty for none or out of range).
    uint8_t tb_Get(int position) const;
    // The walk over the filled positions: the first, then the next after
    // position; -1 at the end.
    int tb_Home() const { return tb_Next(-1); }
    int tb_Next(int position) const;
    int tb_Count() const;

    uint16_t partnerHandle = kNoHandle;
    uint32_t partnerCharNo = kNoCharNo;
    uint8_t locked = 0;
    uint8_t decided = 0;
    uint8_t slots[kPositions];
    uint64_t money = 0;
};

// A player's trade: whom he proposed to or was asked by, the lock index the
// board's items are locked under, the proposal window and the board.
struct TradeState {
    uint16_t partnerHandle = kNoHandle;
    uint32_t partnerCharNo = kNoCharNo;
    uint16_t proposerHandle = kNoHandle;
    uint32_t proposerCharNo = kNoCharNo;
    uint16_t lockIndex = 0;
    bool hasLockIndex = false;
    uint32_t proposalEnd = 0;
    TradeBoard board;
    // Set when the request went to the database, cleared when the menu closes.
    uint8_t inDatabase = 0;
};

// The player's trade state; null for an object that keeps none.
TradeState* StateOf(Object& o);

// Frees the trade's locks, clears the records and the board's partner, the
// proposal window and the in-database flag, and closes menu kind 2.
void so_CloseTradeMenu(Object& o);
// With a board partner: both trade menus close and both get 19/12. A
// proposal still waiting ends as a withdrawal (or a refusal, for the asked
// player), so nobody is left holding it.
void sp_tradebreak(Object& o);
// The board partner, when he is still the character the board names.
Player* BoardPartner(Object& o);
bool InDatabase(const Object& o);

// The client's requests (n counts the command word).
void sp_NC_TRADE_PROPOSE_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_PROPOSE_ASKNO_ACK(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_PROPOSEYES_ACK(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_PROPOSE_CANCEL_CMD(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_CANCEL_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_UPBOARD_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_DOWNBOARD_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_CENBOARDING_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_BOARDLOCK_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_TRADE_DECIDE_REQ(Player& p, const NETCOMMAND* packet, int n);

// The database's answers to each player: 13/61 applies his lock index,
// 13/60 frees it and tells him the code.
void gds_NC_ITEMDB_ITEMTRADESUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace PlayerTrade

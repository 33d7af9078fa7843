#pragma once
// Department 43: the client's requests at a mini house's dice table and the
// game database's answers to the table's requests.
#include <cstdint>

#include "server/DispatchTables.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace house {

class DiceTable;
using DicePlayer = OrvelObjectClass::OrvelPlayer;

void sp_NC_DICE_TAISAI_GAME_JOIN_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_GAME_LEAVE_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_RANK_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_BETTING_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);
void sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ(DicePlayer& p, const NETCOMMAND* packet, int n);

void gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(const NETCOMMAND* packet, int n);
void gds_NC_DICE_TAISAI_DB_RANK_ACK(const NETCOMMAND* packet, int n);
void gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK(const NETCOMMAND* packet, int n);
void gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK(const NETCOMMAND* packet, int n);
void gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK(const NETCOMMAND* packet, int n);

// 43/25: the code, the database's entries (at most 20) and, with a table,
// its own first 20 ranks.
void SendRankAnswer(DicePlayer& p, uint16_t code, const uint8_t* entries, uint8_t n, const DiceTable* table);
// True while the house's settlement waits on a link since cut.
bool DiceSettle_InDoubt(uint16_t houseHandle);

} // namespace house

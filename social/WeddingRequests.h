#pragma once
// The players' wedding requests and the database's answers: the proposal
// (8/79, 8/81, 4/131 -> 4/132), the divorces (8/91, 8/92, 8/94, the
// instant-divorce item's menu; 4/137, 4/139, 4/141, 4/143 and their
// answers), the engagement cancel and the end of the waiting (4/134,
// 4/136), the completion (4/146) and the partner information (4/147,
// 4/148).
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace wedding {

using Player = OrvelObjectClass::OrvelPlayer;

// The proposal item on its target: 0 marks both, else the code (which the
// proposer is told).
uint16_t ProposeMark(Player& proposer, Player* target);
void sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ACT_WEDDING_PROPOSEACK_ACK(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(Player& p);
void sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ(Player& p);
void sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD(Player& p);
void sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ(Player& p);
// 4/149 from the ring.
void zls_PartnerInfo(const NETCOMMAND* packet, int n);
// The instant-divorce item's menu; false when nothing opened.
bool ImmediateDivorceMenu(Player& p, uint8_t slot);
void smfm_ImmediateDivorce(OrvelObjectClass::OrvelObject& player, uint8_t* data);
void smfm_ImmediateDivorceCancel(OrvelObjectClass::OrvelObject& player, uint8_t* data);

// The database's answers (command 132 ... 148 of department 4).
void gds_Answer(uint16_t command, const NETCOMMAND* packet, int n);

} // namespace wedding

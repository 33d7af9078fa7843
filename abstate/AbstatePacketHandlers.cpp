#include "abstate/AbstatePacketHandlers.h"
#include "server/ProtocolCommands.h"

void AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_ITEM_REVIVEITEMUSE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_SKILL_REPLYREVIVE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void AbstatePackets_Register() {
    g_ClientProtocol.pft_Store(proto::NC_CHAR_SELFREVIVE_ACCEPT_CMD, &AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_SELFREVIVE_REFUSE_CMD, &AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_BAT_ABSTATE_ERASE_REQ, &AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_REVIVEITEMUSE_CMD, &AbstateClientPackets::sp_NC_ITEM_REVIVEITEMUSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_SKILL_REPLYREVIVE_CMD, &AbstateClientPackets::sp_NC_SKILL_REPLYREVIVE_CMD);
}

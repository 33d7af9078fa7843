#include "abstate/AbstatePacketHandlers.h"

void AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_ITEM_REVIVEITEMUSE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void AbstateClientPackets::sp_NC_SKILL_REPLYREVIVE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void AbstatePackets_Register() {
    g_ClientProtocol.pft_Store(4, 258, &AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD);
    g_ClientProtocol.pft_Store(4, 259, &AbstateClientPackets::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD);
    g_ClientProtocol.pft_Store(9, 84, &AbstateClientPackets::sp_NC_BAT_ABSTATE_ERASE_REQ);
    g_ClientProtocol.pft_Store(12, 57, &AbstateClientPackets::sp_NC_ITEM_REVIVEITEMUSE_CMD);
    g_ClientProtocol.pft_Store(18, 42, &AbstateClientPackets::sp_NC_SKILL_REPLYREVIVE_CMD);
}

/*
 * Routes received combat packets to the feature that serves them: skill teaching, casting, the
 * normal attack or polymorph. CombatPackets_Register puts function pointers into two tables keyed
 * by command, one for answers of the game database and one for client packets. The handlers here
 * keep no state and decide nothing; they drop the parameters their feature does not take and
 * forward the rest unchanged. A new packet needs a declaration, a body and a line in the
 * registration.
 */
#include "combat/CombatPacketHandlers.h"
#include "combat/NormalAttack.h"
#include "combat/skill/Polymorph.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillTeach.h"
#include "server/ProtocolCommands.h"
#include "world/OrvelPlayer.h"

void CombatGameDBPackets::gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void CombatGameDBPackets::gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
// The session is left out, and a database answer comes without a player, so skillteach can learn
// the character concerned only from the packet or from state kept elsewhere. The same holds for
// the other skill answers below.
void CombatGameDBPackets::gds_NC_SKILL_SKILLTEACHSUC_ACK(GameDBSession&, NETCOMMAND* p, int n) {
    skillteach::gds_NC_SKILL_SKILLTEACHSUC_ACK(p, n);
}
void CombatGameDBPackets::gds_NC_SKILL_SKILLTEACHFAIL_ACK(GameDBSession&, NETCOMMAND* p, int n) {
    skillteach::gds_NC_SKILL_SKILLTEACHFAIL_ACK(p, n);
}
void CombatGameDBPackets::gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK(GameDBSession&, NETCOMMAND* p, int n) {
    skillteach::gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK(p, n);
}
void CombatGameDBPackets::gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK(GameDBSession&, NETCOMMAND* p, int n) {
    skillteach::gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK(p, n);
}
void CombatGameDBPackets::gds_NC_SKILL_EMPOWALLOC_DB_ACK(GameDBSession&, NETCOMMAND* p, int n) {
    skillteach::gds_NC_SKILL_EMPOWALLOC_DB_ACK(p, n);
}
void CombatGameDBPackets::gds_NC_SKILL_ERASE_ACK(GameDBSession&, NETCOMMAND* p, int n) {
    skillteach::gds_NC_SKILL_ERASE_ACK(p, n);
}

// No body: whatever follows the command word is ignored.
void CombatClientPackets::sp_NC_CHAR_DEPOLYMORPH_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    polymorph::sp_NC_CHAR_DEPOLYMORPH_CMD(player);
}
// Both have no body: whatever follows the command word is ignored.
void CombatClientPackets::sp_NC_BAT_BASHSTART_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    // Only the player goes on, so the target of the attack has to come from what the server
    // already keeps, not from this packet.
    normal_attack::sp_NC_BAT_BASHSTART_CMD(player);
}
void CombatClientPackets::sp_NC_BAT_BASHSTOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    normal_attack::sp_NC_BAT_BASHSTOP_CMD(player);
}
// Packet and length go on together: nothing is read or measured here, so any test of the length
// against the fields belongs to skillcast.
void CombatClientPackets::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet,
                                                           int n, uint16_t) {
    skillcast::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(player, packet, n);
}
void CombatClientPackets::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet,
                                                           int n, uint16_t) {
    skillcast::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(player, packet, n);
}
// The packet is dropped, so an abort cannot name a skill; it can only concern what the player is
// casting when it is handled.
void CombatClientPackets::sp_NC_BAT_SKILLBASH_CASTABORT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                            uint16_t) {
    skillcast::sp_NC_BAT_SKILLBASH_CASTABORT_REQ(player);
}
void CombatClientPackets::sp_NC_SKILL_EMPOWALLOC_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* p, int n, uint16_t) {
    skillteach::sp_NC_SKILL_EMPOWALLOC_REQ(player, p, n);
}
void CombatClientPackets::sp_NC_SKILL_UNLEARN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* p, int n, uint16_t) {
    skillteach::sp_NC_SKILL_UNLEARN_REQ(player, p, n);
}

void CombatPackets_Register() {
    // Static members give plain function pointers, so no handler object is needed. Command and
    // handler are paired by hand, and the handlers of one table share one signature, so a swapped
    // pair would still compile.
    g_GameDBProtocol.pft_Store(proto::NC_SKILL_SKILLTEACHSUC_ACK, &CombatGameDBPackets::gds_NC_SKILL_SKILLTEACHSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_SKILL_SKILLTEACHFAIL_ACK, &CombatGameDBPackets::gds_NC_SKILL_SKILLTEACHFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_SKILL_EMPOW_RESET_DB_FAIL_ACK, &CombatGameDBPackets::gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_SKILL_EMPOW_RESET_DB_SUC_ACK, &CombatGameDBPackets::gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_SKILL_EMPOWALLOC_DB_ACK, &CombatGameDBPackets::gds_NC_SKILL_EMPOWALLOC_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_SKILL_ERASE_ACK, &CombatGameDBPackets::gds_NC_SKILL_ERASE_ACK);
    // From here on the client table, whose handlers take the player in place of a session and a
    // fourth uint16_t argument, which the bodies above ignore.
    g_ClientProtocol.pft_Store(proto::NC_CHAR_DEPOLYMORPH_CMD, &CombatClientPackets::sp_NC_CHAR_DEPOLYMORPH_CMD);
    g_ClientProtocol.pft_Store(proto::NC_BAT_TARGETTING_REQ, &CombatClientPackets::sp_NC_BAT_TARGETTING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BAT_UNTARGET_REQ, &CombatClientPackets::sp_NC_BAT_UNTARGET_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BAT_BASHSTART_CMD, &CombatClientPackets::sp_NC_BAT_BASHSTART_CMD);
    g_ClientProtocol.pft_Store(proto::NC_BAT_BASHSTOP_CMD, &CombatClientPackets::sp_NC_BAT_BASHSTOP_CMD);
    g_ClientProtocol.pft_Store(proto::NC_BAT_ASSIST_REQ, &CombatClientPackets::sp_NC_BAT_ASSIST_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BAT_SKILLBASH_OBJ_CAST_REQ, &CombatClientPackets::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BAT_SKILLBASH_FLD_CAST_REQ, &CombatClientPackets::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BAT_SKILLBASH_CASTABORT_REQ, &CombatClientPackets::sp_NC_BAT_SKILLBASH_CASTABORT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SKILL_EMPOWALLOC_REQ, &CombatClientPackets::sp_NC_SKILL_EMPOWALLOC_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SKILL_UNLEARN_REQ, &CombatClientPackets::sp_NC_SKILL_UNLEARN_REQ);
}

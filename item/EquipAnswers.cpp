// The dispatch entries of equipping and unequipping (item/ItemEquip.h).
#include "item/AutoPickup.h"
#include "item/ItemEquip.h"
#include "item/ItemPacketHandlers.h"

// The equip handler runs first and AutoPickup's follow-up second, on the same packet and length,
// so the follow-up sees the state the handler leaves. The session is not passed on.
void ItemGameDBPackets::gds_NC_ITEMDB_EQUIPSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemEquip::gds_NC_ITEMDB_EQUIPSUC_ACK(packet, n);
    AutoPickup::sp_AfterEquipAnswer(packet, n);
}
// A refused equip goes to the equip handler alone; only the two success answers are followed by
// AutoPickup.
void ItemGameDBPackets::gds_NC_ITEMDB_EQUIPFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemEquip::gds_NC_ITEMDB_EQUIPFAIL_ACK(packet, n);
}
// Taking an item off ends in the same AutoPickup follow-up as putting one on, again after the
// handler itself.
void ItemGameDBPackets::gds_NC_ITEMDB_UNEQUIPSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemEquip::gds_NC_ITEMDB_UNEQUIPSUC_ACK(packet, n);
    AutoPickup::sp_AfterEquipAnswer(packet, n);
}
void ItemGameDBPackets::gds_NC_ITEMDB_UNEQUIPFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemEquip::gds_NC_ITEMDB_UNEQUIPFAIL_ACK(packet, n);
}
// The trailing 16-bit argument is dropped in the client entries; the handlers get the player,
// packet and length.
void ItemClientPackets::sp_NC_ITEM_EQUIP_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemEquip::sp_NC_ITEM_EQUIP_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_RINGEQUIP_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n,
                                                 uint16_t) {
    ItemEquip::sp_NC_ITEM_RINGEQUIP_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_UNEQUIP_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n,
                                               uint16_t) {
    ItemEquip::sp_NC_ITEM_UNEQUIP_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_MINIMON_EQUIP_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n,
                                                     uint16_t) {
    ItemEquip::sp_NC_ITEM_MINIMON_EQUIP_REQ(p, packet, n);
}

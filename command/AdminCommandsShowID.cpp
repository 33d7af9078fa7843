// "&showid": the identities of the players around the operator, 29 to a
// packet (7/22), on maps that hide names.
#include <cstring>

#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "world/AxialListVisitors.h"
#include "world/FieldListRow.h"

using OrvelObjectClass::OrvelObject;
using namespace admincmd;

void AmpersandCommand::ac_ShowPlayerID(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ShowPlayerID");
    FieldMap* map = MapOf(player);
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    if (row == nullptr) return;
    // A map whose flag is 0 gets the message and no scan.
    if (row[FieldListRow::kAnonymousFlag] == 0) {
        ac_wall(player, "fail to 'showid' : This instruction code is not used in condition which the FieldMap "
                        "option - NameHide is activated.");
        return;
    }
    AxialListShowID::Reply reply;
    // The packet is laid over reply's own bytes, so the entries that the visitor writes there need
    // no copying before the send.
    ProtocolPacket packet(reinterpret_cast<char*>(reply.bytes), sizeof reply.bytes);
    packet.pp_SetProtocol(7, 22);
    AxialListShowID ids(&reply);
    player.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), player.so_GetLocation(), 0, nullptr, &ids, false, kNoObject);
    // Byte 2 holds the number of entries, and the entries follow from byte 3: 29 of them give a
    // length of 3 + 29 * kEntrySize. With nobody found, nothing is sent.
    const int count = reply.bytes[2];
    if (count > 0 && packet.pp_SetPacketLen(3 + count * AxialListShowID::kEntrySize)) player.so_SendProtocol(packet);
}

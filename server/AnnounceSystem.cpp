/*
 * Turns game events into announcement texts and sends them to the world manager. Each event method
 * checks its own condition, wraps its values as arguments and calls Announce, which formats the
 * table row and hands the text to the send method with the row index as type. The table must be
 * loaded first, as a missing row makes the event answer 0 without sending.
 */
#include "server/AnnounceSystem.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "player/PlayerService.h"
#include "server/ClassNameTable.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"

CAnnounceSystem gAnnounceSystem;

namespace {

using AnnounceFormat::Arg;

// The 20-byte name with a terminator after it.
struct NameText {
    char text[21];
    explicit NameText(const Name5& name) { name.n5_ToCString(text); }
};

} // namespace

bool CAnnounceSystem::as_Load(const char* root) {
    std::string path = std::string(root) + AnnounceData::kFile;
    return table_.bdb_TryReadData(path.c_str());
}

const AnnounceData* CAnnounceSystem::as_Row(uint32_t index) const {
    if (index >= table_.dr_GetRecordCount()) return nullptr;
    return table_.bdb_GetRow(index);
}

int CAnnounceSystem::Send_PROTO_NC_ANNOUNCE_Z2W_CMD(uint8_t type, const char* text) {
    FUNCTION_TRACE("CAnnounceSystem::Send_PROTO_NC_ANNOUNCE_Z2W_CMD");
    // One byte beyond the limit is kept so that the cut knows whether the
    // last lead byte keeps its trail byte.
    char probe[kMaxText + 2] = {};
    for (size_t i = 0; text != nullptr && i < kMaxText + 1 && text[i] != '\0'; ++i) probe[i] = text[i];
    size_t n = AnnounceFormat::af_CutAtCharBoundary(probe, kMaxText);
    // At most 254 + 1 = 255, the largest value the byte can hold.
    uint8_t length = uint8_t(n + 1);
    PacketBuilder<sizeof(AnnounceHead) + kMaxText + 2> out;
    AnnounceHead* head = out.pp_Layout<AnnounceHead>(proto::NC_ANNOUNCE_Z2W_CMD);
    head->type = type;
    head->length = length;
    memcpy(out.pp_Data() + sizeof *head, probe, n);
    out.pp_Data()[sizeof *head + n] = '\0';
    // The packet is set to the bytes really used, not to the builder's full capacity.
    if (!out.pp_SetPacketLen(int32_t(sizeof *head + length))) {
        g_Assert.ac_AssertFail("CAnnounceSystem::Send_PROTO_NC_ANNOUNCE_Z2W_CMD : Packet Too Long", int(4 + length));
        return 0;
    }
    return WorldManagerLinks().sls_SendPacket(out) ? 1 : 0;
}

// The row is looked up here again, so events without a level condition need no check of their own.
// The format is bounded by the size of the row's field, as it may lack a terminator. The buffer
// can yield 255 bytes, one more than the send method lets through.
int CAnnounceSystem::Announce(uint8_t index, std::initializer_list<Arg> args) {
    const AnnounceData* row = as_Row(index);
    if (row == nullptr) return 0;
    char text[kTextBuffer];
    AnnounceFormat::af_Format(text, sizeof text, row->text, sizeof row->text, args);
    return Send_PROTO_NC_ANNOUNCE_Z2W_CMD(index, text);
}

int CAnnounceSystem::AnnounceUpgrade(const Name5& name, uint32_t itemId, uint32_t level) {
    const AnnounceData* row = as_Row(kUpgrade);
    // The item must exist before its name is asked for, and the row's level is the lowest one
    // announced.
    if (row == nullptr || level < row->level || g_ItemDataBox[itemId] == nullptr) return 0;
    const char* item = g_ItemDataBox.idb_GetIndexName(itemId);
    // The arguments hold only pointers. The NameText temporary lives until the end of this full
    // expression, so its text is valid throughout the call; storing the argument for later would
    // leave it dangling.
    return Announce(kUpgrade, {Arg::Text(NameText(name).text), Arg::Text(item), Arg::Number(level)});
}

int CAnnounceSystem::AnnounceLevelUp(const Name5& name, uint32_t level) {
    const AnnounceData* row = as_Row(kLevelUp);
    // Equality, unlike the minimum used for upgrades: with a row level of 50, reaching 49 or 51
    // announces nothing.
    if (row == nullptr || level != row->level) return 0;
    return Announce(kLevelUp, {Arg::Text(NameText(name).text), Arg::Number(level)});
}

int CAnnounceSystem::AnnouncePromote(const Name5& name, uint32_t classId) {
    return Announce(kPromote, {Arg::Text(NameText(name).text), Arg::Text(gClassName.cn_DisplayName(classId))});
}

int CAnnounceSystem::AnnounceTitle(const Name5& name, uint32_t title, uint32_t level) {
    const AnnounceData* row = as_Row(kTitle);
    if (row == nullptr || level < row->level) return 0;
    const char* text = PlayerService::Get().GetCharacterTitleText(title, level);
    // A null title text becomes an empty one in Arg::Text.
    return Announce(kTitle, {Arg::Text(NameText(name).text), Arg::Text(text)});
}

int CAnnounceSystem::AnnounceRoar(const Name5& name, const char* message) {
    // The message is passed as an argument and never as the format, so a '%' in it is copied as
    // text.
    return Announce(kRoar, {Arg::Text(NameText(name).text), Arg::Text(message)});
}

int CAnnounceSystem::AnnouncePropose(const Name5& first, const Name5& second) {
    // The names fill the row's text conversions in this order.
    return Announce(kPropose, {Arg::Text(NameText(first).text), Arg::Text(NameText(second).text)});
}

int CAnnounceSystem::AnnounceWedding(const Name5& first, const Name5& second) {
    return Announce(kWedding, {Arg::Text(NameText(first).text), Arg::Text(NameText(second).text)});
}

/*
 * Takes a client's received bytes from frame to handler: cs_ParseReceived walks the complete
 * frames, zbs_Parsing descrambles one and reads its command word, PassLoginGate decides by the
 * login mode whether it goes on, and the client table picks the handler. Refused packets count
 * toward a cut, and a cut here only sets the closing state. The scramble index lives with the
 * player, so each frame must be parsed once and in arrival order.
 */
#include "server/ClientSession.h"

#include <cstdio>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "player/PlayerService.h"
#include "server/ClientScramble.h"
#include "server/ClientSessionManager.h"
#include "server/DispatchTables.h"
#include "world/WorldService.h"

namespace {
// Department above the low ten bits, command in them: Word(6, 1) is 6 * 1024 + 1 = 6145.
constexpr uint16_t Word(uint32_t department, uint32_t command) { return uint16_t(department << 10 | command); }
constexpr uint16_t kMapLoginReq = Word(6, 1);
constexpr uint16_t kMapLoginCompleteCmd = Word(6, 3);
constexpr uint16_t kHeartbeatAck = Word(2, 5);
constexpr uint16_t kEndOfTradeCmd = Word(8, 11);
constexpr uint16_t kAccountStorageCloseCmd = Word(12, 77);
constexpr uint16_t kPartyMemberInfoReqCmd = Word(14, 72);

const char kSkipOnly[] = "ClientSession::zbs_Parsing - Invalid sequence protocol(Skip Only) (Dept/Cmd=";
const char kInvalidSequence[] = "ClientSession::zbs_Parsing - Invalid sequence protocol (Dept/Cmd=";
const char kNotRegistered[] = "ClientSession::zbs_Parsing - Not registered protocol (Dept/Cmd=";
} // namespace

// A game client's queued output stays small; under pressure on the send
// buffers it is the first to go.
ClientSession::ClientSession() {
    Socket().SetPendingLimit(CSocket_IOCP::kClientPendingLimit, CSocket_IOCP::kClientPressureShare);
}

void ClientSession::cs_GetAddressBytes(uint8_t out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = PeerAddress().Byte(i);
}

void ClientSession::WriteCutLogLine(const char* head, const char* tail) {
    PlayerService::LogNumbers numbers =
        PlayerService::Get().sp_LogNumbers(WorldService::Get().som_GetPlayer(playerHandle_));
    char address[20];
    snprintf(address, sizeof address, "%d.%d.%d.%d", PeerAddress().Byte(0), PeerAddress().Byte(1),
             PeerAddress().Byte(2), PeerAddress().Byte(3));
    Logs::InvalidSessionCutLog << head << "SessionAuthMode(" << authMode_ << ") IP_Addr(" << address
                               << ") nUserRegNo(" << numbers.userNumber << ") nCharRegNo("
                               << numbers.characterNumber << ") nWMSHandle(" << int(numbers.wmsHandle) << ") "
                               << tail << TextLog::endl;
}

void ClientSession::LogGateDrop(const char* text, uint16_t word) {
    // A client can send refused packets at will: its lines are budgeted.
    uint32_t held = 0;
    if (!zbs_Lines().lb_Take(platform::NowMs(), &held)) return;
    char head[160], tail[48] = "";
    snprintf(head, sizeof head, "%s%d/%d) ", text, word >> 10, word & 0x3ff);
    if (held != 0) snprintf(tail, sizeof tail, "LinesHeldBack(%u) ", held);
    WriteCutLogLine(head, tail);
}

void ClientSession::Refuse() {
    // Tested for equality, so refusals past the 32nd neither write a second cut line nor set the
    // state again.
    if (++refused_ != kRefusalCut) return;
    // The cut line always goes out, with what the budget held back.
    char head[96], tail[48] = "";
    snprintf(head, sizeof head, "ClientSession::zbs_Parsing - RefusalCut(%u) ", kRefusalCut);
    if (uint32_t held = zbs_Lines().lb_TakeHeld()) snprintf(tail, sizeof tail, "LinesHeldBack(%u) ", held);
    WriteCutLogLine(head, tail);
    zbs_SetState(kClosing);
}

void ClientSession::cs_ResetGuards() {
    refused_ = 0;
    partialSeen_ = false;
    partialSince_ = 0;
}

bool ClientSession::cs_FrameOverdue(uint32_t now, uint32_t boundMs) {
    CPacket& frame = Packet();
    // An empty buffer, a complete frame and a bad frame are not waiting for bytes, so the timer is
    // dropped.
    if (frame.Available() <= 0 || frame.cp_Check() != CPacket::kMore) {
        partialSeen_ = false;
        return false;
    }
    if (!partialSeen_) {
        partialSeen_ = true;
        partialSince_ = now;
        return false;
    }
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // it gives 32.
    return now - partialSince_ > boundMs;
}

// The mode only climbs here, one step per accepted login command. Each false answer makes
// zbs_Parsing count a refusal.
bool ClientSession::PassLoginGate(uint16_t word) {
    switch (authMode_) {
    case kAuthConnected:
        // Any other first packet is refused without a log line. A second 6/1 meets the next case
        // and is refused there with one.
        if (word != kMapLoginReq) return false;
        authMode_ = kAuthLoginRequested;
        return true;
    case kAuthLoginRequested:
        if (word == kHeartbeatAck) return true;
        // A 6/3 that comes before the map-login answer was sent falls through to the refusals
        // below.
        if (word == kMapLoginCompleteCmd && mapLoginAnswered_) {
            authMode_ = kAuthLoggedIn;
            // Once logged in, the session no longer counts toward its address's limit of waiting
            // sessions.
            if (owner_ != nullptr) owner_->csm_RemovePending(this);
            return true;
        }
        // Only the log text differs for these three: they are still refused and count toward the
        // cut.
        if (word == kEndOfTradeCmd || word == kAccountStorageCloseCmd || word == kPartyMemberInfoReqCmd) {
            LogGateDrop(kSkipOnly, word);
            return false;
        }
        LogGateDrop(g_ClientProtocol.pft_IsRegistered(word) ? kInvalidSequence : kNotRegistered, word);
        return false;
    case kAuthNotBound:
        LogGateDrop(g_ClientProtocol.pft_IsRegistered(word) ? kInvalidSequence : kNotRegistered, word);
        return false;
    // Logged in passes every command, registered or not; the table lookup deals with the
    // unregistered ones.
    default:
        return true;
    }
}

void ClientSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) {
    FUNCTION_TRACE("ClientSession::zbs_Parsing");
    if (player == nullptr) {
        g_Assert.ac_AssertFail("ClientSession::zbs_Parsing : sp not entry!!!", 0);
        return;
    }
    CPacket& frame = Packet();
    NETCOMMAND* packet = frame.cp_Command();
    int n = frame.cp_DataLength();
    PlayerService& players = PlayerService::Get();
    if (players.sp_IsBanned(*player)) return;

    // The index advances over every packet, dropped ones included, so client
    // and server stay in step. A player without its state is refused.
    PlayerService::ScrambleState* scramble = players.sp_ScrambleState(*player);
    if (scramble == nullptr) return;
    // The data is XOR-ed in place before its length is tested, so even a one-byte packet moves the
    // index.
    scramble->current = g_ClientScrambleTable.cst_Apply(packet, n, scramble->current);
    if (n < 2) return;
    uint16_t word = PacketCommandWord(packet);
    if (!PassLoginGate(word)) {
        Refuse();
        return;
    }

    players.sp_LastProtocol(*player, word);
    g_StackStruct.sss_PushProtocol(word);
    PacketLineScope lines(zbs_Lines());
    g_ClientProtocol.pft_Lookup(word)(*player, packet, n, extra);
}

int ClientSession::cs_ParseReceived(OrvelObjectClass::OrvelPlayer* player, uint16_t extra, int limit) {
    // Nothing arrived since a parse that ended on an incomplete frame: no
    // frame can be complete now, and the buffer is not read.
    if (!zbs_TakeInput()) return 0;
    int parsed = 0;
    bool drained = false;
    CPacket& frame = Packet();
    while (parsed < limit) {
        // Read anew before each frame, since the last one may have set the session to closing
        // through its handler or the refusal cut.
        int32_t state = zbs_GetState();
        if (state != kAccepted && state != kConnected) break;
        int check = frame.cp_Check();
        if (check == CPacket::kBad) {
            zbs_SetState(kClosing);
            break;
        }
        if (check == CPacket::kMore) {
            // Waiting for the rest of a frame counts as drained: parsing again is pointless until
            // more bytes arrive.
            drained = true;
            if (frame.cp_Compact() == 1) zbs_ReadMore();
            break;
        }
        // With a null player zbs_Parsing returns at once, yet the frame still counts toward the
        // limit and is consumed.
        zbs_Parsing(player, extra);
        ++parsed;
        // A later incomplete frame gets its full time, not what an earlier one left.
        partialSeen_ = false;
        // The placeholder session stops here, with its frame left unconsumed.
        if (!cs_IsRealSession()) break;
        frame.cp_Consume();
    }
    // Stopped before the buffer's last complete frame: the next parse reads on.
    if (!drained) zbs_NoteInput();
    return parsed;
}

ClientSessionNull& ClientSessionNull::Instance() {
    static ClientSessionNull placeholder;
    return placeholder;
}

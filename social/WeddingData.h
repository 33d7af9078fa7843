#pragma once
// A player's wedding record as the game database keeps it, the marks the
// zone keeps beside it, and the record's road: its arrival (4/129), its
// update (4/130), the checks of proposals and reservations, the time limits
// its stage carries and the divorce clean-up.
//
// The game database owns every transition. What a request spends (the
// proposal item, a divorce fee, the instant-divorce item) is only held in
// the player's lock list under the request's index while the database
// decides; it is taken on success and let go on a refusal, a failed send, a
// cut link or a logout.
#include <cstddef>
#include <cstdint>

#include "server/PacketFrame.h"
#include "server/PacketReader.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace wedding {

using Player = OrvelObjectClass::OrvelPlayer;

#pragma pack(push, 1)
// The record, exchanged as held (the bodies of 4/129 and 4/130).
struct WeddingData {
    uint16_t handle;
    uint32_t charNo;
    uint16_t result;   // 0: a valid record
    uint8_t status;    // low 4 bits the stage, high 4 bits the divorce state
    uint32_t kept;     // packed date the database keeps
    uint32_t limit;    // packed date: the time limit of the stage
    char partnerName[20];
    uint32_t partnerCharNo;  // 0xFFFFFFFF none
    uint8_t keptByte;
    uint8_t forcedCount;  // above 2 a forced divorce is done at once

    uint8_t Stage() const { return status & 0x0F; }
    uint8_t DivorceState() const { return uint8_t(status >> 4); }
    void SetDivorceState(uint8_t s) { status = uint8_t((status & 0x0F) | (s << 4)); }
    // WeddingData::wd_Clear: handle 0xFFFF, no character, single, the kept
    // date set to the limit, no partner; result and limit stay.
    void wd_Clear();
    // WeddingData::wd_CleanName: every "~" of the partner's name becomes 0.
    void wd_CleanName();
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(WeddingData, 43);

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint16_t kNoHandle = 0xFFFF;
constexpr uint32_t kAgreementFee = 250000;
constexpr uint32_t kForcedFee = 750000;
constexpr int32_t kProposeRangeSquare = 10000;
constexpr uint16_t kMarriedState = 293;

enum Code : uint16_t {
    kProposeAccepted = 4800,
    kProposerMode = 4801,
    kPartnerMode = 4802,
    kTooFar = 4803,
    kProposerStage = 4805,
    kPartnerStage = 4806,
    kNoProposalItem = 4807,
    kNoPartner = 4808,
    kProposeRefused = 4810,
    kEngageFailed = 4833,
    kReserved = 4864,
    kReserverMode = 4865,
    kReservePartnerMode = 4866,
    kNotEngaged = 4867,
    kReserveTooLate = 4868,
    kReservePartnerAway = 4869,
    kHallTaken = 4870,
    kNoPreparationItem = 4872,
    kNoRoom = 4874,
    kGuestInfo = 4928,
    kGuestMode = 4929,
    kHallClosed = 4930,
    kNoInvitation = 4931,
    kDivorceDone = 4992,
    kDivorceMode = 4993,
    kDivorceTooSoon = 4994,
    kDivorceMoney = 4995,
    kDivorceAsked = 4996,
    kDivorceBack = 4997,
    kDivorceCleared = 4998,
    kDivorceRefund = 4999,
    kDivorceWaiting = 5000,
    kDivorcePartnerAsked = 5001,
};

// What a player keeps beside his record (never saved).
struct PlayerWedding {
    WeddingData record{};
    bool refundPaid = false;
    bool cancelSent = false;
    // The character the proposal item marked as his partner (kNone none).
    uint32_t proposeMark = kNone;
    // The proposer whose 8/80 reached him, answered by 8/81 once.
    uint32_t proposedBy = kNone;
    // The request whose spending is held (hold 0: none): its command and
    // lock index, the amount held and the held cell (0xFFFF none).
    uint16_t holdCommand = 0;
    uint16_t holdIndex = 0;
    uint32_t holdMoney = 0;
    uint16_t holdCell = 0xFFFF;
    // A refund asked of the database; the settled record follows its answer.
    bool refundAsked = false;
    // Asked by the partner's summon and not yet answered.
    bool summonPending = false;
};

// The player's state (made on first use, reset by wd_Clear at login).
PlayerWedding& Of(const OrvelObjectClass::OrvelObject& player);
void ForgetAll();
bool HasRecord(const OrvelObjectClass::OrvelObject& player);
uint32_t CharNoOf(const Player& p);
// The present player of a character number on a map of this zone; null.
Player* PlayerOnMap(uint32_t charNo);
// The held request still names a lock record (a logout, a cut link or a
// refusal may have freed it meanwhile).
bool HoldAlive(Player& p);
// Lets the hold go (unapplied).
void ReleaseHold(Player& p);

// The login's clear.
void wd_Clear(Player& p);
// 4/128 for the player.
bool RequestRecord(Player& p);
// The record of another character: asked here when he is on a map of this
// zone, else round the ring.
void RefreshOther(uint32_t charNo);
// 4/129 from the database.
void so_ply_WeddingData(const NETCOMMAND* packet, int n);
// Stores the record and sends it (4/130).
void so_ply_WeddingInfoUpdate(Player& p, const WeddingData& record);
// 8/93 with the code.
void SendNotice(Player& p, uint16_t code);
// 8/82 ProposeResult.
void ProposeResult(Player& to, uint16_t handle, uint16_t code, const char* text, size_t length);
// The two wedding skills and the special items.
uint16_t SkillId(int which);
uint16_t SpecialItem(int which);  // 0 proposal, 1 invitation, 2 preparation, 3 ring
bool HasInventoryItem(Player& p, uint16_t itemID);

namespace Checker {
uint16_t WhenPropose(Player& p);
uint16_t WhenProposeTarget(Player& p);
uint16_t ProposeRange(Player& a, Player& b);
uint16_t WhenReserv(Player& p);
uint16_t WhenReservPartner(Player& p);
int ApplicationLimit(Player& p);
void DelayLimit(Player& p);
void DivorceLimit(Player& p);
} // namespace Checker

// The stage's limit, as the routine runs it once a world-time minute.
void Limits(Player& p);
// so_ply_WeddingDivorceClear.
void so_ply_WeddingDivorceClear(Player& p);

} // namespace wedding

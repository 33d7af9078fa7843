// Weddings in one zone: the record's clear and arrival, the limits of each
// divorce state, the proposal's checks and its answer only to the proposer
// who asked, the divorce fee held until the database answers (refused,
// accepted, one at a time), and the hall's times and windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "item/ItemDB.h"
#include "item/MoneyChange.h"
#include "server/GameDBSession.h"
#include "server/WorldTime.h"
#include "social/PartyFixture.h"
#include "social/WeddingData.h"
#include "social/WeddingHall.h"
#include "social/WeddingRequests.h"
#include "support/LinkCapture.h"

namespace {

using namespace party_test;
namespace wd = wedding;

// Drives the wedding code of a single zone with two players, Aldric and Brina, and a fixed clock.
// A test writes a wedding record straight into a player's state, calls a request handler or the
// limits routine, and compares the frames sent to the client and to the database. Database answers
// are built as byte strings and fed back by hand, so a test decides when a fee or refund is
// confirmed. Reading the captured frames also empties them, so many steps read once just to
// discard what came before. Wedding state and the hall are global, and the fixture resets both
// before and after a test.
uint16_t Word(const std::string& f) { return uint16_t(uint8_t(f[0]) | uint8_t(f[1]) << 8); }
// Copies the bytes instead of casting the pointer, because a frame gives no alignment for its
// fields. The caller must make sure the frame reaches at + 2.
uint16_t U16(const std::string& f, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, f.data() + at, 2);
    return v;
}
uint32_t U32(const std::string& f, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}
// The department sits above the low ten bits: 4/129 gives 4 * 1024 + 129 = 4225.
constexpr uint16_t WeddingWord(uint16_t department, uint16_t command) { return uint16_t(department << 10 | command); }

// There are no seconds, so one minute is the smallest step a test can take around a limit.
PackedDateTime Date(uint32_t year2000, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute) {
    return PackedDateTime::pdt_Make(year2000, month, day, hour, minute);
}

class Wedding : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        wd::ForgetAll();
        g_WeddingHall.wh_Clear();
        now = Date(26, 6, 10, 12, 0);
        // The global clock is set to the same noon as now, so a limit equal to now is exactly at
        // its edge.
        g_WorldTime.packedDate = now;
        a = Open(Join(8101, "Aldric", 500, 500));
        // Brina stands 60 and 80 from Aldric: 3600 + 6400 = 10000, which is still within the
        // proposal range.
        b = Open(Join(8102, "Brina", 560, 580));
        // Enough for either divorce fee; tests about the fee set their own amount.
        PlayerState::Of(*a)->SetMoney(1000000);
    }
    void TearDown() override {
        g_WeddingHall.wh_Clear();
        wd::ForgetAll();
        PartyFixture::TearDown();
    }
    // Opens the player's output so its frames can be read; a null player passes through unchanged.
    static Player* Open(Player* p) {
        if (p != nullptr) p->sp_MapSinkOpen();
        return p;
    }
    // A married record of the player with its partner.
    void Marry(Player* p, Player* partner, uint8_t divorceState, PackedDateTime limit) {
        wd::WeddingData& r = wd::Of(*p).record;
        r.wd_Clear();
        r.handle = uint16_t(p->so_OwnHandle());
        r.charNo = wd::CharNoOf(*p);
        // The low four bits hold the stage, 2 for married, and the high four the divorce state:
        // state 5 gives 0x52.
        r.status = uint8_t(2 | divorceState << 4);
        r.limit = limit.pdt_Value;
        r.partnerCharNo = partner != nullptr ? wd::CharNoOf(*partner) : 9999;
    }
    // The database's common answer {handle, character number, result, other}.
    static std::string Answer(uint16_t command, Player* p, uint32_t result, uint32_t other) {
        std::string f(2, '\0');
        const uint16_t word = WeddingWord(4, command);
        std::memcpy(f.data(), &word, 2);
        f += Bytes(uint16_t(p->so_OwnHandle())) + Bytes(wd::CharNoOf(*p)) + Bytes(result) + Bytes(other);
        return f;
    }
    // The code follows the command word directly, at offset 2.
    static std::vector<uint16_t> Codes(const std::vector<std::string>& frames, uint16_t department, uint16_t command) {
        std::vector<uint16_t> out;
        for (const std::string& f : Of(frames, department, command)) out.push_back(U16(f, 2));
        return out;
    }
    // In 8/82 the code sits at offset 4, after another two-byte field, so Codes cannot read it.
    static std::vector<uint16_t> Results(const std::vector<std::string>& frames) {
        std::vector<uint16_t> out;
        for (const std::string& f : Of(frames, 8, 82)) out.push_back(U16(f, 4));
        return out;
    }
    static std::vector<uint16_t> Words(const std::vector<std::string>& frames) {
        std::vector<uint16_t> out;
        for (const std::string& f : frames) out.push_back(Word(f));
        return out;
    }
    // A held fee shows as a negative amount, while the player's money itself stays as it was.
    int64_t Reserved(Player* p) { return ItemDB::LockListOf(*p)->icl_ReservedQuantity().money; }

    PackedDateTime now;
    Player* a = nullptr;
    Player* b = nullptr;
};

TEST_F(Wedding, TheLoginClearKeepsResultAndLimitAndTheRecordArrivesOnlyForItsCharacter) {
    // Each field gets a value that differs from its cleared one, so what survives the clear is
    // certain to have been kept.
    wd::WeddingData& r = wd::Of(*a).record;
    r.result = 3;
    r.limit = 0x12345678;
    r.status = 0x52;
    r.partnerCharNo = 7;
    r.forcedCount = 4;
    std::memcpy(r.partnerName, "Zed", 3);
    wd::Of(*a).refundPaid = wd::Of(*a).cancelSent = true;
    wd::wd_Clear(*a);
    // The record is packed, and the unary plus makes a temporary copy, since the EXPECT macros
    // take references that cannot bind to packed fields. It also prints byte fields as numbers.
    EXPECT_EQ(+r.handle, 0xFFFF);
    EXPECT_EQ(+r.charNo, wd::kNone);
    EXPECT_EQ(+r.result, 3);
    EXPECT_EQ(+r.status, 0);
    // The limit is copied into kept and stays in place as well.
    EXPECT_EQ(+r.kept, 0x12345678u);
    EXPECT_EQ(+r.limit, 0x12345678u);
    EXPECT_EQ(+r.partnerName[0], 0);
    EXPECT_EQ(+r.partnerCharNo, wd::kNone);
    EXPECT_EQ(+r.forcedCount, 0);
    EXPECT_FALSE(wd::Of(*a).refundPaid);
    EXPECT_FALSE(wd::HasRecord(*a));

    // Builds 4/129 as the command word plus the raw record, 45 bytes together. The handle is
    // Aldric's in each case, so a wrong character number is refused although the handle finds a
    // player.
    auto record = [&](uint32_t charNo, uint16_t result) {
        wd::WeddingData in{};
        in.wd_Clear();
        in.handle = uint16_t(a->so_OwnHandle());
        in.charNo = charNo;
        in.result = result;
        in.status = 0;
        in.partnerCharNo = 8102;
        std::memcpy(in.partnerName, "Bri~na", 6);
        std::string f(2, '\0');
        const uint16_t word = WeddingWord(4, 129);
        std::memcpy(f.data(), &word, 2);
        return f + Bytes(in);
    };
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Sent(a);
    struct Case {
        const char* what;
        std::string packet;
        bool applied;
    } cases[] = {
        {"result code 1", record(8101, 1), false},
        {"another character's record", record(8102, 0), false},
        {"one byte short", record(8101, 0).substr(0, 44), false},
        {"a valid record", record(8101, 0), true},
    };
    // The valid record comes last: once it is applied, HasRecord stays true and a refused packet
    // could no longer be told from an accepted one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wd::so_ply_WeddingData(c.packet.data(), int(c.packet.size()));
        EXPECT_EQ(wd::HasRecord(*a), c.applied);
        const std::vector<std::string> shown = Of(Sent(a), 4, 129);
        ASSERT_EQ(shown.size(), c.applied ? 1u : 0u);
        if (!c.applied) continue;
        EXPECT_EQ(shown[0].size(), 45u);
        EXPECT_EQ(U16(shown[0], 2), uint16_t(a->so_OwnHandle()));
        // The name starts at 19, and reading stops at the first zero byte: "Bri~na" is cut at the
        // tilde.
        EXPECT_EQ(U32(shown[0], 4), 8101u);
        // "~" cleaned out of the partner's name.
        EXPECT_EQ(std::string(shown[0].data() + 19), "Bri");
    }
}

// Every divorce state, its limit passed or not, with the refund and cancel
// marks: what the database is asked, what the player is told, the state
// the record is stored with.
TEST_F(Wedding, DivorceLimitsByStateAndLimit) {
    // One minute on either side of the fixed noon, the closest the limits can be tested.
    const PackedDateTime past = Date(26, 6, 10, 11, 59), future = Date(26, 6, 10, 12, 1);
    struct Case {
        // States 1 to 4 wait for their limit; 5 to 8 act at once, as the cases with a future limit
        // show for 5, 6 and 8. The cancel mark silences 1 and 2 but not 4, which still sends
        // 4/141.
        uint8_t state;
        bool passed;
        bool cancelSent;
        std::vector<uint16_t> asked;  // command words to the database
        std::vector<uint16_t> told;   // 8/93 codes
        int stored;                   // divorce state of the stored record, -1 none
    } cases[] = {
        {0, true, true, {}, {}, -1},
        {1, false, false, {}, {}, -1},
        {1, true, false, {WeddingWord(4, 143)}, {}, -1},
        {1, true, true, {}, {}, -1},
        {2, true, false, {WeddingWord(4, 143)}, {}, -1},
        {2, true, true, {}, {}, -1},
        {3, false, false, {}, {}, -1},
        {3, true, false, {WeddingWord(4, 141)}, {}, -1},
        {4, true, true, {WeddingWord(4, 141)}, {}, -1},
        {5, false, false, {WeddingWord(13, 122)}, {}, -1},
        {6, false, false, {WeddingWord(4, 130)}, {4997}, 2},
        {7, true, false, {WeddingWord(13, 122)}, {}, -1},
        {8, false, false, {WeddingWord(4, 130)}, {}, 4},
        {9, true, false, {}, {}, -1},
    };
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << (c.passed ? " passed" : " waiting")
                                        << (c.cancelSent ? " cancel sent" : ""));
        // Both players are cleared because a case can leave the cancel mark on Brina as well as on
        // Aldric.
        wd::wd_Clear(*a);
        wd::wd_Clear(*b);
        Marry(a, b, c.state, c.passed ? past : future);
        wd::Of(*a).cancelSent = c.cancelSent;
        // Set for state 0 alone, where the routine is expected to take both marks away again.
        wd::Of(*a).refundPaid = c.state == 0;
        Sent(a);
        wd::Limits(*a);
        const std::vector<std::string> asked = db.Sent();
        EXPECT_EQ(Words(asked), c.asked);
        EXPECT_EQ(Codes(Sent(a), 8, 93), c.told);
        if (c.stored >= 0) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].size(), 45u);
            // The status is byte 8 of the record, after handle, character number and result; the
            // command word moves it to 10. Its high four bits are the state.
            EXPECT_EQ(uint8_t(asked[0][2 + 8]) >> 4, c.stored);
        }
        if (c.state == 0) {
            EXPECT_FALSE(wd::Of(*a).refundPaid || wd::Of(*a).cancelSent);
        }
        if ((c.state == 1 || c.state == 2) && c.passed) {
            // Asked once: both partners now hold the mark.
            EXPECT_TRUE(wd::Of(*a).cancelSent);
            // Brina is marked through Aldric's call, so her own limits routine does not ask for
            // the same cancellation.
            EXPECT_TRUE(wd::Of(*b).cancelSent);
        }
        if (!asked.empty() && (Word(asked[0]) == WeddingWord(4, 143) || Word(asked[0]) == WeddingWord(4, 141))) {
            // The limits' requests carry no handle; 4/143 names the asker first.
            EXPECT_EQ(U16(asked[0], 2), 0xFFFF);
            const bool ownFirst = c.state == 1;
            // State 1 puts Aldric's number first, state 2 Brina's. For 4/141 in states 3 and 4 the
            // partner's number comes first too.
            EXPECT_EQ(U32(asked[0], 4), ownFirst ? 8101u : 8102u);
            EXPECT_EQ(U32(asked[0], 8), ownFirst ? 8102u : 8101u);
            EXPECT_EQ(uint8_t(asked[0][12]), Word(asked[0]) == WeddingWord(4, 141) ? 1 : 0);
        }
    }
}

// A refund is asked once; the settled record and 4999 follow once no money
// change waits (the database confirmed it), never before.
TEST_F(Wedding, ARefundIsPaidOnceAndTheSettledRecordFollowsItsConfirmation) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // The limit is an hour ahead: a refund does not wait for it.
    Marry(a, b, 5, Date(26, 6, 10, 13, 0));
    wd::Limits(*a);
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(Words(asked), std::vector<uint16_t>{WeddingWord(13, 122)});
    EXPECT_EQ(U32(asked[0], 12), wd::kAgreementFee);
    // The byte at 16 gives the direction of the money: 1 pays the player here, while the fee of an
    // agreement is sent with 0.
    EXPECT_EQ(uint8_t(asked[0][16]), 1);
    // Waiting for the database: nothing more.
    wd::Limits(*a);
    EXPECT_TRUE(db.Sent().empty());
    // The state stays at 5 until the money is confirmed, so a refund that is never answered does
    // not settle the record.
    EXPECT_EQ(wd::Of(*a).record.DivorceState(), 5);
    // Confirmed: the record settles, once.
    std::string ok(2, '\0');
    const uint16_t word = WeddingWord(13, 123);
    std::memcpy(ok.data(), &word, 2);
    ok += Bytes(uint16_t(a->so_OwnHandle())) + Bytes(uint32_t(8101));
    // Plays the database's confirmation; the last argument marks it as a success. The money rises
    // here, not when the refund was asked.
    money_change::gds_Answer(ok.data(), int(ok.size()), true);
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 1000000u + wd::kAgreementFee);
    Sent(a);
    wd::Limits(*a);
    asked = db.Sent();
    ASSERT_EQ(Words(asked), std::vector<uint16_t>{WeddingWord(4, 130)});
    EXPECT_EQ(Codes(Sent(a), 8, 93), std::vector<uint16_t>{4999});
    // Back to state 0, which is why the next call finds nothing left to pay or store.
    EXPECT_EQ(wd::Of(*a).record.DivorceState(), 0);
    wd::Limits(*a);
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(Wedding, TheAgreementFeeIsHeldUntilTheDatabaseAnswers) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const PackedDateTime past = Date(26, 6, 10, 11, 0);
    // Each case breaks one condition and leaves the others fulfilled, so the expected code points
    // to a single check.
    struct Refusal {
        const char* what;
        uint64_t money;
        PackedDateTime limit;
        uint8_t mode;
        uint8_t state;
        std::vector<uint16_t> told;
    } refusals[] = {
        {"249,999 money", 249999, past, 1, 0, {4995}},
        {"the limit not passed", 250000, now, 1, 0, {4994}},
        {"dead", 1000000, past, 3, 0, {4993}},
        {"he asked already", 1000000, past, 1, 1, {5000}},
        {"decided", 1000000, past, 1, 3, {5000}},
        {"state 4", 1000000, past, 1, 4, {}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        PlayerState::Of(*a)->SetMoney(r.money);
        Marry(a, b, r.state, r.limit);
        a->so_SetMode(r.mode);
        Sent(a);
        wd::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(*a);
        EXPECT_TRUE(db.Sent().empty());
        EXPECT_EQ(Codes(Sent(a), 8, 93), r.told);
        // Puts the player back in mode 1, or the mode 3 case would spoil those after it.
        a->so_SetMode(1);
    }

    // Enough for one fee but not for two.
    PlayerState::Of(*a)->SetMoney(300000);
    Marry(a, b, 0, past);
    wd::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(*a);
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(Words(asked), std::vector<uint16_t>{WeddingWord(4, 137)});
    EXPECT_EQ(asked[0].size(), 12u);
    // The request names the partner at offset 8, after the word, Aldric's handle and his number.
    EXPECT_EQ(U32(asked[0], 8), 8102u);
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 300000u);
    // The fee is held but not yet taken, so the money above is still complete.
    EXPECT_EQ(Reserved(a), -int64_t(wd::kAgreementFee));
    // One fee at a time; the held fee counts against the money.
    wd::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(*a);
    EXPECT_TRUE(db.Sent().empty());

    // Refused: the hold goes, nothing is taken.
    std::string refused = Answer(138, a, 0, 8102);
    wd::gds_Answer(138, refused.data(), int(refused.size()));
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Reserved(a), 0);
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 300000u);

    // Accepted: the fee is taken through 13/122, 4992, his record asked and
    // the partner's refreshed.
    wd::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(*a);
    ASSERT_EQ(Words(db.Sent()), std::vector<uint16_t>{WeddingWord(4, 137)});
    Sent(a);
    std::string done = Answer(138, a, 1, 8102);
    wd::gds_Answer(138, done.data(), int(done.size()));
    asked = db.Sent();
    // The order matters to the checks below: the fee first, then Aldric's record, then his
    // partner's.
    ASSERT_EQ(Words(asked), (std::vector<uint16_t>{WeddingWord(13, 122), WeddingWord(4, 128), WeddingWord(4, 128)}));
    EXPECT_EQ(U32(asked[0], 12), wd::kAgreementFee);
    EXPECT_EQ(uint8_t(asked[0][16]), 0);
    EXPECT_EQ(U32(asked[2], 4), 8102u);
    EXPECT_EQ(Codes(Sent(a), 8, 93), std::vector<uint16_t>{4992});
    // A second answer finds no hold and takes nothing more.
    wd::gds_Answer(138, done.data(), int(done.size()));
    // The records are asked again, but 13/122 is missing: the hold was used up by the first
    // answer, so a repeated one cannot charge twice.
    EXPECT_EQ(Words(db.Sent()), (std::vector<uint16_t>{WeddingWord(4, 128), WeddingWord(4, 128)}));
}

TEST_F(Wedding, AForcedDivorceByCounterAndState) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const PackedDateTime past = Date(26, 6, 10, 11, 0);
    struct Case {
        const char* what;
        uint8_t state;
        // The number of forced attempts so far. At 2 the request goes out as 4/139, at 3 it is
        // 4/141, which ends the marriage at once.
        uint8_t counter;
        uint64_t money;
        std::vector<uint16_t> asked;
        std::vector<uint16_t> told;
        int64_t held;
    } cases[] = {
        {"counter 2", 0, 2, 750000, {WeddingWord(4, 139)}, {}, 750000},
        {"counter 3: at once", 0, 3, 750000, {WeddingWord(4, 141)}, {}, 750000},
        {"749,999 money", 0, 3, 749999, {}, {4995}, 0},
        {"the partner forced him", 4, 0, 0, {WeddingWord(4, 141)}, {}, 0},
        {"the partner asked an agreement", 2, 0, 750000, {}, {}, 0},
        {"settled", 5, 0, 750000, {}, {}, 0},
        {"he asked", 1, 0, 750000, {}, {5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hold of the previous case would otherwise count against this one's money and add to
        // its reserved amount.
        wd::ReleaseHold(*a);
        wd::wd_Clear(*a);
        PlayerState::Of(*a)->SetMoney(c.money);
        Marry(a, b, c.state, past);
        // Set after Marry, which clears the whole record including this counter.
        wd::Of(*a).record.forcedCount = c.counter;
        Sent(a);
        wd::sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ(*a);
        const std::vector<std::string> asked = db.Sent();
        EXPECT_EQ(Words(asked), c.asked);
        EXPECT_EQ(Codes(Sent(a), 8, 93), c.told);
        // 750,000 is held in the first two cases; a refused or silent request leaves nothing
        // reserved.
        EXPECT_EQ(Reserved(a), -c.held);
        if (!asked.empty() && Word(asked[0]) == WeddingWord(4, 141)) {
            EXPECT_EQ(uint8_t(asked[0][12]), 1);
        }
    }
}

TEST_F(Wedding, AProposalIsAnsweredOnlyByThePartnerItReached) {
    Player* c = Open(Join(8103, "Cora", 520, 520));
    Sent(a), Sent(b), Sent(c);
    // 8/81 without 8/79: 4808, nothing else.
    const std::string yes = std::string("\x51\x20", 2) + std::string(2, '\0') + std::string(1, '\1') + "Yes";
    // The mark alone is not a proposal: it notes whom Aldric means, and 8/79 has to follow before
    // an answer counts.
    EXPECT_EQ(wd::ProposeMark(*a, b), 0);
    wd::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(*b, yes.data(), int(yes.size()));
    EXPECT_EQ(Results(Sent(b)), std::vector<uint16_t>{4808});
    EXPECT_TRUE(Sent(a).empty());

    // 8/79 reaches Brina.
    const std::string text = std::string("\x4F\x20", 2) + std::string(36, 'x');
    wd::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(*a, text.data(), int(text.size()));
    const std::vector<std::string> asked = Of(Sent(b), 8, 80);
    ASSERT_EQ(asked.size(), 1u);
    // Word, handle, 36 bytes of text and a closing zero: 2 + 2 + 36 + 1 = 41.
    EXPECT_EQ(asked[0].size(), 41u);
    EXPECT_EQ(U16(asked[0], 2), uint16_t(a->so_OwnHandle()));
    // Cora marks Brina meanwhile: Aldric's proposal no longer counts.
    EXPECT_EQ(wd::ProposeMark(*c, b), 0);
    wd::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(*b, yes.data(), int(yes.size()));
    EXPECT_EQ(Results(Sent(b)), std::vector<uint16_t>{4808});
    EXPECT_TRUE(Sent(a).empty());

    // A refusal with its text; short bodies are dropped.
    EXPECT_EQ(wd::ProposeMark(*a, b), 0);
    wd::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(*a, text.data(), int(text.size()));
    Sent(b);
    const std::string no = std::string("\x51\x20", 2) + std::string(3, '\0') + std::string(40, 'n');
    // Four bytes end just before the answer byte. The drop must leave the proposal open, because
    // the complete answer that follows still reaches Aldric.
    wd::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(*b, no.data(), 4);
    wd::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(*b, no.data(), int(no.size()));
    const std::vector<std::string> refused = Of(Sent(a), 8, 82);
    ASSERT_EQ(refused.size(), 1u);
    // The 40 characters sent are cut to 36: they fill 6 to 41, and the zero at 42 closes the frame
    // of 43 bytes.
    ASSERT_EQ(refused[0].size(), 43u);
    EXPECT_EQ(U16(refused[0], 4), 4810);
    EXPECT_EQ(refused[0][42], 0);
    EXPECT_EQ(refused[0].substr(6, 36), std::string(36, 'n'));

    // Yes, but Aldric carries no proposal item: 4807, nothing asked.
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // Aldric asks again without a new mark, and Brina's yes still finds him; what fails is the
    // check for the item.
    wd::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(*a, text.data(), int(text.size()));
    wd::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(*b, yes.data(), int(yes.size()));
    EXPECT_EQ(Results(Sent(a)), std::vector<uint16_t>{4807});
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(Wedding, ProposalChecksByModeStageAndRange) {
    struct Case {
        const char* what;
        uint8_t modeA, modeB, stageA, stageB;
        // Added to Aldric's place at 500, 500. The range check compares squares: 100 and 0 give
        // 10000 and pass, 100 and 1 give 10001 and fail.
        int32_t dx, dy;  // Brina's place from Aldric's
        uint16_t code;
    } cases[] = {
        {"squared 10000", 1, 1, 0, 0, 100, 0, 0},
        {"squared 10001", 1, 1, 0, 0, 100, 1, 4803},
        {"mode 6", 6, 6, 0, 0, 10, 0, 0},
        {"proposer dead", 3, 1, 0, 0, 10, 0, 4801},
        {"partner sitting", 1, 4, 0, 0, 10, 0, 4802},
        {"proposer engaged", 1, 1, 1, 0, 10, 0, 4805},
        {"partner married", 1, 1, 0, 2, 10, 0, 4806},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->so_SetMode(c.modeA);
        b->so_SetMode(c.modeB);
        // Only the stage is written, so the divorce state in the high bits is 0 for both players.
        wd::Of(*a).record.status = c.stageA;
        wd::Of(*b).record.status = c.stageB;
        *b->so_GetLocation() = {500 + c.dx, 500 + c.dy};
        EXPECT_EQ(wd::ProposeMark(*a, b), c.code);
    }
    a->so_SetMode(1);
    b->so_SetMode(1);
}

TEST_F(Wedding, TheHallsTimesRollOverTheYearAndItsWindowsHoldAtTheirEdges) {
    const PackedDateTime eve = Date(26, 12, 31, 23, 50);
    PlayerState::Of(*b)->shape = 0x80;  // Brina is partner A
    // Aldric is passed first, yet Brina becomes partner A: the shape decides, not the order of the
    // arguments.
    ASSERT_EQ(g_WeddingHall.wh_Reserv(*a, *b, eve), 0);
    EXPECT_EQ(g_WeddingHall.wh_PartnerA(), 8102u);
    EXPECT_EQ(g_WeddingHall.wh_PartnerB(), 8101u);
    // The start is 20 minutes after the reservation, entry closes 5 minutes later and the hall
    // ends 15 minutes after the start: 23:50 gives 0:10, 0:15 and 0:25, with day, month and year
    // carried over.
    EXPECT_EQ(g_WeddingHall.wh_Start_(), Date(27, 1, 1, 0, 10));
    EXPECT_EQ(g_WeddingHall.wh_EntryEnd(), Date(27, 1, 1, 0, 15));
    EXPECT_EQ(g_WeddingHall.wh_End(), Date(27, 1, 1, 0, 25));
    // There is one hall, so even the same couple cannot reserve it twice.
    EXPECT_EQ(g_WeddingHall.wh_Reserv(*a, *b, eve), wd::kHallTaken);
    struct Guest {
        PackedDateTime at;
        uint16_t code;
    } guests[] = {
        {Date(27, 1, 1, 0, 9), wd::kHallClosed},
        {Date(27, 1, 1, 0, 10), 0},
        {Date(27, 1, 1, 0, 15), 0},
        {Date(27, 1, 1, 0, 16), wd::kHallClosed},
    };
    // Both ends of the entry window are included: 0:10 and 0:15 let a guest in, 0:09 and 0:16 do
    // not.
    for (const Guest& g : guests) EXPECT_EQ(g_WeddingHall.wh_GuestInfo(g.at), g.code);

    // 4/178 before the start frees it; after the start it stays.
    g_WeddingHall.wh_CancelByCharacter(424242);
    EXPECT_TRUE(g_WeddingHall.wh_IsReserved());
    g_WeddingHall.wh_CancelByCharacter(8101);
    EXPECT_FALSE(g_WeddingHall.wh_IsReserved());

    // The cancelled hall can be taken again at once, which also gives the routine below a fresh
    // reservation.
    ASSERT_EQ(g_WeddingHall.wh_Reserv(*a, *b, eve), 0);
    g_WeddingHall.wh_Routine(Date(27, 1, 1, 0, 9));
    EXPECT_FALSE(g_WeddingHall.wh_IsStarted());
    // At the start neither partner carries a preparation item: nobody is
    // recalled here, and this zone alone in its ring cancels it.
    g_WeddingHall.wh_Routine(Date(27, 1, 1, 0, 10));
    // Accepts both outcomes of the missing items: the hall is either cancelled within the call
    // above or still reserved. If it is reserved, it must count as started, withstand a partner's
    // cancel and last until its end.
    if (g_WeddingHall.wh_IsReserved()) {
        EXPECT_TRUE(g_WeddingHall.wh_IsStarted());
        g_WeddingHall.wh_CancelByCharacter(8101);
        EXPECT_TRUE(g_WeddingHall.wh_IsReserved());
        g_WeddingHall.wh_Routine(Date(27, 1, 1, 0, 24));
        EXPECT_TRUE(g_WeddingHall.wh_IsReserved());
        // The hall is freed in the end minute itself, 0:25, while 0:24 still keeps it.
        g_WeddingHall.wh_Routine(Date(27, 1, 1, 0, 25));
    }
    EXPECT_FALSE(g_WeddingHall.wh_IsReserved());
}

} // namespace

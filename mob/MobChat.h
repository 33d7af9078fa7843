#pragma once
// What monsters say ("MobChat.txt"): per monster kind, a few lines for each
// of seven moments, a chance to say one, and how often a wandering monster
// speaks. A monster without lines for a moment points to an element that
// says nothing.
#include <cstdint>
#include <memory>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
class OrvelMob;
}

class OrvelScript;

namespace MobChat {

// The moments, in the order of the tables and of the manager's arrays.
enum Moment : int {
    kWander,
    kAttack,
    kDamage,
    kKilled,
    kHelpReq,
    kHelpAck,
    kDetectBattle,
    kMomentCount,
};

// One row of the seven tables (288 bytes, packed).
struct MobChatRow {
    static constexpr int kIndexWidth = 20, kLineWidth = 65, kLines = 4;
    static constexpr int kSize = kIndexWidth + 4 + 4 + kLines * kLineWidth;
    char index[kIndexWidth];
    int32_t rate;    // per mille; the minimum interval (seconds) for wander rows
    int32_t second;  // the maximum interval (seconds) for wander rows
    char lines[kLines][kLineWidth];
};

class MobChatElementBase {
public:
    static constexpr uint32_t kNever = 1000000000;
    virtual ~MobChatElementBase() = default;
    // The wander interval in seconds.
    virtual uint32_t mceb_MobChatInterval() { return kNever; }
    virtual void mceb_WanderChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
    virtual void mceb_AttackChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
    virtual void mceb_DamageChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
    virtual void mceb_KilledChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
    virtual void mceb_HelpReqChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
    virtual void mceb_HelpAckChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
    virtual void mceb_DetectBattleChat(OrvelObjectClass::OrvelObject& mob) { (void)mob; }
};

class MobChatElement : public MobChatElementBase {
public:
    explicit MobChatElement(const MobChatRow& row);
    void mceb_AttackChat(OrvelObjectClass::OrvelObject& mob) override { mce_SayByRate(mob); }
    void mceb_DamageChat(OrvelObjectClass::OrvelObject& mob) override { mce_SayByRate(mob); }
    void mceb_KilledChat(OrvelObjectClass::OrvelObject& mob) override { mce_SayByRate(mob); }
    void mceb_HelpReqChat(OrvelObjectClass::OrvelObject& mob) override { mce_SayByRate(mob); }
    void mceb_HelpAckChat(OrvelObjectClass::OrvelObject& mob) override { mce_SayByRate(mob); }
    void mceb_DetectBattleChat(OrvelObjectClass::OrvelObject& mob) override { mce_SayByRate(mob); }

    int32_t mce_LineCount() const { return lineCount_; }
    int32_t mce_Rate() const { return row_.rate; }
    // A draw below 1000 at most the rate speaks: rate r speaks with chance
    // (r + 1) / 1000, so 0 still speaks once in 1000 and 999 always.
    static bool mce_Speaks(int32_t rate, uint32_t draw) { return int64_t(draw) <= rate; }

protected:
    // The rate's draw from the WELL generator, then a line.
    void mce_SayByRate(OrvelObjectClass::OrvelObject& mob);
    // One of the lines, drawn from the shuffled ring of the line count.
    void mce_Say(OrvelObjectClass::OrvelObject& mob);
    // The line in the normal chat to every player around.
    virtual void mce_Speak(OrvelObjectClass::OrvelObject& mob, const char* line, uint8_t length);

    MobChatRow row_;
    // The lines before the first that starts with '-'.
    int32_t lineCount_ = 0;
};

// Wander rows: the rate is the minimum interval, the second value the
// maximum; the spread is halved below 100 with the multiplier doubled, so
// one ring draw covers it in steps.
class MobChatElementWander : public MobChatElement {
public:
    explicit MobChatElementWander(const MobChatRow& row);
    uint32_t mceb_MobChatInterval() override;
    void mceb_WanderChat(OrvelObjectClass::OrvelObject& mob) override;

    int32_t mcew_ReducedRange() const { return reducedRange_; }
    int32_t mcew_Multiplier() const { return multiplier_; }

private:
    int32_t reducedRange_ = 0;
    int32_t multiplier_ = 1;
};

class MobChatManager {
public:
    // The world's file, else the shared one; neither, a monster without its
    // data entry or a monster with two rows in one table stops the server.
    void mcm_Load(const char* worldName);
    // The same from a read document (tests): the rows of every monster of
    // the monster table.
    void mcm_Build(const OrvelScript& doc);
    void mcm_Clear();

    // The mob says a line of that moment (its id taken from its data entry);
    // an id at or above the count says nothing.
    void mcm_WanderChat(OrvelObjectClass::OrvelObject& mob) { Say(kWander, mob); }
    void mcm_AttackChat(OrvelObjectClass::OrvelObject& mob) { Say(kAttack, mob); }
    void mcm_DamageChat(OrvelObjectClass::OrvelObject& mob) { Say(kDamage, mob); }
    void mcm_KilledChat(OrvelObjectClass::OrvelObject& mob) { Say(kKilled, mob); }
    void mcm_HelpReqChat(OrvelObjectClass::OrvelObject& mob) { Say(kHelpReq, mob); }
    void mcm_HelpAckChat(OrvelObjectClass::OrvelObject& mob) { Say(kHelpAck, mob); }
    void mcm_DetectBattleChat(OrvelObjectClass::OrvelObject& mob) { Say(kDetectBattle, mob); }
    // The wander interval in seconds of a monster id; 1,000,000,000 without
    // wander lines or for an id at or above the count.
    uint32_t mcm_MobChatInterval(uint16_t mobID);

    int32_t mcm_Count() const { return count_; }
    // The element of a moment and id (the default one for an id at or above
    // the count).
    MobChatElementBase& mcm_Element(Moment moment, uint16_t mobID);

private:
    void Say(Moment moment, OrvelObjectClass::OrvelObject& mob);

    int32_t count_ = 0;
    MobChatElementBase default_;
    std::vector<MobChatElementBase*> moments_[kMomentCount];
    std::vector<std::unique_ptr<MobChatElementBase>> owned_;
};

extern MobChatManager g_MobChatManager;

} // namespace MobChat

#pragma once
// Named text logs: one file per log name, date and hour, each line prefixed
// with the time. Lines are built part by part with <<.
#include <cstdio>

class TextLog {
public:
    struct EndLine {};
    static constexpr EndLine endl{};

    // enabled == false: the log only leaves its name in "Dbg.txt".
    TextLog(const char* name, bool enabled);

    TextLog& operator<<(const char* text);
    TextLog& operator<<(int value);
    TextLog& operator<<(EndLine);

    const char* tl_MakeFileName();
    FILE* tl_Open();

    bool enabled() const { return enabled_ != 0; }
    void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }
    const char* name() const { return name_; }

    // While a hold lives, the lines go to the file opened for the first of
    // them, each still with its time, and the file closes when the last hold
    // ends: one open for the lines of one traced hit instead of one a line.
    class Hold {
    public:
        explicit Hold(TextLog& log) : log_(log) { ++log_.held_; }
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        TextLog& log_;
    };

    // The process-wide switch for every text log.
    static void SetAllEnabled(bool on);
    static bool AllEnabled();

private:
    bool Active() const;
    bool EnsureOpen();

    char name_[256] = {};
    FILE* file_ = nullptr;
    char date_[64] = {};
    char time_[64] = {};
    char fileName_[sizeof name_ + sizeof date_ + 16] = {};
    unsigned char enabled_ = 0;
    int held_ = 0;
    bool lineStart_ = true;
    void tl_Close();
};

// Every named log of the server. X(name, enabled)
#define ZONE_TEXT_LOGS(X)                                                                       \
    X(AmpersandCommandLog, true) X(SkillCoolTimeLog, true) X(MoverErrorLog, true)               \
    X(KQEntryCheckLog, true) X(NPCDeadLog, true) X(MobHatcheryLog, true) X(TooLongPacket, true) \
    X(ExceptionLog, true) X(KQRankingLog, true) X(DeadHandleLog, true) X(ScinarioCodeLog, true) \
    X(ItemMSLog, true) X(BroadCastLog, true) X(InvalidProtocolLog, true) X(CoordRepairLog, true) \
    X(KymLocateLog, true) X(ReinforceMoveLog, true) X(BalanceLog, true) X(KQLog, true)          \
    X(ChargedItemLog, true) X(KQLogoutLog, true) X(MoreDisconnectLog, true)                     \
    X(InnerMiniHouseLog, true) X(SocketMultiplicateLog, true) X(LockIndexLog, true)             \
    X(GuildTournamentLog, true) X(OrvelObjectHandleLog, true) X(NormalLogOutLog, true)          \
    X(InvalidSessionCutLog, true) X(DebugLog, true)                                             \
    X(SkillDamageLog, false) X(ItemDropFromMobLog, false) X(MobAggroLog, false)                 \
    X(SkillLog, false) X(PacketLog, false) X(ZoneRingLinkLog, false) X(MobRegenLog, false)      \
    X(LoginLinkLog, false) X(ServiceLog, false) X(DisconnectLog, false) X(DisconnectLog2, false) \
    X(WMSPacketLog, false) X(LinkLog, false) X(Abstate2WMS, false) X(TinmarshLog, false)        \
    X(MapRelink, false) X(PassiveLog, false) X(FuncInitLog, false) X(TreasureBoxLog, false)     \
    X(QuillScript, false) X(GuildwarLog, false) X(GuildwarLog2, false) X(GuildwarLog3, false)   \
    X(CharClassBugLog, false) X(ChargedItemVanishLog, false) X(HorseLog, false)                 \
    X(HPLog, false) X(AttackFailLog, false) X(ScriptChase, false) X(SkillCastNotFinish, false)  \
    X(OpToolSockLog, false) X(PartyErrorLog, false) X(KQRewardLog, false)                      \
    X(DeadCheckLog, false) X(DropItemLog, false) X(BriefChangeInBoothLog, false)                \
    X(AbStatKeepTimeLog, false) X(KQEntryLog, false) X(KQTournamentLog, false)                  \
    X(PlayerRegNumLog, false) X(HPCharge, false) X(AttackImmortal, false)                       \
    X(PartyInformLog, false) X(WMHRepairLog, false) X(ItemRelocLog, false)                      \
    X(MobItemDropLog, false) X(GuildWarRefreshLog, false) X(PacketLengthOverLog, false)         \
    X(HolyPromiseLog, false) X(QuestLog, false)

namespace Logs {
#define ZONE_DECLARE_TEXT_LOG(name, on) extern TextLog name;
ZONE_TEXT_LOGS(ZONE_DECLARE_TEXT_LOG)
#undef ZONE_DECLARE_TEXT_LOG
// Set up at their first use.
TextLog& RegistNumberLog();
TextLog& InvalidRegistLog();
TextLog& DamageLog();
} // namespace Logs

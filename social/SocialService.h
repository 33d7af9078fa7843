#pragma once
// What the lower subsystems call in the party, guild and wedding subsystem.
// Header only: the neutral bodies answer until that subsystem installs its own.
class SocialService {
public:
    virtual ~SocialService() = default;
    // Once per world-time minute, in this order.
    virtual void wms_GuildTournamentCheck() {}
    virtual void wms_GuildWarStatusRequest() {}
    virtual void wh_Routine() {}
    // Once per round: the guild storage manager's walk with
    // GuildStorage::GuildStorageElement::gse_ReleaseIfUnused.
    virtual void gse_ReleaseUnusedStorages() {}

    static SocialService& Get() { return *Slot(); }
    static void Install(SocialService* s) { Slot() = s ? s : &Neutral(); }

private:
    static SocialService& Neutral() {
        static SocialService neutral;
        return neutral;
    }
    static SocialService*& Slot() {
        static SocialService* current = &Neutral();
        return current;
    }
};

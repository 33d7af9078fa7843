#pragma once
// What the lower subsystems call in the player subsystem. Header only: the
// neutral bodies answer until the player subsystem installs its own service.
class PlayerService {
public:
    virtual ~PlayerService() = default;
    // WorldEventList::wel_Routine: the timed world events, once per main-loop round.
    virtual void wel_Routine() {}

    static PlayerService& Get() { return *Slot(); }
    // Null restores the neutral service.
    static void Install(PlayerService* s) { Slot() = s ? s : &Neutral(); }

private:
    static PlayerService& Neutral() {
        static PlayerService neutral;
        return neutral;
    }
    static PlayerService*& Slot() {
        static PlayerService* current = &Neutral();
        return current;
    }
};

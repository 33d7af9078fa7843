#pragma once
// What the lower subsystems call in the combat and skill subsystem. Header
// only: the neutral bodies answer until that subsystem installs its own service.
class CombatService {
public:
    virtual ~CombatService() = default;
    // SkillEffectApply::SkillBlastEffectContainer::sbec_Routine: the pending
    // skill blasts whose time has come, once per main-loop round.
    virtual void sbec_Routine() {}

    static CombatService& Get() { return *Slot(); }
    static void Install(CombatService* s) { Slot() = s ? s : &Neutral(); }

private:
    static CombatService& Neutral() {
        static CombatService neutral;
        return neutral;
    }
    static CombatService*& Slot() {
        static CombatService* current = &Neutral();
        return current;
    }
};

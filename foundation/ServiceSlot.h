#pragma once
// The one global pointer through which lower subsystems reach a later one's
// service: it starts at the neutral instance (default-constructed S) and the
// later subsystem installs its own at start.
template <class S>
class ServiceSlot {
public:
    static S& Get() { return *Pointer(); }
    // Null restores the neutral instance.
    static void Install(S* s) { Pointer() = s ? s : &Neutral(); }
    static bool Installed() { return Pointer() != &Neutral(); }

private:
    static S& Neutral() {
        static S neutral;
        return neutral;
    }
    static S*& Pointer() {
        static S* current = &Neutral();
        return current;
    }
};

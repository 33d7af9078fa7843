#pragma once
// neutral-owner: mob
// What a map asks of the monster subsystem while it loads. Header-only:
// neutral until the subsystem installs its own service at start.
namespace mob {

class HatcheryService {
public:
    virtual ~HatcheryService() = default;
    // Loads the map's monster regeneration (MobHatchery::mh_Load).
    virtual void mh_Load(const char* worldFolder, const char* mapName) { (void)worldFolder, (void)mapName; }
};

inline HatcheryService& NeutralHatchery() {
    static HatcheryService neutral;
    return neutral;
}
inline HatcheryService*& HatcheryPointer() {
    static HatcheryService* current = &NeutralHatchery();
    return current;
}
inline HatcheryService& hatchery() { return *HatcheryPointer(); }
inline void InstallHatchery(HatcheryService* s) { HatcheryPointer() = s ? s : &NeutralHatchery(); }

} // namespace mob

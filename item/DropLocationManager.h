#pragma once
// Where dropped items land: 32 rings of candidate offsets around the drop
// point, built at start. Until item drops are built, loading only marks the
// rings as built.
class DropLocationManager {
public:
    static constexpr int kRings = 32;
    void dlm_Load() { built_ = true; }
    bool dlm_IsBuilt() const { return built_; }

private:
    bool built_ = false;
};

extern DropLocationManager g_DropLocationManager;

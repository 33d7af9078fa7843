#pragma once
// The load driver's crowd: N generated characters of the local world logged
// in over loopback and played (see Crowd.cpp).
#include <filesystem>
#include <string>

namespace loaddriver {

struct CrowdOptions {
    std::filesystem::path build;
    int players = 1500;          // 1 to 3,000
    int seconds = 30;            // of play measured, 1 to 600
    int warmup = 10;             // seconds of play before the measure
    int portBase = 0;
    std::string area = "WideField01:400,400,15600,15600";
    int skillEvery = 10;         // one decision in this many casts a skill
};

int RunCrowd(const CrowdOptions& o);

} // namespace loaddriver

#pragma once
// Remembers why maps last had to rebuild their coordinate lists, for the
// operator's look at a troubled zone.
#include <cstdint>

class MapRearrangeObserver {
public:
    static void mro_Set(const char* name) {
        last_ = name;
        ++count_;
    }
    static const char* mro_Last() { return last_; }
    static uint32_t mro_Count() { return count_; }

private:
    static inline const char* last_ = "";
    static inline uint32_t count_ = 0;
};

#pragma once
// The dispatch table of one session class: 1024 rows by command, each of 64
// handlers by department. Rows start out pointing at one shared default row
// of dummy handlers and get their own row at the command's first store, so a
// lookup is two indexed loads and an unregistered pair always lands on the
// dummy. Filled once at start, read-only afterwards (main thread).
#include <cstdint>
#include <cstring>

#include "foundation/AssertClass.h"
#include "server/ProtocolCommand.h"

template <class T>
class PROTOCOLFUNCTIONTEMPLETE {
public:
    static constexpr uint32_t kCommands = 1024;
    static constexpr uint32_t kDepartments = 64;

    explicit PROTOCOLFUNCTIONTEMPLETE(T dummy) : dummy_(dummy) {
        for (T& h : defaultRow_) h = dummy_;
        for (T*& r : rows_) r = defaultRow_;
    }
    ~PROTOCOLFUNCTIONTEMPLETE() { pft_Clear(); }
    PROTOCOLFUNCTIONTEMPLETE(const PROTOCOLFUNCTIONTEMPLETE&) = delete;
    PROTOCOLFUNCTIONTEMPLETE& operator=(const PROTOCOLFUNCTIONTEMPLETE&) = delete;

    // A pair stored twice is a programming error: the start stops.
    void pft_Store(uint32_t department, uint32_t command, T handler) {
        if (department >= kDepartments || command >= kCommands || handler == nullptr) {
            g_Assert.ac_AssertFail("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store : Invalid protocol set",
                                   int(department), int(command));
            g_Assert.ac_AssertExit("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store");
        }
        T*& row = rows_[command];
        if (row == defaultRow_) {
            row = new T[kDepartments];
            for (uint32_t d = 0; d < kDepartments; ++d) row[d] = dummy_;
        }
        if (row[department] != dummy_) {
            g_Assert.ac_AssertFail("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store : Duplicate protocol set",
                                   int(department), int(command));
            g_Assert.ac_AssertExit("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store");
        }
        row[department] = handler;
        ++count_;
    }

    void pft_Store(ProtocolCommand word, T handler) { pft_Store(word.department, word.command, handler); }

    T pft_Lookup(uint16_t word) const { return rows_[word & 0x3ff][word >> 10]; }

    // False for no packet, for a command without a row of its own and for a
    // pair that still holds the dummy.
    bool pft_IsRegistered(const void* packet) const {
        if (packet == nullptr) return false;
        uint16_t word;
        std::memcpy(&word, packet, sizeof word);
        return pft_IsRegistered(word);
    }
    bool pft_IsRegistered(uint16_t word) const {
        const T* row = rows_[word & 0x3ff];
        return row != defaultRow_ && row[word >> 10] != dummy_;
    }

    T pft_Dummy() const { return dummy_; }
    // Number of pairs stored, and of those in one department.
    uint32_t pft_Count() const { return count_; }
    uint32_t pft_CountDepartment(uint32_t department) const {
        uint32_t n = 0;
        if (department >= kDepartments) return 0;
        for (const T* row : rows_)
            if (row != defaultRow_ && row[department] != dummy_) ++n;
        return n;
    }
    // Rows of their own (commands with at least one handler).
    uint32_t pft_RowCount() const {
        uint32_t n = 0;
        for (const T* row : rows_)
            if (row != defaultRow_) ++n;
        return n;
    }
    const T* pft_Row(uint32_t command) const { return rows_[command & 0x3ff]; }
    const T* pft_DefaultRow() const { return defaultRow_; }

    // Back to the empty table (process end, and tests that fill again).
    void pft_Clear() {
        for (T*& r : rows_) {
            if (r != defaultRow_) delete[] r;
            r = defaultRow_;
        }
        count_ = 0;
    }

private:
    T* rows_[kCommands];
    T defaultRow_[kDepartments];
    T dummy_;
    uint32_t count_ = 0;
};

#pragma once
// The frame every peer speaks: [n] then n bytes for n of 1..255, or [0][n as
// 16 bits] then n bytes; the n bytes are the 16-bit command word and the
// body. CPacket is a session's receive buffer: worker threads append at the
// fill count, the main thread parses frames in place at the read position.
#include <atomic>
#include <cstdint>

// department << 10 | command
constexpr uint16_t MakeCommandWord(uint32_t department, uint32_t command) {
    return uint16_t(((department & 0x3f) << 10) | (command & 0x3ff));
}
constexpr uint32_t CommandDepartment(uint16_t word) { return word >> 10; }
constexpr uint32_t CommandNumber(uint16_t word) { return word & 0x3ff; }

// Department numbers used in packet names.
enum PacketDepartment : uint32_t {
    DEPT_GAMELOG = 1, DEPT_MISC = 2, DEPT_USER = 3, DEPT_CHAR = 4, DEPT_MAP = 6, DEPT_BRIEFINFO = 7,
    DEPT_ACT = 8, DEPT_BAT = 9, DEPT_OPTOOL = 10, DEPT_ITEM = 12, DEPT_ITEMDB = 13, DEPT_PARTY = 14,
    DEPT_MENU = 15, DEPT_CHARSAVE = 16, DEPT_QUEST = 17, DEPT_SKILL = 18, DEPT_TRADE = 19,
    DEPT_SOULSTONE = 20, DEPT_FRIEND = 21, DEPT_KQ = 22, DEPT_WT = 23, DEPT_CT = 24, DEPT_ANNOUNCE = 25,
    DEPT_BOOTH = 26, DEPT_SCENARIO = 27, DEPT_GUILD = 29, DEPT_ZONE = 31, DEPT_MINIHOUSE = 35,
    DEPT_CHARGED = 36, DEPT_HOLY_PROMISE = 37, DEPT_GUILD_ACADEMY = 38, DEPT_INSTANCE_DUNGEON = 41,
    DEPT_DICE_TAISAI = 43, DEPT_RAID = 44, DEPT_USER_CONNECTION = 45, DEPT_GAMBLE = 47, DEPT_COLLECT = 49,
    DEPT_MOVER = 51, DEPT_EVENT = 52, DEPT_PET = 53,
};

// A received packet as handed to a handler: the command word, then the body.
using NETCOMMAND = char;

class CPacket {
public:
    static constexpr int32_t kCapacity = 8192;
    enum CheckResult { kMore = 0, kComplete = 1, kBad = 2 };

    CPacket();
    // Without its buffer until the first cp_Reset (a session's, at its first
    // connection): a pool of idle sessions touches no buffer memory. Until
    // then it holds nothing and has no room.
    enum DeferredTag { kDeferred };
    explicit CPacket(DeferredTag) : capacity_(0) {}
    ~CPacket();
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    // 0 nothing to read yet, 1 short-form header available, 2 long-form.
    int cp_HasHeader() const;
    // kMore, kComplete or kBad (length below a command word or above the buffer).
    int cp_Check() const;
    // The frame's total length (header included); status -1 when the header
    // has not arrived.
    int32_t cp_FrameLength(int* status) const;
    // n: the command word and the body.
    int32_t cp_DataLength() const;
    char* cp_Command() const;
    char* cp_Body() const;
    // cp_Check's answer; the outs are filled only for a complete frame.
    int cp_Get(uint16_t* command, char** body, int32_t* n) const;
    void cp_Consume();
    // Only a full buffer is compacted (no read is outstanding then): moves
    // the unparsed tail to the start. 1 when it moved anything.
    int cp_Compact();
    void cp_Reset();
    uint16_t cp_CommandWord() const;

    // Receive side. The thread that handled a read publishes the bytes it
    // wrote with cp_AddFill (release); the main thread reads the fill count
    // (acquire) before it reads those bytes.
    char* Start() const { return start_; }
    int32_t Capacity() const { return capacity_; }
    int32_t Fill() const { return fill_.load(std::memory_order_acquire); }
    int32_t FreeSpace() const { return capacity_ - Fill(); }
    char* WriteArea() const { return start_ + Fill(); }
    // Answers the fill this call made (the buffer is full when it equals the
    // capacity, whatever a compaction did since).
    int32_t cp_AddFill(int32_t bytes) {
        int32_t filled = fill_.fetch_add(bytes, std::memory_order_release) + bytes;
        if (arrival_ != nullptr) arrival_->store(true, std::memory_order_release);
        return filled;
    }
    // A flag raised after every cp_AddFill and cp_Reset (the owning session's
    // "input arrived"), so the parser can pass over a buffer that got nothing.
    void cp_SetArrivalFlag(std::atomic<bool>* flag) { arrival_ = flag; }
    char* ReadPosition() const { return read_; }
    int32_t Available() const;

private:
    char* start_ = nullptr;
    int32_t capacity_ = kCapacity;
    char* read_ = nullptr;
    std::atomic<int32_t> fill_{0};
    std::atomic<bool>* arrival_ = nullptr;
};

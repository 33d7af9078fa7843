#pragma once
// Log lines that a client or a peer can cause at will are budgeted per
// source, so one connection cannot fill the disk: the first few lines of
// each minute are written, the rest only counted, and the count goes out
// with the next line written (or when the source is cut or released).
#include <cstdint>

class LineBudget {
public:
    static constexpr uint32_t kLinesPerWindow = 8;
    static constexpr uint32_t kWindowMs = 60000;

    // True when one more line may be written at now. *held (when not null)
    // gets the lines held back before this one, which the caller reports;
    // the count is then cleared.
    bool lb_Take(uint32_t now, uint32_t* held);
    // Lines held back and not yet reported; reading clears them.
    uint32_t lb_TakeHeld();
    void lb_Reset() { *this = LineBudget(); }

private:
    uint32_t windowStart_ = 0;
    uint32_t written_ = 0;
    uint32_t held_ = 0;
    bool started_ = false;
};

// The budget of the source whose packet the main thread handles: the
// parsers of client and peer sessions open a scope around each packet.
class PacketLineScope {
public:
    explicit PacketLineScope(LineBudget& budget);
    ~PacketLineScope();
    PacketLineScope(const PacketLineScope&) = delete;
    PacketLineScope& operator=(const PacketLineScope&) = delete;

private:
    LineBudget* previous_;
};

// Asked before a failure-log line about a received packet (short packets,
// commands without a handler): true when it may be written. Outside a
// scope always true. A count held back earlier goes to the failure log
// first.
bool PacketLineAllowed();

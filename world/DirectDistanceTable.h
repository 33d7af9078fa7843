#pragma once
// Directions of offsets, looked up instead of computed: one table for every
// (dx, dy) in -1024..1024, built once at start, and the unit step of each of
// the 180 directions; lengths are the truncated root of the same offsets. Directions are two-degree units, 0
// along +y, 45 along +x, 90 along -y, 135 along -x.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

struct DirectDistancePoint {
    int32_t x = 0;
    int32_t y = 0;
};

class DirectDistanceTable {
public:
    static constexpr int32_t kReach = 1024;
    static constexpr int32_t kSide = 2 * kReach + 1; // 2049
    static constexpr int kDirections = 180;

    DirectDistanceTable() = default;
    DirectDistanceTable(const DirectDistanceTable&) = delete;
    DirectDistanceTable& operator=(const DirectDistanceTable&) = delete;
    ~DirectDistanceTable() {
        // A fill that stops the process ends it from its own thread.
        if (filler_.joinable() && filler_.get_id() == std::this_thread::get_id())
            filler_.detach();
        ddt_AwaitFill();
    }

    // Fills the table; a direction it cannot place stops the server.
    void ddt_Initialize();
    // The same on a thread of its own. A reader that comes before the fill
    // ends waits for it (only the thread that started the fill may read
    // before ddt_AwaitFill returned).
    void ddt_FillBeside();
    void ddt_AwaitFill() {
        if (filler_.joinable())
            filler_.join();
        filling_ = false;
    }
    bool ddt_IsReady() const { return Ready() != nullptr; }

    // Length of (dx, dy): longer offsets are halved until they fit, and the
    // length scaled back, at the cost of precision.
    uint32_t ddt_Distance(int32_t dx, int32_t dy) const;
    uint8_t ddt_Direction(int32_t dx, int32_t dy) const;
    // |b - a| folded into 0..90; sign: +1 when b lies clockwise of a
    // (toward larger directions), else -1.
    static int ddt_OrvelRadianDiff(int a, int b, int* sign);
    // The 1024-long step of a direction (0..179).
    DirectDistancePoint ddt_UnitStep(int direction) const {
        Ready();
        return steps_[direction];
    }
    // Moves the point distance units along direction d (any d, wrapped).
    DirectDistancePoint& ddt_Advance(int d, int32_t distance, DirectDistancePoint& point) const;

private:
    // The filled cells; waits for a fill under way.
    const uint8_t* Ready() const {
        const uint8_t* cells = ready_.load(std::memory_order_acquire);
        if (cells != nullptr || !filling_)
            return cells;
        const_cast<DirectDistanceTable*>(this)->ddt_AwaitFill();
        return ready_.load(std::memory_order_acquire);
    }
    static size_t Cell(int32_t dx, int32_t dy) { return size_t(dx + kReach) * kSide + size_t(dy + kReach); }
    static void Fit(int32_t& dx, int32_t& dy, uint32_t* factor);
    static void Place(int32_t dx, int32_t dy, double a, uint8_t* directions, void* bestCells);
    static void PlaceColumn(int32_t x, uint8_t* directions, void* bestCells);

    // The cells' directions, in a block of huge pages where the kernel
    // gives them (4 MiB filled at once).
    struct LargeFree {
        void operator()(uint8_t* block) const;
    };
    std::unique_ptr<uint8_t[], LargeFree> direction_;
    DirectDistancePoint steps_[kDirections];
    // Set once every cell and step is written.
    std::atomic<const uint8_t*> ready_{nullptr};
    bool filling_ = false;
    std::thread filler_;
};

extern DirectDistanceTable g_DirectDistanceTable;

// Rotates the point by direction r (negative r wraps): x' = (x cos - y sin)
// / 1024, y' = (y cos + x sin) / 1024, truncated.
void RotateByOrvelRadian(DirectDistancePoint& point, int r);

/*
 * Runs the worker threads that take completions from the port and pass them to the handlers of
 * their contexts. Start makes the port if needed, ends earlier workers, then starts one thread per
 * Worker record. Each thread loops in Run until its state leaves kRunning or the port closes. The
 * atomic state of a worker is the shared hand-over: Run moves it from kStarting to kRunning and at
 * last to kEnded, StopWorkers sets kStopping and, after the join, kClosed.
 */
#include "server/IOCPWorkerPool.h"

#include <chrono>
#include <vector>

#include "foundation/DebugMessage.h"
#include "platform/Process.h"

IOCPWorkerPool::IOCPWorkerPool() { quit_.kind = IOContext::kQuit; }

IOCPWorkerPool::~IOCPWorkerPool() { Stop(); }

// Workers only move bytes (the main thread parses), so a few suffice; more
// would only wake more threads for the same events.
int IOCPWorkerPool::DefaultWorkerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0)
        cores = 1;
    unsigned most = unsigned(platform::SettingNumber("ZONE_NET_WORKERS", long(kMaxDefaultWorkers)));
    // A negative setting turns into a huge unsigned number and so also falls back to the default.
    // With 8 cores, a setting of 4 gives 4 workers, and 0 or 65 gives 2.
    if (most < 1 || most > 64)
        most = kMaxDefaultWorkers;
    return int(cores < most ? cores : most);
}

platform::CompletionPort::Readiness IOCPWorkerPool::ReadinessSetting() {
    return platform::Setting("ZONE_NET_GATHER", "main") == "workers" ? platform::CompletionPort::kWorkers
                                                                       : platform::CompletionPort::kGathered;
}

uint32_t IOCPWorkerPool::WorkerStateOf(int index) const {
    if (index < 0 || index >= count_ || !workers_)
        return kClosed;
    return workers_[index].state.load(std::memory_order_acquire);
}

bool IOCPWorkerPool::CreatePort(int lanes) {
    // An open port is kept with the lanes it has, so a Register before Start fixes it at one lane.
    if (port_.IsOpen())
        return true;
    platform::CompletionPort::Receives asked = platform::CompletionPort::ReceivesSetting();
    if (!port_.Create(lanes, asked))
        return false;
    if (asked == platform::CompletionPort::kBatched && port_.ReceiveForm() != asked)
        DebugMessage("<IOCP> io_uring refused: one receive call per socket event (epoll only)");
    return true;
}

int IOCPWorkerPool::Start(int count, bool wait) {
    if (!CreatePort(count > 0 ? count : 1))
        return 0;
    long gather = platform::SettingNumber("ZONE_NET_GATHER_US", long(kGatherMicros));
    port_.SetGatherMicros(gather < 0 || gather > 10000 ? kGatherMicros : uint32_t(gather));
    // The old workers must be gone before workers_ is replaced, as their threads hold pointers
    // into that array.
    StopWorkers();
    if (count <= 0)
        return 0;
    // Every lane needs a worker (the port keeps the lanes it was made with).
    if (count < port_.Lanes())
        count = port_.Lanes();
    workers_ = std::make_unique<Worker[]>(size_t(count));
    count_ = count;
    running_.store(true, std::memory_order_release);
    for (int i = 0; i < count; ++i) {
        Worker& w = workers_[i];
        w.index = uint32_t(i);
        w.pool = this;
        w.state.store(kStarting, std::memory_order_release);
        // Workers beyond the lane count share lanes in turn: 5 workers on 2 lanes get 0, 1, 0, 1,
        // 0.
        w.lane = i % port_.Lanes();
        // The thread starts last, since Run reads pool, lane and state from the record at once.
        w.thread = std::thread(&IOCPWorkerPool::Run, &w);
    }
    if (wait) {
        std::unique_lock<std::mutex> hold(startLock_);
        // Waits for each worker to leave kStarting, not to be in kRunning, so one that has already
        // ended does not block the start.
        startedCv_.wait(hold, [&] {
            for (int i = 0; i < count; ++i)
                if (workers_[i].state.load(std::memory_order_acquire) == kStarting)
                    return false;
            return true;
        });
    }
    return count;
}

platform::ChannelRef IOCPWorkerPool::Register(int socket, uint32_t key, uint32_t generation) {
    if (!CreatePort(1))
        return {};
    return port_.Associate(socket, key, generation);
}

bool IOCPWorkerPool::Post(platform::ChannelRef channel, IOContext* context, uint32_t bytes) {
    return port_.Post(channel, context, bytes);
}

void IOCPWorkerPool::Run(Worker* w) {
    IOCPWorkerPool& pool = *w->pool;
    platform::NameThisThread("zone-net");
    DebugMessage("<IOCP WORKTHREAD #%d RUNNING>", int(w->index));
    uint32_t expected = kStarting;
    {
        // The state changes under startLock_, so the change and its notify cannot slip in between
        // the starter's check and its sleep, which would leave Start waiting.
        std::lock_guard<std::mutex> hold(pool.startLock_);
        w->state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel);
    }
    pool.startedCv_.notify_all();
    while (w->state.load(std::memory_order_acquire) == kRunning) {
        platform::CompletionEvent ev;
        platform::CompletionPort::WaitResult r = pool.port_.Wait(w->lane, ev, kWaitMs);
        if (r == platform::CompletionPort::kClosed)
            break;
        if (r != platform::CompletionPort::kEvent)
            continue;
        IOContext* context = static_cast<IOContext*>(ev.context);
        if (context != nullptr && context->kind == IOContext::kQuit) {
            pool.port_.Done(ev);
            // A quit left over from an earlier stop does not end a new worker.
            if (w->state.load(std::memory_order_acquire) != kRunning)
                break;
            continue;
        }
        Dispatch(ev);
        pool.port_.Done(ev);
    }
    w->state.store(kEnded, std::memory_order_release);
    DebugMessage("<IOCP WORKTHREAD #%d FREE>", int(w->index));
}

// Polls the states in passes until none is open: a running worker is marked and sent a quit in one
// pass, and joined in a later one once it shows kEnded.
void IOCPWorkerPool::StopWorkers() {
    if (!workers_)
        return;
    for (;;) {
        bool waiting = false;
        bool allClosed = true;
        std::vector<int> quitLanes;
        for (int i = 0; i < count_; ++i) {
            Worker& w = workers_[i];
            switch (w.state.load(std::memory_order_acquire)) {
            case kRunning:
                w.state.store(kStopping, std::memory_order_release);
                quitLanes.push_back(w.lane);
                allClosed = false;
                break;
            case kEnded:
                if (w.thread.joinable())
                    w.thread.join();
                // The next pass skips a kClosed worker, so it is joined once.
                w.state.store(kClosed, std::memory_order_release);
                break;
            // A starting worker is not marked yet; a later pass finds it running and stops it
            // then.
            case kStarting:
            case kStopping:
                waiting = true;
                allClosed = false;
                break;
            default:
                break;
            }
        }
        // One quit per worker asked to stop, on its lane, posted once all of
        // them are marked, so whichever worker takes a quit is one that
        // should end.
        for (int lane : quitLanes)
            port_.PostToLane(lane, &quit_, 0);
        if (allClosed)
            break;
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Freed only after the joins, because Run writes its last state into this array.
    workers_.reset();
    count_ = 0;
    running_.store(false, std::memory_order_release);
}

void IOCPWorkerPool::Stop() {
    // The workers end first, so none of them is still waiting on the port when it closes.
    StopWorkers();
    port_.Close();
}

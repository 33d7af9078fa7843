#pragma once
// neutral-owner: server
// The service wrapper. On Linux a service runs in the foreground under a
// supervisor: SIGTERM and SIGINT are its stop control, installing and removing
// write and delete a systemd unit file (platform/ServiceUnit.h).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

template <class T>
class Singleton {
public:
    static T& GetInstance() {
        static T* instance = [] {
            T* t = new T();
            t->Setup();
            return t;
        }();
        return *instance;
    }
};

class WinService : public Singleton<WinService> {
public:
    using StartCallback = bool (*)();
    using StopCallback = void (*)();

    enum State : uint32_t { kStopped = 1, kStartPending = 2, kStopPending = 3, kRunning = 4 };
    enum Control : uint32_t { kControlStop = 1, kControlInterrogate = 4, kControlShutdown = 5 };

    virtual void Setup();
    virtual ~WinService() = default;

    // Runs the service in the foreground until a stop control; false when the
    // stop signals cannot be listened for.
    bool ws_Run(const char* name, StartCallback start, StopCallback stop);
    bool ws_Install(const char* binaryPath, const char* displayName, const char* serviceName);
    bool ws_Remove(const char* serviceName);
    // True with the current state when the service is installed; otherwise
    // false with an error number in state.
    bool ws_QueryStatus(uint32_t* state, const char* machine, const char* serviceName);

    void ws_ServiceMain();
    void ws_ControlHandler(uint32_t code);

    uint32_t CurrentState() const { return status_.load(std::memory_order_acquire); }

private:
    void ws_OnStop();
    void Report(uint32_t state);

    StartCallback start_ = nullptr;
    StopCallback stop_ = nullptr;
    std::string name_;
    std::mutex lock_;
    std::condition_variable signalled_;
    bool eventValid_ = false;
    bool eventSet_ = false;
    uint32_t lastControl_ = 0;
    std::atomic<uint32_t> status_{kStopped};
};

// The message box: one line on standard output and in the debug message.
void ShowMessageBox(const char* caption, const char* text);

#pragma once
// A file written with plain system calls through a fixed buffer. Crash
// reports use it: inside a fatal-signal handler the heap may be broken, so
// nothing here allocates.
#include <cstddef>

namespace platform {

class RawFile {
public:
    RawFile() = default;
    ~RawFile() { Close(); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Creates the file, replacing one of the same name.
    bool Create(const char* path);
    bool IsOpen() const { return fd_ >= 0; }
    void Write(const char* data, size_t size);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Close();

private:
    void Flush();

    int fd_ = -1;
    size_t used_ = 0;
    char buffer_[4096];
};

} // namespace platform

/*
 * Collects output in a member buffer and sends it to the descriptor when the buffer is full or the
 * file closes. Print formats on the stack and hands the text to Write, which calls Flush as
 * needed.
 */
#include "platform/RawFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool RawFile::Create(const char* path) {
    Close();
    do {
        fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

void RawFile::Flush() {
    size_t done = 0;
    // write may take only a part: with 4096 bytes pending and 1000 taken, the next pass starts at
    // offset 1000.
    while (fd_ >= 0 && done < used_) {
        ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // Emptied even after a failed write, because the loop in Write needs free room to move on.
    used_ = 0;
}

void RawFile::Write(const char* data, size_t size) {
    if (fd_ < 0) return;
    while (size > 0) {
        if (used_ == sizeof buffer_) Flush();
        size_t part = sizeof buffer_ - used_;
        if (part > size) part = size;
        memcpy(buffer_ + used_, data, part);
        used_ += part;
        data += part;
        size -= part;
    }
}

void RawFile::Print(const char* format, ...) {
    if (fd_ < 0) return;
    char line[2048];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the full length: for 3000 characters, only the 2047 held in line are
    // written.
    Write(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

void RawFile::Close() {
    if (fd_ < 0) return;
    Flush();
    ::close(fd_);
    fd_ = -1;
}

} // namespace platform

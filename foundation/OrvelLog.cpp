#include "foundation/OrvelLog.h"

#include <cstdarg>
#include <cstring>

OrvelLog::OrvelLog(const char* name, int mode) : mode_(mode) {
    if (!name || !*name || strlen(name) >= 256) name = "OrvelLog";
    snprintf(name_, sizeof name_, "%s", name);
}

OrvelLog::~OrvelLog() {
    if (file_) fclose(file_);
}

bool OrvelLog::ol_Write(const char*, ...) {
    // TODO(orvel log)
    return true;
}

namespace Logs {
OrvelLog Socket_IOCP_Write("Socket_IOCP_Write", OrvelLog::kDaily);
OrvelLog ZoneLinktoError("ZoneLinktoError", OrvelLog::kHourly);
} // namespace Logs

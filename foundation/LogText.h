#pragma once
// Bytes that came from a client or a peer, made safe for a text log: a line
// they end early, a control byte or a stray byte never reaches the file.
#include <cstddef>
#include <string>
#include <string_view>

// Printable ASCII stays as it is (a name or key looks as the system wrote
// it); a backslash doubles and every other byte becomes \xHH.
std::string LogEscape(std::string_view bytes);
// A fixed-size name field: up to its first NUL, at most `size` bytes.
std::string LogEscapeField(const void* field, std::size_t size);

// A log file that cannot be opened (no descriptor left, no folder, no
// right): its line goes to standard error with the file's name and the cause,
// so the failure is seen rather than lost.
void ReportUnopenedLog(const char* path, const char* line);

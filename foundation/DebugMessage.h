#pragma once
// Debug-message files (".\DebugMessage\<name>_<date>.txt"), the start-up
// progress file "Message.txt", and time texts.
#include <cstdint>

void PrintDebugMessage(int enabled, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The number the next debug line gets (16 bits, wraps to 0); tests set it.
void SetDebugMessageCounter(uint16_t next);
void DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugMessageIf(int enabled, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends the text and a newline to "Message.txt".
void PrintMessageLine(const char* text);
// Empties "Message.txt" (the start thread does this first).
void ClearMessageFile();

// "YYYY-MM-DD hh:mm:ss " of local time (UTC when utc != 0).
const char* GetTimeString(int utc);
// "YYYY-MM-DD AM hhmmss", used in crash file names.
const char* GetTimeStringForFile(int utc);
// The system's text for an error number (errno when code is 0).
const char* FormatErrorText(int code, bool withLineEnd);

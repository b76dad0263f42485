#pragma once
// The debug log: every line format that the program writes to the debug view
// or the log file (app/LogFile.h). All formats live here so that each is
// written once.

#include "app/LogFile.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// The system's millisecond tick count (monotonic, 32 bits, printed signed).
int32_t systemTickMs();

// The line formats. "time" is systemTickMs(), "ticks" the controller's tickCount.
namespace LogLine {
std::string header(int32_t time, std::string_view revisionCaption); // then separator()
std::string separator();                                            // 60 '=' and LF
std::string languageNote(std::string_view xmlMessage);              // "NOTE: languages.xml: ..."
std::string configNote(std::string_view xmlMessage);                // "NOTE: config file: ..."
std::string portNote(std::string_view statusText);                  // port found / not found
std::string portOpened(int32_t time, int ticks, bool started);
std::string portClosed(int32_t time, int ticks);
std::string timeoutPre(int32_t time, int ticks, int state);
std::string timeoutRetry(int32_t time, int ticks, int state);
std::string timeoutReset(int32_t time, int ticks);
std::string timeout(int32_t time, int ticks, int state);
std::string received(int32_t time, int ticks, unsigned char byte, std::string_view answerSoFar);
// Bytes that arrived while the answer buffer was full (not stored in it):
// one line per buffer-full, so a unit that never ends its line cannot make
// the log grow by a whole buffer per byte.
std::string receivedNotStored(int32_t time, int ticks, std::string_view bytes);
// A line that answers a command the program has already given up on.
std::string staleAnswer(int32_t time, int ticks, std::string_view line);
// The identification's answer that has not the layout of a serial number.
std::string notSerialNumber(int32_t time, int ticks, std::string_view line);
std::string sent(int32_t time, int ticks, std::string_view sequence);
std::string sentWithoutConnection(int32_t time, int ticks);
std::string refused(int32_t time, int ticks, int state, int function);
// A write refused because a value does not fit its field: "%d[%d]: <message>".
std::string writeRefused(int32_t time, int ticks, std::string_view message);
// The changes before write-all and its verify: "%d[%d]: <message>".
std::string writeCheck(int32_t time, int ticks, std::string_view message);
std::string noDecoder(int32_t time, int ticks, int state, int pendingFunction);
std::string resetNotReady(int32_t time, int ticks, int state, int pendingFunction);
std::string batteryCounters(int readAllStep, int writeAllStepsLeft);
std::string manualLine(std::string_view text); // the text and LF (commands and answers)
std::string closedByUser();                    // ends in CR LF: CR CR LF on disk
// The automatic backup after read-all: "%d[-]: backup saved: <path>", or
// "%d[-]: backup failed: <path> (<reason>)".
std::string backupSaved(int32_t time, std::string_view path);
std::string backupFailed(int32_t time, std::string_view path, std::string_view reason);
} // namespace LogLine

/*
 * Builds each debug-log line as a finished string and writes nothing itself. A printf-style helper
 * puts the time and tick prefix into a 256-byte buffer. join then appends the caller's text and a
 * line end. systemTickMs gives the time field as a signed 32-bit value.
 */
#include "app/DebugLog.h"
#include "transport/platform/Clock.h"

#include <cstdarg>
#include <ctime>
#include <unistd.h>

// The cast to int32_t keeps the count as a signed 32-bit number, so a count past 2^31 ms prints as
// a negative time.
int32_t systemTickMs() {
    return static_cast<int32_t>(platform::TickCountMs());
}

namespace LogLine {
namespace {
// The format attribute lets GCC and Clang check each call's arguments against its format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf returns the length the whole text would need, not the length written; a negative
    // result is an encoding error and gives an empty line.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return {};
    // A result of 256 or more means the buffer cut the text to 255 characters plus the terminator,
    // so the length is capped; n = 300 keeps the first 255 characters and drops the rest.
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}
// head is taken by value so the formatted prefix moves in and is appended to in place; end is LF
// unless a caller passes another ending, as backupFailed does with ")\n".
std::string join(std::string head, std::string_view tail, std::string_view end = "\n") {
    head.append(tail);
    head.append(end);
    return head;
}
} // namespace

std::string header(int32_t time, std::string_view revisionCaption) {
    // "[-]" stands where the other lines carry the controller's tick count, which header does not
    // take.
    return join(format("%d[-]: Variant, Revision=", time), revisionCaption);
}
std::string separator() {
    return std::string(60, '=') + "\n";
}
std::string languageNote(std::string_view m) {
    return join("NOTE: languages.xml: ", m);
}
std::string configNote(std::string_view m) {
    return join("NOTE: config file: ", m);
}
std::string portNote(std::string_view t) {
    return join(std::string(), t);
}
std::string portOpened(int32_t time, int ticks, bool started) {
    // started prints as 1 or 0 in hex, e.g. time 5000, ticks 2, started gives "5000[2]: result=1
    // ===== PORT opened!".
    return format("%d[%d]: result=%x", time, ticks, started ? 1 : 0) + " ===== PORT opened!\n";
}
std::string portClosed(int32_t time, int ticks) {
    return format("%d[%d]:", time, ticks) + " ===== PORT closed!\n";
}
std::string timeoutPre(int32_t time, int ticks, int state) {
    return format("%d[%d]: state=%d", time, ticks, state) + " ===== TIMEOUT_PRE!\n";
}
std::string timeoutRetry(int32_t time, int ticks, int state) {
    return format("%d[%d]: state=%d", time, ticks, state) + " ===== TIMEOUT_RETRY!\n";
}
std::string timeoutReset(int32_t time, int ticks) {
    return format("%d[%d]:", time, ticks) + " ===== TIMEOUT_RESET!\n";
}
std::string timeout(int32_t time, int ticks, int state) {
    return format("%d[%d]: state=%d", time, ticks, state) + " ===== TIMEOUT!\n";
}
std::string received(int32_t time, int ticks, unsigned char byte, std::string_view answerSoFar) {
    // The byte prints as two hex digits before the answer so far: time 1000, ticks 3, byte 0x41,
    // answer "AB" gives "1000[3]<(0x41):AB" and LF.
    return join(format("%d[%d]<(0x%02x):", time, ticks, byte), answerSoFar);
}
std::string receivedNotStored(int32_t time, int ticks, std::string_view bytes) {
    // The prefix counts the bytes, e.g. five bytes give "+5 not stored", followed by the bytes
    // themselves.
    return join(format("%d[%d]<(+%d not stored):", time, ticks, static_cast<int>(bytes.size())), bytes);
}
std::string staleAnswer(int32_t time, int ticks, std::string_view line) {
    return join(format("%d[%d]<: late answer to an earlier command, dropped: ", time, ticks), line);
}
std::string notSerialNumber(int32_t time, int ticks, std::string_view line) {
    return join(format("%d[%d]<: not a serial number: ", time, ticks), line);
}
std::string sent(int32_t time, int ticks, std::string_view sequence) {
    return join(format("%d[%d]>: ", time, ticks), sequence);
}
std::string sentWithoutConnection(int32_t time, int ticks) {
    return format("%d[%d]>: NIX!\n", time, ticks);
}
std::string refused(int32_t time, int ticks, int state, int function) {
    return format("%d[%d]>: state=%d, function=%d\n", time, ticks, state, function);
}
std::string writeRefused(int32_t time, int ticks, std::string_view message) {
    return join(format("%d[%d]: ", time, ticks), message);
}
std::string writeCheck(int32_t time, int ticks, std::string_view message) {
    return join(format("%d[%d]: ", time, ticks), message);
}
std::string noDecoder(int32_t time, int ticks, int state, int pendingFunction) {
    return format("%d[%d]<: state=%d, Status=%d\n", time, ticks, state, pendingFunction);
}
std::string resetNotReady(int32_t time, int ticks, int state, int pendingFunction) {
    return format("%d[%d]<: State=%d, Status=%d\n", time, ticks, state, pendingFunction);
}
std::string batteryCounters(int readAllStep, int writeAllStepsLeft) {
    return format(" [fnr:%d,wnr:%d]\n", readAllStep, writeAllStepsLeft);
}
std::string manualLine(std::string_view text) {
    return join(std::string(), text);
}
std::string closedByUser() {
    return "closed by user (ButtonCloseClick)!\r\n";
}
std::string backupSaved(int32_t time, std::string_view path) {
    return join(format("%d[-]: backup saved: ", time), path);
}
std::string backupFailed(int32_t time, std::string_view path, std::string_view reason) {
    // Built in three steps because it ends with the reason inside brackets: time 42, path "a.xml",
    // reason "disk full" gives "42[-]: backup failed: a.xml (disk full)" and LF.
    std::string text = format("%d[-]: backup failed: ", time);
    text.append(path);
    text.append(" (");
    return join(std::move(text), reason, ")\n");
}
} // namespace LogLine

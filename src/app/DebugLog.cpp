#include "app/DebugLog.h"
#include "transport/platform/Clock.h"

#include <cstdarg>
#include <ctime>
#include <unistd.h>

int32_t systemTickMs() {
    return static_cast<int32_t>(platform::TickCountMs());
}

std::string logFileName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[128];
    const size_t n = std::strftime(name, sizeof name, "logfile_%Y-%m-%d_%H-%M-%S.txt", &local);
    return std::string(name, n);
}

std::string uniqueLogFilePath(const std::string& folder, std::time_t when) {
    const std::string name = logFileName(when);
    const std::string stem = folder + "/" + name.substr(0, name.size() - 4);
    std::string path = stem + ".txt";
    for (int n = 2; ::access(path.c_str(), F_OK) == 0 && n < 1000; ++n)
        path = stem + "_" + std::to_string(n) + ".txt";
    return path;
}

bool TLogFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_)
        path_ = path;
    return file_ != nullptr;
}

void TLogFile::write(std::string_view text) {
    if (!file_)
        return;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            std::fwrite(text.data() + start, 1, i - start, file_);
            std::fwrite("\r\n", 1, 2, file_);
            start = i + 1;
        }
    }
    std::fwrite(text.data() + start, 1, text.size() - start, file_);
}

void TLogFile::flush() {
    if (file_)
        std::fflush(file_);
}

void TLogFile::close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_.clear();
}

namespace LogLine {
namespace {
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return {};
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}
std::string join(std::string head, std::string_view tail, std::string_view end = "\n") {
    head.append(tail);
    head.append(end);
    return head;
}
} // namespace

std::string header(int32_t time, std::string_view revisionCaption) {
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
    return join(format("%d[%d]<(0x%02x):", time, ticks, byte), answerSoFar);
}
std::string receivedNotStored(int32_t time, int ticks, std::string_view bytes) {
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
std::string batteryCounters(int fnr, int wnr) {
    return format(" [fnr:%d,wnr:%d]\n", fnr, wnr);
}
std::string manualLine(std::string_view text) {
    return join(std::string(), text);
}
std::string closedByUser() {
    return "closed by user (ButtonCloseClick)!\r\n";
}
} // namespace LogLine

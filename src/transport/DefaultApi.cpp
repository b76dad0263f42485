#include "transport/DefaultApi.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

IMainPrgApi::~IMainPrgApi() = default;

namespace {

// Formats like printf; the result is cut to CDefaultApi::kMaxFormatted characters.
std::string Format(const char* format, va_list args) {
    char buffer[CDefaultApi::kMaxFormatted + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return {};
    std::size_t len = static_cast<std::size_t>(n) < CDefaultApi::kMaxFormatted ? static_cast<std::size_t>(n)
                                                                               : CDefaultApi::kMaxFormatted;
    return std::string(buffer, len);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

CDefaultApi::~CDefaultApi() {
    // The object ends: the lock is taken and never given back.
    Acquire();
}

void CDefaultApi::AcquireContended() {
    for (unsigned tries = 1;; ++tries) {
        // Wait for the word to read free before trying to change it again, so
        // the waiter does not take the cache line from the holder on every try.
        if (lock.load(std::memory_order_relaxed) == 0) {
            std::int32_t expected = 0;
            if (lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        // Critical sections last nanoseconds, so spinning is right; but when
        // the holder has lost its processor (page fault in the queue's growth,
        // more runnable threads than cores) spinning on only keeps it from
        // running. After a short spin, give the processor up between tries.
        if (tries % 64 == 0)
            std::this_thread::yield();
        else
            CpuRelax();
    }
}

void CDefaultApi::AppendLine(line_store_t& store, const char* format, va_list args) {
    if (format != nullptr) {
        // Formatted before the lock is taken: the lock guards only the store.
        std::string text = Format(format, args);
        Guard g(*this);
        store.lines.push_back(std::move(text));
        store.hasText = true;
        store.changed = true;
    } else {
        Guard g(*this);
        store.hasText = false;
        store.changed = true;
    }
}

void CDefaultApi::WriteLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendLine(lines1_, format, args);
    va_end(args);
}

void CDefaultApi::WriteLine2(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendLine(lines2_, format, args);
    va_end(args);
}

void CDefaultApi::PostPair(std::int32_t a, std::int32_t b) {
    Guard g(*this);
    pairA_ = a;
    pairB_ = b;
    posted_ = true;
}

bool CDefaultApi::TakePair(std::int32_t& a, std::int32_t& b) {
    Guard g(*this);
    a = pairA_;
    b = pairB_;
    bool was = posted_;
    posted_ = false;
    return was;
}

void CDefaultApi::SetNumber(std::int32_t value) {
    Guard g(*this);
    number_ = value;
}

std::int32_t CDefaultApi::GetNumber() {
    Guard g(*this);
    return number_;
}

void CDefaultApi::WriteDebug(int level, const char* format, ...) {
    if (format == nullptr)
        return;
    {
        Guard g(*this);
        if (level > debugLevel_)
            return;
    }
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    Guard g(*this);
    debugLines_.push_back(std::move(text));
}

bool CDefaultApi::SetVariable(const char* name, const std::string& value) {
    return processor_.SetVariable(name, value);
}

bool CDefaultApi::SetVariable(const char* name, const char* value) {
    return processor_.SetVariable(name, value);
}

bool CDefaultApi::GetVariable(std::string& out, const char* name) {
    return processor_.GetVariable(out, name);
}

int CDefaultApi::ExpandAll(std::string& text) {
    return processor_.ExpandAll(text);
}

int CDefaultApi::ExpandAt(std::string& text, std::size_t position) {
    return processor_.ExpandAt(text, position);
}

line_store_t CDefaultApi::LineStore1() {
    Guard g(*this);
    return lines1_;
}

line_store_t CDefaultApi::LineStore2() {
    Guard g(*this);
    return lines2_;
}

std::vector<std::string> CDefaultApi::DebugStore() {
    Guard g(*this);
    return debugLines_;
}

void CDefaultApi::SetDebugLevel(int level) {
    Guard g(*this);
    debugLevel_ = level;
}

int CDefaultApi::DebugLevel() {
    Guard g(*this);
    return debugLevel_;
}

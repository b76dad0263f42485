// The main-program services offered to loaders, and the spin lock that the
// exchange object builds on.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/MainPrgApi.h"
#include "varproc/VarProcessor.h"

// One store of text lines written by a loader.
struct line_store_t {
    std::vector<std::string> lines;
    bool changed = false;
    bool hasText = false;
};

class CDefaultApi : public IMainPrgApi {
public:
    // A formatted text longer than this is cut to it.
    static constexpr std::size_t kMaxFormatted = 4096;

    CDefaultApi() = default;
    // Takes the lock for good before the state is torn down.
    ~CDefaultApi() override;
    CDefaultApi(const CDefaultApi&) = delete;
    CDefaultApi& operator=(const CDefaultApi&) = delete;

    bool HasExchange() override { return false; }

    void WriteLine(const char* format, ...) override TARVO_PRINTF_FORMAT(2, 3);
    void WriteLine2(const char* format, ...) override TARVO_PRINTF_FORMAT(2, 3);
    void PostPair(std::int32_t a, std::int32_t b) override;
    bool TakePair(std::int32_t& a, std::int32_t& b) override;
    void SetNumber(std::int32_t value) override;
    std::int32_t GetNumber() override;
    void WriteDebug(int level, const char* format, ...) override TARVO_PRINTF_FORMAT(3, 4);

    bool SetVariable(const char* name, const std::string& value) override;
    bool SetVariable(const char* name, const char* value) override;
    bool GetVariable(std::string& out, const char* name) override;
    int ExpandAll(std::string& text) override;
    int ExpandAt(std::string& text, std::size_t position) override;

    // Spin lock: 0 free, 1 held. Acquire spins, with no time limit, until it
    // changes the word from 0 to 1; it is not re-entrant. Release returns the
    // word to 0 (only the holder calls it). The free case is one
    // compare-exchange inline; the wait is out of line, reads the word until
    // it is free before each compare-exchange, and after a short spin yields
    // the processor between tries.
    void Acquire() {
        std::int32_t expected = 0;
        if (!lock.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            AcquireContended();
    }
    void Release() {
        // Only the holder releases, so this is the decrement from 1 to 0.
        // Storing 0 also keeps a stray release from driving the word below 0,
        // which would lock every later Acquire out for good.
        lock.store(0, std::memory_order_release);
    }

    // Holds the lock for the life of the guard.
    class Guard {
    public:
        explicit Guard(CDefaultApi& api) : api_(api) { api_.Acquire(); }
        ~Guard() { api_.Release(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CDefaultApi& api_;
    };

    // Copies of the stores, taken under the lock.
    line_store_t LineStore1();
    line_store_t LineStore2();
    std::vector<std::string> DebugStore();
    // The debug level (-1 at construction, so nothing is stored); no service
    // of the interface changes it, the owner may.
    void SetDebugLevel(int level);
    int DebugLevel();

    std::atomic<std::int32_t> lock{0};

private:
    void AcquireContended();
    void AppendLine(line_store_t& store, const char* format, va_list args);

    line_store_t lines1_;
    line_store_t lines2_;
    std::int32_t pairA_ = 0;
    std::int32_t pairB_ = 0;
    bool posted_ = false;
    std::int32_t number_ = 10000;
    std::vector<std::string> debugLines_;
    int debugLevel_ = -1;
    var_processor_t processor_;
};

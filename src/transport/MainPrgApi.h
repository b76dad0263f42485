// The interface through which a loader reaches the main program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__GNUC__)
#define TARVO_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define TARVO_PRINTF_FORMAT(fmt, first)
#endif

class IMainPrgApi {
public:
    // True for the exchange object of the terminal loader (a pending sequence
    // slot and a receive queue); false for the plain services.
    virtual bool HasExchange() = 0;

    // Appends a printf-formatted text to line store 1 and sets hasText; a null
    // format clears hasText instead. Either way sets changed.
    virtual void WriteLine(const char* format, ...) TARVO_PRINTF_FORMAT(2, 3) = 0;
    // The same on line store 2.
    virtual void WriteLine2(const char* format, ...) TARVO_PRINTF_FORMAT(2, 3) = 0;
    // Stores a pair of integers and marks it posted.
    virtual void PostPair(std::int32_t a, std::int32_t b) = 0;
    // Returns whether a pair was posted and clears the mark; a and b receive the
    // stored pair in either case.
    virtual bool TakePair(std::int32_t& a, std::int32_t& b) = 0;
    virtual void SetNumber(std::int32_t value) = 0;
    virtual std::int32_t GetNumber() = 0;
    // Appends a formatted text to the debug store when level is not above the
    // debug level and format is given.
    virtual void WriteDebug(int level, const char* format, ...) TARVO_PRINTF_FORMAT(3, 4) = 0;

    // The variable services of the owned variable processor; they take no lock
    // and must be used from one thread at a time.
    virtual bool SetVariable(const char* name, const std::string& value) = 0;
    virtual bool SetVariable(const char* name, const char* value) = 0;
    virtual bool GetVariable(std::string& out, const char* name) = 0;
    virtual int ExpandAll(std::string& text) = 0;
    virtual int ExpandAt(std::string& text, std::size_t position) = 0;

    virtual ~IMainPrgApi();
};

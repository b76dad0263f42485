// The terminal loader "Simple Terminal": sends the sequences placed in the
// exchange object and queues every received byte there. It interprets nothing.
#pragma once

#include <atomic>
#include <functional>

#include "transport/Loader.h"
#include "transport/platform/Clock.h"

class CExchange;

class CTerminalLoader : public CLoader {
public:
    // The baud mode is read from highBaud when the worker asks for the baud
    // rate (once per run, on the worker thread): 19200 when it is true, else
    // 9600. The function must be safe to call from the worker thread.
    explicit CTerminalLoader(std::function<bool()> highBaud);
    // Follows an atomic flag that the owner controls.
    explicit CTerminalLoader(const std::atomic<bool>& highBaud);
    // 9600 baud.
    CTerminalLoader();
    // The exchange object is not touched.
    ~CTerminalLoader() override = default;

    int OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) override;
    int OnReceiveByte(std::uint8_t byte, int& transmitDelay) override;
    int OnReceiveLine(const char* line, int& transmitDelay) override;
    int OnReadTimeout(int& transmitDelay) override;
    int GetBaudRate() override;
    const char* GetLineFormat() override { return "8N1"; }
    void GetTimeouts(int& mode, int& value) override {
        mode = 3;
        value = 12;
    }
    const char* GetName() override { return "Simple Terminal"; }
    // Stores the interface (it must be the exchange object, CExchange, for data to
    // move; any other interface leaves the loader idle). The node is ignored.
    int Attach(const void* configNode, IMainPrgApi* api) override;

    // The interface given by Attach; null before.
    IMainPrgApi* api = nullptr;

private:
    std::function<bool()> highBaud_;
    CExchange* exchange_ = nullptr;
    // Time stamps of received bytes: one clock reading serves the bytes of
    // one block that the engine hands over (CLoader::receiveBlock). Outside
    // a block, every transmit call and read time-out marks the start of a new
    // read, so the next byte gets the exact clock.
    platform::ClockStamper stamper_;
};

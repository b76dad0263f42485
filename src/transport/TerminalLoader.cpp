/*
 * Connects the transfer engine to the exchange object. Each transmit call copies the pending
 * sequence out of the exchange, and each received byte is pushed into its receive queue with a
 * time stamp from stamper_. Lines and the line splitter are ignored. Transmit calls and read
 * time-outs invalidate the stamper, so the next byte outside a block gets a fresh clock reading.
 */
#include "transport/TerminalLoader.h"

#include "transport/Exchange.h"

CTerminalLoader::CTerminalLoader(std::function<bool()> highBaud) : highBaud_(std::move(highBaud)) {}

// Only a reference is captured, so the flag must outlive the loader.
CTerminalLoader::CTerminalLoader(const std::atomic<bool>& highBaud)
    : highBaud_([&highBaud] { return highBaud.load(); }) {}

CTerminalLoader::CTerminalLoader() : highBaud_([] { return false; }) {}

int CTerminalLoader::Attach(const void* /*configNode*/, IMainPrgApi* mainApi) {
    api = mainApi;
    // Only an exchange object has the slot and the queue this loader uses.
    exchange_ = mainApi != nullptr && mainApi->HasExchange() ? dynamic_cast<CExchange*>(mainApi) : nullptr;
    return 0;
}

int CTerminalLoader::OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) {
    stamper_.Invalidate();
    if (exchange_ == nullptr) {
        size = 0;
        return 0;
    }
    exchange_->TakeSequence(buffer, size, transmitDelay);
    return 0;
}

int CTerminalLoader::OnReceiveByte(std::uint8_t byte, int& /*transmitDelay*/) {
    if (exchange_ != nullptr)
        exchange_->PushReceived(byte, stamper_.Now(receiveBlock));
    return 0;
}

int CTerminalLoader::OnReceiveLine(const char* /*line*/, int& /*transmitDelay*/) {
    return 0;
}

int CTerminalLoader::OnReadTimeout(int& /*transmitDelay*/) {
    stamper_.Invalidate();
    return 0;
}

int CTerminalLoader::GetBaudRate() {
    // An empty highBaud function gives 9600 instead of throwing std::bad_function_call.
    return highBaud_ && highBaud_() ? 19200 : 9600;
}

/*
 * Connects the transfer engine to an exchange object of type CMyApi. Each transmit call hands over
 * the sequence the exchange holds, and each received byte is queued there with a time stamp. Lines
 * are ignored. Transmit calls and read time-outs invalidate the stamper, so the next byte outside
 * a block gets a fresh precise clock reading.
 */
#include "transport/MyLoader.h"

#include "transport/MyApi.h"

CMyLoader::CMyLoader(std::function<bool()> highBaud) : highBaud_(std::move(highBaud)) {}

// The lambda holds a reference, so the flag must outlive the loader.
CMyLoader::CMyLoader(const std::atomic<bool>& highBaud)
    : highBaud_([&highBaud] { return highBaud.load(); }) {}

CMyLoader::CMyLoader() : highBaud_([] { return false; }) {}

int CMyLoader::Attach(const void* /*configNode*/, IMainPrgApi* mainApi) {
    api = mainApi;
    // Only an exchange object has the slot and the queue this loader uses.
    exchange_ = mainApi != nullptr && mainApi->HasExchange() ? dynamic_cast<CMyApi*>(mainApi) : nullptr;
    return 0;
}

int CMyLoader::OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) {
    stamper_.Invalidate();
    if (exchange_ == nullptr) {
        size = 0;
        return 0;
    }
    exchange_->TakeSequence(buffer, size, transmitDelay);
    return 0;
}

int CMyLoader::OnReceiveByte(std::uint8_t byte, int& /*transmitDelay*/) {
    if (exchange_ != nullptr)
        exchange_->PushReceived(byte, stamper_.Now(receiveBlock));
    return 0;
}

int CMyLoader::OnReceiveLine(const char* /*line*/, int& /*transmitDelay*/) {
    return 0;
}

int CMyLoader::OnReadTimeout(int& /*transmitDelay*/) {
    stamper_.Invalidate();
    return 0;
}

int CMyLoader::GetBaudRate() {
    // An empty function, possible through the first constructor, counts as false, so the rate is
    // 9600.
    return highBaud_ && highBaud_() ? 19200 : 9600;
}

// The loader interface that the transfer engine drives.
#pragma once

#include <cstdint>

class IMainPrgApi;

// Result codes of the loader callbacks (low byte of the result).
namespace loader_result {
// OnTransmit
constexpr int Continue = 0;
constexpr int LastBlock = 1;
constexpr int PurgeTxBit1 = 0x100; // abort pending output before the block
constexpr int PurgeTxBit2 = 0x200; // the same, a second time
// OnReceiveByte, OnReceiveLine, OnReadTimeout
constexpr int ReceiveDone = 2;
constexpr int ReceiveError = 3;
} // namespace loader_result

// A protocol run by the transfer engine: it decides what is sent and when the
// run ends. All callbacks run on the engine's worker thread; a loader that
// shares state with other threads does its own locking.
class CLoader {
public:
    virtual ~CLoader();

    // Called once per run on the worker thread, after the port is configured
    // and before the first transfer.
    virtual void Init();

    // On entry size is the buffer's capacity (1024); the loader writes up to
    // that many bytes and sets size to the number written (0 = nothing now).
    // It may set transmitDelay (ms between single bytes; 0 = one block).
    // Low byte of the result: 0 go on, 1 last block, other = protocol error;
    // bits 0x100 and 0x200 each abort pending output before the block.
    virtual int OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) = 0;
    // Every received byte, CR and LF included. Low byte of the result: 2 ends
    // the receive side, 3 = protocol error, anything else goes on.
    virtual int OnReceiveByte(std::uint8_t byte, int& transmitDelay) = 0;
    // A received line without its CR or LF, zero-terminated.
    virtual int OnReceiveLine(const char* line, int& transmitDelay) = 0;
    // A read that returned no bytes.
    virtual int OnReadTimeout(int& transmitDelay) = 0;
    virtual int GetBaudRate() = 0;
    // Three characters: data bits, parity letter, stop bits, e.g. "8N1".
    virtual const char* GetLineFormat() = 0;
    // Read time-out mode (0 to 3) and value (ms).
    virtual void GetTimeouts(int& mode, int& value) = 0;
    virtual const char* GetName() = 0;
    // Gives the loader its settings node (opaque here; may be null) and the
    // main-program interface. Returns 0.
    virtual int Attach(const void* configNode, IMainPrgApi* api) = 0;

    // Tick count (ms) taken by Init; 0 before. Written on the worker thread.
    std::uint32_t startTime = 0;

    // Number of the block of received bytes being handed over, for the
    // loader's own use in OnReceiveByte: the engine sets it (counting from 1,
    // 0 skipped) before the first byte of each block that one read returned,
    // and back to 0 after the block. Every byte of a block had arrived when
    // the read returned, so a loader may stamp a block's bytes with one clock
    // reading. 0 = no block (a caller other than the engine): every byte
    // stands alone. Written and read on the worker thread only.
    std::uint32_t receiveBlock = 0;
};

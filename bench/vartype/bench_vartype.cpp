// Parsing and writing of the sequence notation: a typical device command and a
// 1024-byte sequence (the size of the transmit buffer).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vartype/VTVector.h"
#include "vartype/Vartype.h"

namespace {

const char kCommand[] = "{'c 66 33 1a03 0251'0dh 0ah}";

std::vector<std::uint8_t> Sequence1024() {
    std::vector<std::uint8_t> bytes(1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return bytes;
}

// The 1024 bytes as the notation writes them in one display format.
std::string Text1024(const char* format) {
    const std::vector<std::uint8_t> bytes = Sequence1024();
    CVTVector v(bytes.data(), bytes.size());
    v.SetOption(format);
    return VartypeToText(v);
}

// 1024 printable characters in one quoted run.
std::string Quoted1024() {
    std::string text = "{'";
    for (int i = 0; i < 1024; ++i) {
        text += static_cast<char>('A' + i % 26);
    }
    return text + "'}";
}

void BM_ParseCommand(benchmark::State& state) {
    CVTVector v;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.FromText(kCommand));
    }
}
BENCHMARK(BM_ParseCommand);

void BM_WriteCommand(benchmark::State& state) {
    CVTVector v;
    v.FromText(kCommand);
    for (auto _ : state) {
        std::string text = VartypeToText(v);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteCommand);

void BM_Parse1024(benchmark::State& state, std::string text) {
    CVTVector v;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.FromText(text.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK_CAPTURE(BM_Parse1024, hex, Text1024("hex"));
BENCHMARK_CAPTURE(BM_Parse1024, dec, Text1024("dec"));
BENCHMARK_CAPTURE(BM_Parse1024, bin, Text1024("bin"));
BENCHMARK_CAPTURE(BM_Parse1024, quoted, Quoted1024());

void BM_Write1024(benchmark::State& state, const char* format) {
    const std::vector<std::uint8_t> bytes = Sequence1024();
    CVTVector v(bytes.data(), bytes.size());
    v.SetOption(format);
    for (auto _ : state) {
        std::string text = VartypeToText(v);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK_CAPTURE(BM_Write1024, hex, "hex");
BENCHMARK_CAPTURE(BM_Write1024, bin, "bin");
BENCHMARK_CAPTURE(BM_Write1024, str, "str");

// The transmit path's copy of a value: new value by type id, raw bytes in, raw bytes out.
void BM_CopyThroughRegistry1024(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = Sequence1024();
    const CVTVector source(bytes.data(), bytes.size());
    std::vector<std::uint8_t> buffer(1024);
    for (auto _ : state) {
        CVartype holder;
        holder.Assign(source);
        benchmark::DoNotOptimize(holder.Value().CopyRaw(buffer.data(), buffer.size()));
    }
}
BENCHMARK(BM_CopyThroughRegistry1024);

} // namespace

BENCHMARK_MAIN();

// ExpandAll over a text of 1000 references: the cost of one whole expansion.
#include "varproc/VarProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kReferences = 1000;

var_processor_t MakeProcessor() {
    var_processor_t proc;
    proc.SetVariable("port", "COM5");
    proc.SetVariable("serial", "0123456789");
    proc.SetVariable("name", "Quillon TAG");
    return proc;
}

// 1000 plain variable references ("$name" and "${name}") between short texts.
std::string PlainText() {
    std::string text;
    for (int i = 0; i < kReferences; ++i)
        text += (i % 2 == 0) ? "port $port, " : "serial ${serial}; ";
    return text;
}

// 1000 references cycling through every form, expressions included.
std::string MixedText() {
    static const char* const kForms[] = {
        "$port ",
        "${serial} ",
        "${serial:2:4} ",
        "$$ ",
        "$nothere ",
        "${( 'A' port rcl cat )} ",
        "${( 255 num2hexstr )} ",
        "${( '1f' hexstr2num 1 swap )} ",
    };
    std::string text;
    for (int i = 0; i < kReferences; ++i)
        text += kForms[i % (sizeof kForms / sizeof kForms[0])];
    return text;
}

void Run(benchmark::State& state, const std::string& source) {
    var_processor_t proc = MakeProcessor();
    std::string text;
    for (auto _ : state) {
        text = source;
        const int count = proc.ExpandAll(text);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["refs/op"] = kReferences;
    state.SetItemsProcessed(state.iterations() * kReferences);
}

void BM_ExpandAll1000Plain(benchmark::State& state) {
    Run(state, PlainText());
}
void BM_ExpandAll1000Mixed(benchmark::State& state) {
    Run(state, MixedText());
}

} // namespace

BENCHMARK(BM_ExpandAll1000Plain);
BENCHMARK(BM_ExpandAll1000Mixed);
BENCHMARK_MAIN();

// libFuzzer target: any bytes given to the configuration reader. It must
// never crash, hang or leak, and whatever it reads must survive being written
// and read again unchanged (line breaks and TABs included).
#include "config/ConfigDocument.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const config::DocumentValues first =
        config::parseDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (first.status != config::ReadStatus::Ok) {
        for (const auto& v : first.values)
            if (v)
                std::abort(); // a damaged or foreign file must give nothing
        return 0;
    }
    std::array<std::string, config::kElementCount> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = first.values[i].value_or(std::string());
        (void)config::indexValue(values[i]);
    }
    const config::DocumentValues again = config::parseDocument(config::buildDocument(values, false));
    if (again.status != config::ReadStatus::Ok)
        std::abort();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!again.values[i] || *again.values[i] != values[i])
            std::abort();
    }
    return 0;
}

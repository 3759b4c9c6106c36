// The converter writing into a string, for the fuzzer and the tests.
#pragma once

#include "convert/converter.h"

#include <cstddef>
#include <memory>
#include <string>

class string_sink final : public byte_sink {
public:
    void write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

// The converter is large: made once, used by every conversion.
inline converter& the_converter()
{
    static const auto conversion = std::make_unique<converter>();
    return *conversion;
}

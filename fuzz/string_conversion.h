// The converter writing into a string, for the fuzzer and the tests.
#pragma once

#include "convert/converter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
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

// Converts bytes that lie elsewhere, copying them into the converter's room
// a chunk at a time.
inline void convert_bytes(converter& conversion, std::span<const char> bytes)
{
    while (!bytes.empty() && !conversion.ended()) {
        const std::span<char> room = conversion.space();
        const std::size_t size = std::min(room.size(), bytes.size());
        std::memcpy(room.data(), bytes.data(), size);
        conversion.convert(size);
        bytes = bytes.subspan(size);
    }
}

// The directive lookup, out of the walk's way: few lines have directives.
#include "directives.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

inline constexpr auto directives = [] {
    std::array<directive, directive_count> result{};
    std::ranges::transform(directive_table, result.begin(), [](const substitution& pair) {
        return directive{pair.replacement, text_length(pair.replacement)};
    });
    return result;
}();

bool matches(const char* text, std::string_view key, case_mode mode)
{
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto wanted = static_cast<unsigned char>(key[i]);
        if (mode == case_mode::exact ? byte != wanted : fold(seven_bits(byte)) != fold(wanted))
            return false;
    }
    return true;
}

}  // namespace

const directive* directive_key_at(const char* text, const text_marks& marks, std::size_t at, case_mode mode)
{
    // Keys are seven-bit text: in exact case no other byte begins one.
    const auto first = static_cast<unsigned char>(text[at]);
    if (mode == case_mode::exact && first != seven_bits(first))
        return nullptr;
    // The bytes of the line from at on, as far as the longest key and one more.
    const std::uint64_t stops = bits_at(marks.text_stop, at) & bits_below(longest_directive + 1);
    const std::size_t remaining =
        stops != 0 ? static_cast<std::size_t>(std::countr_zero(stops)) : longest_directive + 1;
    for (std::size_t i = 0; i < directive_count; ++i) {
        const std::string_view key = directive_table[i].key;
        if (key.size() < remaining && matches(text + at, key, mode))
            return &directives[i];
    }
    return nullptr;
}

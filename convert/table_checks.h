// What the compile-time checks of the rule tables ask of a row's texts, and
// what the tables derive alike. A check is a static_assert that the first
// row breaking a rule is past the table's end; the compiler prints that row,
// as in "the comparison reduces to '(3 == 11)'": row 3 of 11 breaks it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

// A key and a replacement are written in one go of longest_text bytes.
inline constexpr std::size_t longest_text = 32;

constexpr bool is_printable(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; });
}
constexpr bool holds(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}
constexpr bool is_lower_case(std::string_view text)
{
    return std::ranges::none_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The first row of Table that breaks Rule, or the number of its rows.
template <const auto& Table, auto Rule>
inline constexpr std::size_t row_breaking = [] {
    std::size_t row = 0;
    while (row < std::size(Table) && Rule(Table[row]))
        ++row;
    return row;
}();

// Compile-time checks of the rule tables that name the row they fail on,
// and what both tables derive alike.
// A check is a class template of the row's key and index whose static
// assertions say what the row breaks; the key is a template argument, so
// the compiler prints it beside the failed assertion, as in
//   In instantiation of 'struct keyword_row_check<row_name<3>{"org"}, 11>'
//   static assertion failed: keyword_table: ...
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

// What the checks ask of the texts in a table.
constexpr bool is_printable(char c)
{
    return c >= ' ' && c <= '~';
}
constexpr bool is_printable(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return is_printable(c); });
}
constexpr bool holds(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}
constexpr bool is_lower_case(std::string_view text)
{
    return std::ranges::none_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The length of the longest key of a table.
template <const auto& Table>
inline constexpr std::size_t longest_key_of = [] {
    std::size_t longest = 0;
    for (const auto& row : Table)
        longest = std::max(longest, std::string_view(row.key).size());
    return longest;
}();

template <std::size_t Length>
struct row_name {
    char text[Length + 1];
};

// The key of a row of a table, as a value that can be a template argument.
template <const auto& Table, std::size_t Row>
inline constexpr auto name_of_row = [] {
    constexpr std::size_t length = std::string_view(Table[Row].key).size();
    row_name<length> name{};
    std::copy_n(Table[Row].key, length, name.text);
    return name;
}();

// Whether Check holds for every row of Table: a row that breaks it stops
// the build at the check's own assertion.
template <template <auto, std::size_t> class Check, const auto& Table>
constexpr bool all_rows_hold()
{
    return []<std::size_t... Rows>(std::index_sequence<Rows...> /*rows*/)
    {
        return (Check<name_of_row<Table, Rows>, Rows>::passed && ...);
    }
    (std::make_index_sequence<std::size(Table)>());
}

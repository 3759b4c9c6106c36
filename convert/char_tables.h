// Character classes and case folding, indexed by a character's low seven bits.
#pragma once

#include <array>

inline constexpr unsigned char class_letter = 1;  // may begin an identifier
inline constexpr unsigned char class_digit = 2;

inline constexpr std::array<unsigned char, 128> char_class = [] {
    std::array<unsigned char, 128> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = class_letter;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = class_letter;
    table['_'] = class_letter;
    table['$'] = class_letter;
    table['.'] = class_letter;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = class_digit;
    return table;
}();

inline constexpr std::array<unsigned char, 128> fold_table = [] {
    std::array<unsigned char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return table;
}();

// Each takes a seven-bit value.
constexpr bool is_letter(int c)
{
    return (char_class[c] & class_letter) != 0;
}
constexpr bool is_digit(int c)
{
    return (char_class[c] & class_digit) != 0;
}
constexpr bool is_identifier_char(int c)
{
    return char_class[c] != 0;
}

// Folds any byte: only its low seven bits count.
constexpr unsigned char fold_char(char c)
{
    return fold_table[static_cast<unsigned char>(c) & 0x7F];
}

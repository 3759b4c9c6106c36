// The character rules of the source dialect, in their scalar form beside
// the vector form that the classifier uses on 32 bytes at a time; the
// scalar form is the reference that the tests hold the vector form to.
//
// Characters are bytes, and only a byte's low seven bits say which character
// it is: 0xE9 reads as "i". The rules' own bytes (a constant's quote, the
// ";" where directives stop) are the exception: those are the byte itself.
#pragma once

#include "vector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// How keywords and directives are compared: ignoring case (the default) or
// exactly (the option -z).
enum class case_mode { folded, exact };

// The character that a byte stands for.
constexpr unsigned char seven_bits(unsigned char byte)
{
    return byte & 0x7F;
}
inline vec::block seven_bits(vec::block bytes)
{
    return bytes & vec::splat<0x7F>();
}

// Case folding, on seven-bit characters: A to Z become a to z. Where only
// letters are tested, setting the case bit of every byte folds them as well:
// no other byte becomes a letter by it.
constexpr bool is_lower_case_letter(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}
constexpr unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr char upper_case(char c)
{
    return is_lower_case_letter(static_cast<unsigned char>(c)) ? static_cast<char>(c - ('a' - 'A')) : c;
}
// A table lists each row once, in lower case; its pairs in both cases are
// the rows as written, then each row again in upper case: pair i of a table
// of n rows is row i % n, in upper case from n on.
constexpr char in_case_of_pair(std::size_t pair, std::size_t rows, char c)
{
    return pair >= rows ? upper_case(c) : c;
}
inline vec::block letters_folded(vec::block seven)
{
    return seven | vec::splat<'a' - 'A'>();
}

// Eight characters of a word at once, a byte each in the order of the
// text, so that a word is compared with a keyword in one step. On the
// characters of identifiers, setting every byte's case bit folds: letters
// take lower case, digits, "$" and "." have the bit already, and "_" becomes
// DEL, which no other character becomes. So two words are equal this way
// exactly when they are equal folded.
using packed_chars = std::uint64_t;
constexpr packed_chars seven_bits_packed(packed_chars bytes)
{
    return bytes & 0x7F7F7F7F7F7F7F7F;
}
constexpr packed_chars fold_word_packed(packed_chars seven)
{
    return seven | 0x2020202020202020;
}

// Letters may begin an identifier: A to Z, a to z, "_", "$" and ".".
// Digits may go on with one; an identifier character is either.
constexpr bool is_letter(unsigned char byte)
{
    const unsigned char c = fold(seven_bits(byte));
    return is_lower_case_letter(c) || c == '_' || c == '$' || c == '.';
}
constexpr bool is_digit(unsigned char byte)
{
    const unsigned char c = seven_bits(byte);
    return c >= '0' && c <= '9';
}
constexpr bool is_identifier_char(unsigned char byte)
{
    return is_letter(byte) || is_digit(byte);
}
inline vec::block identifier_chars(vec::block seven)
{
    return vec::in_range<'a', 'z'>(letters_folded(seven)) | vec::in_range<'0', '9'>(seven) | vec::equal<'_'>(seven) |
           vec::equal<'$'>(seven) | vec::equal<'.'>(seven);
}

// A comment begins at ";". The code part of a line, where keywords are
// replaced, ends at its first ";" or at a byte whose seven bits are NUL
// (0x80), both by their seven bits.
inline constexpr char comment_start = ';';
constexpr bool ends_code(unsigned char byte)
{
    const unsigned char c = seven_bits(byte);
    return c == comment_start || c == '\0';
}
inline vec::block code_ends(vec::block seven)
{
    return vec::equal<comment_start>(seven) | vec::equal<'\0'>(seven);
}

// A set of seven-bit characters that a table derives (the first letters of
// its keys, say), in both forms: a table of 128 entries for the scalar
// test, and runs of consecutive characters for the vector test, one
// compare or range test on 32 bytes a run. A letter stands for both its
// cases: its runs are tested on the letters folded.
struct char_set {
    std::array<bool, 128> has{};  // by seven-bit character, both cases of a letter
};
struct char_run {
    unsigned char first;
    unsigned char last;
    bool letters;  // tested folded
};

struct char_runs {
    std::array<char_run, 64> run{};  // two kinds of runs, each at least two characters apart
    std::size_t count = 0;
};

// The runs of a set: the characters of a run are consecutive and of one
// kind, lower-case letters or other characters.
constexpr char_runs runs_of(const char_set& set)
{
    char_runs runs;
    for (int kind = 0; kind < 2; ++kind) {
        const bool letters = kind == 0;
        for (int c = 0; c < 128; ++c) {
            const auto character = static_cast<unsigned char>(c);
            if (!set.has[c] || is_lower_case_letter(character) != letters || (!letters && fold(character) != character))
                continue;
            char_run* const last = runs.count > 0 ? &runs.run[runs.count - 1] : nullptr;
            if (last != nullptr && last->letters == letters && last->last + 1 == c)
                last->last = character;
            else
                runs.run[runs.count++] = {character, character, letters};
        }
    }
    return runs;
}
template <const char_set& Set>
inline constexpr char_runs runs_of_set = runs_of(Set);

template <char_run Run>
inline vec::block in_run(vec::block seven, vec::block folded)
{
    const vec::block tested = Run.letters ? folded : seven;
    if constexpr (Run.first == Run.last)
        return vec::equal<Run.first>(tested);
    else
        return vec::in_range<Run.first, Run.last>(tested);
}

template <const char_set& Set, std::size_t... Runs>
inline vec::block in_set(vec::block seven, std::index_sequence<Runs...> /*runs*/)
{
    const vec::block folded = letters_folded(seven);
    return (in_run<runs_of_set<Set>.run[Runs]>(seven, folded) | ...);
}

// The vector test of a set: where the seven bits of a byte are in it.
template <const char_set& Set>
inline vec::block in_set(vec::block seven)
{
    static_assert(runs_of_set<Set>.count > 0, "a set that a table derives is empty");
    return in_set<Set>(seven, std::make_index_sequence<runs_of_set<Set>.count>());
}

// The scalar test of a set.
constexpr bool in_set(const char_set& set, unsigned char byte)
{
    return set.has[seven_bits(byte)];
}

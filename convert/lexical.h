// The lexical rules of the source dialect, each once, its scalar form beside
// the vector form that the classifier uses on 32 bytes at a time.
//
// Characters are bytes, and only a byte's low seven bits say which character
// it is: 0xE9 reads as "i". Quotes are the exception: a constant's quotes are
// the byte 0x27 itself.
#pragma once

#include "vector.h"

#include <cstdint>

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
constexpr unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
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
    return (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == '.';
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

// The code part of a line, where keywords are replaced, ends at its first
// ";" or at a byte whose seven bits are NUL (0x80).
constexpr bool ends_code(unsigned char byte)
{
    const unsigned char c = seven_bits(byte);
    return c == ';' || c == '\0';
}
inline vec::block code_ends(vec::block seven)
{
    return vec::equal<';'>(seven) | vec::equal<'\0'>(seven);
}

// The first letters of the keywords, as they fold: a word that begins with
// another letter is no keyword.
constexpr bool is_key_letter(unsigned char byte)
{
    const unsigned char c = fold(seven_bits(byte));
    return c == 'e' || c == 'i' || c == 'l' || c == 'm' || c == 'n' || c == '_';
}
inline vec::block key_letters(vec::block seven)
{
    const vec::block folded = letters_folded(seven);
    return vec::equal<'e'>(folded) | vec::equal<'i'>(folded) | vec::in_range<'l', 'n'>(folded) | vec::equal<'_'>(seven);
}

// Where a directive may begin: its "#", by the seven bits (an exact
// comparison later takes only the byte "#" itself).
constexpr bool may_begin_directive(unsigned char byte)
{
    return seven_bits(byte) == '#';
}
inline vec::block directive_starts(vec::block seven)
{
    return vec::equal<'#'>(seven);
}

// The quotes of constants: the byte 0x27 itself.
constexpr bool is_quote(unsigned char byte)
{
    return byte == '\'';
}
inline vec::block quotes(vec::block bytes)
{
    return vec::equal<'\''>(bytes);
}

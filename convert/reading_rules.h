// How input bytes become the pieces of text that are converted, and how an
// output line ends: the rules of a text stream, in this one place.
//
// A read stores bytes until it has stored a LF or piece_size bytes, or meets
// a 0x1A (used up, not stored) or the end of the input. A CR is dropped and
// the byte after it taken as it is, untested for another CR; so CR LF reads
// as LF and of CR CR the second is stored. A read that stores nothing ends
// the input for good. The text of a piece is what it stored up to its first
// NUL, less every CR and LF. Each piece is converted on its own; a piece is
// followed by a line end unless it filled its read before the line's LF, so
// that every input line gives one output line.
#pragma once

#include "lexical.h"
#include "vector.h"

#include <cstddef>
#include <string_view>

inline constexpr unsigned char line_feed = 0x0A;
inline constexpr unsigned char carriage_return = 0x0D;
inline constexpr unsigned char end_of_text = 0x1A;
inline constexpr std::size_t piece_size = 65535;  // bytes a read stores at most, its LF among them
inline constexpr std::string_view line_end = "\r\n";

// The bytes at which a line stops being plain text: LF, CR, 0x1A and NUL.
// A line whose first such byte is its LF, or the CR of its CR LF, is its
// own text and needs none of the rules above (the walk, walk.h, converts
// it).
template <class Bytes>
[[gnu::always_inline]] constexpr auto stops_text(Bytes byte)
{
    return is(byte, line_feed) | is(byte, carriage_return) | is(byte, end_of_text) | is(byte, 0);
}

// The most bytes that one read takes: each byte it stores may follow a
// dropped CR.
inline constexpr std::size_t read_most = 2 * piece_size;

// One read by the rules above, a byte at a time, for what a plain line is
// not: a CR that does not end the line, a NUL, a CR at the end of the input.
struct piece {
    std::size_t taken;  // the bytes of input that the read took
    bool ends_input;    // the read stored nothing
    bool ends_line;     // a line end follows the piece: not when it filled its read before the line's LF
    std::size_t length;
    // The text, followed by a LF and NUL bytes, as a plain line is followed
    // by its line end and what comes after.
    char text[piece_size + 1 + vec::text_padding];
};

// Reads a piece from the input [from, to), which holds read_most bytes or
// all that is left of the input.
void read_piece(const char* from, const char* to, piece& read);

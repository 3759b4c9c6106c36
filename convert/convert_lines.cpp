// The walk over the lines, and the state of the line under way. Built once
// for each vector unit that the program carries (see vector_unit.cpp).
//
// One walk goes over the marks of many lines from left to right, stopping
// only where the classifier marked a byte that a rule may act on: a line's
// end, the end of its code part, a word that begins with a key letter, a
// directive's first character, a quote. The text between is copied as it
// is. The rules act on the text as it was written, each where its own
// header says; the output is that of the keyword, directive and constant
// rules run in turn over the whole line, because of what the headers check
// of the tables (keywords.h, directives.h, hex_constants.h):
// - what a rule writes (a replacement, the range rule's separator, the
//   constant's prefix) holds no byte that a later rule looks for, but the
//   constant's letter, which the constant rule takes from what was written;
// - no directive key holds a word that may be a keyword, a character that
//   the range rule rewrites or writes, or one with which a replacement may
//   begin where it stands;
// - a constant's closing quote is looked for as far as the keywords may
//   shorten its text.
// The NUL bytes past the text given end every look-ahead as a line's end
// does.
#include "convert_lines.h"

#include "directives.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

namespace {

// The state of the line under way, which the rules read and change.
template <case_mode Mode>
struct line_state {
    static constexpr case_mode mode = Mode;
    enum : unsigned {
        past_code = 1,       // past the code part: no more keywords
        past_semicolon = 2,  // past the line's first ";": no more directives
        in_ranges = 4,       // after a keyword that rewrites ranges, in the code part
    };

    line_state(const line_source& source, std::size_t begin, char* at)
        : text(source.text), marks(source.marks), line(begin), copied(begin), out(at), line_out(at)
    {
    }

    const char* const text;
    const text_marks& marks;
    std::size_t line;    // the first byte of the line
    std::size_t copied;  // the text before this is written
    char* out;           // where the next byte goes
    char* line_out;      // where the line's output began
    unsigned flags = 0;
    char* ranges_out = nullptr;         // where the ranges began in the output
    std::size_t closing = no_position;  // the closing quote of the constant being written

    // Copies the text up to end as it is.
    [[gnu::always_inline]] void copy_to(std::size_t end)
    {
        vec::copy(out, text + copied, end - copied);
        out += end - copied;
        copied = end;
    }

    // The code part ends at its first ";" or 0x80; directives stop at the
    // first ";" byte itself.
    [[gnu::always_inline]] void end_code_at(std::size_t at)
    {
        if (ends_directive_part(static_cast<unsigned char>(text[at])))
            flags |= past_semicolon;
        if ((flags & past_code) != 0)
            return;
        if ((flags & in_ranges) != 0) {
            copy_to(at);
            end_ranges(*this);
        }
        flags |= past_code;
    }

    // The line ends at at; the next begins at next.
    [[gnu::always_inline]] void end_line_at(std::size_t at, std::size_t next)
    {
        copy_to(at);
        end_ranges(*this);
        std::memcpy(out, line_end.data(), line_end.size());
        out += line_end.size();
        line = next;
        copied = next;
        line_out = out;
        flags = 0;
        closing = no_position;
    }
};

// The walk over the lines of text[begin, end), built for each case mode.
template <case_mode Mode>
walk_end walk_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                    const output_space& out)
{
    const char* const text = source.text;
    const text_marks& marks = source.marks;
    line_state<Mode> line(source, begin, out.at);
    static_assert(check_stretch % slice_bytes == 0 && check_stretch <= piece_size - 1,
                  "check_stretch: a whole number of slices, shorter than a piece");
    for (std::size_t base = begin / slice_bytes * slice_bytes, checked = base; base < end; base += slice_bytes) {
        if (base == checked) {
            checked += check_stretch;
            // A line that may pass its longest in this stretch is read by the
            // reading rules, in pieces; so is one that comes near it.
            if (checked - 1 - line.line > source.longest)
                return {walk_end::reason::reading_rules, line.line, line.line_out};
            // Full: the lines before the one under way are handed on, and
            // that one is converted again.
            if (line.line_out >= out.fill_to)
                return {walk_end::reason::output_full, line.line, line.line_out};
        }
        slice_marks slice{base, bits_at(marks.text_stop, base), bits_at(marks.code_end, base),
                          bits_at(marks.key_start, base), bits_at(marks.special, base)};
        const std::uint64_t stops = slice.stops;
        const std::uint64_t ends = slice.code_ends;
        std::uint64_t events = slice.all();
        if (base <= begin) {
            // A read is converted on its own: a word begins where it begins.
            const std::uint64_t first = std::uint64_t{1} << (begin - base);
            if (is_key_letter(static_cast<unsigned char>(text[begin])))
                slice.words |= first;
            events = slice.all() & ~(first - 1);
        }
        const std::uint64_t words = slice.words;
        if (end - base < slice_bytes)
            events &= bits_below(end - base);
        // A rule that writes ahead of its mark clears the marks it passes in
        // this slice: a keyword holds none past its first byte, and a
        // directive none but words that are no keywords; a CR LF and a
        // constant written whole clear theirs. Those it passed in the slice
        // before are cleared here.
        const std::size_t passed = line.copied > base ? line.copied - base : 0;
        events &= ~bits_below(passed);
        for (; events != 0; events &= events - 1) {
            const auto bit = static_cast<unsigned>(std::countr_zero(events));
            const std::size_t at = base + bit;
            if ((stops >> bit & 1) != 0) {
                // Most lines end in a LF, which needs no asking.
                std::size_t next = at + 1;
                if (text[at] != static_cast<char>(line_feed)) {
                    using kind = plain_line_stop::kind;
                    const plain_line_stop stop = stop_of_plain_line(text, line.line, at, end, input_ended);
                    switch (stop.what) {
                    case kind::line_end:
                        next = stop.next;
                        if (next == at + 2)
                            events &= ~(std::uint64_t{2} << bit);  // the LF of a CR LF is this line's
                        break;
                    case kind::input_end:
                        return {walk_end::reason::input_ended, at, line.out};
                    case kind::more_text:
                        return {walk_end::reason::text_ended, line.line, line.line_out};
                    case kind::reading_rules:
                        return {walk_end::reason::reading_rules, line.line, line.line_out};
                    }
                }
                line.end_line_at(at, next);
            } else if ((words >> bit & 1) != 0) {
                replace_keyword(line, at);
            } else if (is_quote(static_cast<unsigned char>(text[at]))) {
                // The closing quote of a constant written whole is done with.
                if (const std::size_t closing = rewrite_constant(line, at, slice); closing - base < slice_bytes)
                    events &= ~(std::uint64_t{1} << (closing - base));
            } else if ((ends >> bit & 1) != 0) {
                line.end_code_at(at);
                // No keyword is looked for past the code part: the words
                // after it up to the line's end are passed over at once.
                const std::uint64_t later = stops >> bit;
                events &= ~(words & (bits_before_first(later) << bit));
            } else {
                replace_directive(line, at);
            }
        }
    }
    // The text ran out inside a line: it is converted again, whole, when
    // the rest of it has come; at the end of the input it is the last line.
    if (line.line >= end)
        return {walk_end::reason::text_ended, end, line.out};
    if (end - line.line > source.longest)
        return {walk_end::reason::reading_rules, line.line, line.line_out};
    if (!input_ended)
        return {walk_end::reason::text_ended, line.line, line.line_out};
    line.end_line_at(end, end);
    return {walk_end::reason::text_ended, end, line.out};
}

}  // namespace

walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out)
{
    return source.mode == case_mode::exact ? walk_lines<case_mode::exact>(source, begin, end, input_ended, out)
                                           : walk_lines<case_mode::folded>(source, begin, end, input_ended, out);
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec

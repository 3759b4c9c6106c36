// Stage 2, the walk: the places that the find gives, in the order of the
// text, each handed to its rule, which writes the output as the walk goes.
// Built once for each vector unit that the program carries (see
// vector_unit.cpp).
#include "walk.h"

#include "find.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

// The rules act on the input's events in its order, each once, as if each
// ran over the whole line after the one before it (keywords with the range
// rule, directives, constants): that holds because no replacement makes or
// hides a byte or a word that a later rule acts on, and a constant is
// judged on the output.
static_assert(row_breaking<keyword_table, [](const keyword_row& row) { return holds_no_rule_byte(row.replacement); }> ==
                  std::size(keyword_table),
              "keyword_table: a replacement is printable and holds no range dash '-', no directive's start, no ';' "
              "and no quote, which the range, directive and constant rules, run on the line as the keywords leave "
              "it, would find in it");
static_assert(line_end.size() == 2, "line_end: a line ends in two bytes, written in one go");
#ifndef QCONV_NO_VECTOR_UNIT
static_assert(longest_text % vec::part_size == 0,
              "longest_text: a whole number of vector parts (32 bytes with AVX2), as a replacement is copied a "
              "part at a time out of its array of longest_text bytes, and one store may go past the output by "
              "less than a part");
#endif

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// The tables that the rules read as they run, each defined here once for
// each unit, where the headers declare them (the directive rows as a
// reference to this file's table): a table defined in a header is a
// section of every file that reads it, which the linker for Windows warns
// of where optimising across files keeps it for one file alone.
constexpr class_table byte_classes = classes_of_bytes();
constexpr const directive_row (&directives)[std::size(directive_table)] = directive_table;
#ifdef QCONV_SPLAT_TABLE
constexpr splat_table splats = splat_rows();
#endif
constexpr keyword_index folded_keywords = index_keywords(case_mode::folded);  // this file's own, as only it reads them
constexpr keyword_index exact_keywords = index_keywords(case_mode::exact);

walk_end walk_lines(const line_source& source, char* out)
{
    using reason = walk_end::reason;
    const line_source in = source;  // the source as a value of its own, which no write through out can change
    const char* const text = in.text;
    const char* const full = out + in.fill;
    const keyword_index& keywords = in.mode == case_mode::exact ? exact_keywords : folded_keywords;
    // A copy of the line end, as the functions of a string_view would be
    // the variant's own in an unoptimised build, shared with the baseline.
    constexpr char end_of_line[] = {line_end[0], line_end[1]};
    constexpr std::size_t past_code = ~std::size_t{0};

    std::size_t line = in.begin;  // where the line under way begins
    std::size_t copied = line;    // text[line, copied) is written, up to out
    char* line_out = out;         // where the line under way is written
    std::size_t words_from = 0;   // no word before it is looked up: one in a directive, or past the code part
    bool directives_open = true;  // the line holds no comment_start byte so far
    char* ranges = nullptr;       // where the range rule began in the output
    char* quote = nullptr;        // where the quote that opened a constant in this line is written
    walk_end result{};
    const auto write_to = [&](std::size_t at) __attribute__((always_inline))
    {
        copy(out, text + copied, at - copied);
        out += at - copied;
        copied = at;
    };
    // Ends the walk; a line under way is written again from its start.
    const auto stop = [&](reason why) {
        result = {why, line, line_out};
        return false;
    };
    // The line ends at `at`, and the next begins at next.
    const auto end_line = [&](std::size_t at, std::size_t next) __attribute__((always_inline))
    {
        write_to(at);
        if (ranges != nullptr)
            rewrite_ranges(ranges, out);
        std::memcpy(out, end_of_line, sizeof end_of_line);
        out += sizeof end_of_line;
        copied = line = next;
        line_out = out;
        words_from = 0;
        directives_open = true;
        ranges = nullptr;
        quote = nullptr;
        return true;
    };

    // Each place is acted on where the find gives it: the lambdas are
    // inlined, which Clang would call.
    for_each_place(
        text, in.begin,
        [&](std::size_t at, std::size_t word) __attribute__((always_inline)) {
            if (word != 0) {
                const keyword* found = at >= words_from ? find_keyword(text + at, word, keywords) : nullptr;
                if (found != nullptr) {
                    write_to(at);
                    copy(out, found->replacement, found->written);
                    out += found->written;
                    copied = at + word;
                    if (found->rewrites_ranges && ranges == nullptr)
                        ranges = out;
                }
                return true;
            }
            const auto byte = static_cast<unsigned char>(text[at]);
            // Most lines end at their LF, or CR LF, with nothing for a rule
            // to finish; the LF of a CR LF is passed.
            if (byte == line_feed && at - line <= in.longest && ranges == nullptr) [[likely]]
                return end_line(at, at + 1);
            if (byte == line_feed && at < line)
                return true;
            if (is_constant_quote(byte)) {
                char* const written_at = out + (at - copied);
                if (quote != nullptr && closes_constant(quote, written_at)) {
                    write_to(at);
                    write_constant(quote);
                    copied = at + 1;
                    quote = nullptr;
                } else {
                    const char before = copied < at ? text[at - 1] : out != line_out ? out[-1] : '\0';
                    quote = opens_constant(before) ? written_at : nullptr;
                }
                return true;
            }
            if (byte == carriage_return && text[at + 1] == static_cast<char>(line_feed) && at - line <= in.longest &&
                ranges == nullptr)
                return end_line(at, at + 2);
            if (is_directive_start(byte) && directives_open) {
                write_to(at);
                copied += replace_directive(text + at, in.mode, out);
                out += copied - at;
                words_from = words_from < copied ? copied : words_from;
                return true;
            }
            if (!stops_text(byte)) {
                if (!ends_code(byte))
                    return true;  // a byte that the find gives with the rare ones, or a directive's start
                directives_open = directives_open && byte != static_cast<unsigned char>(comment_start);
                if (words_from != past_code && ranges != nullptr) {
                    write_to(at);
                    rewrite_ranges(ranges, out);
                    ranges = nullptr;
                }
                words_from = past_code;
                return true;
            }
            // A line's end, or the NUL after the text, where a line not yet
            // complete waits for more unless it is the input's last.
            if (at - line > in.longest)
                return stop(reason::reading_rules);
            if (at >= in.end && (!in.input_ended || line == in.end))
                return stop(reason::text_ended);
            if (byte == line_feed)
                return end_line(at, at + 1);
            if (byte == carriage_return && text[at + 1] == static_cast<char>(line_feed))
                return end_line(at, at + 2);
            // Every other end of a line is the reading rules' to read: a
            // 0x1A, a lone CR, a CR last in the text so far, a NUL, the end of
            // the input.
            return stop(reason::reading_rules);
        },
        // The output has room for the line under way from where it begins;
        // a line that is already longer than a plain one goes to the reading
        // rules now, not once its end is found, which may be a whole read
        // later.
        [&](std::size_t next) {
            return (line_out < full || stop(reason::output_full)) &&
                   (next <= line + in.longest || stop(reason::reading_rules));
        });
    return result;
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec

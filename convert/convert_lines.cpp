// The stages of a line, in the order the rules run: keywords and __badram
// ranges, then directives, then constants; and the line's end.
//
// One walk goes over the marks of many lines from left to right, stopping
// only where the classifier marked a byte that a rule may act on: a line's
// end, the end of its code part, the first letter of a word, a "#", a quote.
// The text between is copied as it is. The output is that of three passes in
// turn over each line, because of what the replacements hold (checked
// below): nothing that a later rule looks for, and no ";" that would move
// where a rule stops. The NUL bytes past the text given end every look ahead
// as a line's end does.
#include "convert_lines.h"

#include "directives.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t none = ~std::size_t{0};

constexpr bool holds_none_of(const substitution* table, std::string_view bytes)
{
    for (; table->key != nullptr; ++table)
        if (std::string_view(table->replacement).find_first_of(bytes) != std::string_view::npos)
            return false;
    return true;
}
// No ";" or NUL, and no "#", quote, "-" or H (with which a constant begins).
static_assert(holds_none_of(keyword_table, std::string_view(";\0#'-H", 6)));
static_assert(holds_none_of(directive_table, std::string_view(";\0#'-H", 6)));
static_assert(std::ranges::all_of(keyword_lookup::keywords, [](const keyword& k) { return k.growth <= 1; }));
// The look-aheads of constants and directives lie within the sure bits of one load.
static_assert(2 * longest_constant + 1 <= window_bits && longest_directive + 1 <= window_bits);

// After a __badram, the "-" of the code part become ":". No replacement
// holds a "-", so those of the output [from, to) are those of the text.
[[gnu::noinline]] void rewrite_ranges(char* from, const char* to)
{
    for (; from != to; ++from)
        if (is_range_dash(static_cast<unsigned char>(*from)))
            *from = range_separator;
}

// The identifier that begins at at; the first window_bits of its length are sure.
[[gnu::always_inline]] inline std::size_t word_length(const text_marks& marks, std::size_t at)
{
    return static_cast<std::size_t>(std::countr_one(bits_at(marks.identifier, at)));
}

// Directives: the pair whose key stands at the "#" at at with at least one
// more character of its line after it, or null.
[[gnu::noinline]] const substitution* directive_at(const char* text, const text_marks& marks, std::size_t at,
                                                   case_mode mode)
{
    if (mode == case_mode::exact && text[at] != '#')
        return nullptr;
    // The bytes of the line from at on, as far as the longest key and one more.
    const std::uint64_t stops = bits_at(marks.text_stop, at) & bits_below(longest_directive + 1);
    const std::size_t remaining =
        stops != 0 ? static_cast<std::size_t>(std::countr_zero(stops)) : longest_directive + 1;
    return find_directive(text + at, remaining, mode);
}

// Constants: how long text[from, to) between two quotes is once its
// keywords are replaced, as the constant rule counts it; keywords stop at
// the end of the code part.
[[gnu::noinline]] std::size_t converted_length(const char* text, const text_marks& marks, std::size_t from,
                                               std::size_t to, case_mode mode)
{
    std::size_t length = to - from;
    std::uint64_t words =
        bits_at(marks.key_start, from) & bits_below(length) & bits_before_first(bits_at(marks.code_end, from));
    for (; words != 0; words &= words - 1) {
        const std::size_t word = from + static_cast<std::size_t>(std::countr_zero(words));
        if (const keyword* found = find_keyword(text + word, word_length(marks, word), mode))
            length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(length) + found->growth);
    }
    return length;
}

// The marks of 64 bytes, from base on.
struct word_marks {
    std::size_t base;
    std::uint64_t stops;
    std::uint64_t code_ends;
    std::uint64_t words;  // key letters that begin a word
    std::uint64_t specials;

    // Every byte that a rule may act on.
    std::uint64_t all() const { return stops | code_ends | words | specials; }
};

// The walk: the state of the line under way, and the rules that change it.
template <case_mode Mode>
class line_walk {
public:
    line_walk(const line_source& source, std::size_t begin, char* out)
        : text_(source.text), marks_(source.marks), line_(begin), copied_(begin), out_(out), line_out_(out)
    {
    }

    std::size_t line() const { return line_; }
    char* line_out() const { return line_out_; }
    char* out() const { return out_; }

    // The text before this is written.
    std::size_t written_to() const { return copied_; }

    // Copies the text up to end as it is.
    [[gnu::always_inline]] void copy_to(std::size_t end)
    {
        vec::copy(out_, text_ + copied_, end - copied_);
        out_ += end - copied_;
        copied_ = end;
    }

    // The ranges of a __badram line end with its code part.
    [[gnu::always_inline]] void end_ranges()
    {
        if ((flags_ & in_ranges) != 0) [[unlikely]]
            rewrite_ranges(ranges_out_, out_);
        flags_ &= ~in_ranges;
    }

    // Keywords: a whole word of the code part that is a key is replaced;
    // after __badram the ranges of the code part take ":".
    [[gnu::always_inline]] void keyword_at(std::size_t at)
    {
        if ((flags_ & past_code) != 0)
            return;
        const std::size_t length = word_length(marks_, at);
        const keyword* found = find_keyword(text_ + at, length, Mode);
        if (found == nullptr)
            return;
        copy_to(at);
        std::memcpy(out_, found->replacement, sizeof found->replacement);
        out_ += found->length;
        copied_ = at + length;
        if (found->rewrites_ranges && (flags_ & in_ranges) == 0) {
            flags_ |= in_ranges;
            ranges_out_ = out_;
        }
    }

    // The code part ends at its first ";" or 0x80; directives stop at the
    // first ";" byte itself.
    [[gnu::always_inline]] void code_end_at(std::size_t at)
    {
        if (ends_directive_part(static_cast<unsigned char>(text_[at])))
            flags_ |= past_semicolon;
        if ((flags_ & past_code) != 0)
            return;
        if ((flags_ & in_ranges) != 0) {
            copy_to(at);
            end_ranges();
        }
        flags_ |= past_code;
    }

    // Directives: a key before the first ";" with a character after it.
    [[gnu::always_inline]] void directive_at(std::size_t at)
    {
        if ((flags_ & past_semicolon) != 0)
            return;
        const substitution* found = ::directive_at(text_, marks_, at, Mode);
        if (found == nullptr)
            return;
        const std::size_t length = std::char_traits<char>::length(found->replacement);
        copy_to(at);
        std::memcpy(out_, found->replacement, length);
        out_ += length;
        copied_ = at + length;
    }

    // Constants: an H' and the next quote, with at most longest_constant
    // characters between them once their keywords are replaced, become 0x;
    // the closing quote is dropped. A keyword that shortens the text takes
    // three characters and one apart, so that more than twice that never
    // comes down to it. A constant whose text holds nothing for the rules
    // (no "#", no end of the code part, no word that may be a keyword) is
    // written at once, closing quote and all, and its closing quote is
    // returned; otherwise the walk goes on to the marks in it.
    [[gnu::always_inline]] std::size_t quote_at(std::size_t at, const word_marks& in_hand)
    {
        if (at == closing_) {
            drop_quote(at);
            closing_ = none;
            return none;
        }
        // Text not yet written is written as it is: the character it ends
        // with is the output's to be.
        if (copied_ < at ? text_[at - 1] != constant_letter : !opens_constant(line_out_, out_))
            return none;
        copy_to(at);
        const std::size_t from = at + 1;
        // Most constants hold nothing for the rules: the next marked byte
        // is their closing quote, in the word in hand.
        const std::size_t bit = at - in_hand.base;
        const std::uint64_t marked = in_hand.all() >> bit >> 1;
        const auto gap = static_cast<std::size_t>(std::countr_zero(marked));
        if (gap <= longest_constant && bit + 1 + gap < 64 && is_quote(static_cast<unsigned char>(text_[from + gap])))
            return write_whole_constant(from, from + gap);
        // The marks of the text that may be the constant's, from the word
        // in hand when they all lie in it.
        constexpr std::size_t farthest = 2 * longest_constant + 1;
        const std::size_t offset = from - in_hand.base;
        word_marks ahead;
        if (offset + farthest <= 64) {
            ahead = {from, in_hand.stops >> offset, in_hand.code_ends >> offset, in_hand.words >> offset,
                     in_hand.specials >> offset};
        } else {
            ahead = {from, bits_at(marks_.text_stop, from), bits_at(marks_.code_end, from),
                     bits_at(marks_.key_start, from), bits_at(marks_.special, from)};
        }
        std::uint64_t candidates = ahead.specials & bits_before_first(ahead.stops) & bits_below(farthest);
        std::size_t next = from + static_cast<std::size_t>(std::countr_zero(candidates));
        bool plain = true;
        while (candidates != 0 && !is_quote(static_cast<unsigned char>(text_[next]))) {
            plain = false;  // a "#"
            candidates &= candidates - 1;
            next = from + static_cast<std::size_t>(std::countr_zero(candidates));
        }
        if (candidates == 0)
            return none;
        std::size_t length = next - from;
        const std::uint64_t inside = bits_below(length);
        const std::uint64_t words_inside = (flags_ & past_code) == 0 ? ahead.words & inside : 0;
        const bool words = words_inside != 0;
        // A keyword grows its word by one at most: a text that is short
        // enough with every word grown needs no counting.
        if (words && length + static_cast<std::size_t>(std::popcount(words_inside)) > longest_constant)
            length = converted_length(text_, marks_, from, next, Mode);
        if (length > longest_constant)
            return none;
        if (plain && !words && (ahead.code_ends & inside) == 0)
            return write_whole_constant(from, next);
        out_ = begin_constant(out_);
        copied_ = from;
        closing_ = next;
        return none;
    }

    // Copies the text up to the quote at at, and drops the quote.
    [[gnu::always_inline]] void drop_quote(std::size_t at)
    {
        copy_to(at);
        copied_ = at + 1;
    }

    // A constant whose text, from from, holds nothing for the rules: 0x and
    // its text, without its closing quote at closing, which it returns.
    [[gnu::always_inline]] std::size_t write_whole_constant(std::size_t from, std::size_t closing)
    {
        out_ = begin_constant(out_);
        copied_ = from;
        drop_quote(closing);
        return closing;
    }

    // The line ends at at; the next begins at next.
    [[gnu::always_inline]] void line_end_at(std::size_t at, std::size_t next)
    {
        copy_to(at);
        end_ranges();
        std::memcpy(out_, line_end.data(), line_end.size());
        out_ += line_end.size();
        line_ = next;
        copied_ = next;
        line_out_ = out_;
        flags_ = 0;
        closing_ = none;
    }

private:
    const char* const text_;
    const text_marks& marks_;
    std::size_t line_;    // the first byte of the line under way
    std::size_t copied_;  // the text before this is written
    char* out_;           // where the next byte goes
    char* line_out_;      // where the line's output began
    enum : unsigned {
        past_code = 1,       // past the code part
        past_semicolon = 2,  // past the line's first ";": no more directives
        in_ranges = 4,       // after a __badram, in the code part: "-" becomes ":"
    };
    unsigned flags_ = 0;
    char* ranges_out_ = nullptr;  // where that began in the output
    std::size_t closing_ = none;  // the closing quote of the constant being written
};

// The walk over the lines of text[begin, end), built for each case mode and
// for two kinds of processor below.
template <case_mode Mode>
[[gnu::always_inline]] inline walk_end walk_lines(const line_source& source, std::size_t begin, std::size_t end,
                                                  bool input_ended, const output_space& out)
{
    const char* const text = source.text;
    const text_marks& marks = source.marks;
    line_walk<Mode> walk(source, begin, out.at);
    static_assert(check_stretch % 64 == 0 && check_stretch <= piece_size - 1);
    for (std::size_t base = begin / 64 * 64, checked = base; base < end; base += 64) {
        if (base == checked) {
            checked += check_stretch;
            // A line that may pass its longest in this stretch is read by the
            // reading rules, in pieces; so is one that comes near it.
            if (checked - 1 - walk.line() > source.longest)
                return {walk_end::reason::reading_rules, walk.line(), walk.line_out()};
            // Full: the lines before the one under way are handed on, and
            // that one is converted again.
            if (walk.line_out() >= out.fill_to)
                return {walk_end::reason::output_full, walk.line(), walk.line_out()};
        }
        word_marks in_hand{base, bits_at(marks.text_stop, base), bits_at(marks.code_end, base),
                           bits_at(marks.key_start, base), bits_at(marks.special, base)};
        const std::uint64_t stops = in_hand.stops;
        const std::uint64_t ends = in_hand.code_ends;
        std::uint64_t events = in_hand.all();
        if (base <= begin) {
            // A read is converted on its own: a word begins where it begins.
            const std::uint64_t first = std::uint64_t{1} << (begin - base);
            if (is_key_letter(static_cast<unsigned char>(text[begin])))
                in_hand.words |= first;
            events = in_hand.all() & ~(first - 1);
        }
        const std::uint64_t words = in_hand.words;
        if (end - base < 64)
            events &= bits_below(end - base);
        // A rule that writes ahead of its mark clears the marks it passes in
        // this word: a keyword and a directive hold none past their first
        // byte; a CR LF and a constant written whole clear theirs. Those it
        // passed in the word before are cleared here.
        const std::size_t passed = walk.written_to() > base ? walk.written_to() - base : 0;
        events &= ~bits_below(passed);
        for (; events != 0; events &= events - 1) {
            const auto bit = static_cast<unsigned>(std::countr_zero(events));
            const std::size_t at = base + bit;
            if ((stops >> bit & 1) != 0) {
                // Most lines end in a LF, which needs no asking.
                std::size_t next = at + 1;
                if (text[at] != static_cast<char>(line_feed)) {
                    using kind = plain_line_stop::kind;
                    const plain_line_stop stop = stop_of_plain_line(text, walk.line(), at, end, input_ended);
                    switch (stop.what) {
                    case kind::line_end:
                        next = stop.next;
                        if (next == at + 2)
                            events &= ~(std::uint64_t{2} << bit);  // the LF of a CR LF is this line's
                        break;
                    case kind::input_end:
                        return {walk_end::reason::input_ended, at, walk.out()};
                    case kind::more_text:
                        return {walk_end::reason::text_ended, walk.line(), walk.line_out()};
                    case kind::reading_rules:
                        return {walk_end::reason::reading_rules, walk.line(), walk.line_out()};
                    }
                }
                walk.line_end_at(at, next);
            } else if ((words >> bit & 1) != 0) {
                walk.keyword_at(at);
            } else if (is_quote(static_cast<unsigned char>(text[at]))) {
                // The closing quote of a constant written whole is done with.
                if (const std::size_t closing = walk.quote_at(at, in_hand); closing - base < 64)
                    events &= ~(std::uint64_t{1} << (closing - base));
            } else if ((ends >> bit & 1) != 0) {
                walk.code_end_at(at);
                // No keyword is looked for past the code part: the words
                // after it up to the line's end are passed over at once.
                const std::uint64_t later = stops >> bit;
                events &= ~(words & (bits_before_first(later) << bit));
            } else {
                walk.directive_at(at);
            }
        }
    }
    // The text ran out inside a line: it is converted again, whole, when
    // the rest of it has come; at the end of the input it is the last line.
    if (walk.line() >= end)
        return {walk_end::reason::text_ended, end, walk.out()};
    if (end - walk.line() > source.longest)
        return {walk_end::reason::reading_rules, walk.line(), walk.line_out()};
    if (!input_ended)
        return {walk_end::reason::text_ended, walk.line(), walk.line_out()};
    walk.line_end_at(end, end);
    return {walk_end::reason::text_ended, end, walk.out()};
}

template <case_mode Mode>
walk_end walk_lines_baseline(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                             const output_space& out)
{
    return walk_lines<Mode>(source, begin, end, input_ended, out);
}

#ifdef QCONV_AVX2_VARIANT
// The walk built for processors with AVX2 and BMI2, which shift by a
// register and clear the lowest set bit in one instruction each, and copy
// with three-operand moves.
template <case_mode Mode>
[[gnu::target("avx2,bmi,bmi2")]] walk_end walk_lines_avx2(const line_source& source, std::size_t begin, std::size_t end,
                                                          bool input_ended, const output_space& out)
{
    return walk_lines<Mode>(source, begin, end, input_ended, out);
}
#endif

}  // namespace

walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out)
{
    const bool exact = source.mode == case_mode::exact;
#ifdef QCONV_AVX2_VARIANT
    if (vec::runs_avx2)
        return exact ? walk_lines_avx2<case_mode::exact>(source, begin, end, input_ended, out)
                     : walk_lines_avx2<case_mode::folded>(source, begin, end, input_ended, out);
#endif
    return exact ? walk_lines_baseline<case_mode::exact>(source, begin, end, input_ended, out)
                 : walk_lines_baseline<case_mode::folded>(source, begin, end, input_ended, out);
}

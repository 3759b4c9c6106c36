// The conversion rules written as directly as they read, on a std::string.
#include "reference_conversion.h"

#include "convert/directives.h"
#include "convert/hex_constants.h"
#include "convert/keywords.h"
#include "convert/reading_rules.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Converts source lines by table: keywords are replaced word by word, directives wherever their
// characters occur before a comment, and quoted constants get a prefix. reference_output cuts the
// input into pieces, and reference_conversion takes each through the three passes, which edit one
// string in place, each working on the result of the one before. No text carries over between
// pieces, so a word cut by a boundary is seen as two.
struct pair {
    std::string key;
    std::string replacement;
    bool rewrites_ranges;
};

std::string in_upper_case(std::string text)
{
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    return text;
}

// The keyword table as the rule reads: its rows, then the same rows in upper case.
std::vector<pair> keyword_pairs_of_table()
{
    std::vector<pair> pairs;
    std::ranges::transform(keyword_table, std::back_inserter(pairs), [](const keyword_row& row) {
        return pair{row.key, row.replacement, row.rewrites_ranges};
    });
    // These rows must follow the rows as written, since keywords_pass takes the first match. With
    // case ignored, IF already matches the row for if and gets its replacement as the table writes
    // it.
    std::ranges::transform(keyword_table, std::back_inserter(pairs), [](const keyword_row& row) {
        return pair{in_upper_case(row.key), in_upper_case(row.replacement), row.rewrites_ranges};
    });
    return pairs;
}
const std::vector<pair> keyword_pairs = keyword_pairs_of_table();

// The directive table likewise.
std::vector<pair> directive_pairs_of_table()
{
    std::vector<pair> pairs;
    std::ranges::transform(directive_table, std::back_inserter(pairs), [](const directive_row& row) {
        return pair{row.key, row.replacement, false};
    });
    std::ranges::transform(directive_table, std::back_inserter(pairs), [](const directive_row& row) {
        return pair{in_upper_case(row.key), in_upper_case(row.replacement), false};
    });
    return pairs;
}
const std::vector<pair> directive_pairs = directive_pairs_of_table();

// Drops the top bit, so byte 0xE9 counts as 0x69, the letter i.
int seven(char c)
{
    return static_cast<unsigned char>(c) & 0x7F;
}
int fold(int c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
// The dot belongs to words, so .if is read as one word, not as if after a dot.
bool letter(int c)
{
    return (fold(c) >= 'a' && fold(c) <= 'z') || c == '_' || c == '$' || c == '.';
}
bool digit(int c)
{
    return c >= '0' && c <= '9';
}
bool same(char a, char b, bool exact)
{
    return exact ? a == b : fold(seven(a)) == fold(seven(b));
}

bool equal(const std::string& word, const std::string& key, bool exact)
{
    if (word.size() != key.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (!same(word[i], key[i], exact))
            return false;
    return true;
}

void keywords_pass(std::string& line, bool exact)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const int c = seven(line[i]);
        // Real NULs are cut off before this pass; a zero here is byte 0x80 without its top bit.
        if (c == 0 || c == comment_start)
            return;
        if (digit(c) || letter(c)) {
            std::size_t end = i + 1;
            std::string word(1, static_cast<char>(c));
            while (end < line.size() && (letter(seven(line[end])) || digit(seven(line[end])))) {
                // Characters past the 79th are not compared, but end still moves over them, so a
                // replacement takes out the whole word.
                if (word.size() < 79)
                    word += static_cast<char>(seven(line[end]));
                ++end;
            }
            // A word that begins with a digit is skipped whole, so the if in 1if is not found.
            if (letter(c)) {
                for (const auto& p : keyword_pairs) {
                    if (!equal(word, p.key, exact))
                        continue;
                    line.replace(i, end - i, p.replacement);
                    end = i + p.replacement.size();
                    if (p.rewrites_ranges)
                        for (std::size_t k = end; k < line.size(); ++k) {
                            const int d = seven(line[k]);
                            if (d == 0 || d == comment_start)
                                break;
                            if (d == range_dash)
                                line[k] = range_separator;
                        }
                    break;
                }
            }
            i = end;
        } else {
            ++i;
        }
    }
}

void directives_pass(std::string& line, bool exact)
{
    // Signed, so that a key longer than the line gives a negative bound and no turn of the loop,
    // where unsigned would wrap.
    const long length = static_cast<long>(line.size());
    for (const auto& p : directive_pairs) {
        const long n = static_cast<long>(p.key.size());
        // A key at the very end of the line is not tried: with 10 characters and a key of 4, i
        // runs from 0 to 5.
        for (long i = 0; i < length - n; ++i) {
            if (line[static_cast<std::size_t>(i)] == comment_start)
                break;
            bool match = true;
            for (long k = 0; k < n && match; ++k)
                match = same(line[static_cast<std::size_t>(i + k)], p.key[static_cast<std::size_t>(k)], exact);
            if (match)
                line.replace(static_cast<std::size_t>(i), static_cast<std::size_t>(n), p.replacement);
        }
    }
}

// Heeds neither comments nor the case mode, and accepts any characters between the quotes. H'1F'
// becomes 0x1F.
void constants_pass(std::string& line)
{
    const long length = static_cast<long>(line.size());
    for (long i = 0; i < length - 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Each conversion takes out a closing quote, so the line may have become shorter than
        // length.
        if (at + 1 >= line.size() || line[at] != constant_letter || line[at + 1] != constant_quote)
            continue;
        for (std::size_t k = at + 2; k <= at + 2 + longest_constant && k < line.size(); ++k) {
            if (line[k] == constant_quote) {
                // The closing quote goes first: erasing it leaves at valid, while a prefix of
                // another length put in first would move k.
                line.erase(k, 1);
                line.replace(at, 2, constant_prefix);
                break;
            }
        }
    }
}

}  // namespace

std::string reference_conversion(const std::string& line, bool exact)
{
    std::string text = line.substr(0, line.find('\0'));
    keywords_pass(text, exact);
    directives_pass(text, exact);
    constants_pass(text);
    return text;
}

reference_result reference_output(const std::string& input, bool exact)
{
    const std::size_t most_stored = piece_size;  // bytes one read stores at most
    reference_result result;
    bool line_open = false;  // the last piece filled its read before its line's LF
    std::size_t at = 0;
    for (;;) {
        // One read: store bytes up to and with a LF, or until it holds
        // most_stored of them, or a 0x1A or the end of the input.
        std::string stored;
        bool met_end_of_text = false;
        bool after_cr = false;
        while (at < input.size()) {
            const char byte = input[at++];
            // Of two CRs in a row the second is stored and counts towards the piece, though the
            // text leaves it out.
            if (byte == '\r' && !after_cr) {
                after_cr = true;  // dropped; the next byte is taken as it is
                continue;
            }
            after_cr = false;
            // After stored bytes a 0x1A ends only this read, and the next goes on behind it: a,
            // 0x1A, b gives two lines.
            if (byte == '\x1a') {
                met_end_of_text = true;
                break;
            }
            stored += byte;
            if (byte == '\n' || stored.size() == most_stored)
                break;
        }
        if (stored.empty()) {
            result.ended_by_end_of_text = met_end_of_text;
            break;  // nothing after this read is read
        }

        // Its text: what it stored before the first NUL, less CR and LF.
        std::string text;
        for (const char byte : stored.substr(0, stored.find('\0')))
            if (byte != '\r' && byte != '\n')
                text += byte;
        result.output += reference_conversion(text, exact);

        // When a line's text fills the piece exactly, the next read stores its LF alone, which
        // adds no text and writes the one line end.
        line_open = stored.size() == most_stored && stored.back() != '\n';
        if (!line_open)
            result.output += "\r\n";
    }
    if (line_open)
        result.output += "\r\n";  // the input ended inside a long line
    return result;
}

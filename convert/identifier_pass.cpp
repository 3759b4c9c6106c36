// Keywords before the comment, and the address ranges of a __badram line.
#include "identifier_pass.h"

#include "char_tables.h"
#include "directive_pass.h"
#include "hex_constant_pass.h"
#include "line_buffer.h"
#include "shared_state.h"

#include <cstring>

namespace {
void rewrite_range_dashes();
}

void convert_line()
{
    line_cursor = line_buffer;
    for (int c = get_char(); c != '\0' && c != ';'; c = get_char()) {
        if (is_digit(c)) {
            // A token that begins with a digit (10h, 0x1F) is never a keyword.
            while (is_identifier_char(get_char())) {
            }
            unget_char();
        } else if (is_letter(c)) {
            char word[word_buffer_size];
            scan_identifier(c, word);
            substitute_keyword(word);
        }
    }
    substitute_directives();
    convert_hex_constants();
}

bool substitute_keyword(const char* word)
{
    const bool exact = case_sensitive != 0;
    for (const substitution* pair = keyword_table; pair->key != nullptr; ++pair) {
        if (!match_word(word, pair->key, exact))
            continue;
        const std::size_t word_length = std::strlen(word);
        char* const start = line_cursor - word_length;
        splice_text(start, word_length, pair->replacement);
        line_cursor = start + std::strlen(pair->replacement);
        if (match_word(pair->key, "__badram", false))
            rewrite_range_dashes();
        return true;
    }
    return false;
}

namespace {

// In a __badram line every "-" before the comment is a range: it becomes ":".
void rewrite_range_dashes()
{
    char* const resume = line_cursor;
    for (int c = get_char(); c != '\0' && c != ';'; c = get_char())
        if (c == '-')
            line_cursor[-1] = ':';
    line_cursor = resume;
}

}  // namespace

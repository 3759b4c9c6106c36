// Directives found as plain substrings of the line, before the comment.
#include "directive_pass.h"

#include "line_buffer.h"
#include "shared_state.h"

#include <cstring>

void substitute_directives()
{
    const bool exact = case_sensitive != 0;
    const auto length = static_cast<long>(std::strlen(line_buffer));
    for (const substitution* pair = directive_table; pair->key != nullptr; ++pair) {
        const auto key_length = static_cast<long>(std::strlen(pair->key));
        // A key counts only when at least one character follows it.
        for (long i = 0; i < length - key_length; ++i) {
            if (line_buffer[i] == ';')
                break;
            if (match_prefix(line_buffer + i, pair->key, exact, static_cast<std::size_t>(key_length)))
                splice_text(line_buffer + i, static_cast<std::size_t>(key_length), pair->replacement);
        }
    }
}

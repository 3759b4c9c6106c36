// The three passes in turn over a block of lines. Built once for each
// vector unit that the program carries (see vector_unit.cpp).
#include "lines.h"

#include "directives.h"
#include "finders.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"

#include <algorithm>
#include <cstring>

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

static_assert(line_end == "\r\n", "line_end: the directive and constant passes take its CR for the end of a line");

block_end convert_block(const line_source& source, char* work, char* out)
{
    using reason = block_end::reason;
    using kind = plain_line_stop::kind;
    const line_source in = source;  // the source as a value of its own, which no write through work can change
    char* written = work;
    const char* const full = work + block_fill;
    std::size_t line = in.begin;
    reason why = reason::text_ended;
    const keyword_pass keywords(in.mode);
    finder<stops_text> stops(in.text, std::max(line, in.stop_free_to), in.end);
    for (std::size_t at = stops.next();; at = stops.next()) {
        if (at < line)
            continue;  // the LF of a CR LF
        if (at - line > in.longest) {
            why = reason::reading_rules;
            break;
        }
        if (at >= in.end) {  // the text ran out: the NUL bytes after it end it
            at = in.end;
            if (!in.input_ended || line == at)
                break;
        }
        if (written >= full) {
            why = reason::block_full;
            break;
        }
        // At the end of the input, what is left is a line.
        std::size_t next = at;
        if (at != in.end) {
            const plain_line_stop stop = stop_of_plain_line(in.text, line, at, in.end, in.input_ended);
            if (stop.what != kind::line_ended) {
                why = stop.what == kind::input_end   ? reason::input_ended
                      : stop.what == kind::more_text ? reason::text_ended
                                                     : reason::reading_rules;
                break;
            }
            next = stop.next;
        }
        written = keywords.replace(in.text + line, at - line, written);
        std::memcpy(written, line_end.data(), line_end.size());
        written += line_end.size();
        line = next;
    }
    // The finders of the passes find nothing in the NUL bytes after the block.
    const auto size = static_cast<std::size_t>(written - work);
    std::memset(written, 0, 2 * vec::width);
    replace_directives(work, size, in.mode);
    return {why, line, rewrite_constants(work, size, out)};
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec

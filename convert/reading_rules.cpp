// A read by the text-stream rules, a byte at a time.
#include "reading_rules.h"

#include <cstring>

void piece_reader::start()
{
    stored_ = 0;
    length_ = 0;
    after_cr_ = false;
    past_nul_ = false;
    filled_read_ = false;
}

piece_reader::outcome piece_reader::take(const char* from, const char* to, bool input_ended, std::size_t& taken)
{
    const char* at = from;
    while (at != to) {
        const auto byte = static_cast<unsigned char>(*at++);
        if (byte == carriage_return && !after_cr_) {
            after_cr_ = true;
            continue;
        }
        after_cr_ = false;  // the byte after a CR is taken as it is
        if (byte == end_of_text) {
            taken = static_cast<std::size_t>(at - from);
            return finish(false);
        }
        ++stored_;
        if (byte == '\0')
            past_nul_ = true;
        else if (byte != carriage_return && byte != line_feed && !past_nul_)
            text_[length_++] = static_cast<char>(byte);
        if (byte == line_feed || stored_ == piece_size) {
            taken = static_cast<std::size_t>(at - from);
            return finish(byte == line_feed);
        }
    }
    taken = static_cast<std::size_t>(at - from);
    return input_ended ? finish(false) : outcome::more;
}

piece_reader::outcome piece_reader::finish(bool ended_by_line_feed)
{
    if (stored_ == 0)
        return outcome::end_of_input;
    filled_read_ = !ended_by_line_feed && stored_ == piece_size;
    text_[length_] = static_cast<char>(line_feed);
    std::memset(text_ + length_ + 1, 0, vec::text_padding);
    return outcome::piece;
}

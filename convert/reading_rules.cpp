// A read by the text-stream rules, a byte at a time.
#include "reading_rules.h"

#include <cstring>

void read_piece(const char* from, const char* to, piece& read)
{
    const char* at = from;
    std::size_t stored = 0;  // CRs and NULs among them
    bool past_nul = false;   // the text has ended at a NUL
    auto byte = static_cast<unsigned char>(line_feed);
    read.length = 0;
    while (at != to && stored < piece_size) {
        byte = static_cast<unsigned char>(*at++);
        if (byte == carriage_return) {
            if (at == to)
                break;
            byte = static_cast<unsigned char>(*at++);  // the byte after a CR is taken as it is
        }
        if (byte == end_of_text)
            break;
        ++stored;
        if (byte == '\0')
            past_nul = true;
        else if (byte != carriage_return && byte != line_feed && !past_nul)
            read.text[read.length++] = static_cast<char>(byte);
        if (byte == line_feed)
            break;
    }
    read.taken = static_cast<std::size_t>(at - from);
    read.ends_input = stored == 0;
    read.ends_line = stored < piece_size || byte == line_feed;
    read.text[read.length] = static_cast<char>(line_feed);
    std::memset(read.text + read.length + 1, 0, vec::text_padding);
}

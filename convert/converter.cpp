// The read-convert-write loop over chunks of input: plain lines go from the
// input buffer through the walk (walk.h) to the output buffer; the others
// are read by the text-stream rules first.
#include "converter.h"

#include <cstdlib>
#include <cstring>

void converter::start(case_mode mode, byte_sink& sink)
{
    mode_ = mode;
    sink_ = &sink;
    ended_ = false;
    line_open_ = false;
    begin_ = 0;
    end_ = 0;
    fresh_ = 0;
    used_ = 0;
}

std::span<char> converter::space()
{
    // What is left unconverted moves to the front: each chunk is read into
    // the same memory.
    if (begin_ > 0) {
        std::memmove(input_, input_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    return {input_ + end_, chunk_size};
}

// The input is walked once a chunk of it has come since the last walk, or
// it holds a whole read, which the reading rules may need: so a line that
// waits for its end, or for a read, is walked again only after a chunk of
// new input, however small the chunks.
void converter::convert(std::size_t size)
{
    if (ended_)
        return;
    end_ += size;
    fresh_ += size;
    if (fresh_ >= chunk_size || holds_a_read(false)) {
        fresh_ = 0;
        convert_input(false);
    }
}

void converter::finish()
{
    convert_input(true);
    if (line_open_) {
        std::memcpy(output_ + used_, line_end.data(), line_end.size());
        used_ += line_end.size();
        line_open_ = false;
    }
    if (used_ > 0)
        sink_->write(output_, used_);
    used_ = 0;
}

// Hands on the whole chunks of output, and moves the rest to the front. So
// every write but the last ends at a multiple of chunk_size: a file
// written in such chunks is kept in large pages, which costs the system
// half as much as writes that begin anywhere.
void converter::hand_on()
{
    const std::size_t whole = used_ / chunk_size * chunk_size;
    sink_->write(output_, whole);
    used_ -= whole;
    std::memmove(output_, output_ + whole, used_);
}

// Walks the lines of text[begin, end) into the output, after what it holds.
walk_end converter::walk(const char* text, std::size_t begin, std::size_t end, bool input_ended, std::size_t longest)
{
    if (used_ >= chunk_size)
        hand_on();
    char* const out = output_ + used_;
    const walk_end done = walk_lines({text, begin, end, input_ended, longest, mode_, chunk_size - used_}, out);
    if (done.out != out)
        line_open_ = false;  // a line has ended
    used_ = static_cast<std::size_t>(done.out - output_);
    return done;
}

void converter::convert_input(bool input_ended)
{
    std::memset(input_ + end_, 0, vec::text_padding);
    while (!ended_ && begin_ < end_) {
        const walk_end done = walk(input_, begin_, end_, input_ended, piece_size - 1);
        begin_ = done.at;
        if (done.why == walk_end::reason::text_ended)
            return;
        if (done.why == walk_end::reason::reading_rules) {
            // The line waits for a whole read, and is walked again then.
            if (!holds_a_read(input_ended))
                return;
            read_piece(input_ + begin_, input_ + end_, piece_);
            begin_ += piece_.taken;
            ended_ = piece_.ends_input;
            if (ended_)
                begin_ = end_;  // nothing after the end is converted, nor kept
            else
                convert_piece();
        }
    }
}

// A piece that the reading rules gave is a plain line of its own, which a
// walk takes whole: anything else would lose it.
void converter::convert_piece()
{
    const walk_end done = walk(piece_.text, 0, piece_.length + 1, true, piece_size);
    // A walk that stopped short of the piece's end would drop the rest of
    // it: better no output than a wrong one.
    if (done.at != piece_.length + 1)
        std::abort();
    line_open_ = !piece_.ends_line;
    if (line_open_)
        used_ -= line_end.size();  // the line goes on in the next piece
}

// The read-convert-write loop over chunks of input: plain lines go from the
// input buffer through the walk (walk.h) to the output buffer; the others
// are read by the text-stream rules first.
#include "converter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void converter::start(case_mode mode, byte_sink& sink)
{
    mode_ = mode;
    sink_ = &sink;
    ended_ = false;
    line_open_ = false;
    in_piece_ = false;
    begin_ = 0;
    end_ = 0;
    stop_free_to_ = 0;
    used_ = 0;
}

std::span<char> converter::space()
{
    // What is left unconverted, at most a piece and a CR (a line waiting for
    // its end), moves to the front: each chunk is read into the same memory.
    if (begin_ > 0) {
        std::memmove(input_, input_ + begin_, end_ - begin_);
        end_ -= begin_;
        stop_free_to_ = stop_free_to_ > begin_ ? stop_free_to_ - begin_ : 0;
        begin_ = 0;
    }
    return {input_ + end_, chunk_size};
}

void converter::convert(std::size_t size)
{
    if (ended_)
        return;
    end_ += size;
    std::memset(input_ + end_, 0, vec::text_padding);
    convert_input(false);
}

void converter::finish()
{
    std::memset(input_ + end_, 0, vec::text_padding);  // what was left may have moved since
    convert_input(true);
    if (line_open_) {
        std::memcpy(output_ + used_, line_end.data(), line_end.size());
        used_ += line_end.size();
        line_open_ = false;
    }
    flush();
}

void converter::flush()
{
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

void converter::convert_input(bool input_ended)
{
    while (!ended_) {
        if (in_piece_) {
            std::size_t taken = 0;
            const auto outcome = pieces_.take(input_ + begin_, input_ + end_, input_ended, taken);
            begin_ += taken;
            if (outcome == piece_reader::outcome::more)
                return;
            in_piece_ = false;
            if (outcome == piece_reader::outcome::end_of_input)
                ended_ = true;
            else
                convert_piece();
            continue;
        }
        if (begin_ == end_ || waits_for_line_end(input_ended))
            return;
        if (used_ >= chunk_size)
            hand_on();
        char* const out = output_ + used_;
        const walk_end done =
            walk_lines({input_, begin_, end_, input_ended, piece_size - 1, mode_, chunk_size - used_}, out);
        if (done.out != out)
            line_open_ = false;  // a line has ended
        used_ = static_cast<std::size_t>(done.out - output_);
        begin_ = done.at;
        if (done.why == walk_end::reason::text_ended) {
            // The line left unfinished holds no stop but for a CR at its end,
            // which waits for the byte after it.
            stop_free_to_ = end_ > begin_ ? end_ - 1 : begin_;
            return;
        }
        in_piece_ = done.why == walk_end::reason::reading_rules;
        ended_ = done.why == walk_end::reason::input_ended;
        if (in_piece_)
            pieces_.start();
    }
}

// Whether the line that an earlier chunk left unfinished is still waiting for
// its end: then it is not walked again, so that small chunks do not make a
// long line walked anew from its start each time.
bool converter::waits_for_line_end(bool input_ended)
{
    if (input_ended || stop_free_to_ <= begin_)
        return false;
    std::size_t at = stop_free_to_;
    while (at < end_ && !stops_text(static_cast<unsigned char>(input_[at])))
        ++at;
    if (at < end_ || end_ - begin_ > piece_size - 1)
        return false;  // its end has come, or it goes to the reading rules
    stop_free_to_ = end_;
    return true;
}

// A piece that the reading rules gave is a plain line of its own, which a
// walk takes whole: anything else would lose it.
void converter::convert_piece()
{
    if (used_ >= chunk_size)
        hand_on();
    const std::size_t length = pieces_.length();
    const walk_end done =
        walk_lines({pieces_.text(), 0, length + 1, true, piece_size, mode_, chunk_size - used_}, output_ + used_);
    // A walk that stopped short of the piece's end would drop the rest of
    // it: better no output than a wrong one.
    if (done.at != length + 1)
        std::abort();
    used_ = static_cast<std::size_t>(done.out - output_);
    line_open_ = !pieces_.ends_line();
    if (line_open_)
        used_ -= line_end.size();  // the line goes on in the next piece
}

// The conversion of one input: bytes in, in chunks of any size, converted
// bytes out to a sink. It knows no files.
#pragma once

#include "lexical.h"
#include "reading_rules.h"
#include "vector.h"
#include "walk.h"

#include <cstddef>
#include <span>

// Where the converted bytes go, in large writes.
class byte_sink {
public:
    virtual void write(const char* data, std::size_t size) = 0;

protected:
    ~byte_sink() = default;
};

class converter {
public:
    static constexpr std::size_t chunk_size = 65536;  // bytes that space() offers at least

    // Begins the conversion of an input. The sink stays in use until finish.
    void start(case_mode mode, byte_sink& sink);

    // Room for the next chunk of input, chunk_size bytes: fill as
    // much of it as there is, then hand the bytes over with convert(size).
    std::span<char> space();
    void convert(std::size_t size);

    // The input has ended: converts what is left of it and hands all the
    // output to the sink.
    void finish();

    // A read that stored nothing (a 0x1A at the start of a line, or a CR
    // that was all the input had left) has ended the input for good:
    // nothing after it is converted. It is told once the converter holds a
    // whole read past it, or has finished.
    bool ended() const { return ended_; }

private:
    void convert_input(bool input_ended);
    bool holds_a_read(bool input_ended) const { return input_ended || end_ - begin_ >= read_most; }
    void convert_piece();
    walk_end walk(const char* text, std::size_t begin, std::size_t end, bool input_ended, std::size_t longest);
    void hand_on();

    // Room for what is not converted yet, less than a read, the next chunk,
    // and what the walk reads past them.
    static constexpr std::size_t input_size = read_most + chunk_size + vec::text_padding;

    case_mode mode_ = case_mode::folded;
    byte_sink* sink_ = nullptr;
    bool ended_ = false;
    bool line_open_ = false;  // the last piece filled its read: its line end is still to come
    std::size_t begin_ = 0;   // input_[begin_, end_) is still to be converted
    std::size_t end_ = 0;
    std::size_t fresh_ = 0;  // input bytes come since the last walk
    std::size_t used_ = 0;   // output_ bytes not yet handed to the sink

    // What is left of earlier chunks, the next chunk, and the NUL bytes that
    // the walk reads past them; a piece; the output not yet handed on, and a
    // line.
    alignas(64) char input_[input_size]{};
    piece piece_{};
    alignas(64) char output_[chunk_size + output_room(input_size)]{};
};

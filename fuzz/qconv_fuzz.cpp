// Arbitrary bytes through the reading rules and all three passes, checking
// what must hold for every input, and that every line comes out as the plain
// reference conversion gives it.
//
// The first byte picks the case mode; the rest is the file. Every converted
// piece is written as a line, and the bytes written are read back and checked.
#include "convert/identifier_pass.h"
#include "convert/line_buffer.h"
#include "convert/shared_state.h"
#include "reference_conversion.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

text_stream fuzz_input;
text_stream fuzz_output;

int file_with(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("qconv_fuzz", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    return fd;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    case_sensitive = data[0] & 1;
    const int in = file_with(data + 1, size - 1);
    const int out = memfd_create("qconv_fuzz_out", 0);
    check(out >= 0);
    text_attach_input(fuzz_input, in);
    text_attach_output(fuzz_output, out);
    input_file = &fuzz_input;

    std::size_t line_ends = 0;
    bool ends_line = true;
    bool line_open = false;
    while (read_line(ends_line)) {
        line_ends += ends_line ? 1 : 0;
        line_open = !ends_line;
        check(std::strlen(line_buffer) < line_read_limit);
        const std::string read(line_buffer);
        const std::size_t length = convert_line();
        check(length == std::strlen(line_buffer));
        check(std::string_view(line_buffer, length) == reference_conversion(read, case_sensitive != 0));
        check(length < line_buffer_size);
        check(std::string_view(line_buffer, length).find_first_of("\r\n") == std::string_view::npos);
        check(ends_line ? text_write_line(fuzz_output, line_buffer, length)
                        : text_write(fuzz_output, line_buffer, length));
    }
    if (line_open) {
        check(text_write(fuzz_output, "\n", 1));
        ++line_ends;
    }
    check(!fuzz_input.failed);
    check(text_flush(fuzz_output));

    // Every line ends with CR LF and holds no CR, LF or NUL; one line a line
    // read, whatever its pieces.
    const off_t written = lseek(out, 0, SEEK_CUR);
    std::vector<char> bytes(static_cast<std::size_t>(written));
    check(pread(out, bytes.data(), bytes.size(), 0) == written);
    std::size_t lines = 0;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            check(i + 1 < bytes.size() && bytes[i + 1] == '\n');
            ++lines;
            line_start = i + 2;
            ++i;
        } else {
            check(bytes[i] != '\n' && bytes[i] != '\0');
        }
    }
    check(line_start == bytes.size());
    check(lines == line_ends);

    text_close(fuzz_input);
    text_close(fuzz_output);
    input_file = nullptr;
    case_sensitive = 0;
    return 0;
}

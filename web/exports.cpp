// What the page calls in the module: the conversion of one file at a time,
// whose output goes to the page as it comes, and the names of the files
// chosen together, judged by the command line's rules, with its messages.
#include "chosen_files.h"

#include "convert/converter.h"
#include "convert/vector.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

// The page copies each write out of the module's memory before it returns.
[[clang::import_module("page"), clang::import_name("output")]] void page_output(const char* data, std::size_t size);

namespace {

class page_sink final : public byte_sink {
public:
    void write(const char* data, std::size_t size) override { page_output(data, size); }
};

// Large, and one file at a time.
constinit converter conversion;
page_sink sink;

// The command line's messages, for a name that the page refuses.
constexpr std::string_view too_long_before = "File Specification ";
constexpr std::string_view too_long_after = " is too long.";
constexpr std::string_view cannot = ": cannot ";
constexpr std::string_view overwrite_input = "overwrite input.";
constexpr std::string_view write_twice = "write twice.";
// Room for the verdict on a name, besides the name itself.
constexpr std::size_t verdict_room =
    too_long_before.size() + too_long_after.size() + name_buffer_size + cannot.size() + overwrite_input.size();
static_assert(overwrite_input.size() >= write_twice.size(), "verdict_room: the longer refusal");

// The names last chosen, and the verdict on each, in one block.
struct chosen_names {
    void* block = nullptr;
    std::span<chosen_file> files;
    std::span<const char*> verdicts;
    char* text = nullptr;  // the names, each ended by a NUL
    char* verdict_text = nullptr;
};
chosen_names chosen;

char* append(char* to, std::string_view text)
{
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

// The message about a refused file, ended by a NUL; returns where it ends.
char* write_refusal(const chosen_file& file, char* to)
{
    if (file.refused == refusal::too_long)
        to = append(append(append(to, too_long_before), file.name), too_long_after);
    else
        to = append(append(append(to, file.output.text), cannot),
                    file.refused == refusal::overwrites_input ? overwrite_input : write_twice);
    *to = '\0';
    return to + 1;
}

}  // namespace

[[clang::export_name("chunk_size")]] std::size_t chunk_size()
{
    return converter::chunk_size;
}

// The vector unit that the conversion runs on: "simd128" or "portable".
[[clang::export_name("unit")]] const char* unit()
{
    return vec::unit_in_use();
}

[[clang::export_name("start")]] void start(int exact)
{
    conversion.start(exact != 0 ? case_mode::exact : case_mode::folded, sink);
}

[[clang::export_name("space")]] char* space()
{
    return conversion.space().data();
}

[[clang::export_name("convert")]] void convert(std::size_t size)
{
    conversion.convert(size);
}

[[clang::export_name("finish")]] void finish()
{
    conversion.finish();
}

[[clang::export_name("ended")]] int ended()
{
    return conversion.ended() ? 1 : 0;
}

// Room for the text of count names, each ended by a NUL, in place of the
// names before; null when it cannot be had.
[[clang::export_name("choose")]] char* choose(std::size_t count, std::size_t text_size)
{
    std::free(chosen.block);
    chosen = {};
    const std::size_t verdicts_size = text_size + count * verdict_room;
    void* const block = std::malloc(count * (sizeof(chosen_file) + sizeof(const char*)) + text_size + verdicts_size);
    if (block == nullptr)
        return nullptr;
    chosen.block = block;
    chosen.files = std::span(static_cast<chosen_file*>(block), count);
    chosen.verdicts = std::span(reinterpret_cast<const char**>(chosen.files.data() + count), count);
    chosen.text = reinterpret_cast<char*>(chosen.verdicts.data() + count);
    chosen.verdict_text = chosen.text + text_size;
    return chosen.text;
}

// Judges the names written into the room; 0 when memory for it is lacking.
[[clang::export_name("judge")]] int judge()
{
    const char* name = chosen.text;
    for (chosen_file& file : chosen.files) {
        file = {name, {}, refusal::none};
        name += std::strlen(name) + 1;
    }
    if (!judge_chosen_files(chosen.files))
        return 0;
    char* message = chosen.verdict_text;
    for (std::size_t i = 0; i < chosen.files.size(); ++i) {
        const chosen_file& file = chosen.files[i];
        chosen.verdicts[i] = file.refused == refusal::none ? file.output.text : message;
        if (file.refused != refusal::none)
            message = write_refusal(file, message);
    }
    return 1;
}

[[clang::export_name("refused")]] int refused(std::size_t which)
{
    return chosen.files[which].refused != refusal::none ? 1 : 0;
}

// The output's name of a file that is converted; the command line's message
// about one that is refused.
[[clang::export_name("verdict")]] const char* verdict(std::size_t which)
{
    return chosen.verdicts[which];
}

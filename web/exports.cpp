// What the page calls in the module: the conversion of one file at a time,
// whose output goes to the page as it comes, and the names of the files
// chosen together, judged by the command line's rules.
#include "chosen_files.h"

#include "convert/converter.h"
#include "convert/vector.h"

#include <cstdlib>
#include <cstring>
#include <span>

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

// The files last chosen, and their names after them in one block.
std::span<chosen_file> chosen;

}  // namespace

[[clang::export_name("chunk_size")]] std::size_t chunk_size()
{
    return converter::chunk_size;
}

// The vector unit that the conversion was built for.
[[clang::export_name("unit")]] const char* unit()
{
#ifdef QCONV_NO_VECTOR_UNIT
    return "portable";
#else
    return "simd128";
#endif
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

// Room for the names of count files, text_size bytes with a NUL after each,
// in place of those chosen before; null when it cannot be had.
[[clang::export_name("choose")]] char* choose(std::size_t count, std::size_t text_size)
{
    std::free(chosen.data());
    chosen = {};
    void* const block = std::malloc(count * sizeof(chosen_file) + text_size);
    if (block == nullptr)
        return nullptr;
    chosen = std::span(static_cast<chosen_file*>(block), count);
    return reinterpret_cast<char*>(chosen.data() + count);
}

// Judges the names written into the room; 0 when memory for it is lacking.
[[clang::export_name("judge")]] int judge()
{
    const char* name = reinterpret_cast<const char*>(chosen.data() + chosen.size());
    for (chosen_file& file : chosen) {
        file.name = name;
        name += std::strlen(name) + 1;
    }
    return judge_chosen_files(chosen) ? 1 : 0;
}

[[clang::export_name("too_long")]] int too_long(std::size_t which)
{
    return chosen[which].too_long ? 1 : 0;
}

[[clang::export_name("output")]] const char* output(std::size_t which)
{
    return chosen[which].output.text;
}

// Why the output may not be written, in the command line's words, or null.
[[clang::export_name("refused")]] const char* refused(std::size_t which)
{
    return chosen[which].refused;
}

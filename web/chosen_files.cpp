// Clashing names found by sorting the names of the inputs and the outputs
// together.
#include "chosen_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

namespace {

// A chosen file's name or its output's, folded as the command line folds.
struct folded_name {
    file_name text;
    bool of_output;
    std::size_t which;
};

// Equal names together: an input's first, then the outputs in the order
// chosen.
bool before(const folded_name& a, const folded_name& b)
{
    const int order = std::strcmp(a.text.text, b.text.text);
    return order != 0 ? order < 0 : std::tie(a.of_output, a.which) < std::tie(b.of_output, b.which);
}

}  // namespace

bool judge_chosen_files(std::span<chosen_file> files)
{
    const std::unique_ptr<folded_name, decltype(&std::free)> block(
        static_cast<folded_name*>(std::malloc(2 * files.size() * sizeof(folded_name))), &std::free);
    if (block == nullptr && !files.empty())
        return false;
    folded_name* const names = block.get();
    std::size_t count = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        chosen_file& file = files[i];
        file.too_long = std::strlen(file.name) > longest_file_argument;
        file.refused = nullptr;
        if (file.too_long)
            continue;
        build_output_name(file.name, file.output);
        names[count++] = {case_folded(file.name), false, i};
        names[count++] = {case_folded(file.output.text), true, i};
    }
    std::sort(names, names + count, before);
    const folded_name* first = names;  // of the names equal to this one
    for (const folded_name& name : std::span(names, count)) {
        if (std::strcmp(first->text.text, name.text.text) != 0)
            first = &name;
        if (!name.of_output)
            continue;
        if (!first->of_output)
            files[name.which].refused = "overwrite input";
        else if (first != &name)
            files[name.which].refused = "write twice";
    }
    return true;
}

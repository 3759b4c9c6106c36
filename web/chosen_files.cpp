// Clashing names found by sorting, as the command line finds them.
#include "chosen_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A name with its ASCII letters in lower case, and the file it belongs to.
struct folded_name {
    char text[name_buffer_size];
    std::size_t which;
};

bool by_text(const folded_name& a, const folded_name& b)
{
    return std::strcmp(a.text, b.text) < 0;
}

// Equal names in the order chosen.
bool by_text_then_order(const folded_name& a, const folded_name& b)
{
    const int order = std::strcmp(a.text, b.text);
    return order < 0 || (order == 0 && a.which < b.which);
}

folded_name fold_name(const char* name, std::size_t which)
{
    folded_name folded{{}, which};
    for (std::size_t i = 0; name[i] != '\0'; ++i)
        folded.text[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    return folded;
}

}  // namespace

bool judge_chosen_files(std::span<chosen_file> files)
{
    const std::unique_ptr<void, decltype(&std::free)> block(std::malloc(2 * files.size() * sizeof(folded_name)),
                                                            &std::free);
    if (block == nullptr && !files.empty())
        return false;
    auto* const inputs = static_cast<folded_name*>(block.get());
    folded_name* const outputs = inputs + files.size();
    std::size_t judged = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        chosen_file& file = files[i];
        file.refused = std::strlen(file.name) > longest_file_argument ? refusal::too_long : refusal::none;
        if (file.refused == refusal::too_long)
            continue;
        build_output_name(file.name, file.output);
        inputs[judged] = fold_name(file.name, i);
        outputs[judged] = fold_name(file.output.text, i);
        ++judged;
    }
    std::sort(inputs, inputs + judged, by_text);
    std::sort(outputs, outputs + judged, by_text_then_order);
    for (std::size_t i = 0; i < judged; ++i) {
        const folded_name& output = outputs[i];
        if (std::binary_search(inputs, inputs + judged, output, by_text))
            files[output.which].refused = refusal::overwrites_input;
        else if (i > 0 && !by_text(outputs[i - 1], output))
            files[output.which].refused = refusal::written_twice;
    }
    return true;
}

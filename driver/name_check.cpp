// Clashing names found by sorting: every name is looked up in log time.
#include "name_check.h"

#include "file_name.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A file's name: its folder and its name there with ASCII letters in lower
// case, where another name keeps it.
struct folded_name {
    file_identity folder;
    const char* base;
};

bool operator<(const folded_name& a, const folded_name& b)
{
    if (a.folder != b.folder)
        return a.folder < b.folder;
    return std::strcmp(a.base, b.base) < 0;
}

bool operator==(const folded_name& a, const folded_name& b)
{
    return a.folder == b.folder && std::strcmp(a.base, b.base) == 0;
}

struct output_name {
    folded_name name;
    std::size_t which;
};

const char* base_of(const file_name& name)
{
    return name.text + name_in_folder_offset(name.text);
}

// Copies the name in its folder to room in lower case; returns where it ends.
char* fold_base(const file_name& name, char* room)
{
    for (const char* c = base_of(name); *c != '\0'; ++c)
        *room++ = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
    *room++ = '\0';
    return room;
}

}  // namespace

bool find_first_name_clash(std::span<const named_input> inputs, first_name_clash& found)
{
    found = {name_clash::none, inputs.size()};
    if (inputs.empty())
        return true;
    // One block: the input names, the output names, and their base names.
    std::size_t text_size = 0;
    for (const named_input& input : inputs) {
        file_name name{};
        build_input_name(input.argument, name);
        text_size += std::strlen(base_of(name)) + 1;
        build_output_name(input.argument, name);
        text_size += std::strlen(base_of(name)) + 1;
    }
    const std::size_t n = inputs.size();
    const std::unique_ptr<void, decltype(&std::free)> block(
        std::malloc(n * (sizeof(folded_name) + sizeof(output_name)) + text_size), &std::free);
    if (block == nullptr)
        return false;
    const std::span<folded_name> input_names(static_cast<folded_name*>(block.get()), n);
    const std::span<output_name> output_names(reinterpret_cast<output_name*>(input_names.data() + n), n);
    char* text = reinterpret_cast<char*>(output_names.data() + n);
    for (std::size_t i = 0; i < n; ++i) {
        file_name name{};
        build_input_name(inputs[i].argument, name);
        input_names[i] = {inputs[i].folder, text};
        text = fold_base(name, text);
        build_output_name(inputs[i].argument, name);
        output_names[i] = {{inputs[i].folder, text}, i};
        text = fold_base(name, text);
    }
    std::sort(input_names.begin(), input_names.end());
    // Equal names stay in the order of their inputs.
    std::sort(output_names.begin(), output_names.end(), [](const output_name& a, const output_name& b) {
        return a.name < b.name || (a.name == b.name && a.which < b.which);
    });

    for (const output_name& output : output_names)
        if (output.which < found.which && std::binary_search(input_names.begin(), input_names.end(), output.name))
            found = {name_clash::overwrites_input, output.which};
    // In each run of equal names the first is the earliest output of that
    // name; the first after it whose input is another file is written twice.
    for (std::size_t first = 0; first < n;) {
        std::size_t next = first + 1;
        bool clash_seen = false;
        for (; next < n && output_names[next].name == output_names[first].name; ++next) {
            const std::size_t which = output_names[next].which;
            if (!clash_seen && inputs[which].input != inputs[output_names[first].which].input) {
                clash_seen = true;
                if (which < found.which)
                    found = {name_clash::written_twice, which};
            }
        }
        first = next;
    }
    return true;
}

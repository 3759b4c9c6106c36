// What a run knows of its files: the inputs by identity and by size and
// time, the outputs written, and the folded names of both, in one table
// with one lookup, sized once before the first file is touched.
#pragma once

#include "file_name.h"

#include "textio/file_system.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class known_files {
public:
    // Takes room for all that a run of these file arguments learns, and
    // looks at the input of every argument and at its folder; then says
    // why the run may touch no file, or null. Only inputs that exist take
    // part; one that cannot be looked at may hide a link to another: "open",
    // with its argument in which; and "open" for the first, when the memory
    // cannot be had. Else the first argument, in their order, whose output
    // has the name of an input of the run (any of them), "overwrite input",
    // or else the name of an earlier argument's output whose input is
    // another file, "write twice". A name is its folder, by identity, and
    // its name there with ASCII letters in either case.
    const char* survey(char** arguments, std::size_t count, std::size_t& which);

    // Why the output of argument which, an existing file open with these
    // facts, may not be written, or null: it is an input of the run, or an
    // output written for another input. Where a file system need not keep
    // identities, size and time tell too.
    const char* refusal(std::size_t which, const file_facts& output, const file_facts& input) const;

    // Records the output of argument which, named so, closed and whole.
    void add_written(std::size_t which, const char* name, const file_facts& output);

private:
    struct entry;

    const char* first_name_clash(std::size_t& which) const;
    file_name folded_name(const entry& name) const;
    std::uint64_t hash_of(const entry& key) const;
    bool same_key(const entry& a, const entry& b) const;
    void add(const entry& added);
    void add_new(const entry& added);
    std::uint32_t input_of(const entry& known) const;
    template <typename Match>
    const entry* find(const entry& key, Match match) const;
    template <typename Match>
    bool stamp_known(const entry& key, Match match) const;

    char** arguments_ = nullptr;
    std::size_t count_ = 0;
    std::unique_ptr<void, decltype(&std::free)> block_{nullptr, &std::free};
    entry* entries_ = nullptr;
    std::size_t capacity_ = 0;
    std::uint32_t* inputs_ = nullptr;          // the number of each argument's input: the first argument that names it
    identities strictest_ = identities::kept;  // of the inputs' file systems
};

// What a run knows of its files, in one open-addressing hash table.
#include "known_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// A file by its identity, a file by its size and time, or a name: each an
// input's, or an output's.
enum class kind : std::uint8_t { free, file, stamp, name };

// Each argument adds at most its input, the input's stamp, its name and its
// output's name, and then the output written and its stamp; the table is
// kept at most two thirds full.
constexpr std::size_t slots_an_argument = 6 * 3 / 2;

// Stamps are filed under their size and the span of about a microsecond
// that their time falls in, so that files of one size made in one second
// do not share a key; one less than a microsecond away may be filed under
// the span before or after.
constexpr int span_bits = 10;
constexpr std::uint64_t microsecond = 1000;
static_assert(microsecond <= std::uint64_t{1} << span_bits,
              "known_files: a stamp's neighbours lie in the spans beside");

std::uint64_t mixed(std::uint64_t hash, std::uint64_t value)
{
    hash = (hash ^ value) * 0x9E3779B97F4A7C15U;
    return hash ^ (hash >> 29);
}

// Equal sizes and times less than a microsecond apart, as two views of one
// file show them.
bool same_stamp(const file_stamp& a, const file_stamp& b)
{
    return a.size == b.size && a.time - b.time + (microsecond - 1) < 2 * microsecond - 1;
}

// Whether size and time may tell that two files are one: where either is on
// a file system that keeps no identities, or on one that keeps them only in
// its view while the other is on another.
bool stamps_tell(identities a, std::uint64_t a_volume, identities b, std::uint64_t b_volume)
{
    return a == identities::not_kept || b == identities::not_kept ||
           ((a == identities::kept_in_view || b == identities::kept_in_view) && a_volume != b_volume);
}

constexpr auto of_input = [](const auto& known) { return !known.of_output; };

}  // namespace

struct known_files::entry {
    kind what;
    bool of_output;
    identities level;        // of a stamp's file system
    std::uint32_t argument;  // a name's own; else the input's number
    file_identity identity;  // of the file or of a name's folder; a stamp's volume
    file_stamp stamp;
};

const char* known_files::survey(char** arguments, std::size_t count, std::size_t& which)
{
    // malloc, not a container: nothing else of the program needs the C++
    // library's allocation and its exceptions, which would double its size.
    arguments_ = arguments;
    count_ = count;
    capacity_ = count * slots_an_argument + 1;
    block_.reset(std::calloc(1, capacity_ * sizeof(entry) + count * sizeof(std::uint32_t)));
    which = 0;
    if (block_ == nullptr)
        return "open";
    entries_ = static_cast<entry*>(block_.get());
    inputs_ = reinterpret_cast<std::uint32_t*>(entries_ + capacity_);
    // Most arguments share their folder: it is looked up again only when
    // it is named otherwise than the one before.
    char folder[name_buffer_size + 1] = {};
    char last_folder[name_buffer_size + 1] = {};
    file_facts folder_facts{};
    for (std::size_t i = 0; i < count_; ++i) {
        const auto argument = static_cast<std::uint32_t>(i);
        inputs_[i] = argument;
        file_name input{};
        build_input_name(arguments_[i], input);
        file_facts facts{};
        const name_identity looked_up = sys_facts_of_name(input.text, facts);
        if (looked_up == name_identity::no_file)
            continue;
        // The folder part as the platform reads it, and ".": the folder
        // itself, "." for none.
        const std::size_t folder_length = name_in_folder_offset(input.text);
        std::memcpy(folder, input.text, folder_length);
        std::memcpy(folder + folder_length, ".", 2);
        const bool new_folder = std::strcmp(folder, last_folder) != 0;
        which = i;
        if (looked_up == name_identity::unknown ||
            (new_folder && sys_facts_of_name(folder, folder_facts) != name_identity::found))
            return "open";
        std::memcpy(last_folder, folder, sizeof folder);
        strictest_ = std::max(strictest_, facts.level);
        if (const entry* same = find({kind::file, false, {}, 0, facts.identity, {}}, of_input)) {
            inputs_[i] = same->argument;
        } else {
            add({kind::file, false, {}, argument, facts.identity, {}});
            add_new({kind::stamp, false, facts.level, argument, facts.identity, facts.stamp});
        }
        add_new({kind::name, false, {}, argument, folder_facts.identity, {}});
        add_new({kind::name, true, {}, argument, folder_facts.identity, {}});
    }
    return first_name_clash(which);
}

const char* known_files::first_name_clash(std::size_t& which) const
{
    const char* found = nullptr;
    which = count_;
    for (std::size_t slot = 0; slot < capacity_; ++slot) {
        const entry& output = entries_[slot];
        if (output.what != kind::name || !output.of_output || output.argument > which)
            continue;
        const auto earlier_of_another = [&](const entry& name) {
            return name.of_output && name.argument < output.argument && input_of(name) != input_of(output);
        };
        // Where one argument's output clashes both ways, the input counts.
        if (find(output, of_input) != nullptr)
            found = "overwrite input";
        else if (output.argument < which && find(output, earlier_of_another) != nullptr)
            found = "write twice";
        else
            continue;
        which = output.argument;
    }
    return found;
}

const char* known_files::refusal(std::size_t which, const file_facts& output, const file_facts& input) const
{
    // A device, a pipe or a console on Windows has no identity, and is no
    // input; writing a device or a pipe twice destroys nothing.
    if (!output.identified)
        return nullptr;
    const entry file{kind::file, false, {}, 0, output.identity, {}};
    if (output.identity == input.identity || find(file, of_input) != nullptr)
        return "overwrite input";
    const bool by_stamp = std::max(output.level, strictest_) != identities::kept;
    const entry stamp{kind::stamp, false, output.level, 0, output.identity, output.stamp};
    if (by_stamp && ((same_stamp(output.stamp, input.stamp) &&
                      stamps_tell(output.level, output.identity.volume, input.level, input.identity.volume)) ||
                     stamp_known(stamp, of_input)))
        return "overwrite input";
    if (!output.regular)
        return nullptr;
    const std::uint32_t number = inputs_[which];
    if (const entry* earlier = find(file, [](const entry& known) { return known.of_output; }))
        return earlier->argument != number ? "write twice" : nullptr;
    const auto of_another = [&](const entry& known) { return known.of_output && known.argument != number; };
    return by_stamp && stamp_known(stamp, of_another) ? "write twice" : nullptr;
}

void known_files::add_written(std::size_t which, const char* name, const file_facts& output)
{
    if (!output.regular)
        return;
    const entry file{kind::file, true, {}, inputs_[which], output.identity, {}};
    if (find(file, [](const entry& known) { return known.of_output; }) == nullptr)
        add(file);
    // The size and time of an output as it stands once closed, which closing
    // may change on a network share; only where a file system that keeps no
    // identities takes part.
    file_facts closed{};
    if (std::max(output.level, strictest_) == identities::not_kept &&
        sys_facts_of_name(name, closed) == name_identity::found)
        add_new({kind::stamp, true, output.level, inputs_[which], output.identity, closed.stamp});
}

// A name's part in its folder, with ASCII letters in lower case.
file_name known_files::folded_name(const entry& name) const
{
    file_name folded{};
    (name.of_output ? build_output_name : build_input_name)(arguments_[name.argument], folded);
    const char* base = folded.text + name_in_folder_offset(folded.text);
    char* c = folded.text;
    for (; *base != '\0'; ++base)
        *c++ = *base >= 'A' && *base <= 'Z' ? static_cast<char>(*base - 'A' + 'a') : *base;
    *c = '\0';
    return folded;
}

std::uint64_t known_files::hash_of(const entry& key) const
{
    const auto what = static_cast<std::uint64_t>(key.what);
    if (key.what == kind::stamp)
        return mixed(mixed(what, key.stamp.size), key.stamp.time >> span_bits);
    std::uint64_t hash = mixed(mixed(what, key.identity.volume), key.identity.index);
    const file_name name = key.what == kind::name ? folded_name(key) : file_name{};
    for (const char* c = name.text; *c != '\0'; ++c)
        hash = mixed(hash, static_cast<unsigned char>(*c));
    return hash;
}

bool known_files::same_key(const entry& a, const entry& b) const
{
    if (a.what == kind::stamp)
        return a.stamp.size == b.stamp.size && a.stamp.time >> span_bits == b.stamp.time >> span_bits;
    return a.identity == b.identity &&
           (a.what != kind::name || std::strcmp(folded_name(a).text, folded_name(b).text) == 0);
}

void known_files::add(const entry& added)
{
    // The remainder is below capacity_, a size_t, on 32-bit systems too.
    auto slot = static_cast<std::size_t>(hash_of(added) % capacity_);
    while (entries_[slot].what != kind::free)
        slot = (slot + 1) % capacity_;
    entries_[slot] = added;
}

// A name or a stamp, unless it tells nothing new: a lookup wants one alike
// (of that name, or of that size, time and file system), or one of another
// input than its own, so that two are enough. Unbounded, one name given
// many times, or files of one size made in one tick of the clock or on a
// file system of whole seconds, would make long chains of one key.
void known_files::add_new(const entry& added)
{
    int alike = 0;
    bool of_same_input = false;
    find(added, [&](const entry& known) {
        if (known.of_output == added.of_output &&
            (added.what == kind::name || (known.stamp.time == added.stamp.time && known.level == added.level &&
                                          known.identity.volume == added.identity.volume))) {
            ++alike;
            of_same_input = of_same_input || input_of(known) == input_of(added);
        }
        return false;
    });
    if (!of_same_input && alike < 2)
        add(added);
}

// The number of the input that an entry is of, or was written for.
std::uint32_t known_files::input_of(const entry& known) const
{
    return known.what == kind::name ? inputs_[known.argument] : known.argument;
}

// The first entry of the key's kind and key for which match holds, or null.
template <typename Match>
const known_files::entry* known_files::find(const entry& key, Match match) const
{
    for (auto slot = static_cast<std::size_t>(hash_of(key) % capacity_); entries_[slot].what != kind::free;
         slot = (slot + 1) % capacity_)
        if (entries_[slot].what == key.what && same_key(entries_[slot], key) && match(entries_[slot]))
            return &entries_[slot];
    return nullptr;
}

// Whether a file of the key's size and time for which match holds is
// known, where size and time may tell.
template <typename Match>
bool known_files::stamp_known(const entry& key, Match match) const
{
    entry near = key;
    for (const std::uint64_t time : {key.stamp.time - microsecond, key.stamp.time, key.stamp.time + microsecond}) {
        near.stamp.time = time;
        if (find(near, [&](const entry& known) {
                return match(known) && same_stamp(known.stamp, key.stamp) &&
                       stamps_tell(key.level, key.identity.volume, known.level, known.identity.volume);
            }) != nullptr)
            return true;
    }
    return false;
}

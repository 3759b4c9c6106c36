// Outputs written so far, in sorted runs that merge as a binary count carries.
#include "written_outputs.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

template <typename Entry>
bool by_output(const Entry& a, const Entry& b)
{
    return output_of(a) < output_of(b);
}

}  // namespace

template <typename Entry>
written_outputs<Entry>::written_outputs(Entry* entries, Entry* scratch, std::size_t capacity)
    : entries_(entries), scratch_(scratch), capacity_(capacity)
{
}

template <typename Entry>
void written_outputs<Entry>::add(const Entry& entry)
{
    if (count_ == capacity_)
        return;
    entries_[count_] = entry;
    // The new entry is a run of one; while the run before it is as long,
    // the two become one run twice as long.
    for (std::size_t run = 1; (count_ & run) != 0; run *= 2) {
        Entry* const first = entries_ + count_ + 1 - 2 * run;
        std::merge(first, first + run, first + run, first + 2 * run, scratch_, by_output<Entry>);
        std::memcpy(first, scratch_, 2 * run * sizeof(Entry));
    }
    ++count_;
}

template <typename Entry>
const Entry* written_outputs<Entry>::find(const key& output) const
{
    const Entry* run_begin = entries_;
    for (std::size_t run = std::bit_floor(count_); run != 0; run /= 2) {
        if ((count_ & run) == 0)
            continue;
        const Entry* const found =
            std::lower_bound(run_begin, run_begin + run, output,
                             [](const Entry& entry, const key& wanted) { return output_of(entry) < wanted; });
        if (found != run_begin + run && output_of(*found) == output)
            return found;
        run_begin += run;
    }
    return nullptr;
}

template class written_outputs<written_output>;
template class written_outputs<file_stamp>;

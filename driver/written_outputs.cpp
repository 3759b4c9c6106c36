// Outputs written so far, in sorted runs that merge as a binary count carries.
#include "written_outputs.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

bool by_output(const written_output& a, const written_output& b)
{
    return a.output < b.output;
}

}  // namespace

written_outputs::written_outputs(written_output* entries, written_output* scratch, std::size_t capacity)
    : entries_(entries), scratch_(scratch), capacity_(capacity)
{
}

void written_outputs::add(const written_output& entry)
{
    if (count_ == capacity_)
        return;
    entries_[count_] = entry;
    // The new entry is a run of one; while the run before it is as long,
    // the two become one run twice as long.
    for (std::size_t run = 1; (count_ & run) != 0; run *= 2) {
        written_output* const first = entries_ + count_ + 1 - 2 * run;
        std::merge(first, first + run, first + run, first + 2 * run, scratch_, by_output);
        std::memcpy(first, scratch_, 2 * run * sizeof(written_output));
    }
    ++count_;
}

const written_output* written_outputs::find(const file_identity& output) const
{
    const written_output key{output, {}};
    const written_output* run_begin = entries_;
    for (std::size_t run = std::bit_floor(count_); run != 0; run /= 2) {
        if ((count_ & run) == 0)
            continue;
        const written_output* const found = std::lower_bound(run_begin, run_begin + run, key, by_output);
        if (found != run_begin + run && found->output == output)
            return found;
        run_begin += run;
    }
    return nullptr;
}

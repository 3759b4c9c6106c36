// The output under way, over the platform's primitives: one record, which
// changes only while the interruptions are held, so that the handler that
// reads it never finds it half made.
#include "output_under_way.h"

namespace {

int own_fd = -1;  // none under way
file_place place{};

}  // namespace

bool output_begins(const file_place& output, int fd)
{
    const int duplicate = sys_duplicate(fd);
    if (duplicate < 0)
        return false;
    sys_hold_interruptions();
    place = output;
    own_fd = duplicate;
    sys_let_interruptions_through();
    return true;
}

void output_ends(bool whole)
{
    sys_hold_interruptions();
    if (!whole)
        remove_output_under_way();
    if (own_fd >= 0)
        sys_close(own_fd);
    own_fd = -1;
    sys_let_interruptions_through();
}

void remove_output_under_way()
{
    if (own_fd < 0)
        return;
    sys_empty(own_fd);
    sys_remove_entry(place);
}

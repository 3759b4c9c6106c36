// The output under way, over the platform's primitives: one record, which
// changes only while the interruptions are held, so that the handler that
// reads it never finds it half made.
#include "output_under_way.h"

#include <cstring>

namespace {

// The longest name kept: an output's, or the last part of a link's target,
// which the platforms hold to fewer bytes.
constexpr std::size_t longest_name = 4096;

bool armed = false;
int own_fd = -1;
file_place place{};
char name[longest_name + 1] = {};

void forget(const file_place& file)
{
    if (file.folder >= 0)
        sys_close(file.folder);
}

void disarm()
{
    armed = false;
    sys_close(own_fd);
    forget(place);
}

}  // namespace

bool output_begins(const file_place& output, int fd, bool made)
{
    const std::size_t length = std::strlen(output.name);
    const int duplicate = length <= longest_name ? sys_duplicate(fd) : -1;
    if (duplicate < 0 && made) {
        sys_remove_entry(output);
        forget(output);
    }
    if (duplicate < 0)
        return false;
    sys_hold_interruptions();
    std::memcpy(name, output.name, length + 1);
    place = {output.folder, name, output.identity};
    own_fd = duplicate;
    armed = true;
    sys_let_interruptions_through();
    return true;
}

void output_done()
{
    sys_hold_interruptions();
    if (armed)
        disarm();
    sys_let_interruptions_through();
}

void remove_output()
{
    sys_hold_interruptions();
    remove_output_under_way();
    sys_let_interruptions_through();
}

void remove_output_under_way()
{
    if (!armed)
        return;
    sys_empty(own_fd);
    sys_remove_entry(place);
    disarm();
}

// The output under way, over the platform's primitives: one record, which
// changes only while the interruptions are held, so that the handler that
// reads it never finds it half made.
#include "output_under_way.h"

#include <cstring>

namespace {

// The longest name the record keeps: an output's, or the last part of a
// link's target, which the platforms hold to fewer bytes.
constexpr std::size_t longest_name = 4096;

struct output_record {
    bool armed = false;
    int own_fd = -1;
    int folder = -1;
    file_identity written{};
    char name[longest_name + 1]{};
};

output_record output;

void disarm()
{
    output.armed = false;
    sys_close(output.own_fd);
    sys_close_folder(output.folder);
    output.own_fd = -1;
    output.folder = -1;
}

}  // namespace

bool output_begins(const made_file& place, const file_identity& written, int fd)
{
    const std::size_t length = std::strlen(place.name);
    const int own_fd = length <= longest_name ? sys_duplicate(fd) : -1;
    if (own_fd < 0)
        return false;
    sys_hold_interruptions();
    std::memcpy(output.name, place.name, length + 1);
    output.own_fd = own_fd;
    output.folder = place.folder;
    output.written = written;
    output.armed = true;
    sys_let_interruptions_through();
    return true;
}

void output_done()
{
    sys_hold_interruptions();
    if (output.armed)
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
    if (!output.armed)
        return;
    sys_empty(output.own_fd);
    file_identity named{};
    if (sys_identity_of_entry(output.folder, output.name, named) && named == output.written)
        sys_remove_entry(output.folder, output.name);
    disarm();
}

void discard_made(const made_file& made)
{
    sys_remove_entry(made.folder, made.name);
    sys_close_folder(made.folder);
}

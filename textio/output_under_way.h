// The output under way: the file that a conversion writes, from the moment
// it is made or emptied until it is whole. If the conversion fails or the
// run is interrupted, it is emptied through a descriptor of its own, which
// reaches the file behind a symbolic link and every hard link of it, and
// its name is removed where that is still the regular file written: no cut
// output is left behind, and no other file is touched.
#pragma once

#include "file_system.h"

// Names the file open on fd, at its place, as the output under way. False,
// naming nothing, when it cannot have a descriptor of its own. The place's
// name is read until the output ends.
bool output_begins(const file_place& output, int fd);

// The output ends: it stays as it is where it is whole, and else is emptied
// and its name removed, as an interruption does.
void output_ends(bool whole);

// What an interruption does, in the platform's handler, with the
// interruptions held.
void remove_output_under_way();

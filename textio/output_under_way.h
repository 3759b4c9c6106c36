// The output under way: the file that a conversion writes, from the moment
// it is made or emptied until it is whole. If the conversion fails or the
// run is interrupted, it is emptied through a descriptor of its own, which
// reaches the file behind a symbolic link and every hard link of it, and
// its name is removed where that is still the regular file written: no cut
// output is left behind, and no other file is touched.
#pragma once

#include "file_system.h"

// Names the file open on fd as the output under way, by its place, whose
// folder is then its to close. False, naming nothing, when it cannot have
// a descriptor of its own; then a file the run made, still empty, goes. A
// file the run made is named with the interruptions held.
bool output_begins(const file_place& output, int fd, bool made);

// The output is whole: it stays as it is.
void output_done();

// After a failed conversion: empties the output under way and removes its
// name, as an interruption does.
void remove_output();

// What an interruption does, in the platform's handler, with the
// interruptions held.
void remove_output_under_way();

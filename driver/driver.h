// The command driver: the command line, the files, and the messages.
#pragma once

// Reads the arguments, converts every named file in turn and returns the
// exit status: 0 when all are converted, 1 without a file argument, 3 at
// the first failure.
int run(int argc, char** argv);

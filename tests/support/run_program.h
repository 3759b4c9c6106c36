// Runs the built qconv in a folder and captures what it writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

struct program_result {
    int status;
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
    long peak_kib;    // peak resident memory of the run, 0 where unknown
};

// Runs program with arguments in folder, standard input empty; arguments
// are UTF-8 on every platform. A command in
// runner (such as an emulator) is put in front when it is not empty: on
// Windows a command line, elsewhere the words of runner_words.
program_result run_program(const std::string& runner, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& folder);

#ifndef _WIN32
// The words of a runner, which is given as CMake gives a list: separated by
// semicolons, so that a word may hold spaces. Empty words are dropped.
std::vector<std::string> runner_words(const std::string& runner);

// How the environment of a run differs from the usual one.
struct run_setting {
    bool closed_pipe = false;       // standard output a pipe whose reader has gone; out stays empty
    long file_size_limit = 0;       // bytes a file may reach, as ulimit -f sets it; 0 for none
    std::size_t output_before = 0;  // bytes that standard output holds already; out gives only what follows
    long address_space_limit = 0;   // bytes of memory the run may map, as ulimit -v sets it; 0 for none
    long open_files_limit = 0;      // descriptors the run may have, as ulimit -n sets it; 0 for none
    bool unprivileged = false;      // as root, run as the user nobody, whom permissions hold
    int umask = -1;                 // the run's umask; the test's own when negative
    // A FIFO in the folder that the run reads: once the run has opened it,
    // fifo_bytes are written to it and held_signal (unless 0) is sent, while
    // the run waits for more, before the FIFO is closed. A signal that would
    // leave a core file leaves none.
    std::string fifo{};
    std::string fifo_bytes{};
    int held_signal = 0;
    bool held_signal_ignored = false;  // ignored when the run begins, as under nohup
    std::string runner{};              // put in front of the program, as for run_program
};

// Opens the FIFO at path for writing once a reader has it open. A run that
// never opens it must not hang the test: after a minute, or as soon as the
// process reader (unless 0) has ended, it gives up and returns -1. Then it
// opens the FIFO for reading and writing, which never waits and lets a reader
// that came just then go on, and removes its name, so that a later reader
// finds no file.
int open_fifo_when_read(const std::string& path, pid_t reader = 0);

// As run_program, in that environment.
program_result run_program_in(const run_setting& setting, const std::string& program,
                              const std::vector<std::string>& arguments, const std::string& folder);
#endif

// Runs the built qconv in a folder and captures what it writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct program_result {
    int status;
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
    long peak_kib;    // peak resident memory of the run, 0 where unknown
};

// Runs program with arguments in folder, standard input empty. A command in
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
    bool unprivileged = false;      // as root, run as the user nobody, whom permissions hold
    std::string runner{};           // put in front of the program, as for run_program
};

// As run_program, in that environment.
program_result run_program_in(const run_setting& setting, const std::string& program,
                              const std::vector<std::string>& arguments, const std::string& folder);
#endif

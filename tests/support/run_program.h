// Runs the built qconv in a folder and captures what it writes.
#pragma once

#include <string>
#include <vector>

struct program_result {
    int status;
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
    long peak_kib;    // peak resident memory of the run, 0 where unknown
};

// Runs program with arguments in folder, standard input empty. A command in
// runner (such as an emulator) is put in front when it is not empty.
program_result run_program(const std::string& runner, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& folder);

#ifndef _WIN32
// As run_program, with standard output a pipe whose reader has gone before
// the program starts; out stays empty.
program_result run_program_into_closed_pipe(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::string& folder);
#endif

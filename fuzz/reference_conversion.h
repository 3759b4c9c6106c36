// A plain, slow conversion straight from the rules, against which the
// fuzzer holds the real one.
#pragma once

#include <string>

// The line (no line end) converted with the given case mode.
std::string reference_conversion(const std::string& line, bool exact);

// A whole input converted with the given case mode: read a byte at a time
// into pieces, each piece converted on its own and written as a line.
struct reference_result {
    std::string output;
    bool ended_by_end_of_text = false;  // a read that met a 0x1A before storing anything stopped the input
};
reference_result reference_output(const std::string& input, bool exact);

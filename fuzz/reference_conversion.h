// A plain, slow conversion of one line straight from the rules, against
// which the fuzzer holds the real one.
#pragma once

#include <string>

// The line (no line end) converted with the given case mode.
std::string reference_conversion(const std::string& line, bool exact);

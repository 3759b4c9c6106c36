// The program's version text, printed in the banner; the build reads the
// package version from it (V05.00 is 5.0.0).
#pragma once

#include <string_view>

inline constexpr std::string_view version_text = "V05.00";

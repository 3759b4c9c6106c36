// Directives as plain substrings of the line.
//
// Every key begins with "#" and holds no other, and every replacement keeps
// its length and holds no "#" or ";": the matches of different pairs never
// overlap and the first ";" stays where it is. So trying the pairs in table
// order at each "#" gives what a scan of the whole line for each pair in
// turn gives.
#include "directives.h"

#include <string_view>

const substitution* find_directive(const char* text, std::size_t remaining, case_mode mode)
{
    for (const substitution* pair = directive_table; pair->key != nullptr; ++pair) {
        const std::string_view key = pair->key;
        if (key.size() >= remaining)
            continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const auto wanted = static_cast<unsigned char>(key[i]);
            same = mode == case_mode::exact ? byte == wanted : fold(seven_bits(byte)) == fold(wanted);
        }
        if (same)
            return pair;
    }
    return nullptr;
}

static_assert([] {
    for (const substitution* pair = directive_table; pair->key != nullptr; ++pair)
        if (std::string_view(pair->key).size() != std::string_view(pair->replacement).size() ||
            std::string_view(pair->key).size() > longest_directive)
            return false;
    return true;
}());

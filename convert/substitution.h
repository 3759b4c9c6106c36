// A (key, replacement) pair of the substitution tables; a table ends with a pair of nulls.
#pragma once

struct substitution {
    const char* key;
    const char* replacement;
};

// The range rule's rewriting, out of the walk's way: few lines have ranges.
#include "keywords.h"

void rewrite_ranges(char* from, const char* to)
{
    for (; from != to; ++from)
        if (is_range_dash(static_cast<unsigned char>(*from)))
            *from = range_separator;
}

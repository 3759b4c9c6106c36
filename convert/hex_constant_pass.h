// The third pass: hexadecimal constants H'..' become 0x.., also in comments.
#pragma once

// Rewrites every H' followed within eight characters by a closing quote.
void convert_hex_constants();

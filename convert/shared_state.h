// State that the driver and the conversion share for the whole run.
#pragma once

#include "textio/text_stream.h"

extern text_stream* input_file;   // null until a file argument is opened
extern text_stream* output_file;  // null until the output is created
extern int case_sensitive;        // nonzero: keywords and directives match in exact case

// Storage of the state shared by the driver and the conversion.
#include "shared_state.h"

text_stream* input_file = nullptr;
text_stream* output_file = nullptr;
int case_sensitive = 0;

// The qconv executable.
#include "driver.h"

#ifdef _WIN32
// File arguments are names, never patterns: the runtime must not expand them.
extern "C" {
int _dowildcard = 0;
}
#endif

int main(int argc, char** argv)
{
    return run(argc, argv);
}

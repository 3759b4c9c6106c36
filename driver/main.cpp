// The qconv executable.
#include "driver.h"

int main(int argc, char** argv)
{
    run(argc, argv);
}

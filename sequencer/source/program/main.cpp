// Vorn's entry point: for now it starts the base library, says what it is and shuts down.
#include "base/fobject.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Vorn - a digital audio workstation.\n");
    std::printf("Base library started; the application itself is not built yet.\n");
    vorn::destroySingletons();
    return 0;
}

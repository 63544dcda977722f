// The routines of variant 2, compiled for SSSE3.
#include "vectorunit.h"

const vorn::sig::VariantRoutines vorn::sig::kSsse3Routines = vectorRoutines();

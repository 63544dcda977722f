// The routines of variant 4, compiled for AVX.
#include "vectorunit.h"

const vorn::sig::VariantRoutines vorn::sig::kAvxRoutines = vectorRoutines();

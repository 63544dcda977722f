// The routines of variant 1, compiled for SSE3.
#include "vectorunit.h"

const vorn::sig::VariantRoutines vorn::sig::kSse3Routines = vectorRoutines();

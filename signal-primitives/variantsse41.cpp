// The routines of variant 3, compiled for SSE4.1.
#include "vectorunit.h"

const vorn::sig::VariantRoutines vorn::sig::kSse41Routines = vectorRoutines();

// Fuzz harness of the TIFF reader (and writer) of the image codecs.
#include "imageimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::importImage(vorn::tiffImageType(), data, size);
    return 0;
}

// Fuzz harness of the PNG reader (and writer) of the image codecs.
#include "imageimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::importImage(vorn::pngImageType(), data, size);
    return 0;
}

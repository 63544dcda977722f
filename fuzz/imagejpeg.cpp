// Fuzz harness of the JPEG reader (and writer) of the image codecs.
#include "imageimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::importImage(vorn::jpegImageType(), data, size);
    return 0;
}

// Fuzz harness of the BMP reader (and writer): every depth and header, and compressed files.
#include "gui/graphics/ubitmapfilehandler.h"
#include "imageimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto handler = vorn::IPtr<vorn::UBitmapFileHandler>::adopt(new vorn::UBitmapFileHandler);
    vorn::IPtr<vorn::FMemoryStream> stream = vorn::fuzz::streamOf(data, size);
    auto bitmap = vorn::IPtr<vorn::UDIBitmap>::adopt(handler->import(*stream, 0));
    if (!bitmap)
        return 0;
    vorn::IPtr<vorn::FMemoryStream> out = vorn::fuzz::exportTargetFor(*bitmap);
    handler->exportBitmap(*bitmap, *out, 0);
    return 0;
}

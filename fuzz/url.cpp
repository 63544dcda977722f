// Fuzz harness of URLs: parsing a URL text into its parts, the full text, percent encoding and
// decoding, and the conversion of "file" URLs into native paths.
#include "fuzzinput.h"
#include "storage/fnpath.h"
#include "storage/furl.h"
#include "storage/urlpathconverter.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = fuzz::text16Of(data, size);
    auto url = IPtr<FUrl>::adopt(new FUrl(ConstString(text.c_str())));
    String full;
    url->getFullPath(full);
    auto again = IPtr<FUrl>::adopt(new FUrl(full));
    again->applyDefaultPort();
    again->getName();
    again->ascend();
    String encoded(text.c_str());
    FUrl::encodeText(encoded);
    FUrl::decodeText(encoded);
    String decoded(text.c_str());
    FUrl::decodeText(decoded);
    auto converter = IPtr<UrlPathConverter>::adopt(new UrlPathConverter);
    FPath* source = url.get();
    if (converter->canConvert(source, "FNPath") == kResultOk) {
        if (FUnknown* path = converter->convert(source, "FNPath"))
            path->release();
    }
    return 0;
}

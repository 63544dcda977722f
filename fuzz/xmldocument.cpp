// Fuzz harness of the XML document tree: load, copy, text, and saving; a saved document must
// load again.
#include "fuzzinput.h"
#include "storage/fxmldocument.h"

#include <cstdio>
#include <cstdlib>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    auto document = IPtr<Xml::Document>::adopt(new Xml::Document);
    if (!document->load(stream->getIBStream()))
        return 0;
    Xml::Element* root = document->getRoot();
    // Without memory the copy is null.
    auto copy = IPtr<Xml::Element>::adopt(new Xml::Element(*root));
    String text;
    if (copy)
        copy->getText(text);
    for (const bool pretty : {false, true}) {
        auto saved = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        if (!document->save(saved->getIBStream(), pretty))
            continue;
        saved->rewind();
        auto again = IPtr<Xml::Document>::adopt(new Xml::Document);
        if (!again->load(saved->getIBStream())) {
            std::fprintf(stderr, "a saved document does not load again\n");
            std::abort();
        }
    }
    return 0;
}

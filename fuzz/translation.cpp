// Fuzz harness of the translation-file readers: the loader that picks the UTF-8 or the 8-bit
// reader, and the 8-bit reader on any bytes, with and without the language table.
#include "collect/translationreader.h"
#include "fuzzinput.h"

#include <string>

using namespace vorn;

namespace {

template <typename Char> size_t lengthOf(const Char* text)
{
    return text ? std::char_traits<Char>::length(text) : 0;
}

// Takes everything and keeps nothing but a count.
class Receiver : public ITranslationReceiver
{
public:
    tresult addLanguage(const char* code, const char16_t* name) override
    {
        received += lengthOf(code) + lengthOf(name);
        return kResultOk;
    }
    tresult addString(const char16_t* key, const char* code, const char16_t* text) override
    {
        received += lengthOf(key) + lengthOf(code) + lengthOf(text);
        return kResultOk;
    }

    size_t received = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Receiver receiver;
    for (const bool readLanguages : {true, false}) {
        TranslationLoader loader(receiver, data, int32_t(size), readLanguages);
        loader.load(false);
        TranslationScanner scanner(receiver, data, int32_t(size), readLanguages);
        scanner.parse();
    }
    return 0;
}

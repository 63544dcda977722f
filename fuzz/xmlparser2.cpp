// Fuzz harness of the XML parser over Expat: each declared encoding, suspending and resuming,
// stopping, and the error text.
#include "base/stringobject.h"
#include "fuzzinput.h"
#include "collect/fxmlparser2.h"

#include <cstring>

namespace {

using namespace vorn;

// Suspends the parse at every fifth element and stops it at the hundredth.
class Handler : public XmlHandler
{
public:
    void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) override
    {
        seen += std::strlen(name);
        for (const char** a = attributes; a && *a; ++a)
            seen += std::strlen(*a);
        ++elements;
        if (elements == 100)
            parser->stop();
        else if (elements % 5 == 0)
            parser->suspend();
    }
    void characterData(IXmlStreamParser*, const char* text, int32_t length) override
    {
        for (int32_t i = 0; i < length; ++i)
            seen += uint8_t(text[i]);
    }
    void comment(IXmlStreamParser*, const char* text) override { seen += std::strlen(text); }

    size_t seen = 0;
    int32_t elements = 0;

protected:
    ~Handler() override = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the encoding the parser is told, the rest is the document.
    if (size == 0)
        return 0;
    static const char* const encodings[] = {nullptr, "UTF-8", "ISO-8859-1", "UTF-16", "US-ASCII"};
    const char* encoding = encodings[data[0] % 5];
    IPtr<FMemoryStream> stream = fuzz::streamOf(data + 1, size - 1);
    auto handler = IPtr<Handler>::adopt(new Handler);
    auto parser = IPtr<FXmlParser2>::adopt(new FXmlParser2(handler, encoding));
    bool ok = parser->parseStream(stream->getIBStream());
    for (int32_t resumes = 0; ok && resumes < 50 && handler->elements % 5 == 0 && handler->elements > 0; ++resumes) {
        const int32_t before = handler->elements;
        ok = parser->resume(stream->getIBStream());
        if (handler->elements == before)
            break;
    }
    auto text = IPtr<StringObject>::adopt(new StringObject);
    parser->getErrorText(text);
    parser->getCurrentLine();
    return 0;
}

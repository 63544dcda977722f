// Fuzz harness of the framework's own XML reader: every option word, buffered and byte-wise
// reading, nested parse levels and skipped elements.
#include "collect/fxmlparser.h"
#include "fuzzinput.h"

#include <string>

namespace {

using namespace vorn;

// Parses every element's content one level deeper, skipping each third one, and touches what
// each callback hands over.
class Reader : public FXmlParser
{
public:
    Reader(FStream* stream, bool buffered, uint32_t options) : FXmlParser(stream, buffered) { setOptions(options); }

    size_t seen = 0;

protected:
    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override
    {
        seen += std::string(name).size();
        for (int32_t i = 0; i < attributes.count(); ++i) {
            const FXmlAttribute* attribute = attributes.at(i);
            seen += attribute->getName().length() + attribute->getValue().length();
        }
        if (empty)
            return true;
        if (++elements_ % 3 == 0) {
            skipElement();
            return true;
        }
        FXmlScope inner;
        inner.work = scope->work + 1;
        parse(&inner);
        return true;
    }
    void characters(const char* text, int32_t length, FXmlScope*) override
    {
        std::string copy(text, size_t(length > 0 ? length : 0));
        std::string decoded(copy.size(), '\0');
        seen += size_t(decodeXmlText(kXmlTextDecodeEntities, copy.data(), int32_t(copy.size()), decoded.data()));
    }
    void comment(const char* text, FXmlScope*, bool) override { seen += std::string(text).size(); }

private:
    int32_t elements_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the options and the reading, the rest is the document.
    if (size == 0)
        return 0;
    const uint32_t options = data[0] & 0x7F;
    const bool buffered = (data[0] & 0x80) == 0;
    IPtr<FMemoryStream> stream = fuzz::streamOf(data + 1, size - 1);
    Reader reader(stream.get(), buffered, options);
    FXmlScope top;
    reader.parse(&top);
    String line;
    reader.lineText(line);
    reader.errorText();
    return 0;
}

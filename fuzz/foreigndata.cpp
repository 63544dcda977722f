// Fuzz harness of another program's clipboard or drop data: the bytes offered in the text,
// rich-text, URI-list and picture targets and read as a data source: the texts, the files of
// the URI list and the picture.
#include "fuzzinput.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/oledataexchange.h"
#include "storage/fpath.h"

#include "base/fstring.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const char* const kTargets[] = {ExchangeTarget::kUtf8,     ExchangeTarget::kUtf8Mime, ExchangeTarget::kLatin1,
                                ExchangeTarget::kPlainText, ExchangeTarget::kRichText, ExchangeTarget::kFiles,
                                ExchangeTarget::kPng,       "image/gif"};

// Offers the targets whose bits are set, every one with the same bytes.
class OfferedData : public PlatformDataObject
{
public:
    OfferedData(uint8_t targets, std::vector<uint8_t> bytes)
        : PlatformDataObject(1), targets_(targets), bytes_(std::move(bytes))
    {
    }
    bool offers(const std::string& format) const override
    {
        for (size_t i = 0; i < std::size(kTargets); ++i) {
            if ((targets_ & (1u << i)) && format == kTargets[i])
                return true;
        }
        return false;
    }
    bool getData(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        if (!offers(format))
            return false;
        bytes = bytes_;
        return true;
    }

private:
    uint8_t targets_;
    std::vector<uint8_t> bytes_;
};

} // namespace

// The first byte picks the targets offered; the rest is their content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto offered = IPtr<OfferedData>::adopt(new OfferedData(data[0], std::vector<uint8_t>(data + 1, data + size)));
    auto source = IPtr<OleImportDataSource>::adopt(new OleImportDataSource(offered.get()));
    String text;
    if (source->hasText() != source->getText(text))
        std::abort();
    String rich;
    if (source->hasRichText() != source->getRichText(rich))
        std::abort();
    const bool listed = source->hasFiles();
    const int32_t files = source->countFiles();
    if (files > 0 && !listed)
        std::abort();
    for (int32_t i = 0; i < files; ++i) {
        FPath* file = source->getFile(i);
        if (!file)
            std::abort();
        String shown;
        file->getFullPath(shown);
    }
    if (source->hasBitmap())
        source->getBitmap();
    return 0;
}

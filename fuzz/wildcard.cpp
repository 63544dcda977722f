// Fuzz harness of the wildcard name filter: a pattern matched against a text, with and without
// case.
#include "collect/wildcard.h"
#include "fuzzinput.h"

#include <algorithm>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first 16-bit text is the pattern, the one after its terminating zero the text.
    const std::u16string pattern = fuzz::text16Of(data, size);
    const size_t rest = std::min(size, (pattern.size() + 1) * 2);
    const std::u16string text = fuzz::text16Of(data + rest, size - rest);
    CmRegularExpression::usesWildcards(pattern.c_str());
    for (const bool caseSensitive : {true, false}) {
        auto expression = IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern.c_str(), caseSensitive));
        expression->match(text.c_str());
        expression->match(pattern.c_str());
    }
    return 0;
}

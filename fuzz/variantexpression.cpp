// Fuzz harness of the value expressions: parsing an expression text, evaluating, copying and
// printing the tree.
#include "collect/cmvariant.h"
#include "collect/variantexpression.h"
#include "fuzzinput.h"

#include <memory>
#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::text8Of(data, size);
    CmVariantExprParser parser;
    const char* cursor = text.c_str();
    // Text after a closing bracket that ended the parse is parsed as the next expression.
    for (int32_t round = 0; round < 8 && *cursor; ++round) {
        const char* before = cursor;
        std::unique_ptr<FExpressionNode<CmVariant>> tree(parser.parse(cursor));
        if (tree) {
            CmVariant value = tree->evaluate(nullptr);
            String printed;
            value.toString(printed);
            tree->toString(printed);
            std::unique_ptr<FExpressionNode<CmVariant>> copy(tree->clone());
            copy->evaluate(nullptr);
        }
        if (cursor <= before || cursor > text.c_str() + text.size())
            break;
    }
    return 0;
}

// Fuzz harness of the size expressions of skin descriptions: the text evaluated for a view of a
// template whose neighbour's size is the same text, so that views name each other.
#include "base/rect.h"
#include "fuzzinput.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uiexpression.h"

#include <memory>
#include <string>

using namespace vorn;

namespace {

FViewNode* makeView(FTagNode& parent, const char* name, const Rect& rect)
{
    FViewNode* view = static_cast<FViewNode*>(FTagNode::createByKind(kTagView));
    view->setName(ConstString(name));
    view->setRect(rect);
    parent.appendChild(view);
    return view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::text8Of(data, size);
    std::unique_ptr<FSkinNode> root(static_cast<FSkinNode*>(FSkinNode::create()));
    FViewNode* templateNode = static_cast<FViewNode*>(FTagNode::createByKind(kTagTemplate));
    templateNode->setName(ConstString("T"));
    root->getSection(kTagTemplates)->appendChild(templateNode);
    FViewNode* label = makeView(*templateNode, "label", Rect(5, 10, 105, 30));
    FViewNode* self = makeView(*templateNode, "self", Rect(1, 2, 41, 52));
    label->setSizeExpression(ConstString(text.c_str()));
    self->setSizeExpression(ConstString(text.c_str()));
    Rect rect;
    evaluateViewExpression(*self, text.c_str(), rect, 0);
    label->resolveSize(0);
    self->resolveSize(0);
    return 0;
}

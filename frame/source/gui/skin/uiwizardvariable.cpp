// The skin builder's variables: their values as text and the scope that pushes one.
#include "gui/skin/uiwizardvariable.h"

#include "base/classfactory.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uiwizard.h"

#include <new>

namespace vorn {

MetaClass UIWizardVariable::metaClass("UIWizardVariable", nullptr, nullptr, &CmObject::metaClass);

UIWizardVariable::UIWizardVariable(const char* name, int64_t value) : name_(name), value_(value) {}

UIWizardVariable::UIWizardVariable(const char* name, const ConstString& value) : name_(name)
{
    String wide(value);
    wide.toWideString();
    value_.setString16(wide.text16() ? wide.text16() : u"", true);
}

String UIWizardVariable::getValueText() const
{
    String text;
    if (value_.getKind() == CmVariant::kInteger)
        text.fromInt64(value_.getInt());
    else if (const char16_t* wide = value_.getString16())
        text.assign16(wide);
    return text;
}

CmObject* UIWizardVariable::clone() const
{
    return new (std::nothrow) UIWizardVariable(*this);
}

UIWizardVariableScope::UIWizardVariableScope(UIWizard* wizard, const char* name, const ConstString& value)
    : wizard_(nullptr)
{
    if (!wizard || !name)
        return;
    name_.assign8(name);
    value_.assign(value);
    auto* variable = new (std::nothrow) UIWizardVariable(name_.text8(), value_);
    if (variable && wizard->pushVariable(variable)) {
        // Held so that a scope ending after its wizard's last other holder stays safe.
        wizard_ = wizard;
        wizard_->addRef();
    }
}

UIWizardVariableScope::~UIWizardVariableScope()
{
    if (!wizard_)
        return;
    if (UIWizardVariable* variable = wizard_->popVariable())
        variable->release();
    wizard_->release();
}

ElementNameScope::ElementNameScope(const UIWizard* wizard, FTagNode* node) : node_(nullptr)
{
    if (!wizard || !node || node->getName().isEmpty())
        return;
    savedName_.assign(node->getName());
    node->setName(wizard->substitute(savedName_, false));
    node_ = node;
}

ElementNameScope::~ElementNameScope()
{
    if (node_)
        node_->setName(savedName_);
}

} // namespace vorn

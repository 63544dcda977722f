// UIWizardVariable, one entry of the skin builder's variable stack, and UIWizardVariableScope,
// which pushes one for as long as it lives.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmvariant.h"

namespace vorn {

class FTagNode;
class UIWizard;

// A name and its value: a 64-bit integer for loop variables, a 16-bit string otherwise. The
// name is not copied: whoever pushes the variable keeps the text alive while it is on the
// stack. GUI thread only.
class UIWizardVariable : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UIWizardVariable, CmObject)

    UIWizardVariable(const char* name, int64_t value);
    // The value is an owned 16-bit copy of the text.
    UIWizardVariable(const char* name, const ConstString& value);
    UIWizardVariable(const UIWizardVariable& other) = default;

    const char* getName() const { return name_; }
    const CmVariant& getValue() const { return value_; }
    void setValue(int64_t value) { value_ = CmVariant(value); }
    // The value as text: an integer in decimal, a string as it is.
    String getValueText() const;

    // Copies the name pointer and the value.
    CmObject* clone() const override;

private:
    const char* name_;
    CmVariant value_;
};

// Pushes a variable of that name and string value onto the wizard's stack when made, and pops
// and releases the top variable when it ends; the wizard is retained meanwhile. Made without a
// wizard it does nothing. Scopes end in the reverse order of their making.
class UIWizardVariableScope
{
public:
    UIWizardVariableScope(UIWizard* wizard, const char* name, const ConstString& value);
    ~UIWizardVariableScope();
    UIWizardVariableScope(const UIWizardVariableScope&) = delete;
    UIWizardVariableScope& operator=(const UIWizardVariableScope&) = delete;

private:
    UIWizard* wizard_;
    FString name_;
    FString value_;
};

// Replaces the node's name by its substituted form (no translation) for its lifetime and puts
// the saved name back when it ends, so that what builds the node's view sees the substituted
// name. A null wizard or node leaves the name alone.
class ElementNameScope
{
public:
    ElementNameScope(const UIWizard* wizard, FTagNode* node);
    ~ElementNameScope();
    ElementNameScope(const ElementNameScope&) = delete;
    ElementNameScope& operator=(const ElementNameScope&) = delete;

private:
    FTagNode* node_;
    FString savedName_;
};

} // namespace vorn

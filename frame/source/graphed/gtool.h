// GTool, one tool of an editor: what a mouse-down in a viewer turns into. Units own their tools
// and hand each viewer a copy of the current one.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"

namespace vorn {

class GTool : public CmObject
{
public:
    VORN_DECLARE_TYPE(GTool, CmObject)

    explicit GTool(const ConstString& name = ConstString()) : name_(name) {}
    GTool(const GTool& other) : CmObject(), name_(other.name_) {}

    CmObject* clone() const override { return new GTool(*this); }
    const FString& getName() const { return name_; }

protected:
    ~GTool() override = default;

private:
    FString name_;
};

} // namespace vorn

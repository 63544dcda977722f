// The skin's three process-wide class registries: view classes, control classes and schemes.
#pragma once

#include "collect/cmilinkedlist.h"

#include <string>

namespace vorn {

class FTagNode;
class IController;
class UScheme;
class UView;

// Builds a view of a named view or control class from its description element for a
// controller: the new view with one reference for the builder, or null when it cannot.
using ViewClassCreator = UView* (*)(FTagNode* element, IController* controller);

// What the view-class and control-class entries share: a name and the creator it stands for.
class UCreatorEntry : public CmILink
{
public:
    const std::string& getName() const { return name_; }
    ViewClassCreator getCreator() const { return creator_; }

protected:
    UCreatorEntry(const char* name, ViewClassCreator creator) : name_(name), creator_(creator) {}

private:
    std::string name_;
    ViewClassCreator creator_;
};

// An entry of the view-class registry: a name a "view" element may give and its creator.
class UViewClass : public UCreatorEntry
{
public:
    VORN_DECLARE_CMCLASS(UViewClass, CmILink)

    UViewClass(const char* name, ViewClassCreator creator) : UCreatorEntry(name, creator) {}

    // An unlinked entry with the same name and creator.
    CmObject* clone() const override;
};

// An entry of the control-class registry: a "control" element's "class" and its creator.
class UControlClass : public UCreatorEntry
{
public:
    VORN_DECLARE_CMCLASS(UControlClass, CmILink)

    UControlClass(const char* name, ViewClassCreator creator) : UCreatorEntry(name, creator) {}

    CmObject* clone() const override;
};

// An entry of the scheme registry: a template's "scheme" name and the scheme, held with one
// reference so that a registered scheme outlives whoever made it.
class USchemeClass : public CmILink
{
public:
    VORN_DECLARE_CMCLASS(USchemeClass, CmILink)

    USchemeClass(const char* name, UScheme* scheme);
    USchemeClass(const USchemeClass& other);
    USchemeClass& operator=(const USchemeClass&) = delete;

    const std::string& getName() const { return name_; }
    UScheme* getScheme() const { return scheme_; }

    CmObject* clone() const override;

protected:
    ~USchemeClass() override;

private:
    std::string name_;
    UScheme* scheme_;
};

// The registrations append an entry at the tail of their registry. A name may be registered more
// than once; look-ups walk from the front and compare names case-sensitively, so the first
// registration of a name is the one found. True when the entry was added; false when it could
// not be allocated, and for a null or empty name or a null creator or scheme.
// Start-up (static initialisation, init procedures) or GUI thread.
bool registerViewClass(const char* name, ViewClassCreator creator);
bool registerControlClass(const char* name, ViewClassCreator creator);
bool registerSchemeClass(const char* name, UScheme* scheme);

// The creator registered first under exactly that name, or null (also for a null name).
ViewClassCreator findViewClass(const char* name);
ViewClassCreator findControlClass(const char* name);
bool isControlClass(const char* name);
// The scheme registered first under exactly that name, not retained; null when none.
UScheme* findSchemeClass(const char* name);

// Registers the framework's own control classes "uoffsetview", "ustretchview" and "combobox", in
// this order; the start-up procedure "UIWizardLinkerHelper" runs it. True.
bool registerFrameworkControlClasses();

} // namespace vorn

// The skin's view-class, control-class and scheme registries and the start-up procedure that
// fills the framework's own control classes.
#include "gui/skin/uviewclass.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "gui/controls/ucombobox.h"
#include "gui/controls/ustretchview.h"
#include "gui/skin/uscheme.h"

#include <new>

namespace vorn {

namespace {

// Each registry owns its entries and lives until the process ends.
CmILinkedList& viewClasses()
{
    static CmILinkedList list;
    return list;
}

CmILinkedList& controlClasses()
{
    static CmILinkedList list;
    return list;
}

CmILinkedList& schemeClasses()
{
    static CmILinkedList list;
    return list;
}

// Appends a new entry to the list, which takes over its reference; false when it cannot be made.
template <class Entry, class Data>
bool appendEntry(CmILinkedList& list, const char* name, Data data)
{
    if (!name || !*name || !data)
        return false;
    list.setOwnership(CmContainer::kTakesOver);
    auto* entry = new (std::nothrow) Entry(name, data);
    if (!entry)
        return false;
    if (!list.append(entry)) {
        entry->release();
        return false;
    }
    return true;
}

// The first entry of exactly that name, walking from the front; null when none.
template <class Entry>
const Entry* findEntry(const CmILinkedList& list, const char* name)
{
    if (!name)
        return nullptr;
    for (CmILink* link = static_cast<CmILink*>(list.at(0)); link; link = link->getNext()) {
        const auto* entry = static_cast<const Entry*>(link);
        if (entry->getName() == name)
            return entry;
    }
    return nullptr;
}

bool linkFrameworkControlClasses()
{
    return registerFrameworkControlClasses();
}

OneTimeProcedure gLinkerHelper(true, &linkFrameworkControlClasses, "UIWizardLinkerHelper", 50);

} // namespace

MetaClass UViewClass::metaClass("UViewClass", nullptr, nullptr, &CmILink::metaClass);
MetaClass UControlClass::metaClass("UControlClass", nullptr, nullptr, &CmILink::metaClass);
MetaClass USchemeClass::metaClass("USchemeClass", nullptr, nullptr, &CmILink::metaClass);

CmObject* UViewClass::clone() const
{
    return new (std::nothrow) UViewClass(*this);
}

CmObject* UControlClass::clone() const
{
    return new (std::nothrow) UControlClass(*this);
}

USchemeClass::USchemeClass(const char* name, UScheme* scheme) : name_(name), scheme_(scheme)
{
    if (scheme_)
        scheme_->addRef();
}

USchemeClass::USchemeClass(const USchemeClass& other) : CmILink(other), name_(other.name_), scheme_(other.scheme_)
{
    if (scheme_)
        scheme_->addRef();
}

USchemeClass::~USchemeClass()
{
    if (scheme_)
        scheme_->release();
}

CmObject* USchemeClass::clone() const
{
    return new (std::nothrow) USchemeClass(*this);
}

bool registerViewClass(const char* name, ViewClassCreator creator)
{
    return appendEntry<UViewClass>(viewClasses(), name, creator);
}

bool registerControlClass(const char* name, ViewClassCreator creator)
{
    return appendEntry<UControlClass>(controlClasses(), name, creator);
}

bool registerSchemeClass(const char* name, UScheme* scheme)
{
    return appendEntry<USchemeClass>(schemeClasses(), name, scheme);
}

ViewClassCreator findViewClass(const char* name)
{
    const UViewClass* entry = findEntry<UViewClass>(viewClasses(), name);
    return entry ? entry->getCreator() : nullptr;
}

ViewClassCreator findControlClass(const char* name)
{
    const UControlClass* entry = findEntry<UControlClass>(controlClasses(), name);
    return entry ? entry->getCreator() : nullptr;
}

bool isControlClass(const char* name)
{
    return findControlClass(name) != nullptr;
}

UScheme* findSchemeClass(const char* name)
{
    const USchemeClass* entry = findEntry<USchemeClass>(schemeClasses(), name);
    return entry ? entry->getScheme() : nullptr;
}

bool registerFrameworkControlClasses()
{
    registerControlClass("uoffsetview", &createOffsetViewClass);
    registerControlClass("ustretchview", &createStretchViewClass);
    registerControlClass("combobox", &createComboBoxView);
    return true;
}

} // namespace vorn

// UIWizard's skin variables, skin dependents, skin resources and named view classes, and the
// registration of ISkinDependent.
#include "gui/skin/uiwizard.h"

#include "base/classfactory.h"
#include "gui/values/fcontroller.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorn {

namespace {

UIWizard* globalWizard = nullptr;

struct ViewClass
{
    std::string name;
    ViewClassCreator creator;
};

std::vector<ViewClass>& viewClasses()
{
    static std::vector<ViewClass> classes;
    return classes;
}

} // namespace

MetaClass UIWizard::metaClass("UIWizard", nullptr, nullptr, &CmObject::metaClass);

ISkinDependent::ISkinDependent()
{
    if (UIWizard* wizard = UIWizard::getGlobal())
        wizard->addSkinDependent(this);
}

ISkinDependent::ISkinDependent(const ISkinDependent&)
{
    if (UIWizard* wizard = UIWizard::getGlobal())
        wizard->addSkinDependent(this);
}

ISkinDependent::~ISkinDependent()
{
    unregister();
}

void ISkinDependent::unregister()
{
    if (UIWizard* wizard = UIWizard::peekGlobal())
        wizard->removeSkinDependent(this);
}

UIWizard::~UIWizard()
{
    if (globalWizard == this)
        globalWizard = nullptr;
}

UIWizard* UIWizard::getGlobal()
{
    if (!globalWizard && !isShuttingDown()) {
        globalWizard = new UIWizard();
        addSingleton(&globalWizard);
    }
    return globalWizard;
}

UIWizard* UIWizard::peekGlobal()
{
    return globalWizard;
}

void UIWizard::setSkinVariable(const char* name, bool state)
{
    if (!name)
        return;
    auto it = std::find(variables_.begin(), variables_.end(), name);
    if (state && it == variables_.end())
        variables_.emplace_back(name);
    else if (!state && it != variables_.end())
        variables_.erase(it);
}

bool UIWizard::isSkinVariableSet(const char* name) const
{
    return name && std::find(variables_.begin(), variables_.end(), name) != variables_.end();
}

bool UIWizard::evaluateCondition(const char* condition, IController* controller) const
{
    if (!condition)
        return false;
    enum class Operator
    {
        kNone,
        kAnd,
        kOr,
        kXor,
    };
    bool result = false;
    bool negate = false;
    Operator pending = Operator::kNone;
    const char* p = condition;
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p == start)
            break;
        std::string word(start, size_t(p - start));
        if (word == "NOT") {
            negate = !negate;
            continue;
        }
        if (word == "AND" || word == "OR" || word == "XOR") {
            pending = word == "AND" ? Operator::kAnd : word == "OR" ? Operator::kOr : Operator::kXor;
            continue;
        }
        bool truth = (controller && controller->testCondition(word.c_str())) || isSkinVariableSet(word.c_str());
        if (negate)
            truth = !truth;
        switch (pending) {
        case Operator::kNone: result = truth; break;
        case Operator::kAnd: result = result && truth; break;
        case Operator::kOr: result = result || truth; break;
        case Operator::kXor: result = result != truth; break;
        }
        negate = false;
        pending = Operator::kNone;
    }
    return result;
}

void UIWizard::addSkinDependent(ISkinDependent* dependent)
{
    if (dependent)
        dependents_.push_back(dependent);
}

void UIWizard::removeSkinDependent(ISkinDependent* dependent)
{
    auto it = std::find(dependents_.begin(), dependents_.end(), dependent);
    if (it != dependents_.end())
        dependents_.erase(it);
}

void UIWizard::notifySkinDependents()
{
    // A snapshot, each entry checked again before it is told: a dependent may destroy others.
    std::vector<ISkinDependent*> snapshot(dependents_);
    for (ISkinDependent* dependent : snapshot) {
        if (std::find(dependents_.begin(), dependents_.end(), dependent) != dependents_.end())
            dependent->skinChanged();
    }
}

UBitmap* UIWizard::findBitmap(const char* name) const
{
    return resources_ && name ? resources_->findBitmap(name) : nullptr;
}

UBitmapCollection* UIWizard::findBitmapCollection(const char* name) const
{
    return resources_ && name ? resources_->findBitmapCollection(name) : nullptr;
}

bool registerViewClass(const char* name, ViewClassCreator creator)
{
    if (!name || !*name || !creator || isViewClassRegistered(name))
        return false;
    viewClasses().push_back({name, creator});
    return true;
}

bool isViewClassRegistered(const char* name)
{
    return findViewClass(name) != nullptr;
}

ViewClassCreator findViewClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const ViewClass& entry : viewClasses()) {
        if (entry.name == name)
            return entry.creator;
    }
    return nullptr;
}

} // namespace vorn

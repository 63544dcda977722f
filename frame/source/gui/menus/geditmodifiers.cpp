// The edit-modifier categories, the program-wide pool with the "Controls" category, and the
// preference that keeps the assignments in the settings document "Edit Modifiers".
#include "gui/menus/geditmodifiers.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/preferences/gpreferencemanager.h"

#include <map>
#include <string>

namespace vorn {

namespace {

FUnknown* createCategory()
{
    return static_cast<IDependent*>(new GEditModifiers());
}

FUnknown* createPool()
{
    return static_cast<IDependent*>(new GEditModifierPool());
}

GEditModifierPool* programPool = nullptr;
GEditModifierPool* factoryDefaults = nullptr;
bool pageEnabled = false;

const char* const kSettingsName = "Edit Modifiers";
const char* const kRootName = "EditModifiers";

FStringIDAttribute* actionAt(const FAttributeList& actions, int32_t index)
{
    if (index < 0 || index >= actions.count())
        return nullptr;
    return static_cast<FStringIDAttribute*>(actions.at(index));
}

bool registerControls()
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    if (!pool)
        return false;
    if (pool->findCategory(ConstString("Controls")))
        return true;
    auto* controls = new GEditModifiers(ConstString("Controls"));
    controls->addAction(ConstString("Reset to Default Value"), UModifier::kCtrl);
    return pool->addCategory(controls);
}

bool releaseFactoryDefaults()
{
    if (factoryDefaults) {
        factoryDefaults->release();
        factoryDefaults = nullptr;
    }
    return true;
}

const OneTimeProcedure controlsInit(true, &registerControls, "UControl", 50);
const OneTimeProcedure defaultsTerm(false, &releaseFactoryDefaults, "GEditModifierPreference", 50);

} // namespace

MetaClass GEditModifiers::metaClass("GEditModifiers", &createCategory, nullptr, &CmObject::metaClass, 0);
MetaClass GEditModifierPool::metaClass("GEditModifierPool", &createPool, nullptr, &CmObject::metaClass, 0);

// ---- GEditModifiers ----

void GEditModifiers::addAction(const ConstString& action, uint32_t code)
{
    actions_.setInt(action, int64_t(code));
}

uint32_t GEditModifiers::getModifier(const ConstString& action) const
{
    FStringIDAttribute* attribute = actions_.find(action);
    return attribute ? uint32_t(attribute->getInt()) : 0;
}

FString GEditModifiers::getActionName(int32_t index) const
{
    FStringIDAttribute* attribute = actionAt(actions_, index);
    return attribute ? attribute->getName() : FString();
}

uint32_t GEditModifiers::getModifierAt(int32_t index) const
{
    FStringIDAttribute* attribute = actionAt(actions_, index);
    return attribute ? uint32_t(attribute->getInt()) : 0;
}

bool GEditModifiers::setModifierAt(int32_t index, uint32_t code)
{
    FStringIDAttribute* attribute = actionAt(actions_, index);
    if (!attribute)
        return false;
    attribute->setInt(int64_t(code));
    return true;
}

bool GEditModifiers::hasConflict() const
{
    for (int32_t i = 0; i < countActions(); ++i) {
        uint32_t code = getModifierAt(i);
        if (code == 0)
            continue;
        for (int32_t j = i + 1; j < countActions(); ++j)
            if (getModifierAt(j) == code)
                return true;
    }
    return false;
}

bool GEditModifiers::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < countActions(); ++i) {
        uint32_t code = getModifierAt(i);
        std::u16string text = code ? std::u16string(UController::modifierText(code)) : std::u16string(u"none");
        attributes.setString16(getActionName(i), text.c_str(), true);
    }
    return true;
}

bool GEditModifiers::restore(const FAttributes& attributes)
{
    std::vector<std::pair<FString, uint32_t>> saved;
    for (int32_t i = 0; i < countActions(); ++i)
        saved.emplace_back(getActionName(i), getModifierAt(i));
    for (int32_t i = 0; i < countActions(); ++i)
        if (const char16_t* text = attributes.getString16(getActionName(i)))
            setModifierAt(i, UController::parseModifierNames(text));
    if (hasConflict()) {
        while (actions_.count() > 0)
            actions_.remove(getActionName(0));
        for (const auto& [name, code] : saved)
            addAction(name, code);
    }
    return true;
}

// ---- GEditModifierPool ----

GEditModifierPool::GEditModifierPool()
{
    categories_.setOwnership(CmContainer::kTakesOver);
}

GEditModifierPool::GEditModifierPool(const GEditModifierPool& other) : CmObject(other)
{
    categories_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.countCategories(); ++i) {
        auto* copy = new GEditModifiers(*other.getCategory(i));
        if (!categories_.add(copy))
            copy->release();
    }
}

GEditModifierPool* GEditModifierPool::instance()
{
    if (!programPool && !isShuttingDown()) {
        programPool = new GEditModifierPool();
        addSingleton(&programPool);
    }
    return programPool;
}

void GEditModifierPool::enablePreferencePage(bool enabled)
{
    pageEnabled = enabled;
}

bool GEditModifierPool::isPreferencePageEnabled()
{
    return pageEnabled;
}

GEditModifiers* GEditModifierPool::findCategory(const ConstString& name) const
{
    for (int32_t i = 0; i < countCategories(); ++i) {
        GEditModifiers* category = getCategory(i);
        if (category->getName().length() == name.length() && category->getName().compare(name) == 0)
            return category;
    }
    return nullptr;
}

GEditModifiers* GEditModifierPool::getCategory(int32_t index) const
{
    if (index < 0 || index >= categories_.count())
        return nullptr;
    return static_cast<GEditModifiers*>(categories_.at(index));
}

bool GEditModifierPool::addCategory(GEditModifiers* category)
{
    if (!category)
        return false;
    if (this == programPool && countCategories() == 0 && pageEnabled)
        if (GPreferenceManager* manager = GPreferenceManager::global()) {
            auto* preference = new GEditModifierPreference(UTranslator::translateText(u"Tool Modifiers"));
            const char16_t* const folder[] = {UTranslator::translateText(u"Editing"), nullptr};
            manager->addPreference(preference, folder, nullptr, false);
        }
    if (!categories_.add(category)) {
        category->release();
        return false;
    }
    return true;
}

uint32_t GEditModifierPool::lookup(const ConstString& category, const ConstString& action)
{
    GEditModifierPool* pool = instance();
    GEditModifiers* found = pool ? pool->findCategory(category) : nullptr;
    return found ? found->getModifier(action) : 0;
}

bool GEditModifierPool::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < countCategories(); ++i)
        attributes.storeObject(getCategory(i)->getName(), *getCategory(i));
    return true;
}

bool GEditModifierPool::restore(const FAttributes& attributes)
{
    for (int32_t i = 0; i < countCategories(); ++i)
        attributes.restoreObject(getCategory(i)->getName(), *getCategory(i));
    return true;
}

// ---- GEditModifierPreference ----

GEditModifierPreference::GEditModifierPreference(const char16_t* title) : GPreference(title) {}

GEditModifierPreference::GEditModifierPreference(const GEditModifierPreference& other)
    : GPreference(other), working_(other.working_)
{
    if (working_)
        working_->addRef();
}

GEditModifierPreference::~GEditModifierPreference()
{
    if (working_)
        working_->release();
}

GEditModifierPool* GEditModifierPreference::getFactoryDefaults()
{
    return factoryDefaults;
}

bool GEditModifierPreference::store(FAttributes& attributes) const
{
    const GEditModifierPool* pool = working_ ? working_ : GEditModifierPool::instance();
    return pool && pool->store(attributes);
}

bool GEditModifierPreference::restore(const FAttributes& attributes)
{
    GEditModifierPool* program = GEditModifierPool::instance();
    if (!factoryDefaults && program)
        factoryDefaults = new GEditModifierPool(*program);
    GEditModifierPool* pool = working_ ? working_ : program;
    return pool && pool->restore(attributes);
}

void GEditModifierPreference::beginEdit()
{
    if (working_)
        return;
    if (GEditModifierPool* program = GEditModifierPool::instance())
        working_ = new GEditModifierPool(*program);
}

void GEditModifierPreference::resetToDefault()
{
    if (!factoryDefaults || !working_)
        return;
    IPtr<FAttributes> defaults = IPtr<FAttributes>::adopt(new FAttributes());
    factoryDefaults->store(*defaults);
    working_->restore(*defaults);
    working_->changed();
}

void GEditModifierPreference::applyEdit()
{
    GEditModifierPool* program = GEditModifierPool::instance();
    if (!working_ || !program)
        return;
    IPtr<FAttributes> edited = IPtr<FAttributes>::adopt(new FAttributes());
    working_->store(*edited);
    program->restore(*edited);
}

void GEditModifierPreference::endEdit()
{
    if (working_) {
        working_->release();
        working_ = nullptr;
    }
}

bool GEditModifierPreference::getSettingsName(String& out) const
{
    out.append8(kSettingsName);
    return true;
}

void GEditModifierPreference::storeToDefaults()
{
    FAttributes::saveObjectAsXml(ConstString(kSettingsName), kRootName, *this, false);
}

void GEditModifierPreference::loadFromDefaults()
{
    FAttributes::loadObjectFromXml(ConstString(kSettingsName), kRootName, *this);
}

} // namespace vorn

// The preferences tree.
#include "gui/preferences/gpreferencemanager.h"

#include "base/classfactory.h"

#include <new>

namespace vorn {

namespace {

GPreferenceManager* gGlobal = nullptr;

FUnknown* createManager() { return static_cast<CmObject*>(new (std::nothrow) GPreferenceManager); }

} // namespace

MetaClass GPreferenceManager::metaClass("GPreferenceManager", &createManager, nullptr, &CmObject::metaClass);

const FString& GPreferenceManager::Entry::displayTitle() const
{
    return title.isEmpty() && preference ? preference->getTitle() : title;
}

GPreferenceManager::GPreferenceManager() : tree_(std::make_shared<Entry>())
{
    tree_->title.assign8("Preferences");
    if (!gGlobal)
        gGlobal = this;
}

GPreferenceManager::GPreferenceManager(const GPreferenceManager& other)
    : CmObject(), tree_(other.tree_), presetsEnabled_(other.presetsEnabled_),
      storeMarkedOnly_(other.storeMarkedOnly_)
{
}

GPreferenceManager::~GPreferenceManager()
{
    if (gGlobal == this)
        gGlobal = nullptr;
}

GPreferenceManager* GPreferenceManager::global() { return gGlobal; }

GPreferenceManager::Entry* GPreferenceManager::findFolder(const char16_t* const* path, bool create)
{
    Entry* entry = tree_.get();
    for (; path && *path; ++path) {
        const ConstString title(*path);
        Entry* next = nullptr;
        for (const std::unique_ptr<Entry>& child : entry->children)
            if (child->displayTitle().compare(title) == 0) {
                next = child.get();
                break;
            }
        if (!next) {
            if (!create)
                return nullptr;
            auto folder = std::make_unique<Entry>();
            folder->title.assign16(*path);
            next = folder.get();
            entry->children.push_back(std::move(folder));
        }
        entry = next;
    }
    return entry;
}

GPreference* GPreferenceManager::findObject(const char16_t* const* path)
{
    Entry* entry = findFolder(path, false);
    return entry ? entry->preference.get() : nullptr;
}

UView* GPreferenceManager::createPage(const char16_t* const* path, const URect& rect)
{
    GPreference* preference = findObject(path);
    if (!preference || preference->isPageItem())
        return nullptr;
    UView* page = preference->createEditor(rect);
    if (page)
        preference->setEditing(true);
    return page;
}

bool GPreferenceManager::addPreference(GPreference* preference, const char16_t* const* folderPath, const char* name, bool)
{
    IPtr<GPreference> owned = IPtr<GPreference>::adopt(preference);
    Entry* folder = owned ? findFolder(folderPath, true) : nullptr;
    if (!folder)
        return false;
    auto entry = std::make_unique<Entry>();
    entry->title.assign(owned->getTitle());
    entry->container = !owned->isPageItem();
    if (name)
        owned->setName(name);
    entry->preference = std::move(owned);
    folder->children.push_back(std::move(entry));
    return true;
}

} // namespace vorn

// The path preference.
#include "gui/preferences/gpathpreference.h"

#include "base/classfactory.h"
#include "collect/utranslator.h"
#include "gui/dialogs/upathselectorview.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"

namespace vorn {

namespace {

// Lets the user edit a path that other code reads, by copying values between the live path, a
// default taken at construction and the editor's own copy. An edit runs from createEditor through
// applyEdit to endEdit, which must come before the view goes away, since editor_ holds no
// reference. Until bind has given a section and key, the transfers to and from the user defaults
// do nothing.
constexpr int32_t kSelectorStyle = 33;

} // namespace

MetaClass GPathPreference::metaClass("GPathPreference", nullptr, nullptr, &GPreference::metaClass);

GPathPreference::GPathPreference() : GPathPreference(nullptr, nullptr) {}

GPathPreference::GPathPreference(const char16_t* title, FNPath* path) : GPreference(title), path_(path)
{
    if (path_) {
        path_->addRef();
        // A separate object, so later changes to the live path leave the default as it was at
        // construction.
        defaultPath_ = new FNPath(*path_);
    }
}

GPathPreference::GPathPreference(const GPathPreference& other)
    : GPreference(other), path_(other.path_), defaultPath_(other.defaultPath_), editor_(other.editor_)
{
    // Only references are added, so an edit applied through a clone changes the original's live
    // path too.
    for (CmObject* shared : {static_cast<CmObject*>(path_), static_cast<CmObject*>(defaultPath_)})
        if (shared)
            shared->addRef();
}

GPathPreference::~GPathPreference()
{
    for (CmObject* shared : {static_cast<CmObject*>(path_), static_cast<CmObject*>(defaultPath_)})
        if (shared)
            shared->release();
}

UView* GPathPreference::createEditor(const URect& rect)
{
    UScheme& scheme = *UDelegatingScheme::getDialogScheme();
    // The height of rect is ignored: a button height of 20 gives a frame 40 high.
    const URect frame(rect.left, rect.top, rect.right, rect.top + 2 * scheme.getMetric(UScheme::kButtonHeight));
    // The editor works on a copy: the preference takes it only when the edit is applied.
    IPtr<FNPath> edited = path_ ? IPtr<FNPath>::adopt(new FNPath(*path_)) : IPtr<FNPath>();
    auto* editor = new UPathSelectorView(frame, kSelectorStyle, edited, getTitle(),
                                         String(UTranslator::translateText(u"Browse...")), nullptr);
    editor_ = editor;
    return editor;
}

void GPathPreference::applyEdit()
{
    // Assigns into the existing object, so code holding the same pointer sees the new path.
    if (editor_ && path_)
        path_->assign(*editor_->getPath());
}

void GPathPreference::resetToDefault()
{
    if (!path_ || !defaultPath_)
        return;
    path_->assign(*defaultPath_);
    if (editor_) {
        editor_->getPath()->assign(*defaultPath_);
        editor_->updateText();
    }
}

void GPathPreference::endEdit() { editor_ = nullptr; }

void GPathPreference::bind(const char* section, const char* key)
{
    // Must come first: getDefaultsSection and getKey below read what it sets.
    GPreference::bind(section, key);
    FDefaults* defaults = getDefaultsSection();
    if (defaults && path_ && !defaults->getObject(getKey().text8(), "FNPath"))
        defaults->setObject(getKey().text8(), new FNPath(*path_));
}

void GPathPreference::storeToDefaults()
{
    // Stores a copy, so that later edits don't reach the stored path before the next call.
    if (FDefaults* defaults = getDefaultsSection(); defaults && path_)
        defaults->setObject(getKey().text8(), new FNPath(*path_));
}

void GPathPreference::loadFromDefaults()
{
    FDefaults* defaults = getDefaultsSection();
    if (!defaults || !path_)
        return;
    if (CmObject* stored = defaults->getObject(getKey().text8(), "FNPath"))
        path_->assign(*static_cast<FNPath*>(stored));
}

bool GPathPreference::store(FAttributes& attributes) const
{
    if (editor_)
        return editor_->getPath()->store(attributes);
    return path_ && path_->store(attributes);
}

bool GPathPreference::restore(const FAttributes& attributes)
{
    // During an edit the live path stays unchanged until applyEdit.
    if (editor_) {
        const bool restored = editor_->getPath()->restore(attributes);
        editor_->updateText();
        return restored;
    }
    return path_ && path_->restore(attributes);
}

} // namespace vorn

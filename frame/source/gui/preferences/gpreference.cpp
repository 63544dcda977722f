// The preference base.
#include "gui/preferences/gpreference.h"

#include "base/classfactory.h"
#include "storage/fdefaultpool.h"

namespace vorn {

// Keeps a preference's texts and builds from section and key the names its value is kept under.
// Null texts become empty ones, and an empty key makes each lookup fail, while an empty section
// rules out only the user defaults.
MetaClass GPreference::metaClass("GPreference", nullptr, nullptr, &CmObject::metaClass);

GPreference::GPreference(const char16_t* title) { title_.assign16(title ? title : u""); }

void GPreference::setTitle(const char16_t* title) { title_.assign16(title ? title : u""); }

void GPreference::setName(const char* name) { name_.assign8(name ? name : ""); }

void GPreference::bind(const char* section, const char* key)
{
    section_.assign8(section ? section : "");
    key_.assign8(key ? key : "");
}

bool GPreference::getConfigurationKey(String& out) const
{
    if (key_.isEmpty())
        return false;
    // No separator is put between: section "Edit" and key "Path" give "EditPath".
    out.assign(section_);
    out.append(key_);
    return true;
}

void GPreference::setKey(const char* key)
{
    key_.assign8(key ? key : "");
    // Without a section getDefaultsSection returns null, so a later bind is needed to reach the
    // defaults.
    section_.assign8("");
}

FDefaults* GPreference::getDefaultsSection() const
{
    if (section_.isEmpty() || key_.isEmpty())
        return nullptr;
    return FDefaultPool::instance().getSection(section_.text8(), 0, true);
}

bool GPreference::getPreferencePath(String& out) const
{
    if (key_.isEmpty())
        return false;
    // Section "Edit" and key "Path" give "Preference/Edit/Path".
    out.assign8("Preference/");
    if (!section_.isEmpty()) {
        out.append(section_);
        out.append8("/");
    }
    out.append(key_);
    return true;
}

} // namespace vorn

// UIWizard, the process-wide skin builder: skin variables, the skin dependents it tells of skin
// changes, the named view classes, the skin's resources; ISkinDependent and ISkinResources.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <string>
#include <vector>

namespace vorn {

class FTagNode;
class IController;
class UBitmap;
class UBitmapCollection;
class UView;

// An object told when the skin changes. Constructing one registers it with the global wizard
// (made when there is none); destroying it removes it. GUI thread only.
class ISkinDependent
{
public:
    ISkinDependent();
    virtual ~ISkinDependent();

    // The skin description was replaced or reloaded: look up again what depends on it.
    virtual void skinChanged() = 0;
    // A second notification that nothing sends; ignored unless a class replaces it.
    virtual void skinReset() {}

    // Removes the object from the wizard's list (what the destructor does).
    void unregister();

protected:
    ISkinDependent(const ISkinDependent&);
    ISkinDependent& operator=(const ISkinDependent&) { return *this; }
};

// What a loaded skin hands out by name. The objects stay the skin's: not retained for the caller.
class ISkinResources
{
public:
    virtual ~ISkinResources() = default;

    // The skin's bitmap of that name; null when it has none.
    virtual UBitmap* findBitmap(const char* name) = 0;
    // The skin's bitmap collection of that name; null when it has none.
    virtual UBitmapCollection* findBitmapCollection(const char* name) = 0;
};

// Builds a view of a named view class from its description element for a controller; null when
// it cannot.
using ViewClassCreator = UView* (*)(FTagNode* element, IController* controller);

// The one process-wide wizard, made on first use and released at exit. GUI thread only.
class UIWizard : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UIWizard, CmObject)

    UIWizard() = default;
    UIWizard(const UIWizard&) = delete;
    UIWizard& operator=(const UIWizard&) = delete;

    // The global wizard, made when there is none; null once the program shuts down.
    static UIWizard* getGlobal();
    // The global wizard when it exists, without making it.
    static UIWizard* peekGlobal();

    // Skin variables: names that skin conditions test ("Language:Asia"). Matched exactly.
    void setSkinVariable(const char* name, bool state);
    bool isSkinVariableSet(const char* name) const;
    // Evaluates a condition of words separated by white space, left to right without
    // precedence: "NOT" negates the next word (two cancel), "AND", "OR" and "XOR" combine the
    // next word with the result so far, a word without an operator before it replaces the
    // result. A word is true when the controller's testCondition accepts it, else when the skin
    // variable of that name is set. An empty or null text is false; controller may be null.
    bool evaluateCondition(const char* condition, IController* controller) const;

    // The skin dependents, told in the order of registration; held without references.
    void addSkinDependent(ISkinDependent* dependent);
    void removeSkinDependent(ISkinDependent* dependent);
    int32_t countSkinDependents() const { return int32_t(dependents_.size()); }
    // skinChanged on every dependent. Dependents may register or unregister others meanwhile:
    // each one registered when the call began and still registered is told once.
    void notifySkinDependents();

    // The resources of the loaded skin (not owned; the skin unsets them before it goes); null
    // when no skin is loaded. Setting them does not notify: the loader calls
    // notifySkinDependents when the skin is in place.
    void setSkinResources(ISkinResources* resources) { resources_ = resources; }
    ISkinResources* getSkinResources() const { return resources_; }
    // The loaded skin's bitmap or collection of that name, not retained; null when no skin is
    // loaded or it has none.
    UBitmap* findBitmap(const char* name) const;
    UBitmapCollection* findBitmapCollection(const char* name) const;

private:
    ~UIWizard() override;

    std::vector<std::string> variables_;
    std::vector<ISkinDependent*> dependents_;
    ISkinResources* resources_ = nullptr;
};

// Enters a view class into the process-wide list of named view classes; false for a null or
// empty name, a null creator, or a name already registered. Start-up or GUI thread.
bool registerViewClass(const char* name, ViewClassCreator creator);
bool isViewClassRegistered(const char* name);
// The creator registered under exactly that name, or null.
ViewClassCreator findViewClass(const char* name);

} // namespace vorn

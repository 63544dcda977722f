// The component registry: FComponentDescription and FCompiledInComponentDescription (one class
// of a category), FViewComponent, FPluginWrapper, the interfaces IComponentRegistry and
// IClassInfoProvider, and FComponentRegistry, the process's one registry and module manager.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/ipluginbase.h"
#include "collect/cmlinkedlist.h"
#include "storage/fcomponentmodule.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace vorn {

class CmContainer;
class FComponentDescription;
class FNPath;
class UMenu;
class UStringListValue;

// Makes a component of the class for the context (may be null); null when it cannot.
using ComponentCreateFunction = CmObject* (*)(CmObject* context, FComponentDescription* description);
// Makes an object with one reference for the caller from the registrant's user pointer.
using CompiledInCreateFunction = FUnknown* (*)(void* user);
// Makes the view or window of the kind for the object; null when it cannot.
using ViewCreateFunction = CmObject* (*)(CmObject* object, CmObject* context);
// Makes a stream of the program over a foreign object (one reference for the caller), or null
// when it cannot; keeps the object with a reference of its own when it needs it.
using StreamAdapterFunction = CmObject* (*)(FUnknown* object);
// Wraps a foreign object into a program object (one reference for the caller), or null; keeps
// the wrapped object with a reference of its own when it needs it.
using PluginWrapperFunction = CmObject* (*)(CmObject* wrapped, FComponentDescription* description, CmObject* context);

// One class of a category. GUI thread.
class FComponentDescription : public CmObject
{
public:
    VORN_DECLARE_TYPE(FComponentDescription, CmObject)

    // The identifier is copied when given (else all zero).
    FComponentDescription(const char* category, const ConstString& name, int32_t cardinality,
                          ComponentCreateFunction create, const FUID* classId);

    // By category, then name, both case-sensitive over the whole text: -1, 0 or 1.
    int32_t compare(const CmObject* other) const override;

    virtual const char16_t* getName() const;
    // The name in the system code page, kept beside the name (valid until the name changes).
    const char* getName8() const;
    // Appends the text to the name.
    virtual void setName(const ConstString& text);
    virtual const char* getCategory() const;
    virtual const FUID& getClassID() const { return classId_; }
    virtual int32_t getCardinality() const { return cardinality_; }
    // The maker's name, web address and contact address; never null.
    virtual const char16_t* getVendor() const;
    virtual const char16_t* getURL() const;
    virtual const char16_t* getEmail() const;
    // The file name and full path of the file the class comes from: the program's executable.
    virtual const char16_t* getFileName() const;
    virtual const FNPath& getPath() const;
    // A new component (one reference for the caller) made by the creation function, or null;
    // a component made marks the class available.
    virtual CmObject* createComponent(CmObject* context);
    // createComponent(null) as an interface; the flag is for derived classes.
    virtual FUnknown* createInstance(bool asObject);

    // A number of the class for the lifetime of the process: 1 for the first description asked,
    // then 2, ...; the same number on every call.
    int32_t getSerialNumber();

    bool isAvailable() const { return available_; }
    void setAvailable(bool available) { available_ = available; }
    uint32_t getClassFlags() const { return classFlags_; }
    const String& getSubCategories() const { return subCategories_; }
    const String& getVersion() const { return version_; }
    const String& getSdkVersion() const { return sdkVersion_; }
    const String& getLocation() const { return location_; }
    void setLocation(const ConstString& location) { location_.assign(location); }

protected:
    ~FComponentDescription() override = default;

    uint32_t classFlags_ = 0;
    String subCategories_;
    String version_;
    String sdkVersion_;
    String location_;
    ComponentCreateFunction create_;
    int32_t cardinality_;
    FString name_;
    mutable String name8_;
    FString category_;
    FUID classId_;
    int32_t serialNumber_ = -1;
    bool available_ = true;
};

// A class compiled into the program, made by a function that answers an interface.
class FCompiledInComponentDescription : public FComponentDescription
{
public:
    VORN_DECLARE_TYPE(FCompiledInComponentDescription, FComponentDescription)

    FCompiledInComponentDescription(const char* category, const ConstString& name, int32_t cardinality,
                                    const FUID* classId, CompiledInCreateFunction create, void* user);

    // The function's object wrapped in a CmDelegatingUnknown; null when it answers null.
    CmObject* createComponent(CmObject* context) override;
    // As an object: the wrapper; else the function's object itself. One reference for the
    // caller either way.
    FUnknown* createInstance(bool asObject) override;

protected:
    ~FCompiledInComponentDescription() override = default;

private:
    CompiledInCreateFunction makeObject_;
    void* user_;
};

// Which view of a kind ("Inspector View", "Editor Window", ...) to make for objects of a class.
class FViewComponent : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FViewComponent, CmObject)

    FViewComponent() = default;
    FViewComponent(const char* objectClassName, const char* viewKind, ViewCreateFunction create);

    const String& getObjectClassName() const { return objectClassName_; }
    const String& getViewKind() const { return viewKind_; }
    CmObject* createView(CmObject* object, CmObject* context) const
    {
        return create_ ? create_(object, context) : nullptr;
    }
    // True when this entry makes views of the kind for the class with the function.
    bool isEntry(const char* objectClassName, const char* viewKind, ViewCreateFunction create) const;

protected:
    ~FViewComponent() override = default;

private:
    FString objectClassName_;
    FString viewKind_;
    ViewCreateFunction create_ = nullptr;
};

// How to wrap a foreign object: by category name (module classes) or by an interface it answers.
class FPluginWrapper : public CmObject
{
public:
    VORN_DECLARE_TYPE(FPluginWrapper, CmObject)

    FPluginWrapper(const char* name, const FUID* interfaceId, PluginWrapperFunction wrap);

    const String& getName() const { return name_; }
    const FUID& getInterfaceId() const { return interfaceId_; }
    CmObject* wrap(CmObject* wrapped, FComponentDescription* description, CmObject* context) const
    {
        return wrap_(wrapped, description, context);
    }

    // The process-wide wrappers in registration order (owning).
    static CmLinkedList& wrappers();

protected:
    ~FPluginWrapper() override = default;

private:
    FString name_;
    FUID interfaceId_;
    PluginWrapperFunction wrap_;
};

// The registry as modules see it. GUI thread.
class IComponentRegistry : public FUnknown
{
public:
    // {7EA3DDA1-0790-4977-97A4-8588C1B71185}, also the class identifier of the registry.
    static const FUID& iid();

    virtual int32_t countClasses(const char* category) = 0;
    // The registry's text, or null.
    virtual const char* getClassName(const char* category, int32_t index) = 0;
    // A new instance (one reference); the category "UID" takes the name as a 32-digit class
    // identifier. Null when there is no such class.
    virtual FUnknown* createInstance(const char* category, const char* name) = 0;
    // Gives back an instance a module class handed out (ending its module's use); any other
    // object is simply released. Answers the result of the release.
    virtual uint32_t releaseInstance(FUnknown* object) = 0;
    // Registers the classes of a listed module's factory; kInvalidArgument when the factory
    // belongs to no listed module.
    virtual tresult registerFactory(IPluginFactory* factory, FUnknown* provider) = 0;

protected:
    ~IComponentRegistry() = default;
};

// Tells the registry where the classes of a factory registered from outside live.
class IClassInfoProvider : public FUnknown
{
public:
    // {3FCD4DF8-C13C-494C-A237-144D0D2DC67A}
    static const FUID& iid();

    // Fill the buffer of length characters with a terminated text and answer 0, or refuse.
    virtual tresult getClassPath(const PClassInfoW* info, char16_t* buffer, int32_t length) = 0;
    virtual tresult getClassLocation(const PClassInfoW* info, char16_t* buffer, int32_t length) = 0;

protected:
    ~IClassInfoProvider() = default;
};

// The classes of every category, the view components and the module manager of the program.
// The program's registry is instance(); more registries (tests) work alike, sharing the
// process-wide wrappers, init hooks and failed modules. GUI thread; no lock.
class FComponentRegistry : public FModuleManager, public IComponentRegistry
{
public:
    VORN_DECLARE_TYPE(FComponentRegistry, FModuleManager)

    // The program's registry: made on first use, alive until exit, never destroyed by release.
    static FComponentRegistry& instance();

    // The module folder "Components"; empty lists.
    FComponentRegistry();
    ~FComponentRegistry() override;

    // IComponentRegistry for its identifier, else as FObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    int32_t countClasses(const char* category) override { return countComponents(category); }
    const char* getClassName(const char* category, int32_t index) override;
    FUnknown* createInstance(const char* category, const char* name) override;
    uint32_t releaseInstance(FUnknown* object) override;
    tresult registerFactory(IPluginFactory* factory, FUnknown* provider) override;

    // Registration. The descriptions are owned by the registry.
    bool registerClass(const char* category, const char* name, int32_t cardinality, ComponentCreateFunction create,
                       const FUID* classId);
    // As registerClass, unless the category already holds a class of the name: true when the
    // class is there. For start procedures, which may run again after the registry was ended.
    bool registerClassOnce(const char* category, const char* name, int32_t cardinality,
                           ComponentCreateFunction create, const FUID* classId);
    bool registerCompiledInClass(int32_t cardinality, const char* name, const char* category, const FUID* classId,
                                 CompiledInCreateFunction create, void* user);
    // Takes over the caller's reference: reads the stored availability, tells the application,
    // announces a change and inserts in order. False for null.
    bool addDescription(FComponentDescription* description);
    // Removes (and releases) the class; nothing when unknown.
    void removeClass(const FUID& classId);
    void registerViewComponent(const char* objectClassName, const char* viewKind, ViewCreateFunction create);
    static void registerPluginWrapper(const char* name, PluginWrapperFunction wrap);
    static void registerPluginWrapper(const FUID& interfaceId, PluginWrapperFunction wrap);
    // Writes each class's available flag of the category to the user defaults.
    void storeAvailability(const char* category);

    // Look-up. Descriptions answered belong to the registry (no reference added).
    // Scans the program's module folder first (once).
    int32_t countComponents(const char* category);
    FComponentDescription* getClassDescription(const char* category, int32_t index) const;
    // Every class of the category in order, as countComponents and getClassDescription answer
    // them one at a time, from one walk. Scans the program's module folder first (once).
    std::vector<FComponentDescription*> getClassDescriptions(const char* category);
    // 1 when there is no such class.
    int32_t getCardinality(const char* category, int32_t index) const;
    // The name compared ignoring case, the category exactly.
    FComponentDescription* findClass(const char* category, const char* name) const;
    FComponentDescription* findByID(const FUID& classId) const;
    bool isAvailable(const FUID& classId) const;
    const char* getClassNameByID(const FUID& classId) const;
    // The class named after the object's own class, else after one it derives from.
    FComponentDescription* findForObject(const CmObject* object, const char* category) const;

    // Creation: one reference for the caller, null when the class is unknown or refuses.
    CmObject* createComponent(CmObject* context, const char* category, const char* name);
    CmObject* createComponentByIndex(CmObject* context, const char* category, int32_t index);
    CmObject* createComponentByID(CmObject* context, const FUID& classId);
    FUnknown* createInstanceByID(const FUID& classId, bool asObject);
    CmObject* createComponentForObject(CmObject* object, const char* category);
    // As above, keeping only an object of the class (or one derived from it).
    CmObject* createComponentOfType(const char* className, CmObject* context, const char* category, int32_t index);
    CmObject* createComponentOfTypeByName(const char* className, CmObject* context, const char* category,
                                          const char* name);
    CmObject* createComponentOfTypeByID(const char* className, CmObject* context, const FUID& classId);

    // The index-th view of the kind for the object: views of its own class first, then of the
    // classes it derives from. One reference for the caller, or null.
    CmObject* createViewComponent(CmObject* object, CmObject* context, const char* viewKind, int32_t index);
    int32_t countViewComponents(const CmObject* object, const char* viewKind) const;

    // Menus and lists of a category, new for the caller (one reference), or null when the
    // category has no class. They are views: the GUI's menus define them. The menu has one item per class in order: the class's name as
    // title and the class identifier's 32-digit text as the item's name, its position in the
    // category as tag, and the target (not owned by the item).
    UMenu* buildClassMenu(const char* category, CmObject* target) const;
    // A string-list value of the names of the category's classes, in order.
    UStringListValue* buildClassNameList(const char* category) const;

    // The first wrapper by interface that applies to the object, applied; null when none does.
    CmObject* wrapPluginObject(FUnknown* object);

    // Stream adapters, kept in registration order: making a stream from a foreign object tries
    // each adapter whose interface the object answers and gives the first stream one makes;
    // null when none does. GUI thread.
    static void registerStreamAdapter(const FUID& interfaceId, StreamAdapterFunction create);
    static CmObject* createStreamForObject(FUnknown* object);

    // Module classes.
    // Sets or clears the keep-loaded flag of a module class's module; false for other classes.
    bool setPluginResident(const FUID& classId, bool resident);
    // True when every class of the factory has one of the module categories.
    bool checkModuleCategories(IPluginFactory& factory) const;
    void addModuleCategory(const char* category);
    // Class names whose module is loaded at every start.
    void addUncachedClassName(const char* name);
    bool isUncachedClassName(const ConstString& name) const;
    static void addInitHook(IPluginInitHook* hook);
    static void removeInitHook(IPluginInitHook* hook);

    // Removes every class and view component, then saves the cache and releases the modules.
    void terminate() override;
    FModuleBase* createModule(const FNPath& path) override;
    bool registerFromCache(FDefaults& section, FModuleBase& module) override;
    bool loadAndRegister(FDefaults& section, FModuleBase& module) override;

    // The classes in order (owning).
    const CmLinkedList& getClasses() const { return classes_; }

private:
    // Calls visit(description, index in category) for each member of the category until it
    // answers false.
    template <class Visit>
    void walkCategory(const char* category, Visit visit) const;
    CmObject* keepOfType(CmObject* object, const char* className) const;
    // Links the description where the list's sorted insertion puts it, found in the index by
    // halves rather than by comparing it with each class from the head, and linked behind the
    // node the index keeps of the class before it, without a walk; false when it cannot be
    // linked.
    bool linkInOrder(FComponentDescription* description);
    // Registers one class of a module (location filled); false when its identifier is taken.
    bool registerModuleClass(FModule& module, const PClassInfoW& info, const ConstString& pathText,
                             const ConstString& location);

    // A class of the list and an iterator of the list standing on its node.
    struct Placed
    {
        FComponentDescription* description;
        mutable CmLinkedListIterator at;
    };
    // By the descriptions' compare, also against a description alone.
    struct PlacedOrder
    {
        using is_transparent = void;
        bool operator()(const Placed& a, const Placed& b) const { return a.description->compare(b.description) < 0; }
        bool operator()(const Placed& a, const FComponentDescription* b) const { return a.description->compare(b) < 0; }
        bool operator()(const FComponentDescription* a, const Placed& b) const { return a->compare(b.description) < 0; }
    };

    using PlacedIndex = std::multiset<Placed, PlacedOrder>;
    // The index entry of the first class of the list with the identifier; end when none.
    PlacedIndex::iterator placedByID(const FUID& classId) const;

    CmLinkedList classes_;
    // The classes in the list's order, in step with it: the index its insertions search. Equal
    // classes keep the list's order among them.
    PlacedIndex order_;
    // The index entries by the classes' identifiers, for the lookups and removals by identifier.
    std::multimap<FUID, PlacedIndex::iterator> byID_;
    CmLinkedList viewComponents_;
    std::vector<FString> moduleCategories_;
    std::vector<FString> uncachedClassNames_;
};

template <class Visit>
void FComponentRegistry::walkCategory(const char* category, Visit visit) const
{
    bool seen = false;
    int32_t index = 0;
    CmLinkedListIterator walk(&classes_);
    while (CmObject* item = walk.next()) {
        FComponentDescription* description = static_cast<FComponentDescription*>(item);
        if (std::strcmp(description->getCategory(), category ? category : "") != 0) {
            if (seen)
                return;
            continue;
        }
        seen = true;
        if (!visit(description, index++))
            return;
    }
}

} // namespace vorn

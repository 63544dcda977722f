// The component registry: class descriptions, look-up and creation by category, view
// components, plug-in wrappers, availability, and the registration of module classes.
#include "storage/fcomponentregistry.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/telllisted.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/ffiletype.h"
#include "collect/utranslator.h"
#include "storage/applicationfolders.h"
#include "storage/fapplicationlink.h"
#include "storage/fdefaultpool.h"
#include "storage/fmodule.h"
#include "storage/fnpath.h"
#include "storage/fplugincomponent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace vorn {

namespace {

// A process-wide list that owns its items, made on first use.
struct OwningList
{
    OwningList() { list.setOwnership(CmContainer::kTakesOver); }
    CmLinkedList list;
};

// For the category "Audio" the section is "Components\Category Audio\Available", and inside it a
// class name is the key of a 1 or 0. addDescription reads these entries and storeAvailability
// writes them, so both must get the section from availabilitySection.
constexpr const char* kAvailabilityKey = "Components\\Category %s\\Available";

void availabilitySection(String& section, const char* category)
{
    section.assign8("");
    section.printf8(kAvailabilityKey, category ? category : "");
}

// A null text counts as empty, so a view registered with a null kind is found by a query with null
// or "".
bool sameText8(const ConstString& a, const char* b) { return a.compare(ConstString(b ? b : "")) == 0; }

// Exactly 32 hexadecimal digits.
bool isIdentifierText(const char* text)
{
    if (!text)
        return false;
    int32_t n = 0;
    for (; text[n]; ++n) {
        const char c = text[n];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // The 33rd digit ends the scan at once, so an overlong text is refused without reading to
        // its end.
        if (!hex || n >= 32)
            return false;
    }
    return n == 32;
}

// The digit check runs first, so fromString is handed just the one accepted form, and a damaged
// cache entry is refused before it gets there.
bool parseIdentifier(const char* text, FUID& classId) { return isIdentifierText(text) && classId.fromString(text); }

// Descriptions draw their serial numbers from here when they are first asked, starting at 1, and
// not in the order in which they were registered.
std::atomic<int32_t> gNextSerialNumber{1};

FUnknown* createRegistryInterface()
{
    // During shutdown the registry must not be made or handed out again, so the request gets null.
    if (isShuttingDown())
        return nullptr;
    IComponentRegistry* face = &FComponentRegistry::instance();
    // The caller releases what it is given; this reference balances that release, so the count of
    // the static registry does not fall below its own.
    face->addRef();
    return face;
}

const uint8_t* registryIdBytes() { return IComponentRegistry::iid().data(); }

// The nameless class record by which code that knows only the identifier reaches the registry.
MetaClass gRegistryClass(nullptr, createRegistryInterface, registryIdBytes(), nullptr);

FUnknown* createViewComponent() { return new (std::nothrow) FViewComponent; }

std::vector<IPluginInitHook*>& initHooks()
{
    // A static inside the function lets hooks be added during start-up, whatever the order in
    // which source files set up their statics. The vector holds bare pointers and owns nothing.
    static std::vector<IPluginInitHook*> hooks;
    return hooks;
}

// Tells every hook in registration order; a hook may add and remove hooks while it is told, and
// one removed meanwhile is not told.
template <class Call>
void tellInitHooks(Call call)
{
    tellListed(initHooks(), [&call](IPluginInitHook* hook) {
        call(*hook);
        // Answering false lets tellListed carry on with the next hook.
        return false;
    });
}

bool registerModuleFileType()
{
    // Asking instance() for the type makes the registry if it does not exist yet.
    FFileType::registerType(&FComponentRegistry::instance().getModuleFileType());
    return true;
}

// Registers the module file type with the known file types.
OneTimeProcedure gRegistryInit(true, registerModuleFileType, "FComponentRegistry", 0);

} // namespace

// Descriptions

FComponentDescription::FComponentDescription(const char* category, const ConstString& name, int32_t cardinality,
                                             ComponentCreateFunction create, const FUID* classId)
    : create_(create), cardinality_(cardinality), name_(name), category_(category ? category : "")
{
    if (classId)
        classId_ = *classId;
}

// Sorts by category and then by name, so the classes of one category stand together in the list.
// linkInOrder and placedByID both rest on this order. Null or an object of another type gives -1,
// and the sign is reduced to -1, 0 or 1.
int32_t FComponentDescription::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FComponentDescription", true))
        return -1;
    const FComponentDescription* description = static_cast<const FComponentDescription*>(other);
    int32_t order = category_.compare(description->category_);
    if (order == 0)
        order = name_.compare(description->name_);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

const char16_t* FComponentDescription::getName() const { return name_.text16(); }

const char* FComponentDescription::getName8() const
{
    // Converted anew on each call into a buffer inside the description, so a caller must copy the
    // text if it has to outlast the next call on the same description.
    name8_.assign(name_);
    return name8_.text8();
}

void FComponentDescription::setName(const ConstString& text) { name_.append(text); }

const char* FComponentDescription::getCategory() const { return category_.text8(); }

const char16_t* FComponentDescription::getVendor() const { return u"Tarvolund"; }

const char16_t* FComponentDescription::getURL() const { return u"http://www.tarvolund.com"; }

const char16_t* FComponentDescription::getEmail() const { return u"info@tarvolund.com"; }

const char16_t* FComponentDescription::getFileName() const { return getExecutableName().text16(); }

const FNPath& FComponentDescription::getPath() const
{
    // One path object serves every description that uses this method, since such classes live in
    // the program itself and have no module file. It is rebuilt on each call, so a caller that
    // keeps the reference sees those changes.
    static FNPath executable(kFile);
    executable.assign(getProgramFolder());
    executable.descend(getExecutableName(), kFile);
    return executable;
}

CmObject* FComponentDescription::createComponent(CmObject* context)
{
    if (!create_)
        return nullptr;
    CmObject* component = create_(context, this);
    // A class that has made a component counts as available from then on, whatever the stored
    // setting said when it was registered; storeAvailability then writes 1 for it.
    if (component)
        available_ = true;
    return component;
}

// The component is itself the interface that is returned, so asObject makes no difference here;
// compiled-in classes do tell the two apart.
FUnknown* FComponentDescription::createInstance(bool asObject) { return createComponent(nullptr); }

int32_t FComponentDescription::getSerialNumber()
{
    // -1 marks a description that has no number yet; once given, the number stays.
    if (serialNumber_ == -1)
        serialNumber_ = gNextSerialNumber.fetch_add(1);
    return serialNumber_;
}

// The base is given no create function, so its own createComponent would answer null. That is why
// both creating methods are overridden to go through makeObject_.
FCompiledInComponentDescription::FCompiledInComponentDescription(const char* category, const ConstString& name,
                                                                 int32_t cardinality, const FUID* classId,
                                                                 CompiledInCreateFunction create, void* user)
    : FComponentDescription(category, name, cardinality, nullptr, classId), makeObject_(create), user_(user)
{
}

CmObject* FCompiledInComponentDescription::createComponent(CmObject* context)
{
    FUnknown* object = makeObject_ ? makeObject_(user_) : nullptr;
    if (!object)
        return nullptr;
    CmObject* wrapper = new (std::nothrow) CmDelegatingUnknown(object);
    // The wrapper holds the object from here on, so the reference that came from makeObject_ is
    // given back. When the wrapper could not be allocated, the same release keeps the object from
    // leaking.
    object->release();
    return wrapper;
}

FUnknown* FCompiledInComponentDescription::createInstance(bool asObject)
{
    // Callers that need a CmObject get the delegating wrapper. Others get the raw interface
    // together with the reference makeObject_ returned.
    if (asObject)
        return createComponent(nullptr);
    return makeObject_ ? makeObject_(user_) : nullptr;
}

MetaClass FViewComponent::metaClass("FViewComponent", createViewComponent, nullptr, &CmObject::metaClass);

FViewComponent::FViewComponent(const char* objectClassName, const char* viewKind, ViewCreateFunction create)
    : objectClassName_(objectClassName ? objectClassName : ""), viewKind_(viewKind ? viewKind : ""), create_(create)
{
}

bool FViewComponent::isEntry(const char* objectClassName, const char* viewKind, ViewCreateFunction create) const
{
    // The create function is part of the identity: the same class name and view kind with another
    // function make a separate entry.
    return create_ == create && sameText8(objectClassName_, objectClassName) && sameText8(viewKind_, viewKind);
}

FPluginWrapper::FPluginWrapper(const char* name, const FUID* interfaceId, PluginWrapperFunction wrap)
    : name_(name ? name : ""), wrap_(wrap)
{
    // A wrapper registered by name leaves the identifier at its default, and wrapPluginObject
    // passes it over.
    if (interfaceId)
        interfaceId_ = *interfaceId;
}

CmLinkedList& FPluginWrapper::wrappers()
{
    static OwningList owned;
    return owned.list;
}

// Interfaces

const FUID& IComponentRegistry::iid()
{
    static const FUID id = FUID::fromInts(0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185);
    return id;
}

const FUID& IClassInfoProvider::iid()
{
    static const FUID id = FUID::fromInts(0x3FCD4DF8, 0xC13C494C, 0xA237144D, 0x0D2DC67A);
    return id;
}

// The registry

FComponentRegistry& FComponentRegistry::instance()
{
    static FComponentRegistry registry;
    return registry;
}

FComponentRegistry::FComponentRegistry() : FModuleManager(ConstString("Components"))
{
    // The two lists own their items, while order_ and byID_ merely point at the descriptions in
    // classes_.
    classes_.setOwnership(CmContainer::kTakesOver);
    viewComponents_.setOwnership(CmContainer::kTakesOver);
}

FComponentRegistry::~FComponentRegistry()
{
    // The indexes go first: byID_ holds iterators into order_, and order_ holds pointers to
    // descriptions that the list is about to release.
    byID_.clear();
    order_.clear();
    classes_.removeAll();
    viewComponents_.removeAll();
}

tresult FComponentRegistry::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IComponentRegistry>(this, iid, obj))
        return kResultOk;
    return FModuleManager::queryInterface(iid, obj);
}

// Counts in sorted order, so an index is a place and not a lasting handle: registering "Beta"
// between "Alpha" and "Gamma" moves "Gamma" from 1 to 2. Unlike countComponents, this does not
// scan the module folder first.
FComponentDescription* FComponentRegistry::getClassDescription(const char* category, int32_t index) const
{
    FComponentDescription* found = nullptr;
    if (index < 0)
        return nullptr;
    walkCategory(category, [&](FComponentDescription* description, int32_t position) {
        // Answering true carries the walk on and false ends it; the other category walks follow
        // the same rule.
        if (position != index)
            return true;
        found = description;
        return false;
    });
    return found;
}

const char* FComponentRegistry::getClassName(const char* category, int32_t index)
{
    FComponentDescription* description = getClassDescription(category, index);
    return description ? description->getName8() : nullptr;
}

FUnknown* FComponentRegistry::createInstance(const char* category, const char* name)
{
    FComponentDescription* description = nullptr;
    // With the category "UID" the name is an identifier of 32 hexadecimal digits, and the class is
    // found whatever its real category is. A malformed identifier gives null.
    if (category && std::strcmp(category, "UID") == 0) {
        FUID classId;
        if (!parseIdentifier(name, classId))
            return nullptr;
        description = findByID(classId);
    } else {
        description = findClass(category, name);
    }
    return description ? description->createInstance(false) : nullptr;
}

uint32_t FComponentRegistry::releaseInstance(FUnknown* object)
{
    if (!object)
        return 0;
    void* identity = nullptr;
    // Under the COM rules the FUnknown pointer is the identity of an object, so an instance is
    // recognised whichever of its interfaces the caller passes in.
    if (object->queryInterface(FUnknown::iid().data(), &identity) != kResultOk || !identity)
        return object->release();
    // The reference taken by the query is given back at once. The pointer stays valid for the
    // walk, because the caller still holds its own reference.
    static_cast<FUnknown*>(identity)->release();
    CmLinkedListIterator walk(&classes_);
    while (CmObject* item = walk.next()) {
        // Plug-in components share the list with other kinds of description, and the cast below
        // holds just for them.
        if (!item->isTypeOf("FPluginComponent", true))
            continue;
        // The component releases the instance once and ends its module's use.
        if (static_cast<FPluginComponent*>(item)->releaseInstance(static_cast<FUnknown*>(identity)))
            return 0;
    }
    // No plug-in component claimed the instance, so it is released like an ordinary counted
    // object.
    return object->release();
}

tresult FComponentRegistry::registerFactory(IPluginFactory* factory, FUnknown* provider)
{
    if (!factory)
        return kInvalidArgument;
    FModule* module = nullptr;
    CmLinkedListIterator walk(&modules_);
    while (CmObject* item = walk.next()) {
        // The factory has to belong to a listed module, because its classes are registered against
        // that module; one from elsewhere is refused as an invalid argument.
        if (item->isTypeOf("FModule", true) && static_cast<FModule*>(item)->getFactory(false) == factory) {
            module = static_cast<FModule*>(item);
            break;
        }
    }
    if (!module)
        return kInvalidArgument;
    IPtr<IPluginFactory2> second = vorn::queryInterface<IPluginFactory2>(factory);
    IPtr<IPluginFactory3> third = vorn::queryInterface<IPluginFactory3>(factory);
    IPtr<IClassInfoProvider> classInfo = vorn::queryInterface<IClassInfoProvider>(provider);
    const int32_t count = factory->countClasses();
    for (int32_t i = 0; i < count; ++i) {
        PClassInfoW info;
        // An unreadable class, or one whose identifier is registered already, is passed over and
        // the rest still get their turn. Calling this again for the same factory therefore adds
        // just the classes that are new.
        if (!readClassInfo(*factory, second.get(), third.get(), i, info) || findByID(FUID(info.cid)))
            continue;
        char16_t path[1024] = {};
        char16_t location[1024] = {};
        // The provider is optional. Without it, or when it fails for a class, the path and
        // location stay empty and the class is registered all the same.
        if (classInfo) {
            if (classInfo->getClassPath(&info, path, 1024) != kResultOk)
                path[0] = 0;
            if (classInfo->getClassLocation(&info, location, 1024) != kResultOk)
                location[0] = 0;
            // Ends the texts even if the provider filled all 1024 characters.
            path[1023] = 0;
            location[1023] = 0;
        }
        registerModuleClass(*module, info, ConstString(path), ConstString(location));
    }
    return kResultOk;
}

bool FComponentRegistry::registerClass(const char* category, const char* name, int32_t cardinality,
                                       ComponentCreateFunction create, const FUID* classId)
{
    // A null from new can be passed straight on, since addDescription answers false for it.
    return addDescription(
        new (std::nothrow) FComponentDescription(category, ConstString(name ? name : ""), cardinality, create, classId));
}

bool FComponentRegistry::registerClassOnce(const char* category, const char* name, int32_t cardinality,
                                           ComponentCreateFunction create, const FUID* classId)
{
    // Category and name decide here. A class found under both counts as registered, and its
    // identifier, cardinality and create function are not compared with the arguments.
    return findClass(category, name) || registerClass(category, name, cardinality, create, classId);
}

bool FComponentRegistry::registerCompiledInClass(int32_t cardinality, const char* name, const char* category,
                                                 const FUID* classId, CompiledInCreateFunction create, void* user)
{
    return addDescription(new (std::nothrow) FCompiledInComponentDescription(
        category, ConstString(name ? name : ""), cardinality, classId, create, user));
}

// Takes over the description whatever happens: on success classes_ owns it, and when it cannot be
// linked it is released here. Callers must not touch it after a false.
bool FComponentRegistry::addDescription(FComponentDescription* description)
{
    if (!description)
        return false;
    String section;
    availabilitySection(section, description->getCategory());
    // A class without a stored entry counts as available.
    int32_t available = 1;
    FDefaultPool::instance().getInt(section.text8(), description->getName8(), available);
    description->setAvailable(available != 0);
    if (FApplicationLink* application = FApplicationLink::current())
        application->componentRegistered(description);
    deferUpdate(kMsgChanged);
    if (!linkInOrder(description)) {
        description->release();
        return false;
    }
    return true;
}

bool FComponentRegistry::linkInOrder(FComponentDescription* description)
{
    // Where CmLinkedList::addSorted puts it: behind the classes equal to it, except in front of a
    // head equal to it.
    auto place = order_.upper_bound(description);
    // An equal head is overtaken just when some class sorts after the new one. With B and C
    // listed, a new B becomes the head; with a single B listed, upper_bound gives the end and the
    // new B goes behind it.
    if (place != order_.end() && description->compare(order_.begin()->description) <= 0)
        place = order_.begin();
    // order_.end() stands for "no class before it", which makes the new class the head of the
    // list.
    const auto before = place == order_.begin() ? order_.end() : std::prev(place);
    // In the index first: once linked, the list holds the description, and a failure after would
    // release it.
    PlacedIndex::iterator placed;
    std::multimap<FUID, PlacedIndex::iterator>::iterator byID;
    try {
        // The list iterator is a placeholder until the node exists; the last step of this method
        // sets the real place.
        placed = order_.emplace_hint(place, Placed{description, CmLinkedListIterator(&classes_)});
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        // If this second entry cannot be made the first is taken back, so both indexes describe
        // the same classes.
        byID = byID_.emplace(description->getClassID(), placed);
    } catch (const std::bad_alloc&) {
        order_.erase(placed);
        return false;
    }
    CmLinkedListIterator at(&classes_);
    bool linked = false;
    if (before == order_.end()) {
        linked = classes_.prepend(description);
        at.first();
    } else {
        // Starting on the node of the class before, one step forward lands on the new node, so the
        // list is not walked from its head. With A and C listed, a new B copies the place of A, is
        // linked behind it and steps on to B.
        at = before->at;
        linked = classes_.insertAfterNode(before->at, description);
        at.next();
    }
    if (!linked) {
        // Both entries are withdrawn, as the list did not take the description. It still belongs
        // to addDescription, which releases it.
        byID_.erase(byID);
        order_.erase(placed);
        return false;
    }
    // Later insertions and removals work behind this node, so the place must be right and the
    // index must keep the same order as the list.
    placed->at = at;
    return true;
}

// Removes a single class. When several share the identifier, the one that comes first in the list
// goes and the others stay registered.
void FComponentRegistry::removeClass(const FUID& classId)
{
    const PlacedIndex::iterator placed = placedByID(classId);
    if (placed == order_.end())
        return;
    FComponentDescription* description = placed->description;
    const auto [first, last] = byID_.equal_range(classId);
    // The entry is picked by the place it points to, because the key alone can belong to several
    // classes.
    byID_.erase(std::find_if(first, last, [&placed](const auto& entry) { return entry.second == placed; }));
    // Unlinked behind the node of the class before it, without a walk; the list releases it
    // last, as the index compares it.
    const bool head = placed == order_.begin();
    // Taken while placed is still valid; the erase below ends that iterator.
    const CmLinkedListIterator before = head ? CmLinkedListIterator(&classes_) : std::prev(placed)->at;
    order_.erase(placed);
    if (head)
        classes_.remove(description);
    else
        classes_.removeAfterNode(before);
    deferUpdate(kMsgChanged);
}

void FComponentRegistry::registerViewComponent(const char* objectClassName, const char* viewKind,
                                               ViewCreateFunction create)
{
    // Registering the same entry again keeps one: a start procedure may run after the registry
    // was ended and started again.
    CmLinkedListIterator walk(&viewComponents_);
    while (CmObject* item = walk.next()) {
        // This method puts nothing but FViewComponent objects in the list, which is what allows
        // the cast without a type check.
        if (static_cast<FViewComponent*>(item)->isEntry(objectClassName, viewKind, create))
            return;
    }
    FViewComponent* view = new (std::nothrow) FViewComponent(objectClassName, viewKind, create);
    if (view && !viewComponents_.append(view))
        view->release();
}

void FComponentRegistry::registerPluginWrapper(const char* name, PluginWrapperFunction wrap)
{
    FPluginWrapper* wrapper = new (std::nothrow) FPluginWrapper(name, nullptr, wrap);
    if (wrapper && !FPluginWrapper::wrappers().append(wrapper))
        wrapper->release();
}

void FComponentRegistry::registerPluginWrapper(const FUID& interfaceId, PluginWrapperFunction wrap)
{
    // Wrappers registered with an interface identifier are the ones wrapPluginObject can choose,
    // in the order of their registration.
    FPluginWrapper* wrapper = new (std::nothrow) FPluginWrapper("", &interfaceId, wrap);
    if (wrapper && !FPluginWrapper::wrappers().append(wrapper))
        wrapper->release();
}

namespace {

struct StreamAdapter
{
    FUID interfaceId;
    StreamAdapterFunction create;
};

std::vector<StreamAdapter>& streamAdapters()
{
    static std::vector<StreamAdapter> adapters;
    return adapters;
}

} // namespace

void FComponentRegistry::registerStreamAdapter(const FUID& interfaceId, StreamAdapterFunction create)
{
    // createStreamForObject calls the function without testing it, so an adapter without one is
    // not stored.
    if (create)
        streamAdapters().push_back({interfaceId, create});
}

CmObject* FComponentRegistry::createStreamForObject(FUnknown* object)
{
    if (!object)
        return nullptr;
    for (const StreamAdapter& adapter : streamAdapters()) {
        void* face = nullptr;
        if (object->queryInterface(adapter.interfaceId.data(), &face) != kResultOk || !face)
            continue;
        // The query served as a test. The adapter is given the object itself, so the reference is
        // returned at once.
        static_cast<FUnknown*>(face)->release();
        // An adapter that answers null does not end the search; the next one whose interface the
        // object supports gets its turn.
        if (CmObject* stream = adapter.create(object))
            return stream;
    }
    return nullptr;
}

void FComponentRegistry::storeAvailability(const char* category)
{
    String section;
    availabilitySection(section, category);
    // Writes the current state of the whole category under the keys that addDescription reads when
    // the classes are registered again.
    walkCategory(category, [&](FComponentDescription* description, int32_t) {
        FDefaultPool::instance().setInt(section.text8(), description->getName8(), description->isAvailable() ? 1 : 0);
        return true;
    });
}

int32_t FComponentRegistry::countComponents(const char* category)
{
    // The first count or listing brings in the classes of the modules; once the folder has been
    // scanned, loadModules answers 0 at once. Look-ups such as findClass and getClassDescription
    // see just what is registered so far.
    loadModules();
    int32_t count = 0;
    walkCategory(category, [&](FComponentDescription*, int32_t) {
        ++count;
        return true;
    });
    return count;
}

std::vector<FComponentDescription*> FComponentRegistry::getClassDescriptions(const char* category)
{
    loadModules();
    // The registry keeps ownership: these are bare pointers, and they end when removeClass or
    // terminate releases the descriptions.
    std::vector<FComponentDescription*> found;
    walkCategory(category, [&](FComponentDescription* description, int32_t) {
        found.push_back(description);
        return true;
    });
    return found;
}

int32_t FComponentRegistry::getCardinality(const char* category, int32_t index) const
{
    FComponentDescription* description = getClassDescription(category, index);
    // An index with no class behind it answers 1, the same as a class of cardinality 1, so the
    // result does not tell whether the class exists.
    return description ? description->getCardinality() : 1;
}

FComponentDescription* FComponentRegistry::findClass(const char* category, const char* name) const
{
    FComponentDescription* found = nullptr;
    const ConstString wanted(name ? name : "");
    walkCategory(category, [&](FComponentDescription* description, int32_t) {
        // When two classes of the category match the name, the one that comes first in the list
        // wins.
        if (ConstString(description->getName()).compare(wanted, true) != 0)
            return true;
        found = description;
        return false;
    });
    return found;
}

// Finds the class that a walk from the head of the list would meet first, but starts from the
// entries of the identifier. Answers order_.end() when there is none.
FComponentRegistry::PlacedIndex::iterator FComponentRegistry::placedByID(const FUID& classId) const
{
    const auto range = byID_.equal_range(classId);
    const auto first = range.first;
    const auto last = range.second;
    if (first == last)
        return order_.end();
    // Classes of one identifier (those registered without one share the zero identifier): the
    // first of the list is the first in the index, found among the classes equal to the least.
    PlacedIndex::iterator least = first->second;
    // Picks a class with the smallest category and name. Several can be equal to it, and the
    // entries of byID_ do not tell which of those stands first in the list.
    for (auto entry = std::next(first); entry != last; ++entry)
        if (entry->second->description->compare(least->description) < 0)
            least = entry->second;
    auto isCandidate = [first, last](PlacedIndex::iterator at) {
        // Compared by place, since a neighbour with the same category and name may carry another
        // identifier.
        return std::any_of(first, last, [at](const auto& entry) { return entry.second == at; });
    };
    PlacedIndex::iterator found = least;
    // Equal classes stand side by side, so stepping back from least passes the rest of their run
    // and stops at the first different class. If X, Y and Z are equal, X and Z carry the
    // identifier and least is Z, the steps pass over Y and end on X.
    for (PlacedIndex::iterator at = least; at != order_.begin();) {
        --at;
        if (at->description->compare(least->description) != 0)
            break;
        if (isCandidate(at))
            found = at;
    }
    return found;
}

FComponentDescription* FComponentRegistry::findByID(const FUID& classId) const
{
    const PlacedIndex::iterator placed = placedByID(classId);
    return placed == order_.end() ? nullptr : placed->description;
}

bool FComponentRegistry::isAvailable(const FUID& classId) const
{
    FComponentDescription* description = findByID(classId);
    // An identifier that is not registered counts as not available.
    return description && description->isAvailable();
}

const char* FComponentRegistry::getClassNameByID(const FUID& classId) const
{
    FComponentDescription* description = findByID(classId);
    return description ? description->getName8() : nullptr;
}

FComponentDescription* FComponentRegistry::findForObject(const CmObject* object, const char* category) const
{
    if (!object)
        return nullptr;
    FComponentDescription* found = nullptr;
    std::vector<FComponentDescription*> others;
    walkCategory(category, [&](FComponentDescription* description, int32_t) {
        const char* name = description->getName8();
        // An exact class match ends the walk, even when a class earlier in the category would also
        // have fitted through inheritance; such candidates are kept for the second pass.
        if (object->isA(name)) {
            found = description;
            return false;
        }
        try {
            // Running out of memory loses a candidate for the second pass, while the search for an
            // exact match goes on.
            others.push_back(description);
        } catch (const std::bad_alloc&) {
        }
        return true;
    });
    if (found)
        return found;
    // Here the order of the category decides, not how close the class is to the object's own.
    for (FComponentDescription* description : others)
        if (object->isTypeOf(description->getName8(), true))
            return description;
    return nullptr;
}

CmObject* FComponentRegistry::createComponent(CmObject* context, const char* category, const char* name)
{
    FComponentDescription* description = findClass(category, name);
    return description ? description->createComponent(context) : nullptr;
}

CmObject* FComponentRegistry::createComponentByIndex(CmObject* context, const char* category, int32_t index)
{
    FComponentDescription* description = getClassDescription(category, index);
    return description ? description->createComponent(context) : nullptr;
}

CmObject* FComponentRegistry::createComponentByID(CmObject* context, const FUID& classId)
{
    FComponentDescription* description = findByID(classId);
    return description ? description->createComponent(context) : nullptr;
}

FUnknown* FComponentRegistry::createInstanceByID(const FUID& classId, bool asObject)
{
    FComponentDescription* description = findByID(classId);
    return description ? description->createInstance(asObject) : nullptr;
}

CmObject* FComponentRegistry::createComponentForObject(CmObject* object, const char* category)
{
    FComponentDescription* description = findForObject(object, category);
    // The object that selected the class is also handed to it as the creation context.
    return description ? description->createComponent(object) : nullptr;
}

// Takes over the reference it is given: an object of the wrong type is released here, so the
// createComponentOfType methods return either an object of the wanted type or null. A null passes
// through unchanged.
CmObject* FComponentRegistry::keepOfType(CmObject* object, const char* className) const
{
    if (object && !object->isTypeOf(className, true)) {
        object->release();
        return nullptr;
    }
    return object;
}

CmObject* FComponentRegistry::createComponentOfType(const char* className, CmObject* context, const char* category,
                                                    int32_t index)
{
    return keepOfType(createComponentByIndex(context, category, index), className);
}

CmObject* FComponentRegistry::createComponentOfTypeByName(const char* className, CmObject* context,
                                                          const char* category, const char* name)
{
    return keepOfType(createComponent(context, category, name), className);
}

CmObject* FComponentRegistry::createComponentOfTypeByID(const char* className, CmObject* context,
                                                        const FUID& classId)
{
    return keepOfType(createComponentByID(context, classId), className);
}

CmObject* FComponentRegistry::createViewComponent(CmObject* object, CmObject* context, const char* viewKind,
                                                  int32_t index)
{
    if (!object)
        return nullptr;
    int32_t counter = 0;
    CmLinkedListIterator exact(&viewComponents_);
    while (CmObject* item = exact.next()) {
        FViewComponent* view = static_cast<FViewComponent*>(item);
        // Views registered for the object's very class come first; those that fit through isTypeOf
        // are left to the second walk.
        if (!object->isA(view->getObjectClassName().text8()) || !sameText8(view->getViewKind(), viewKind))
            continue;
        if (counter == index) {
            if (CmObject* made = view->createView(object, context))
                return made;
            // The counter still equals the index here, so the second walk goes straight to its
            // first matching entry.
            break;
        }
        ++counter;
    }
    CmLinkedListIterator derived(&viewComponents_);
    while (CmObject* item = derived.next()) {
        FViewComponent* view = static_cast<FViewComponent*>(item);
        if (!object->isTypeOf(view->getObjectClassName().text8(), true) || !sameText8(view->getViewKind(), viewKind))
            continue;
        if (counter == index)
            return view->createView(object, context);
        ++counter;
    }
    return nullptr;
}

int32_t FComponentRegistry::countViewComponents(const CmObject* object, const char* viewKind) const
{
    if (!object)
        return 0;
    int32_t count = 0;
    CmLinkedListIterator walk(&viewComponents_);
    while (CmObject* item = walk.next()) {
        FViewComponent* view = static_cast<FViewComponent*>(item);
        if (object->isTypeOf(view->getObjectClassName().text8(), true) && sameText8(view->getViewKind(), viewKind))
            ++count;
    }
    return count;
}

CmObject* FComponentRegistry::wrapPluginObject(FUnknown* object)
{
    if (!object)
        return nullptr;
    CmLinkedListIterator walk(&FPluginWrapper::wrappers());
    while (CmObject* item = walk.next()) {
        FPluginWrapper* wrapper = static_cast<FPluginWrapper*>(item);
        if (!wrapper->getInterfaceId().isValid())
            continue;
        void* face = nullptr;
        if (object->queryInterface(wrapper->getInterfaceId().data(), &face) != kResultOk || !face)
            continue;
        static_cast<FUnknown*>(face)->release();
        // The wrap function takes a CmObject, so the plug-in object is put into a delegating one.
        // That object is released when this method returns, so a wrap function that keeps it needs
        // a reference of its own.
        IPtr<CmObject> temporary = IPtr<CmObject>::adopt(new (std::nothrow) CmDelegatingUnknown(object));
        if (!temporary)
            return nullptr;
        // The first wrapper whose interface the object supports decides. Its null is returned as
        // it is, without trying the wrappers after it.
        return wrapper->wrap(temporary.get(), nullptr, nullptr);
    }
    return nullptr;
}

bool FComponentRegistry::setPluginResident(const FUID& classId, bool resident)
{
    FComponentDescription* description = findByID(classId);
    // The resident setting exists for classes that come from modules; for other descriptions the
    // cast would be wrong, so the call is refused.
    if (!description || !description->isTypeOf("FPluginComponent", true))
        return false;
    return static_cast<FPluginComponent*>(description)->setResident(resident);
}

// A single class that is unreadable or of an unlisted category refuses the whole module, while a
// factory without classes passes. Both registerFromCache and loadAndRegister use this for
// factories without the Unicode flag.
bool FComponentRegistry::checkModuleCategories(IPluginFactory& factory) const
{
    const int32_t count = factory.countClasses();
    for (int32_t i = 0; i < count; ++i) {
        PClassInfo info;
        std::memset(&info, 0, sizeof(info));
        if (factory.getClassInfo(i, &info) != kResultOk)
            return false;
        bool known = false;
        for (const FString& category : moduleCategories_) {
            const char* text = category.text8();
            // For "Audio" the length is 5 and six bytes are compared, so a class of the category
            // "Audio Mixer" does not match.
            const size_t length = std::strlen(text);
            // Byte for byte with the terminator, inside the 32-byte field.
            if (length < sizeof(info.category) && std::memcmp(info.category, text, length + 1) == 0) {
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

// Has to be called before the scan that depends on it, as checkModuleCategories reads the list
// while modules are being registered.
void FComponentRegistry::addModuleCategory(const char* category)
{
    try {
        moduleCategories_.emplace_back(category ? category : "");
    } catch (const std::bad_alloc&) {
    }
}

// Takes effect for cache sections read after the call; classes registered already are left as they
// are.
void FComponentRegistry::addUncachedClassName(const char* name)
{
    try {
        uncachedClassNames_.emplace_back(name ? name : "");
    } catch (const std::bad_alloc&) {
    }
}

bool FComponentRegistry::isUncachedClassName(const ConstString& name) const
{
    for (const FString& uncached : uncachedClassNames_)
        if (uncached.compare(name) == 0)
            return true;
    return false;
}

void FComponentRegistry::addInitHook(IPluginInitHook* hook)
{
    if (!hook)
        return;
    try {
        // The same hook added twice takes two entries, and removeInitHook takes out one of them
        // per call.
        initHooks().push_back(hook);
    } catch (const std::bad_alloc&) {
    }
}

void FComponentRegistry::removeInitHook(IPluginInitHook* hook)
{
    std::vector<IPluginInitHook*>& hooks = initHooks();
    for (auto at = hooks.begin(); at != hooks.end(); ++at) {
        if (*at == hook) {
            hooks.erase(at);
            // The erase ends the loop's iterator, so the walk must stop here.
            return;
        }
    }
}

// Classes go before modules, because plug-in components were made with a pointer to their module.
// Wrappers, stream adapters and init hooks live in process-wide lists and stay registered, as do
// the module categories and uncached names.
void FComponentRegistry::terminate()
{
    byID_.clear();
    order_.clear();
    classes_.removeAll();
    viewComponents_.removeAll();
    FModuleManager::terminate();
}

FModuleBase* FComponentRegistry::createModule(const FNPath& path) { return new (std::nothrow) FModule(&path); }

bool FComponentRegistry::registerModuleClass(FModule& module, const PClassInfoW& info, const ConstString& pathText,
                                             const ConstString& location)
{
    // The first module to bring an identifier keeps it, so a second copy of the same plug-in in
    // another folder adds no class.
    if (findByID(FUID(info.cid)))
        return false;
    FPluginComponent* component = new (std::nothrow) FPluginComponent(&module, info, pathText);
    if (!component)
        return false;
    component->setLocation(location);
    // addDescription takes over the component, and also releases it on failure, so nothing is left
    // to free here.
    return addDescription(component);
}

namespace {

// Copies a text into a field of n bytes, cut and terminated.
void copyCut8(char* field, int32_t n, const char* text)
{
    // Clearing the field and copying at most n - 1 bytes keeps the last byte 0: with n = 4,
    // "Audio" becomes "Aud". A null text leaves the field empty.
    std::memset(field, 0, size_t(n));
    if (text)
        std::strncpy(field, text, size_t(n - 1));
}

void copyCut16(char16_t* field, int32_t n, const char16_t* text)
{
    for (int32_t i = 0; i < n; ++i)
        field[i] = 0;
    // Stops one short of the end, so the zero written above stays as terminator; a null text
    // copies nothing.
    for (int32_t i = 0; text && i < n - 1 && text[i]; ++i)
        field[i] = text[i];
}

void classKey(String& key, int32_t index, const char* name)
{
    key.assign8("");
    // Index 3 with "CID" gives "Class 03 - CID". Reading and storing both build their keys here,
    // which keeps them in step.
    key.printf8("Class %02i - %s", int(index), name);
}

// An 8-bit copy of a field that may lack its terminator.
String fieldText8(const char* field, int32_t n)
{
    int32_t length = 0;
    while (length < n && field[length])
        ++length;
    return String(field, length);
}

String fieldText16(const char16_t* field, int32_t n)
{
    int32_t length = 0;
    while (length < n && field[length])
        ++length;
    return String(field, length);
}

// One class of a cache section; false when a required entry is missing or damaged.
bool readCachedClass(const FDefaults& section, int32_t index, const FComponentRegistry& registry, PClassInfoW& info)
{
    std::memset(&info, 0, sizeof(info));
    String key;
    classKey(key, index, "CID");
    const char16_t* cid = section.getString16(key.text8());
    if (!cid)
        return false;
    String cidText(cid);
    FUID classId;
    // The text comes from a file, so it must be a well-formed identifier before it is written into
    // the record.
    if (!parseIdentifier(cidText.text8(), classId))
        return false;
    classId.toTUID(info.cid);
    classKey(key, index, "Cardinality");
    if (!section.getIntChecked(key.text8(), info.cardinality))
        return false;
    classKey(key, index, "Category");
    const char* category = section.getString8(key.text8());
    if (!category)
        return false;
    copyCut8(info.category, PClassInfo::kCategorySize, category);
    classKey(key, index, "Name");
    const char16_t* name = section.getString16(key.text8());
    // One uncached name refuses the whole section and not just this class, so registerFromCache
    // fails and the module is loaded instead.
    if (!name || registry.isUncachedClassName(ConstString(name)))
        return false;
    copyCut16(info.name, PClassInfo::kNameSize, name);
    classKey(key, index, "ClassFlags");
    // From here on the entries are optional: a missing one leaves its field zero or empty, and the
    // class is still accepted.
    int32_t flags = 0;
    if (section.getIntChecked(key.text8(), flags))
        info.classFlags = uint32_t(flags);
    classKey(key, index, "SubCategories");
    copyCut8(info.subCategories, PClassInfo2::kSubCategoriesSize, section.getString8(key.text8()));
    classKey(key, index, "Vendor");
    copyCut16(info.vendor, PClassInfo2::kVendorSize, section.getString16(key.text8()));
    classKey(key, index, "Version");
    copyCut16(info.version, PClassInfo2::kVersionSize, section.getString16(key.text8()));
    classKey(key, index, "SdkVersion");
    copyCut16(info.sdkVersion, PClassInfo2::kVersionSize, section.getString16(key.text8()));
    return true;
}

void storeCachedClass(FDefaults& section, int32_t index, const PClassInfoW& info)
{
    String key;
    // Room for 32 digits and the terminator, the form that isIdentifierText demands when the entry
    // is read back.
    char cid[33];
    FUID(info.cid).toString(cid);
    classKey(key, index, "CID");
    section.setString16(key.text8(), String(cid).text16());
    classKey(key, index, "Cardinality");
    section.setInt(key.text8(), info.cardinality);
    classKey(key, index, "Category");
    section.setString8(key.text8(), fieldText8(info.category, PClassInfo::kCategorySize).text8());
    classKey(key, index, "Name");
    section.setString16(key.text8(), fieldText16(info.name, PClassInfo::kNameSize).text16());
    classKey(key, index, "ClassFlags");
    section.setInt(key.text8(), int64_t(info.classFlags));
    classKey(key, index, "SubCategories");
    section.setString8(key.text8(), fieldText8(info.subCategories, PClassInfo2::kSubCategoriesSize).text8());
    classKey(key, index, "Vendor");
    section.setString16(key.text8(), fieldText16(info.vendor, PClassInfo2::kVendorSize).text16());
    classKey(key, index, "Version");
    section.setString16(key.text8(), fieldText16(info.version, PClassInfo2::kVersionSize).text16());
    classKey(key, index, "SdkVersion");
    section.setString16(key.text8(), fieldText16(info.sdkVersion, PClassInfo2::kVersionSize).text16());
}

void showSplash(const ConstString& text)
{
    if (FApplicationLink* application = FApplicationLink::current())
        application->setSplashText(String(text).text16());
}

} // namespace

bool FComponentRegistry::registerFromCache(FDefaults& section, FModuleBase& base)
{
    if (!base.isTypeOf("FModule", true))
        return false;
    FModule& module = static_cast<FModule&>(base);
    PFactoryInfo factoryInfo;
    std::memset(&factoryInfo, 0, sizeof(factoryInfo));
    copyCut8(factoryInfo.vendor, PFactoryInfo::kNameSize, section.getString8("Vendor"));
    copyCut8(factoryInfo.url, PFactoryInfo::kURLSize, section.getString8("Url"));
    copyCut8(factoryInfo.email, PFactoryInfo::kEmailSize, section.getString8("Email"));
    section.getIntChecked("Flags", factoryInfo.flags);
    module.setFactoryInfo(factoryInfo);
    // loadAndRegister stores no classes for such a factory, so the section cannot answer for it
    // and the module has to be loaded.
    if (factoryInfo.flags & PFactoryInfo::kClassesDiscardable)
        return false;
    if (!(factoryInfo.flags & PFactoryInfo::kUnicode)) {
        // Without the Unicode flag the categories are checked against the factory itself, so for
        // these modules the cache does not spare the loading.
        IPluginFactory* factory = module.getFactory(true);
        const bool known = factory && checkModuleCategories(*factory);
        // Ends the use begun by getFactory(true), before the result is looked at, so that both
        // outcomes give it back.
        module.releaseUse();
        if (!known)
            return false;
    }
    String name;
    showSplash(module.getName(name));
    const int32_t count = section.getInt("NumClasses");
    // Also covers a section without the entry and the -1 written for discardable classes.
    if (count <= 0)
        return false;
    // The records grow with the classes really read: a damaged count allocates nothing.
    std::vector<PClassInfoW> classes;
    // Every record is read before the first class is registered. A damaged entry halfway then
    // leaves nothing behind, and loadAndRegister can start afresh with the same module.
    for (int32_t i = 0; i < count; ++i) {
        PClassInfoW info;
        if (!readCachedClass(section, i, *this, info))
            return false;
        try {
            classes.push_back(info);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    String location;
    if (module.getPath())
        getLocation(*module.getPath(), location);
    for (int32_t i = 0; i < count; ++i) {
        const PClassInfoW& info = classes[size_t(i)];
        if (!registerModuleClass(module, info, ConstString(u""), location))
            continue;
        // The hook gets the number used in the "Class NN" keys, so it can find or keep its own
        // entries beside those of the class.
        tellInitHooks([&](IPluginInitHook& hook) { hook.classFromCache(&module, info, i, section); });
    }
    // The module is kept even if all its classes were registered before, whereas loadAndRegister
    // wants at least one new class.
    return true;
}

bool FComponentRegistry::loadAndRegister(FDefaults& section, FModuleBase& base)
{
    if (!base.isTypeOf("FModule", true) || !base.getPath())
        return false;
    FModule& module = static_cast<FModule&>(base);
    const FNPath& path = *module.getPath();
    if (isFailedModule(path))
        return false;
    String pathText;
    path.getFullPath(pathText);
    showSplash(pathText);

    bool registered = false;
    IPluginFactory* factory = module.getFactory(true);
    // A module that gives no factory counts as having no classes and ends in the failed list
    // below.
    const int32_t count = factory ? factory->countClasses() : 0;
    if (factory && count > 0) {
        PFactoryInfo factoryInfo;
        std::memset(&factoryInfo, 0, sizeof(factoryInfo));
        factory->getFactoryInfo(&factoryInfo);
        module.setFactoryInfo(factoryInfo);
        section.setString8("Vendor", fieldText8(factoryInfo.vendor, PFactoryInfo::kNameSize).text8());
        section.setString8("Url", fieldText8(factoryInfo.url, PFactoryInfo::kURLSize).text8());
        section.setString8("Email", fieldText8(factoryInfo.email, PFactoryInfo::kEmailSize).text8());
        section.setInt("Flags", factoryInfo.flags);
        const bool discardable = (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0;
        // With -1 stored, registerFromCache cannot take classes from this section, and the next
        // process loads the module again.
        section.setInt("NumClasses", discardable ? -1 : count);
        if (!(factoryInfo.flags & PFactoryInfo::kUnicode) && !checkModuleCategories(*factory)) {
            // This way out leaves the failed list alone, so the path can be tried again in the
            // same process, for instance once its category has been added.
            module.releaseUse();
            return false;
        }
        IPtr<IPluginFactory2> second = vorn::queryInterface<IPluginFactory2>(factory);
        IPtr<IPluginFactory3> third = vorn::queryInterface<IPluginFactory3>(factory);
        String location;
        getLocation(path, location);
        for (int32_t i = 0; i < count; ++i) {
            PClassInfoW info;
            // A class passed over here gets no entries, although NumClasses counts it. Reading the
            // section later then fails at its number, and the module is loaded again.
            if (!readClassInfo(*factory, second.get(), third.get(), i, info) || findByID(FUID(info.cid)))
                continue;
            // Stored before the hooks are told, so they find the standard entries of the class in
            // the section already.
            if (!discardable)
                storeCachedClass(section, i, info);
            if (!registerModuleClass(module, info, ConstString(u""), location))
                continue;
            if (FApplicationLink::current()) {
                String splash(UTranslator::translateText(String(fieldText8(info.category, PClassInfo::kCategorySize)).text16()));
                splash.append8(" -> ");
                splash.append(fieldText16(info.name, PClassInfo::kNameSize));
                showSplash(splash);
            }
            tellInitHooks([&](IPluginInitHook& hook) { hook.classLoaded(&module, info, i, section); });
            // A single new class is enough for the module to be kept.
            registered = true;
        }
    }
    // The factory interfaces queried above were released with their block. They must not outlive
    // this call, since their code belongs to the module whose use ends here.
    module.releaseUse();
    if (!registered) {
        // Also reached when every class was unreadable or already registered by another module;
        // the path then counts as failed for the rest of the process.
        addFailedModule(path);
        return false;
    }
    return true;
}

} // namespace vorn

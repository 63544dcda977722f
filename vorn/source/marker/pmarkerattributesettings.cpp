// The marker attribute definitions and the operations on a project's set of them.
#include "marker/pmarkerattributesettings.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/stringtable.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fattributelist.h"
#include "collect/fattributes.h"
#include "collect/utranslatedstring.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "marker/mmarkerattributecommands.h"
#include "marker/mmarkerevent.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

FUnknown* createAccessor()
{
    auto* accessor = new (std::nothrow) PUserAttributeSettingsAccessor;
    return accessor ? static_cast<IUserAttributeSettingsAccessor*>(accessor) : nullptr;
}

const MetaClass accessorClass(nullptr, &createAccessor, IUserAttributeSettingsAccessor::iid().data(), nullptr);

FUnknown* createDefinition() { return static_cast<CmObject*>(new (std::nothrow) PMarkerAttributeDef); }
FUnknown* createSettings() { return static_cast<CmObject*>(new (std::nothrow) PMarkerAttributeSettings); }

struct BuiltIn
{
    const char* key;
    const char* name;
    int32_t type;
};

constexpr int32_t kText = PMarkerAttributeDef::kText;
constexpr int32_t kYesNo = PMarkerAttributeDef::kYesNo;

const BuiltIn kBuiltIns[PMarkerAttributeSettings::kBuiltInCount] = {
    {"STR_MAComment", "Comment", kText},
    {"STR_MAScriptNote", "Script Note", kText},
    {"STR_MASceneNo", "Scene No.", kText},
    {"STR_MASceneLocalization", "Scene Localization", kText},
    {"STR_MAReel", "Reel", kText},
    {"BOL_MARecDone", "Rec Done", kYesNo},
    {"STR_MATakeNo", "Take No.", kText},
    {"STR_MACharacter", "Character", kText},
    {"STR_MAActorsName", "Actor's Name", kText},
    {"STR_MADialog", "Dialog", kText},
    {"STR_MADialogTranslation1", "Dialog Translation 1", kText},
    {"STR_MADialogTranslation2", "Dialog Translation 2", kText},
    {"STR_MASheetId", "Sheet ID", kText},
    {"STR_MAQuality", "Quality", kText},
    {"BOL_MADeNoiseReq", "Denoise Required", kYesNo},
    {"BOL_MAADRReq", "ADR Required", kYesNo},
    {"STR_MAFoleyCategory", "Foley Category", kText},
    {"STR_MAShoeType", "Shoe Type", kText},
    {"STR_MASurfacetype", "Surface Type", kText},
    {"STR_MAClothType", "Cloth Type", kText},
    {"STR_MAPropType", "Prop Type", kText},
    {"STR_MAGender", "Gender", kText},
    {"STR_MASFXCategory", "SFX Category", kText},
    {"BOL_MAReplacementOfPFX", "Replacement of PFX", kYesNo},
    {"BOL_MAadditionToPFX", "Addition to PFX", kYesNo},
    {"BOL_MAMETrackOnly", "M&E Track only", kYesNo},
    {"STR_MABGCategory", "BG Category", kText},
};

// The first index of each set; the user set begins after the built-in attributes.
constexpr int32_t kSetStarts[] = {0, 6, 13, 16, 22, 26, PMarkerAttributeSettings::kBuiltInCount};
const char* const kSetNames[] = {"General", "ADR", "Dialog Spotting", "Foley", "SFX", "Background", "User Defined"};
constexpr int32_t kSetCount = 7;

const UTranslatedString kRestoreDefaultsTitle("Restore Marker Attribute Defaults");

FDefaults* defaultsSection()
{
    return FDefaultPool::instance().getSection(PMarkerAttributeSettings::kDefaultsSection, 0, true);
}

// The default list of the section, made empty when it is missing or not a list.
CmLinkedList* defaultList(FDefaults* section)
{
    CmObject* held = section->getObject(PMarkerAttributeSettings::kDefaultList, "CmLinkedList");
    if (held)
        return static_cast<CmLinkedList*>(held);
    auto* list = new (std::nothrow) CmLinkedList;
    if (!list)
        return nullptr;
    list->setOwnership(CmContainer::kAddsReference);
    section->setObject(PMarkerAttributeSettings::kDefaultList, list);
    return list;
}

// Calls fn with each definition of the default list.
template <typename Fn>
void forEachDefault(const CmLinkedList* list, Fn fn)
{
    for (int32_t i = 0, n = list->count(); i < n; ++i) {
        CmObject* entry = list->at(i);
        if (entry && entry->isTypeOf("PMarkerAttributeDef"))
            fn(static_cast<const PMarkerAttributeDef*>(entry));
    }
}

// Every marker below the node, in tracks and folders at any depth.
template <typename Fn>
void forEachMarker(MDataNode* node, Fn fn)
{
    if (!node)
        return;
    // The events are taken in one walk of the node, and the lock is given up before they are
    // handed on, as a look-up of each by its index would.
    std::vector<MEvent*> events;
    if (MAccessor* accessor = node->newAccessor(MAccessor::kRead)) {
        while (MEvent* event = accessor->next())
            events.push_back(event);
        accessor->release();
    }
    for (MEvent* event : events) {
        if (event->isTypeOf("MMarkerEvent", true))
            fn(static_cast<MMarkerEvent*>(event));
        else
            forEachMarker(event->getListNode(), fn);
    }
}

// Every marker of the project: in its track list, and in a marker track that lives in no list
// (the active marker track of a new project is one).
template <typename Fn>
void forEachProjectMarker(MRoot* root, Fn fn)
{
    forEachMarker(root->getListNode(), fn);
    for (MTrackEvent* global : root->getGlobalTracks())
        if (!global->getParentNode() && global->isTypeOf("MMarkerTrackEvent", true))
            forEachMarker(global->getListNode(), fn);
}

} // namespace

MetaClass PMarkerAttributeDef::metaClass("PMarkerAttributeDef", &createDefinition, nullptr, &CmObject::metaClass);
MetaClass PMarkerAttributeSettings::metaClass("PMarkerAttributeSettings", &createSettings, nullptr,
                                              &CmObject::metaClass, 1);

const FUID& IUserAttributeSettings::iid()
{
    static const FUID id = FUID::fromInts(0x2DC6F5FF, 0x50F34343, 0x95F8182C, 0x4CAB74E6);
    return id;
}

const FUID& IUserAttributeSettingsAccessor::iid()
{
    static const FUID id = FUID::fromInts(0x1AE74C26, 0xCA064513, 0xBBF42E0C, 0x7AAE0C56);
    return id;
}

tresult PUserAttributeSettingsAccessor::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IUserAttributeSettingsAccessor>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

IUserAttributeSettings* PUserAttributeSettingsAccessor::getUserAttributeSettings(FUnknown* project, const char* kind)
{
    if (!kind || std::strcmp(kind, "marker") != 0)
        return nullptr;
    CmObject* object = toCmObject(project);
    if (!object || !object->isTypeOf("MRoot"))
        return nullptr;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(static_cast<MRoot*>(object));
    return settings ? settings->getInterface() : nullptr;
}

PMarkerAttributeDef::PMarkerAttributeDef() : name_("New Attribute"), idString_("INVALID_ID_STRING") {}

PMarkerAttributeDef::PMarkerAttributeDef(const char* nameKey, int32_t type, const char* key)
    : type_(type), name_(nameKey)
{
    idString_.printf8("User:%s", key);
}

PMarkerAttributeDef::PMarkerAttributeDef(const ConstString& name, int32_t type, int32_t number)
    : type_(type), name_(name)
{
    idString_.printf8("User:%i", number);
}

bool PMarkerAttributeDef::store(FAttributes& attributes) const
{
    attributes.setInt("Type", type_);
    attributes.setString("Name", name_, true);
    attributes.setString("IDString", idString_, true);
    return true;
}

bool PMarkerAttributeDef::restore(const FAttributes& attributes)
{
    attributes.getInt32("Type", type_);
    attributes.getString("Name", name_);
    String id;
    if (attributes.getString("IDString", id)) {
        idString_ = id;
        idString_.toMultiByte();
    }
    return true;
}

bool PMarkerAttributeDef::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return streamer.writeInt32(type_) && writeArchivedString(streamer, name_) &&
           writeArchivedString(streamer, idString_) && archive.getResult() == 0;
}

bool PMarkerAttributeDef::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t type = 0;
    String name;
    String id;
    if (!streamer.readInt32(type) || !readArchivedString(streamer, name) || !readArchivedString(streamer, id))
        return false;
    type_ = type;
    name_ = name;
    idString_ = id;
    idString_.toMultiByte();
    return archive.getResult() == 0;
}

const char* PMarkerAttributeDef::getTypeTitle(int32_t type)
{
    switch (type) {
    case kInvalid:
        return "Invalid";
    case kText:
        return "Text";
    case kNumber:
        return "Number";
    case kYesNo:
        return "Yes/No";
    default:
        return nullptr;
    }
}

PMarkerAttributeSettings::PMarkerAttributeSettings(MRoot* owner) : owner_(owner)
{
    definitions_.reserve(kBuiltInCount);
    for (const BuiltIn& builtIn : kBuiltIns)
        definitions_.push_back(new PMarkerAttributeDef(builtIn.name, builtIn.type, builtIn.key));
    applyDefaultUserAttributes(false);
}

PMarkerAttributeSettings::PMarkerAttributeSettings(const PMarkerAttributeSettings& other)
    : CmObject(other), lastUserID_(other.lastUserID_), lowestTopUserID_(other.lowestTopUserID_), owner_(other.owner_)
{
    definitions_.reserve(other.definitions_.size());
    for (const PMarkerAttributeDef* definition : other.definitions_)
        definitions_.push_back(new PMarkerAttributeDef(*definition));
}

PMarkerAttributeSettings::~PMarkerAttributeSettings()
{
    for (PMarkerAttributeDef* definition : definitions_)
        definition->release();
}

tresult PMarkerAttributeSettings::queryInterface(const uint8_t* iid, void** obj)
{
    if (IUserAttributeSettings::iid().equals(iid)) {
        addRef();
        *obj = &face_;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

const char16_t* PMarkerAttributeSettings::Face::getAttributeTitle(int32_t index)
{
    if (index < 0 || index >= owner_.countAttributes())
        return nullptr;
    const String& name = owner_.definitions_[size_t(index)]->getName();
    return index < kBuiltInCount ? UTranslator::translateText(name.text16()) : name.text16();
}

const char16_t* PMarkerAttributeSettings::Face::getAttributeSetTitle(int32_t set)
{
    const char* key = PMarkerAttributeSettings::getAttributeSetName(set);
    return key ? UTranslator::translateText(StringTable::instance().getString(key)) : nullptr;
}

PMarkerAttributeSettings* PMarkerAttributeSettings::getForRoot(MRoot* root)
{
    if (!root)
        return nullptr;
    CmObject* held = root->getObjectAttribute(kRootKey);
    if (held && held->isTypeOf("PMarkerAttributeSettings")) {
        auto* settings = static_cast<PMarkerAttributeSettings*>(held);
        if (!settings->owner_)
            settings->owner_ = root;
        return settings;
    }
    auto* settings = new (std::nothrow) PMarkerAttributeSettings(root);
    if (!settings || !root->setObjectAttribute(kRootKey, settings, FAttributeList::kTakeOver))
        return nullptr;
    return settings;
}

int32_t PMarkerAttributeSettings::countAttributes(bool userOnly) const
{
    const auto count = static_cast<int32_t>(definitions_.size());
    return userOnly ? count - kBuiltInCount : count;
}

const char* PMarkerAttributeSettings::getAttributeID(int32_t index, bool userOnly) const
{
    // A user index counts from the first user attribute: checked before the built-ins are added.
    if (index < 0 || index >= countAttributes(userOnly))
        return nullptr;
    return definitions_[size_t(userOnly ? index + kBuiltInCount : index)]->getIdString();
}

int32_t PMarkerAttributeSettings::getAttributeSet(int32_t index) const
{
    if (index < 0 || index >= countAttributes())
        return -1;
    int32_t set = 0;
    while (set + 1 < kSetCount && index >= kSetStarts[set + 1])
        ++set;
    return set;
}

int32_t PMarkerAttributeSettings::getAttributeType(int32_t index) const
{
    if (index < 0 || index >= countAttributes())
        return -1;
    return definitions_[size_t(index)]->getType();
}

int32_t PMarkerAttributeSettings::countAttributeSets() const
{
    return countAttributes() > kBuiltInCount ? kSetCount : kSetCount - 1;
}

const char* PMarkerAttributeSettings::getAttributeSetName(int32_t set)
{
    return set >= 0 && set < kSetCount ? kSetNames[set] : nullptr;
}

int32_t PMarkerAttributeSettings::indexOf(const char* id, int32_t from) const
{
    if (!id)
        return -1;
    for (int32_t i = from; i < countAttributes(); ++i)
        if (std::strcmp(definitions_[size_t(i)]->getIdString(), id) == 0)
            return i;
    return -1;
}

int32_t PMarkerAttributeSettings::indexOf(const ConstString& name, int32_t type, int32_t from) const
{
    for (int32_t i = from; i < countAttributes(); ++i) {
        const PMarkerAttributeDef* definition = definitions_[size_t(i)];
        if (definition->getType() == type && definition->getName() == name)
            return i;
    }
    return -1;
}

const char* PMarkerAttributeSettings::findAttributeID(const char16_t* name, int32_t type, bool userOnly) const
{
    if (!name)
        return nullptr;
    const int32_t index = indexOf(String(name), type, userOnly ? kBuiltInCount : 0);
    return index < 0 ? nullptr : definitions_[size_t(index)]->getIdString();
}

bool PMarkerAttributeSettings::hasAttribute(const ConstString& name, int32_t type) const
{
    return indexOf(name, type, 0) >= 0;
}

PMarkerAttributeDef* PMarkerAttributeSettings::findAttribute(const char* id, bool userOnly) const
{
    const int32_t index = indexOf(id, userOnly ? kBuiltInCount : 0);
    return index < 0 ? nullptr : definitions_[size_t(index)];
}

const String* PMarkerAttributeSettings::getAttributeNameByID(const char* id) const
{
    const PMarkerAttributeDef* definition = findAttribute(id);
    return definition ? &definition->getName() : nullptr;
}

int32_t PMarkerAttributeSettings::getAttributeTypeByID(const char* id) const
{
    const PMarkerAttributeDef* definition = findAttribute(id);
    return definition ? definition->getType() : PMarkerAttributeDef::kInvalid;
}

void PMarkerAttributeSettings::makeUniqueAttributeName(String& name) const
{
    const String requested(name);
    auto taken = [this](const String& candidate) {
        for (const PMarkerAttributeDef* definition : definitions_)
            if (definition->getName() == candidate)
                return true;
        return false;
    };
    String candidate(requested);
    for (int32_t number = 2; taken(candidate); ++number) {
        String suffix;
        suffix.printf16(u" - %i", number);
        candidate = requested;
        candidate.append(suffix);
    }
    name = candidate;
}

const char* PMarkerAttributeSettings::addUserAttribute(const ConstString& name, int32_t type)
{
    if (hasAttribute(name, type))
        return nullptr;
    // The last number used comes from the file the settings were read from, and may be the last
    // of the range (a damaged ID raises it there): numbers are then taken from below it.
    const bool fromTop = lastUserID_ == std::numeric_limits<int32_t>::max();
    const int32_t number = fromTop ? findUnusedUserNumber() : lastUserID_ + 1;
    if (number <= 0)
        return nullptr;
    auto* definition = new (std::nothrow) PMarkerAttributeDef(name, type, number);
    if (!definition)
        return nullptr;
    lastUserID_ = std::max(lastUserID_, number);
    if (fromTop)
        lowestTopUserID_ = number;
    definitions_.push_back(definition);
    return definition->getIdString();
}

int32_t PMarkerAttributeSettings::findUnusedUserNumber() const
{
    // Downwards from below the last number given here: an attribute given one of those and
    // removed since may have values in markers that only an undo brings back (a deleted marker,
    // a removed track), which no search of the project finds. Counting from 1 never came near.
    for (int32_t number = lowestTopUserID_ - 1; number > 0; --number) {
        String id;
        id.printf8("User:%i", number);
        if (indexOf(id.text8(), kBuiltInCount) >= 0)
            continue;
        bool held = false;
        if (owner_)
            forEachProjectMarker(owner_,
                                 [&](MMarkerEvent* marker) { held = held || marker->hasUserValue(id.text8()); });
        if (!held)
            return number;
    }
    return 0;
}

bool PMarkerAttributeSettings::removeUserAttribute(const char* id, MRemoveUserAttributeCommand* recorder)
{
    if (!id || countAttributes() <= kBuiltInCount)
        return false;
    const int32_t index = indexOf(id, kBuiltInCount);
    if (index < 0)
        return false;
    if (owner_) {
        forEachProjectMarker(owner_, [id, recorder](MMarkerEvent* marker) {
            String value;
            if (!marker->getUserValue(id, value))
                return;
            if (recorder)
                recorder->recordValue(marker, value);
            marker->removeUserValue(id);
        });
    }
    definitions_[size_t(index)]->release();
    definitions_.erase(definitions_.begin() + index);
    return true;
}

bool PMarkerAttributeSettings::setUserAttributeType(const char* id, int32_t type)
{
    if (!id || type < PMarkerAttributeDef::kText || type > PMarkerAttributeDef::kYesNo)
        return false;
    PMarkerAttributeDef* definition = findAttribute(id, true);
    if (!definition || hasAttribute(definition->getName(), type))
        return false;
    definition->setType(type);
    return true;
}

bool PMarkerAttributeSettings::setUserAttributeName(const char* id, const char16_t* name)
{
    if (!id || !name)
        return false;
    PMarkerAttributeDef* definition = findAttribute(id, true);
    const String newName(name);
    if (!definition || hasAttribute(newName, definition->getType()))
        return false;
    definition->setName(newName);
    return true;
}

void PMarkerAttributeSettings::applyDefaultUserAttributes(bool asCommand)
{
    FDefaults* section = defaultsSection();
    CmLinkedList* list = section ? defaultList(section) : nullptr;
    if (!list)
        return;
    std::vector<std::string> unlisted;
    for (int32_t i = kBuiltInCount; i < countAttributes(); ++i) {
        const PMarkerAttributeDef* definition = definitions_[size_t(i)];
        bool listed = false;
        forEachDefault(list, [&](const PMarkerAttributeDef* entry) {
            listed = listed || (entry->getType() == definition->getType() && entry->getName() == definition->getName());
        });
        if (!listed)
            unlisted.emplace_back(definition->getIdString());
    }
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(asCommand ? new (std::nothrow) MMacroCommand : nullptr);
    if (asCommand && !macro)
        return;
    for (const std::string& id : unlisted) {
        if (asCommand)
            macro->addCommand(new MRemoveUserAttributeCommand(id.c_str(), this));
        else
            removeUserAttribute(id.c_str(), nullptr);
    }
    std::vector<std::pair<String, int32_t>> missing;
    forEachDefault(list, [&](const PMarkerAttributeDef* entry) {
        const std::pair<String, int32_t> wanted(entry->getName(), entry->getType());
        if (!findAttributeID(wanted.first.text16(), wanted.second) &&
            std::find(missing.begin(), missing.end(), wanted) == missing.end())
            missing.push_back(wanted);
    });
    for (const auto& [name, type] : missing) {
        if (asCommand)
            macro->addCommand(new MAddUserAttributeCommand(name, type, this));
        else
            addUserAttribute(name, type);
    }
    if (macro && !macro->isEmpty())
        macro->executeAsAction(kRestoreDefaultsTitle.text(), owner_);
}

void PMarkerAttributeSettings::storeDefaults() const
{
    FDefaults* section = defaultsSection();
    auto* list = section ? new (std::nothrow) CmLinkedList : nullptr;
    if (!list)
        return;
    list->setOwnership(CmContainer::kAddsReference);
    for (int32_t i = kBuiltInCount; i < countAttributes(); ++i)
        list->add(definitions_[size_t(i)]);
    section->setObject(kDefaultList, list);
}

void PMarkerAttributeSettings::keepLastUserIDAboveDefinitions()
{
    constexpr size_t kPrefix = 5;
    lastUserID_ = std::max(lastUserID_, int32_t(0));
    for (int32_t i = kBuiltInCount; i < countAttributes(); ++i) {
        const char* id = definitions_[size_t(i)]->getIdString();
        if (!id || std::strncmp(id, "User:", kPrefix) != 0 || id[kPrefix] == 0)
            continue;
        int64_t number = 0;
        const char* digit = id + kPrefix;
        for (; *digit >= '0' && *digit <= '9' && number <= std::numeric_limits<int32_t>::max(); ++digit)
            number = number * 10 + (*digit - '0');
        if (*digit == 0 && number <= std::numeric_limits<int32_t>::max() && number > lastUserID_)
            lastUserID_ = int32_t(number);
    }
}

void PMarkerAttributeSettings::removeUserDefinitions()
{
    while (countAttributes() > kBuiltInCount) {
        definitions_.back()->release();
        definitions_.pop_back();
    }
}

bool PMarkerAttributeSettings::store(FAttributes& attributes) const
{
    attributes.setInt("LastUserID", lastUserID_);
    attributes.setInt("NrUserAttributes", countAttributes(true));
    for (int32_t i = kBuiltInCount; i < countAttributes(); ++i)
        attributes.addObject("UserAttributes", definitions_[size_t(i)], false);
    return true;
}

bool PMarkerAttributeSettings::restore(const FAttributes& attributes)
{
    // The definitions are read before the old ones go: a set these settings stored refers to
    // them.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("UserAttributes");
    std::vector<PMarkerAttributeDef*> read;
    for (int32_t i = 0, n = source.getListCount("UserAttributes"); i < n; ++i) {
        CmObject* definition = source.getNextObject("UserAttributes", "PMarkerAttributeDef");
        if (definition)
            read.push_back(static_cast<PMarkerAttributeDef*>(definition));
    }
    removeUserDefinitions();
    attributes.getInt32("LastUserID", lastUserID_);
    definitions_.insert(definitions_.end(), read.begin(), read.end());
    keepLastUserIDAboveDefinitions();
    return true;
}

bool PMarkerAttributeSettings::writeBinary(CmStreamContext& archive) const
{
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    return tree && store(*tree) && tree->writeBinary(archive) && archive.getResult() == 0;
}

bool PMarkerAttributeSettings::readBinary(CmStreamContext& archive)
{
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    const int16_t version = objectArchive ? objectArchive->getClassVersion("PMarkerAttributeSettings") : metaClass.version;
    if (version != 0) {
        IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
        return tree && tree->readBinary(archive) && archive.getResult() == 0 && restore(*tree);
    }
    FStreamer& streamer = archive.getStreamer();
    int32_t lastUserID = 0;
    int32_t count = 0;
    if (!streamer.readInt32(lastUserID) || !streamer.readInt32(count) || count < 0)
        return false;
    std::vector<IPtr<PMarkerAttributeDef>> read;
    for (int32_t i = 0; i < count; ++i) {
        IPtr<PMarkerAttributeDef> definition = IPtr<PMarkerAttributeDef>::adopt(new (std::nothrow) PMarkerAttributeDef);
        if (!definition || !definition->readBinary(archive))
            return false;
        read.push_back(definition);
    }
    for (int32_t i = 0; i < 3; ++i) {
        IPtr<CmObject> columns = IPtr<CmObject>::adopt(archive.readObject("UColumnList"));
        if (archive.getResult() != 0)
            return false;
    }
    removeUserDefinitions();
    lastUserID_ = lastUserID;
    for (IPtr<PMarkerAttributeDef>& definition : read) {
        definition->addRef();
        definitions_.push_back(definition.get());
    }
    keepLastUserIDAboveDefinitions();
    return true;
}

} // namespace vorn

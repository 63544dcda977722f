// VSTBusValue: loop test, defaults, texts, stored forms, the routing menus with their paging, and
// the preference "autoConnectedSend".
#include "vstmixer/vstbusvalue.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslatedstring.h"
#include "gui/graphics/ubitmap.h"
#include "gui/menus/umenu.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/skin/uiwizard.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusfilteredvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocessunit.h"

#include <atomic>
#include <cstring>

namespace vorn {

namespace {

// Holds the id of the bus that one routing of a channel uses, its input, output or send, and
// builds the menus to choose it from. setKind comes first, since routing kind and channel decide
// the default bus, the menu contents and the direction of the loop test. Each choice then passes
// through setInt, which stores kLoopBusId in place of a route that would feed back on itself. The
// menu methods gather entries as lines, mark those that would loop, and split long lists into
// pages. The filtered views made here share the value's number and are told when it is destroyed.
const UTranslatedString kNoBus("No Bus");
const UTranslatedString kInputsHeading("Inputs");
const UTranslatedString kGroupsHeading("Groups");
const UTranslatedString kFxHeading("FX");
const UTranslatedString kOutputsHeading("Outputs");
const UTranslatedString kSideChainsHeading("Side-chains");
const UTranslatedString kPageWithHeading("%s from %d to %d");
const UTranslatedString kPageWithoutHeading("From %d to %d");
const UTranslatedString kAutoConnectedSendTitle("Connect Sends automatically for each newly created Channel");
const UTranslatedString kVstFolder("VST");

constexpr const char* kPreferenceSection = "VST";
constexpr const char* kPreferenceKey = "autoConnectedSend";
constexpr const char16_t* kChildIndent = u"     ";
constexpr const char16_t* kChildSubmenuTitle = u" ";

// Read by defaultBusId for sends alone, so switching it affects later defaults and leaves sends
// that already have a bus as they are.
std::atomic<bool> gAutoConnectedSend{false};

FUnknown* createBusValue()
{
    return static_cast<CmObject*>(new VSTBusValue());
}

int32_t speakerCount(VstOpBus* bus)
{
    // A null bus or a missing arrangement counts as 0 speakers, which lets callers compare widths
    // without testing for either.
    ASpeakerArrangement* arrangement = bus ? bus->getOutputArrangement(0) : nullptr;
    return arrangement ? arrangement->countSpeakers() : 0;
}

bool isActive(const VstOpBus* bus)
{
    return (bus->getFlags() & VstOpBus::kFlagRoutable) != 0;
}

VSTBusCollection* collection()
{
    // Null while there is no mixer device; callers test for it before they touch a bus.
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    return mixer ? mixer->getBusCollection() : nullptr;
}

// Separators, empty titles and the title of children submenus are not counted as lines.
bool isRealLine(const UMenuItem* item)
{
    const FString& title = item->getTitle();
    return !title.isEmpty() && !(title == ConstString(kChildSubmenuTitle)) && !item->isSeparator();
}

bool isEmptyLine(const UMenuItem* item)
{
    return item->getTitle().isEmpty();
}

UMenuItem* newSeparator()
{
    return new UCommandMenuItem(ConstString(UMenuItem::kSeparatorTitle), 0, nullptr, nullptr, 0);
}

// The item stays out of the menu and is released.
void dropLine(UMenuItem* item)
{
    item->release();
}

bool startBusValue()
{
    // Without a global preference manager the setting is not registered, and the start procedure
    // still reports success.
    if (GPreferenceManager* preferences = GPreferenceManager::global())
        VSTBusValue::addPreference(*preferences);
    return true;
}

OneTimeProcedure gStart(true, &startBusValue, "VSTBusValue", 50);

} // namespace

MetaClass VSTBusValue::metaClass("VSTBusValue", &createBusValue, nullptr, &UMenuValue::metaClass);

VSTBusValue::VSTBusValue() : UMenuValue(nullptr, true) {}

// The filtered views are not copied: they are bound to the original as their target, so the copy
// makes its own on demand.
VSTBusValue::VSTBusValue(const VSTBusValue& other)
    : UMenuValue(other), channel_(other.channel_), routingKind_(other.routingKind_), sendIndex_(other.sendIndex_)
{
}

VSTBusValue::~VSTBusValue()
{
    for (VSTBusFilteredValue* filtered : filteredValues_) {
        // A view can outlive this value when someone else holds a reference, so it is told to
        // forget its target before the own reference is released.
        filtered->onChanged(this, kMsgDestroyed);
        filtered->release();
    }
}

UValue* VSTBusValue::getFilteredValue(const char* name)
{
    if (!name)
        return nullptr;
    const bool input = routingKind_ == kRoutingAudioInput;
    if (input && std::strcmp(name, "inputBusFlat") == 0)
        return new VSTBusProxyValue(this);
    static constexpr const char* kNames[] = {"inputMixBus",  "inputGroupBus",  "inputFxBus",  "inputOutputBus",
                                             "outputMixBus", "outputGroupBus", "outputFxBus", "outputSideChainBus"};
    int32_t type = -1;
    for (int32_t i = 0; i < 8; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            type = i;
    // Types below kFilterOutputMixBus belong to an input value and the others to outputs and
    // sends. "outputFxBus" is type 6, so an input value answers null for it.
    if (type < 0 || (type < kFilterOutputMixBus) != input)
        return nullptr;
    for (VSTBusFilteredValue* filtered : filteredValues_)
        if (filtered->getFilterType() == type)
            return filtered;
    filteredValues_.push_back(new VSTBusFilteredValue(this, type));
    return filteredValues_.back();
}

void VSTBusValue::setKind(int32_t routingKind, VSTChannel* channel)
{
    // Both members are set before the default is taken, because defaultBusId and the loop test in
    // setInt read them.
    routingKind_ = routingKind;
    channel_ = channel;
    resetToDefault();
}

void VSTBusValue::setInt(int32_t id)
{
    bool loop = false;
    // Id 0 means disconnected and cannot loop. An id that no bus has passes the test as well and
    // is stored as it is.
    if (id != 0) {
        VSTBusCollection* busses = collection();
        if (wouldCloseLoop(busses ? busses->findBus(static_cast<uint32_t>(id)) : nullptr)) {
            id = kLoopBusId;
            loop = true;
        }
    }
    // Setting the current number again announces nothing. This also holds for a second refused
    // loop in a row, which finds the mark already stored.
    if (id == value_)
        return;
    value_ = id;
    changed(kMsgChanged);
    // A refusal replaces the number the caller asked for, so it is reported as an edit in addition
    // to the change.
    if (loop)
        edited();
}

bool VSTBusValue::isFxOrOutputChannel() const
{
    return channel_ && (channel_->getKind() == kChannelFx || channel_->getKind() == kChannelOutput);
}

bool VSTBusValue::isChosen(const VstOpBus* bus) const
{
    // The mark is excluded first, since a bus could carry the same number as its id.
    return value_ != kLoopBusId && bus->getBusUid() == value_;
}

int32_t VSTBusValue::defaultBusId() const
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (!mixer)
        return 0;
    switch (routingKind_) {
    case kRoutingAudioInput: {
        VstOpBus* input = mixer->ensureDefaultInput(false);
        if (!input)
            return 0;
        // A mono channel takes the first child of a wider default input. With a stereo input a
        // mono channel gets child 0, while a stereo channel gets the whole bus.
        if (channel_ && channel_->getSpeakerCount() == 1 && input->countChildBusses() > 1)
            return input->getChildBus(0)->getBusUid();
        return input->getBusUid();
    }
    case kRoutingSend: {
        if (!isAutoConnectedSend() || isFxOrOutputChannel())
            return 0;
        // Sends are paired with FX busses by position: send 0 gets the first FX bus, send 1 the
        // second. With two FX busses, send 2 stays at 0.
        VstOpBus* fx = mixer->getBusCollection()->getBus(kFxBusMask, sendIndex_);
        return fx ? fx->getBusUid() : 0;
    }
    case kRoutingAudioOutput:
    case kRoutingSynthOutput:
    case kRoutingRewireOutput:
    case kRoutingGroupOutput:
    case kRoutingFxOutput: {
        VstOpBus* output = mixer->ensureDefaultOutput(false);
        return output ? output->getBusUid() : 0;
    }
    default:
        return 0;
    }
}

bool VSTBusValue::resetToDefault()
{
    setInt(defaultBusId());
    return true;
}

void VSTBusValue::resolveRoutingCode(uint32_t code)
{
    // The code carries the mode in its top 8 bits and an index in the lower 24. 0x02000003 is mode
    // 2 with index 3, which for a send means the second stereo group, as the first one covers
    // indices 0 and 1.
    const int32_t index = static_cast<int32_t>(code & 0xFFFFFF);
    const int32_t mode = static_cast<int32_t>(code >> 24);
    VstOpBus* bus = nullptr;
    if (collection()) {
        switch (routingKind_) {
        case kRoutingAudioInput:
            bus = resolveInputCode(index);
            break;
        case kRoutingSend:
            bus = resolveSendCode(index, mode);
            break;
        case kRoutingAudioOutput:
        case kRoutingSynthOutput:
        case kRoutingRewireOutput:
        case kRoutingGroupOutput:
            bus = resolveOutputCode(index, mode);
            break;
        // FX outputs have no coded form and fall through to the default bus.
        default:
            break;
        }
    }
    if (bus)
        setInt(bus->getBusUid());
    else
        resetToDefault();
}

int32_t VSTBusValue::firstSurroundPosition(const VSTBusCollection& busses)
{
    const int32_t count = busses.countBusses(kOutputBusMask);
    for (int32_t n = 0; n < count; ++n) {
        VstOpBus* bus = busses.getBus(kOutputBusMask, n);
        // The position counts output busses alone, matching outputPosition in the resolve methods.
        // The answer -1 makes their test outputPosition >= firstSurround true for each output.
        if (bus && bus->countChildBusses() > 2)
            return n;
    }
    return -1;
}

VstOpBus* VSTBusValue::surroundChild(VstOpBus& bus, int32_t index)
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    // The index is translated by the mixer's channel order; without a mixer it is used directly.
    return bus.getChildBus(mixer ? mixer->getChannelOrder(index) : index);
}

VstOpBus* VSTBusValue::resolveInputCode(int32_t index) const
{
    VSTBusCollection& busses = *collection();
    int32_t first = 0;
    for (int32_t n = 0; n < busses.countBusses(kInputBusMask); ++n) {
        VstOpBus* bus = busses.getBus(kInputBusMask, n);
        if (!bus || speakerCount(bus) != 2)
            continue;
        // Each stereo input covers two consecutive indices, and busses of other widths use up
        // none. With two stereo inputs, index 3 misses the pair 0 and 1, first becomes 2, and the
        // second bus matches.
        if (index == first || index == first + 1)
            return bus;
        first += 2;
    }
    return nullptr;
}

VstOpBus* VSTBusValue::resolveSendCode(int32_t index, int32_t mode) const
{
    VSTBusCollection& busses = *collection();
    // The position is looked up just for the two modes that compare against it.
    const int32_t firstSurround = mode == 1 || mode == 4 ? firstSurroundPosition(busses) : -1;
    const uint32_t mask = kGroupBusMask | kFxBusMask | kOutputBusMask;
    int32_t number = 0;
    int32_t outputPosition = -1;
    for (int32_t n = 0; n < busses.countBusses(mask); ++n) {
        VstOpBus* bus = busses.getBus(mask, n);
        if (!bus)
            continue;
        const int32_t kind = bus->getBusType();
        // Counted before the mode tests, so that outputs which fail them still hold their place.
        if (kind == kVstBusOutputChannel)
            ++outputPosition;
        if (mode == 2 && kind == kVstBusGroup && speakerCount(bus) == 2) {
            if (index == number || index == number + 1)
                return bus;
            number += 2;
        } else if (mode == 16 && kind == kVstBusFxChannel) {
            // In mode 16 an FX bus takes one index whatever its width, whereas the stereo groups
            // of mode 2 take two.
            if (index == number)
                return bus;
            number += 1;
        } else if (mode == 4 && kind == kVstBusOutputChannel && outputPosition >= firstSurround &&
                   bus->countChildBusses() > 0) {
            // The index is not reduced by the busses passed over: when this bus has too few
            // children, the next output is tried with the same index.
            if (index < bus->countChildBusses())
                return surroundChild(*bus, index);
        } else if (mode == 1 && kind == kVstBusOutputChannel && speakerCount(bus) > 1 &&
                   (outputPosition >= firstSurround || index > 1)) {
            if (index == number || index == number + 1) {
                if (channel_ && channel_->getSpeakerCount() == 2)
                    return bus;
                // A channel that is not stereo is sent to one side of the pair: index 2 gives
                // child 0 and index 3 gives child 1.
                return bus->getChildBus(index & 1);
            }
            number += 2;
        }
    }
    return nullptr;
}

VstOpBus* VSTBusValue::resolveOutputCode(int32_t index, int32_t mode) const
{
    VSTBusCollection& busses = *collection();
    const int32_t firstSurround = mode == 1 || mode == 4 ? firstSurroundPosition(busses) : -1;
    const uint32_t mask = kGroupBusMask | kOutputBusMask;
    int32_t first = 0;
    int32_t second = 1;
    int32_t outputPosition = -1;
    for (int32_t n = 0; n < busses.countBusses(mask); ++n) {
        VstOpBus* bus = busses.getBus(mask, n);
        if (!bus)
            continue;
        const bool output = bus->getBusType() == kVstBusOutputChannel;
        if (output)
            ++outputPosition;
        // Mode 8 numbers the outputs of three or more speakers one by one, so index 1 is the
        // second of them.
        if (mode == 8 && output && speakerCount(bus) >= 3) {
            if (index == first)
                return bus;
            first += 1;
            second += 1;
        } else if (mode == 4 && output && outputPosition >= firstSurround && bus->countChildBusses() > 0) {
            if (index < bus->countChildBusses())
                return surroundChild(*bus, index);
        } else if ((mode == 1 && output && speakerCount(bus) == 2) || (mode == 2 && bus->getBusType() == kVstBusGroup)) {
            if (index == first || index == second)
                return bus;
            first += 2;
            second += 2;
        }
    }
    return nullptr;
}

VstOpBus* VSTBusValue::getChosenBus() const
{
    VSTBusCollection* busses = collection();
    // The refused-loop mark names no bus, also where a bus restored from an older project has
    // it as its id: the refused route stays disconnected.
    if (!busses || value_ == 0 || value_ == kLoopBusId)
        return nullptr;
    return busses->findBus(static_cast<uint32_t>(value_));
}

void VSTBusValue::toString(String& out)
{
    VstOpBus* bus = getChosenBus();
    if (!bus) {
        out = kNoBus.text();
        return;
    }
    out = bus->getName();
    VstProcessNode* owner = bus->getParent();
    // Only a child bus has a bus as its parent, so a child "Left" of "Stereo Out" reads "Left -
    // Stereo Out" and a top-level bus shows its name alone.
    if (owner && owner->isA("VstOpBus")) {
        out.append8(" - ");
        out.append(owner->getName());
    }
}

bool VSTBusValue::readBinary(CmStreamContext& archive)
{
    // The id goes straight into value_, past the loop test and the change message, so it need not
    // name a bus of the collection at this point.
    return archive.getStreamer().readInt32(value_);
}

bool VSTBusValue::writeBinary(CmStreamContext& archive) const
{
    archive.getStreamer().writeInt32(value_);
    return archive.getResult() == 0;
}

bool VSTBusValue::store(FAttributes& attributes) const
{
    attributes.setInt("Value", value_);
    return true;
}

bool VSTBusValue::restore(const FAttributes& attributes)
{
    int64_t id = 0;
    // A missing attribute leaves the current id in place and reports failure.
    if (!attributes.getInt64("Value", id))
        return false;
    value_ = static_cast<int32_t>(id);
    return true;
}

bool VSTBusValue::wouldCloseLoop(VstOpBus* bus) const
{
    if (!bus || !channel_)
        return false;
    // Without a channel, or with a unit missing on either side, there is nothing to follow and the
    // route is allowed.
    VstProcessUnit* busUnit = bus->getOwnerUnit();
    VstProcessUnit* channelUnit = channel_->getProcessingUnit();
    if (!busUnit || !channelUnit)
        return false;
    // The test runs against the signal. An input feeds the channel, so it loops when the bus's
    // unit already depends on the channel; outputs and sends feed the bus, so the question is
    // reversed. If group A plays into group B, B depends on A, and choosing A as B's output is
    // refused.
    if (routingKind_ == kRoutingAudioInput)
        return busUnit->dependsOn(channelUnit);
    return channelUnit->dependsOn(busUnit);
}

void VSTBusValue::buildMenu()
{
    // The menu is built anew on each call, because check marks, loop marks and the list of busses
    // hold for this moment only.
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
    buildFilteredMenu(*menu, -1, true);
    setMenu(menu.get());
}

void VSTBusValue::addNoBusItem(UMenu& menu) const
{
    UCommandMenuItem* item =
        menu.appendItem(kNoBus.text(), 0, nullptr, nullptr, UMenuItemFlag::kManualState | UMenuItemFlag::kEnabled);
    // Checked whenever no bus is found, which includes a refused loop and an id whose bus is gone.
    item->setFlags(UMenuItemFlag::kChecked, !getChosenBus());
}

void VSTBusValue::buildFilteredMenu(UMenu& menu, int32_t kindFilter, bool flat)
{
    // The separator that ends the list so far; taken out again when nothing follows it.
    UMenuItem* pending = nullptr;
    // Remembers just the newest separator; earlier ones already have entries after them and stay.
    auto endWithSeparator = [&]() { pending = menu.appendSeparator(); };
    auto dropPending = [&]() {
        if (pending)
            menu.removeItem(pending);
        pending = nullptr;
    };
    auto passes = [&](int32_t kind) { return kindFilter == -1 || kindFilter == kind; };

    switch (routingKind_) {
    case kRoutingSend:
        addNoBusItem(menu);
        endWithSeparator();
        // An FX or output channel is offered outputs and side-chains as send targets, while the
        // others also get FX busses and groups.
        if (!isFxOrOutputChannel()) {
            if (passes(kVstBusFxChannel) && addBusItems(menu, kFxBusMask, flat))
                endWithSeparator();
            // An added group now follows the separator, so it must stay. When nothing at all
            // follows "No Bus", the separator is still pending at the end and is removed, leaving
            // that one entry.
            if (addGroup(menu, kGroupBusMask, kindFilter, flat))
                pending = nullptr;
            if (addGroup(menu, kOutputBusMask, kindFilter, flat))
                pending = nullptr;
        } else if (passes(kVstBusOutputChannel) && addBusItems(menu, kOutputBusMask, flat)) {
            endWithSeparator();
        }
        if (addGroup(menu, kSideChainBusMask, kindFilter, flat))
            pending = nullptr;
        else
            dropPending();
        break;
    case kRoutingAudioOutput:
    case kRoutingSynthOutput:
    case kRoutingRewireOutput:
    case kRoutingGroupOutput:
        addNoBusItem(menu);
        endWithSeparator();
        if (passes(kVstBusOutputChannel) && addBusItems(menu, kOutputBusMask, flat))
            endWithSeparator();
        if (addGroup(menu, kGroupBusMask, kindFilter, flat))
            pending = nullptr;
        if (addGroup(menu, kSideChainBusMask, kindFilter, flat))
            pending = nullptr;
        else
            dropPending();
        break;
    case kRoutingFxOutput:
        // The output of an FX channel gets no "No Bus" entry and no groups or side-chains, so a
        // filter for another kind leaves the menu empty.
        if (passes(kVstBusOutputChannel))
            addBusItems(menu, kOutputBusMask, flat);
        break;
    case kRoutingAudioInput: {
        if (!channel_ || !channel_->isTypeOf("VSTAudioChannel"))
            break;
        addNoBusItem(menu);
        endWithSeparator();
        const int32_t width = channel_->getInputSpeakerCount();
        // addInputBusItems returns nothing, so the entry counts before and after tell whether it
        // added any.
        const int32_t before = menu.countItems();
        addInputBusItems(menu, width, flat);
        const bool inputsAdded = menu.countItems() > before;
        if (!flat) {
            bool last = false;
            for (int32_t kind : {kChannelGroup, kChannelFx, kChannelOutput})
                last = addChannelTapItems(menu, kind, width, nullptr, false);
            if (last)
                pending = nullptr;
            else if (!inputsAdded)
                dropPending();
            break;
        }
        if (inputsAdded)
            endWithSeparator();
        struct Group
        {
            int32_t kind;
            const UTranslatedString& heading;
        };
        const Group groups[] = {{kChannelGroup, kGroupsHeading}, {kChannelFx, kFxHeading}, {kChannelOutput, kOutputsHeading}};
        bool last = false;
        for (const Group& group : groups) {
            auto* submenu = new UMenu(ConstString(group.heading.text()));
            addChannelTapItems(*submenu, group.kind, width, group.heading.text(), true);
            // attachSubmenu takes over the submenu, which must not be used after this call.
            last = attachSubmenu(menu, submenu, group.heading.text());
            if (last)
                pending = nullptr;
        }
        // Each attached group clears pending, so a separator is removed here only when no group
        // came after it.
        if (!last)
            dropPending();
        break;
    }
    default:
        break;
    }
}

const char16_t* VSTBusValue::headingOf(uint32_t mask)
{
    switch (mask) {
    case kGroupBusMask:
        return kGroupsHeading.text();
    case kFxBusMask:
        return kFxHeading.text();
    case kOutputBusMask:
        return kOutputsHeading.text();
    case kSideChainBusMask:
        return kSideChainsHeading.text();
    default:
        return nullptr;
    }
}

const char16_t* VSTBusValue::noBusText()
{
    return kNoBus.text();
}

bool VSTBusValue::addGroup(UMenu& menu, uint32_t mask, int32_t kindFilter, bool flat)
{
    int32_t kind = 0;
    // Finds the kind that belongs to the mask, for comparison with the filter: 0x800 stops at kind
    // 11. The test comes before any submenu is made, so a filtered-out group has nothing to
    // release.
    while (kind < 31 && busKindMask(kind) != mask)
        ++kind;
    if (kindFilter != -1 && kindFilter != kind)
        return false;
    if (!flat)
        return addBusItems(menu, mask, false);
    const char16_t* heading = headingOf(mask);
    auto* submenu = new UMenu(ConstString(heading));
    // Filled as a flat list, so a long group gets its pages inside its own submenu.
    addBusItems(*submenu, mask, true);
    return attachSubmenu(menu, submenu, heading);
}

bool VSTBusValue::attachSubmenu(UMenu& menu, UMenu* submenu, const char16_t* heading)
{
    // The submenu's reference is consumed on each path: an empty one is released, one with a
    // single entry is dissolved, and a longer one goes to the menu.
    if (submenu->countItems() == 0) {
        submenu->release();
        return false;
    }
    if (submenu->countItems() == 1) {
        // The pointer holds a reference of its own, which keeps the entry alive while it is taken
        // out and its submenu released.
        IPtr<UMenuItem> item(submenu->getItem(0));
        submenu->removeItem(item.get());
        submenu->release();
        // With no submenu left to carry the heading, it moves into the title: a lone group "Drums"
        // becomes "Groups - Drums".
        String title(heading);
        title.append8(" - ");
        title.append(item->getTitle());
        item->setTitle(title);
        // The menu takes over one reference, while the smart pointer gives up its own on return;
        // this extra one is the menu's.
        item->addRef();
        menu.addItemObject(item.get());
        return true;
    }
    menu.addItemObject(submenu);
    return true;
}

UMenuItem* VSTBusValue::newBusItem(VstOpBus* bus, bool disabled, bool loop, const char16_t* indent) const
{
    String title(indent ? indent : u"");
    title.append(bus->getName());
    CmObject* icon = nullptr;
    if (loop)
        if (UIWizard* wizard = UIWizard::getGlobal())
            icon = wizard->findBitmap("bmConnectionLoopIcon");
    auto* item = new UCommandMenuItem(title, bus->getBusUid(), nullptr, icon, UMenuItemFlag::kManualState);
    // The check mark is independent of the enabled state, so a chosen bus that cannot be picked
    // now still shows as the choice. The caller owns the returned entry.
    item->setFlags(UMenuItemFlag::kChecked, isChosen(bus));
    item->setFlags(UMenuItemFlag::kEnabled, !(disabled || loop));
    return item;
}

bool VSTBusValue::addBusItems(UMenu& menu, uint32_t mask, bool flat)
{
    VSTBusCollection* busses = collection();
    if (!busses)
        return false;
    const char16_t* heading = headingOf(mask);
    VstOpBus* ownBus = channel_ ? channel_->getOwnBus() : nullptr;
    const int32_t count = busses->countBusses(mask);
    auto isMulti = [](VstOpBus* bus) { return bus->countChildBusses() > 0 && speakerCount(bus) >= 2; };

    // Without pages the children of a bus always go into a submenu; a flat list indents them under
    // the bus as long as it is short enough.
    bool childrenInSubmenu = !flat;
    std::vector<VstOpBus*> listed;
    int32_t estimate = 0;
    for (int32_t n = 0; n < count; ++n) {
        VstOpBus* bus = busses->getBus(mask, n);
        // The channel's own bus is left out, so a channel is not offered to itself.
        if (!bus || bus == ownBus)
            continue;
        // A bus with children is reckoned as its children, its own line and up to two separators:
        // a stereo bus makes 2 + 3 = 5, so ten of them make 50. Inactive busses are included
        // although they may not be listed.
        estimate += isMulti(bus) ? bus->countChildBusses() + 3 : 1;
        // An inactive bus is listed only while it is the current choice, and then disabled, so the
        // menu can still show what is set.
        if (isActive(bus) || isChosen(bus))
            listed.push_back(bus);
    }
    if (flat && estimate > kPageLines)
        childrenInSubmenu = true;

    Lines lines;
    bool previousMulti = false;
    for (size_t n = 0; n < listed.size(); ++n) {
        VstOpBus* bus = listed[n];
        const bool disabled = !isActive(bus);
        const bool loop = wouldCloseLoop(bus);
        if (!isMulti(bus)) {
            lines.push_back(newBusItem(bus, disabled, loop, nullptr));
            previousMulti = false;
            continue;
        }
        // A bus with children is set off from a plain one before it; after another such bus the
        // separator is already there. Mono M, stereo S and mono N give M, separator, S, its
        // children, separator, N.
        if (n > 0 && !previousMulti)
            lines.push_back(newSeparator());
        lines.push_back(newBusItem(bus, disabled, loop, nullptr));
        UMenu* children = childrenInSubmenu ? new UMenu(ConstString(kChildSubmenuTitle)) : nullptr;
        for (int32_t c = 0; c < bus->countChildBusses(); ++c) {
            VstOpBus* child = bus->getChildBus(c);
            if (!child)
                continue;
            // Children take the disabled and loop states of their bus and are not tested one by
            // one.
            UMenuItem* line = newBusItem(child, disabled, loop, children ? nullptr : kChildIndent);
            if (children)
                children->addItemObject(line);
            else
                lines.push_back(line);
        }
        // The submenu follows its bus as a line of its own, with a blank title that keeps it out
        // of the page numbering.
        if (children)
            lines.push_back(children);
        if (n + 1 < listed.size())
            lines.push_back(newSeparator());
        previousMulti = true;
    }
    // Has to be read before addPaged, which empties the lines.
    const bool added = !lines.empty();
    addPaged(menu, lines, heading, flat);
    return added;
}

void VSTBusValue::addPaged(UMenu& menu, Lines& lines, const char16_t* heading, bool flat)
{
    const size_t total = lines.size();
    // Each line passes to exactly one owner in this method: it is added to a menu, which takes its
    // reference, or dropped and released.
    if (!flat || total <= static_cast<size_t>(kPageLines)) {
        for (UMenuItem* line : lines)
            menu.addItemObject(line);
        lines.clear();
        return;
    }
    size_t position = 0;
    int32_t realBefore = 0;
    for (int32_t page = 0; position < total; ++page) {
        // A single line left over goes straight into the menu, as a page for one entry would just
        // add a step.
        if (page > 0 && total - position == 1) {
            menu.addItemObject(lines[position]);
            break;
        }
        size_t end = std::min(position + kPageLines, total);
        // Lines without a title are drawn onto the current page, so that the next one does not
        // open with a blank.
        while (end < total && isEmptyLine(lines[end]))
            ++end;
        bool dropNext = false;
        if (end < total && lines[end]->isSeparator()) {
            // A separator at the page break stays on the first page, where it divides the entries
            // from the page submenus. After a later page it would have no use and is dropped.
            if (page == 0)
                ++end;
            else
                dropNext = true;
        }
        size_t last = end;
        // A submenu page must not end in a separator either, so it is released before the lines
        // are counted.
        if (page > 0 && last > position && lines[last - 1]->isSeparator())
            dropLine(lines[--last]);
        int32_t real = 0;
        for (size_t n = position; n < last; ++n)
            real += isRealLine(lines[n]) ? 1 : 0;
        UMenu* target = &menu;
        if (page > 0) {
            String title;
            // Titles count real lines across pages. With 20 real lines on the first page and 10 on
            // the next, the second is titled "Groups from 21 to 30", whatever separators lie
            // between.
            if (heading)
                title.printf16(kPageWithHeading.text(), heading, realBefore + 1, realBefore + real);
            else
                title.printf16(kPageWithoutHeading.text(), realBefore + 1, realBefore + real);
            target = new UMenu(title);
        }
        for (size_t n = position; n < last; ++n)
            target->addItemObject(lines[n]);
        if (target != &menu)
            menu.addItemObject(target);
        realBefore += real;
        position = end;
        // The separator noted above is released and stepped over, so the next page begins with the
        // line behind it.
        if (dropNext)
            dropLine(lines[position++]);
    }
    lines.clear();
}

void VSTBusValue::addInputBusItems(UMenu& menu, int32_t width, bool flat)
{
    VSTBusCollection* busses = collection();
    if (!busses)
        return;
    // The preview channel plays whatever input it is given.
    const bool takesAny = channel_ && channel_->isA("VSTPreviewAudioChannel");
    Lines lines;
    const int32_t count = busses->countBusses(kInputBusMask);
    for (int32_t n = 0; n < count; ++n) {
        VstOpBus* bus = busses->getBus(kInputBusMask, n);
        if (!bus)
            continue;
        const int32_t speakers = speakerCount(bus);
        const bool loop = wouldCloseLoop(bus);
        // A bus that fits the channel is offered whole: the same width, or mono into stereo. Other
        // mono busses are offered whole as well, by the next test.
        if (takesAny || speakers == width || (speakers == 1 && width == 2)) {
            lines.push_back(newBusItem(bus, false, loop, nullptr));
            continue;
        }
        if (speakers <= 1) {
            lines.push_back(newBusItem(bus, false, loop, nullptr));
            continue;
        }
        // A wider bus that does not fit is offered through its children of the right width. A
        // stereo input gives a mono channel a submenu with its two sides; for a six-speaker
        // channel no child fits and the bus is left out.
        auto* submenu = new UMenu(bus->getName());
        for (int32_t c = 0; c < bus->countChildBusses(); ++c) {
            VstOpBus* child = bus->getChildBus(c);
            if (child && speakerCount(child) == width)
                submenu->addItemObject(newBusItem(child, false, loop, nullptr));
        }
        if (submenu->countItems() == 0) {
            submenu->release();
            continue;
        }
        submenu->setFlags(UMenuItemFlag::kManualState, true);
        // Loop is tested on the bus alone, so it disables the submenu together with the entries in
        // it.
        submenu->setFlags(UMenuItemFlag::kEnabled, !loop);
        lines.push_back(submenu);
    }
    addPaged(menu, lines, kInputsHeading.text(), flat);
}

bool VSTBusValue::addChannelTapItems(UMenu& menu, int32_t channelKind, int32_t width, const char16_t* heading, bool flat)
{
    VSTBusCollection* busses = collection();
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (!busses || !mixer)
        return false;
    Lines lines;
    const int32_t count = busses->countBusses(kChannelTapBusMask);
    for (int32_t n = 0; n < count; ++n) {
        VstOpBus* bus = busses->getBus(kChannelTapBusMask, n);
        VstProcessUnit* unit = bus ? bus->getOwnerUnit() : nullptr;
        // The first source of the tap's unit tells which channel is tapped; a tap without a source
        // belongs to no channel and is skipped.
        VstProcessUnit* source = unit && unit->countSources() > 0 ? unit->getSource(0) : nullptr;
        if (!source)
            continue;
        bool ofKind = false;
        // The channel kind is found by comparing that source with the processing unit of each
        // channel of the kind, stopping at the first match.
        for (int32_t c = 0; !ofKind && c < mixer->countChannelsOfKind(channelKind); ++c) {
            auto* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(channelKind, c));
            ofKind = channel && channel->getProcessingUnit() == source;
        }
        const int32_t speakers = speakerCount(bus);
        // A tap has to fit as a whole: a mono tap is offered to a stereo channel but a stereo tap
        // not to a mono one, and children are not offered in its place.
        if (!ofKind || !(speakers == width || (speakers == 1 && width == 2)))
            continue;
        lines.push_back(newBusItem(bus, false, wouldCloseLoop(bus), nullptr));
    }
    const bool added = !lines.empty();
    addPaged(menu, lines, heading, flat);
    return added;
}

bool VSTBusValue::isAutoConnectedSend()
{
    return gAutoConnectedSend.load();
}

void VSTBusValue::setAutoConnectedSend(bool on)
{
    gAutoConnectedSend.store(on);
}

bool VSTBusValue::addPreference(GPreferenceManager& manager)
{
    auto changed = [](UValue* value, int32_t reason) {
        if (!value)
            return;
        // One callback serves both directions: for kShowSetting it copies the stored switch into
        // the control, and for other reasons it stores the control's number, with anything but 0
        // meaning on.
        if (reason == GPreferenceValue::kShowSetting)
            value->setInt(isAutoConnectedSend() ? 1 : 0);
        else
            setAutoConnectedSend(value->getInt() != 0);
    };
    auto* preference = new GPreferenceValue(GPreferenceValue::kCheckBox, kAutoConnectedSendTitle.text(), changed, 0, nullptr);
    preference->bind(kPreferenceSection, kPreferenceKey);
    // The folder path ends with a null entry, which marks its length.
    const char16_t* path[] = {kVstFolder.text(), nullptr};
    return manager.addPreference(preference, path, nullptr, false);
}

} // namespace vorn

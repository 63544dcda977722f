// VSTBusFilteredValue and VSTBusProxyValue: forwarding to the bus value, the filtered menus and
// the index over the input choices.
#include "vstmixer/vstbusfilteredvalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/utranslatedstring.h"
#include "gui/menus/umenu.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstopbus.h"

namespace vorn {

namespace {

// Offers two other ways to operate one bus value: a menu narrowed to one kind of bus, and a plain
// index over the input choices. Both hold an uncounted pointer to the target and register as its
// dependents, so a change of the target reaches them through onChanged and its destruction makes
// them drop the pointer. New choices travel the other way: setInt hands the bus id to the target,
// which may refuse it as a loop, and the answer comes back as a change message.
const UTranslatedString kDisabled("Disabled");

FUnknown* createFilteredValue()
{
    return static_cast<CmObject*>(new VSTBusFilteredValue());
}

FUnknown* createProxyValue()
{
    return static_cast<CmObject*>(new VSTBusProxyValue());
}

// The tags of the menu's leaves, depth first, separators left out.
void collectTags(const UMenu& menu, std::vector<int32_t>& tags)
{
    // Disabled entries are collected too, so an index can stand for a bus that the target then
    // refuses.
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        if (UMenu* submenu = item->getSubmenu())
            collectTags(*submenu, tags);
        else if (!item->isSeparator())
            tags.push_back(item->getTag());
    }
}

} // namespace

MetaClass VSTBusFilteredValue::metaClass("VSTBusFilteredValue", &createFilteredValue, nullptr, &UMenuValue::metaClass);
MetaClass VSTBusProxyValue::metaClass("VSTBusProxyValue", &createProxyValue, nullptr, &UIntValue::metaClass);

VSTBusFilteredValue::VSTBusFilteredValue() = default;

VSTBusFilteredValue::VSTBusFilteredValue(VSTBusValue* target, int32_t filterType)
    : UMenuValue(nullptr, true), target_(target), filterType_(filterType)
{
    if (!target_)
        return;
    setController(target_->getControllerObject(), target_->getTag(), false);
    // The number is copied before registering, so the view starts in step with the target without
    // waiting for a message.
    value_ = target_->getInt();
    FObject::addDependent(static_cast<IDependent*>(target_), this);
}

VSTBusFilteredValue::VSTBusFilteredValue(const VSTBusFilteredValue& other)
    : UMenuValue(other), target_(other.target_), filterType_(other.filterType_)
{
    // A copy is a dependent in its own right; without this it would miss the target's destruction
    // and keep a dangling pointer.
    if (target_)
        FObject::addDependent(static_cast<IDependent*>(target_), this);
}

VSTBusFilteredValue::~VSTBusFilteredValue()
{
    if (target_)
        FObject::removeDependent(static_cast<IDependent*>(target_), this);
}

void VSTBusFilteredValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (!target_ || changedObject != target_) {
        UMenuValue::onChanged(changedObject, message);
        return;
    }
    if (message == kMsgDestroyed) {
        // The dependency is undone while the pointer is still set. The destructor then finds null
        // and does not undo it again.
        FObject::removeDependent(static_cast<IDependent*>(target_), this);
        target_ = nullptr;
        // The binding was the bus value's channel, which goes with it.
        setController(nullptr, getTag(), false);
    } else if (message == kMsgChanged) {
        value_ = target_->getInt();
        changed(kMsgChanged);
    }
}

void VSTBusFilteredValue::setInt(int32_t value)
{
    // The own number is not touched here; it follows in onChanged once the target has accepted or
    // replaced the id.
    if (target_)
        target_->setInt(value);
}

int32_t VSTBusFilteredValue::getInt()
{
    return target_ ? target_->getInt() : 0;
}

void VSTBusFilteredValue::setMin(int32_t)
{
    UMenuValue::setMin(0);
}

void VSTBusFilteredValue::edited()
{
    if (target_)
        target_->edited();
}

void VSTBusFilteredValue::toString(String& out)
{
    out.assign8("");
    if (target_)
        target_->toString(out);
}

void VSTBusFilteredValue::buildMenu()
{
    if (!target_)
        return;
    // setMenu(nullptr) makes the missing menu, which the dereference below relies on.
    if (!getMenu())
        setMenu(nullptr);
    UMenu& menu = *getMenu();
    clearMenu();
    VSTChannel* channel = target_->getChannel();
    // The input filters compare bus widths with the channel's input width; 0 stands for a target
    // without an audio channel.
    const int32_t width = channel && channel->isTypeOf("VSTAudioChannel") ? channel->getInputSpeakerCount() : 0;
    switch (filterType_) {
    case kFilterInputMixBus:
        // The last argument false puts the entries straight into this menu, without heading or
        // pages.
        target_->addInputBusItems(menu, width, false);
        break;
    case kFilterInputGroupBus:
        target_->addChannelTapItems(menu, kChannelGroup, width, VSTBusValue::headingOf(kGroupBusMask), false);
        break;
    case kFilterInputFxBus:
        target_->addChannelTapItems(menu, kChannelFx, width, VSTBusValue::headingOf(kFxBusMask), false);
        break;
    case kFilterInputOutputBus:
        target_->addChannelTapItems(menu, kChannelOutput, width, VSTBusValue::headingOf(kOutputBusMask), false);
        break;
    case kFilterOutputMixBus:
        // The output filters run the target's own menu code with one kind let through, so its "No
        // Bus" entry appears here as well where the routing has one.
        target_->buildFilteredMenu(menu, kVstBusOutputChannel, false);
        break;
    case kFilterOutputGroupBus:
        target_->buildFilteredMenu(menu, kVstBusGroup, false);
        break;
    case kFilterOutputFxBus:
        target_->buildFilteredMenu(menu, kVstBusFxChannel, false);
        break;
    case kFilterOutputSideChainBus:
        target_->buildFilteredMenu(menu, kVstBusSideChain, false);
        break;
    default:
        break;
    }
    value_ = target_->getInt();
    updateRange();
}

void VSTBusFilteredValue::clearMenu()
{
    if (UMenu* menu = getMenu())
        menu->removeAll();
}

VSTBusProxyValue::VSTBusProxyValue() : UIntValue(0, 5) {}

VSTBusProxyValue::VSTBusProxyValue(VSTBusValue* target) : UIntValue(0, 5), target_(target)
{
    if (!target_)
        return;
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
    // The menu serves just to fix the order of the choices and is released at the end of the
    // constructor. For an audio channel its first entry is "No Bus", so index 0 stands for id 0.
    target_->buildFilteredMenu(*menu, -1, true);
    collectTags(*menu, choiceTags_);
    setMax(choiceTags_.empty() ? 0 : static_cast<int32_t>(choiceTags_.size()) - 1);
    onChanged(target_, kMsgChanged);
    FObject::addDependent(static_cast<IDependent*>(target_), this);
}

VSTBusProxyValue::VSTBusProxyValue(const VSTBusProxyValue& other)
    : UIntValue(other), target_(other.target_), choiceTags_(other.choiceTags_)
{
    if (target_)
        FObject::addDependent(static_cast<IDependent*>(target_), this);
}

VSTBusProxyValue::~VSTBusProxyValue()
{
    if (target_)
        FObject::removeDependent(static_cast<IDependent*>(target_), this);
}

void VSTBusProxyValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (!target_ || changedObject != target_) {
        UIntValue::onChanged(changedObject, message);
        return;
    }
    if (message == kMsgDestroyed) {
        FObject::removeDependent(static_cast<IDependent*>(target_), this);
        target_ = nullptr;
        return;
    }
    // Messages other than a change or destruction concern the target's presentation or state, not
    // its id, so the index stays and dependents are told to refresh.
    if (message != kMsgChanged) {
        changed(kMsgChanged);
        return;
    }
    const int32_t id = target_->getInt();
    // The index is kept on a refused loop; toString recognises the mark from the target itself.
    if (id == VSTBusValue::kLoopBusId)
        return;
    for (size_t i = 0; i < choiceTags_.size(); ++i) {
        if (choiceTags_[i] == id) {
            // The base class method is called on purpose: the own setInt would write the id back
            // to the target.
            UIntValue::setInt(static_cast<int32_t>(i));
            return;
        }
    }
}

void VSTBusProxyValue::setInt(int32_t index)
{
    UIntValue::setInt(index);
    // value_ is read back instead of index, since the base class has the last word on the number.
    // With the tags 0, 7 and 9, value 2 routes the target to bus 9.
    if (target_ && value_ >= 0 && static_cast<size_t>(value_) < choiceTags_.size())
        target_->setInt(choiceTags_[static_cast<size_t>(value_)]);
}

void VSTBusProxyValue::edited()
{
    if (target_)
        target_->edited();
}

void VSTBusProxyValue::toString(String& out)
{
    out.assign8("");
    if (!target_)
        return;
    if (target_->getInt() == VSTBusValue::kLoopBusId) {
        out.printf16(u"[%s]", kDisabled.text());
        return;
    }
    if (!hasFlag(kEditing)) {
        target_->toString(out);
        return;
    }
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    const bool inRange = value_ >= 0 && static_cast<size_t>(value_) < choiceTags_.size();
    // Id 0, the "No Bus" choice, and an index outside the choices both end in the "No Bus" text.
    const int32_t id = inRange ? choiceTags_[static_cast<size_t>(value_)] : 0;
    VstOpBus* bus = mixer && id != 0 ? mixer->getBusCollection()->findBus(static_cast<uint32_t>(id)) : nullptr;
    if (!bus) {
        out = VSTBusValue::noBusText();
        return;
    }
    out = bus->getName();
    VstProcessNode* owner = bus->getParent();
    // A bus directly under a recorder shows its name alone; with another owner, such as a parent
    // bus, the owner's name follows.
    if (owner && !owner->isTypeOf("VstProcessRecorder")) {
        out.append8(" - ");
        out.append(owner->getName());
    }
}

} // namespace vorn

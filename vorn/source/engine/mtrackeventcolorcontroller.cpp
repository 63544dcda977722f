// MTrackEventColorController: colour values, colour commands, the colour views of the skins and
// automatic track colours, with the "Auto Track Color Mode" preference registered at start.
#include "engine/mtrackeventcolorcontroller.h"

#include "base/onetimeprocedure.h"
#include "collect/utranslatedstring.h"
#include "collect/utranslator.h"
#include "devices/pmixerchannel.h"
#include "engine/mattributecommands.h"
#include "engine/mdatanode.h"
#include "engine/meventcontroller.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "engine/mtrackevent.h"
#include "engine/ptrackeventcolorviews.h"
#include "graphed/ucolorset.h"
#include "gui/graphics/ufont.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <iterator>
#include <random>
#include <string>

namespace vorn {

namespace {

// Works out the colour a track shows from its event's colour index and offers it to skins as
// values and views. A pick in the "color" value comes back through onChanged and becomes a colour
// command; changes of the colour set, the owning track or the root flow the other way through
// synchronize, with synchronizing_ raised so they are not taken for picks. Inserted tracks without
// a colour get the mark below, which applyAutoColor settles when the controller or its "color"
// value is first made. Automation tracks follow their owner's controller.
constexpr uint32_t kIdAutoColor = eventAttributeId("AuCo");
// The tag of a mixer channel's name value.
constexpr int32_t kChannelNameTag = 1024;
constexpr int32_t kAutoColorTag = 100;
constexpr double kLightThreshold = 0.5;

const UTranslatedString kChangeTrackColor("Change Track Color");

// One mode for the whole program. It is read again when a mark is settled, so a change made after
// the track was marked still decides its colour.
int32_t gAutoTrackColorMode = MTrackEventColorController::kPreviousTrackColorPlusOne;

// The kinds a track is tested for, in order; the last one stands for every other track.
constexpr const char* kTrackKinds[] = {
    "audio",     "midi",   "video", "instrument", "automation",      "marker",           "folder",
    "playorder", "transpose", "tempo", "signature", "ruler",         "group",            "plugin",
    "ioChannel", "instrumentChannel", "instrumentAutomation", "rewire", "effect", "midiDevice", "device",
};

// The option menu's number is stored unchanged as the mode, so these texts must stay in the order
// of the mode constants.
constexpr const char16_t* kModeTexts[] = {
    u"Use Default Event Color", u"Use Previous Track Color", u"Use Previous Track Color +1",
    u"Use Last Applied Color", u"Use Random Track Color",
};

// The mixer channel the event's track outputs to; null when its output is none.
PMixerChannel* mixerChannelOf(const MTrackEvent* event)
{
    MTrack* track = event ? event->getTrack() : nullptr;
    CmObject* output = track ? track->getOutput() : nullptr;
    return output && output->isTypeOf("PMixerChannel", true) ? static_cast<PMixerChannel*>(output) : nullptr;
}

// The track just before the event in the list it lives in; null when it is the first.
MTrackEvent* previousTrack(const MTrackEvent* event)
{
    MDataNode* node = event->getParentNode();
    if (!node)
        return nullptr;
    // Entries that are no tracks are passed over. An event the node does not list gives null, even
    // when tracks were seen on the way.
    MTrackEvent* previous = nullptr;
    for (int32_t i = 0; i < node->countEvents(); ++i) {
        MEvent* entry = node->eventAt(i);
        if (entry == event)
            return previous;
        if (entry && entry->isTrack() && entry->isTypeOf("MTrackEvent", true))
            previous = static_cast<MTrackEvent*>(entry);
    }
    return nullptr;
}

// The track whose automation the event is, when it lives in a track's automation node.
MTrackEvent* owningTrack(const MTrackEvent* event)
{
    MDataNode* node = event->getParentNode();
    if (!node || !node->isTypeOf("MAutomationNode", true))
        return nullptr;
    MEvent* owner = node->getOwner(0);
    // The event itself must not count as its owner: the constructor asks the owner for its
    // controller, and an event whose controller is still being built would start building another,
    // without end.
    return owner && owner != event && owner->isTypeOf("MTrackEvent", true) ? static_cast<MTrackEvent*>(owner) : nullptr;
}

bool addPreferenceAtStartUp()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        MTrackEventColorController::addAutoColorPreference(*manager);
    return true;
}

const OneTimeProcedure gAutoColorPreference(true, &addPreferenceAtStartUp, "MTrackEventColorController", 50);

// Works in both directions: with kShowSetting the stored mode goes into the value, with another
// reason the value's number becomes the mode.
void autoColorPreferenceChanged(UValue* value, int32_t reason)
{
    if (!value || value->getTag() != kAutoColorTag)
        return;
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt(gAutoTrackColorMode);
    else
        MTrackEventColorController::setAutoColorMode(value->getInt());
}

} // namespace

// The root is taken once, here, so the controller should be made when the event already has one:
// without a root it neither follows changes nor finds an automatic colour.
MTrackEventColorController::MTrackEventColorController(MTrackEvent* event)
    : event_(event), root_(event ? event->getRoot() : nullptr), colorSet_(getColorSet(root_))
{
    colorSet_->addRef();
    FObject::addDependent(static_cast<CmObject*>(colorSet_), static_cast<CmObject*>(this));
    if (MTrackEvent* owner = event_ ? owningTrack(event_) : nullptr) {
        parent_ = owner->getColorController();
        parent_->addRef();
        // Asked for only to make the owner's "color" value exist, as the next line registers with
        // it.
        parent_->getValue("color");
        FObject::addDependent(static_cast<CmObject*>(parent_->colorValue_), static_cast<CmObject*>(this));
        color_ = parent_->getShownColor();
    } else {
        color_ = defaultTrackColor(event_);
    }
    // Comes last because the choice depends on root_, colorSet_ and parent_.
    applyAutoColor();
}

MTrackEventColorController::~MTrackEventColorController()
{
    followRoot(false);
    for (UIntValue* value : {colorValue_, colorSpecValue_, invColorValue_}) {
        if (!value)
            continue;
        FObject::removeDependent(static_cast<CmObject*>(value), static_cast<CmObject*>(this));
        value->release();
    }
    // The parent's value must be left before the parent is released, since that release may
    // destroy both.
    if (parent_) {
        if (parent_->colorValue_)
            FObject::removeDependent(static_cast<CmObject*>(parent_->colorValue_), static_cast<CmObject*>(this));
        parent_->release();
    }
    FObject::removeDependent(static_cast<CmObject*>(colorSet_), static_cast<CmObject*>(this));
    colorSet_->release();
}

// The root is not looked at: every controller shares one set, built at the first call. Names count
// from one, so index 0 is "Color 1".
UColorSet* MTrackEventColorController::getColorSet(MRoot*)
{
    static UColorSet* set = [] {
        auto* made = new UColorSet(ConstString("Event Colors"));
        for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
            const std::string name = "Color " + std::to_string(i + 1);
            made->addColor(ConstString(name.c_str()), UColor(i).getRGB());
        }
        addSingleton(&set);
        return made;
    }();
    return set;
}

// The first kind that matches wins, so the order of kTrackKinds matters; a null event counts as
// the last kind. An audio track looks for "audioTrackDefaultColor" in the scheme, then for
// "otherTrackDefaultColor", and without either gets a grey of three equal parts.
UColor MTrackEventColorController::defaultTrackColor(const MTrackEvent* event)
{
    const char* kind = kTrackKinds[std::size(kTrackKinds) - 1];
    for (const char* candidate : kTrackKinds) {
        if (event && event->isKind(candidate)) {
            kind = candidate;
            break;
        }
    }
    UColor color;
    if (UScheme* scheme = UDelegatingScheme::getCurrentScheme()) {
        const std::string name = std::string(kind) + "TrackDefaultColor";
        if (scheme->getColor(name.c_str(), color) || scheme->getColor("otherTrackDefaultColor", color))
            return color;
    }
    return UColor(160 << 8, 160 << 8, 160 << 8);
}

// Gives -1 for an event without a colour of its own. The index is not checked against the set, so
// callers must expect one past its end.
int32_t MTrackEventColorController::getColorIndex() const
{
    int32_t index = -1;
    if (!event_ || !event_->getColorIndex(index))
        return -1;
    return index;
}

// An index of -1 or past the end of the set falls back to color_, which holds the track's default
// colour or, for an automation track, a copy of its owner's shown colour.
UColor MTrackEventColorController::getShownColor() const
{
    const int32_t index = getColorIndex();
    if (index >= 0 && index < colorSet_->count())
        return UColor(colorSet_->getColor(index));
    return color_;
}

// Values are made on first request and kept until the controller goes; the pointer is returned
// without a reference added for the caller. Unknown names give null.
UValue* MTrackEventColorController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    const std::string key(name);
    if (key == "color") {
        if (!colorValue_) {
            colorValue_ = new UIntValue(-1, colorSet_->count() - 1);
            // A pick becomes its colour command at once, and the controllers that follow this
            // one hear it at once.
            colorValue_->setImmediate(true);
            // Mark and index are settled before the controller registers with the value, so
            // filling it for the first time cannot arrive in onChanged as a pick.
            applyAutoColor();
            synchronize();
            FObject::addDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
        }
        return colorValue_;
    }
    if (key == "colorspec") {
        getValue("color");
        if (!colorSpecValue_) {
            colorSpecValue_ = new UIntValue(0, 0xFFFFFF);
            colorSpecValue_->setImmediate(true);
            FObject::addDependent(static_cast<CmObject*>(colorSpecValue_), static_cast<CmObject*>(this));
            refreshSpec();
        }
        return colorSpecValue_;
    }
    if (key == "invcolor") {
        if (!invColorValue_) {
            invColorValue_ = new UIntValue(0, 1);
            refreshInverse();
        }
        return invColorValue_;
    }
    return nullptr;
}

// Chooses the view by the element's name and returns null for a name it does not know or when the
// value to show is missing.
UView* MTrackEventColorController::createView(FTagNode* element, UIDescription*)
{
    if (!element || !element->isKind(kTagView))
        return nullptr;
    auto* node = static_cast<FViewNode*>(element);
    const String name(node->getName());
    const URect frame(node->getRect());
    if (name.compare(ConstString("colorfield")) == 0) {
        const FControlNode* control = FControlNode::cast(element);
        const uint32_t style = PTrackEventColorField::parseStyle(control ? control->getControlAttribute("style") : nullptr);
        return new PTrackEventColorField(this, frame, style);
    }
    if (name.compare(ConstString("vstiTitle")) == 0 && !node->getData().isEmpty()) {
        IPtr<UStringValue> title = IPtr<UStringValue>::adopt(new UStringValue(String(node->getData()).text16()));
        auto* view = new PTrackEventColorTextDisp(this, frame, 0, title.get());
        UScheme* scheme = UDelegatingScheme::getCurrentScheme();
        UFont font = scheme ? scheme->getFont(5) : view->getTextFont();
        if (scheme)
            font.setColor(scheme->getColor(13));
        view->setTextFont(font);
        return view;
    }
    // Only "mixerIndex" and "colormixername" need the channel, so a track without a mixer channel
    // as its output still gets its "colortrackname" view.
    PMixerChannel* channel = mixerChannelOf(event_);
    if (name.compare(ConstString("mixerIndex")) == 0) {
        if (!channel)
            return nullptr;
        auto* view = new PTrackEventColorTextDisp(this, frame, 0, channel->getMixerIndexValue());
        UScheme* scheme = UDelegatingScheme::getCurrentScheme();
        UFont font = scheme ? scheme->getFont(6) : view->getTextFont();
        font.setColor(UColor(0x000000u));
        view->setTextFont(font);
        return view;
    }
    const bool trackName = name.compare(ConstString("colortrackname")) == 0;
    if (trackName || name.compare(ConstString("colormixername")) == 0) {
        UValue* text = nullptr;
        if (trackName) {
            // The event keeps its controller, and with it the value, once it is made.
            IPtr<MEventController> events = IPtr<MEventController>::adopt(event_ ? event_->getEventController() : nullptr);
            text = events ? events->getValue("name") : nullptr;
        } else if (channel) {
            text = channel->getValueByTag(kChannelNameTag);
        }
        if (!text)
            return nullptr;
        const FControlNode* control = FControlNode::cast(element);
        const char* autoTip = control ? control->getControlAttribute("autotooltip") : "";
        auto* view = new PTrackEventColorTextEdit(this, frame,
                                                  std::string(autoTip) == "true" ? uint32_t(UTextDisplay::kAutoTooltip) : 0u, text);
        UScheme* scheme = UDelegatingScheme::getCurrentScheme();
        UFont font = scheme ? scheme->getFont(5) : view->getTextFont();
        UColor color;
        // A readable "defaultcolor" of the element goes before the scheme's colour; with neither,
        // the font keeps the colour it came with.
        if (control && parseColor(control->getControlAttribute("defaultcolor"), color))
            font.setColor(color);
        else if (scheme)
            font.setColor(scheme->getColor(13));
        view->setTextFont(font);
        return view;
    }
    return nullptr;
}

// Repeated calls with the same state do nothing, which keeps registering and removing in pairs.
// The event switches this on when activated and off when deactivated, and the destructor switches
// it off in any case.
void MTrackEventColorController::followRoot(bool on)
{
    if (on == followingRoot_ || !root_)
        return;
    followingRoot_ = on;
    if (on)
        FObject::addDependent(static_cast<CmObject*>(root_), static_cast<CmObject*>(this));
    else
        FObject::removeDependent(static_cast<CmObject*>(root_), static_cast<CmObject*>(this));
}

void MTrackEventColorController::synchronize()
{
    if (colorValue_) {
        // The flag silences only this controller. Controllers of the track's automation tracks
        // listen to the same value and have flags of their own, so they still hear the change.
        synchronizing_ = true;
        // The range goes before the index: when the set has grown from 16 to 20 colours, index 18
        // fits only once the maximum is 19.
        colorValue_->setMax(colorSet_->count() - 1);
        colorValue_->setInt(getColorIndex());
        synchronizing_ = false;
    }
    refreshSpec();
    refreshInverse();
}

// Raises the flag itself because synchronize has already lowered it by then, and because other
// callers come here directly.
void MTrackEventColorController::refreshSpec()
{
    if (!colorSpecValue_)
        return;
    synchronizing_ = true;
    colorSpecValue_->setInt(int32_t(getShownColor().getRGB()));
    synchronizing_ = false;
}

void MTrackEventColorController::refreshInverse()
{
    // Gives 1 for a light shown colour, one brighter than kLightThreshold, and 0 for a dark one.
    if (invColorValue_)
        invColorValue_->setInt(isShownColorLight() ? 1 : 0);
}

bool MTrackEventColorController::isShownColorLight() const { return getShownColor().isBrighterThan(float(kLightThreshold)); }

void MTrackEventColorController::onChanged(CmObject* changedObject, int32_t message)
{
    if (synchronizing_)
        return;
    if (colorValue_ && changedObject == colorValue_) {
        // Only a number that differs from the event's index makes a command. With index 3, picking
        // 7 runs one; a notice that still carries 3 adds no action.
        if (message == kMsgChanged && event_ && colorValue_->getInt() != getColorIndex()) {
            MDataNode* node = event_->getParentNode();
            MListNode* list = node && node->isTypeOf("MListNode", true) ? static_cast<MListNode*>(node) : nullptr;
            IPtr<MColorCommand> command =
                IPtr<MColorCommand>::adopt(MColorCommand::withIndex(event_, colorValue_->getInt(), list));
            command->executeAsAction(kChangeTrackColor.text(), event_->getRoot());
        }
        refreshSpec();
        refreshInverse();
        return;
    }
    if (parent_ && changedObject == parent_->colorValue_) {
        color_ = parent_->getShownColor();
        // The owner's new colour can change what is shown while this track's own index stays the
        // same, so the change is announced explicitly. It also comes back here, where the equal
        // index makes no command.
        if (colorValue_)
            colorValue_->changed(kMsgChanged);
        synchronize();
        return;
    }
    // A number written to "colorspec" is no pick: synchronize puts the shown colour back. Root
    // changes during a drag are passed over, and the next one outside a drag brings the values up
    // to date.
    if (changedObject == colorSet_ || (colorSpecValue_ && changedObject == colorSpecValue_))
        synchronize();
    else if (followingRoot_ && changedObject == root_ && !root_->isDragUnderWay())
        synchronize();
}

// Returns the index for a marked track, or -1 to leave it without one. Automation tracks get -1
// because they show their owner's colour.
int32_t MTrackEventColorController::computeAutoColor() const
{
    // Tracks activated together with their root keep the colours they came with.
    if (!root_ || root_->isActivating() || parent_ || !event_)
        return -1;
    const int32_t count = colorSet_->count();
    auto previousIndex = [&]() {
        MTrackEvent* previous = previousTrack(event_);
        if (!previous)
            return -1;
        // Asking for the controller may create it, which settles that track's own mark first.
        // Several marked tracks in a row are therefore coloured from front to back, whichever is
        // asked first: after index 4, the plus-one mode gives 5, 6, 7.
        MTrackEventColorController* controller = previous->getColorController();
        const int32_t index = controller->getColorIndex();
        return index < 0 && controller->getParent() ? controller->getParent()->getColorIndex() : index;
    };
    switch (gAutoTrackColorMode) {
    case kPreviousTrackColor: {
        const int32_t index = previousIndex();
        return index >= 0 ? index : kFallbackIndex;
    }
    case kPreviousTrackColorPlusOne: {
        const int32_t index = previousIndex();
        // With 16 colours, index 15 wraps to 0 and index 20 gives 20 % 16 + 1 = 5. Taking the
        // remainder before adding one keeps the sum from overflowing.
        if (index < 0)
            return kFallbackIndex;
        // An index past the set's end (a file's, of a larger set) counts on within the set, even
        // the largest one a file can hold.
        return count > 0 ? (index % count + 1) % count : -1;
    }
    case kRandomTrackColor: {
        // A set of one colour has nothing else to offer: that colour then.
        if (count <= 0)
            return -1;
        const int32_t previous = previousIndex();
        if (count == 1)
            return 0;
        static std::minstd_rand generator(std::random_device{}());
        // Draws from one number fewer than there are colours, then moves results at or above the
        // previous index up by one, so neighbours differ. With 5 colours and previous index 2, the
        // draws 0, 1, 2, 3 become 0, 1, 3, 4.
        std::uniform_int_distribution<int32_t> draw(0, count - 2);
        const int32_t index = draw(generator);
        return previous >= 0 && previous < count && index >= previous ? index + 1 : index;
    }
    default:
        // The last applied colour belongs to the project window, which keeps none yet.
        return -1;
    }
}

void MTrackEventColorController::applyAutoColor()
{
    int64_t mark = 0;
    if (!event_ || !event_->getIntAttribute(kIdAutoColor, mark) || mark == 0)
        return;
    // The mark goes even when no index is found, so a track is given an automatic colour at most
    // once for each mark.
    event_->removeAttribute(kIdAutoColor);
    const int32_t index = computeAutoColor();
    if (index >= 0)
        event_->setColorIndex(index);
    if (colorValue_)
        synchronize();
}

// Only marks the tracks; the colour is chosen later, when the previous track can be looked up in
// the list. Tracks that already have an index keep it, and the default colour mode marks nothing.
void MTrackEventColorController::markInsertedTracksForAutoColor(MMacroCommand* macro)
{
    if (!macro || gAutoTrackColorMode == kDefaultEventColor)
        return;
    for (int32_t i = 0; i < macro->countCommands(); ++i) {
        MCommand* command = macro->getCommand(i);
        if (!command || !command->isA("MInsertTrackCommand"))
            continue;
        MEvent* track = static_cast<MInsertTrackCommand*>(command)->getTrack();
        if (track && !track->hasColorIndex())
            track->setIntAttribute(kIdAutoColor, 1, 3);
    }
}

int32_t MTrackEventColorController::getAutoColorMode() { return gAutoTrackColorMode; }

// The number is not checked. One that matches no case in computeAutoColor leaves new tracks
// without an index, as the default mode does.
void MTrackEventColorController::setAutoColorMode(int32_t mode) { gAutoTrackColorMode = mode; }

bool MTrackEventColorController::addAutoColorPreference(GPreferenceManager& manager)
{
    auto* modes = new UStringListValue();
    for (const char16_t* text : kModeTexts)
        modes->add(UTranslator::translateText(text));
    auto* preference = new GPreferenceValue(GPreferenceValue::kOptionMenu, UTranslator::translateText(u"Auto Track Color Mode"),
                                            &autoColorPreferenceChanged, kAutoColorTag, modes);
    preference->bind("Track", "Auto Color Mode");
    const char16_t* page[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"Project & Mixer"), nullptr};
    return manager.addPreference(preference, page, "Color", false);
}

} // namespace vorn

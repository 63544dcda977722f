// ASpeakerArrSoloController: the values, the arrangement following, the group buttons and the
// modifier clicks of the speaker-solo panel.
#include "audio/speakers/aspeakerarrsolocontroller.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <cstring>
#include <string>

namespace vorn {

namespace {

// Runs the solo buttons of a surround panel as a set of 0/1 values that report back to the
// controller. A changed value arrives in onChanged, goes to valueChanged and from there to the
// cancel, group or single-speaker handling, which sets further values; updateSoloState then
// rebuilds soloMask_ and the group buttons from the speaker values. A change of the followed
// arrangement cancels the solos and enables the buttons anew. The values must exist before an
// arrangement is set, because following one edits them at once.
struct NamedTag
{
    int32_t tag;
    const char* name;
};

// The tag picks the branch in valueChanged and, from 0 up, is the speaker type. The part of a name
// before its last colon is the group for shift clicks, so renaming an entry can change which
// buttons follow each other.
constexpr NamedTag kValues[] = {
    {ASpeakerArrSoloController::kCancel, "solo:cancel"},
    {ASpeakerArrSoloController::kFront, "solo:front"},
    {ASpeakerArrSoloController::kRear, "solo:rear"},
    {ASpeakerArrSoloController::kLeftRight, "solo:LR"},
    {0, "speaker:mono"},
    {1, "speaker:front:left"},
    {2, "speaker:front:right"},
    {3, "speaker:front:center"},
    {4, "speaker:subbass"},
    {5, "speaker:rear:left"},
    {6, "speaker:rear:right"},
    {7, "speaker:front:midleft"},
    {8, "speaker:front:midright"},
    {9, "speaker:rear:center"},
    {10, "speaker:side:left"},
    {11, "speaker:side:right"},
    {12, "speaker:top:middle"},
    {13, "speaker:top:front:left"},
    {14, "speaker:top:front:center"},
    {15, "speaker:top:front:right"},
    {16, "speaker:top:rear:left"},
    {17, "speaker:top:rear:center"},
    {18, "speaker:top:rear:right"},
    {19, "speaker:subbass2"},
};

// Speaker types run to 27 but the table has values only up to tag 19, so a lookup within this
// limit can still return null.
constexpr int32_t kHighestSpeakerTag = 27;

uint32_t modifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

void clearModifiers()
{
    if (UController* controller = UController::instance())
        controller->setModifiers(0);
}

} // namespace

ASpeakerArrSoloController::ASpeakerArrSoloController(ASpeakerArrangement* arrangement) : values_(new UValueContainer)
{
    createValues();
    if (arrangement)
        setArrangement(arrangement);
}

ASpeakerArrSoloController::ASpeakerArrSoloController(const ASpeakerArrSoloController& other)
    : FController(other), values_(new UValueContainer)
{
    createValues();
    if (other.arrangement_)
        setArrangement(other.arrangement_);
    // Must come after setArrangement, which cancels the solos and sets the enabled states; copied
    // earlier, the other controller's states and mask would be lost.
    for (const NamedTag& v : kValues) {
        UValue* mine = findValue(v.tag);
        UValue* theirs = other.findValue(v.tag);
        mine->setInt(theirs->getInt());
        mine->enable(theirs->isEnabled());
    }
    soloMask_ = other.soloMask_;
}

ASpeakerArrSoloController::~ASpeakerArrSoloController()
{
    // Stops listening before giving up the reference. With arrangement_ null, the cancel that
    // follows visits no speakers; it still needs values_, which is therefore released last.
    if (arrangement_) {
        FObject::removeDependent(arrangement_, this);
        arrangement_->release();
        arrangement_ = nullptr;
    }
    pressCancel();
    values_->release();
}

void ASpeakerArrSoloController::createValues()
{
    for (const NamedTag& v : kValues)
        values_->newIntValue(0, 1, this, v.tag, v.name);
}

UValue* ASpeakerArrSoloController::findValue(int32_t tag) const
{
    return values_->findValue(tag);
}

UValue* ASpeakerArrSoloController::getValue(const char* name)
{
    return values_->getValueByName(name);
}

const char* ASpeakerArrSoloController::nameOf(const UValue* value) const
{
    const int32_t index = values_->indexOfValue(value);
    return index >= 0 ? values_->getNameAt(index) : "";
}

bool ASpeakerArrSoloController::testCondition(const char* name)
{
    if (!arrangement_ || !name)
        return false;
    const ASpeakerArrangement& a = *arrangement_;
    struct Condition { const char* name; bool holds; };
    // hasSpeaker compares position numbers, so a generic speaker -3 satisfies hasFrontCenter and
    // Mono counts as speaker 1. A name outside this table answers false.
    const Condition conditions[] = {
        {"hasOnlyOneChannel", a.countSpeakers() == 1},
        {"hasFrontLeftRight", a.hasSpeaker(1) && a.hasSpeaker(2)},
        {"hasFrontMidLeftRight", a.hasSpeaker(7)},
        {"hasFrontCenter", a.hasSpeaker(3)},
        {"hasSideLeftRight", a.hasSpeaker(10)},
        {"hasRearLeftRight", a.hasSpeaker(5)},
        {"hasRearCenter", a.hasSpeaker(9)},
        {"hasLowFreqEffects", a.hasSpeaker(4)},
    };
    for (const Condition& c : conditions)
        if (std::strcmp(c.name, name) == 0)
            return c.holds;
    return false;
}

void ASpeakerArrSoloController::setArrangement(ASpeakerArrangement* arrangement)
{
    if (arrangement == arrangement_)
        return;
    if (arrangement_) {
        FObject::removeDependent(arrangement_, this);
        arrangement_->release();
    }
    arrangement_ = arrangement;
    if (arrangement_) {
        arrangement_->addRef();
        FObject::addDependent(arrangement_, this);
    }
    arrangementChanged();
    pressCancel();
}

void ASpeakerArrSoloController::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == arrangement_) {
        if (message == kMsgChanged)
            arrangementChanged();
        return;
    }
    if (changedObject && changedObject->isTypeOf("UValue")) {
        auto* value = static_cast<UValue*>(changedObject);
        if (values_->indexOfValue(value) >= 0)
            valueChanged(value);
    }
}

// The edit to 1 comes back through onChanged to the kCancel branch, which does the clearing and
// sets the button to 0 again.
void ASpeakerArrSoloController::pressCancel()
{
    findValue(kCancel)->editInt(1);
}

void ASpeakerArrSoloController::arrangementChanged()
{
    bool hasRear = false;
    const int32_t count = arrangement_ ? arrangement_->countSpeakers() : 0;
    for (int32_t i = 0; i < count; ++i)
        hasRear = hasRear || arrangement_->getSpeaker(i)->isRear();
    findValue(kRear)->enable(hasRear);
    findValue(kFront)->enable(count > 2);
    findValue(kLeftRight)->enable(arrangement_ && (arrangement_->hasSpeaker(3) || arrangement_->hasSpeaker(7)));
    // Clears soloMask_ before the loop: updateSoloState rewrites only the bits of speakers in the
    // current arrangement, so the bit of a speaker that has gone would otherwise stay set.
    pressCancel();
    for (int32_t tag = 0; tag <= kHighestSpeakerTag; ++tag) {
        UValue* value = findValue(tag);
        if (!value)
            break;
        const bool present = arrangement_ && arrangement_->hasSpeaker(tag);
        if (!present)
            value->editInt(0);
        value->enable(present);
    }
}

template <class Chooser>
void ASpeakerArrSoloController::editSpeakers(Chooser chosen)
{
    for (int32_t i = 0; arrangement_ && i < arrangement_->countSpeakers(); ++i) {
        const ASpeakerProperty* speaker = arrangement_->getSpeaker(i);
        // Group tags are negative like generic speaker types, so a type below 0 must not be looked
        // up: -1998 would find kRear.
        if (UValue* value = speaker->getType() >= 0 ? findValue(speaker->getType()) : nullptr)
            value->editInt(chosen(*speaker) ? 1 : 0);
    }
}

void ASpeakerArrSoloController::valueChanged(UValue* value)
{
    const int32_t tag = value->getTag();
    switch (tag) {
    case kCancel:
        editSpeakers([](const ASpeakerProperty&) { return false; });
        soloMask_ = 0;
        value->setInt(0);
        return;
    case kLeftRight:
        if (!arrangement_)
            return;
        // Mask 6 is bits 1 and 2, left and right alone. Pressing the button in that state, or
        // switching it off, cancels instead of soloing the pair.
        if (value->getInt() == 0 || soloMask_ == 6) {
            pressCancel();
            return;
        }
        editSpeakers([](const ASpeakerProperty& s) { return s.getType() == 1 || s.getType() == 2; });
        return;
    case kFront:
    case kRear:
        soloGroup(value, tag == kFront);
        return;
    default:
        if (tag >= 0 && tag <= kHighestSpeakerTag)
            clickSpeaker(value);
        return;
    }
}

// Solos exactly the front or the rear speakers, or cancels when the button goes off or that same
// group is already soloed. With rear speakers 5 and 6, groupMask is 32 + 64 = 96.
void ASpeakerArrSoloController::soloGroup(UValue* value, bool front)
{
    if (!arrangement_)
        return;
    auto inGroup = [front](const ASpeakerProperty& s) { return front ? s.isFront() : s.isRear(); };
    int32_t groupMask = 0;
    for (int32_t i = 0; i < arrangement_->countSpeakers(); ++i) {
        const ASpeakerProperty* s = arrangement_->getSpeaker(i);
        if (inGroup(*s) && s->getType() >= 0)
            groupMask |= int32_t(1u << (s->getType() % 32));
    }
    // Keeps existing solos when the layout has no rear speaker with a type from 0 up; going on
    // would clear them.
    if (!front && groupMask == 0) {
        value->setInt(0);
        return;
    }
    if (value->getInt() == 0 || groupMask == soloMask_) {
        pressCancel();
        return;
    }
    editSpeakers(inGroup);
}

// The clicked value already holds its new state here. Ctrl gives the other speakers the opposite
// state. Shift, which needs more than two speakers, gives the clicked one's group the same state
// and leaves the rest alone, unless ctrl is held too and inverts it.
void ASpeakerArrSoloController::clickSpeaker(UValue* clicked)
{
    const uint32_t held = modifiers();
    const bool ctrl = (held & UModifier::kCtrl) != 0;
    const bool shift = (held & UModifier::kShift) != 0 && arrangement_ && arrangement_->countSpeakers() > 2;
    if (arrangement_ && (ctrl || shift)) {
        clearModifiers();
        const int32_t state = clicked->getInt();
        std::string group = nameOf(clicked);
        // "speaker:front:left" gives "speaker:front", which "speaker:front:midleft" contains but
        // "speaker:top:front:left" does not. "speaker:subbass" gives "speaker", which is part of
        // every speaker name.
        group = group.substr(0, group.rfind(':') == std::string::npos ? group.size() : group.rfind(':'));
        for (int32_t i = 0; i < arrangement_->countSpeakers(); ++i) {
            const int32_t type = arrangement_->getSpeaker(i)->getType();
            UValue* other = type >= 0 ? findValue(type) : nullptr;
            if (!other || other == clicked)
                continue;
            if (shift) {
                if (std::string(nameOf(other)).find(group) != std::string::npos)
                    other->setInt(state);
                else if (ctrl)
                    other->setInt(state ? 0 : 1);
            } else {
                other->setInt(state ? 0 : 1);
            }
        }
    }
    updateSoloState();
}

bool ASpeakerArrSoloController::updateSoloState()
{
    int32_t front = 0, rear = 0;
    for (int32_t i = 0; arrangement_ && i < arrangement_->countSpeakers(); ++i) {
        const ASpeakerProperty* s = arrangement_->getSpeaker(i);
        const int32_t type = s->getType();
        UValue* value = type >= 0 ? findValue(type) : nullptr;
        if (!value)
            continue;
        const int32_t bit = int32_t(1u << (type % 32));
        // Speakers without a value were skipped above, so generic ones never enter the mask. Type
        // 4 owns the bit of value 16: on adds it, off removes it.
        soloMask_ = value->getInt() ? (soloMask_ | bit) : (soloMask_ & ~bit);
        if (s->isFront())
            front |= bit;
        if (s->isRear())
            rear |= bit;
    }
    // A group button lights when something is soloed and all of it belongs to the group; the group
    // need not be complete. Speaker 1 alone gives mask 2, which lights kFront but not kLeftRight.
    const int32_t frontBits = soloMask_ & front, rearBits = soloMask_ & rear;
    findValue(kCancel)->setInt(soloMask_ != 0 ? 1 : 0);
    findValue(kLeftRight)->setInt(soloMask_ == 6 ? 1 : 0);
    findValue(kFront)->setInt(frontBits != 0 && frontBits == soloMask_ ? 1 : 0);
    findValue(kRear)->setInt(rearBits != 0 && rearBits == soloMask_ ? 1 : 0);
    return soloMask_ != 0;
}

} // namespace vorn

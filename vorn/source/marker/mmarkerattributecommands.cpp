// The marker attribute commands: their steps, undo records and class records.
#include "marker/mmarkerattributecommands.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/cmcontainer.h"
#include "engine/mdatanode.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace vorn {

namespace {

// Changes marker attributes in steps that can be undone. The constructors turn an attribute ID
// into a name and type through describe, and every later step looks the attribute up again by
// these two, so a command still works after the attribute was removed and added again under
// another ID. The remove command gathers the markers' values while the settings remove the
// attribute and writes them back on undo. The value command notes the marker's old value when it
// is made, and its undo runs doAction with a flag set. Steps answer false when the settings or the
// attribute cannot be found.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new (std::nothrow) Command());
}

// Tells the marker's node that the marker changed.
void announceChange(MMarkerEvent* marker)
{
    // A marker that sits in no node has nobody to tell, so its change stays silent.
    MDataNode* node = marker->getParentNode();
    if (!node)
        return;
    node->childChanged(marker, true);
    node->changed(kMsgChanged);
}

// The shortest decimal form that reads back as the same number.
String numberText(double value)
{
    // Tries one more significant digit per round: 0.25 first gives "0.2", which reads back as
    // another number, then "0.25", which ends the loop. 17 digits are enough for every finite
    // double, and with sign, point and exponent they fit the 32 bytes. A NaN equals nothing and
    // simply runs through all rounds.
    char buffer[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return String(buffer);
}

} // namespace

MetaClass MAddUserAttributeCommand::metaClass("MAddUserAttributeCommand", &createEmpty<MAddUserAttributeCommand>,
                                              nullptr, &MCommand::metaClass);
MetaClass MRemoveUserAttributeCommand::metaClass("MRemoveUserAttributeCommand",
                                                 &createEmpty<MRemoveUserAttributeCommand>, nullptr,
                                                 &MCommand::metaClass);
MetaClass MChangeUserAttributeNameCommand::metaClass("MChangeUserAttributeNameCommand",
                                                     &createEmpty<MChangeUserAttributeNameCommand>, nullptr,
                                                     &MCommand::metaClass);
MetaClass MChangeUserAttributeTypeCommand::metaClass("MChangeUserAttributeTypeCommand",
                                                     &createEmpty<MChangeUserAttributeTypeCommand>, nullptr,
                                                     &MCommand::metaClass);
MetaClass MChangeAttributeCommand::metaClass("MChangeAttributeCommand", &createEmpty<MChangeAttributeCommand>,
                                             nullptr, &MCommand::metaClass);

void MUserAttributeCommand::describe(const char* id, String& name, int32_t& type) const
{
    // Set before the test for settings, so that the caller has a defined type on every path. The
    // name is written only when one is found and otherwise keeps what the caller put there.
    type = PMarkerAttributeDef::kInvalid;
    if (!settings_)
        return;
    if (const String* found = settings_->getAttributeNameByID(id))
        name = *found;
    type = settings_->getAttributeTypeByID(id);
}

const char* MUserAttributeCommand::findUser(const String& name, int32_t type) const
{
    return settings_ ? settings_->findAttributeID(name.text16(), type, true) : nullptr;
}

bool MAddUserAttributeCommand::doAction()
{
    if (!settings_)
        return false;
    // Makes a repeated run succeed without creating a second attribute of the same name and type.
    if (findUser(name_, type_))
        return true;
    // The new ID is not kept; the undo finds the attribute by name and type.
    return settings_->addUserAttribute(name_, type_) != nullptr;
}

bool MAddUserAttributeCommand::undoAction()
{
    if (!settings_)
        return false;
    return settings_->removeUserAttribute(settings_->findAttributeID(name_.text16(), type_), nullptr);
}

MRemoveUserAttributeCommand::MRemoveUserAttributeCommand(const char* id, PMarkerAttributeSettings* settings)
    : MUserAttributeCommand(settings)
{
    // Must happen while the attribute still exists, as its ID leads nowhere once doAction has
    // removed it.
    describe(id, name_, type_);
}

bool MRemoveUserAttributeCommand::doAction()
{
    if (!settings_)
        return false;
    // Without this a redo would add the values again to those recorded by the first run.
    saved_.clear();
    // Passing the command itself is what makes the settings call recordValue; the undo of the add
    // command passes null and records nothing.
    return settings_->removeUserAttribute(settings_->findAttributeID(name_.text16(), type_), this);
}

bool MRemoveUserAttributeCommand::undoAction()
{
    if (!settings_)
        return false;
    const char* id = findUser(name_, type_);
    if (!id)
        id = settings_->addUserAttribute(name_, type_);
    if (!id)
        return false;
    // The values go under the ID found or created just now, which can differ from the one they
    // were recorded under.
    for (const auto& [marker, value] : saved_) {
        marker->setUserValue(id, value);
        announceChange(marker.get());
    }
    return true;
}

void MRemoveUserAttributeCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    // The list is filled by doAction, so nothing is collected before the first run.
    for (const auto& entry : saved_) {
        MMarkerEvent* marker = entry.first.get();
        if (objects)
            objects->add(marker);
        MDataNode* node = marker->getParentNode();
        if (nodes && node && !nodes->containsObject(node))
            nodes->add(node);
    }
}

void MRemoveUserAttributeCommand::recordValue(MMarkerEvent* marker, const String& value)
{
    // Null markers are dropped here, which lets the loops over saved_ use each marker without a
    // test.
    if (marker)
        saved_.emplace_back(IPtr<MMarkerEvent>(marker), value);
}

MChangeUserAttributeNameCommand::MChangeUserAttributeNameCommand(const char* id, const ConstString& newName,
                                                                 PMarkerAttributeSettings* settings)
    : MUserAttributeCommand(settings), newName_(newName)
{
    describe(id, oldName_, type_);
}

// Serves both directions with the names swapped. After "Mood" became "Tone", the undo has to
// search for "Tone".
bool MChangeUserAttributeNameCommand::rename(const String& from, const String& to)
{
    if (!settings_)
        return false;
    const char* id = findUser(from, type_);
    return id && settings_->setUserAttributeName(id, to.text16());
}

bool MChangeUserAttributeNameCommand::doAction() { return rename(oldName_, newName_); }

bool MChangeUserAttributeNameCommand::undoAction() { return rename(newName_, oldName_); }

MChangeUserAttributeTypeCommand::MChangeUserAttributeTypeCommand(const char* id, int32_t newType,
                                                                 PMarkerAttributeSettings* settings)
    : MUserAttributeCommand(settings), newType_(newType)
{
    describe(id, name_, oldType_);
}

bool MChangeUserAttributeTypeCommand::retype(int32_t from, int32_t to)
{
    if (!settings_)
        return false;
    // The type is part of the search key, so the undo searches with the new type and sets the old
    // one.
    const char* id = findUser(name_, from);
    return id && settings_->setUserAttributeType(id, to);
}

bool MChangeUserAttributeTypeCommand::doAction() { return retype(oldType_, newType_); }

bool MChangeUserAttributeTypeCommand::undoAction() { return retype(newType_, oldType_); }

MChangeAttributeCommand::MChangeAttributeCommand() : MUserAttributeCommand(nullptr) {}

MChangeAttributeCommand::MChangeAttributeCommand(MMarkerEvent* marker, const char* id, const FVariant& value,
                                                 PMarkerAttributeSettings* settings)
    : MUserAttributeCommand(settings), marker_(marker)
{
    describe(id, name_, type_);
    // The owner bit is masked out, so an empty variant counts as empty with or without it.
    empty_ = (value.getType() & ~FVariant::kOwner) == FVariant::kEmpty;
    if (value.getString16())
        text_ = value.getString16();
    else if (value.getString8())
        text_.assignUtf8(value.getString8());
    // All forms are read whatever the attribute's type; getValueText later picks the one that
    // fits.
    number_ = value.getFloat();
    yes_ = value.getInt() != 0;
    // Read once here rather than in doAction, so that a redo cannot replace the old value with a
    // later one.
    wasAbsent_ = !marker_ || !marker_->getUserValue(id, oldText_);
}

String MChangeAttributeCommand::getValueText() const
{
    switch (type_) {
    case PMarkerAttributeDef::kText:
        return text_;
    case PMarkerAttributeDef::kNumber:
        return numberText(number_);
    case PMarkerAttributeDef::kYesNo:
        return String(yes_ ? "1" : "0");
    default:
        return String();
    }
}

bool MChangeAttributeCommand::doAction()
{
    const bool back = undoing_;
    // Cleared before any early return; otherwise a failed undo would turn the next doAction into
    // an undo.
    undoing_ = false;
    if (!marker_ || !settings_ || type_ < PMarkerAttributeDef::kText || type_ > PMarkerAttributeDef::kYesNo)
        return false;
    const char* id = settings_->findAttributeID(name_.text16(), type_);
    if (!id)
        return false;
    // Going forward an empty value means removal; going back, the lack of an old value does. The
    // result of the removal is not tested, so removing a value that is not there counts as done.
    const bool remove = back ? wasAbsent_ : empty_;
    if (remove)
        marker_->removeUserValue(id);
    else if (!marker_->setUserValue(id, back ? oldText_ : getValueText()))
        return false;
    announceChange(marker_.get());
    return true;
}

bool MChangeAttributeCommand::undoAction()
{
    undoing_ = true;
    return doAction();
}

void MChangeAttributeCommand::collectObjects(CmContainer*, CmContainer* objects) const
{
    if (objects && marker_)
        objects->add(marker_.get());
}

} // namespace vorn

// The undoable changes of marker attributes: adding, removing, renaming and retyping a user
// attribute of a project's settings, and setting one attribute value of one marker.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "engine/mcommand.h"
#include "marker/mmarkerevent.h"
#include "marker/pmarkerattributesettings.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

class FVariant;

// Holds a reference to the settings it changes; without settings every step fails. Not a class
// of its own for class-name tests: each command answers its own name and those of MCommand.
class MUserAttributeCommand : public MCommand
{
public:
    PMarkerAttributeSettings* getSettings() const { return settings_.get(); }
    void collectObjects(CmContainer*, CmContainer*) const override {}

protected:
    explicit MUserAttributeCommand(PMarkerAttributeSettings* settings) : settings_(settings) {}
    ~MUserAttributeCommand() override = default;

    // The name and type of the attribute with the ID; an empty name and -1 without settings.
    void describe(const char* id, String& name, int32_t& type) const;
    // The ID of the user attribute of that name and type; null when none.
    const char* findUser(const String& name, int32_t type) const;

    IPtr<PMarkerAttributeSettings> settings_;
};

class MAddUserAttributeCommand : public MUserAttributeCommand
{
public:
    VORN_DECLARE_CMCLASS(MAddUserAttributeCommand, MCommand)

    MAddUserAttributeCommand(const ConstString& name = String(), int32_t type = PMarkerAttributeDef::kInvalid,
                             PMarkerAttributeSettings* settings = nullptr)
        : MUserAttributeCommand(settings), name_(name), type_(type)
    {
    }
    CmObject* clone() const override { return new MAddUserAttributeCommand(*this); }

    // An existing user attribute of the name and type counts as added.
    bool doAction() override;
    // Removes the attribute of the name and type, whichever made it.
    bool undoAction() override;

protected:
    ~MAddUserAttributeCommand() override = default;

private:
    String name_;
    int32_t type_;
};

class MRemoveUserAttributeCommand : public MUserAttributeCommand
{
public:
    VORN_DECLARE_CMCLASS(MRemoveUserAttributeCommand, MCommand)

    // Takes the attribute's name and type from the settings.
    explicit MRemoveUserAttributeCommand(const char* id = nullptr, PMarkerAttributeSettings* settings = nullptr);
    CmObject* clone() const override { return new MRemoveUserAttributeCommand(*this); }

    // Removes the attribute; the settings hand every marker's value to recordValue first.
    bool doAction() override;
    // Adds the attribute again when it is missing (with a new ID) and gives every recorded
    // marker its value back under that ID; false when it cannot be added.
    bool undoAction() override;
    // The recorded markers as objects and their nodes, each once, as nodes.
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    // Keeps the marker (with a reference) and its value for the undo.
    void recordValue(MMarkerEvent* marker, const String& value);

protected:
    ~MRemoveUserAttributeCommand() override = default;

private:
    String name_;
    int32_t type_ = PMarkerAttributeDef::kInvalid;
    std::vector<std::pair<IPtr<MMarkerEvent>, String>> saved_;
};

class MChangeUserAttributeNameCommand : public MUserAttributeCommand
{
public:
    VORN_DECLARE_CMCLASS(MChangeUserAttributeNameCommand, MCommand)

    // Takes the old name and the type from the settings.
    MChangeUserAttributeNameCommand(const char* id = nullptr, const ConstString& newName = String(),
                                    PMarkerAttributeSettings* settings = nullptr);
    CmObject* clone() const override { return new MChangeUserAttributeNameCommand(*this); }

    // Each fails when the attribute is not found by the name it should have then.
    bool doAction() override;
    bool undoAction() override;

protected:
    ~MChangeUserAttributeNameCommand() override = default;

private:
    // Gives the user attribute named from the name to.
    bool rename(const String& from, const String& to);

    String newName_;
    String oldName_;
    int32_t type_ = PMarkerAttributeDef::kInvalid;
};

class MChangeUserAttributeTypeCommand : public MUserAttributeCommand
{
public:
    VORN_DECLARE_CMCLASS(MChangeUserAttributeTypeCommand, MCommand)

    // Takes the name and the old type from the settings.
    MChangeUserAttributeTypeCommand(const char* id = nullptr, int32_t newType = PMarkerAttributeDef::kInvalid,
                                    PMarkerAttributeSettings* settings = nullptr);
    CmObject* clone() const override { return new MChangeUserAttributeTypeCommand(*this); }

    // Each fails when the attribute is not found by the type it should have then.
    bool doAction() override;
    bool undoAction() override;

protected:
    ~MChangeUserAttributeTypeCommand() override = default;

private:
    bool retype(int32_t from, int32_t to);

    String name_;
    int32_t oldType_ = PMarkerAttributeDef::kInvalid;
    int32_t newType_;
};

// Sets one marker's value of one attribute; an empty value removes it. Undo brings back the
// value the marker had when the command was made, or its lack of one.
class MChangeAttributeCommand : public MUserAttributeCommand
{
public:
    VORN_DECLARE_CMCLASS(MChangeAttributeCommand, MCommand)

    MChangeAttributeCommand();
    // Takes the attribute's name and type from the settings and the value by that type: a text
    // for Text, a floating-point number for Number (else 0), a nonzero integer for Yes/No.
    MChangeAttributeCommand(MMarkerEvent* marker, const char* id, const FVariant& value,
                            PMarkerAttributeSettings* settings);
    CmObject* clone() const override { return new MChangeAttributeCommand(*this); }

    // Fails without marker or settings, for an attribute of no known type, or when the
    // attribute is no longer found by its name and type.
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MMarkerEvent* getMarker() const { return marker_.get(); }
    // The value as the marker keeps it: the text, the number in its shortest exact decimal
    // form, "1" or "0".
    String getValueText() const;

protected:
    ~MChangeAttributeCommand() override = default;

private:
    IPtr<MMarkerEvent> marker_;
    String name_;
    int32_t type_ = PMarkerAttributeDef::kInvalid;
    bool empty_ = true;
    bool wasAbsent_ = true;
    bool undoing_ = false;
    String text_;
    double number_ = 0.0;
    bool yes_ = false;
    // The value the marker had when the command was made.
    String oldText_;
};

} // namespace vorn

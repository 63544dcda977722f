// PProjectEdit, the edit object behind IProjectEdit2 that turns component requests into edit
// commands; PProjectEditInfo, the answers about edit settings; VudCommand, a component's own
// operation as a command of the project's history.
#pragma once

#include "engine/iprojectedit.h"
#include "engine/mcommand.h"

namespace vorn {

class MMacroCommand;

// Made per use (by a component through its class identifier, or by the root for each edit hook
// it asks). GUI thread only.
class PProjectEdit : public CmObject, public IProjectEdit2
{
public:
    VORN_DECLARE_CMCLASS(PProjectEdit, CmObject)

    enum Mode : int32_t
    {
        kCollect = 0,
        kPerformAndRecord = 1,
        kPerformWithoutUndo = 2,
    };

    PProjectEdit() = default;
    PProjectEdit(const PProjectEdit&) = delete;
    PProjectEdit& operator=(const PProjectEdit&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // By the mode: appended to the pending macro (made not yet done); executed, then appended
    // (a macro made here starts done) unless it failed or, other than a macro, changed nothing;
    // or executed and released. A failure shows in the command's own state. Takes over the
    // caller's reference.
    void performCommand(MCommand* command);
    // The pending macro (no reference added); with create one is made when none is pending.
    MMacroCommand* getMacroCommand(bool create);
    int32_t getMode() const { return mode_; }
    // The edit behind the parameter when it wants commands; null without edit, for another
    // object and for an edit that applies changes directly.
    static PProjectEdit* commandingEdit(FUnknown* edit);
    // The mode the pending macro was started in.
    int32_t getMacroMode() const { return macroMode_; }

    tresult setMode(int32_t mode) override;
    tresult commit(FUnknown* root, const char16_t* title) override;
    tresult insertEvent(FUnknown* context, FUnknown* event) override;
    tresult removeEvent(FUnknown* context, FUnknown* event) override;
    tresult moveEvent(FUnknown* from, FUnknown* to, FUnknown* event) override;
    tresult moveTrack(FUnknown* context, FUnknown* track, int32_t index) override;
    // The range of every track as a transfer matrix (kEditFailed for a project without
    // tracks), and its paste at a position as one macro, the interface's flags translated to the
    // root's paste flags. These and the time edits answer kEditInvalidArgument, nothing
    // changed, for a time, length or end that is no finite number.
    tresult createTransferMatrix(FUnknown* root, double start, double end, FUnknown** matrix) override;
    tresult applyTransferMatrix(FUnknown* root, FUnknown* matrix, double position, int32_t flags) override;
    tresult insertTime(FUnknown* root, double position, double length) override;
    tresult deleteTime(FUnknown* root, double start, double end, bool closeGap) override;
    tresult performExternalCommand(IExternalEditCommand* command) override;

    // The class identifiers under which the class registry makes an edit object, and the one
    // of the settings object.
    static const FUID& editClassId();
    static const FUID& edit2ClassId();
    static const FUID& infoClassId();

protected:
    // Releases a macro that was never committed.
    ~PProjectEdit() override;

private:
    int32_t mode_ = kCollect;
    int32_t macroMode_ = kCollect;
    MMacroCommand* macro_ = nullptr;
};

class PProjectEditInfo : public CmObject, public IProjectEditInfo
{
public:
    VORN_DECLARE_CMCLASS(PProjectEditInfo, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult getInfo(const char* key, FVariant* value) override;

protected:
    ~PProjectEditInfo() override = default;
};

// Holds a reference to the external command; has no class record.
class VudCommand : public MCommand
{
public:
    VORN_DECLARE_TYPE(VudCommand, MCommand)

    explicit VudCommand(IExternalEditCommand* command);
    VudCommand(const VudCommand& other);
    VudCommand& operator=(const VudCommand&) = delete;

    CmObject* clone() const override { return new VudCommand(*this); }
    // False without an external command; true only when the command's do answers 0.
    bool doAction() override;
    // False without an external command, else true whatever the command answers.
    bool undoAction() override;
    bool redoAction() override;
    // The events among the objects the external command lists go into objects.
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~VudCommand() override;

private:
    IExternalEditCommand* command_;
};

} // namespace vorn

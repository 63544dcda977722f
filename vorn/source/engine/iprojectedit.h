// IProjectEdit2, IProjectEditInfo, IProjectEditHook and IExternalEditCommand: the faces through
// which components that do not link against the project model change a project undoably.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class CmContainer;

// The results of these interfaces.
constexpr tresult kEditOk = 0;
constexpr tresult kEditInvalidArgument = tresult(0x80070057);
constexpr tresult kEditNotImplemented = tresult(0x80004001);
constexpr tresult kEditFailed = tresult(0x80004005);

// The program's object behind an interface parameter when it is of the class (or derived);
// null otherwise.
template <class T>
T* programObject(FUnknown* unknown, const char* className)
{
    CmObject* object = unknown ? toCmObject(unknown) : nullptr;
    return object && object->isTypeOf(className, true) ? static_cast<T*>(object) : nullptr;
}

// A component's own undoable operation, put into the project's history by
// IProjectEdit2::performExternalCommand. Defined by the component side; reference counted.
class IExternalEditCommand : public FUnknown
{
public:
    // 0 for success.
    virtual int32_t doCommand() = 0;
    virtual int32_t undoCommand() = 0;
    virtual int32_t redoCommand() = 0;
    // Adds the project objects the command touches to the list, which holds references.
    virtual void listObjects(CmContainer& list) = 0;
};

// Object parameters are the program's objects behind FUnknown pointers: roots ("MRoot"),
// contexts ("MEditContext"), events ("MEvent", "MTrackEvent"), transfer matrices. A parameter of
// the wrong kind answers kEditInvalidArgument and changes nothing. GUI thread only.
class IProjectEdit : public FUnknown
{
public:
    static const FUID& iid();

    // 0 collect, 1 perform at once and record, 2 perform at once without undo.
    virtual tresult setMode(int32_t mode) = 0;
    virtual tresult commit(FUnknown* root, const char16_t* title) = 0;
    virtual tresult insertEvent(FUnknown* context, FUnknown* event) = 0;
    virtual tresult removeEvent(FUnknown* context, FUnknown* event) = 0;
    virtual tresult moveEvent(FUnknown* from, FUnknown* to, FUnknown* event) = 0;
    virtual tresult moveTrack(FUnknown* context, FUnknown* track, int32_t index) = 0;
    // The out matrix carries one reference for the caller.
    virtual tresult createTransferMatrix(FUnknown* root, double start, double end, FUnknown** matrix) = 0;
    virtual tresult applyTransferMatrix(FUnknown* root, FUnknown* matrix, double position, int32_t flags) = 0;
    virtual tresult insertTime(FUnknown* root, double position, double length) = 0;
    virtual tresult deleteTime(FUnknown* root, double start, double end, bool closeGap) = 0;
};

class IProjectEdit2 : public IProjectEdit
{
public:
    static const FUID& iid();

    // The edit takes its own reference to the command.
    virtual tresult performExternalCommand(IExternalEditCommand* command) = 0;
};

// Edit settings that components ask about.
class IProjectEditInfo : public FUnknown
{
public:
    static const FUID& iid();

    // "automation-follows-events": an integer 0 or 1. Other keys answer kEditInvalidArgument and
    // leave value untouched.
    virtual tresult getInfo(const char* key, FVariant* value) = 0;
};

// Asked by the project after every performed action and after each recorded take: the hook
// may add follow-up edits through the edit, which join the same undo step.
class IProjectEditHook : public FUnknown
{
public:
    static const FUID& iid();

    virtual void testConstraints(FUnknown* project, IProjectEdit2* edit) = 0;
};

} // namespace vorn

// PStudio, the process-wide registry of devices: the top-level devices in the order they were
// added, their activation at start-up and deactivation at quit, the storage of their settings
// and the messages handed to all of them.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class CmStreamContext;
class FAttributes;
class FDefaults;
class FMemoryStream;
class GActionProcessor;
class FMessage;
class PDevice;
class PDeviceNode;

// One per process, reached through instance(). GUI thread only.
class PStudio : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PStudio, CmObject)

    // Publishes the studio as the process-wide one; it starts inactive.
    PStudio();

    // The process-wide studio, or null.
    static PStudio* instance();

    // Takes over the caller's reference and appends the device with the node flags or-ed in; a
    // title another device holds gets a blank and a number from 2 on. While the devices are
    // active the device is activated at once (a failure sets kActivationFailed). False, with
    // the reference left to the caller, for null or a name a device already answers to.
    bool addDevice(PDeviceNode* node, uint32_t flags);
    // The first device named so, else the first whose title is the text; null when none.
    PDevice* findDeviceByName(const char* name) const;
    PDeviceNode* findDeviceByTitle(const char* title) const;
    // The device findDeviceByName answers, else the device node at the path below the studio
    // (names joined with backslashes, as PDeviceNode::getPath writes them); null when none.
    PDeviceNode* findDeviceNodeByPath(const char* path) const;
    int32_t countDevices() const;
    // Null out of range.
    PDeviceNode* getDevice(int32_t index) const;

    // Activates every device in order, once per active period; a device that fails is marked
    // with kActivationFailed and stays.
    void activateDevices();
    // Deactivates the devices in reverse order, skipping those whose activation failed; only
    // while active.
    void deactivateDevices();
    // Each device stores its settings, skipping those whose activation failed.
    void storeDeviceSettings();
    // Removes and releases every device, the last first.
    void releaseDevices();
    bool isActive() const { return active_; }
    // Each device's suspend operation in device order, once until resumeDevices; when the
    // device count changes meanwhile the pass starts again (a bounded number of times).
    void suspendDevices();
    // When suspended: each device's resume operation in reverse order.
    void resumeDevices();
    bool areDevicesSuspended() const { return suspended_; }
    // Whether a top-level device stored with the project or taken into account by the modified
    // test has a modified mark anywhere below it: the project's devices changed.
    bool isModified() const;
    // Clears the modified marks below every top-level device stored with the project or taken
    // into account by the modified test; a mark set afterwards tells a change of a device that
    // refused its state.
    void clearModified();
    // Hands the message to every device's handler in order.
    void notifyDevices(FMessage* message);

    // The active project's undo history, which the device-parameter changes are recorded in:
    // given by the project root when it becomes active, taken back when it is deactivated. The
    // studio holds a reference; null without an active project.
    void setActionProcessor(GActionProcessor* processor);
    GActionProcessor* getActionProcessor() const { return processor_; }

    // The states that belong to the project: each stored device (kStoredWithProject, activation
    // not failed) stores itself into a set kept under its name, the names listed in
    // "StoredDevices" in device order, then the kept states of missing devices, then the
    // descriptions of the connected ports ("PortDescriptors"). A device that refused its kept
    // state stores that state instead until it takes a new state: until it stores something else
    // than it stored right after the refusal, or, for a device that stores something else at
    // every write, until it is marked modified; then the refused state goes. A device no longer
    // here stores nothing. The set is detached from live objects; false when it cannot be.
    bool storeDeviceStates(FAttributes& attributes);
    // The port descriptions go to the port registry first, so that references to missing
    // ports get stand-ins. Each stored device restores itself from the set under its name; a
    // listed state whose device is not here is kept for a device of that name added later (a
    // name listed twice is matched once). False when a device refuses its state; the others
    // are restored still, and the refused state is stored again as storeDeviceStates says.
    bool restoreDeviceStates(FAttributes& attributes);
    // The binary block older project files hold: an int32 count, then per device its name (an
    // archived string) and an int32 size with that many bytes of the device's own binary form. The
    // missing-device states are replaced by those of the block: a stored device reads its bytes
    // through an object archive (a refusal answers false at once, later records stay unread),
    // another device ignores them, and a name no device has, or a stored device whose activation
    // failed, keeps them for a device of that name added later. Empty blocks are passed over; a
    // short or damaged block answers false.
    bool readDeviceStates(CmStreamContext& archive);
    // Writes that block: first drops the kept states a device now present answers to (not one whose
    // activation failed) and those in attribute form, then the stored devices in device order (each
    // written through an object archive of its own over a big-endian memory stream), then the kept
    // binary states. False when a device refuses to write itself or a write fails.
    bool writeDeviceStates(CmStreamContext& archive);
    // Every stored device resets its state, and the kept states of missing devices and the
    // registry's restored port descriptors are dropped: the project's states are let go.
    void storedDevicesRestored();
    // The kept states of missing devices, in the order they were read.
    int32_t countMissingDevices() const { return int32_t(missing_.size()); }

    // The settings kept for the device of that name: the user defaults' section named after
    // it, made when create is set. Owned by the defaults pool; null for an empty name, a
    // missing section without create, and while the pool is closed. Needs no studio.
    static FDefaults* getDeviceSettings(const char* deviceName, bool create);

protected:
    ~PStudio() override;

private:
    // The state of a device the studio lacks, kept with its name: an attribute set, or the
    // device's binary form as an older project file held it (then state is null). Once a device
    // of the name refused the state: what that device stored right after the refusal (none when
    // it stored nothing), whether it stored the same twice in a row then (else a change shows
    // in its modified mark), and whether it was marked modified already.
    struct MissingDevice
    {
        std::string name;
        IPtr<FAttributes> state;
        IPtr<FMemoryStream> data;
        bool refused = false;
        std::optional<std::vector<uint8_t>> afterRefusal;
        bool steady = true;
        bool markedAtRefusal = false;
    };
    bool isStoredDevice(const PDeviceNode* node) const;
    // The top-level device at the index when it is stored with the project or taken into account
    // by the modified test, else null.
    PDeviceNode* projectDevice(int32_t index) const;
    // Stored with the project, but its activation failed: it holds no state of its own.
    bool isFailedStoredDevice(const PDeviceNode* node) const;
    // Gives a stored device just added the kept state of its name, dropping the record; a
    // state in attribute form the device refuses stays kept for storeDeviceStates.
    void applyMissingState(PDeviceNode* node);
    // The record that keeps a state the device refused, with what it stores right after.
    static MissingDevice refusedRecord(const PDeviceNode& node, IPtr<FAttributes> state);
    // The kept state the stored device refused, until the device took a new state (then the
    // record goes); else null.
    FAttributes* refusedStateOf(const PDeviceNode& node);

    PDeviceNode* root_;
    GActionProcessor* processor_ = nullptr;
    std::vector<MissingDevice> missing_;
    bool active_ = false;
    bool suspended_ = false;
};

} // namespace vorn

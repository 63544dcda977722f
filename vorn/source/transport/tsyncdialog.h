// TSyncDialog, the "Project Synchronization Setup" dialog's controller: the timecode source, the
// machine control and slave, the tolerances, the timecode offset and the generators' options,
// acting at once and put back on cancel; ULockFrameValue, the lock time in even frame counts.
#pragma once

#include "gui/values/unumericvalue.h"
#include "gui/values/uvaluecontainer.h"

#include "base/fstring.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CmLinkedList;
class CmObject;
class FDefaults;
class PArrangeSetupController;
class TransportDevice;

// An integer 0..200 that holds even numbers only and steps by 2.
class ULockFrameValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(ULockFrameValue, UIntValue)

    ULockFrameValue() : UIntValue(0, 200) {}
    ULockFrameValue(const ULockFrameValue& other) = default;
    CmObject* clone() const override { return new ULockFrameValue(*this); }

    // The number with its lowest bit cleared.
    void setInt(int32_t value) override;
    void decrement() override;
    void increment() override;

protected:
    ~ULockFrameValue() override = default;
};

// GUI thread only. Made when the dialog opens (it takes the snapshot of what is in force then)
// and destroyed when it closes: without OK the snapshot is put back. Reads and writes the user
// defaults' "Transport" section and the global transport device's synchronisation fields; without
// the section it has no values.
class TSyncDialog : public UValueContainer
{
public:
    VORN_DECLARE_CMCLASS(TSyncDialog, UValueContainer)

    enum Tag : int32_t
    {
        kOkTag = 1,
        kSourceFirst = 1000, // "syncnone" .. "syncferrane": 1000..1005
        kSourceLast = 1005,
        kMachineFirst = 1008, // "machnone" .. "mach9pin2": 1008..1011
        kMachineLast = 1011,
        kSlaveFirst = 1014, // "mcslavenone" .. "mcslavequellstar": 1014..1017
        kSlaveLast = 1017,
        kLockFramesTag = 1018,
        kDropOutFramesTag = 1019,
        kInhibitTag = 1020,
        kAutoDetectTag = 1021,
        kSlaveSimpleTag = 1023,
        kMachineSimpleTag = 1024,
        kSyncTypeTag = 1025,
        kMachineTypeTag = 1026,
        kSlaveTypeTag = 1027,
        kOffsetTag = 1028,
        kMtcFollowsTag = 1029,
        kMclAlwaysStartTag = 1030,
        kMclFollowsTag = 1031,
        kMclInStopTag = 1032,
        kStartTag = 1034,
        kSyncActiveTag = 1035,
        kMachFollowsMouseTag = 61000,
        kMachFollowsJogTag = 61001,
        kMachSendShuttleTag = 61002,
        kMachSendStillTag = 61003,
        kMachAllowCycleTag = 61004,
    };

    // Builds the values from the "Transport" section and the transport device and takes the
    // snapshot.
    TSyncDialog();

    // Runs the skin template "SyncDialog" modally over the dialog; false when it cannot be built
    // or was not confirmed. Once per dialog: the snapshot is put back or kept when it is released.
    bool runModal();
    // The start procedure "TSyncDialog": registers the dialog as the view component "SyncDialog"
    // of "TransportDevice" (once), gives the "Transport" keys their initial values when absent
    // and sets the generators' global switches from the stored ones.
    static bool initialiseSettings();

    // The conditions of the template (none of the machines beyond MIDI exist here):
    // "ActiveProjectPresent" while the dialog has the active project's setup; names the
    // dialog does not know are the setup's answers.
    bool testCondition(const char* name) override;
    // "project" gives the active project's setup (none without an active project),
    // "transport" the transport device's values, any other name the dialog.
    IController* getSubController(const char* name) override;
    // "SyncParams", "MachParams" and "SlaveParams" give the set-up page (kind 101, 102, 103, else
    // 100) of the device the element's data names, at the element's rectangle; "SendMtcParams"
    // and "SendMclParams" a selector of the system's MIDI outputs over the ports the
    // "MTC Generator" or "MIDI Clock Generator" sends to; other elements none.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "modal apply" (OK) sets the applied flag and applies; "EditCell" of a port selector stores
    // its list as the generator's ports and lets the generator connect them. Then the
    // container's handling.
    int64_t notify(FMessage* message) override;
    // The reactions by tag; the transport device's switch 4034 shows in "syncDialogSyncActive".
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Sends "Apply" to the device pages, stores the tolerances, the timecode flags and the
    // machine options, then the transport device reads its devices again. Nothing without the
    // "Transport" section.
    void applySettings();
    // Puts back what the snapshot holds (the stored keys, the device fields, the switches, the
    // port lists and the sync devices' own settings), lets the sync devices connect by their
    // settings again and the generators read their ports again.
    void restoreSnapshot();
    bool isApplied() const { return applied_; }
    bool hasSettings() const { return section() != nullptr; }

protected:
    // Reverts unless applied, and leaves the transport device's switch.
    ~TSyncDialog() override;

private:
    struct Snapshot
    {
        bool taken = false;
        std::vector<std::pair<std::string, int32_t>> ints;
        // The switches not stored at the opening, with their global flags then.
        std::vector<std::pair<std::string, bool>> absentSwitches;
        std::vector<std::pair<std::string, std::string>> texts;
        bool hasOffset = false;
        double offset = 0.0;
        int32_t lockValue = 0;
        int32_t dropOutFrames = 0;
        int32_t inhibitMilliseconds = 0;
        int32_t timecodeFlags = 0;
        int32_t machineFlags = 0;
        // Clones of the stored port lists, or null when none was stored.
        CmObject* mtcPorts = nullptr;
        CmObject* mclPorts = nullptr;
        // The sync devices of the studio by name, with clones of their stored settings (null
        // where none were stored).
        std::vector<std::pair<std::string, CmObject*>> deviceSettings;
    };

    static FDefaults* section();
    void storeSnapshot();
    void chooseSource(int32_t tag);
    void chooseMachine(int32_t tag);
    void chooseSlave(int32_t tag);
    void storeSwitch(int32_t tag, const char* key);
    void reconfigureGenerators();
    // The list of a selector: the ports connected to the generator's first output now.
    CmLinkedList* portList(CmLinkedList*& list, const char* generator);
    // Stores the list under the key and lets the generator of that name read it again.
    void storePorts(CmLinkedList* list, const char* key, const char* generator);
    UView* createDevicePage(const char* deviceName, int32_t kind, const URect& frame);
    // Runs the change with synchronisation off, switching it on again when it was on.
    template <class Change>
    void withSyncOff(Change change);

    TransportDevice* device_ = nullptr;
    // The active project's setup, brought up to date from the transport; applied with the
    // dialog's settings. Counted; null without an active project.
    PArrangeSetupController* projectSetup_ = nullptr;
    int32_t source_ = kSourceFirst;
    int32_t machine_ = kMachineFirst;
    int32_t slave_ = kSlaveFirst;
    Snapshot snapshot_;
    // The selectors' chosen ports (counted), made with the selectors.
    CmLinkedList* mtcPorts_ = nullptr;
    CmLinkedList* mclPorts_ = nullptr;
    // The device pages made for the template (counted).
    std::vector<UView*> pages_;
    bool applied_ = false;
    bool building_ = true;
};

} // namespace vorn

// TMetronomeController, the controller of the "Metronome Setup" dialog: every metronome setting
// as a named value, heard at once where it can be, stored into the metronome's settings on OK.
#pragma once

#include "gui/values/uvaluecontainer.h"

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FDefaults;
class PMidiOutput;
class TMetronome;
class UView;
class UWindow;

// GUI thread only. One controller for the process (openDialog makes it), bound to the metronome
// alive at that moment (counted). Each value is made on its first request and kept, its initial
// content read from the metronome's stored settings with the dialog's defaults.
class TMetronomeController : public UValueContainer
{
public:
    VORN_DECLARE_CMCLASS(TMetronomeController, UValueContainer)

    // Tags of the values with an immediate reaction.
    enum Tag : int32_t
    {
        kOutputTag = 1000,
        kMidiClickTag = 1001,
        kHighNoteTag = 1002,
        kHighVelocityTag = 1003,
        kLowNoteTag = 1004,
        kLowVelocityTag = 1005,
        kAudioClickTag = 1006,
        kBeepTag = 1007,
        kBeepVolumeTag = 1008,
        kCustomTag = 1009,
        kHighBrowseTag = 1010,
        kHighSoundVolumeTag = 1011,
        kLowBrowseTag = 1012,
        kLowSoundVolumeTag = 1013,
        kPrecountTag = 1014,
        kUseSignatureOptionTag = 1016,
        kUseCountBaseTag = 1017,
        kBeepPitchLoTag = 1021,
        kBeepPitchHiTag = 1022,
        kBeepVolumeHiTag = 1023,
        kPrerollClickModeTag = 1024,
        kChannelTag = 4006,
    };

    // Over the metronome given (null: the one alive now, TMetronome::instance); the port
    // names "OutputDevice" and "OutputPort" are read from its settings ("Not Connected" when
    // absent).
    explicit TMetronomeController(TMetronome* metronome = nullptr);

    // The process-wide controller, made on the first call. Null before.
    static TMetronomeController* instance();
    // Runs the skin template "MetronomeSetupDialog" modally over the process-wide controller.
    // False when the template cannot be built or the dialog was cancelled.
    static bool openDialog();

    // The value of the name, made on first request; null for a name the dialog does not have.
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override { return false; }
    // The browse buttons are remembered and show the sound path as their tooltip.
    void viewCreated(UView* view, FTagNode* element) override;
    // "Before Open" and "MsgCloseRequest" remember the dialog window ("Window"); "Before Open"
    // updates the enabled state and takes the velocities the metronome plays; the window's going
    // ("Before Close", "Window Canceled"), not a close request that may yet be refused, puts the
    // port names read at creation (or confirmed by the last apply) back, lets the metronome
    // reconfigure and, unless applied since the opening, gives it those velocities again and
    // sets every value made back to the stored settings (the port to the one in force);
    // "modal apply" applies. Every message then goes to the container.
    int64_t notify(FMessage* message) override;
    // The immediate reactions to the user's edits, by tag.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Stores every value made into the metronome's settings ("useSignatureOption" and
    // "prerollClickMode" as 0 when never made), then the metronome reconfigures.
    void apply();

    // The five precount values are enabled exactly when "prerollClickMode" is off.
    void updateEnabledState();

    // How a value of the dialog is made and stored (the table in the source).
    struct Row;

    const String& getOutputDeviceName() const { return deviceName_; }
    const String& getOutputPortName() const { return portName_; }
    PMidiOutput* getAuxiliaryPort() const { return auxiliary_; }
    UWindow* getDialogWindow() const { return window_; }

protected:
    // Drops the auxiliary port's connections and the metronome.
    ~TMetronomeController() override;

private:
    static const Row* findRow(const char* name);
    UValue* makeValue(const Row& row);
    FDefaults* settings(bool create) const;
    int32_t storedInt(const char* key, int32_t fallback) const;
    double level() const;
    // Stores the names as "OutputDevice" and "OutputPort", then the metronome reconfigures.
    void storePortNames(const String& device, const String& port);
    void chooseOutput();
    // A note-on and its note-off at once on the metronome's output.
    void playTestNote(bool high);
    // The file selector; a chosen file becomes the sound's path and is loaded into the audio
    // click, with a warning when it cannot be.
    void browse(bool high);
    void updateBrowseTooltip(bool high);
    // Every value made takes the stored settings again, without an edit; the port value and
    // the names the metronome's port, as storePortNames left them; a sound chosen since the
    // opening leaves the audio click for the stored one.
    void showSettingsInForce();

    TMetronome* metronome_ = nullptr;
    UWindow* window_ = nullptr;
    String deviceName_;
    String portName_;
    String storedDeviceName_;
    String storedPortName_;
    PMidiOutput* auxiliary_ = nullptr;
    UView* highBrowse_ = nullptr;
    UView* lowBrowse_ = nullptr;
    // The velocities the metronome played when the dialog opened, while not applied since.
    bool velocitiesTaken_ = false;
    int32_t openedHighVelocity_ = 0;
    int32_t openedLowVelocity_ = 0;
    // Opened, and neither applied nor closed since.
    bool unconfirmed_ = false;
    // A sound chosen since the opening went into the audio click.
    bool loadedHigh_ = false;
    bool loadedLow_ = false;
};

} // namespace vorn

// TMetronomeController: the dialog's values from the stored settings, the reactions heard at
// once, the test notes, the sound file choice, and the store on OK.
#include "transport/tmetronomecontroller.h"

#include "devices/pdevicenode.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportvalue.h"
#include "devices/pportquery.h"
#include "devices/pstudio.h"
#include "midi/pmidievent.h"
#include "midi/pmidiport.h"
#include "transport/tmetronome.h"
#include "transport/transportdevice.h"
#include "transport/ttempovalue.h"
#include "vstprocessor/vstaudioclick.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/fileselection.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uview.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace vorn {

namespace {

// Key under which the folder of the last sound choice is kept; browse both reads it for the start
// folder and writes it back.
constexpr const char* kMediaPath = "Media Path";
// Divides a 0..32767 setting down to 0..1 for the audio click: the default 16383 becomes just
// under 0.5.
constexpr double kVolumeScale = 32767.0;

// The order is the stored value of "useHighBeep": 0 none, 1 the first, 2 the last, 3 both, as
// TMetronomeSettings reads it. The texts are translated when the list is made, so moving an entry
// changes what existing settings mean.
const char16_t* const kHighBeepTexts[] = {u"Off", u"First Click", u"Last Click", u"First and Last Click"};

// The one controller openDialog makes and uses again. Its destructor clears the pointer, so that a
// later openDialog makes a new one rather than using a dead one.
TMetronomeController* gController = nullptr;

// The port names go out as the bytes the system names the ports with (UTF-8, or a name that is
// not UTF-8 as it came): the metronome's own connection and the next dialog read them so.
void storePortNamesIn(FDefaults& stored, const String& device, const String& port)
{
    // Device and port are written together, since the output is found by the pair.
    for (const auto& [key, name] : {std::pair{"OutputDevice", &device}, std::pair{"OutputPort", &port}})
        stored.setString8(key, PPortID::nameOf(*name).c_str());
}

// The device and port names of the port's identifier as the dialog shows and stores them; both
// stay as they are for a port without one.
void takePortNames(const PPort& port, String& device, String& name)
{
    // Both parts are fetched before either name is written, so a port with only half an identifier
    // can't leave a new device beside an old port name.
    PPortID id;
    std::string devicePart;
    std::string portPart;
    if (id.fromPort(port) && id.getDevicePart(devicePart) && id.getPortPart(portPart)) {
        device = deviceNameText(devicePart.c_str());
        name = deviceNameText(portPart.c_str());
    }
}

} // namespace

// How a value of the dialog is made and stored.
struct TMetronomeController::Row
{
    // The kind steers three switches: makeValue builds the value, showSettingsInForce resets it
    // and apply stores it. A new kind needs a decision in each; the default branches would treat
    // it as an integer on reset and leave it out of the store.
    enum Kind
    {
        kSwitch,     // on/off under the key
        kInteger,    // minimum..maximum under the key
        kChannel,    // 1..16 shown, stored one below
        kPort,       // the port menu, stored as the two names
        kPath,       // a sound path (text)
        kPathName,   // the file name of the path row named in key
        kButton,     // a browse button
        kSignature,  // key "N" and "D" texts appended
        kHighBeep,   // the text list of the high preroll clicks
        kInterval,   // float seconds
        kPlain,      // not stored
        kPreroll,    // the transport device's pre-roll time
        kPostroll,   // the transport device's post-roll time
    };
    // The name the dialog's template asks for through getValue, and the one the value is later
    // found by.
    const char* name;
    Kind kind;
    // Picks the reaction in onChanged. Rows without a tag constant carry 0 and wait for OK.
    int32_t tag;
    // The settings key, except for kPathName, where it is the name of another row. It is null for
    // kinds that store nothing under a single key.
    const char* key;
    // For kSignature, minimum and maximum are no range but the default numerator and denominator:
    // "countBase" with 1 and 4 starts as 1/4.
    int32_t minimum;
    int32_t maximum;
    // Used when nothing is stored. For kChannel it is in the shown numbering, so 10 stands for the
    // stored 9.
    int32_t fallback;
};

namespace {

using Row = TMetronomeController::Row;
// Top of the volume and pitch rows, the same 32767 that kVolumeScale divides by.
constexpr int32_t kVol = 32767;
// Half of kVol, rounded down; the default of volumes and pitches in TMetronomeSettings too.
constexpr int32_t kMid = 16383;

// One row for each value of the dialog. The fallbacks repeat the defaults in TMetronomeSettings,
// so the dialog and the metronome agree while nothing is stored; change them together. A path row
// has to stay before its name row, because showSettingsInForce walks the table in order and builds
// the name from the path already reset.
const Row kRows[] = {
    {"midiClick", Row::kSwitch, TMetronomeController::kMidiClickTag, "MidiClick", 0, 1, 1},
    {"midiOutput", Row::kPort, TMetronomeController::kOutputTag, nullptr, 0, 0, 0},
    {"channel", Row::kChannel, TMetronomeController::kChannelTag, "Channel", 1, 16, 10},
    {"highNote", Row::kInteger, TMetronomeController::kHighNoteTag, "HighNote", 0, 127, 60},
    {"highVel", Row::kInteger, TMetronomeController::kHighVelocityTag, "HighVelocity", 0, 127, 100},
    {"lowNote", Row::kInteger, TMetronomeController::kLowNoteTag, "LowNote", 0, 127, 60},
    {"lowVel", Row::kInteger, TMetronomeController::kLowVelocityTag, "LowVelocity", 0, 127, 80},
    {"audioClick", Row::kSwitch, TMetronomeController::kAudioClickTag, "AudioClick", 0, 1, 1},
    {"beep", Row::kSwitch, TMetronomeController::kBeepTag, "Beep", 0, 1, 1},
    {"beepVolume", Row::kInteger, TMetronomeController::kBeepVolumeTag, "BeepVolume", 0, kVol, kMid},
    {"beepVolumeHi", Row::kInteger, TMetronomeController::kBeepVolumeHiTag, "BeepVolumeHi", 0, kVol, kMid},
    {"beepPitchLo", Row::kInteger, TMetronomeController::kBeepPitchLoTag, "BeepPitchLo", 0, kVol, kMid},
    {"beepPitchHi", Row::kInteger, TMetronomeController::kBeepPitchHiTag, "BeepPitchHi", 0, kVol, kMid},
    {"custom", Row::kSwitch, TMetronomeController::kCustomTag, "CustomClick", 0, 1, 0},
    {"highSound", Row::kPath, 0, "HighSound", 0, 0, 0},
    {"highSoundDisp", Row::kPathName, 0, "highSound", 0, 0, 0},
    {"highBrowse", Row::kButton, TMetronomeController::kHighBrowseTag, nullptr, 0, 1, 0},
    {"highSoundVol", Row::kInteger, TMetronomeController::kHighSoundVolumeTag, "HighSoundVolume", 0, kVol, kMid},
    {"lowSound", Row::kPath, 0, "LowSound", 0, 0, 0},
    {"lowSoundDisp", Row::kPathName, 0, "lowSound", 0, 0, 0},
    {"lowBrowse", Row::kButton, TMetronomeController::kLowBrowseTag, nullptr, 0, 1, 0},
    {"lowSoundVol", Row::kInteger, TMetronomeController::kLowSoundVolumeTag, "LowSoundVolume", 0, kVol, kMid},
    {"precount", Row::kSwitch, TMetronomeController::kPrecountTag, "Precount", 0, 1, 1},
    {"precountBars", Row::kInteger, 0, "PrecountBars", 1, 16, 2},
    {"useSignatureOption", Row::kInteger, TMetronomeController::kUseSignatureOptionTag, "UseSignatureOption", 0, 2, 0},
    {"useFixedSignature", Row::kPlain, 0, nullptr, 0, 1, 0},
    {"signature", Row::kSignature, 0, "Signature", 4, 4, 0},
    {"useCountBase", Row::kSwitch, TMetronomeController::kUseCountBaseTag, "UseCountBase", 0, 1, 0},
    {"countBase", Row::kSignature, 0, "CountBase", 1, 4, 0},
    {"inPlay", Row::kSwitch, 0, "InPlay", 0, 1, 1},
    {"inRecord", Row::kSwitch, 0, "InRecord", 0, 1, 1},
    {"preroll", Row::kPreroll, 0, nullptr, 0, 0, 0},
    {"postroll", Row::kPostroll, 0, nullptr, 0, 0, 0},
    {"prerollClickMode", Row::kSwitch, TMetronomeController::kPrerollClickModeTag, "prerollClickMode", 0, 1, 0},
    {"useHighBeep", Row::kHighBeep, 0, "useHighBeep", 0, 3, 0},
    {"prerollClicks", Row::kInteger, 0, "prerollClicks", 1, 20, 3},
    {"prerollInterval", Row::kInterval, 0, "prerollInterval", 0, 0, 0},
};

// Disabled while preroll clicks replace the count-in.
const char* const kPrecountValues[] = {"precount", "precountBars", "useSignatureOption", "useFixedSignature",
                                       "useCountBase"};

// Builds the two keys of a signature row: "Signature" gives "SignatureN" and "SignatureD".
std::string keyWith(const char* key, const char* suffix)
{
    return std::string(key) + suffix;
}

} // namespace

MetaClass TMetronomeController::metaClass("TMetronomeController", nullptr, nullptr, &UValueContainer::metaClass);

// Without a metronome given, the one made last is taken, which may be null; every later use
// therefore tests metronome_. The names start as "not connected" and are replaced only by stored
// ones.
TMetronomeController::TMetronomeController(TMetronome* metronome)
    : metronome_(metronome ? metronome : TMetronome::instance()),
      deviceName_(PPortValue::kNotConnected),
      portName_(PPortValue::kNotConnected),
      auxiliary_(new PMidiOutput(nullptr, "Fake"))
{
    // instance() hands out an uncounted pointer, so the controller takes its own reference; the
    // destructor gives it back.
    if (metronome_)
        metronome_->addRef();
    if (FDefaults* stored = settings(false)) {
        std::string name;
        if (stored->getStringUtf8("OutputDevice", name))
            deviceName_ = deviceNameText(name.c_str());
        if (stored->getStringUtf8("OutputPort", name))
            portName_ = deviceNameText(name.c_str());
    }
    // The confirmed pair. chooseOutput changes and stores the other pair at once, and a close
    // without OK goes back to this one.
    storedDeviceName_ = deviceName_;
    storedPortName_ = portName_;
}

// The auxiliary port is cut from its connections before its reference is dropped, and the
// metronome is released last.
TMetronomeController::~TMetronomeController()
{
    auxiliary_->disconnectAll();
    auxiliary_->release();
    // Only the shared controller clears the pointer; another instance going away leaves it alone.
    if (gController == this)
        gController = nullptr;
    if (metronome_)
        metronome_->release();
}

// Null until the first openDialog; it doesn't make a controller.
TMetronomeController* TMetronomeController::instance()
{
    return gController;
}

bool TMetronomeController::openDialog()
{
    // The controller and its values live on after the dialog closes. That is why a cancelled
    // dialog has to reset them in showSettingsInForce instead of relying on fresh ones next time.
    if (!gController) {
        gController = new TMetronomeController();
        addSingleton(reinterpret_cast<FObject**>(&gController));
    }
    return UModalDialog::runTemplate("MetronomeSetupDialog", static_cast<IController*>(gController), 0, nullptr,
                                     nullptr, nullptr, 0);
}

// The settings are looked up by the metronome's own name, or "Metronome" without one. Readers pass
// false and writers true; each caller tests the result for null.
FDefaults* TMetronomeController::settings(bool create) const
{
    return PStudio::getDeviceSettings(metronome_ ? metronome_->getName() : "Metronome", create);
}

// The value starts as the fallback, which is therefore the answer when there are no settings at
// all.
int32_t TMetronomeController::storedInt(const char* key, int32_t fallback) const
{
    int32_t value = fallback;
    if (FDefaults* stored = settings(false))
        stored->getIntChecked(key, value);
    return value;
}

// The click level, 0..1, by which the dialog's volumes and test velocities are scaled; full level
// without a metronome.
double TMetronomeController::level() const
{
    return metronome_ ? metronome_->getClickLevel() : 1.0;
}

// A plain search by exact name through the table; a null or unknown name gives null.
const TMetronomeController::Row* TMetronomeController::findRow(const char* name)
{
    if (!name)
        return nullptr;
    for (const Row& row : kRows)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// Values are made on first request and found by name from then on. So getValueByName elsewhere
// tells whether the dialog ever asked for a value, while getValue may create it. When makeValue
// fails nothing is kept, and the next request tries again.
UValue* TMetronomeController::getValue(const char* name)
{
    if (UValue* made = getValueByName(name))
        return made;
    const Row* row = findRow(name);
    if (!row)
        return nullptr;
    UValue* value = makeValue(*row);
    return value ? addValue(value, this, row->tag, row->name) : nullptr;
}

// Builds a value from what is stored now, without adding it to the container. The caller owns one
// reference: getValue passes it to addValue, showSettingsInForce drops it after copying.
UValue* TMetronomeController::makeValue(const Row& row)
{
    switch (row.kind) {
    case Row::kSwitch:
    case Row::kInteger:
    case Row::kChannel: {
        auto* value = new UIntValue(row.minimum, row.maximum);
        // Channels are stored from 0 and shown from 1. The fallback 10 is lowered to 9 for the
        // lookup and the result raised again, so an unset channel shows 10 and a stored 0 shows 1.
        int32_t stored = storedInt(row.key, row.kind == Row::kChannel ? row.fallback - 1 : row.fallback);
        if (row.kind == Row::kChannel)
            stored += 1;
        // A stored number outside the row's range is held to it: a note of 200 shows as 127.
        value->setInt(std::clamp(stored, row.minimum, row.maximum));
        return value;
    }
    case Row::kPort: {
        // The metronome's own output is shown only while it is connected; otherwise the auxiliary
        // port stands in, so the menu has a port to follow.
        PPort* shown = auxiliary_;
        if (metronome_ && metronome_->getOutput(0) && metronome_->getOutput(0)->countConnections() > 0)
            shown = metronome_->getOutput(0);
        auto* value = new PPortValue(shown, PPortQuery::kOutputs, "midi", "system|extern|system|virtual");
        // The names follow the port actually shown, which may differ from the stored names the
        // constructor read.
        if (PPort* port = value->getPort())
            takePortNames(*port, deviceName_, portName_);
        return value;
    }
    case Row::kPath: {
        FDefaults* stored = settings(false);
        // No settings or no stored path gives an empty text, never a null one.
        const char16_t* path = stored ? stored->getString(row.key) : nullptr;
        return new UStringValue(path ? path : u"");
    }
    case Row::kPathName: {
        // Asking for the name also makes the path.
        auto* path = static_cast<UStringValue*>(getValue(row.key));
        String name;
        // An empty path gives an empty name and isn't parsed.
        if (path && !path->getString().isEmpty())
            FNPath(path->getString(), kFile).getBaseName(name, false);
        return new UStringValue(name.text16());
    }
    case Row::kButton:
    case Row::kPlain:
        return new UValue();
    case Row::kSignature: {
        auto* value = new TSignatureValue();
        // Minimum and maximum serve as defaults here, 4/4 for "signature". The temporary key
        // strings live until the whole call ends, so their c_str() pointers stay valid for the
        // lookups.
        value->setRational(storedInt(keyWith(row.key, "N").c_str(), row.minimum),
                           storedInt(keyWith(row.key, "D").c_str(), row.maximum));
        return value;
    }
    case Row::kHighBeep: {
        auto* value = new UStringListValue();
        for (const char16_t* key : kHighBeepTexts)
            value->add(UTranslator::translateText(key));
        // The list index is the stored number, so the clamp to 0..3 keeps it on one of the four
        // texts.
        value->setInt(std::clamp(storedInt(row.key, row.fallback), row.minimum, row.maximum));
        return value;
    }
    case Row::kInterval: {
        // A stored interval that is no finite number (damaged settings) is the default, as the
        // metronome reads it: the box would keep its lower end and an OK would store that.
        double interval = 1.0;
        double read = interval;
        FDefaults* stored = settings(false);
        if (stored && stored->getFloatChecked(row.key, read) && std::isfinite(read))
            interval = read;
        auto* value = new UFloatValue(0.1f, 4.0f);
        // A finite interval out of range is held to the box's limits: 9.0 shows as 4.0.
        value->setFloat(float(std::clamp(interval, 0.1, 4.0)));
        return value;
    }
    case Row::kPreroll:
    case Row::kPostroll: {
        // These two values belong to the transport device and are shared, not copied, so an edit
        // changes the device's value directly. Neither apply nor showSettingsInForce touches them.
        TransportDevice* device = TransportDevice::instance();
        UValue* shared = device ? device->getValue(row.kind == Row::kPreroll ? "preRoll" : "postRoll") : nullptr;
        if (!shared)
            return nullptr;
        // Adds the reference the caller expects to own, as it would for a newly made value.
        shared->addRef();
        return shared;
    }
    }
    return nullptr;
}

// Keeps the two browse buttons as their views are created, since the tooltips are set on the views
// and browse takes no file for a button it doesn't know.
void TMetronomeController::viewCreated(UView* view, FTagNode* element)
{
    if (!view)
        return;
    const std::string name = String(view->getName()).text8();
    if (name == "highBrowse" || name == "lowBrowse") {
        const bool high = name == "highBrowse";
        (high ? highBrowse_ : lowBrowse_) = view;
        updateBrowseTooltip(high);
    }
}

void TMetronomeController::updateBrowseTooltip(bool high)
{
    UView* button = high ? highBrowse_ : lowBrowse_;
    // getValue may make the path value here, so the tooltip is right even if the template never
    // showed the path itself.
    auto* path = static_cast<UStringValue*>(getValue(high ? "highSound" : "lowSound"));
    if (!button || !path)
        return;
    // The value keeps the stored text; the user reads the path as the system writes it.
    String shown;
    FNFileSystem::getDisplayText(FNPath(ConstString(path->getString()), kFile), shown);
    button->setTooltip(shown);
}

// Follows the dialog's life: opening notes what a cancel must restore, "modal apply" stores and
// clears the marks, and closing undoes whatever is still marked. The base class gets each message
// as well.
int64_t TMetronomeController::notify(FMessage* message)
{
    if (message) {
        CmObject* window = message->getObject("Window");
        const bool isWindow = window && window->isTypeOf("UWindow", true);
        if (message->isId("Before Open")) {
            if (isWindow)
                window_ = static_cast<UWindow*>(window);
            // Also makes the precount values that don't exist yet, so they carry the right state
            // when first shown.
            updateEnabledState();
            // The test notes' velocities reach the metronome at once: a close without OK puts
            // back those it plays now, stored or not.
            velocitiesTaken_ = metronome_ != nullptr;
            // Stays set until "modal apply"; a close that finds it set counts as a cancel.
            unconfirmed_ = true;
            loadedHigh_ = false;
            loadedLow_ = false;
            if (metronome_) {
                // One copy of the settings, so both velocities come from the same moment.
                const TMetronomeSettings playing = metronome_->getSettings();
                openedHighVelocity_ = playing.highVelocity;
                openedLowVelocity_ = playing.lowVelocity;
            }
        } else if (message->isId("MsgCloseRequest")) {
            if (isWindow)
                window_ = static_cast<UWindow*>(window);
        } else if (message->isId("Before Close") || message->isId("Window Canceled")) {
            // Only now is the dialog gone: a close request can still be refused (by a window
            // the dialog opened), and the dialog then goes on with the user's choices.
            if (window_)
                storePortNames(storedDeviceName_, storedPortName_);
            // With the window forgotten and the two marks below cleared, a second closing message
            // for the same dialog does nothing more.
            window_ = nullptr;
            // Must follow storePortNames: its reconfigure reads the stored velocities, and those
            // played before the dialog have to win. With 100 playing at the opening and 120 tried,
            // a cancel sets 100 again.
            if (velocitiesTaken_ && metronome_) {
                metronome_->setHighVelocity(openedHighVelocity_);
                metronome_->setLowVelocity(openedLowVelocity_);
            }
            velocitiesTaken_ = false;
            // The values outlive the dialog: the next opening shows, and its OK stores, the
            // settings in force rather than the choices cancelled here.
            if (unconfirmed_)
                showSettingsInForce();
            unconfirmed_ = false;
        } else if (message->isId("modal apply")) {
            // apply makes the chosen port names the confirmed ones, so the closing message that
            // follows stores those and not the old pair.
            apply();
            velocitiesTaken_ = false;
            unconfirmed_ = false;
        }
    }
    return UValueContainer::notify(message);
}

// Undoes a cancelled dialog inside the controller. It runs after storePortNames has had the
// metronome reconnect, so the output's connection read below is the one in force.
void TMetronomeController::showSettingsInForce()
{
    deviceName_ = storedDeviceName_;
    portName_ = storedPortName_;
    // The menu's port follows the auxiliary port's connection: it is the metronome's again.
    auxiliary_->disconnectAll();
    PPort* output = metronome_ ? metronome_->getOutput(0) : nullptr;
    // Null when the metronome has no output or no connection; the auxiliary port then stays
    // unconnected and the menu is set to no port.
    PPort* inForce = output && output->countConnections() > 0 ? output->getConnection(0) : nullptr;
    if (inForce)
        auxiliary_->connect(inForce);
    // Set, not edited: nothing is heard or stored. A sound's name follows its path, which the
    // table lists before it.
    for (const Row& row : kRows) {
        // Only values already made are reset; the others will read the settings when first asked
        // for.
        UValue* value = getValueByName(row.name);
        if (!value)
            continue;
        switch (row.kind) {
        case Row::kPort:
            static_cast<PPortValue*>(value)->selectPort(inForce);
            continue;
        case Row::kButton:
        case Row::kPlain:
        case Row::kPreroll:
        case Row::kPostroll:
            continue;
        default:
            break;
        }
        // A throwaway value built from the settings applies the same defaults, clamps and channel
        // shift as a first opening. It is released at the end of each pass.
        IPtr<UValue> fresh = IPtr<UValue>::adopt(makeValue(row));
        if (!fresh)
            continue;
        switch (row.kind) {
        case Row::kPath:
        case Row::kPathName:
            static_cast<UStringValue*>(value)->setString(static_cast<UStringValue*>(fresh.get())->getString());
            break;
        case Row::kSignature: {
            int32_t numerator = 0;
            int32_t denominator = 0;
            // A signature is a pair of numbers, so it is copied as a pair instead of through
            // getInt.
            static_cast<TSignatureValue*>(fresh.get())->getRational(numerator, denominator);
            static_cast<TSignatureValue*>(value)->setRational(numerator, denominator);
            break;
        }
        case Row::kInterval:
            value->setFloat(fresh->getFloat(), false);
            break;
        default:
            value->setInt(fresh->getInt());
            break;
        }
    }
    // A sound chosen in the dialog went into the click at once: the stored one replaces it, and
    // without one the click has none (loading no file leaves none), as before the dialog.
    VstAudioClick* audio = metronome_ ? metronome_->getAudioClick() : VstAudioClick::getInstance();
    for (const bool high : {true, false}) {
        auto* path = static_cast<UStringValue*>(getValueByName(high ? "highSound" : "lowSound"));
        // Only a sound this dialog loaded is replaced, which spares reading files again after a
        // cancel that never touched them.
        if (!audio || !path || !(high ? loadedHigh_ : loadedLow_))
            continue;
        const String stored(path->getString());
        if (high)
            audio->loadAccentSample(stored);
        else
            audio->loadNormalSample(stored);
    }
    loadedHigh_ = false;
    loadedLow_ = false;
}

// Switches the five precount values together, depending on the preroll-click mode. A mode value
// that was never made counts as off and leaves them enabled.
void TMetronomeController::updateEnabledState()
{
    UValue* mode = getValueByName("prerollClickMode");
    const bool enabled = !mode || mode->getInt() == 0;
    for (const char* name : kPrecountValues)
        if (UValue* value = getValue(name))
            value->enable(enabled);
}

// The names have to be in the settings before the metronome reconfigures, because it is the
// reconnection that reads them.
void TMetronomeController::storePortNames(const String& device, const String& port)
{
    if (FDefaults* stored = settings(true))
        storePortNamesIn(*stored, device, port);
    if (metronome_)
        metronome_->reconfigure();
}

void TMetronomeController::chooseOutput()
{
    // The choice first: the value follows the auxiliary port's connections as they change.
    auto* value = static_cast<PPortValue*>(getValueByName("midiOutput"));
    PPort* port = value ? value->getPort() : nullptr;
    auxiliary_->disconnectAll();
    // Reset first, since takePortNames leaves the names alone for a port without an identifier;
    // the old port's names would otherwise be stored for the new choice.
    deviceName_ = PPortValue::kNotConnected;
    portName_ = PPortValue::kNotConnected;
    if (port) {
        auxiliary_->connect(port);
        takePortNames(*port, deviceName_, portName_);
    }
    // Stored at once so that test notes already sound on the new port. The confirmed pair is left
    // as it was for a cancel.
    storePortNames(deviceName_, portName_);
}

// Plays the note from the dialog's values, not the stored ones, through the metronome's real
// output; without an output nothing is played.
void TMetronomeController::playTestNote(bool high)
{
    PPort* output = metronome_ ? metronome_->getOutput(0) : nullptr;
    if (!output)
        return;
    // From the shown 1..16 to the 0..15 that goes into the low four bits of the status byte:
    // channel 10 becomes 9.
    const int32_t channel = std::clamp(getInt(kChannelTag), 1, 16) - 1;
    const int32_t note = std::clamp(getIntByName(high ? "highNote" : "lowNote"), 0, 127);
    // Scaled by the click level and cut to a whole number: velocity 100 at level 64 of 127 gives
    // 50.39, sent as 50.
    const int32_t velocity =
        std::clamp(int32_t(getIntByName(high ? "highVel" : "lowVel") * level()), 0, 127);
    // Sent at once with its own note-off: the output adds none.
    for (const uint8_t status : {PMidiEvent::kNoteOn, uint8_t(0x80)}) {
        auto* event = new PMidiEvent(uint8_t(status | channel), uint8_t(note), uint8_t(velocity));
        event->setFlags(PMidiEvent::kImmediate);
        event->setSender(this);
        output->deliver(event);
        event->release();
    }
}

// Lets the user choose a sound file and loads it into the click at once; the path itself is stored
// only by apply. A cancelled file choice changes nothing.
void TMetronomeController::browse(bool high)
{
    auto* path = static_cast<UStringValue*>(getValue(high ? "highSound" : "lowSound"));
    auto* name = static_cast<UStringValue*>(getValue(high ? "highSoundDisp" : "lowSoundDisp"));
    IPtr<FNPath> start = IPtr<FNPath>::adopt(new FNPath(kFile));
    // Without a remembered folder the selector gets null as its start.
    FNPath* startPath = start->loadDefaultPath(kMediaPath) ? start.get() : nullptr;
    IPtr<FNPath> chosen = IPtr<FNPath>::adopt(selectOpenFile(ConstString(UTranslator::translateText(u"Choose Metronome Sound")), nullptr, 0, startPath));
    if (!chosen)
        return;
    chosen->storeAsDefaultPath(kMediaPath);
    if (!path || !name || !(high ? highBrowse_ : lowBrowse_))
        return;
    String text;
    chosen->getFullPath(text);
    String base;
    chosen->getBaseName(base, false);
    // Both values change together, so that the shown name belongs to the path OK will store.
    name->setString(base);
    path->setString(text);
    updateBrowseTooltip(high);
    VstAudioClick* audio = metronome_ ? metronome_->getAudioClick() : VstAudioClick::getInstance();
    if (!audio)
        return;
    (high ? loadedHigh_ : loadedLow_) = true;
    const VstAudioClick::LoadResult loaded = high ? audio->loadAccentSample(text) : audio->loadNormalSample(text);
    // A file that cannot be read (gone, damaged, on a share that went away) is not called silent.
    if (loaded == VstAudioClick::kSoundEmpty)
        showAlert(UTranslator::translateText(u"The click sound could not be loaded: the file holds no sound. The "
                                             u"beep plays in its place."),
                  kAlertWarning);
    else if (loaded != VstAudioClick::kSoundLoaded)
        showAlert(UTranslator::translateText(u"The click sound could not be loaded: the file is missing, damaged or "
                                             u"cannot be read. The beep plays in its place."),
                  kAlertWarning);
}

// Makes the choices heard while the dialog is open. Rows without a case here, such as the count-in
// bars, take effect only when apply stores them and reconfigures.
void TMetronomeController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    // Ignores values this container doesn't hold.
    if (indexOfValue(value) < 0)
        return;
    VstAudioClick* audio = metronome_ ? metronome_->getAudioClick() : VstAudioClick::getInstance();
    // Worked out for whichever value changed, but used only by the volume and pitch cases, whose
    // range is 0..32767.
    const float normalized = float(value->getInt() / kVolumeScale);
    switch (value->getTag()) {
    case kOutputTag:
        chooseOutput();
        break;
    case kChannelTag:
    case kHighNoteTag:
    case kHighVelocityTag:
        // The test note reads its velocity from the dialog's values, so it can sound before the
        // metronome is given the new one.
        playTestNote(true);
        if (value->getTag() == kHighVelocityTag && metronome_)
            metronome_->setHighVelocity(value->getInt());
        break;
    case kLowNoteTag:
    case kLowVelocityTag:
        playTestNote(false);
        if (value->getTag() == kLowVelocityTag && metronome_)
            metronome_->setLowVelocity(value->getInt());
        break;
    case kBeepTag:
    case kCustomTag:
        // The two switches say the same thing from opposite sides: beep on means no samples,
        // custom on means samples.
        if (audio)
            audio->setUseSamples(value->getTag() == kBeepTag ? value->getInt() == 0 : value->getInt() != 0);
        break;
    case kBeepVolumeTag:
    case kBeepVolumeHiTag:
        // Volumes are scaled by the click level, as the metronome does for the stored ones; the
        // pitches below are not.
        if (audio && value->getTag() == kBeepVolumeTag)
            audio->setNormalLevel(float(normalized * level()));
        else if (audio)
            audio->setAccentLevel(float(normalized * level()));
        break;
    case kBeepPitchLoTag:
        if (audio)
            audio->setNormalPitch(normalized);
        break;
    case kBeepPitchHiTag:
        if (audio)
            audio->setAccentPitch(normalized);
        break;
    case kHighSoundVolumeTag:
        if (audio)
            audio->setAccentSampleGain(float(normalized * level()));
        break;
    case kLowSoundVolumeTag:
        if (audio)
            audio->setNormalSampleGain(float(normalized * level()));
        break;
    case kHighBrowseTag:
    case kLowBrowseTag:
        // Only a change to a value above 0 opens the file choice; the button's return to 0 does
        // nothing.
        if (value->getInt() > 0)
            browse(value->getTag() == kHighBrowseTag);
        break;
    case kPrerollClickModeTag:
        updateEnabledState();
        break;
    default:
        break;
    }
}

// Writes the dialog's values to the settings, then has the metronome read them. Without settings
// to write to, it does nothing.
void TMetronomeController::apply()
{
    FDefaults* stored = settings(true);
    if (!stored)
        return;
    for (const Row& row : kRows) {
        UValue* value = getValueByName(row.name);
        // A value the dialog never asked for keeps its stored setting, except two: the
        // preroll-click mode goes to off and the signature option to 0, the signature at the
        // record position.
        if (!value) {
            if (row.kind == Row::kSwitch && row.tag == kPrerollClickModeTag)
                stored->setInt(row.key, 0);
            if (row.tag == kUseSignatureOptionTag)
                stored->setInt(row.key, 0);
            continue;
        }
        switch (row.kind) {
        case Row::kSwitch:
        case Row::kInteger:
        case Row::kHighBeep:
            stored->setInt(row.key, value->getInt());
            break;
        case Row::kChannel:
            // Back to the stored numbering: a shown 10 is written as 9.
            stored->setInt(row.key, value->getInt() - 1);
            break;
        case Row::kPort:
            // Written from the kept names rather than the value, since chooseOutput and makeValue
            // have already taken them from the port.
            storePortNamesIn(*stored, deviceName_, portName_);
            // Confirmed: closing the window keeps these from now on.
            storedDeviceName_ = deviceName_;
            storedPortName_ = portName_;
            break;
        case Row::kPath:
            // Only the full path is stored; the file name row falls to the default branch because
            // it is derived from the path.
            stored->setString(row.key, static_cast<UStringValue*>(value)->getString().text16());
            break;
        case Row::kSignature: {
            int32_t numerator = 0;
            int32_t denominator = 0;
            static_cast<TSignatureValue*>(value)->getRational(numerator, denominator);
            stored->setInt(keyWith(row.key, "N").c_str(), numerator);
            stored->setInt(keyWith(row.key, "D").c_str(), denominator);
            break;
        }
        case Row::kInterval:
            stored->setFloat(row.key, static_cast<UFloatValue*>(value)->getFloat());
            break;
        default:
            break;
        }
    }
    // Comes after the whole table, so the metronome reads one complete set of settings instead of
    // a half-written one.
    if (metronome_)
        metronome_->reconfigure();
    updateEnabledState();
}

} // namespace vorn

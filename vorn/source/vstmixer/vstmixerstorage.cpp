// VSTMixerDevice's storage: the bus set-ups, the mixer in projects, the mixer settings file and
// the channel clipboard.
#include "vstmixer/vstmixerdevice.h"

#include "devices/pdevicenode.h"

#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiostreamplayer.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslatedstring.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uloadreport.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/dialogs/fileselection.h"
#include "gui/menus/gaction.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/unumericvalue.h"
#include "storage/cmobjectarchive.h"
#include "storage/fbufferedstream.h"
#include "storage/fdefaultpool.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "transport/tscrubclockprovider.h"
#include "velkor/pvelkormanager.h"
#include "vstmixer/pdefaultoutputcontroller.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannelsnode.h"
#include "vstmixer/vstexportchannel.h"
#include "vstmixer/vstmixerpreferences.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace vorn {

namespace {

constexpr char kRiffId[4] = {'R', 'I', 'F', 'F'};
constexpr char kSettingsForm[4] = {'V', 'S', 'M', 'X'};
constexpr char kChannelChunk[4] = {'C', 'H', 'A', '2'};
constexpr char kOldChannelChunk[4] = {'C', 'H', 'A', 'N'};
constexpr int32_t kAnyKind = -1;

// One channel chunk read from a settings file.
struct SettingsChunk
{
    int32_t kind = kAnyKind;
    // Null for an older "CHAN" chunk, whose binary channel layout these channels do not read.
    IPtr<FAttributes> settings;
};

// Names each value left out of the channel's stored state (VSTChannel::removeDamagedKeys) in the
// load report, with the channel: a project's mixer and a settings file read a record alike. The
// text says what the channel has in its place (a new channel's default, or its own value).
void reportDamagedKeys(const std::vector<std::string>& keys, const VSTChannel& channel, const char16_t* text)
{
    for (const std::string& key : keys) {
        String line;
        line.printf16(UTranslator::translateText(text), String(key.c_str()).text16(),
                      String(channel.getName()).text16());
        ULoadReport::instance().addLine(line);
    }
}

void setTranslated(String& message, const char16_t* key)
{
    message = UTranslator::translateText(key);
}

// The text of a settings file that could not be written, with the system's reason below it
// when there is one (platformError not 0).
void setSaveFailure(String& message, int32_t platformError)
{
    setTranslated(message, u"The mixer settings could not be saved.");
    if (platformError == 0)
        return;
    String reason;
    FNFileSystem::describeFileError(platformError, reason);
    message.appendChar16(u'\n');
    message.append(reason);
}

// Writes the header and one chunk per channel, each length filled in once what it counts is
// written; false at the first write, seek or store that fails.
bool writeSettingsChunks(FStream& stream, const std::vector<VSTChannel*>& channels)
{
    bool written = stream.writeRaw(kRiffId, 4) == 4 && stream.writeInt32u(0) && stream.writeRaw(kSettingsForm, 4) == 4;
    for (const VSTChannel* channel : channels) {
        if (!written)
            break;
        const int64_t start = stream.tell();
        written = stream.writeRaw(kChannelChunk, 4) == 4 && stream.writeInt32u(0) && stream.writeInt32(channel->getKind());
        auto settings = IPtr<FAttributes>::adopt(new FAttributes());
        written = written && channel->store(*settings);
        if (written) {
            CmObjectArchive archive(stream, true);
            written = archive.writeObject(settings.get()) && archive.getResult() == 0;
        }
        const int64_t end = stream.tell();
        written = written && stream.seek(start + 4, FStreamer::kSeekSet) == start + 4 &&
                  stream.writeInt32u(static_cast<uint32_t>(end - start - 8)) &&
                  stream.seek(end, FStreamer::kSeekSet) == end;
    }
    const int64_t length = stream.tell();
    return written && stream.seek(4, FStreamer::kSeekSet) == 4 && stream.writeInt32u(static_cast<uint32_t>(length - 12));
}

// Reads every chunk of a settings file; false when the header is not "RIFF" and "VSMX", its length
// is 0 or more than the file holds, a chunk (or its header) runs past the end or holds no
// readable tree, or another identifier stands where a chunk begins within the length the header
// gives: the writer puts channel chunks there alone, and a file whose first identifier was
// damaged would otherwise load nothing and answer success. Past that length an unknown
// identifier ends the list. An older "CHAN" chunk is listed without
// settings: its binary layout is not read. The trees are read a few bytes at a time, which from
// a file stream would be one system call each: the file is read in blocks.
bool readSettingsChunks(FStream& file, std::vector<SettingsChunk>& chunks)
{
    constexpr int32_t kReadBlockBytes = 64 * 1024;
    const int64_t end = file.seek(0, FStreamer::kSeekEnd);
    if (end < 0 || file.seek(0, FStreamer::kSeekSet) != 0)
        return false;
    auto reader = IPtr<FBlockStreamReader>::adopt(new (std::nothrow) FBlockStreamReader(&file, kReadBlockBytes));
    if (!reader || !reader->isOk())
        return false;
    FStream& stream = *reader;
    char id[4];
    char form[4];
    uint32_t length = 0;
    if (stream.readRaw(id, 4) != 4 || !stream.readInt32u(length) || stream.readRaw(form, 4) != 4 ||
        std::memcmp(id, kRiffId, 4) != 0 || std::memcmp(form, kSettingsForm, 4) != 0)
        return false;
    // The writer fills the length in once the file is complete, and a complete file holds at
    // least one chunk: a length of 0 is one left by a writer that never finished, and one that
    // promises more than the file holds tells of a copy cut short, even where the cut falls
    // between two chunks.
    if (length == 0 || static_cast<int64_t>(length) + 12 > end)
        return false;
    int64_t position = stream.seek(12, FStreamer::kSeekSet);
    while (position >= 0 && position < end) {
        // Chunks follow one another without padding: a piece shorter than a header is a cut.
        if (position + 12 > end)
            return false;
        uint32_t size = 0;
        int32_t kind = 0;
        if (stream.readRaw(id, 4) != 4 || !stream.readInt32u(size) || !stream.readInt32(kind))
            break;
        const bool current = std::memcmp(id, kChannelChunk, 4) == 0;
        if (!current && std::memcmp(id, kOldChannelChunk, 4) != 0) {
            if (position < static_cast<int64_t>(length) + 12)
                return false;
            break;
        }
        const int64_t chunkEnd = position + 8 + static_cast<int64_t>(size);
        if (size < 4 || chunkEnd > end)
            return false;
        SettingsChunk chunk;
        chunk.kind = kind;
        if (current) {
            CmObjectArchive archive(stream, false);
            CmObject* object = archive.readObject("FAttributes");
            if (!object || archive.getResult() != 0 || stream.tell() > chunkEnd) {
                if (object)
                    object->release();
                return false;
            }
            chunk.settings = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(object));
        }
        chunks.push_back(std::move(chunk));
        position = stream.seek(chunkEnd, FStreamer::kSeekSet);
    }
    return true;
}

} // namespace

bool VSTMixerDevice::areChannelsRestorable(FAttributes& attributes)
{
    bool restorable = true;
    for (int32_t kind : {kChannelInput, kChannelOutput}) {
        const char* list = kind == kChannelInput ? "Input Channels" : "Output Channels";
        while (FAttributes* entry = attributes.getNextSubAttributes(list)) {
            restorable = restorable && VSTChannel::isOfKind(*entry, kind);
            entry->release();
        }
    }
    attributes.resetReadPositions();
    return restorable;
}

bool VSTMixerDevice::storeBusSetup(FAttributes& attributes, bool isInput) const
{
    const std::vector<VSTChannel*>& channels = *listOfKind(isInput ? kChannelInput : kChannelOutput);
    int32_t defaultIndex = 0;
    for (size_t i = 0; i < channels.size(); ++i) {
        auto* entry = new FAttributes();
        channels[i]->storeBus(*entry);
        attributes.addSubAttributes("Busses", entry);
        if (isDefaultBusChannel(channels[i]))
            defaultIndex = static_cast<int32_t>(i);
    }
    attributes.setInt("Default Bus Index", defaultIndex);
    return true;
}

bool VSTMixerDevice::restoreBusSetup(FAttributes& attributes, bool isInput, bool keepExisting)
{
    EngineLock lock;
    const bool wasLoading = projectLoading_;
    projectLoading_ = true;
    attributes.resetReadPositions();
    const int32_t kind = isInput ? kChannelInput : kChannelOutput;
    std::vector<VSTChannel*> candidates = *listOfKind(kind);
    if (!keepExisting) {
        for (VSTChannel* channel : candidates)
            removeChannel(channel);
        candidates.clear();
    }
    const int32_t defaultIndex = static_cast<int32_t>(attributes.getIntValue("Default Bus Index"));
    int32_t index = 0;
    while (FAttributes* entry = attributes.getNextSubAttributes("Busses")) {
        const int32_t entryIndex = index++;
        int32_t code = 0;
        // An arrangement this program does not know has no speakers: its bus could carry
        // nothing, so the entry is skipped as one without arrangement.
        const bool known = entry->getInt32("SpeakerArr", code) && ASpeakerArrangement(code).countSpeakers() > 0;
        if (!known) {
            entry->release();
            continue;
        }
        const ASpeakerArrangement arrangement(code);
        VSTChannel* channel = nullptr;
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            const ASpeakerArrangement* own = (*it)->getBusArrangement();
            if (own && own->hasSameSpeakers(arrangement) && own->countSpeakers() == arrangement.countSpeakers()) {
                channel = *it;
                candidates.erase(it);
                break;
            }
        }
        if (!channel) {
            String name;
            entry->getString("BusName", name);
            const std::string text = deviceNameUtf8(name);
            const bool added = isInput ? addInputBusOfType(text.c_str(), code, false) != nullptr
                                       : addOutputBusOfType(text.c_str(), code, false) != nullptr;
            // A bus that could not be made leaves the entry out: the last channel is another's.
            if (!added) {
                entry->release();
                continue;
            }
            channel = listOfKind(kind)->back();
        }
        // The stored default comes back on the bus of its entry, reused or made anew.
        if (entryIndex == defaultIndex)
            makeDefaultBusChannel(channel);
        channel->restoreBus(*entry);
        entry->release();
    }
    for (VSTChannel* channel : candidates)
        removeChannel(channel);
    projectLoading_ = wasLoading;
    return true;
}

bool VSTMixerDevice::store(FAttributes& attributes) const
{
    int32_t defaultInput = 0;
    int32_t defaultOutput = 0;
    for (int32_t kind : {kChannelInput, kChannelOutput}) {
        const std::vector<VSTChannel*>& channels = *listOfKind(kind);
        for (size_t i = 0; i < channels.size(); ++i) {
            auto* entry = new FAttributes();
            if (!channels[i]->store(*entry)) {
                entry->release();
                return false;
            }
            attributes.addSubAttributes(kind == kChannelInput ? "Input Channels" : "Output Channels", entry);
            if (isDefaultBusChannel(channels[i]))
                (kind == kChannelInput ? defaultInput : defaultOutput) = static_cast<int32_t>(i);
        }
    }
    attributes.setInt("Default Input", defaultInput);
    attributes.setInt("Default Output", defaultOutput);
    auto* rack = new FAttributes();
    storeInstrumentRack(*rack);
    attributes.addSubAttributes("Synth Rack", rack);
    if (mutePreSendInMute_)
        attributes.setInt("MutePreSendInMute", 1);
    return true;
}

namespace {

const UTranslatedString kLoadingMixer("Loading Mixer");
const UTranslatedString kLoadingInstruments("Loading VST Instruments");

// The progress window a project's mixer shows while it loads, where there is a user interface:
// made and shown with "Loading Mixer", told each further step, emptied and taken down when the
// loading ends.
class LoadingProgress
{
public:
    // The mixer's slot lets each channel tell its own step while the window is up.
    explicit LoadingProgress(UProgressDialog*& published) : published_(published)
    {
        if (!UController::instance())
            return;
        dialog_ = new UProgressDialog(nullptr, nullptr, UProgressDialog::kIndeterminate);
        dialog_->setText(kLoadingMixer.text());
        dialog_->show();
        UProgressDialog::yield();
        published_ = dialog_;
    }
    ~LoadingProgress()
    {
        if (!dialog_)
            return;
        published_ = nullptr;
        dialog_->setText(u"");
        dialog_->close();
        dialog_->release();
    }
    LoadingProgress(const LoadingProgress&) = delete;
    LoadingProgress& operator=(const LoadingProgress&) = delete;

    void show(const char16_t* text)
    {
        if (dialog_)
            dialog_->setText(text);
    }

private:
    UProgressDialog*& published_;
    UProgressDialog* dialog_ = nullptr;
};

} // namespace

void VSTMixerDevice::showLoadingProgress(const char16_t* text)
{
    if (loadingProgress_)
        loadingProgress_->setText(text);
}

bool VSTMixerDevice::restore(const FAttributes& stored)
{
    // Read through a copy: the caller's list positions stay where they are.
    auto* attributes = static_cast<FAttributes*>(stored.clone());
    // A record of another kind of channel refuses the whole mixer before anything of the current
    // one goes; a bad value in a record loses only itself (below).
    if (!areChannelsRestorable(*attributes)) {
        attributes->release();
        return false;
    }
    const bool wasLoading = projectLoading_;
    projectLoading_ = true;
    // The channels' load warnings wait in the load report for the project's load to show them.
    ULoadCollecting collecting;
    emptyInstrumentRack();
    removeAllChannels();
    UpdateHandler::instance()->triggerDeferedUpdates();
    LoadingProgress progress(loadingProgress_);
    EngineLock lock;
    int64_t mute = 0;
    if (attributes->getInt64("MutePreSendInMute", mute))
        setMutePreSendInMute(mute > 0);
    bool restored = true;
    for (int32_t kind : {kChannelInput, kChannelOutput}) {
        const char* list = kind == kChannelInput ? "Input Channels" : "Output Channels";
        while (restored) {
            FAttributes* entry = attributes->getNextSubAttributes(list);
            if (!entry)
                break;
            VSTChannel* channel = makeBusChannel(kind, "");
            // A value the channel cannot take is left out and keeps the new channel's default:
            // the rest of the record and the other channels are read as stored.
            const std::vector<std::string> damaged = VSTChannel::removeDamagedKeys(*entry);
            restored = channel && adoptChannel(channel);
            // The children of single speakers are not stored: the channel gets them as a new bus
            // of its arrangement has them (a mono input none), before the restore adds the stored
            // children of more speakers after them, where a new bus's would be.
            int32_t code = ASpeakerArrangement::kEmpty;
            if (restored && entry->getInt32("SpeakerArr", code)) {
                const ASpeakerArrangement speakers(code);
                if (speakers.countSpeakers() > 0) {
                    channel->setBusArrangement(speakers);
                    addSpeakerChildBusses(channel, speakers);
                }
            }
            restored = restored && channel->restore(*entry);
            entry->release();
            if (!restored)
                break;
            reportDamagedKeys(damaged, *channel,
                              u"The value \"%s\" of the channel \"%s\" could not be read and was reset.");
            if (kind == kChannelInput) {
                busses_->addBus(static_cast<VSTInputChannel*>(channel)->getInputBus());
                busses_->addBus(static_cast<VSTInputChannel*>(channel)->getRecorder());
            } else {
                busses_->addBus(static_cast<VSTOutputChannel*>(channel)->getMainBus());
                busses_->addBus(static_cast<VSTOutputChannel*>(channel)->getDriverBus());
            }
        }
    }
    if (auto* input = static_cast<VSTChannel*>(
            getChannelOfKind(kChannelInput, static_cast<int32_t>(attributes->getIntValue("Default Input")))))
        makeDefaultBusChannel(input);
    if (auto* output = static_cast<VSTChannel*>(
            getChannelOfKind(kChannelOutput, static_cast<int32_t>(attributes->getIntValue("Default Output")))))
        makeDefaultBusChannel(output);
    if (FAttributes* rack = restored ? attributes->getNextSubAttributes("Synth Rack") : nullptr) {
        progress.show(kLoadingInstruments.text());
        restoreInstrumentRack(*rack);
        rack->release();
    }
    attributes->release();
    projectLoading_ = wasLoading;
    return restored;
}

void VSTMixerDevice::setMutePreSendInMute(bool on)
{
    if (on == mutePreSendInMute_)
        return;
    mutePreSendInMute_ = on;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        channel->setMutePreSend(on);
    previewChannel_->setMutePreSend(on);
}

bool VSTMixerDevice::saveMixerSettings(const ConstString& path, bool selectedOnly, String& message) const
{
    message = u"";
    std::vector<VSTChannel*> channels;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        if (!selectedOnly || channel->isSelected())
            channels.push_back(channel);
    // Checked before the file is made, so that no file is left behind and none is replaced.
    if (channels.empty()) {
        setTranslated(message, u"No selected Channel!");
        return false;
    }
    FNFileSystem& files = FNFileSystem::instance();
    FNPath target(path, kFile);
    int32_t error = 0;
    FStream* stream = files.createStream(&target, kStreamWrite, &error);
    if (!stream) {
        setSaveFailure(message, error);
        return false;
    }
    stream->setByteOrder(FStreamer::kBigEndian);
    // The trees are written a few bytes at a time, each a system call to the file stream: they
    // go through a block buffer, which fails for good when a block could not be written.
    constexpr int32_t kWriteBlockBytes = 64 * 1024;
    bool written = false;
    if (auto buffered = IPtr<FBufferedStream>::adopt(new (std::nothrow) FBufferedStream(stream, kWriteBlockBytes, true));
        buffered && buffered->isOk()) {
        written = writeSettingsChunks(*buffered, channels);
        buffered->flush();
        written = written && buffered->isOk();
    }
    auto* file = static_cast<FFileStream*>(stream);
    if (!written)
        file->discard();
    // Kept past the close, which records the error of a file that could not be put in place.
    IPtr<FFileStream> kept(file);
    if (files.closeStream(stream) && written)
        return true;
    setSaveFailure(message, file->getError(true));
    return false;
}

bool VSTMixerDevice::loadMixerSettings(const ConstString& path, bool selectedOnly, String& message)
{
    message = u"";
    FNFileSystem& files = FNFileSystem::instance();
    FNPath source(path, kFile);
    FStream* stream = files.openStream(&source, kStreamRead, nullptr);
    std::vector<SettingsChunk> chunks;
    bool valid = false;
    if (stream) {
        stream->setByteOrder(FStreamer::kBigEndian);
        valid = readSettingsChunks(*stream, chunks);
        files.closeStream(stream);
    }
    // A record of no channel's kind refuses the file before any channel takes anything from it,
    // and so does a chunk whose kind code is no channel's or is not its record's: the writer
    // gives each chunk its channel's kind, so either is damage, where the mismatch below would
    // fill the channels before it. A bad value in a record loses only itself (below).
    for (const SettingsChunk& chunk : chunks)
        valid = valid && (chunk.kind == kAnyKind || isChannelKind(chunk.kind)) &&
                (!chunk.settings || VSTChannel::isOfKind(*chunk.settings, chunk.kind));
    // The channel of each chunk, in turn, up to the first chunk without one or of another kind
    // than its channel: found before any is filled, so that a file that cannot be applied
    // changes nothing.
    std::vector<VSTChannel*> targets;
    const SettingsChunk* mismatched = nullptr;
    VSTChannel* mismatchedTarget = nullptr;
    int32_t position = 0;
    int32_t rank = 0;
    for (const SettingsChunk& chunk : chunks) {
        if (!valid)
            break;
        VSTChannel* target = nullptr;
        if (selectedOnly) {
            for (int32_t i = 0, seen = 0; VSTChannel* channel = getChannelAt(i); ++i)
                if (channel->isSelected() && seen++ == rank) {
                    target = channel;
                    break;
                }
            ++rank;
        } else {
            target = getChannelAt(position);
        }
        if (!target)
            break;
        if (chunk.kind != kAnyKind && chunk.kind != target->getKind()) {
            mismatched = &chunk;
            mismatchedTarget = target;
            break;
        }
        // An older chunk would give its channel settings that are never read: the file is
        // refused, where loading the rest would report success.
        valid = chunk.settings != nullptr;
        targets.push_back(target);
        position = indexInOrder(target) + 1;
    }
    if (!valid) {
        setTranslated(message, u"The file could not be opened because it contains invalid data.");
        return false;
    }
    EngineLock lock;
    ULoadCollecting collecting;
    for (size_t i = 0; i < targets.size(); ++i) {
        // A value the channel cannot take is left out and keeps what the channel has, as in a
        // project's mixer: the rest of the settings and the other channels are read.
        const std::vector<std::string> damaged = VSTChannel::removeDamagedKeys(*chunks[i].settings);
        targets[i]->restoreState(*chunks[i].settings, VSTChannel::kRestoreSettings);
        reportDamagedKeys(damaged, *targets[i],
                          u"The value \"%s\" of the channel \"%s\" could not be read; the channel keeps its own.");
    }
    // The channels' warnings become the message the command shows, also behind the mismatch
    // text: the report starts empty for the next load.
    String warnings;
    ULoadReport& report = ULoadReport::instance();
    if (collecting.isOutermost()) {
        warnings = report.getText();
        report.clear();
    }
    // The channels filled before the mismatched chunk keep what they took.
    if (mismatched) {
        message.printf16(UTranslator::translateText(u"Cannot load settings of a channel \"%s\" into a channel \"%s\": Channel Type Mismatch."),
                         String(VSTChannel::getKindName(mismatched->kind)).text16(),
                         deviceNameText(mismatchedTarget->getDeviceNodeName()).text16());
        if (!warnings.isEmpty())
            message.append16(u"\n").append(warnings);
        return false;
    }
    if (collecting.isOutermost())
        message = warnings;
    return true;
}

const FFileType& VSTMixerDevice::getSettingsFileType()
{
    static const FFileType type(u"ZED Udira Settings", u"VSMX", u"vmx", u"vmx",
                                u"application/x-vnd.Tarvolund-vst-mixer-settings", u"com.tarvolund.vst.mixer.settings");
    return type;
}

bool VSTMixerDevice::runMixerSettingsCommand(int32_t code)
{
    static constexpr struct
    {
        int32_t code;
        const char16_t* title;
    } kTitles[] = {
        {kSaveSelectedChannels, u"Save Selected Channels"}, {kLoadSelectedChannels, u"Load Selected Channels"},
        {kSaveInstruments, u"Save VST Synths"},             {kLoadInstruments, u"Load VST Synths"},
        {kSaveAllChannels, u"Save All Mixer Settings"},     {kLoadAllChannels, u"Load All Mixer Settings"},
    };
    const char16_t* title = nullptr;
    for (const auto& entry : kTitles)
        if (entry.code == code)
            title = entry.title;
    if (!title)
        return false;
    const ConstString translated(UTranslator::translateText(title));
    const bool saving = code == kSaveSelectedChannels || code == kSaveAllChannels || code == kSaveInstruments;
    IPtr<FNPath> path = IPtr<FNPath>::adopt(saving ? selectFileOfType(translated, getSettingsFileType(), nullptr)
                                                   : selectExistingFileOfType(translated, getSettingsFileType(), nullptr));
    if (!path || code == kSaveInstruments || code == kLoadInstruments)
        return false;
    String full;
    path->getFullPath(full);
    String message;
    const bool selectedOnly = code == kSaveSelectedChannels || code == kLoadSelectedChannels;
    const bool done = saving ? saveMixerSettings(full, selectedOnly, message) : loadMixerSettings(full, selectedOnly, message);
    if (!message.isEmpty())
        showAlert(message.text16(), kAlertWarning);
    return done;
}

bool VSTMixerDevice::copyChannelSettings()
{
    VSTChannel* source = nullptr;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i)
        if (channel->isSelected()) {
            source = channel;
            break;
        }
    if (!source) {
        if (clipboard_)
            clipboard_->release();
        clipboard_ = nullptr;
        return false;
    }
    if (!clipboard_)
        clipboard_ = new FAttributes();
    // Emptied first: a channel's lists would otherwise grow with every copy.
    clipboard_->removeAll();
    // A copy that could not be made whole leaves nothing to paste.
    if (source->store(*clipboard_) && clipboard_->detachObjects())
        return true;
    clipboard_->release();
    clipboard_ = nullptr;
    return false;
}

bool VSTMixerDevice::pasteChannelSettings()
{
    if (!clipboard_)
        return false;
    EngineLock lock;
    bool pasted = false;
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        if (!channel->isSelected())
            continue;
        clipboard_->resetReadPositions();
        channel->restoreState(*clipboard_, VSTChannel::kRestoreSettings);
        pasted = true;
    }
    return pasted;
}

} // namespace vorn

// VSTAudioChannel's takes: the record file made while armed, the write steps that cut the take
// out of the record input's ring by time, and the stop that puts the file in place.
#include "vstmixer/vstchannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "audiofile/audiofile.h"
#include "audiofile/audiofiletypes.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/ffiletype.h"
#include "collect/utranslator.h"
#include "gui/shell/ualertbox.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>

namespace vorn {

namespace {

constexpr int32_t kMaxWriteFrames = 65536;

// The format a record file is made with: the record input's speakers, the engine's rate and
// the record bit depth.
class RecordFormat final : public AudioStream
{
public:
    RecordFormat(const ASpeakerArrangement& speakers, double rate, int32_t bits, int32_t byteOrder)
        : speakers_(speakers), channels_(speakers.countSpeakers()), rate_(rate), bits_(bits), byteOrder_(byteOrder)
    {
    }
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override
    {
        arrangement.assign(speakers_);
        return true;
    }
    int32_t getFrameSize() override { return channels_ * bits_ / 8; }
    int32_t getByteOrder() override { return byteOrder_; }
    int32_t getChannelCount() override { return channels_; }
    float getSampleRate() override { return float(rate_); }
    int32_t getSampleFormat() override { return bits_ == 32 ? kSampleFloat : kSampleSigned; }
    int32_t getSampleSize() override { return bits_; }
    AudioAccessStream* openAccess(int32_t mode) override { return nullptr; }

private:
    ASpeakerArrangement speakers_;
    int32_t channels_;
    double rate_;
    int32_t bits_;
    int32_t byteOrder_;
};

// Stores the samples in the record file's form: 16 or 24-bit signed, rounded and clipped, or
// 32-bit float, in the byte order (0 little-endian).
void storeSamples(const float* in, size_t count, int32_t bits, int32_t byteOrder, uint8_t* out)
{
    const int32_t bytes = bits / 8;
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        if (bits == 32) {
            std::memcpy(&word, &in[i], 4);
        } else {
            const double scale = bits == 16 ? 32768.0 : 8388608.0;
            // NaN has no integer value: it is stored as silence.
            const double sample = std::isnan(in[i]) ? 0.0 : std::nearbyint(double(in[i]) * scale);
            word = uint32_t(int32_t(std::clamp(sample, -scale, scale - 1.0)));
        }
        for (int32_t b = 0; b < bytes; ++b) {
            const int32_t shift = 8 * (byteOrder == 0 ? b : bytes - 1 - b);
            out[i * size_t(bytes) + size_t(b)] = uint8_t(word >> shift);
        }
    }
}

// The frames of the seconds at the rate. Seconds name a frame only to their rounding: a count
// within a ten-thousandth of a frame of whole frames is those.
double framesOf(double seconds, double rate)
{
    constexpr double kFrameTolerance = 1e-4;
    const double frames = rate * seconds;
    const double nearest = std::nearbyint(frames);
    return std::abs(frames - nearest) < kFrameTolerance ? nearest : frames;
}

// The whole frames a span of the seconds takes at the rate, rounded up: a stop on a frame ends
// the take just before that frame whichever way its seconds rounded.
int64_t framesCovering(double seconds, double rate)
{
    return int64_t(std::ceil(framesOf(seconds, rate)));
}

std::string nativeTextOf(const FNPath& path)
{
    char buffer[FNFileSystem::kNativeTextSize];
    return FNFileSystem::getNativeText(path, buffer) ? std::string(buffer) : std::string();
}

double preRecordSeconds()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    return deck ? deck->getPreRecordSeconds() : 0.0;
}

void showRecordAlert(const char16_t* text)
{
    showAlert(UTranslator::translateText(text), kAlertWarning);
}

// The paths of the record files made and not yet put in place, of every channel: a prepared
// file is not on disk until its take closes it, so that a name free on disk may be taken. They
// are kept composed and in lower case: a record folder on a volume that ignores case or
// normalises names takes "Bass_01" and "bass_01" as one file, and the second take would find its
// name taken when it is put in place.
std::mutex reservedPathsMutex;
std::set<std::u16string>& reservedPaths()
{
    static std::set<std::u16string> paths;
    return paths;
}

// Reserves the path for a record file; false when it is on disk or reserved.
bool reserveRecordPath(const std::string& path)
{
    const std::u16string key = foldedPath(path);
    std::lock_guard<std::mutex> guard(reservedPathsMutex);
    if (::access(path.c_str(), F_OK) == 0)
        return false;
    return reservedPaths().insert(key).second;
}

void releaseRecordPath(const std::string& path)
{
    const std::u16string key = foldedPath(path);
    std::lock_guard<std::mutex> guard(reservedPathsMutex);
    reservedPaths().erase(key);
}

// Whether the input will never give the offset of the engine clock's run: it has none for it
// while it has one for a later run, which is kept in its place. Never for no run (-1).
bool runOffsetLost(VstOpRecorder* input, int64_t run)
{
    int64_t offset = 0;
    if (run < 0 || input->getSongOffset(offset, run))
        return false;
    const int64_t latest = VstProcessTimer::getInstance()->readState().runCount;
    for (int64_t later = latest; later > run && later >= latest - VstOpRecorder::kEarlierRuns; --later)
        if (input->getSongOffset(offset, later))
            return true;
    return false;
}

} // namespace

void VSTAudioChannel::setRecordBaseName(const char* text)
{
    // The name as a file name: no folder separators, no dots, at most 32 characters (UTF-8:
    // the cut falls before a code point's first byte).
    std::string base = text ? text : "";
    for (char& c : base)
        if (c == '/' || c == '\\' || c == '.' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    size_t cut = 0;
    for (int32_t characters = 0; cut < base.size() && characters < 32; ++characters)
        do
            ++cut;
        while (cut < base.size() && (uint8_t(base[cut]) & 0xC0) == 0x80);
    base.resize(cut);
    {
        FScopedLock guard(recordLock_);
        recordBaseName_ = base;
        recordFileCounter_ = 0;
    }
    if (!isRecording())
        renewRecordFile();
}

int32_t VSTAudioChannel::getRecordLatency() const
{
    VSTInputChannel* source = getSourceInputChannel();
    VstDeck* deck = VstDeck::getEngineDevice();
    if (!source || !deck)
        return 0;
    // Summed wide and bounded as the graph's latencies are, on both sides since the shift may
    // be negative: a damaged stored shift, or a sum of large latencies, would overflow.
    int64_t latency = int64_t(deck->getRecordShiftSamples()) + source->getInputBus()->getLatencySamples();
    if (deck->hasEngineFlag(VstDeck::kRecordLatencyCompensation))
        if (VstProcessChannel* unit = source->getProcessUnit())
            latency += unit->getLatencySamples();
    return static_cast<int32_t>(std::clamp<int64_t>(latency, -kMaxLatencySamples, kMaxLatencySamples));
}

std::string VSTAudioChannel::makeRecordFileName()
{
    if (recordFileCounter_ == std::numeric_limits<int32_t>::max())
        return {};
    ++recordFileCounter_;
    // The base holds up to 128 bytes: the name is built at its full length, never cut.
    char counter[16];
    std::snprintf(counter, sizeof counter, "_%02d", recordFileCounter_);
    return recordBaseName_ + counter;
}

bool VSTAudioChannel::prepareRecordFile()
{
    std::unique_lock<FLock> guard(recordLock_);
    VstOpRecorder* input = getRecordInput();
    const ASpeakerArrangement* arrangement = input ? input->getOutputArrangement(0) : nullptr;
    // A prepared file made before the record input got other speakers would not name them, or
    // cannot take the input's frames: it is made again, under the first free name, as a renewal
    // makes it. Compared with the speakers the file was made for, not those it reads back as
    // (a B-format file names none and reads back as Quadro). An input of no speakers keeps the
    // file, so that the punch in says why it cannot record.
    if (recordFile_ && !isRecording() && arrangement && arrangement->countSpeakers() > 0 && recordSpeakers_ &&
        recordSpeakers_->differsFrom(*arrangement)) {
        dropRecordWriter();
        recordFile_ = nullptr;
        recordFileCounter_ = 0;
    }
    if (recordFile_)
        return true;
    // Until a file is made the path names none: not the last take's, nor a discarded one's.
    recordFilePath_.clear();
    VstDeck* deck = VstDeck::getEngineDevice();
    FNPath* own = getRecordFolder();
    FNPath* folder = own ? own : deck ? deck->getRecordFolder() : nullptr;
    if (!deck || !arrangement || arrangement->countSpeakers() < 1 || !folder)
        return false;
    // The chosen type gives the file's form and extension; without one a Wave file is made.
    const FFileType* chosen = deck->getRecordFileType();
    const FFileType& type = chosen ? *chosen : *AudioFileTypes::getBuiltIn(AudioFileTypes::kWave);
    const int32_t depth = deck->getRecordBitDepth();
    const int32_t bits = depth == 24 || depth == 32 ? depth : 16;
    if (!makeRecordFile(*folder, *arrangement, type, bits)) {
        guard.unlock();
        showRecordAlert(u"Could not create record file!");
        return false;
    }
    return true;
}

bool VSTAudioChannel::makeRecordFile(const FNPath& folder, const ASpeakerArrangement& arrangement,
                                     const FFileType& type, int32_t bits)
{
    VstDeck* deck = VstDeck::getEngineDevice();
    if (!deck)
        return false;
    const bool aiff = type.getName() == AudioFileTypes::getBuiltIn(AudioFileTypes::kAiff)->getName();
    const std::string extension = String(type.getExtension()).text8();
    FNPath path(folder);
    // The first free name. Every counter gives a name of its own, so the search ends at the first
    // free one; only a counter at the end of its range ends it without one, and then the counter
    // goes back to where the search began, so that a later search tries those names again.
    const int32_t counterBefore = recordFileCounter_;
    std::string native;
    for (std::string name = makeRecordFileName(); !name.empty(); name = makeRecordFileName()) {
        path.assign(folder);
        path.descend(String().assignUtf8((name + "." + extension).c_str()), kFile);
        native = nativeTextOf(path);
        if (native.empty() || reserveRecordPath(native))
            break;
        native.clear();
    }
    if (native.empty())
        recordFileCounter_ = counterBefore;
    // The file's rate is the one its frames are captured at: the engine clock's.
    auto format = IPtr<RecordFormat>::adopt(
        new RecordFormat(arrangement, VSTRecorder::getEngineRate(), bits, aiff ? 1 : 0));
    auto file = IPtr<AudioFile>::adopt(native.empty() ? nullptr : AudioFile::createForWriting(path, *format, type));
    // A broadcast-wave file starts with the recording defaults; its take sets the date and the
    // time reference.
    if (file && file->getBroadcastInfo())
        file->setBroadcastInfo(ABroadcastChunkHandler::recordingDefaults());
    AudioAccessStream* writer =
        file ? file->openWriteAccess(AudioStream::kWriteMode | AudioStream::kKeepWrittenMode) : nullptr;
    if (!writer) {
        releaseRecordPath(native);
        return false;
    }
    recordFile_ = file;
    recordSpeakers_ = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement(arrangement));
    recordWriter_ = writer;
    recordFilePath_ = native;
    recordBits_ = bits;
    recordByteOrder_ = aiff ? 1 : 0;
    return true;
}

bool VSTAudioChannel::moveTakeToFreeName()
{
    const FFileType* type = recordFile_ ? recordFile_->getFileType() : nullptr;
    if (!type || !recordSpeakers_)
        return false;
    // The take stays in the folder its file was made in, whatever folder was chosen since.
    FNPath folder(recordFile_->getPath());
    if (!folder.ascend())
        return false;
    // The take's values (its record date) and the speakers its file was made for go with it.
    const BroadcastInfo* values = recordFile_->getBroadcastInfo();
    const std::optional<BroadcastInfo> take = values ? std::optional<BroadcastInfo>(*values) : std::nullopt;
    const IPtr<ASpeakerArrangement> speakers = recordSpeakers_;
    dropRecordWriter();
    recordFile_ = nullptr;
    recordFilePath_.clear();
    if (!makeRecordFile(folder, *speakers, *type, recordBits_))
        return false;
    if (take)
        recordFile_->setBroadcastInfo(*take);
    return true;
}

bool VSTAudioChannel::discardRecordFile()
{
    FScopedLock guard(recordLock_);
    if (isRecording())
        return false;
    dropRecordWriter();
    // The prepared file never reached the disk: its path names nothing any more (after the
    // writer's drop, which frees the name by it).
    if (recordFile_)
        recordFilePath_.clear();
    recordFile_ = nullptr;
    return true;
}

void VSTAudioChannel::dropRecordWriter()
{
    if (!recordWriter_)
        return;
    // Disposed unclosed, the writer leaves nothing on disk.
    recordWriter_->dispose();
    recordWriter_ = nullptr;
    releaseRecordPath(recordFilePath_);
}

bool VSTAudioChannel::setRecordFolder(FNPath* folder)
{
    if (folder && !folder->isFolder())
        return false;
    {
        FScopedLock guard(recordLock_);
        recordFolder_ = folder;
    }
    if (FNPath* inUse = getRecordFolder())
        VstDeck::removeLeftPreparedTakes(*inUse);
    if (!isRecording())
        renewRecordFile();
    if (VstDeck* deck = VstDeck::getEngineDevice())
        deck->setEngineFlag(VstDeck::kCheckRecordSpace, true);
    return true;
}

void VSTAudioChannel::restoreRecordFolder(const FAttributes& attributes)
{
    auto stored = IPtr<CmObject>::adopt(attributes.getObject("RecordDir", "FNPath"));
    if (!stored)
        return;
    auto folder = IPtr<FNPath>::adopt(new FNPath(static_cast<const FNPath&>(*stored)));
    setRecordFolder(folder.get());
}

FNPath* VSTAudioChannel::getRecordFolder() const
{
    if (!recordFolder_ || FNFileSystem::instance().isAbsolutePath(*recordFolder_))
        return recordFolder_.get();
    VstDeck* deck = VstDeck::getEngineDevice();
    return deck ? deck->getRecordFolder() : nullptr;
}

int64_t VSTAudioChannel::notify(FMessage* message)
{
    if (message && message->isId("Set Record Folder")) {
        CmObject* path = message->getObject("Path");
        setRecordFolder(path && path->isTypeOf("FNPath") ? static_cast<FNPath*>(path) : nullptr);
        return 1;
    }
    if (message && message->isId("Has Extern Record Folder"))
        return recordFolder_ ? 1 : 0;
    return VSTChannel::notify(message);
}

bool VSTAudioChannel::renewRecordFile()
{
    {
        FScopedLock guard(recordLock_);
        recordFileCounter_ = 0;
        if (!recordFile_)
            return false;
    }
    if (!isRecording())
        discardRecordFile();
    return prepareRecordFile();
}

bool VSTAudioChannel::startRecording(double startSeconds, int64_t clockRun)
{
    VstOpRecorder* input = getRecordInput();
    if (!input)
        return false;
    const int32_t latency = getRecordLatency();
    std::unique_lock<FLock> guard(recordLock_);
    if (!recordFile_)
        return false;
    if (recordFile_->getChannelCount() != input->getRingChannels()) {
        guard.unlock();
        showAlert(u"Can't record: Record File to Input Bus channel count mismatch!", kAlertWarning);
        return false;
    }
    // Without its ring the input captures nothing: the take would run and keep no audio.
    if (input->lacksRingMemory()) {
        guard.unlock();
        showAlert(u"Not enough memory!", kAlertWarning);
        return false;
    }
    // A stop time is the running take's only: what an earlier take left goes with it. An earlier
    // take's failure stays until the GUI thread takes it, but is no failure of this take.
    channelFlags_.fetch_and(~(kFlagRecordError | kFlagRecordFinishing));
    recordStart_ = startSeconds;
    recordRun_ = clockRun;
    recordLatency_ = latency;
    stopTime_ = -1.0;
    actualStart_ = kRecordStartNotSet;
    fileStartPosition_ = 0;
    writtenFrames_ = 0;
    if (const BroadcastInfo* values = recordFile_->getBroadcastInfo()) {
        BroadcastInfo take = *values;
        ABroadcastChunkHandler::setRecordDateNow(take);
        recordFile_->setBroadcastInfo(take);
    }
    const size_t samples = size_t(kMaxWriteFrames) * size_t(recordFile_->getChannelCount());
    takeFloats_.assign(samples, 0.0f);
    takeBytes_.assign(samples * size_t(recordBits_ / 8), 0);
    channelFlags_.fetch_or(kFlagRecording);
    deferUpdate(1019);
    return true;
}

int32_t VSTAudioChannel::writeRecordedAudio()
{
    FScopedLock guard(recordLock_);
    return writeTakeLocked();
}

void VSTAudioChannel::failTake(RecordFailure failure)
{
    // The failure and whether its take runs go into one word, which the GUI thread takes in one
    // exchange: read apart, a failure met between the two reads would end the takes with the
    // failure taken before it and be said again at the next idle. The word is only raised here,
    // so that a failure taken meanwhile is not brought back. The record lock, held here and where
    // the take ends, keeps the take's state still.
    const int32_t running = (channelFlags_.load() & kFlagRecording) ? kRunningTakeFailed : 0;
    int32_t kept = recordFailure_.load();
    while (true) {
        const int32_t raised = std::max(kept & kFailureBits, int32_t(failure)) | (kept & kRunningTakeFailed) | running;
        if (raised == kept || recordFailure_.compare_exchange_weak(kept, raised))
            break;
    }
    // Raised after the word, so that whoever sees the flag also finds the failure to take.
    channelFlags_.fetch_or(kFlagRecordError);
}

int32_t VSTAudioChannel::writeTakeLocked()
{
    const uint32_t flags = channelFlags_.load();
    VstOpRecorder* input = getRecordInput();
    if (!(flags & kFlagRecording) || !recordFile_ || !input || (flags & kFlagRecordError))
        return 0;
    int64_t first = 0;
    int32_t count = 0;
    if (!input->getCapturedRange(first, count) || count <= 0)
        return 0;
    // The take's seconds are the engine clock's: its frames are counted at the clock's rate.
    const double rate = VSTRecorder::getEngineRate();
    const int64_t u = writtenFrames_;
    if (u == 0 && actualStart_ == kRecordStartNotSet) {
        int64_t offset = 0;
        if (input->getSongOffset(offset, recordRun_)) {
            // The audio of the start time reaches the record input the record latency later.
            // A start on a frame is that frame whichever way its seconds rounded.
            const int64_t start = int64_t(framesOf(recordStart_, rate)) + recordLatency_ + offset;
            if (start < first + count) {
                const int64_t before = start - first;
                const int64_t preRecord = int64_t(preRecordSeconds() * rate);
                const int64_t kept = std::min(before, preRecord);
                actualStart_ = double(start - kept - recordLatency_ - offset) / rate;
                fileStartPosition_ = start - kept;
            }
        } else if (runOffsetLost(input, recordRun_)) {
            // The take cannot be placed on the time line: its frames are lost as overwritten
            // ones are.
            failTake(RecordFailure::kTooManyTracks);
            return 0;
        }
    }
    if (actualStart_ == kRecordStartNotSet)
        return 0;
    const bool stopping = (flags & kFlagRecordFinishing) != 0;
    const int64_t next = u + fileStartPosition_;
    const int64_t end = first + count;
    if (next < first) {
        failTake(stopping ? RecordFailure::kSilent : RecordFailure::kTooManyTracks);
        return 0;
    }
    if (next >= end)
        return 0;
    int64_t frames = end - next;
    if (stopping)
        frames = std::max<int64_t>(0, std::min<int64_t>(frames, framesCovering(stopTime_ - actualStart_, rate) - u));
    frames = std::min<int64_t>(frames, kMaxWriteFrames);
    if (frames < 1)
        return 0;
    const auto n = int32_t(frames);
    if (!input->read(next, n, takeFloats_.data())) {
        failTake(RecordFailure::kTooManyTracks);
        return 0;
    }
    const size_t samples = size_t(n) * size_t(recordFile_->getChannelCount());
    storeSamples(takeFloats_.data(), samples, recordBits_, recordByteOrder_, takeBytes_.data());
    int32_t put = recordWriter_->write(n, takeBytes_.data());
    // The name was free when the file was made, but the file is on disk only from its first
    // frames, and another copy of the program recording into the folder may have taken the name
    // meanwhile: the take goes on under the next free name, where no frame of it is yet.
    while (put == AudioFile::kWriteNameTaken && u == 0) {
        if (!moveTakeToFreeName()) {
            failTake(RecordFailure::kFileNotPlaced);
            return 0;
        }
        put = recordWriter_->write(n, takeBytes_.data());
    }
    if (put != n) {
        failTake(RecordFailure::kDiskWrite);
        return 0;
    }
    writtenFrames_ += n;
    return 1;
}

VSTAudioChannel::TakenRecordFailure VSTAudioChannel::takeRecordFailure()
{
    const int32_t taken = recordFailure_.exchange(int32_t(RecordFailure::kNone));
    return {RecordFailure(taken & kFailureBits), (taken & kRunningTakeFailed) != 0};
}

void VSTAudioChannel::setStopTime(double seconds)
{
    FScopedLock guard(recordLock_);
    if (!isRecording())
        return;
    // The earlier stop stays: a later end of the take (the GUI thread's, after the transport's
    // stop) writes nothing past the transport's stop.
    if (hasStopTime() && stopTime_ <= seconds)
        return;
    stopTime_ = seconds;
    channelFlags_.fetch_or(kFlagRecordFinishing);
}

void VSTAudioChannel::stopRecording(double stopSeconds)
{
    stopRecording(stopSeconds, std::chrono::steady_clock::now() + kStopWait);
}

void VSTAudioChannel::stopRecording(double stopSeconds, std::chrono::steady_clock::time_point waitUntil)
{
    VstOpRecorder* input = getRecordInput();
    const double rate = VSTRecorder::getEngineRate();
    bool waits = false;
    double stop = stopSeconds;
    {
        FScopedLock guard(recordLock_);
        if (!isRecording())
            return;
        if (hasStopTime())
            stop = std::min(stop, stopTime_);
        stopTime_ = stop;
        channelFlags_.fetch_or(kFlagRecordFinishing);
        waits = input && !(channelFlags_.load() & kFlagRecordError);
    }
    // The record input's position just past the take's end: from the file's start once the
    // write steps set it; before that (the start not yet captured) from the stop's time as the
    // start's is found. False when the engine gives no project position to find it by.
    const auto endPosition = [&](int64_t& position) {
        FScopedLock guard(recordLock_);
        if (actualStart_ != kRecordStartNotSet) {
            position = fileStartPosition_ + int64_t(rate * (stop - actualStart_));
            return true;
        }
        int64_t offset = 0;
        if (!input->getSongOffset(offset, recordRun_))
            return false;
        position = int64_t(rate * stop) + recordLatency_ + offset;
        return true;
    };
    // The wait runs without the record lock, so that the preload thread's writes go on.
    if (waits) {
        VstDeck* deck = VstDeck::getEngineDevice();
        VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
        while (std::chrono::steady_clock::now() < waitUntil) {
            int64_t first = 0;
            int32_t count = 0;
            int64_t end = 0;
            if (!input->getCapturedRange(first, count) || !endPosition(end) || first + count > end)
                break;
            if (root && root->isStopped())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The take's writer and file, closed once the take has ended.
    AudioAccessStream* writer = nullptr;
    IPtr<AudioFile> file;
    std::string path;
    bool empty = false;
    {
        FScopedLock guard(recordLock_);
        // The rest of the take, in steps: with the stop time set a step ends there.
        while (writeTakeLocked() == 1) {
        }
        channelFlags_.fetch_and(~(kFlagRecording | kFlagRecordFinishing));
        // A failure not yet taken stays, as a finished take's.
        recordFailure_.fetch_and(~kRunningTakeFailed);
        // A broadcast-wave take tells where its first frame lies on the time line.
        const BroadcastInfo* values = recordFile_ ? recordFile_->getBroadcastInfo() : nullptr;
        if (values && actualStart_ != kRecordStartNotSet) {
            BroadcastInfo take = *values;
            take.timeReference = ABroadcastChunkHandler::timeReferenceOf(actualStart_, recordFile_->getSampleRate());
            recordFile_->setBroadcastInfo(take);
        }
        writer = recordWriter_;
        recordWriter_ = nullptr;
        empty = writtenFrames_ == 0;
        file = std::move(recordFile_);
        path = recordFilePath_;
        takeFloats_ = {};
        takeBytes_ = {};
    }
    // Closed without the record lock: the close flushes the take to the disk, and copies it
    // whole to a new file where its folder was removed meanwhile, which for a long take lasts
    // long, while the preload thread takes the lock for every take's writes in turn. The
    // channel no longer records, so nothing else reaches the writer; its name stays reserved
    // until the file stands at it.
    if (writer) {
        // A take that kept no frame (stopped as soon as it started) holds nothing: disposed
        // unclosed, its writer leaves no empty file behind.
        const bool placed = empty || writer->close();
        writer->dispose();
        releaseRecordPath(path);
        // A take whose file could not be put in place (a failed flush to the disk, a name
        // taken meanwhile) is reported as the disk's failure.
        if (!placed) {
            FScopedLock guard(recordLock_);
            failTake(RecordFailure::kFileNotPlaced);
        }
    }
    deferUpdate(1020);
}

double VSTAudioChannel::getActualRecordStart() const
{
    return actualStart_ == kRecordStartNotSet ? 0.0 : actualStart_;
}

std::string VSTAudioChannel::getRecordFilePath() const
{
    FScopedLock guard(recordLock_);
    return recordFilePath_;
}

} // namespace vorn

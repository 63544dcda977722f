// Stream utilities: the zero-crossing search, writing a stream to a file and the split-file
// names.
#include "audio/streams/streamutilities.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiostream.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "base/fstring.h"
#include "collect/utranslator.h"
#include "gui/controls/uprogressdisplay.h"
#include "gui/menus/umenu.h"
#include "gui/shell/ualertbox.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fprogresshook.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vorn {

namespace {

constexpr int32_t kBlockFrames = 4096;
constexpr int32_t kWriteBlockFrames = 16384;
constexpr int64_t kSpaceReserve = 2048;
constexpr int32_t kQuietFrames = 50;

// The quiet-run check: samples within 4 of a reference between -99 and 99, counted.
struct QuietRun
{
    explicit QuietRun(int32_t channels) : channels(channels) {}
    // True when the run has become long enough to call the signal silent or constant.
    bool add(int32_t s)
    {
        if (s < -99 || s > 99)
            return false;
        if (std::abs(s - reference) <= 4) {
            ++count;
        } else {
            reference = s;
            count = 0;
        }
        return count / channels >= kQuietFrames;
    }
    int32_t channels;
    int32_t reference = 200;
    int32_t count = 0;
};

// What one direction of the search found.
enum class Found { kFrame, kGiveUp, kEnd };

struct Reader
{
    AudioAccessor& accessor;
    int32_t channels;
    std::vector<int16_t> block;

    // Frames from start into the block; the count read, 0 on failure.
    int32_t load(int64_t start, int32_t frames)
    {
        block.resize(size_t(frames) * size_t(channels));
        if (accessor.seek(start) != start)
            return 0;
        const int32_t got = accessor.read(frames, block.data());
        return got > 0 ? got : 0;
    }
};

// The state of one direction of the search: the quiet run, and whether the side a crossing
// starts from has been seen (a negative sample going forward, a non-negative one going back).
struct Scan
{
    explicit Scan(int32_t channels, bool forward) : quiet(channels), forward(forward) {}

    // Examines frame f of the block, its samples in channel order: kFrame when it holds a 0 or
    // the crossing, kGiveUp when the signal proved silent or constant, else kEnd (go on).
    Found examine(const Reader& reader, int32_t f)
    {
        bool crossed = false;
        for (int32_t c = 0; c < reader.channels; ++c) {
            const int32_t s = reader.block[size_t(f) * size_t(reader.channels) + size_t(c)];
            // An exact 0 ends the search at once, before it can complete a quiet run.
            if (s == 0)
                return Found::kFrame;
            if (quiet.add(s))
                return Found::kGiveUp;
            const bool from = forward ? s < 0 : s >= 0;
            if (from)
                armed = true;
            else if (armed)
                crossed = true;
        }
        return crossed ? Found::kFrame : Found::kEnd;
    }

    QuietRun quiet;
    bool forward;
    bool armed = false;
};

Found searchForward(Reader& reader, int64_t position, int64_t length, int64_t& result)
{
    Scan scan(reader.channels, true);
    for (int64_t start = position; start < length; start += kBlockFrames) {
        const int32_t got = reader.load(start, int32_t(std::min<int64_t>(kBlockFrames, length - start)));
        if (got <= 0)
            return Found::kGiveUp;
        for (int32_t f = 0; f < got; ++f) {
            const Found found = scan.examine(reader, f);
            if (found == Found::kFrame)
                result = start + f;
            if (found != Found::kEnd)
                return found;
        }
    }
    result = length;
    return Found::kEnd;
}

// From the frame at last down to the stream's start.
Found searchBackward(Reader& reader, int64_t last, int64_t& result)
{
    Scan scan(reader.channels, false);
    for (int64_t end = last + 1; end > 0; end -= kBlockFrames) {
        const int64_t start = std::max<int64_t>(0, end - kBlockFrames);
        const int32_t got = reader.load(start, int32_t(end - start));
        if (got < end - start)
            return Found::kGiveUp;
        for (int32_t f = got - 1; f >= 0; --f) {
            const Found found = scan.examine(reader, f);
            if (found == Found::kFrame)
                result = start + f + 1;
            if (found != Found::kEnd)
                return found;
        }
    }
    result = 0;
    return Found::kEnd;
}

const char16_t* const kPatterns[kSplitNameSchemes] = {u"_<SHORT>", u"_<NUM>", u" - <NUM> (<LONG>)", u".<SHORT>"};

void replaceAll(std::u16string& text, const std::u16string& placeholder, const std::u16string& value)
{
    for (size_t at = text.find(placeholder); at != std::u16string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

} // namespace

int64_t findZeroCrossing(AudioStream* stream, int64_t position)
{
    if (!stream)
        return position;
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(stream, 1));
    if (!accessor->isOpen())
        return position;
    accessor->setSampleFormat(kSampleSigned);
    accessor->setSampleSize(16);
    accessor->setByteOrder(0);
    const int64_t length = stream->getFrameCount();
    Reader reader{*accessor, accessor->getChannelCount(), {}};
    int64_t forward = position;
    if (searchForward(reader, position, length, forward) == Found::kGiveUp)
        return position;
    int64_t backward = -1;
    // The frame at the position belongs to the backward search too, so that a crossing right
    // there is found there.
    if (position > 0 && length > 0) {
        if (searchBackward(reader, std::min(position, length - 1), backward) == Found::kGiveUp)
            return position;
    }
    if (forward < 0)
        forward = 0;
    if (forward > length)
        forward = position;
    if (backward < 0)
        return forward;
    if (backward > length)
        backward = position;
    return std::llabs(position - backward) <= std::llabs(forward - position) ? backward : forward;
}

void expandSplitName(String& name, const ASpeakerProperty* speaker, int32_t channelIndex, int32_t scheme)
{
    if (scheme < 0 || scheme >= kSplitNameSchemes)
        scheme = 0;
    String number;
    number.printf16(u"%02d", channelIndex + 1);
    std::u16string text = kPatterns[scheme];
    const std::u16string num = number.text16();
    std::u16string shortName = num, longName = num;
    if (speaker) {
        String s, l;
        speaker->getShortName(s, false);
        speaker->getName(l);
        shortName = s.text16();
        longName = l.text16();
    }
    replaceAll(text, u"<SHORT>", shortName);
    replaceAll(text, u"<LONG>", longName);
    replaceAll(text, u"<NUM>", num);
    name.assign(ConstString(text.c_str()));
}

UMenu* fillSplitNameMenu()
{
    auto* menu = new UMenu;
    auto* left = new ASpeakerProperty(1);
    for (int32_t scheme = 0; scheme < kSplitNameSchemes; ++scheme) {
        String expanded, title;
        expandSplitName(expanded, left, 0, scheme);
        title.printf16(u"%d : ", scheme + 1);
        const std::u16string full = std::u16string(title.text16()) + u"\"audio" + expanded.text16() + u".wav\"";
        menu->appendItem(full.c_str(), scheme, nullptr);
    }
    left->release();
    return menu;
}

AudioFile* createFileForStream(AudioStream* stream, const FNPath* path, bool temporary)
{
    if (!stream)
        return nullptr;
    FNPath target(path ? *path : FNPath());
    if (!path) {
        if (!stream->isTypeOf("AudioFile"))
            return nullptr;
        target.assign(static_cast<AudioFile*>(stream)->getPath());
        target.makeUnique();
    }
    if (target.getName().isEmpty())
        return nullptr;
    AudioFile* file = AudioFile::createForWriting(target, *stream);
    if (file)
        file->setTemporary(temporary);
    return file;
}

namespace {

// Ends the progress display it opened. Counts beyond the display's 32-bit range are shown
// divided by one scale, so that the bar keeps their proportion.
struct ProgressScope
{
    ProgressScope(IProgressDisplay* display, int64_t frames, bool* cancel)
        : display(display), scale(FProgressHook::scaleFor(frames))
    {
        if (!display)
            return;
        display->open(1, UTranslator::translateText(u"Writing file..."), cancel);
        display->setMin(0);
        display->setMax(shown(frames));
        display->setValue(0);
    }
    ~ProgressScope()
    {
        if (display)
            display->close();
    }
    void advance(int64_t done)
    {
        if (display)
            display->setValue(shown(done));
    }
    int32_t shown(int64_t count) const
    {
        return int32_t(std::min<int64_t>(count / scale, std::numeric_limits<int32_t>::max()));
    }
    IProgressDisplay* display;
    int64_t scale;
};

bool enoughSpace(AudioStream* stream, const FNPath* path, int64_t frames)
{
    FNPath volume(path ? *path : FNPath());
    if (!path && stream->isTypeOf("AudioFile"))
        volume.assign(static_cast<AudioFile*>(stream)->getPath());
    int64_t free = 0;
    if (!FNFileSystem::instance().getFreeSpace(&volume, free, nullptr))
        return true;
    const int64_t frameSize = std::max(stream->getFrameSize(), 1);
    const int64_t needed = frames > (std::numeric_limits<int64_t>::max() - kSpaceReserve) / frameSize
                               ? std::numeric_limits<int64_t>::max()
                               : frames * frameSize + kSpaceReserve;
    return free >= needed;
}

} // namespace

AudioFile* writeStreamToFile(AudioStream* stream, const FNPath* path, bool checkSpace, IProgressDisplay* progress,
                             int64_t start, int64_t length)
{
    if (!stream)
        return nullptr;
    int64_t frames = stream->getFrameCount();
    if (start > 0)
        frames -= start;
    if (length > 0)
        frames = std::min(frames, length);
    frames = std::max<int64_t>(frames, 0);
    if (checkSpace && !enoughSpace(stream, path, frames)) {
        showAlert(UTranslator::translateText(u"There is not enough disk space for this operation!"), kAlertWarning);
        return nullptr;
    }
    AudioAccessStream* reader = stream->openAccess(0);
    if (!reader)
        return nullptr;
    IPtr<AudioFile> file = IPtr<AudioFile>::adopt(createFileForStream(stream, path, false));
    AudioAccessStream* writer = file ? file->openWriteAccess(AudioStream::kWriteMode) : nullptr;
    bool done = writer != nullptr && (start <= 0 || reader->setPosition(start) == start);
    bool cancel = false;
    {
        ProgressScope scope(done ? progress : nullptr, frames, &cancel);
        const int32_t frameSize = stream->getFrameSize();
        std::vector<char> block(size_t(kWriteBlockFrames) * size_t(std::max(frameSize, 1)));
        for (int64_t written = 0; done && written < frames;) {
            const auto wanted = int32_t(std::min<int64_t>(kWriteBlockFrames, frames - written));
            const int32_t got = reader->read(wanted, block.data());
            if (got <= 0 || got > wanted || writer->write(got, block.data()) != got) {
                done = false;
                break;
            }
            written += got;
            scope.advance(written);
            if (cancel)
                done = false;
        }
    }
    reader->close();
    reader->dispose();
    if (writer) {
        // A writer closed after a failure, or disposed unclosed, leaves nothing at the path.
        if (done)
            done = writer->close();
        writer->dispose();
    }
    return done ? file.detach() : nullptr;
}

} // namespace vorn

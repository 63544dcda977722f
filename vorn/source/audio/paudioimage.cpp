// PAudioImage: computing the peaks from the audio, reading them per pixel column and drawing.
#include "audio/paudioimage.h"

#include "audio/streams/audiostream.h"
#include "audiofile/audioaccessor.h"
#include "base/classfactory.h"
#include "base/startthread.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/urect.h"
#include "gui/os/win/udrawport.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace vorn {

namespace {

constexpr int32_t kReadPeaks = 16;
// The samples of one read at most: the frames of kReadPeaks peaks up to 16 channels, fewer
// frames for more channels (a header may name thousands).
constexpr int64_t kMaxReadSamples = int64_t(kReadPeaks) * PAudioImage::kSamplesPerPeak * 16;
// Beyond this the peaks alone would take more than 1 GB: 2^27 peak pairs.
constexpr int64_t kMaxPairs = int64_t(1) << 27;

} // namespace

MetaClass PAudioImage::metaClass("PAudioImage", nullptr, nullptr, &CmObject::metaClass);

PAudioImage::PAudioImage(int32_t channels, int64_t frames) : channels_(channels), frames_(frames) {}

PAudioImage::~PAudioImage()
{
    cancel_.store(true);
    if (worker_.joinable())
        worker_.join();
    FMessenger::instance()->cancelMessages(static_cast<CmObject*>(this));
    if (audio_)
        audio_->release();
}

PAudioImage* PAudioImage::prepare(AudioStream* audio)
{
    if (!audio || !audio->isAvailable())
        return nullptr;
    const int32_t channels = audio->getChannelCount();
    const int64_t frames = audio->getFrameCount();
    if (channels < 1 || frames < 1)
        return nullptr;
    const int64_t peaks = (frames + kSamplesPerPeak - 1) / kSamplesPerPeak;
    if (peaks > kMaxPairs / channels)
        return nullptr;
    auto* image = new (std::nothrow) PAudioImage(channels, frames);
    if (!image)
        return nullptr;
    image->peaks_.reset(new (std::nothrow) float[size_t(peaks * channels * 2)]());
    if (!image->peaks_) {
        image->release();
        return nullptr;
    }
    return image;
}

bool PAudioImage::compute(AudioStream* audio)
{
    IPtr<AudioAccessor> accessor = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(audio, 0));
    if (!accessor)
        return false;
    const int64_t blockFrames =
        std::clamp<int64_t>(kMaxReadSamples / channels_, 1, int64_t(kReadPeaks) * kSamplesPerPeak);
    std::vector<float> block(size_t(blockFrames) * size_t(channels_));
    int64_t frame = 0;
    while (frame < frames_ && !cancel_.load()) {
        const auto wanted = int32_t(std::min(blockFrames, frames_ - frame));
        const int32_t got = accessor->read(wanted, block.data());
        // A failed read (a read error of the file) makes no image of the frames before it.
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // One run per peak the frames fall in (a short read may end inside one), one channel at
        // a time: the peak's pair stays in registers across its frames.
        for (int32_t i = 0; i < got;) {
            const int64_t peak = (frame + i) / kSamplesPerPeak;
            const auto run = int32_t(std::min<int64_t>(got - i, (peak + 1) * kSamplesPerPeak - (frame + i)));
            float* pair = peaks_.get() + peak * channels_ * 2;
            for (int32_t c = 0; c < channels_; ++c) {
                const float* sample = block.data() + size_t(i) * size_t(channels_) + size_t(c);
                float positive = pair[c * 2];
                float negative = pair[c * 2 + 1];
                for (int32_t k = 0; k < run; ++k) {
                    positive = std::max(positive, sample[size_t(k) * size_t(channels_)]);
                    negative = std::max(negative, -sample[size_t(k) * size_t(channels_)]);
                }
                pair[c * 2] = positive;
                pair[c * 2 + 1] = negative;
            }
            i += run;
        }
        frame += got;
    }
    peakCount_ = (frame + kSamplesPerPeak - 1) / kSamplesPerPeak;
    return frame > 0 && !cancel_.load();
}

PAudioImage* PAudioImage::create(AudioStream* audio)
{
    IPtr<PAudioImage> image = IPtr<PAudioImage>::adopt(prepare(audio));
    if (!image || !image->compute(audio))
        return nullptr;
    image->ready_.store(true, std::memory_order_release);
    return image.detach();
}

PAudioImage* PAudioImage::createInBackground(AudioStream* audio)
{
    PAudioImage* image = prepare(audio);
    if (!image)
        return nullptr;
    audio->addRef();
    image->audio_ = audio;
    const bool started = startThread(image->worker_, [image] {
        if (image->compute(image->audio_)) {
            image->ready_.store(true, std::memory_order_release);
            FMessenger::instance()->postMessage(static_cast<CmObject*>(image), new FMessage("ImageReady"));
        }
    });
    if (started)
        return image;
    // No worker for the peaks: no image, as for a stream that cannot be read; its release lets
    // the stream go.
    image->release();
    return nullptr;
}

int64_t PAudioImage::notify(FMessage* message)
{
    if (!message || !message->isId("ImageReady"))
        return 0;
    changed(kMsgChanged);
    return 1;
}

bool PAudioImage::getPeaks(float* out, int64_t first, int32_t count, double framesPerPixel) const
{
    if (!isReady() || !out || count < 0 || !(framesPerPixel >= 1.0) || !std::isfinite(framesPerPixel))
        return false;
    const double perPeak = framesPerPixel / kSamplesPerPeak;
    for (int32_t i = 0; i < count; ++i) {
        float* column = out + size_t(i) * size_t(channels_) * 2;
        std::fill(column, column + channels_ * 2, 0.0f);
        // In doubles, so that columns near the ends of int64 neither overflow nor round beyond it.
        // The column's peaks are those of the blocks its frames lie in; a column whose frames
        // begin behind the audio's end has none, though the last block may reach beyond it.
        const double from = (double(first) + i) * perPeak;
        const double to = (double(first) + i + 1) * perPeak;
        if (from < 0.0 || from >= double(peakCount_) || (double(first) + i) * framesPerPixel >= double(frames_))
            continue;
        const auto m = int64_t(std::floor(from));
        const auto end = int64_t(std::ceil(std::min(to, double(peakCount_))));
        for (int64_t k = m; k < end; ++k) {
            const float* pair = peaks_.get() + k * channels_ * 2;
            for (int32_t c = 0; c < channels_ * 2; ++c)
                column[c] = std::max(column[c], pair[c]);
        }
    }
    return true;
}

void PAudioImage::draw(UDrawPort& port, const URect& rect, int64_t startFrame, double framesPerPixel,
                       const PWaveDrawStyle& style) const
{
    const int64_t height = int64_t(rect.bottom) - rect.top;
    if (rect.right <= rect.left || height <= 0 || !(framesPerPixel >= 1.0))
        return;
    // A column spans a frame or more, so from the column numbered as the audio's frames on every
    // column lies beyond the audio; this also keeps the column within int64 for the conversion.
    const double firstColumn = double(startFrame) / framesPerPixel;
    if (firstColumn >= double(frames_))
        return;
    // Only the columns inside the port's clip are read and drawn: a rect of a clip zoomed in may
    // be far wider than what shows. Column x of the rect is numbered firstColumn + x.
    URect clip;
    port.getClipRect(clip);
    const int64_t from = std::max<int64_t>(clip.left, rect.left) - rect.left;
    const int64_t to = std::min<int64_t>(clip.right, rect.right) - rect.left;
    if (from >= to)
        return;
    const auto shown = int32_t(to - from);
    std::vector<float> columns(size_t(shown) * size_t(channels_) * 2);
    if (!getPeaks(columns.data(), int64_t(firstColumn) + from, shown, framesPerPixel))
        return;
    if (!std::isfinite(style.scale))
        return;
    port.setBrush(UBrush(style.waveColor));
    const double lane = double(height) / channels_;
    for (int32_t c = 0; c < channels_; ++c) {
        const double middle = rect.top + lane * (c + 0.5);
        const double half = lane * 0.5 * style.scale;
        for (int32_t i = 0; i < shown; ++i) {
            const int32_t x = int32_t(rect.left + from + i);
            const float* pair = columns.data() + (size_t(i) * size_t(channels_) + size_t(c)) * 2;
            if (pair[0] <= 0.0f && pair[1] <= 0.0f)
                continue;
            // Within the rect before the conversion: a scale above 1 reaches beyond the lane.
            const auto top = int32_t(std::clamp(std::floor(middle - std::min(pair[0], 1.0f) * half),
                                                double(rect.top), double(rect.bottom - 1)));
            const auto bottom = int32_t(std::clamp(std::ceil(middle + std::min(pair[1], 1.0f) * half),
                                                   double(rect.top), double(rect.bottom)));
            port.fillRect(URect(x, top, x + 1, std::max(bottom, top + 1)));
        }
    }
}

} // namespace vorn

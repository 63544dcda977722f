// The warp tab, the warp factor and the free-warp scale with its stored forms.
#include "audio/warp/pwarpscale.h"

#include "audio/paudioclip.h"
#include "audio/warp/pwarpcontext.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Maps positions between a clip's audio and its warped timeline, and stores the tabs that define
// the mapping. A position arrives relative to the context's anchor, is converted to the domain a
// scale works in, mapped, and converted back. PWarpFactor multiplies or divides in seconds, while
// PFlexornScale interpolates linearly between tabs. The tabs stay ordered by audio position, which
// the searches need: insertion keeps the order, but code that changes a tab's audio position has
// to call sortTabs afterwards. The scale owns one reference to each tab.
FUnknown* createTab()
{
    return static_cast<FObject*>(new PWarpTab);
}

FUnknown* createFlexornScale()
{
    return static_cast<FObject*>(new PFlexornScale);
}

// These names are part of the stored form; store and restore must use the same ones, and data
// saved under other names is not found.
constexpr const char* kAudioKey = "AudioPosition";
constexpr const char* kWarpedKey = "WarpedPosition";
constexpr const char* kTabKey = "WarpTab";

// A relative value of one domain in another, measured from the anchor: linear domains scale,
// musical ones follow their tempo from the anchor on.
double convertAround(const TTimeDomain& from, const TTimeDomain& to, double x, const TTime& anchor)
{
    if (from.isSameUnit(to))
        return x;
    // The value is made absolute, converted, and made relative again. From samples at 48000 Hz to
    // seconds with the anchor at 2 s, x = 24000 becomes 96000 + 24000 = 120000 samples, or 2.5 s,
    // less 2 s, which gives 0.5.
    const double start = anchor.getValueIn(from);
    return from.convertValue(start + x, to) - anchor.getValueIn(to);
}

// y on the line through (x0, y0) and (x1, y1); y0 when the segment has no width.
double interpolate(double x, double x0, double y0, double x1, double y1)
{
    const double width = x1 - x0;
    // Two tabs at the same position would otherwise cause a division by zero.
    if (width == 0.0)
        return y0;
    return y0 + (x - x0) * (y1 - y0) / width;
}

} // namespace

MetaClass PWarpTab::metaClass("PWarpTab", createTab, nullptr, &CmObject::metaClass);
// The base scale has no factory, so it cannot be created from its class entry.
MetaClass PWarpScale::metaClass("PWarpScale", nullptr, nullptr, &CmObject::metaClass);
MetaClass PFlexornScale::metaClass("PFlexornScale", createFlexornScale, nullptr, &PWarpScale::metaClass,
                                   PFlexornScale::kVersion);

bool PWarpTab::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("PWarpTab", true))
        return false;
    const auto* tab = static_cast<const PWarpTab*>(other);
    return tab->audio == audio && tab->warped == warped;
}

bool PWarpTab::isFinite() const
{
    return std::isfinite(audio) && std::isfinite(warped);
}

bool PWarpTab::store(FAttributes& attributes) const
{
    return attributes.setFloat(kAudioKey, audio) && attributes.setFloat(kWarpedKey, warped);
}

bool PWarpTab::restore(const FAttributes& attributes)
{
    // Both values are read into locals first, so a failed read leaves the tab as it was.
    // readBinary does the same.
    double a = 0.0, w = 0.0;
    if (!attributes.getDouble(kAudioKey, a) || !attributes.getDouble(kWarpedKey, w))
        return false;
    audio = a;
    warped = w;
    return true;
}

bool PWarpTab::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return streamer.writeDouble(audio) && streamer.writeDouble(warped);
}

bool PWarpTab::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    double a = 0.0, w = 0.0;
    if (!streamer.readDouble(a) || !streamer.readDouble(w))
        return false;
    audio = a;
    warped = w;
    return true;
}

double PWarpFactor::warpForward(double x, const PWarpContext& context) const
{
    // A factor of 0 counts as no stretch in both directions, since warpBackward could not divide
    // by it.
    if (factor == 0.0)
        return x;
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    const TTimeDomain& domain = context.domainRef();
    // The factor applies to time in seconds measured from the anchor. In a seconds domain a factor
    // of 2 takes 3 to 6, and warpBackward takes 6 to 3.
    return convertAround(seconds, domain, convertAround(domain, seconds, x, context.getAnchor()) * factor,
                         context.getAnchor());
}

double PWarpFactor::warpBackward(double x, const PWarpContext& context) const
{
    if (factor == 0.0)
        return x;
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    const TTimeDomain& domain = context.domainRef();
    return convertAround(seconds, domain, convertAround(domain, seconds, x, context.getAnchor()) / factor,
                         context.getAnchor());
}

// The tabs are copied as new objects, so moving a tab in one scale does not affect the other. The
// copy belongs to no clip and uses the default domains until it gets one.
PFlexornScale::PFlexornScale(const PFlexornScale& other) : PWarpScale(other), clip(nullptr)
{
    tabs.reserve(other.tabs.size());
    for (const PWarpTab* tab : other.tabs)
        tabs.push_back(new PWarpTab(*tab));
}

PFlexornScale::~PFlexornScale()
{
    removeAllTabs();
}

// Compares the tabs pairwise in order, with exact positions; the clip plays no part.
bool PFlexornScale::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other || !other->isTypeOf("PFlexornScale", true))
        return false;
    const auto* scale = static_cast<const PFlexornScale*>(other);
    if (scale->tabs.size() != tabs.size())
        return false;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (!tabs[i]->isEqual(scale->tabs[i]))
            return false;
    return true;
}

const TTimeDomain& PFlexornScale::defaultSourceDomain()
{
    static const TTimeDomain domain(kTimeSamples, PAudioClip::kDefaultSampleRate);
    return domain;
}

const TTimeDomain& PFlexornScale::defaultWarpedDomain()
{
    static const TTimeDomain domain(kTimeSamples, PAudioClip::kDefaultSampleRate);
    return domain;
}

// Audio positions are counted in samples at the clip's own rate, whereas warped positions use the
// clip's time domain, which may be musical.
TTimeDomain PFlexornScale::getSourceDomain() const
{
    return clip ? TTimeDomain(kTimeSamples, clip->getSampleRate()) : defaultSourceDomain();
}

TTimeDomain PFlexornScale::getWarpedDomain() const
{
    return clip ? clip->getDomain() : defaultWarpedDomain();
}

PWarpTab* PFlexornScale::getTab(int32_t index) const
{
    return index >= 0 && index < countTabs() ? tabs[size_t(index)] : nullptr;
}

int32_t PFlexornScale::getTabIndex(const PWarpTab* tab) const
{
    auto at = std::find(tabs.begin(), tabs.end(), tab);
    return at == tabs.end() ? -1 : int32_t(at - tabs.begin());
}

int32_t PFlexornScale::findNearestTab(double audioPosition) const
{
    if (tabs.empty())
        return -1;
    int32_t best = 0;
    double bestDistance = std::fabs(tabs[0]->getAudioPosition() - audioPosition);
    for (int32_t i = 1; i < countTabs(); ++i) {
        const double distance = std::fabs(tabs[size_t(i)]->getAudioPosition() - audioPosition);
        // The strict comparison lets the earlier tab win a tie: with tabs at 0 and 10, position 5
        // gives index 0.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int32_t PFlexornScale::insertTab(PWarpTab* tab)
{
    if (!tab || !tab->isFinite() || getTabIndex(tab) >= 0)
        return -1;
    // Finds the first tab with a greater audio position, so a new tab goes behind those at the
    // same position. With tabs at 10, 20 and 20, another 20 gets index 3.
    auto at = std::upper_bound(tabs.begin(), tabs.end(), tab->getAudioPosition(),
                               [](double audio, const PWarpTab* t) { return audio < t->getAudioPosition(); });
    // The index before the insertion, which may move the elements.
    const int32_t index = int32_t(at - tabs.begin());
    tabs.insert(at, tab);
    tab->addRef();
    return index;
}

bool PFlexornScale::removeTab(PWarpTab* tab)
{
    auto at = std::find(tabs.begin(), tabs.end(), tab);
    if (at == tabs.end())
        return false;
    tabs.erase(at);
    // Released after it has left the list; a caller that still needs the tab must hold a reference
    // of its own.
    tab->release();
    return true;
}

void PFlexornScale::removeAllTabs()
{
    for (PWarpTab* tab : tabs)
        tab->release();
    tabs.clear();
}

void PFlexornScale::sortTabs()
{
    // The stable sort keeps tabs that share an audio position in their present order.
    std::stable_sort(tabs.begin(), tabs.end(), [](const PWarpTab* a, const PWarpTab* b) {
        return a->getAudioPosition() < b->getAudioPosition();
    });
}

double PFlexornScale::audioToWarped(double audio) const
{
    // A single tab defines no slope, so the position passes unchanged.
    if (tabs.size() < 2)
        return audio;
    // The segment that holds the position; the end segments continue beyond the ends.
    auto at = std::upper_bound(tabs.begin() + 1, tabs.end() - 1, audio,
                               [](double a, const PWarpTab* t) { return a < t->getAudioPosition(); });
    // The search leaves out the first and last tab, so its result lies between the second and the
    // last, and both neighbours exist. With tabs 0 to 0, 100 to 200 and 300 to 300, audio 50 gives
    // 100, and 400 continues the last segment to 200 + 300 * 100 / 200 = 350.
    const PWarpTab* right = *at;
    const PWarpTab* left = *(at - 1);
    return interpolate(audio, left->getAudioPosition(), left->getWarpedPosition(), right->getAudioPosition(),
                       right->getWarpedPosition());
}

double PFlexornScale::warpedToAudio(double warped) const
{
    if (tabs.size() < 2)
        return warped;
    // Warped positions rise with the audio positions of a sound scale; the first segment whose
    // right end reaches the position holds it.
    size_t right = 1;
    // Stops at the last tab, so positions beyond it extend the final segment. With the tabs 0 to
    // 0, 100 to 200 and 300 to 300, warped 350 gives 100 + 150 * 200 / 100 = 400.
    while (right + 1 < tabs.size() && tabs[right]->getWarpedPosition() < warped)
        ++right;
    const PWarpTab* l = tabs[right - 1];
    const PWarpTab* r = tabs[right];
    return interpolate(warped, l->getWarpedPosition(), l->getAudioPosition(), r->getWarpedPosition(),
                       r->getAudioPosition());
}

// Runs from the context's domain to source samples, through the tabs to the warped domain, and
// back to the context's domain. warpBackward takes the same steps in reverse, so a change to one
// must be mirrored in the other.
double PFlexornScale::warpForward(double x, const PWarpContext& context) const
{
    if (!isWarping())
        return x;
    const TTimeDomain& domain = context.domainRef();
    const TTime& anchor = context.getAnchor();
    const double audio = convertAround(domain, getSourceDomain(), x, anchor);
    return convertAround(getWarpedDomain(), domain, audioToWarped(audio), anchor);
}

double PFlexornScale::warpBackward(double x, const PWarpContext& context) const
{
    if (!isWarping())
        return x;
    const TTimeDomain& domain = context.domainRef();
    const TTime& anchor = context.getAnchor();
    const double warped = convertAround(domain, getWarpedDomain(), x, anchor);
    return convertAround(getSourceDomain(), domain, warpedToAudio(warped), anchor);
}

// Writes the count and then the audio and warped position of each tab, in the order readBinary
// expects. After the first failure nothing more is written.
bool PFlexornScale::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    bool ok = streamer.writeInt32(countTabs());
    for (const PWarpTab* tab : tabs)
        ok = ok && streamer.writeDouble(tab->getAudioPosition()) && streamer.writeDouble(tab->getWarpedPosition());
    return ok;
}

bool PFlexornScale::readBinary(CmStreamContext& archive)
{
    // Data of a newer version is refused before anything is read, as its layout is not known here.
    if (archive.getVersion() > kVersion)
        return false;
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    // Each tab takes two doubles, 16 bytes. The count is checked against that size before the loop
    // starts to allocate tabs.
    if (!streamer.readInt32(count) || !archive.countFits(count, 16))
        return false;
    // Tabs are collected apart from the scale, so damaged data or a non-finite position leaves the
    // present tabs in place.
    std::vector<PWarpTab*> read;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        double audio = 0.0, warped = 0.0;
        ok = streamer.readDouble(audio) && streamer.readDouble(warped) && std::isfinite(audio) && std::isfinite(warped);
        if (ok)
            read.push_back(new PWarpTab(audio, warped));
    }
    if (!ok) {
        for (PWarpTab* tab : read)
            tab->release();
        return false;
    }
    adoptTabs(read);
    return true;
}

// Adds one sub-set per tab under the same key, so the key holds a list in tab order.
bool PFlexornScale::store(FAttributes& attributes) const
{
    for (const PWarpTab* tab : tabs) {
        auto* entry = new FAttributes;
        if (!tab->store(*entry)) {
            entry->release();
            return false;
        }
        if (!attributes.addSubAttributes(kTabKey, entry))
            return false;
    }
    return true;
}

bool PFlexornScale::restore(const FAttributes& attributes)
{
    // The list's read position is the set's bookkeeping, not its content.
    FAttributes& source = const_cast<FAttributes&>(attributes);
    source.resetList(kTabKey);
    std::vector<PWarpTab*> read;
    bool ok = true;
    // The loop runs to the end of the list even after a bad entry, so every entry fetched is
    // released; the failure is dealt with afterwards.
    while (FAttributes* entry = source.getNextSubAttributes(kTabKey)) {
        auto* tab = new PWarpTab;
        ok = ok && tab->restore(*entry) && tab->isFinite();
        entry->release();
        read.push_back(tab);
    }
    // Rewound again so that a later reader of the same set starts at the first tab.
    source.resetList(kTabKey);
    if (!ok) {
        for (PWarpTab* tab : read)
            tab->release();
        return false;
    }
    adoptTabs(read);
    return true;
}

// Takes over the references in replacement without adding any, and leaves that vector empty. The
// tabs are sorted because stored data may list them in any order.
void PFlexornScale::adoptTabs(std::vector<PWarpTab*>& replacement)
{
    removeAllTabs();
    tabs.swap(replacement);
    sortTabs();
}

} // namespace vorn

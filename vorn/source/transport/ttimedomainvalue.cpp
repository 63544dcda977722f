// TTimeDomainValue and TTimeFormatValue: choosing a time unit or a display format by index or
// by name, and the ITimeFormat answers about the chosen unit.
#include "transport/ttimedomainvalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/fuid.h"
#include "transport/tgtransport.h"
#include "transport/ttimetext.h"

namespace vorn {

namespace {

// An entry's position here is the index that setInt takes and getInt returns, so moving or
// inserting an entry changes which unit an index selects. New kinds go at the end to keep the
// present indices.
constexpr int32_t kDomainKinds[] = {kTimeTicks, kTimeSeconds, kTime24,    kTime25,   kTime2997,
                                    kTime30,    kTime2997Drop, kTime30Drop, kTimeSamples, kTime2398,
                                    kTime2498,  kTime5994,  kTime60};
constexpr int32_t kDomainKindCount = sizeof(kDomainKinds) / sizeof(kDomainKinds[0]);

// The timecode entry stands for the project's frame rate; 25 fps is its place in the list.
constexpr int32_t kFormatKinds[] = {kTimeTicks, kTimeSeconds, kTime25, kTimeSamples};
// Must equal the length of kFormatKinds, and TTimeFormatValue::getMax returns this count less one
// as a literal 3.
constexpr int32_t kFormatCount = 4;
constexpr int32_t kTimecodeEntry = 2;

// {E4EF4265-C9C0-47C3-9BC1-B1AF3400DB8F} in the byte order of FUID.
const uint8_t kFormatClassId[16] = {0x65, 0x42, 0xEF, 0xE4, 0xC0, 0xC9, 0xC3, 0x47,
                                    0x9B, 0xC1, 0xB1, 0xAF, 0x34, 0x00, 0xDB, 0x8F};

// The user rate is left out, so a domain with that rate is neither shown as the timecode entry nor
// switched to the project's rate by TTimeFormatValue::getDomain.
bool isListedTimecode(int32_t kind)
{
    return isTimecodeKind(kind) && kind != kTimeUser;
}

FUnknown* createDomainValue()
{
    // The object reaches FUnknown by two bases, UValue and ITimeFormat; the cast to CmObject picks
    // one, as a direct conversion would be ambiguous.
    return static_cast<CmObject*>(new TTimeDomainValue());
}

FUnknown* createFormatValue()
{
    return static_cast<CmObject*>(new TTimeFormatValue());
}

bool sameText(const char16_t* a, const char16_t* b)
{
    return ConstString(a).compare(ConstString(b)) == 0;
}

} // namespace

MetaClass TTimeDomainValue::metaClass("TTimeDomainValue", &createDomainValue, nullptr, &UValue::metaClass, 0);
MetaClass TTimeFormatValue::metaClass("TTimeFormatValue", &createFormatValue, kFormatClassId, &UValue::metaClass, 0);

const FUID& ITimeFormat::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x5CEE91C3, 0xF2C74CE3, 0xBE559AB4, 0x7985B275));
    return id;
}

TTimeDomainValue::TTimeDomainValue(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack)
    : domain_(tempoTrack, signatureTrack)
{
}

TTimeDomainValue::TTimeDomainValue(const TTimeDomain& domain) : domain_(domain) {}

TTimeDomainValue::TTimeDomainValue(int32_t kind, double rate) : domain_(kind, rate) {}

TTimeDomainValue::TTimeDomainValue(const TTimeDomainValue& other) : UValue(other), ITimeFormat(), domain_(other.domain_)
{
}

tresult TTimeDomainValue::queryInterface(const uint8_t* iid, void** obj)
{
    // ITimeFormat is a second base beside UValue, so it is answered here before the inherited
    // interfaces are tried.
    if (answerInterface<ITimeFormat>(this, iid, obj))
        return kResultOk;
    return UValue::queryInterface(iid, obj);
}

int32_t TTimeDomainValue::indexOfKind(int32_t kind) const
{
    for (int32_t i = 0; i < kDomainKindCount; i++) {
        if (kDomainKinds[i] == kind)
            return i;
    }
    return -1;
}

int32_t TTimeDomainValue::kindAtIndex(int32_t index) const
{
    // An index out of range takes the nearest end: -5 gives kTimeTicks, 40 gives the last of the
    // 13 entries, kTime60.
    return kDomainKinds[index < 0 ? 0 : (index >= kDomainKindCount ? kDomainKindCount - 1 : index)];
}

int32_t TTimeDomainValue::getMax()
{
    return kDomainKindCount - 1;
}

void TTimeDomainValue::setInt(int32_t index)
{
    // kindAtIndex is virtual, so a subclass's own list decides the kind. No edit is reported here;
    // fromString does that itself after the call.
    selectKind(kindAtIndex(index));
}

int32_t TTimeDomainValue::getInt()
{
    const int32_t index = indexOfKind(getDomain().getKind());
    return index < 0 ? 0 : index;
}

void TTimeDomainValue::toString(String& out)
{
    out.assign16(timeFormatName(getDomain().getKind()));
}

void TTimeDomainValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    // The names of all kinds are compared, not just the listed ones. A kind without a place in the
    // list falls back to entry 0, as in getInt.
    for (int32_t kind = 0; kind < kTimeKindCount; kind++) {
        if (sameText(text, timeFormatName(kind))) {
            const int32_t index = indexOfKind(kind);
            setInt(index < 0 ? 0 : index);
            // Reported even when the named unit was already chosen and setDomain therefore
            // announced nothing.
            reportEdit();
            return;
        }
    }
}

void TTimeDomainValue::selectKind(int32_t kind)
{
    TGTransport* transport = TGTransport::instance();
    TTimeDomain domain;
    // Without a transport the musical kind takes the last branch and gets no project domain, while
    // samples fall back to 44100 per second.
    if (kind == kTimeTicks && transport)
        domain = transport->getMusicalDomain();
    else if (kind == kTimeSamples)
        domain.setKind(kTimeSamples, transport ? transport->getSampleRate() : 44100.0);
    else
        domain.setKind(kind, 1.0);
    setDomain(domain);
}

void TTimeDomainValue::setDomain(const TTimeDomain& domain)
{
    // The same unit leaves the stored domain untouched and sends no message, so observers hear of
    // real changes only.
    if (domain_.isSameUnit(domain))
        return;
    domain_ = domain;
    changed(kMsgChanged);
}

void TTimeDomainValue::setDomainAndReportEdit(const TTimeDomain& domain)
{
    setDomain(domain);
    reportEdit();
}

const TTimeDomain& TTimeDomainValue::getDomain()
{
    // The other methods read the unit through this virtual call and not from domain_, which lets
    // TTimeFormatValue refresh it first.
    return domain_;
}

int32_t TTimeDomainValue::getCategory()
{
    const int32_t kind = getDomain().getKind();
    if (isMusicalKind(kind))
        return kMusical;
    if (isTimecodeKind(kind))
        return kTimecode;
    if (isFilmKind(kind))
        return kFilm;
    // Whatever none of the tests above claims counts as seconds.
    return kind == kTimeSamples ? kSamples : kSeconds;
}

ITempoTrack* TTimeDomainValue::getTempoTrack()
{
    return getDomain().getKind() == kTimeTicks ? getDomain().getTempoTrack() : nullptr;
}

ISignatureTrack* TTimeDomainValue::getSignatureTrack()
{
    return getDomain().getKind() == kTimeTicks ? getDomain().getSignatureTrack() : nullptr;
}

int32_t TTimeDomainValue::getFrameRate(FrameRateInfo& info)
{
    const int32_t kind = getDomain().getKind();
    // A failing call leaves info as the caller passed it.
    if (!isTimecodeKind(kind))
        return 1;
    info.framesPerSecond = frameRateOfKind(kind);
    // The cast cuts off the fraction, so adding 0.5 rounds to the nearest whole rate: 29.97
    // becomes 30.47 and then 30.
    info.roundedFramesPerSecond = static_cast<int64_t>(info.framesPerSecond + 0.5);
    // The two are bits: 29.97 drop frame carries both.
    info.flags = (isDropFrameKind(kind) ? FrameRateInfo::kDropFrame : 0) |
                 (isPulldownKind(kind) ? FrameRateInfo::kPulldown : 0);
    return 0;
}

int32_t TTimeDomainValue::getFilmFormat(int32_t& format)
{
    const int32_t kind = getDomain().getKind();
    if (!isFilmKind(kind))
        return 1;
    format = kind == kTimeFeet16 ? 0 : 1;
    return 0;
}

int32_t TTimeFormatValue::indexOfKind(int32_t kind) const
{
    // Every listed rate maps to the one timecode entry: 30 fps gives 2 although the table holds
    // kTime25 there.
    if (isListedTimecode(kind))
        return kTimecodeEntry;
    for (int32_t i = 0; i < kFormatCount; i++) {
        if (kFormatKinds[i] == kind)
            return i;
    }
    return -1;
}

int32_t TTimeFormatValue::kindAtIndex(int32_t index) const
{
    const int32_t clamped = index < 0 ? 0 : (index >= kFormatCount ? kFormatCount - 1 : index);
    // The table's kTime25 serves only when there is no transport; otherwise the entry means
    // whatever rate the project has now.
    if (clamped == kTimecodeEntry) {
        TGTransport* transport = TGTransport::instance();
        return transport ? transport->getFrameRateKind() : kTime25;
    }
    return kFormatKinds[clamped];
}

int32_t TTimeFormatValue::getInt()
{
    const int32_t index = indexOfKind(getDomain().getKind());
    // Film kinds and the user rate have no entry and read as 1, seconds, unlike the base class,
    // which answers 0.
    return index < 0 ? 1 : index;
}

void TTimeFormatValue::setInt(int32_t index)
{
    selectKind(kindAtIndex(index));
}

void TTimeFormatValue::toString(String& out)
{
    const int32_t kind = getDomain().getKind();
    out.assign16(isListedTimecode(kind) ? timeFormatGroupName(kind) : timeFormatName(kind));
}

void TTimeFormatValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    for (int32_t i = 0; i < kFormatCount; i++) {
        // Text written by toString is found again only if timeFormatGroupName gives one name for
        // all listed rates, since kTime25 stands in for them here.
        const char16_t* name = i == kTimecodeEntry ? timeFormatGroupName(kTime25) : timeFormatName(kFormatKinds[i]);
        if (sameText(text, name)) {
            setInt(i);
            reportEdit();
            return;
        }
    }
}

const TTimeDomain& TTimeFormatValue::getDomain()
{
    TGTransport* transport = TGTransport::instance();
    const int32_t kind = domain_.getKind();
    // The stored domain is brought up to date on reading, and no change message is sent from here.
    // For samples, a domain made at 44100 has period 1/44100; once the project runs at 48000 the
    // periods differ and the kind is set again with the new rate.
    if (transport && isListedTimecode(kind) && kind != transport->getFrameRateKind())
        domain_.setKind(transport->getFrameRateKind());
    else if (isFilmKind(kind) && domain_.getPeriod() != 1.0 / frameRateOfKind(kind))
        domain_.setKind(kind);
    else if (transport && kind == kTimeSamples && domain_.getPeriod() != 1.0 / transport->getSampleRate())
        domain_.setKind(kTimeSamples, transport->getSampleRate());
    return domain_;
}

} // namespace vorn

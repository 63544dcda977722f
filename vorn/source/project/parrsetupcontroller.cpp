// PArrangeSetupController and TFrameRateValue: the project setup dialog's values, their
// reactions to edits and the engine's rate, and applying them to the project.
#include "project/parrsetupcontroller.h"

#include "audio/numeric/sampleratehelpers.h"
#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/umenu.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "collect/ffiletype.h"
#include "transport/tgtransport.h"
#include "transport/ttimedomainvalue.h"
#include "transport/ttimetext.h"
#include "transport/ttimevalue.h"
#include "vstprocessor/vstdeck.h"

#include <iterator>
#include <string>
#include <vector>

namespace vorn {

namespace {
// Holds one project's setup as a set of tagged dialog values and carries edits back into the
// project. The controller's constructor copies each setup field into a child value; edits arrive
// in onChanged, which marks the dialog modified, enables the apply value and reacts by tag, and
// apply copies the values back, stores them as defaults and hands them to the project if it is the
// active one. Rate changes of the engine device enter through the same onChanged but go straight
// into the setup. Several menus store an index whose meaning depends on the tables below, so
// reading and writing must use the same order.
FUnknown* createFrameRateValue() { return static_cast<FObject*>(new TFrameRateValue); }

// The selectable frame rates in menu order.
constexpr int32_t kFrameRateKinds[] = {kTime2398, kTime24,       kTime2498, kTime25,  kTime2997,
                                       kTime2997Drop, kTime30, kTime30Drop, kTime5994, kTime60};
constexpr int32_t kUnknownFrameRateIndex = 2;

// 365 days of 86400 seconds; it bounds the start and the display offset in both directions.
constexpr double kYear = 31536000.0;
constexpr double kShortestLength = 15.0;
// Thirty days of 86400 seconds.
constexpr double kLongestLength = 2592000.0;
// The ratio 1000/1001.
constexpr double kFilmPull = 0.999000999000999;
constexpr double kPlainSampleRate = 44100.0;
// Indexed by the item of the sample size menu, so the order must match the titles and the mapping
// in the constructor.
constexpr int32_t kSampleSizes[] = {16, 24, 32};
// The pan-law menu's entries by code: -6dB, -4.5dB, -3dB, 0dB, equal power.
constexpr int32_t kPanLawCodes[] = {1, 5, 2, 4, 6};

// Requests of the frame rate from video that found none since the last alert.
int32_t gFailedVideoRequests = 0;

// The first standard rate equal to the rate; -1 when none is.
int32_t firstRateIndex(float rate)
{
    for (int32_t i = 0; i < countSampleRates(); ++i)
        if (getSampleRate(i) == rate)
            return i;
    return -1;
}

// The flags are a bit mask of kRelative and kLength: the display offset passes both, start and
// length only the first. The limits are in seconds whatever domain the value is shown in later.
TTimeValue* newTimeValue(double seconds, double minimum, double maximum, bool isSigned, int32_t flags)
{
    auto* value = new TTimeValue(TTime(TTimeDomain::secondsDomain(), seconds), isSigned);
    value->setMinimum(TTime(TTimeDomain::secondsDomain(), minimum));
    value->setMaximum(TTime(TTimeDomain::secondsDomain(), maximum));
    value->setTime(TTime(TTimeDomain::secondsDomain(), seconds));
    value->setRelative((flags & TTimeValueBase::kRelative) != 0);
    value->setLength((flags & TTimeValueBase::kLength) != 0);
    return value;
}
} // namespace

MetaClass TFrameRateValue::metaClass("TFrameRateValue", &createFrameRateValue, nullptr, &UValue::metaClass);

// Going through setFrameType means that choosing the current entry again announces nothing. An
// index of -3 selects kTime2398, one of 12 selects kTime60.
void TFrameRateValue::setInt(int32_t index)
{
    const int32_t last = int32_t(std::size(kFrameRateKinds)) - 1;
    setFrameType(kFrameRateKinds[index < 0 ? 0 : index > last ? last : index]);
}

// The fallback affects only the index shown: kind_ keeps a kind that is not in the table, and
// apply writes it back unchanged through getFrameType unless another entry is chosen.
int32_t TFrameRateValue::getInt()
{
    for (int32_t i = 0; i < int32_t(std::size(kFrameRateKinds)); ++i)
        if (kFrameRateKinds[i] == kind_)
            return i;
    return kUnknownFrameRateIndex;
}

int32_t TFrameRateValue::getMax() { return int32_t(std::size(kFrameRateKinds)) - 1; }

void TFrameRateValue::toString(String& out) { out = timeFormatName(kind_); }

void TFrameRateValue::setFrameType(int32_t kind)
{
    if (kind == kind_)
        return;
    // Stored before the announcement, so that listeners already read the new kind.
    kind_ = kind;
    changed(kMsgChanged);
}

PArrangeSetupController::PArrangeSetupController(PArrangement* project) : project_(project)
{
    // The project must not be null and must have a setup, since both are used without a test.
    PArrangeSetup& setup = *project->getSetup();
    newStringValue(this, kAuthorTag, "authorname")->setString(project->getAuthor());
    newStringValue(this, kCompanyTag, "companyname")->setString(project->getCompany());
    addValue(newTimeValue(setup.getStart().getSeconds(), -kYear, kYear, false, TTimeValueBase::kRelative), this,
             kStartTag, "start");
    addValue(newTimeValue(setup.getLength().getSeconds(), kShortestLength, kLongestLength, false,
                          TTimeValueBase::kRelative),
             this, kLengthTag, "length");
    addValue(newTimeValue(setup.getDisplayOffset().getSeconds(), -kYear, kYear, true,
                          TTimeValueBase::kRelative | TTimeValueBase::kLength),
             this, kDisplayOffsetTag, "displayoffset");
    // The dialog shows the bar offset with its sign reversed: a stored 4 appears as -4, and apply
    // negates it again. The range is symmetric, so the negation never leaves it.
    newIntValue(-5000, 5000, this, kBarOffsetTag, "baroffset")->setInt(-setup.getBarOffset());
    addValue(new TFrameRateValue(setup.getFrameType()), this, kFrameRateTag, "framerate");
    TGTransport* transport = TGTransport::instance();
    auto* format = new TTimeFormatValue(transport ? transport->getDisplayDomain() : TTimeDomain());
    addValue(format, this, kTimeFormatTag, "timeformat");
    // The transport's display domain only provides the starting point; the project's own time type
    // then selects the entry.
    format->selectKind(setup.getTimeType());
    newValue(this, kSampleRateWarningTag, "sampleratewarning")->setInt(1);

    PAudioDevice* device = findStudioAudioDevice();
    IPtr<UMenu> rates = IPtr<UMenu>::adopt(new UMenu(ConstString("Rates")));
    if (device) {
        // Two passes put the supported rates above the separator and the others below it. Each
        // item carries its index i in the table of standard rates, not its menu position, because
        // chosenSampleRate looks the rate up by that number.
        for (const bool supported : {true, false}) {
            for (int32_t i = 0; i < countSampleRates(); ++i) {
                const int32_t hertz = int32_t(getSampleRate(i));
                if (device->isSampleRateSupported(hertz) != supported)
                    continue;
                String title;
                // 44100 Hz gives 44 and 100, shown as "44.100 kHz"; the padding to three digits
                // keeps 48000 from reading "48.0 kHz".
                title.printf8("%d.%03d kHz", hertz / 1000, hertz % 1000);
                rates->appendItem(title.text16(), i, nullptr);
            }
            if (supported)
                rates->appendItem(UMenu::kSeparatorTitle, -1, nullptr);
        }
    }
    auto* rate = new UMenuValue(rates.get(), true);
    addValue(rate, this, kSampleRateTag, "samplerate");
    // A setup rate equal to no standard rate selects index 0, and so does a missing device, for
    // which the menu stays empty.
    int32_t chosen = 0;
    for (int32_t i = 0; device && i < countSampleRates(); ++i)
        if (getSampleRate(i) == setup.getSampleRate())
            chosen = i;
    rate->setInt(chosen);
    // The factor is reduced to on or off: one that is not close to kFilmPull reads as 0, which
    // apply stores as 1.0.
    newValue(this, kFilmPullTag, "filmPullFactor")->setInt(almostEqual(setup.getFilmPullFactor(), kFilmPull, 0.000001));

    IPtr<UMenu> sizes = IPtr<UMenu>::adopt(new UMenu(ConstString("Sizes")));
    for (const char16_t* title : {u"16 Bit", u"24 Bit", u"32 Bit Float"})
        sizes->appendItem(UTranslator::translateText(title), sizes->countItems(), nullptr);
    addValue(new UMenuValue(sizes.get()), this, kSampleSizeTag, "samplesize")
        ->setInt(setup.getSampleSize() == 32 ? 2 : setup.getSampleSize() == 24 ? 1 : 0);
    // Without a device this value does not exist, which is why apply looks for it before reading
    // it.
    if (device) {
        std::vector<const FFileType*> types;
        VstDeck::collectRecordFileTypes(types);
        auto* list = static_cast<UStringListValue*>(newStringListValue(this, kRecordFileTypeTag, "recordfiletype"));
        for (const FFileType* type : types) {
            String name(type->getName());
            // The array ends with a null pointer, so each name is added as a list of one.
            const char16_t* names[] = {name.text16(), nullptr};
            list->addStrings(names);
        }
        list->setInt(setup.getRecordFileType());
    }
    IPtr<UMenu> laws = IPtr<UMenu>::adopt(new UMenu(ConstString("Pan Laws")));
    for (const char16_t* title : {u"-6dB", u"-4.5dB", u"-3dB", u"0dB"})
        laws->appendItem(title, laws->countItems(), nullptr);
    laws->appendItem(UTranslator::translateText(u"Equal Power"), laws->countItems(), nullptr);
    // Index 4 is equal power, the choice for a code that none of the first four entries has. Code
    // 5, for example, is found at index 1, the title "-4.5dB"; the titles above must keep the
    // order of kPanLawCodes.
    int32_t law = 4;
    for (int32_t i = 0; i < 4; ++i)
        if (kPanLawCodes[i] == setup.getPanLaw())
            law = i;
    addValue(new UMenuValue(laws.get()), this, kPanLawTag, "panlaw")->setInt(law);
    newValue(this, kFrameTypeFromVideoTag, "frametypefromvideo");
    // Needs the three time values created above, as it finds them by tag.
    setTimeDomains(setup.getFrameType());
    newValue(this, kUserModifiedTag, "usermodified");
    newValue(this, kApplyTag, "applychanges");
    enableValue(kApplyTag, false);
    // Must be set before listening starts, because listenToEngine does nothing while engine_ is
    // null.
    engine_ = VstDeck::getEngineDevice();
    listenToEngine(true);
    if (device)
        setInt(kSampleRateWarningTag, device->checkSampleRate(chosenSampleRate(), rateUntouched_, nullptr) ? 1 : 0);
}

PArrangeSetupController::~PArrangeSetupController() { listenToEngine(false); }

void PArrangeSetupController::listenToEngine(bool on)
{
    // The stored pointer is only compared, not followed, until it proves to be the current engine
    // device, so a device that has been replaced is left alone. Asking for the state already
    // reached changes nothing, which keeps the dependent from being added twice.
    if (!engine_ || VstDeck::getEngineDevice() != engine_ || listening_ == on)
        return;
    if (on)
        FObject::addDependent(static_cast<CmObject*>(static_cast<PAudioDevice*>(engine_)), this);
    else
        FObject::removeDependent(static_cast<CmObject*>(static_cast<PAudioDevice*>(engine_)), this);
    listening_ = on;
}

float PArrangeSetupController::chosenSampleRate() { return getSampleRate(getInt(kSampleRateTag)); }

void PArrangeSetupController::setTimeDomains(int32_t kind)
{
    TGTransport* transport = TGTransport::instance();
    // Musical time needs the transport's own domain; every other kind is built from its number and
    // the transport's sample rate, or 44100 Hz without a transport.
    const TTimeDomain domain = kind == kTimeTicks && transport
                                   ? transport->getMusicalDomain()
                                   : TTimeDomain(kind, transport ? transport->getSampleRate() : kPlainSampleRate);
    for (int32_t tag : {kStartTag, kLengthTag, kDisplayOffsetTag})
        if (UValue* value = findValue(tag))
            static_cast<TTimeValue*>(value)->setDomain(domain);
}

void PArrangeSetupController::takeFrameRateFromVideo()
{
    // No video track exists in this program, so no clip gives a rate: every second request
    // says so.
    if (gFailedVideoRequests < 1) {
        // The counter is shared by all controllers, so requests made in two dialogs add up to one
        // alert.
        ++gFailedVideoRequests;
        return;
    }
    gFailedVideoRequests = 0;
    showAlert(UTranslator::translateText(u"Getting fps from video is not possible."), 0,
              UTranslator::translateText(u"OK"));
}

void PArrangeSetupController::updateSampleRateWarning()
{
    if (PAudioDevice* device = findStudioAudioDevice())
        setInt(kSampleRateWarningTag, device->checkSampleRate(chosenSampleRate(), rateUntouched_, nullptr) ? 1 : 0);
}

void PArrangeSetupController::apply()
{
    // Applying the setup can change the engine's rate; with listening off, that does not re-enter
    // onChanged halfway through. The resulting rate is compared further down instead.
    listenToEngine(false);
    PArrangeSetup& setup = *project_->getSetup();
    String text;
    getValueText(kAuthorTag, text);
    project_->setAuthor(text);
    getValueText(kCompanyTag, text);
    project_->setCompany(text);
    auto* length = static_cast<TTimeValue*>(findValue(kLengthTag));
    // The correction is made in the dialog's value, so the dialog and the setup agree: 10 seconds
    // becomes 15 in both.
    if (length->getSeconds() < kShortestLength)
        length->setSeconds(kShortestLength, false);
    // The edited times may be in timecode, ticks or samples, hence the converting assignment.
    setup.getStart().assignConverted(static_cast<TTimeValue*>(findValue(kStartTag))->getTime());
    setup.getLength().assignConverted(length->getTime());
    setup.getDisplayOffset().assignConverted(static_cast<TTimeValue*>(findValue(kDisplayOffsetTag))->getTime());
    setup.setBarOffset(-getInt(kBarOffsetTag));
    // Without a device the rate menu is empty and its index says nothing, so the setup keeps its
    // rate.
    if (findStudioAudioDevice())
        setup.setSampleRate(chosenSampleRate());
    setup.setFilmPullFactor(getInt(kFilmPullTag) != 0 ? kFilmPull : 1.0);
    const int32_t size = getInt(kSampleSizeTag);
    // An index outside the table leaves the stored size as it was, whereas the pan law below falls
    // back to 6.
    if (size >= 0 && size < int32_t(std::size(kSampleSizes)))
        setup.setSampleSize(kSampleSizes[size]);
    const int32_t law = getInt(kPanLawTag);
    setup.setPanLaw(law >= 0 && law < int32_t(std::size(kPanLawCodes)) ? kPanLawCodes[law] : 6);
    // Must precede the time type, which reads the frame type back from the setup.
    setup.setFrameType(static_cast<TFrameRateValue*>(findValue(kFrameRateTag))->getFrameType());
    const int32_t format = static_cast<TTimeFormatValue*>(findValue(kTimeFormatTag))->getDomain().getKind();
    // A timecode display follows the project's frame rate: kTime25 chosen as format with a frame
    // rate of kTime30 stores kTime30. Other formats, and kTimeUser, are stored as chosen.
    setup.setTimeType(isTimecodeKind(format) && format != kTimeUser ? setup.getFrameType() : format);
    if (findValue(kRecordFileTypeTag))
        setup.setRecordFileType(getInt(kRecordFileTypeTag));
    // Saved before the setup is applied, so the defaults hold the user's choice even if applying
    // it ends with another rate.
    setup.saveAsDefaults();
    if (MProject::getActiveRoot() == project_->getRoot()) {
        project_->applySetup(true, false);
        // The setup may come back with a rate other than the chosen one; the menu then follows it,
        // provided it is a standard rate.
        if (setup.getSampleRate() != chosenSampleRate())
            if (const int32_t index = firstRateIndex(setup.getSampleRate()); index >= 0)
                setInt(kSampleRateTag, index);
    }
    project_->setModified();
    listenToEngine(true);
}

bool PArrangeSetupController::testCondition(const char* name)
{
    // A null name is compared as empty text and so matches no condition.
    const std::string text = name ? name : "";
    return text == "PROJECT_BAR_OFFSET" || text == "GET_FRAMERATE_FROM_VIDEO";
}

int64_t PArrangeSetupController::notify(FMessage* message)
{
    if (message && message->isId("apply")) {
        apply();
        return 1;
    }
    if (message && message->isId("GetToolTip")) {
        CmObject* control = message->getObject("control");
        CmObject* result = message->getObject("result");
        // The control is recognised by the value it shows; requests from other controls go on to
        // the container.
        if (control && control->isTypeOf("UControl") && static_cast<UControl*>(control)->getValue() == findValue(kSampleRateTag)
            && result && result->isTypeOf("CmString")) {
            std::string warning;
            if (PAudioDevice* device = findStudioAudioDevice())
                device->checkSampleRate(chosenSampleRate(), rateUntouched_, &warning);
            static_cast<CmString*>(result)->assignUtf8(warning.c_str());
            return 1;
        }
    }
    return UValueContainer::notify(message);
}

void PArrangeSetupController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    // Uses the same chain of casts as listenToEngine, so that both mean the same CmObject base of
    // the engine.
    if (engine_ && changedObject == static_cast<CmObject*>(static_cast<PAudioDevice*>(engine_))) {
        const float rate = float(engine_->getSampleRate());
        // The engine runs by the active project: another project keeps its own rate, and its
        // setup goes to no device while it is not active.
        if (MProject::getActiveRoot() == project_->getRoot() && rate != project_->getSetup()->getSampleRate()) {
            project_->getSetup()->setSampleRate(rate);
            // A rate outside the standard table still goes into the setup, but the menu keeps its
            // entry.
            if (const int32_t index = firstRateIndex(rate); index >= 0)
                setInt(kSampleRateTag, index);
            project_->applySetup(false, false);
        }
        updateSampleRateWarning();
        return;
    }
    if (!changedObject->isTypeOf("UValue"))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    // Values that this container does not hold neither mark the dialog modified nor cause a
    // reaction.
    if (indexOfValue(value) < 0)
        return;
    setInt(kUserModifiedTag, 1);
    enableValue(kApplyTag, true);
    switch (value->getTag()) {
    case kFrameRateTag:
        setTimeDomains(static_cast<TFrameRateValue*>(value)->getFrameType());
        break;
    case kSampleRateTag:
        // Stays false for the rest of the dialog's life; later rate checks are told that the user
        // has chosen.
        rateUntouched_ = false;
        updateSampleRateWarning();
        break;
    case kFrameTypeFromVideoTag:
        takeFrameRateFromVideo();
        break;
    case kApplyTag:
        apply();
        // The lines before the switch have also run for the apply value itself, so both states are
        // reset here, after applying.
        setInt(kUserModifiedTag, 0);
        enableValue(kApplyTag, false);
        break;
    default:
        break;
    }
}

} // namespace vorn

// InsertDeleteBarsDialog: the values of the "Process Bars" dialog, how they follow each other and
// the bar operations its buttons run.
#include "tempobeat/insertdeletebarsdialog.h"

#include "collect/utranslator.h"
#include "engine/mroot.h"
#include "gui/values/ustringvalue.h"
#include "tempobeat/msignaturetrack.h"
#include "transport/transportdevice.h"
#include "transport/ttempovalue.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace vorn {

namespace {

// Only the first upper limit of the start, end and project end values; the constructor raises it
// to kMaxBarCount + projectEndBar_ once the project's end is known.
constexpr int32_t kMaxStartBar = 1000;
constexpr int32_t kMaxBarCount = 10000;
// The dialog style of a dialog that runs until it is closed.
constexpr uint32_t kDialogStyle = 0x2000;
// The modes of processBars for the entries of the operation list, in list order, which is also
// the order of the operation buttons' tags.
constexpr int32_t kModes[] = {MSignatureTrackEvent::kInsertBars, MSignatureTrackEvent::kDeleteBars,
                                  MSignatureTrackEvent::kReinterpretBars, MSignatureTrackEvent::kReplaceBars};
// Kept in the order of kModes, since the index chosen in the list picks the mode there.
constexpr const char16_t* kListTexts[] = {u"Insert Bars", u"Delete Bars", u"Reinterpret Bars", u"Replace Bars"};

// Turns a 0-based bar into the number the user sees: bar 4 with offset -2 shows as 3. The clamp to
// half the int32_t range leaves room for adding a bar count of up to kMaxBarCount without
// overflow.
int32_t toShown(int64_t bar, int32_t offset)
{
    return int32_t(std::clamp<int64_t>(bar + 1 + offset, INT32_MIN / 2, INT32_MAX / 2));
}

} // namespace

InsertDeleteBarsDialog::InsertDeleteBarsDialog(MSignatureTrackEvent* track)
    : UDialogController(kTemplateName), track_(track)
{
    track_->addRef();
    newValue(this, kExit, "exit");
    UValue* start = newIntValue(0, kMaxStartBar, this, kStartBar, "barposition");
    newValue(this, kInsert, "insert");
    newValue(this, kDelete, "delete");
    newValue(this, kReinterpret, "reinterpret");
    newValue(this, kReplace, "replace");
    UValue* count = newIntValue(1, kMaxBarCount, this, kBarCount, "barstoprocess");
    addValue(new TSignatureValue, this, kSignature, "signature");
    UValue* end = newIntValue(1, kMaxStartBar, this, kEndBar, "barposition2");
    UValue* projectEnd = newIntValue(1, kMaxStartBar, this, kProjectEnd, "projectbarend");
    addValue(new UStringListValue, this, kOperation, "operation");
    newValue(this, kProcess, "process");

    MRoot* root = track_->getRoot();
    ITempoTrack* tempo = root ? root->getTempoTrack() : nullptr;
    TransportDevice* transport = TransportDevice::instance();
    barOffset_ = track_->getProjectBarOffset();
    const double position = transport ? transport->getPosition() : 0.0;
    const auto ticksAt = [tempo](double seconds) { return tempo ? tempo->secondsToTicks(seconds) : 0.0; };
    const auto barAt = [this](double ticks) {
        BarInfo info;
        track_->barInfo(ticks, info);
        return info.barIndex;
    };
    // The lowest start is the shown number of bar 0, as processBars refuses bars before it.
    start->setMin(barOffset_ + 1);
    start->setInt(toShown(barAt(ticksAt(position)), barOffset_));
    const double projectEndSeconds = root ? root->getProjectEnd() : 0.0;
    projectEndBar_ = toShown(barAt(ticksAt(projectEndSeconds)), barOffset_);
    count->setInt(1);
    // The bar that holds the right locator is not counted: from shown bar 3 with the locator in
    // bar 7, the count is 4, bars 3 to 6.
    if (transport && position >= transport->getLeftLocator() && position < transport->getRightLocator())
        count->setInt(toShown(barAt(ticksAt(transport->getRightLocator())), barOffset_) - start->getInt());
    start->setMax(kMaxBarCount + projectEndBar_);
    end->setMax(start->getMax());
    projectEnd->setMax(start->getMax());
    projectEnd->setInt(projectEndBar_);
    auto* operation = static_cast<UStringListValue*>(findValue(kOperation));
    for (const char16_t* text : kListTexts)
        operation->add(UTranslator::translateText(text));
    operation->setInt(0);
    // Fills in the signature and the end bar; it reads the start, the count, barOffset_ and
    // projectEndBar_, so these must be set before.
    startBarChanged();
}

InsertDeleteBarsDialog::~InsertDeleteBarsDialog()
{
    track_->release();
}

bool InsertDeleteBarsDialog::run()
{
    if (!getTemplate())
        return false;
    // "exit" closes it as cancelled: what the operations did stays done either way.
    runDialog(kDialogStyle, UTranslator::translateText(u"Process Bars"));
    return true;
}

// Takes the signature from the bar entered, undoing toShown: shown bar 5 with offset 0 is bar 4.
// The start is held at the project's end bar before the end is derived from it. The end is
// exclusive: start 5 and count 2 give 7.
void InsertDeleteBarsDialog::startBarChanged()
{
    UValue* start = findValue(kStartBar);
    BarInfo info;
    track_->barInfo(track_->barToTicks(int64_t(start->getInt()) - 1 - barOffset_, 0, 0.0), info);
    static_cast<URationalValue*>(findValue(kSignature))->setRational(info.numerator, info.denominator);
    if (start->getInt() >= projectEndBar_)
        start->setInt(projectEndBar_);
    findValue(kEndBar)->setInt(start->getInt() + getInt(kBarCount));
}

// Derives the count from the edited end: start 5 and end 9 give 4 bars. An end at or before the
// start moves to start + 1, so that at least one bar remains, and the last check raises the end if
// the count value holds more than the difference.
void InsertDeleteBarsDialog::endBarChanged()
{
    const int32_t start = getInt(kStartBar);
    UValue* end = findValue(kEndBar);
    UValue* count = findValue(kBarCount);
    count->setInt(end->getInt() - start);
    if (start >= end->getInt())
        end->setInt(start + 1);
    if (end->getInt() < start + count->getInt())
        end->setInt(start + count->getInt());
}

// The start is passed as shown, because processBars takes off the 1 and the bar offset itself;
// converting it here would shift the bars twice.
void InsertDeleteBarsDialog::runOperation(int32_t mode)
{
    const auto* signature = static_cast<URationalValue*>(findValue(kSignature));
    track_->processBars(getInt(kStartBar), getInt(kBarCount), mode, signature->getNumerator(),
                        signature->getDenominator());
}

void InsertDeleteBarsDialog::onChanged(CmObject* changedObject, int32_t message)
{
    // The type check must come before the cast, and values that do not belong to this dialog are
    // ignored.
    if (!changedObject || !changedObject->isTypeOf("UValue", true) || indexOfValue(static_cast<UValue*>(changedObject)) < 0)
        return;
    auto* value = static_cast<UValue*>(changedObject);
    // Holds a reference so that the dialog outlives this call even if an operation or the closing
    // drops another one.
    IPtr<InsertDeleteBarsDialog> self(this);
    switch (value->getTag()) {
    case kStartBar: startBarChanged(); break;
    case kBarCount: findValue(kEndBar)->setInt(getInt(kStartBar) + getInt(kBarCount)); break;
    case kEndBar: endBarChanged(); break;
    // The project end is for display only: an edit is put back to the stored bar.
    case kProjectEnd: value->setInt(projectEndBar_); break;
    // Entry 1 is "Delete Bars", which puts no bars of the signature in; processBars still checks
    // that the signature is usable.
    case kOperation: findValue(kSignature)->enable(value->getInt() != 1); break;
    case kInsert:
    case kDelete:
    case kReinterpret:
    case kReplace:
        // Only a nonzero value runs the operation. The tags 1 to 4 less kInsert index kModes:
        // kReinterpret gives 3 - 1 = 2, kReinterpretBars.
        if (value->getInt() != 0)
            runOperation(kModes[value->getTag() - kInsert]);
        break;
    case kProcess: {
        const int32_t chosen = getInt(kOperation);
        // The range check keeps a list value without an entry from reading past kModes.
        if (value->getInt() != 0 && chosen >= 0 && chosen < int32_t(std::size(kModes)))
            runOperation(kModes[chosen]);
        break;
    }
    case kExit:
        if (value->getInt() != 0)
            cancelDialog();
        break;
    default: break;
    }
}

} // namespace vorn

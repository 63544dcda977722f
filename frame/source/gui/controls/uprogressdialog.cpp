// UProgressDialog and UMultiStepProgressDialog: values, default layout, Abort and Escape, and
// the remaining-time estimate.
#include "gui/controls/uprogressdialog.h"

#include "base/classfactory.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/uprogressintvalue.h"
#include "gui/graphics/ufont.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/ubaseview.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace vorn {

namespace {

// Class factory entry, registered through the metaclass below. With no title the dialog is called
// "Progress", and with no cancel flag it has no Abort button until setCancelFlag brings one.
FUnknown* createProgressDialog() { return static_cast<CmObject*>(new UProgressDialog(nullptr, nullptr, 0)); }
FUnknown* createMultiStepProgressDialog()
{
    return static_cast<CmObject*>(new UMultiStepProgressDialog(nullptr, nullptr, 0));
}

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 140;
constexpr int32_t kMultiStepHeight = 210;

// The window style of the template "UProgressDialog" when it defines one, else the default.
uint32_t templateWindowStyle()
{
    // Runs while the base class arguments are being evaluated, when no dialog exists yet, so it
    // reads global state only. A missing wizard, description or template each leads to the default
    // style.
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    FTagNode* found = description ? description->findTemplate(UProgressDialog::kTemplateName) : nullptr;
    // The kind is tested first because the static cast below is valid only for a template node.
    if (!found || found->getKind() != kTagTemplate)
        return UProgressDialog::kWindowStyle;
    const uint32_t style = static_cast<FTemplateNode*>(found)->getWindowStyle();
    return style != 0 ? style : UProgressDialog::kWindowStyle;
}

// Window style bits after which a template window takes the scheme's transparency colour:
// "noerase" and "clientmovable".
constexpr uint32_t kTransparentStyles = 0x8200;

} // namespace

// The dialog's value container: messages go to the dialog, "canCancel" tells whether it has a
// cancel flag, and the dialog hears of each view its template makes.
class ProgressDialogValues : public UValueContainer
{
public:
    // Keeps a plain back pointer. The dialog creates this container in build and releases it in
    // its destructor.
    explicit ProgressDialogValues(UProgressDialog* dialog) : dialog_(dialog) {}

    int64_t notify(FMessage* message) override { return dialog_->notify(message); }
    bool testCondition(const char* name) override
    {
        return name && std::string_view(name) == "canCancel" && dialog_->getCancelFlag() != nullptr;
    }
    void viewCreated(UView* view, FTagNode* element) override { dialog_->templateViewCreated(view, element); }

private:
    UProgressDialog* dialog_;
};

MetaClass UProgressDialog::metaClass("UProgressDialog", createProgressDialog, nullptr, &UModalDialog::metaClass);
MetaClass UMultiStepProgressDialog::metaClass("UMultiStepProgressDialog", createMultiStepProgressDialog, nullptr,
                                              &UProgressDialog::metaClass);

UProgressDialog::UProgressDialog(const char16_t* title, bool* cancelFlag, int32_t flags)
    : UProgressDialog(title, cancelFlag, flags, false)
{
}

// The flag word and multiStep_ are initialized before the body runs, as build reads the flags. The
// base receives the frame for the default layout; a template resizes it later.
UProgressDialog::UProgressDialog(const char16_t* title, bool* cancelFlag, int32_t flags, bool multiStep)
    : UModalDialog(URect(0, 0, kWidth, multiStep ? kMultiStepHeight : kHeight), templateWindowStyle(),
                   ConstString(title ? title : u"Progress")),
      multiStep_(multiStep), flags_(flags)
{
    build(cancelFlag, multiStep);
}

// Null is passed instead of the other dialog's flag because build would set that flag to false and
// so wipe out a cancel already requested. setCancelFlag then attaches the flag without writing to
// it.
UProgressDialog::UProgressDialog(const UProgressDialog& other)
    : UProgressDialog(other.getTitle().text16(), nullptr, other.flags_, other.multiStep_)
{
    setCancelFlag(other.cancelFlag_);
}

UProgressDialog::~UProgressDialog()
{
    // Undoes the addDependent calls of build. This must come before the container is released,
    // since getDialogValue looks the values up in it.
    for (int32_t tag : {kInfoTag, kTimeTag, kStepTag})
        if (UValue* value = getDialogValue(tag))
            FObject::removeDependent(static_cast<IDependent*>(value), this);
    // The Abort value may outlive the dialog in its button for a moment.
    if (UValue* abort = getDialogValue(kAbortTag))
        abort->setController(nullptr, kAbortTag, false);
    values_->release();
}

void UProgressDialog::build(bool* cancelFlag, bool multiStep)
{
    // The container comes first: the template is built with it as controller, and the default
    // controls are bound to values found in it.
    values_ = new ProgressDialogValues(this);
    values_->newStringValue(nullptr, kTitleTag, "title")->setString(getTitle());
    values_->newStringValue(nullptr, kInfoTag, "info");
    values_->newStringValue(nullptr, kTimeTag, "time");
    values_->addValue(new UProgressIntValue, nullptr, kProgressTag, "progress");
    values_->addValue(new UProgressIntValue, nullptr, kStepProgressTag, "stepprogress");
    values_->newStringValue(nullptr, kStepTag, "step");
    // Abort gets the dialog as its controller, while the three text values below get it as a
    // dependent. The destructor has to undo both kinds of link.
    values_->newValue(this, kAbortTag, "abort");
    for (int32_t tag : {kInfoTag, kTimeTag, kStepTag})
        getDialogValue(tag)->addDependent(static_cast<IDependent*>(this));

    if (cancelFlag)
        *cancelFlag = false;
    startTime_ = currentTicks();
    // Marks that no estimate has been shown. formatRemainingTimeAt caps its result at 0xFFFFFFFE,
    // so the first estimate can never equal this value and be dropped as a repeat.
    lastSeconds_ = 0xFFFFFFFF;

    if (buildFromTemplate(multiStep)) {
        // Done only after the template is built, because by then cancelButton_ is known and
        // setCancelFlag can choose between that view and the default button.
        setCancelFlag(cancelFlag);
        return;
    }
    const uint32_t barStyle = uint32_t(flags_) | (multiStep ? uint32_t(kFramed) : 0u);
    const int32_t m = getMargin();
    progressControl_ = addBar(URect(m, 50, kWidth - m, 75), kProgressTag, barStyle);
    if (flags_ & kShowTime) {
        startTime_ = currentTicks();
        lastSeconds_ = 0xFFFFFFFF;
    }
    cancelFlag_ = cancelFlag;
    if (cancelFlag)
        addAbortButton();
}

bool UProgressDialog::buildFromTemplate(bool multiStep)
{
    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard)
        return false;
    // While this call runs, the container reports views to templateViewCreated, which fills in the
    // progress bar, step bar and abort pointers before the tree is returned.
    UView* tree = wizard->createView(multiStep ? kMultiStepTemplateName : kTemplateName, values_->asController(),
                                     nullptr);
    // Views may have been reported before creation failed, so their pointers are dropped and the
    // default layout starts without them.
    if (!tree) {
        progressControl_ = nullptr;
        cancelButton_ = nullptr;
        templateStepBar_ = nullptr;
        return false;
    }
    if (tree->isTypeOf("UBaseView", true) && (static_cast<UBaseView*>(tree)->getWindowStyle() & kTransparentStyles))
        setTransparencyColorByName("windowTransparency");
    templateView_ = tree;
    addView(tree);
    // The dialog takes the size of the template first; centring before that would use the old
    // size.
    sizeToSubViews(0, 0);
    center();
    return true;
}

void UProgressDialog::templateViewCreated(UView* view, FTagNode* element)
{
    if (!view)
        return;
    // A view counts by its own name or by its element's.
    const std::string_view own(view->getName().text8());
    const std::string_view written(element ? element->getName().text8() : "");
    // A view called "progress" or "stepprogress" that is not a control is passed over, as the
    // casts below need a UControl. The "abort" view may be of any type.
    const auto named = [&](std::string_view name) { return own == name || written == name; };
    const bool control = view->isTypeOf("UControl", true);
    if (named("progress") && control) {
        progressControl_ = static_cast<UControl*>(view);
        progressControl_->setStyle(uint32_t(flags_));
    } else if (named("stepprogress") && control) {
        // Only stored here: this runs inside the base constructor, before the multi-step dialog's
        // own members exist. Its constructor collects the bar afterwards.
        templateStepBar_ = static_cast<UControl*>(view);
    } else if (named("abort")) {
        cancelButton_ = view;
        view->hide();
    }
}

UControl* UProgressDialog::addBar(const URect& frame, int32_t tag, uint32_t style)
{
    UControl* bar = getControlScheme(this).createControl(UScheme::kProgressBarControl, frame, int32_t(style),
                                                         getDialogValue(tag), nullptr);
    // Callers must cope with null. setProgressStyle tests the pointer, and normalizedProgress
    // reads value 203 directly when it gets no control.
    if (!bar)
        return nullptr;
    bar->setMax(100);
    addView(bar);
    return bar;
}

void UProgressDialog::addAbortButton()
{
    // Makes repeated calls harmless, for example when a flag is removed and another one set later.
    if (abortButton_)
        return;
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t m = getMargin();
    // Measured from the current size, so it also fits a dialog sized by a template. At 400 by 140
    // with margin m, the button spans 300 - m to 400 - m across and ends at 140 - m.
    const URect frame(w - m - kButtonWidth, h - m - getButtonHeight(), w - m, h - m);
    // The button works on the Abort value, so a click changes value 206 and arrives in onChanged,
    // which cancels.
    abortButton_ = createButton(getDialogValue(kAbortTag), UTranslator::translateText(u"Abort"));
    abortButton_->setFrame(frame, false);
    addView(abortButton_);
    setFocusView(abortButton_);
    if (isOpen())
        abortButton_->invalidate();
}

int32_t UProgressDialog::getMargin() const { return getControlScheme(this).getMetric(UScheme::kMargin); }

int32_t UProgressDialog::getButtonHeight() const { return getControlScheme(this).getMetric(UScheme::kButtonHeight); }

UValue* UProgressDialog::getDialogValue(int32_t tag) const
{
    // The tags run from 200 to 206 without a gap, so two comparisons cover them. A new tag outside
    // this range would be answered with null unless the bounds move too.
    if (tag < kTitleTag || tag > kAbortTag)
        return nullptr;
    return values_->findValue(tag);
}

// Both the repainting in onChanged and the drawing in drawContent use this, so the area
// invalidated matches the area the text is drawn in.
URect UProgressDialog::lineRect(int32_t top, int32_t bottom) const
{
    const int32_t m = getMargin();
    return URect(m, top, getWidth() - m, bottom);
}

void UProgressDialog::onChanged(CmObject* changedObject, int32_t message)
{
    UValue* abort = getDialogValue(kAbortTag);
    if (changedObject && changedObject == static_cast<CmObject*>(abort)) {
        // Only a change to a nonzero value counts as a press; going back to 0 does nothing. No
        // message of the Abort value is passed on to the base.
        if (message == kMsgChanged && abort->getValue() != 0)
            cancelByUser();
        return;
    }
    // With a template the dialog draws no lines itself, so changes of the three text values need
    // no repaint and are swallowed here. Everything else goes to the base.
    if (templateView_) {
        if (changedObject != static_cast<CmObject*>(getDialogValue(kInfoTag))
            && changedObject != static_cast<CmObject*>(getDialogValue(kTimeTag))
            && changedObject != static_cast<CmObject*>(getDialogValue(kStepTag)))
            UModalDialog::onChanged(changedObject, message);
    } else if (changedObject == static_cast<CmObject*>(getDialogValue(kInfoTag))) {
        if (message == kMsgChanged)
            invalidRect(lineRect(30, 50));
    } else if (changedObject == static_cast<CmObject*>(getDialogValue(kTimeTag))) {
        if (message == kMsgChanged)
            invalidRect(lineRect(85, 105));
    } else if (changedObject == static_cast<CmObject*>(getDialogValue(kStepTag))) {
        if (message == kMsgChanged)
            invalidRect(lineRect(110, 130));
    } else {
        UModalDialog::onChanged(changedObject, message);
    }
}

void UProgressDialog::cancelByUser()
{
    // Without a flag there is no one to tell, so Abort and Escape have no effect and isCanceled
    // stays false. With one, the dialog remains open; the operation has to notice the flag and its
    // owner closes the window.
    if (!cancelFlag_)
        return;
    *cancelFlag_ = true;
    canceled_ = true;
}

bool UProgressDialog::keyDown(const UKeyCode& key)
{
    if (key.type == UKeyType::kEscape)
        cancelByUser();
    return true;
}

bool UProgressDialog::close(bool byUser)
{
    if (byUser)
        return false;
    return UModalDialog::close(false);
}

bool UProgressDialog::show()
{
    if (isOpen() && isVisible())
        return true;
    const bool shown = UModalDialog::show();
    // The work that follows occupies the GUI thread, so the window is raised and painted now
    // instead of waiting for a later paint message.
    activate();
    redraw();
    yield();
    return shown;
}

bool UProgressDialog::drawContent(const URect& rect)
{
    UModalDialog::drawContent(rect);
    if (templateView_)
        return true;
    UDrawPort port(this);
    const UScheme& scheme = getControlScheme(this);
    UFont font(scheme.getFont(UScheme::kMessageFont));
    font.setColor(scheme.getColor(UScheme::kLabelColor));
    port.setFont(font);
    auto line = [&](int32_t tag, const URect& area) {
        UValue* value = getDialogValue(tag);
        String text;
        value->toString(text);
        if (!text.isEmpty())
            port.drawString(text.text16(), area, 1, 0);
    };
    line(kInfoTag, lineRect(30, 50));
    // Value 202 is updated whatever the flags are; kShowTime decides only whether the default
    // layout draws it.
    if (flags_ & kShowTime)
        line(kTimeTag, lineRect(85, 105));
    if (multiStep_)
        line(kStepTag, lineRect(110, 130));
    return true;
}

void UProgressDialog::setText(const char16_t* text)
{
    // Null keeps the present text but still runs the pump, so a caller can use it just to keep the
    // window responsive.
    if (text)
        getDialogValue(kInfoTag)->setString(text, false);
    yield();
}

void UProgressDialog::setProgressMin(int32_t minimum) { getDialogValue(kProgressTag)->setMin(minimum); }

void UProgressDialog::setProgressRange(int32_t maximum) { getDialogValue(kProgressTag)->setMax(maximum); }

void UProgressDialog::setProgressStyle(uint32_t style)
{
    if (progressControl_)
        progressControl_->setStyle(style);
}

void UProgressDialog::setProgress(int32_t value)
{
    getDialogValue(kProgressTag)->setValue(value);
    // Must follow setValue, since the estimate reads the value back. The call is virtual: the
    // multi-step dialog spreads the progress over its stages.
    progressChanged();
}

void UProgressDialog::setStepText(const char16_t* text)
{
    if (text)
        getDialogValue(kStepTag)->setString(text, false);
    yield();
}

void UProgressDialog::setStepCount(int32_t count) { getDialogValue(kStepProgressTag)->setMax(count); }

void UProgressDialog::setStep(int32_t index)
{
    getDialogValue(kStepProgressTag)->setValue(index);
    progressChanged();
}

int32_t UProgressDialog::getStep() { return getDialogValue(kStepProgressTag)->getValue(); }

void UProgressDialog::setCancelFlag(bool* flag)
{
    // Tests the old flag, so replacing one flag by another leaves the button alone. Unlike the
    // constructor, this does not reset the new flag to false.
    if (!cancelFlag_ && flag) {
        if (cancelButton_)
            cancelButton_->show();
        else
            addAbortButton();
    }
    cancelFlag_ = flag;
}

double UProgressDialog::normalizedProgress(UControl* control) const
{
    UValue* value = control ? control->getValue() : getDialogValue(kProgressTag);
    // Wide: a range over all of int32 does not fit 32 bits.
    const int64_t minimum = value->getMin();
    const int64_t maximum = value->getMax();
    // An empty range would divide by zero. The 0.0 returned also restarts the clock of the
    // estimate. Otherwise a range of 0 to 200 at 50 gives 0.25.
    if (minimum == maximum)
        return 0.0;
    return double(int64_t(value->getValue()) - minimum) / double(maximum - minimum);
}

void UProgressDialog::progressChanged() { showRemainingTime(normalizedProgress(nullptr)); }

void UProgressDialog::showRemainingTime(double fraction)
{
    String text;
    // The start time and last shown seconds go in by reference, so the call may restart the clock
    // or record the new estimate.
    if (formatRemainingTime(fraction, startTime_, lastSeconds_, text))
        getDialogValue(kTimeTag)->setString(text.text16(), false);
}

bool UProgressDialog::formatRemainingTime(double fraction, uint32_t& startTime, uint32_t& lastSeconds, String& text)
{
    return formatRemainingTimeAt(fraction, currentTicks(), startTime, lastSeconds, text);
}

bool UProgressDialog::formatRemainingTimeAt(double fraction, uint32_t now, uint32_t& startTime,
                                            uint32_t& lastSeconds, String& text)
{
    if (fraction == 0.0) {
        startTime = now;
        return false;
    }
    // A negative or non-finite fraction gives no estimate rather than a wild one.
    if (!(fraction > 0.0))
        return false;
    fraction = std::min(fraction, 1.0);
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFF9C and a
    // now of 100 give 200 ms.
    const double elapsed = double(now - startTime) / 1000.0;
    if (elapsed < 0.5)
        return false;
    // Total time minus time spent, with 0.5 added so that the cut to an integer rounds. After 10 s
    // at 0.25 this is 40 + 0.5 - 10 = 30.5, shown as 30.
    const double estimate = elapsed / fraction + 0.5 - elapsed;
    // Clamped before the conversion, which is undefined for a double outside the uint32_t range. A
    // tiny fraction can produce such a value.
    uint32_t secs = estimate <= 0.0 ? 0u : estimate >= 4294967295.0 ? 0xFFFFFFFEu : uint32_t(estimate);
    // Early estimates are coarse, so long ones are rounded down: 1238 becomes 1230 below one
    // percent and 1235 below three percent.
    if (secs > 60) {
        if (fraction < 0.01)
            secs -= secs % 10;
        else if (fraction < 0.03)
            secs -= secs % 5;
    }
    if (secs == lastSeconds)
        return false;
    // Small rises are held back to keep the text from flickering, while every fall is shown. After
    // 1000 the limit is 10, so 1010 is dropped and 1011 shown; after 100 the limit is 5.
    if (secs > lastSeconds && secs - lastSeconds <= std::max<uint32_t>(5, secs / 100))
        return false;
    // Recorded only when a text is produced, so a series of small rises is measured against the
    // last shown value and gets through once it adds up.
    lastSeconds = secs;
    const uint32_t h = secs / 3600;
    const uint32_t m = (secs % 3600) / 60;
    const uint32_t s = secs % 60;
    const char16_t* prefix = UTranslator::translateText(u"Estimated Time Remaining:");
    const char16_t* hour = UTranslator::translateText(u"hour");
    const char16_t* minutes = UTranslator::translateText(u"minutes");
    const char16_t* sec = UTranslator::translateText(u"sec");
    text = String();
    // The two largest units are shown. 3725 s gives "1hour 02minutes" without its 5 seconds, and
    // 125 s gives "2minutes 05sec".
    if (h > 0)
        text.printf16(u"%s %u%s %02u%s", prefix, h, hour, m, minutes);
    else if (m > 0)
        text.printf16(u"%s %u%s %02u%s", prefix, m, minutes, s, sec);
    else
        text.printf16(u"%s %u%s", prefix, s, sec);
    return true;
}

void UProgressDialog::yield()
{
    if (UController* controller = UController::instance())
        controller->yieldIfDue();
}

uint32_t UProgressDialog::currentTicks()
{
    if (UController* controller = UController::instance())
        return controller->getTicks();
    using namespace std::chrono;
    // The cut to 32 bits makes the count wrap after about 49.7 days, which the unsigned
    // subtraction in formatRemainingTimeAt allows for.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

UMultiStepProgressDialog::UMultiStepProgressDialog(const char16_t* title, bool* cancelFlag, int32_t flags)
    : UProgressDialog(title ? title : UTranslator::translateText(u"Progress"), cancelFlag, flags, true)
{
    // The base constructor has already built the template or the default layout, so only the step
    // bar is left to attach. A template without one leaves stepControl_ null, and the step value
    // still works.
    if (getTemplateView()) {
        if (UControl* bar = getTemplateStepBar())
            setStepProgressBar(bar);
        return;
    }
    const int32_t m = getMargin();
    stepControl_ = addBar(URect(m, 130, kWidth - m, 155), kStepProgressTag, uint32_t(flags) | kFramed);
}

UMultiStepProgressDialog::UMultiStepProgressDialog(const UMultiStepProgressDialog& other)
    : UMultiStepProgressDialog(other.getTitle().text16(), nullptr, other.getFlags())
{
    setCancelFlag(other.getCancelFlag());
}

void UMultiStepProgressDialog::setStepProgressBar(UControl* control)
{
    stepControl_ = control;
    // Null is allowed and simply detaches the step bar.
    if (control)
        control->setStyle(uint32_t(getFlags()));
}

void UMultiStepProgressDialog::progressChanged()
{
    UValue* step = getDialogValue(kStepProgressTag);
    // A step count of 0 is taken as 1 to avoid dividing by zero.
    const int32_t count = step->getMax() == 0 ? 1 : step->getMax();
    // The step index counts the finished stages, so it starts at 0. At step 1 of 4 with the
    // current stage half done, the fraction is (1 + 0.5) / 4 = 0.375.
    showRemainingTime((double(step->getValue()) + normalizedProgress(getProgressControl())) / double(count));
}

} // namespace vorn

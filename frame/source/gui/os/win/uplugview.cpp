// UPlugView: the editor's wrapper window over the view, the guarded calls into the plug-in and
// the resize protocol between the editor, the view and its window.
#include "gui/os/win/uplugview.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/app/uwindow.h"
#include "gui/app/ukeycode.h"
#include "gui/os/win/plugviewwrapperview.h"
#include "gui/os/win/uhostplugview.h"
#include "gui/view/ubaseview.h"

namespace vorn {

MetaClass UPlugView::metaClass("UPlugView", nullptr, nullptr, &UView::metaClass);

const FUID& IPlugView::iid()
{
    static const FUID id = FUID::fromInts(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    return id;
}

const FUID& IPlugFrame::iid()
{
    static const FUID id = FUID::fromInts(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    return id;
}

const FUID& IPlugViewValueLookup::iid()
{
    static const FUID id = FUID::fromInts(0x455ACF6C, 0x1D1747EB, 0xB78FB2E4, 0x56CA94C8);
    return id;
}

namespace {

UPlugView::AlertHandler gAlertHandler = nullptr;

const UTranslatedString kExceptionText("An exception occurred. Save your work and restart the application.\n"
                                       "The exception was thrown because of the plug-in :\n\n");

// Runs a call into the plug-in; an exception is reported and answered by fallback.
template <class F, class R>
R guarded(UPlugView* view, F&& call, R fallback)
{
    try {
        return call();
    } catch (...) {
        view->reportPluginException();
        return fallback;
    }
}

} // namespace

void UPlugView::setAlertHandler(AlertHandler handler)
{
    gAlertHandler = handler;
}

UView* UPlugView::create(IPlugView* view)
{
    if (!view)
        return nullptr;
    bool resizable = false;
    try {
        resizable = view->canResize() == kResultTrue;
    } catch (...) {
        resizable = false;
    }
    UView* result = nullptr;
    CmObject* object = toCmObject(view);
    if (object && object->isTypeOf("UHostPlugView", true)) {
        // A framework view handed out as IPlugView comes back as itself, not wrapped twice.
        result = static_cast<UHostPlugView*>(object)->takeView();
        view->release();
        if (!result)
            return nullptr;
    } else {
        tresult supported = kResultFalse;
        try {
            supported = view->isPlatformTypeSupported("HWND");
        } catch (...) {
            supported = kResultFalse;
        }
        if (supported != kResultOk) {
            view->release();
            return nullptr;
        }
        ViewRect size;
        try {
            view->getSize(&size);
        } catch (...) {
            size = ViewRect();
        }
        result = new UPlugView(URect(0, 0, size.getWidth(), size.getHeight()), ConstString(""), view);
    }
    if (resizable)
        result->setInt(ConstString("CanResize"), 1);
    return result;
}

UPlugView::UPlugView(const URect& frame, const ConstString& name, IPlugView* view) : UView(frame, name), plugView_(view)
{
    setWantsFocus(true);
    setFlag(kWantsAncestorSize | kWantsAncestorMove, true);
}

UPlugView::~UPlugView()
{
    if (plugView_)
        plugView_->release();
    wrapperWindow_.reset();
}

CmObject* UPlugView::clone() const
{
    if (plugView_)
        plugView_->addRef();
    auto* copy = new UPlugView(getFrameRect(), getName(), plugView_);
    copy->wrapperWindow_ = wrapperWindow_;
    copy->plugin_ = plugin_;
    copy->pluginName_ = pluginName_;
    return copy;
}

tresult UPlugView::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IPlugFrame>(this, iid, obj))
        return kResultOk;
    return UView::queryInterface(iid, obj);
}

void UPlugView::setPlugin(CmObject* plugin, const ConstString& name)
{
    plugin_ = plugin;
    pluginName_ = String(name);
}

void UPlugView::reportPluginException()
{
    if (!plugin_)
        return;
    String text(kExceptionText.text());
    text.append(pluginName_);
    if (gAlertHandler)
        gAlertHandler(text);
}

URect UPlugView::windowRect() const
{
    UPoint origin(0, 0);
    localToWindow(origin);
    return URect(origin, getFrameRect().getWidth(), getFrameRect().getHeight());
}

void UPlugView::attachEditor(NativeHandle handle, const char* type)
{
    if (plugView_)
        guarded(this, [&] { return plugView_->attached(reinterpret_cast<void*>(handle), type); }, kResultFalse);
}

bool UPlugView::attached(UView* parent)
{
    if (plugView_)
        plugView_->setFrame(this);
    UWindow* window = getWindow();
    if (window && !window->getFocusView())
        window->setFocusView(this);
    wrapperWindow_ = IPtr<IPlatformPlugViewWindow>::adopt(PlugViewWrapperView::createFor(this));
    if (wrapperWindow_) {
        wrapperWindow_->setRect(windowRect());
        tresult result = guarded(this, [&] { return wrapperWindow_->attachPlugView(); }, kResultFalse);
        if (result == kNotImplemented)
            attachEditor(wrapperWindow_->getHandle(), wrapperWindow_->getPlatformType());
    }
    return UView::attached(parent);
}

bool UPlugView::removed(UView* parent)
{
    if (wrapperWindow_)
        wrapperWindow_->dropFocus();
    if (plugView_) {
        guarded(this, [&] { return plugView_->removed(); }, kResultFalse);
        plugView_->setFrame(nullptr);
    }
    wrapperWindow_.reset();
    return UView::removed(parent);
}

bool UPlugView::ancestorMoved()
{
    if (wrapperWindow_)
        wrapperWindow_->setRect(windowRect());
    return UView::ancestorMoved();
}

bool UPlugView::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    if (wrapperWindow_)
        wrapperWindow_->setRect(windowRect());
    if (plugView_) {
        ViewRect size{0, 0, getWidth(), getHeight()};
        guarded(this, [&] { return plugView_->onSize(&size); }, kResultFalse);
    }
    return true;
}

bool UPlugView::setFrame(const URect& frame, bool redraw)
{
    if (inFrameResize_)
        return true;
    return UView::setFrame(frame, redraw);
}

bool UPlugView::checkSize(URect& proposed)
{
    if (inFrameResize_ || !plugView_)
        return true;
    return guarded(
        this,
        [&] {
            if (plugView_->canResize() == kResultTrue) {
                ViewRect given = toViewRect(proposed);
                ViewRect checked = given;
                plugView_->checkSizeConstraint(&checked);
                proposed = toURect(checked);
                return checked == given;
            }
            ViewRect size;
            plugView_->getSize(&size);
            if (toViewRect(proposed) == size)
                return true;
            proposed = toURect(size);
            return false;
        },
        true);
}

tresult UPlugView::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view != plugView_ || !newSize || inFrameResize_)
        return kResultFalse;
    return resizeForEditor(*this, inFrameResize_, *newSize);
}

tresult resizeForEditor(UView& view, bool& inFrameResize, const ViewRect& newSize)
{
    const URect frame = view.getFrameRect();
    URect target(frame.left, frame.top, frame.left + newSize.getWidth(), frame.top + newSize.getHeight());
    if (target.equals(frame))
        return kResultOk;
    view.setFrame(target, true);
    inFrameResize = true;
    if (UWindow* window = view.getWindow()) {
        URect outer = window->getFrameRect();
        outer.right += target.getWidth() - frame.getWidth();
        outer.bottom += target.getHeight() - frame.getHeight();
        window->setFrame(outer, true);
    }
    inFrameResize = false;
    return kResultOk;
}

int64_t UPlugView::notify(FMessage* message)
{
    // The editor's wheel is the vertical one: a sideways turn is not handed over as one.
    if (!message || !message->isId("Wheel") || !plugView_ || message->getInt("Axis") == 2)
        return UView::notify(message);
    float distance = float(message->getFloat("Distance"));
    tresult result = guarded(this, [&] { return plugView_->onWheel(distance); }, kResultFalse);
    return result == kResultOk ? 1 : 0;
}

bool UPlugView::keyDown(const UKeyCode& key)
{
    if (!plugView_)
        return false;
    tresult result = guarded(
        this, [&] { return plugView_->onKeyDown(key.character, int16_t(key.type), int16_t(key.modifiers)); }, kResultFalse);
    return result == kResultOk;
}

bool UPlugView::keyUp(const UKeyCode& key)
{
    if (!plugView_)
        return false;
    tresult result = guarded(
        this, [&] { return plugView_->onKeyUp(key.character, int16_t(key.type), int16_t(key.modifiers)); }, kResultFalse);
    return result == kResultOk;
}

void UPlugView::onFocusGained()
{
    if (plugView_)
        guarded(this, [&] { return plugView_->onFocus(true); }, kResultFalse);
}

void UPlugView::onFocusLost()
{
    if (plugView_)
        guarded(this, [&] { return plugView_->onFocus(false); }, kResultFalse);
}

bool UPlugView::getParameterAt(const UPoint& point, bool hitTest, UValue*& value, String& name)
{
    for (UView* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        FUnknown* controller = nullptr;
        if (ancestor->isTypeOf("UBaseView", true))
            controller = static_cast<UBaseView*>(ancestor)->getController();
        else if (ancestor->isTypeOf("UWindow", true))
            controller = static_cast<UWindow*>(ancestor)->getController();
        IPtr<IPlugViewValueLookup> lookup = vorn::queryInterface<IPlugViewValueLookup>(controller);
        if (!lookup)
            continue;
        bool found = guarded(this, [&] { return lookup->lookup(plugView_, point, hitTest, value, name); }, false);
        if (found)
            return true;
    }
    return false;
}

} // namespace vorn

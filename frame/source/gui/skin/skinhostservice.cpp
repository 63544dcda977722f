// SkinHostService: module skins loaded into a wizard of their own, and the views, windows,
// dialogs and plug-in editors built from them for the module's controllers.
#include "gui/skin/skinhostservice.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "collect/rawresourceref.h"
#include "gui/app/uplugincontroller.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/uhostplugview.h"
#include "gui/os/win/uplugviewobsolete.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/ubaseview.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// The service's wizard is the current one while it builds; the previous one comes back after.
class CurrentWizard
{
public:
    // The previous wizard is remembered per object, so nested scopes unwind correctly as long as
    // they end in reverse order. The destructor restores it on every return path.
    explicit CurrentWizard(UIWizard* wizard) : saved_(UIWizard::getCurrent()) { UIWizard::setCurrent(wizard); }
    ~CurrentWizard() { UIWizard::setCurrent(saved_); }
    // A copy would restore the saved wizard a second time, at the wrong moment.
    CurrentWizard(const CurrentWizard&) = delete;
    CurrentWizard& operator=(const CurrentWizard&) = delete;

private:
    UIWizard* saved_;
};

// A module's skin must not reset the program's main scheme: the option is off for the load and
// as it was afterwards, also when the load fails.
class KeepMainScheme
{
public:
    // changeSkinOption hands back the earlier options as it switches the one off, and the
    // destructor puts that whole value back. The object must therefore be created before the load
    // starts and live until it has ended.
    KeepMainScheme() : saved_(changeSkinOption(kSkinResetScheme, false)) {}
    ~KeepMainScheme() { setSkinOptions(saved_); }
    KeepMainScheme(const KeepMainScheme&) = delete;
    KeepMainScheme& operator=(const KeepMainScheme&) = delete;

private:
    uint32_t saved_;
};

// The last one asked by the controller of a window the service opened. Nothing opens such a
// window again once it has closed: it gives up its own reference at the next idle, and the
// service hears of it then.
class CancelClosedWindows : public FController
{
public:
    int64_t notify(FMessage* message) override
    {
        // The message is shown to UWindow first and then still passed to the base class, so the
        // usual handling is not cut off.
        UWindow::cancelOnceClosedBy(message);
        return FController::notify(message);
    }
};

// The wrapper is made even for a null controller, so an empty result means only that memory ran
// out. adopt takes over the reference the new object starts with, without adding another.
IPtr<UPluginController> wrap(FUnknown* controller)
{
    return IPtr<UPluginController>::adopt(new (std::nothrow) UPluginController(controller, nullptr));
}

String narrow(const char16_t* text)
{
    String name;
    name.assign16(text ? text : u"");
    return name;
}

// Each of the four identifiers has its own entry with the same creation function, so a module
// asking by any of them gets the same kind of object.
const MetaClass hostClass(nullptr, &SkinHostService::createInstance, ISkinHost::iid().data(), nullptr);
const MetaClass hostClass2(nullptr, &SkinHostService::createInstance, ISkinHost::iid2().data(), nullptr);
const MetaClass hostClass3(nullptr, &SkinHostService::createInstance, ISkinHost::iid3().data(), nullptr);
const MetaClass hostClass4(nullptr, &SkinHostService::createInstance, ISkinHost::iid4().data(), nullptr);

} // namespace

const FUID& ISkinHost::iid()
{
    // The identifier is a function-local static, built on the first call. The MetaClass objects
    // above call this while statics are being initialised and pass on a pointer to its bytes, so
    // it must be ready then and stay in place. The four words are the identifier's digits in
    // order: EFD3-4800 becomes 0xEFD34800.
    static const FUID id = FUID::fromInts(0x83424C65, 0xEFD34800, 0xBD108C37, 0x0499F9D4);
    return id;
}

const FUID& ISkinHost::iid2()
{
    static const FUID id = FUID::fromInts(0x4B699972, 0x070841EB, 0x9CCA42E1, 0x60F5FA2D);
    return id;
}

const FUID& ISkinHost::iid3()
{
    static const FUID id = FUID::fromInts(0x8C0DB48D, 0x2E974D18, 0x98529AE4, 0xF712ACE7);
    return id;
}

const FUID& ISkinHost::iid4()
{
    static const FUID id = FUID::fromInts(0xE370ECCB, 0x734C4963, 0x9C62A86F, 0x4BF92E03);
    return id;
}

FUnknown* SkinHostService::createInstance()
{
    auto* service = new (std::nothrow) SkinHostService;
    // The service is cast to both ISkinHost and ISkinColors, each with its own FUnknown, so the
    // cast names which one is handed out.
    return service ? static_cast<ISkinHost*>(service) : nullptr;
}

SkinHostService::SkinHostService() : wizard_(new UIWizard)
{
    // The module's skin keeps its colours, sizes and fonts to itself.
    wizard_->useOwnScheme();
}

SkinHostService::~SkinHostService()
{
    wizard_->release();
    // Each window leaves the list and loses its listener before it is cancelled. Otherwise the
    // cancel could call windowClosing on a service that is being destroyed, and change the list
    // during the loop. Taking the front element anew each time keeps no iterator across the calls.
    while (!windows_.empty()) {
        UWindow* window = windows_.front();
        windows_.erase(windows_.begin());
        window->removeCloseListener(this);
        // A window the user has closed already is left as it is.
        if (window->isOpen())
            window->cancel();
    }
}

tresult SkinHostService::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (ISkinHost::iid().equals(iid) || ISkinHost::iid2().equals(iid) || ISkinHost::iid3().equals(iid) ||
        ISkinHost::iid4().equals(iid)) {
        addRef();
        *obj = static_cast<ISkinHost*>(this);
        return kResultOk;
    }
    // A request for plain FUnknown is answered with the ISkinColors side, not the ISkinHost side.
    // Callers that want the colours depend on this, so the branch must stay ahead of the base
    // class call at the end.
    if (FUnknown::iid().equals(iid)) {
        addRef();
        *obj = static_cast<ISkinColors*>(this);
        return kResultOk;
    }
    if (IColorTransformList::iid().equals(iid))
        return wizard_->queryInterface(iid, obj);
    // The object given out here is the wizard, not the service, so the reference is added to the
    // wizard. The caller's later release goes there too.
    if (FObject::iid().equals(iid)) {
        wizard_->addRef();
        *obj = static_cast<IDependent*>(wizard_);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

tresult SkinHostService::loadSkinFromPath(FUnknown* path)
{
    CmObject* object = toCmObject(path);
    // The argument comes from the module and may be any object, so its type is checked before the
    // cast to FNPath. A wrong type is reported as kInvalidArgument without touching the skin or
    // showing an error.
    if (!object || !object->isTypeOf("FNPath"))
        return kInvalidArgument;
    KeepMainScheme keep;
    if (wizard_->loadSkin(*static_cast<FNPath*>(object)))
        return kResultOk;
    wizard_->showValidationError();
    return kResultFalse;
}

tresult SkinHostService::loadSkinFromResource(void* module, const char16_t* name)
{
    KeepMainScheme keep;
    if (wizard_->loadResource(module, narrow(name).text8(), false))
        return kResultOk;
    wizard_->showValidationError();
    return kResultFalse;
}

tresult SkinHostService::loadSkinPack(void* module, const char16_t* name)
{
    KeepMainScheme keep;
    // Failures run down one chain: no resource object gives no stream, and no stream skips
    // loadPack, so each case ends in the same error display and kResultFalse. Both pointers
    // release their objects on leaving.
    IPtr<RawResourceRef> resource = IPtr<RawResourceRef>::adopt(new (std::nothrow) RawResourceRef(module, narrow(name)));
    IPtr<FStream> stream = IPtr<FStream>::adopt(resource ? resource->openStream() : nullptr);
    if (stream && wizard_->loadPack(stream))
        return kResultOk;
    wizard_->showValidationError();
    return kResultFalse;
}

tresult SkinHostService::mergeSkinText(const char* xml)
{
    wizard_->loadText(xml);
    return kResultOk;
}

tresult SkinHostService::runDialog(const char* templateName, FUnknown* controller)
{
    IPtr<UPluginController> wrapper = wrap(controller);
    if (!wrapper)
        return kResultFalse;
    CurrentWizard current(wizard_);
    // The wrapper and the current-wizard scope both last until runTemplate returns. A dialog that
    // was not confirmed gives kResultFalse, the same as a wrapper that could not be made.
    const bool confirmed = UModalDialog::runTemplate(templateName, wrapper->asController(), 0, nullptr, wizard_,
                                                     nullptr, -1);
    return confirmed ? kResultOk : kResultFalse;
}

// The shared first step of createView, createLegacyPlugView and createPlugView. The returned view
// carries a reference that the caller must pass on or release; null means no view was built.
UView* SkinHostService::build(const char* templateName, FUnknown* controller)
{
    IPtr<UPluginController> wrapper = wrap(controller);
    if (!wrapper || !templateName)
        return nullptr;
    CurrentWizard current(wizard_);
    return wizard_->createView(templateName, wrapper->asController());
}

// Opens a view in a window of the given type for the four open operations. The steps are: wrap the
// controller, build the view, name it, turn it into a window, then record that window. The out
// pointer is cleared first, so each failure leaves it null. made, when given, receives the window
// without a reference and is written only on success.
tresult SkinHostService::open(const char* templateName, FUnknown* controller, int32_t type, FUnknown** window,
                              UWindow** made)
{
    if (window)
        *window = nullptr;
    IPtr<UPluginController> wrapper = wrap(controller);
    if (!wrapper || !templateName)
        return kResultFalse;
    IPtr<CancelClosedWindows> cancelling = IPtr<CancelClosedWindows>::adopt(new CancelClosedWindows);
    // The delegate is set before the view is built, so the wrapper already has it when the window
    // comes into being.
    wrapper->setDelegate(cancelling->asController());
    UView* view = nullptr;
    {
        // The block limits how long the service's wizard is current: the previous one is back
        // before the window is made.
        CurrentWizard current(wizard_);
        view = wizard_->createView(templateName, wrapper->asController());
    }
    if (!view)
        return kResultFalse;
    // Only a UBaseView can be given a window type, so a template that builds another kind of view
    // is refused. The view is still owned here and must be released.
    if (!view->isTypeOf("UBaseView")) {
        view->release();
        return kResultFalse;
    }
    auto* top = static_cast<UBaseView*>(view);
    // The built view is named after the template; the window shows the template's title when it
    // has one.
    if (UIDescription* description = wizard_->getDescription())
        if (FTagNode* found = description->findTemplate(templateName); found && found->getKind() == kTagTemplate)
            if (!static_cast<FTemplateNode*>(found)->getTitle().isEmpty())
                top->setName(static_cast<FTemplateNode*>(found)->getTitle());
    // The defaults name is the template name, whatever title was set above, so it does not change
    // with the title.
    top->setDefaultsName(ConstString(templateName), 0);
    top->setController(wrapper->asController());
    // The window takes over the view's reference.
    UWindow* opened = top->setWindowType(type, true, true, nullptr);
    if (!opened) {
        // Without a window nobody has taken over the view's reference, so it is released here.
        view->release();
        return kResultFalse;
    }
    // The list holds a bare pointer without a reference. The close listener is what takes it out
    // again, so the two lines belong together: without the listener a dead pointer would stay in
    // the list.
    windows_.push_back(opened);
    opened->addCloseListener(this);
    if (made)
        *made = opened;
    if (window) {
        // This reference is for the caller and is added only when the caller asked for the window.
        opened->addRef();
        *window = opened->asWindowInterface();
    }
    return kResultOk;
}

tresult SkinHostService::openWindow(const char* templateName, FUnknown* controller, FUnknown** window)
{
    return open(templateName, controller, UBaseView::kDocumentWindow, window);
}

tresult SkinHostService::openWindow2(const char* templateName, FUnknown* controller, FUnknown** window)
{
    return open(templateName, controller, UBaseView::kPanel, window);
}

tresult SkinHostService::openPopup(const char* templateName, FUnknown* controller, bool closeOnDeactivate,
                                   FUnknown** window)
{
    UWindow* made = nullptr;
    const tresult result = open(templateName, controller, UBaseView::kPopup, window, &made);
    // The result is tested first because made stays null when open fails. The type check guards
    // the cast; a window of another type stays open without this behaviour.
    if (result == kResultOk && closeOnDeactivate && made->isTypeOf("UPopupWindow"))
        static_cast<UPopupWindow*>(made)->setPopupState(UPopupWindow::kCloseOnDeactivate, true);
    return result;
}

tresult SkinHostService::openPopupTimed(const char* templateName, FUnknown* controller, int32_t milliseconds,
                                        FUnknown** window)
{
    UWindow* made = nullptr;
    const tresult result = open(templateName, controller, UBaseView::kPopup, window, &made);
    // A time of 0 or less leaves the pop-up open without a timeout. The test also protects the
    // cast: -1 would become 4294967295 milliseconds.
    if (result == kResultOk && milliseconds > 0 && made->isTypeOf("UPopupWindow"))
        static_cast<UPopupWindow*>(made)->setTimeout(uint32_t(milliseconds));
    return result;
}

tresult SkinHostService::createView(const char* templateName, FUnknown* controller, FUnknown** view)
{
    if (!view)
        return kResultFalse;
    // The reference that came with the built view goes straight to the caller, so none is added
    // here.
    UView* built = build(templateName, controller);
    *view = built ? static_cast<CmObject*>(built) : nullptr;
    return built ? kResultOk : kResultFalse;
}

tresult SkinHostService::getBitmap(const char* name, FUnknown** bitmap)
{
    if (!bitmap)
        return kResultFalse;
    *bitmap = nullptr;
    UIDescription* description = wizard_->getDescription();
    CmObject* found = description && name ? static_cast<CmObject*>(description->getBitmap(name)) : nullptr;
    if (!found)
        return kResultFalse;
    // Unlike a view from build, the bitmap is only looked up, so the caller's reference has to be
    // added.
    found->addRef();
    *bitmap = found;
    return kResultOk;
}

tresult SkinHostService::createLegacyPlugView(const char* templateName, FUnknown* controller, IPlugViewObsolete** view)
{
    if (!view)
        return kResultFalse;
    *view = nullptr;
    UView* built = build(templateName, controller);
    if (!built)
        return kResultFalse;
    // The editor is given the built view. Only when no editor could be made is the view released
    // here.
    auto* editor = new (std::nothrow) UHostPlugViewObsolete(built);
    if (!editor) {
        built->release();
        return kResultFalse;
    }
    *view = editor;
    return kResultOk;
}

bool SkinHostService::hasSizeLimit(const char* templateName)
{
    UIDescription* description = wizard_->getDescription();
    FTagNode* node = description ? description->findTemplate(templateName) : nullptr;
    if (!node)
        return false;
    const auto* found = static_cast<const FTemplateNode*>(node);
    // A limit counts in either form: a rectangle that differs from a default Rect, or an
    // expression text not yet turned into numbers. Checking only the rectangle would miss the
    // second.
    return !(found->getSizeLimits() == Rect()) || !found->getSizeLimitExpression().isEmpty();
}

tresult SkinHostService::createPlugView(const char* templateName, FUnknown* controller, IPlugView** view)
{
    if (!view)
        return kResultFalse;
    *view = nullptr;
    UView* built = build(templateName, controller);
    if (!built)
        return kResultFalse;
    const bool limited = hasSizeLimit(templateName);
    auto* editor = new (std::nothrow) UHostPlugView(built);
    if (!editor) {
        built->release();
        return kResultFalse;
    }
    // A template without size limits gives an editor of fixed size; one with limits gives an
    // editor that can be resized.
    editor->setFixedSize(!limited);
    *view = editor;
    return kResultOk;
}

tresult SkinHostService::getColorEntry(const char* name, uint32_t* colour, uint32_t* group)
{
    UIDescription* description = wizard_->getDescription();
    if (!description || !name)
        return kResultFalse;
    FTagNode* scheme = description->getRootSection(kTagScheme);
    TArray<FTagNode*> colours;
    if (!scheme || !scheme->collectChildrenOfKind(colours, kTagColor))
        return kResultFalse;
    for (int32_t i = 0; i < colours.total(); ++i) {
        FTagNode* node = colours.at(i);
        // The collected nodes are checked again for the exact kind, which the cast to FColorNode
        // below relies on. Names are compared in full.
        if (node->getKind() != kTagColor || node->getName().compare(ConstString(name)) != 0)
            continue;
        UColor resolved;
        // The colour is resolved by name through the description, while the group comes from the
        // node found here. A node whose name does not resolve is skipped and the search goes on.
        if (!description->getColor(name, resolved))
            continue;
        if (colour)
            *colour = resolved.getRGB();
        if (group)
            *group = static_cast<FColorNode*>(node)->getGroup();
        return kResultOk;
    }
    return kResultFalse;
}

tresult SkinHostService::getColor(const char* name, uint32_t* colour)
{
    UIDescription* description = wizard_->getDescription();
    UColor resolved;
    // Asks the description directly, without looking for a "color" element in the scheme section
    // as getColorEntry does. The output is written only after success, and a null output just
    // tests whether the name exists.
    if (!description || !name || !description->getColor(name, resolved))
        return kResultFalse;
    if (colour)
        *colour = resolved.getRGB();
    return kResultOk;
}

std::vector<UWindow*> SkinHostService::getWindows() const
{
    std::vector<UWindow*> open;
    // A closed window can still be in the list until its close notice arrives, so each one is
    // checked. The pointers carry no reference, so the caller must not keep them beyond the
    // windows' life.
    for (UWindow* window : windows_) {
        if (window->isOpen())
            open.push_back(window);
    }
    return open;
}

void SkinHostService::windowClosing(IWindow* window)
{
    // The list holds UWindow pointers, so the interface is converted back before comparing. A
    // window that is not in the list is ignored.
    auto it = std::find(windows_.begin(), windows_.end(), UWindow::fromInterface(window));
    if (it != windows_.end())
        windows_.erase(it);
}

} // namespace vorn

// UExtensibleView: extending and collapsing, the separator, growing with the ancestors and the
// remembered rectangles.
#include "gui/view/uextensibleview.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/uwindow.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/useparatorview.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Shows a base view and, while a bound value is above zero, an extension built from a template
// beside it, with an optional separator between them. The constructor and onChanged lead to
// extend, which works only while the base is the sole child; collapse removes everything but the
// base. Depending on isResizing, both either resize the view together with its ancestors or divide
// the space it has. remembered_ carries rectangles between the two and through store and restore,
// and the provider is notified when an extension is added or about to be dropped.
FUnknown* createExtensibleView() { return static_cast<CmObject*>(new UExtensibleView); }

// Extent left to the base when a new extension has to share the present space: in a width of 100,
// an extension 150 wide is cut to 90.
constexpr int32_t kMinimumBase = 10;
// One bit for each edge that a child keeps its distance to. With two opposite edges set the child
// stretches; with one of them it keeps its extent.
constexpr uint16_t kAttachL = 0x100;
constexpr uint16_t kAttachT = 0x200;
constexpr uint16_t kAttachR = 0x400;
constexpr uint16_t kAttachB = 0x800;

// Keys in remembered_ and in the stored attributes. kBaseRect is the base while alone,
// kExtBaseRect the base beside an extension.
const ConstString kBaseRect("BaseViewRect");
const ConstString kExtBaseRect("ExtBaseViewRect");
const ConstString kExtendedRect("ExtendedViewRect");
// The two delta names mislead: this one holds the change of the extension's frame, and
// kSeparatorExtDelta that of the base's. createSeparator writes them and extend reads them in that
// pairing.
const ConstString kSeparatorExtBaseDelta("SeparatorExtBaseDelta");
const ConstString kSeparatorExtDelta("SeparatorExtDelta");
const ConstString kDefSize("defSize");
const ConstString kAddedMembers("AddedMembers");

bool readRect(const FAttributes& attributes, const ConstString& name, URect& out)
{
    return attributes.restoreObject(name, out);
}

// Undoes edgeDifference: adding the difference to the later rectangle gives the earlier one. If a
// left edge went from 100 to 104, the difference is -4, and 104 - 4 is 100 again.
void addEdges(URect& r, const URect& delta)
{
    r.left += delta.left;
    r.top += delta.top;
    r.right += delta.right;
    r.bottom += delta.bottom;
}

URect edgeDifference(const URect& before, const URect& after)
{
    return URect(before.left - after.left, before.top - after.top, before.right - after.right,
                 before.bottom - after.bottom);
}

// Moves a rectangle to a new corner and keeps its size.
URect sized(const URect& r, int32_t left, int32_t top)
{
    return URect(left, top, left + r.getWidth(), top + r.getHeight());
}

// The skin's "extensible": the base template built at once, the extension template on demand,
// the element's value switching it. The sub-controller that "data" names, when there is one,
// serves both templates and provides the extension; else the controller does. Null when the
// base template builds nothing.
UView* buildExtensible(UIWizard& wizard, FViewNode* element, IController* controller)
{
    // The cast relies on the registration below, which ties this builder to kTagExtensible.
    auto* node = static_cast<FExtensibleNode*>(element);
    IController* served = controller;
    if (const char* data = node->getData().text8(); controller && data && *data) {
        if (IController* sub = controller->getSubController(data))
            served = sub;
    }
    String baseName(node->getBase());
    baseName.toMultiByte();
    UView* base = baseName.text8() ? wizard.createView(baseName.text8(), served) : nullptr;
    if (!base)
        return nullptr;
    // The value is looked up in the outer controller, even where a sub-controller serves the
    // templates.
    UValue* value = wizard.lookupElementValue(node, controller);
    auto* view = new (std::nothrow) UExtensibleView(URect(node->getRect()), value, node->getStyle(), base, served,
                                                    node->getExtension(), node->getMinTopLeft(),
                                                    node->getMinBottomRight());
    // Gives back the reference from the lookup; the view holds the value through its own binding.
    if (value)
        value->release();
    // Only a wizard other than the global one needs remembering, as extend falls back to the
    // global one.
    if (view && &wizard != UIWizard::getGlobal())
        view->setDescription(&wizard);
    return view;
}

// The constant exists for its initializer, which registers the builder during static
// initialization.
[[maybe_unused]] const bool kExtensibleRegistered = registerViewBuilder(kTagExtensible, &buildExtensible);

} // namespace

MetaClass UExtensibleView::metaClass("UExtensibleView", createExtensibleView, nullptr, &UView::metaClass);

UExtensibleView::UExtensibleView() : UView(URect(), ConstString("")), remembered_(new FAttributes()) {}

UExtensibleView::UExtensibleView(const URect& frame, UValue* value, int32_t style, UView* base, FUnknown* provider,
                                 const ConstString& templateName, int32_t minTopLeft, int32_t minBottomRight)
    : UView(frame, ConstString("")), style_(style), remembered_(new FAttributes()), base_(base), provider_(provider),
      templateName_(templateName), minTopLeft_(minTopLeft), minBottomRight_(minBottomRight)
{
    if (provider_)
        provider_->addRef();
    if (base_) {
        // Without a frame the view takes its size from the base, and a base without a size is
        // first fitted to its own children. With a frame the base fills that instead.
        if (frame.isEmpty()) {
            if (base_->getFrameRect().isEmpty())
                base_->sizeToSubViews(0, 0);
            const URect& own = getFrameRect();
            setFrame(URect(own.left, own.top, own.left + base_->getWidth(), own.top + base_->getHeight()), false);
            base_->setFrame(URect(0, 0, base_->getWidth(), base_->getHeight()), false);
        } else {
            base_->setFrame(URect(0, 0, getWidth(), getHeight()), false);
        }
        base_->setAttachment(kAttachAll);
        addView(base_);
    }
    if (style_ & (kSeparator | kRememberExtension))
        setFlag(kStoreState, true);
    value_.bind(value);
    if (value_) {
        if (value_->getInt() > 0) {
            extend();
            // extend() has just enlarged the view to make room for the extension; unless
            // kNoDefaultSize is set, the frame passed in is put back.
            if (isResizing() && !(style_ & kNoDefaultSize))
                setFrame(frame, false);
        }
    }
}

UExtensibleView::UExtensibleView(const UExtensibleView& other)
    : UView(other), style_(other.style_), remembered_(new FAttributes()),
      provider_(other.provider_), templateName_(other.templateName_), description_(other.description_),
      minTopLeft_(other.minTopLeft_), minBottomRight_(other.minBottomRight_)
{
    if (provider_)
        provider_->addRef();
    if (description_)
        description_->addRef();
    if (other.base_) {
        // The copy gets a base of its own and an empty remembered_, so sizes remembered by the
        // original do not carry over.
        base_ = static_cast<UView*>(other.base_->clone());
        if (base_) {
            base_->setFrame(URect(0, 0, other.base_->getWidth(), other.base_->getHeight()), false);
            base_->setAttachment(kAttachAll);
            addView(base_);
        }
    }
    value_.bind(other.value_.get());
}

UExtensibleView::~UExtensibleView()
{
    if (provider_)
        provider_->release();
    if (description_)
        description_->release();
    remembered_->release();
}

void UExtensibleView::setDescription(UIWizard* description)
{
    // Adding before releasing keeps the wizard alive when the same one is set again.
    if (description)
        description->addRef();
    if (description_)
        description_->release();
    description_ = description;
}

// With several side bits set the first in this order wins, so kLeft together with kTop means left.
// Without one the extension goes to the right.
int32_t UExtensibleView::placement() const
{
    for (int32_t side : {kLeft, kRight, kTop, kBottom})
        if (style_ & side)
            return side;
    return kRight;
}

// No pointer to the extension is kept: it is whichever child is neither the base nor a separator,
// so it cannot go stale when children are removed.
UView* UExtensibleView::getExtension() const
{
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child))
        if (child != base_ && !child->isTypeOf("USeparatorView", true))
            return child;
    return nullptr;
}

USeparatorView* UExtensibleView::getSeparator() const
{
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child))
        if (child->isTypeOf("USeparatorView", true))
            return static_cast<USeparatorView*>(child);
    return nullptr;
}

// Decided anew at each call, since kNoResizeMaximized makes the answer depend on the window's
// present state.
bool UExtensibleView::isResizing() const
{
    if (!(style_ & kResize))
        return false;
    UWindow* window = getWindow();
    return !((style_ & kNoResizeMaximized) && window && window->isMaximized());
}

void UExtensibleView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!value_.takeReport(changedObject, message))
        return;
    if (message != 1)
        return;
    IPtr<UExtensibleView> keepSelf(this);
    if (value_->getInt() > 0)
        extend();
    else
        collapse();
}

void UExtensibleView::tellProvider(FMessage& message)
{
    if (CmObject* provider = toCmObject(provider_))
        provider->notify(&message);
}

// Only the call that started collecting ends it and redraws. If the window was collecting before,
// whoever began that still has to finish it.
void UExtensibleView::redrawAfterCollecting(bool wasCollecting)
{
    UWindow* window = getWindow();
    if (!window || wasCollecting)
        return;
    window->collectUpdates(false);
    window->redraw();
}

// Passes the same difference up the parent chain: going from 300 to 450 wide adds 150 to each
// ancestor reached. The view's own layout is locked meanwhile, as extend and collapse place the
// children themselves afterwards.
void UExtensibleView::resizeWithAncestors(int32_t width, int32_t height)
{
    const int32_t dx = width - getWidth();
    const int32_t dy = height - getHeight();
    if (dx == 0 && dy == 0)
        return;
    IPtr<UExtensibleView> keepSelf(this);
    setFlag(kLayoutLocked, true);
    const URect& own = getFrameRect();
    setFrame(URect(own.left, own.top, own.right + dx, own.bottom + dy), false);
    setFlag(kLayoutLocked, false);
    for (UView* child = this; UView* parent = child->getParent(); child = parent) {
        // Remembered so that the child returns to its place in the order of its siblings; it goes
        // to the end only if that insertion fails.
        const int32_t index = parent->indexOfSubView(child);
        // Out of its parent while the parent resizes, so that its attach bits do not move it.
        if (!parent->removeView(child))
            break;
        const URect& frame = parent->getFrameRect();
        parent->setFrame(URect(frame.left, frame.top, frame.right + dx, frame.bottom + dy), false);
        if (!parent->insertView(index, child))
            parent->addView(child);
    }
}

void UExtensibleView::extend()
{
    // Any child beside the base means the view is already extended, so a repeated report above
    // zero changes nothing.
    if (!provider_ || !base_ || getFirstSubView() != base_ || getNextSubView(base_))
        return;
    IPtr<UExtensibleView> keepSelf(this);
    // The base's size before extending, which collapse goes back to unless kNoDefaultSize is set.
    remembered_->storeObject(kBaseRect, base_->getFrameRect());

    UView* extension = nullptr;
    {
        UWindow* window = getWindow();
        UScheme* scheme = window ? window->getScheme() : nullptr;
        // The extension is created under the window's scheme; the block ends that scope as soon as
        // the view exists.
        USchemeScope scope(scheme);
        UIWizard* wizard = description_ ? description_ : UIWizard::getGlobal();
        IPtr<IController> controller = vorn::queryInterface<IController>(provider_);
        String name(templateName_);
        name.toMultiByte();
        if (wizard && name.text8())
            extension = wizard->createView(name.text8(), controller.get());
    }
    if (!extension)
        return;

    UWindow* window = getWindow();
    const bool wasCollecting = window && window->isCollectingUpdates();
    if (window)
        window->collectUpdates(true);
    invalidate();

    const int32_t side = placement();
    const bool grow = isResizing();
    URect baseRect = base_->getFrameRect();
    URect extRect;
    URect storedBase, storedExt;
    bool useStored = (style_ & kRememberExtension) && readRect(*remembered_, kExtBaseRect, storedBase)
        && readRect(*remembered_, kExtendedRect, storedExt);
    // The stored rectangles were taken with a separator in place. Adding the deltas restores the
    // frames from before it, because createSeparator takes its room again; otherwise the views
    // would lose that room at every extension.
    if (useStored && (style_ & kSeparator)) {
        URect delta;
        if (readRect(*remembered_, kSeparatorExtBaseDelta, delta))
            addEdges(storedExt, delta);
        if (readRect(*remembered_, kSeparatorExtDelta, delta))
            addEdges(storedBase, delta);
    }
    const int32_t a = getWidth();
    const int32_t h = getHeight();
    if (useStored) {
        // A growing view keeps both stored sizes and only moves one rectangle up against the
        // other. For kRight the extension starts at the base's right edge.
        if (grow) {
            switch (side) {
            case kLeft: storedBase = sized(storedBase, storedExt.right, storedExt.top); break;
            case kRight: storedExt = sized(storedExt, storedBase.right, storedBase.top); break;
            case kBottom: storedExt = sized(storedExt, storedBase.left, storedBase.bottom); break;
            default: storedBase = sized(storedBase, storedBase.left, storedExt.bottom); break;
            }
        } else {
            const bool horizontal = side == kLeft || side == kRight;
            const int32_t needed = horizontal ? storedBase.getWidth() + storedExt.getWidth()
                                              : storedBase.getHeight() + storedExt.getHeight();
            // Without growth the stored sizes count only if they fit along the axis: 200 and 150
            // in a width of 300 are dropped, and the layout is computed afresh.
            useStored = needed <= (horizontal ? a : h);
        }
    }
    if (useStored) {
        baseRect = storedBase;
        extRect = storedExt;
    } else {
        const int32_t ew = extension->getWidth();
        const int32_t eh = extension->getHeight();
        const int32_t u = std::max(a, ew);
        const int32_t m = std::max(h, eh);
        // Example for kRight with a view of 300 by 200 and an extension of 150 by 250. Growing
        // puts the base at 0 to 300 and the extension at 300 to 450, both 250 high. Otherwise the
        // extension takes 150 to 300 at height 200, and the base is trimmed further down.
        switch (side) {
        case kLeft:
            extRect = grow ? URect(0, 0, ew, m) : URect(0, 0, std::min(ew, a - kMinimumBase), h);
            if (grow)
                baseRect = URect(ew, 0, ew + a, m);
            break;
        case kRight:
            extRect = grow ? URect(a, 0, a + ew, m) : URect(std::max(a - ew, kMinimumBase), 0, a, h);
            if (grow)
                baseRect = URect(0, 0, a, m);
            break;
        case kBottom:
            extRect = grow ? URect(0, h, u, h + eh) : URect(0, std::max(h - eh, kMinimumBase), a, h);
            if (grow)
                baseRect = URect(0, 0, u, h);
            break;
        default:
            extRect = grow ? URect(0, 0, u, eh) : URect(0, 0, a, std::min(eh, h - kMinimumBase));
            if (grow)
                baseRect = URect(0, eh, u, eh + h);
            break;
        }
    }

    // Chooses which view keeps its extent when the whole is resized later. It is normally the
    // extension; kInverse makes it the base, but a separator overrules that. The other view is
    // attached on all edges and takes up the difference.
    const bool keepExtension = !(style_ & kInverse) || (style_ & kSeparator);
    UView* sided = keepExtension ? extension : base_;
    UView* whole = keepExtension ? base_ : extension;
    switch (side) {
    case kLeft: sided->setAttachment(keepExtension ? kAttachL | kAttachT | kAttachB : kAttachT | kAttachR | kAttachB); break;
    case kRight: sided->setAttachment(keepExtension ? kAttachT | kAttachR | kAttachB : kAttachL | kAttachT | kAttachB); break;
    case kBottom: sided->setAttachment(keepExtension ? kAttachL | kAttachR | kAttachB : kAttachL | kAttachT | kAttachR); break;
    default: sided->setAttachment(keepExtension ? kAttachL | kAttachT | kAttachR : kAttachL | kAttachR | kAttachB); break;
    }
    whole->setAttachment(kAttachAll);

    if (grow) {
        URect both = baseRect;
        both.join(extRect);
        resizeWithAncestors(both.getWidth(), both.getHeight());
    } else {
        // Without growth the base gives up the part that the extension covers; in the example
        // above its right edge moves from 300 to 150.
        switch (side) {
        case kLeft: baseRect.left = std::max(baseRect.left, extRect.right); break;
        case kRight: baseRect.right = std::min(baseRect.right, extRect.left); break;
        case kBottom: baseRect.bottom = std::min(baseRect.bottom, extRect.top); break;
        default: baseRect.top = std::max(baseRect.top, extRect.bottom); break;
        }
    }
    setFlag(kLayoutLocked, true);
    base_->setFrame(baseRect, true);
    extension->setFrame(extRect, true);
    setFlag(kLayoutLocked, false);
    addView(extension);
    // Follows addView and the placing of both views, since the separator is built from the two and
    // the deltas compare their frames with the ones set here.
    createSeparator(extension);

    const URect& placed = extension->getFrameRect();
    // Measured after the separator, which may have changed the extension. notify compares the
    // current extent with this one.
    remembered_->setInt(kDefSize, vertical() ? placed.getHeight() : placed.getWidth());

    FMessage added("View Added");
    String name(templateName_);
    name.toWideString();
    added.setString("Template", name.text16());
    added.setObject("View", extension, false);
    tellProvider(added);
    redrawAfterCollecting(wasCollecting);
}

void UExtensibleView::createSeparator(UView* extension)
{
    if (!(style_ & kSeparator))
        return;
    int32_t style = USeparatorView::kUpdate;
    if (style_ & kRememberExtension)
        style |= USeparatorView::kKeepStoreFlag;
    if (!(style_ & kFullSeparator))
        style |= USeparatorView::kSimple;
    if (style_ & kInverse)
        style |= USeparatorView::kAttachTopLeft;
    if (style_ & kResetSeparator)
        style |= USeparatorView::kResetDoubleClick;
    if (style_ & kNoTopLeftEnlarge)
        style |= USeparatorView::kTopLeftMax;
    if (style_ & kNoBottomRightEnlarge)
        style |= USeparatorView::kBottomRightMax;
    const URect extBefore = extension->getFrameRect();
    const URect baseBefore = base_->getFrameRect();
    UView* start = base_;
    UView* end = extension;
    // The separator takes the left or upper view as its start, so the extension comes first for
    // left and top. The keep flag names the side where the base lies.
    switch (placement()) {
    case kLeft:
        start = extension;
        end = base_;
        style |= USeparatorView::kKeepBottomRight;
        break;
    case kRight: style |= USeparatorView::kKeepTopLeft; break;
    case kBottom: style |= USeparatorView::kVertical | USeparatorView::kKeepTopLeft; break;
    default:
        start = extension;
        end = base_;
        style |= USeparatorView::kVertical | USeparatorView::kKeepBottomRight;
        break;
    }
    auto* separator = new USeparatorView(start, end, style, nullptr);
    // A negative minimum means none was given and leaves the separator's own setting alone.
    if (minTopLeft_ >= 0)
        separator->setMinTopLeft(minTopLeft_);
    if (minBottomRight_ >= 0)
        separator->setMinBottomRight(minBottomRight_);
    addView(separator);
    // Before minus after, for each view, so that extend can add the result to a stored rectangle.
    if (style_ & kRememberExtension) {
        remembered_->storeObject(kSeparatorExtBaseDelta, edgeDifference(extBefore, extension->getFrameRect()));
        remembered_->storeObject(kSeparatorExtDelta, edgeDifference(baseBefore, base_->getFrameRect()));
    }
}

void UExtensibleView::collapse()
{
    if (!base_)
        return;
    IPtr<UExtensibleView> keepSelf(this);
    UWindow* window = getWindow();
    const bool wasCollecting = window && window->isCollectingUpdates();
    if (window)
        window->collectUpdates(true);
    invalidate();
    UView* extension = getExtension();
    // Saved before the children go, while the frames still show how the user left them.
    if ((style_ & kRememberExtension) && extension) {
        remembered_->storeObject(kExtBaseRect, base_->getFrameRect());
        remembered_->storeObject(kExtendedRect, extension->getFrameRect());
    }
    // Goes over a snapshot, because the loop removes children from the list.
    for (UView* child : subViewsSnapshot()) {
        if (child == base_)
            continue;
        if (!child->isTypeOf("USeparatorView", true)) {
            // Sent while the extension is still attached and alive; the release below may destroy
            // it.
            FMessage reset("Reset State");
            reset.setObject("Parent", child, false);
            tellProvider(reset);
        }
        if (removeView(child))
            child->release();
    }
    // Without an extension there is no extent to return to, so "Reset Position" then does nothing.
    remembered_->removeAttribute(kDefSize);
    if (isResizing()) {
        int32_t width = base_->getWidth();
        int32_t height = base_->getHeight();
        URect stored;
        // If the base was 300 wide before extending and is 380 now, the view goes back to 300;
        // with kNoDefaultSize it stays at 380.
        if (!(style_ & kNoDefaultSize) && readRect(*remembered_, kBaseRect, stored)) {
            width = stored.getWidth();
            height = stored.getHeight();
        }
        resizeWithAncestors(width, height);
        base_->setFrame(URect(0, 0, width, height), true);
    } else {
        base_->setFrame(URect(0, 0, getWidth(), getHeight()), true);
    }
    // Under kInverse the base may have been attached on three edges only; alone, it has to follow
    // the whole view again.
    base_->setAttachment(kAttachAll);
    redrawAfterCollecting(wasCollecting);
}

// Moves the separator so that the extension regains the extent it had right after extend. Returns
// 1 when it was moved and 0 when there is nothing to go back to.
int64_t UExtensibleView::notify(FMessage* message)
{
    if (!message || !message->isId("Reset Position"))
        return UView::notify(message);
    int64_t defSize = 0;
    USeparatorView* separator = getSeparator();
    UView* extension = getExtension();
    // A restored size beyond the coordinates is no size to go back to.
    if (!remembered_->getInt64(kDefSize, defSize) || defSize <= 0 || defSize > INT32_MAX || !separator || !extension)
        return 0;
    const URect& frame = extension->getFrameRect();
    const int64_t extent = vertical() ? frame.getHeight() : frame.getWidth();
    const int32_t side = placement();
    // The separator's start side is the extension's for left and top.
    const int64_t delta = (side == kLeft || side == kTop) ? defSize - extent : extent - defSize;
    separator->moveBy(saturatedCoordinate(delta), true);
    return 1;
}

bool UExtensibleView::store(FAttributes& attributes) const
{
    if (!(style_ & kRememberExtension))
        return UView::store(attributes);
    // The present frames are written into remembered_ first, so the stored state is current even
    // if the view was not collapsed before.
    UView* extension = getExtension();
    if (extension && base_) {
        remembered_->storeObject(kExtBaseRect, base_->getFrameRect());
        remembered_->storeObject(kExtendedRect, extension->getFrameRect());
    } else if (base_) {
        remembered_->storeObject(kBaseRect, base_->getFrameRect());
    }
    auto* copy = new FAttributes();
    // Copies only the rectangles that exist; a missing one stays missing, and extend then computes
    // its layout instead.
    for (const ConstString* name : {&kBaseRect, &kExtBaseRect, &kExtendedRect, &kSeparatorExtBaseDelta, &kSeparatorExtDelta}) {
        URect r;
        if (readRect(*remembered_, *name, r))
            copy->storeObject(*name, r);
    }
    int64_t defSize = 0;
    if (remembered_->getInt64(kDefSize, defSize))
        copy->setInt(kDefSize, defSize);
    attributes.addSubAttributes(kAddedMembers, copy);
    return true;
}

bool UExtensibleView::restore(const FAttributes& attributes)
{
    if (!(style_ & kRememberExtension))
        return UView::restore(attributes);
    // Reading sub-attributes moves a list position inside the source, hence the cast and the reset
    // to the start.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList(kAddedMembers);
    FAttributes* members = source.getNextSubAttributes(kAddedMembers);
    if (!members)
        return false;
    // Replaces everything remembered so far, including rectangles that the restored set lacks.
    remembered_->release();
    remembered_ = members;
    if (!base_)
        return true;
    setFlag(kLayoutLocked, true);
    UView* extension = getExtension();
    URect baseRect, extRect;
    // Frames are applied only if they match the present state, extended or not. Rectangles for the
    // extended state otherwise wait in remembered_ for the next extend.
    if (extension && readRect(*remembered_, kExtBaseRect, baseRect) && readRect(*remembered_, kExtendedRect, extRect)) {
        base_->setFrame(baseRect, true);
        extension->setFrame(extRect, true);
    } else if (!extension && readRect(*remembered_, kBaseRect, baseRect)) {
        base_->setFrame(baseRect, true);
    }
    setFlag(kLayoutLocked, false);
    return true;
}

} // namespace vorn

// UIWizard's view-tree builder: templates into view trees, the template logic of their children,
// frames, rows and columns, and the common fields of every view element.
#include "gui/skin/uiwizard.h"

#include "base/fstring.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucursorview.h"
#include "gui/app/utooltiphandler.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/msregion.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizardvariable.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/ukeycommandmemo.h"
#include "gui/view/ulabel.h"
#include "gui/view/urowcolumn.h"
#include "gui/view/useparatorview.h"
#include "gui/view/usizehandle.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The style bits that give a radio group a direction of its own.
constexpr int32_t kRadioDirections = URowColumnLayout::kHorizontal | URowColumnLayout::kVertical;

// A "for" stops after this many rounds, whatever its range says.
constexpr int32_t kMaxRepeats = 1000;

// The far edge of an extent from a start, held inside the coordinate range.
int32_t endOf(int32_t start, int32_t extent)
{
    // The sum is made in 64 bits and then clamped, so a start of 2147483640 with an extent of 10
    // ends at 2147483647 instead of overflowing.
    return int32_t(std::clamp<int64_t>(int64_t(start) + extent, INT32_MIN, INT32_MAX));
}

// Converts a copy, because toMultiByte changes the string it is called on. Missing text comes back
// as an empty string, so callers need only test empty().
std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte();
    const char* bytes = copy.text8();
    return bytes ? std::string(bytes) : std::string();
}

UScheme* currentScheme()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

// The parts of a "|"-separated list, empty parts dropped.
std::vector<std::string> splitList(const std::string& list)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes list.size(), so a list ending in a bar takes one more round, which adds
    // nothing. "a||b|" gives "a" from 0 to 1, nothing at 2, "b" from 3 to 4 and nothing at 5.
    while (start <= list.size()) {
        size_t stop = list.find('|', start);
        if (stop == std::string::npos)
            stop = list.size();
        // Dropping an empty part closes up the positions behind it: in "x||z" the part "z" has
        // index 1. This matters where two lists are paired by index, as in buildMutable.
        if (stop > start)
            parts.push_back(list.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

// Moves the children from index first on by the offset.
void shiftSubViews(UView& view, int32_t first, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    int32_t index = 0;
    // The index is counted in the loop header, so that it also advances for the children skipped
    // by the continue.
    for (UView* child = view.getFirstSubView(); child; child = view.getNextSubView(child), ++index) {
        if (index < first)
            continue;
        // A skin's offsets may be any numbers: the edges stay inside the coordinate range.
        const URect& at = child->getFrameRect();
        // The new rectangle is complete before setFrame runs, since "at" refers to the child's own
        // frame. The edges are held one by one, so a child pushed against the limit gets narrower
        // or lower rather than wrapping round.
        const URect frame(endOf(at.left, dx), endOf(at.top, dy), endOf(at.right, dx), endOf(at.bottom, dy));
        child->setFrame(frame, false);
    }
}

// Sets the view's frame without laying out its children by their attach bits.
void placeWithoutLayout(UView& view, const URect& frame)
{
    // The lock must be in place before setFrame, which would otherwise move and stretch the
    // children that are attached to the edges.
    view.setLayoutLocked(true, false);
    view.setFrame(frame, false);
    view.setLayoutLocked(false, false);
}

// "rowcol" and "rack": a row or column with the element's style; the spacing's a, b, c, d are
// the margins and gaps, and a row height or column width is the fixed step of its cells.
UView* buildRowColumn(FRowColNode* element)
{
    URowColumn* row = new (std::nothrow) URowColumn(URect(element->getRect()), element->getStyle());
    if (!row)
        return nullptr;
    row->setName(element->getName());
    const int32_t* spacing = element->getSpacing();
    // All negative sizes are folded into -1, while 0 is passed on as a size of its own.
    row->getLayout().cell = element->getItemSize() >= 0 ? element->getItemSize() : -1;
    row->setMargins(spacing[0], spacing[1], spacing[2], spacing[3]);
    return row;
}

// A "control" element's background colour for a text display and its default-control mark.
void applyControlFields(const UIWizard& wizard, UView* view, FControlNode* element)
{
    UColor colour;
    // The type is tested before the cast, and the colour is resolved only for a text display. A
    // colour that can't be resolved leaves the background as it was.
    if (view->isTypeOf("UTextDisplay") && wizard.resolveColor(element->getControlAttribute("bgcolor"), colour))
        static_cast<UTextDisplay*>(view)->setBackgroundBrush(UBrush(colour));
    // The word "default" in the style marks a control that can be the window's default one.
    if (!view->isTypeOf("UControl") || !static_cast<UControl*>(view)->canBeDefault())
        return;
    // The style is read as words separated by spaces, tabs or bars. In "left | default" the first
    // round takes "left" and the second skips " | " and takes "default". A missing attribute is
    // read as an empty string.
    const char* style = element->getControlAttribute("style");
    for (const char* p = style ? style : ""; *p;) {
        while (*p == ' ' || *p == '|' || *p == '\t')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '|' && *p != '\t')
            ++p;
        // The whole word is compared, so "defaults" or "nodefault" doesn't count as the mark.
        if (std::string(start, size_t(p - start)) == "default") {
            view->setInt(ConstString(UControl::kDefaultControlAttribute), 1);
            return;
        }
    }
}

} // namespace

// Builds a template either into a new view, which the caller then owns, or into the view passed
// in, which loses its old children and is returned itself. The result is null if the template is
// unknown, is already being built, is nested too deep, or if there is no memory for a new view.
// The steps run from choosing controller and scheme, through the background, to the children, the
// final size and the controller's notification.
UView* UIWizard::createView(const char* templateName, IController* controller, UView* view)
{
    UIDescription* description = getDescription();
    if (!description || !templateName)
        return nullptr;
    FTagNode* found = description->findTemplate(templateName);
    if (!found || found->getKind() != kTagTemplate)
        return nullptr;
    auto* templateNode = static_cast<FTemplateNode*>(found);
    // Tested here as well as in buildTemplate, so that a refused template returns null before the
    // passed view is emptied or a new one is made.
    if (!canBuildTemplate(found))
        return nullptr;

    // A sub-controller found here takes over for the rest of the call: it serves the children,
    // becomes the controller of a new top view and gets viewsCreated. If none is found, the
    // caller's controller stays in charge.
    if (controller && !templateNode->getData().isEmpty()) {
        if (IController* sub = controller->getSubController(text8(templateNode->getData()).c_str()))
            controller = sub;
    }
    // A wizard with its own scheme builds with it where the template names none.
    const std::string schemeName = text8(templateNode->getScheme());
    UScheme* scheme = schemeName.empty() ? ownScheme_ : findSchemeOverOwn(schemeName.c_str());
    // Both scopes last until the function returns, so they also cover the children, the templates
    // nested in them and the controller's viewsCreated.
    USchemeScope scope(scheme);
    // Colour names are the skin's, whatever look the template takes.
    ColorNameScope names(getScheme());
    // The wizard's own scheme and delegating schemes are also set on the top view. Any other named
    // scheme is used for the build only.
    const bool viewsKeepScheme = scheme && (scheme == ownScheme_ || scheme->isTypeOf("UDelegatingScheme"));

    URect frame(templateNode->getRect());
    UView* top = view;
    if (top) {
        // The old children go first, so that the view holds only what this template builds and the
        // new frame is set on an empty view.
        top->removeAllViews();
        top->setName(templateNode->getName());
        placeWithoutLayout(*top, frame);
    } else {
        top = new (std::nothrow) UBaseView(frame, templateNode->getWindowStyle(), templateNode->getName());
        if (!top)
            return nullptr;
    }
    if (top->isTypeOf("UBaseView")) {
        auto* base = static_cast<UBaseView*>(top);
        base->setTemplateName(templateNode->getName());
        base->setWindowStyle(templateNode->getWindowStyle());
        if (templateNode->getViewStyle() & FTemplateNode::kFocusController)
            base->setTakesControllerFocus();
        const Rect& limits = templateNode->getSizeLimits();
        // Limits of four zeros mean that the template gives none, so the view's own limits are
        // left alone.
        if (limits.left != 0 || limits.top != 0 || limits.right != 0 || limits.bottom != 0)
            base->setSizeLimits(URect(limits));
        if (!templateNode->getHelp().isEmpty())
            base->setHelpId(templateNode->getHelp());
        if (viewsKeepScheme)
            base->setScheme(scheme);
    }

    // The shape of the windows made from the template.
    if (!templateNode->getShape().isEmpty())
        templateNode->setWindowShape(description->getShape(text8(templateNode->getShape()).c_str()));

    // A background bitmap of the skin gives the template its size and holds its children; any
    // other background text is a colour.
    bool empty = frame.isEmpty();
    // The children go into "content", which is the top view unless a background image is put
    // between them below.
    UView* content = top;
    UImage* image = nullptr;
    const uint32_t backgroundStyle = templateNode->getBackgroundStyle();
    if (!templateNode->getBackground().isEmpty()) {
        const std::string background = text8(templateNode->getBackground());
        // The name is tried as a bitmap first. Only if the skin has no usable bitmap of that name
        // is the same text read as a colour.
        UBitmap* bitmap = description->getBitmap(background.c_str());
        if (bitmap && bitmap->getWidth() > 0 && bitmap->getHeight() > 0) {
            const URect bitmapFrame(0, 0, bitmap->getWidth(), bitmap->getHeight());
            image = UImage::createForStyle(bitmapFrame, bitmap, int32_t(backgroundStyle), Rect(0, 0, 0, 0));
            if (image && top->addView(image)) {
                // With a background style the image is tied to all four edges and is later sized
                // to its children. Without one the bitmap's size is final, and clearing "empty"
                // keeps the top view from being resized to its children at the end.
                if (backgroundStyle != 0)
                    image->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight
                                                  | UView::kAttachBottom));
                else
                    empty = false;
                const URect& origin = top->getFrameRect();
                // The top view keeps its origin and takes the bitmap's size. Layout is locked
                // because the image already has that size: with a template of 100 by 50 and a
                // bitmap of 200 by 150, an image tied to all edges would otherwise grow by another
                // 100 each way.
                placeWithoutLayout(*top, URect(origin.left, origin.top, endOf(origin.left, bitmapFrame.right),
                                               endOf(origin.top, bitmapFrame.bottom)));
                content = image;
                // Without a shape of its own, the bitmap's mask colour cuts the window.
                if (templateNode->getShape().isEmpty())
                    if (MsRegion* cut = description->maskRegion(background.c_str())) {
                        templateNode->setWindowShape(cut);
                        cut->release();
                    }
            } else if (image) {
                // The parent didn't take the image, so it is still owned here. Setting the pointer
                // to null keeps the sizing step below from using it, and the children go into the
                // top view.
                image->release();
                image = nullptr;
            }
        } else {
            UColor colour;
            if (top->isTypeOf("UBaseView") && resolveColor(background.c_str(), colour))
                static_cast<UBaseView*>(top)->setBackgroundBrush(UBrush(colour));
        }
    }

    buildTemplate(templateNode, content, controller);
    // Sizing goes from the inside out: the image is fitted to the finished children first, as the
    // top view may then be fitted to the image.
    if (image && backgroundStyle != 0)
        image->sizeToSubViews(0, 0);
    // "empty" was taken from the template's own rectangle, before a bitmap could change the frame,
    // so it still tells whether the template gave a size.
    if (empty)
        top->sizeToSubViews(0, 0);
    if (templateNode->getAttach() != 0)
        top->setAttachment(uint16_t(templateNode->getAttach()));
    // Only a view made here is given the controller. A view passed in keeps the one it has.
    if (!view && top->isTypeOf("UBaseView")) {
        auto* base = static_cast<UBaseView*>(top);
        base->setController(controller);
        if (viewsKeepScheme)
            base->setScheme(scheme);
    }
    // Called last, so that the controller finds the whole tree built, sized and attached.
    if (controller)
        controller->viewsCreated(top, templateNode);
    return top;
}

// Finds a named scheme and fits it to a wizard that has its own scheme. The program's default
// scheme is replaced by the wizard's own, a delegating scheme that sits directly on the default is
// replaced by a copy that sits on the wizard's own, and any other scheme is returned as found.
UScheme* UIWizard::findSchemeOverOwn(const char* name)
{
    UScheme* found = findScheme(name);
    UScheme* program = UDelegatingScheme::getDefaultScheme();
    if (!ownScheme_ || !found)
        return found;
    if (found == program)
        return ownScheme_;
    if (!found->isTypeOf("UDelegatingScheme") || static_cast<UDelegatingScheme*>(found)->getParent() != program)
        return found;
    // An earlier copy is used again, so templates naming the same scheme share one copy instead of
    // cloning it for each build.
    for (const OwnCopy& made : ownCopies_)
        if (made.program == found)
            return made.copy;
    // Out of memory the template takes the program's look.
    UDelegatingScheme* copy = static_cast<UDelegatingScheme*>(found)->cloneWithParent(ownScheme_);
    if (!copy)
        return found;
    // The list holds on to both schemes. Keeping the original makes the pointer comparison above
    // reliable, as its address can't be reused for another scheme, and keeping the copy lets the
    // plain pointer be returned.
    ownCopies_.push_back({IPtr<UScheme>(found), IPtr<UScheme>::adopt(copy)});
    return copy;
}

bool UIWizard::canBuildTemplate(const FTagNode* templateNode) const
{
    // The stack holds only templates still being built, so a template may be used many times side
    // by side but not inside itself. If A contains B and B contains A, the inner A is refused
    // because A is still on the stack.
    return buildStack_.size() < size_t(kMaxBuildDepth)
           && std::find(buildStack_.begin(), buildStack_.end(), templateNode) == buildStack_.end();
}

void UIWizard::buildTemplate(FTagNode* templateNode, UView* top, IController* controller)
{
    // Every way into a template passes here, so a template that leads back to itself, or a
    // chain nesting too deep, ends with nothing built instead of recursing without end.
    if (!canBuildTemplate(templateNode))
        return;
    // The push and the pop must stay paired around the children: an entry left behind would block
    // this template for later builds and use up depth.
    buildStack_.push_back(templateNode);
    buildChildren(templateNode, top, controller);
    buildStack_.pop_back();
}

// Walks the children of a node and builds them into the view. Nodes that only carry logic add no
// view of their own: they decide whether, how often, and with which controller, variables or
// defines their children are built into the same view. The result is false only for a missing node
// or view, and true even if nothing was built.
bool UIWizard::buildChildren(FTagNode* element, UView* view, IController* controller)
{
    if (!element || !view)
        return false;
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        FTagNode* child = element->getChild(i);
        if (!child)
            continue;
        switch (child->getKind()) {
        case kTagFrame:
        case kTagRow:
        case kTagCol:
            buildFrame(child, view, controller);
            break;
        case kTagVariant: {
            // Without a condition the children are always built.
            const std::string condition = text8(static_cast<FConditionNode*>(child)->getCondition());
            // The condition is evaluated when the walk gets here, so it sees the variables and
            // defines of the blocks around it at that moment.
            if (condition.empty() || evaluateCondition(condition.c_str(), controller))
                buildChildren(child, view, controller);
            break;
        }
        case kTagController: {
            // The part of the template for the sub-controller of the node's name; nothing
            // without one.
            const std::string name = text8(substitute(child->getName(), false));
            IController* sub = controller && !name.empty() ? controller->getSubController(name.c_str()) : nullptr;
            // The sub-controller reaches only the children of this node. The nodes that follow go
            // on with the outer controller.
            if (sub)
                buildChildren(child, view, sub);
            break;
        }
        case kTagSeparated:
            buildSeparated(child, view, controller);
            break;
        case kTagFor:
            buildRepeat(child, view, controller);
            break;
        case kTagSet:
            buildWithDefines(child, view, controller);
            break;
        case kTagMutable:
            buildMutable(child, view, controller);
            break;
        case kTagProperty:
        case kTagComment:
            break;
        default:
            // isKind also accepts the more special view elements, such as a radio group, whose own
            // kind getKind returns. A node that is no view is passed through, and its children
            // land in the current view.
            if (child->isKind(kTagView))
                buildElement(static_cast<FViewNode*>(child), view, controller);
            else
                buildChildren(child, view, controller);
            break;
        }
    }
    return true;
}

// Builds one element with all that belongs to it, in a fixed order: make the view, add it to the
// parent, build its children, fit its size, lay the cursor view over it, then tell the controller.
// If the view can't be made or added, the children aren't built either.
void UIWizard::buildElement(FViewNode* element, UView* parent, IController* controller, bool withChildren)
{
    UView* view = buildView(element, controller);
    if (!view)
        return;
    // A successful addView passes the view to the parent. After a failure it is still owned here
    // and has to be released.
    if (!parent->addView(view)) {
        view->release();
        return;
    }
    // Noted before the children are built, because a view made from a template or by a class
    // creator may arrive with children and a size that must not be changed below.
    bool hadChildren = view->countSubViews() > 0;
    const bool radioGroup = element->getKind() == kTagRadioGroup && view->isTypeOf("URadioGroup");
    if (radioGroup && (static_cast<FRadioGroupNode*>(element)->getStyle() & kRadioDirections)) {
        buildRadioMembers(element, view, controller);
    } else if (withChildren && element->getKind() != kTagScrollView) {
        // A scroll view was built around its children already.
        buildChildren(element, view, controller);
        // A radio group without a direction takes the controls built anywhere inside it.
        if (radioGroup)
            static_cast<URadioGroup*>(view)->joinNestedControls();
    }
    // Fitted only if the element gives no size and the children came from this element.
    if (!hadChildren && view->countSubViews() > 0 && element->getRect().isEmpty())
        view->sizeToSubViews(0, 0);
    // Must follow the sizing, as the cursor view copies the frame the view has at this moment.
    addCursorView(element, view, parent);
    // This comes after the children, whereas verifyView was asked in buildView before there were
    // any.
    if (controller)
        controller->viewCreated(view, element);
}

// Builds the members of a radio group that has a direction. The nested elements are first gathered
// into one flat list and then all put straight into the group, so that its layout has them as
// direct children.
void UIWizard::buildRadioMembers(FViewNode* element, UView* group, IController* controller)
{
    std::vector<FTagNode*> members;
    collectChildren(element, controller, members);
    for (FTagNode* member : members) {
        // The last argument turns off the children: nested elements are in the list themselves and
        // would otherwise be built twice. Nodes that aren't views are passed over, as their
        // children also have entries of their own.
        if (member->isKind(kTagView))
            buildElement(static_cast<FViewNode*>(member), group, controller, false);
    }
}

// Gathers the nodes below the element depth first, a node before its own children, so the list
// keeps the order of the skin. It only appends, and the result tells whether the list holds
// anything, including what was in it before.
bool UIWizard::collectChildren(FTagNode* element, IController* controller, std::vector<FTagNode*>& list) const
{
    if (!element)
        return !list.empty();
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        FTagNode* child = element->getChild(i);
        if (!child)
            continue;
        if (child->getKind() == kTagVariant) {
            const std::string condition = text8(static_cast<FConditionNode*>(child)->getCondition());
            if (condition.empty() || !evaluateCondition(condition.c_str(), controller))
                continue;
        }
        list.push_back(child);
        if (child->countChildren() > 0)
            collectChildren(child, controller, list);
    }
    return !list.empty();
}

void UIWizard::addCursorView(FViewNode* element, UView* view, UView* parent)
{
    if (element->getCursor().isEmpty())
        return;
    UIDescription* description = getDescription();
    UCursor* cursor = description ? description->getCursor(text8(substitute(element->getCursor(), false)).c_str()) : nullptr;
    // An unknown cursor name adds nothing, so the view is left without a cursor view.
    if (!cursor)
        return;
    auto* cursorView = new (std::nothrow) UCursorView(view->getFrameRect(), cursor, view->getName());
    if (!cursorView)
        return;
    // With the same frame and the same attachment, the cursor view moves and stretches along with
    // the view when the parent is resized.
    cursorView->setAttachment(uint16_t(view->getAttachment()));
    // Added after the view, so that it lies over it; it takes no clicks, which go on below it.
    if (!parent->addView(cursorView))
        cursorView->release();
}

// Makes the view of an element without its children. The controller may supply the view first,
// then the wizard makes it, the common fields are set, and at the end the controller may exchange
// it.
UView* UIWizard::buildView(FViewNode* element, IController* controller)
{
    if (!element)
        return nullptr;
    UView* view = nullptr;
    {
        // "view" and "control" elements are made under their substituted name.
        const bool named = element->getKind() == kTagView || element->getKind() == kTagControl;
        // The scope ends with this block, before applyCommonFields, which reads the element's name
        // again and replaces the variables itself.
        ElementNameScope nameScope(named ? this : nullptr, element);
        if (controller)
            view = controller->createView(element, getDescription());
        if (!view)
            view = createElementView(element, controller);
    }
    if (!view)
        return nullptr;
    applyCommonFields(view, element);
    if (controller) {
        // The fields are set already, so the controller sees the view with its name and
        // attachment. If it returns another view, the first is released here. If it returns null,
        // the element is dropped by buildElement together with its children.
        UView* verified = controller->verifyView(view, element);
        if (verified != view) {
            view->release();
            view = verified;
        }
    }
    return view;
}

UView* UIWizard::createElementView(FViewNode* element, IController* controller)
{
    UView* view = nullptr;
    // A builder registered for the kind takes precedence over the cases below. If it returns null,
    // they aren't tried and the element gets no view.
    if (ViewBuilder builder = findViewBuilder(element->getKind())) {
        view = builder(*this, element, controller);
    } else {
        switch (element->getKind()) {
        case kTagView: view = buildGenericView(element, controller); break;
        case kTagControl: view = buildControl(element, controller); break;
        case kTagKeyCommandMemo:
            view = new (std::nothrow) UKeyCommandMemo(URect(element->getRect()), ConstString(""));
            break;
        case kTagRadioButton:
        case kTagBitmapRadioButton: view = buildRadioButton(element, controller); break;
        case kTagRowCol:
        case kTagRack: view = buildRowColumn(static_cast<FRowColNode*>(element)); break;
        // A grip at the bottom-right corner.
        case kTagSizeHandle: view = new (std::nothrow) USizeHandle(URect(element->getRect()), 1, 1); break;
        default: break;
        }
    }
    return view;
}

// The name is looked up as a template first, then as a view class. Only if it is neither, or is
// empty, is a plain view made with the element's frame.
UView* UIWizard::buildGenericView(FViewNode* element, IController* controller)
{
    // The name is substituted already (buildView).
    std::string name = text8(element->getName());
    if (!name.empty()) {
        UIDescription* description = getDescription();
        FTagNode* found = description ? description->findTemplate(name.c_str()) : nullptr;
        if (found && found->getKind() == kTagTemplate) {
            IController* sub = nullptr;
            if (controller && !element->getData().isEmpty())
                sub = controller->getSubController(text8(element->getData()).c_str());
            // The nested template runs through createView in full, with its own scheme and
            // background. If it is refused, for instance because it is already being built, the
            // element gets no view instead of an empty one.
            UView* built = createView(name.c_str(), sub ? sub : controller);
            if (!built)
                return nullptr;
            // The template's size where the element gives none.
            int32_t width = element->getWidth() > 0 ? element->getWidth() : built->getFrameRect().getWidth();
            // Width and height are chosen separately. A template of 120 by 40, used at 10, 5 by an
            // element with only a width of 200, gets the frame 10, 5, 210, 45.
            int32_t height = element->getHeight() > 0 ? element->getHeight() : built->getFrameRect().getHeight();
            const Point& position = element->getPosition();
            // Here the layout isn't locked, so children attached to the template's edges follow
            // the element's size.
            built->setFrame(URect(position.x, position.y, endOf(position.x, width), endOf(position.y, height)), false);
            return built;
        }
        if (ViewClassCreator creator = findViewClass(name.c_str()))
            return creator(element, controller);
    }
    return new (std::nothrow) UView(URect(element->getRect()), element->getName());
}

// A registered control class is used if the element names one. Without a class, or with an unknown
// one, the application is asked to make the view.
UView* UIWizard::buildControl(FViewNode* element, IController* controller)
{
    const char* className = static_cast<FControlNode*>(element)->getControlAttribute("class");
    if (className && *className) {
        if (ViewClassCreator creator = findControlClass(className))
            return creator(element, controller);
    }
    UApplication* application = UApplication::getApplication();
    return application ? application->createCustomView(element, controller) : nullptr;
}

UView* UIWizard::buildRadioButton(FViewNode* element, IController* controller)
{
    UScheme* scheme = currentScheme();
    if (!scheme)
        return nullptr;
    // The scheme's height for radio buttons serves as the width as well, so an element without a
    // size gets a square.
    int32_t side = scheme->getMetric(UScheme::kRadioButtonHeight);
    const Point& position = element->getPosition();
    int32_t width = element->getWidth() != 0 ? element->getWidth() : side;
    int32_t height = element->getHeight() != 0 ? element->getHeight() : side;
    // The lookup hands over a reference, or null if there is no value. It is released below,
    // whether or not a button was made.
    UValue* value = lookupElementValue(element, controller);
    String title = substitute(element->getTitle(), false);
    // The title is converted in place and must live until createControl has returned, as text16
    // only points into it.
    title.toWideString();
    UView* button = scheme->createControl(UScheme::kRadioButtonControl,
                                          URect(position.x, position.y, endOf(position.x, width), endOf(position.y, height)), 0,
                                          value, title.text16());
    if (value)
        value->release();
    return button;
}

void UIWizard::applyCommonFields(UView* view, FViewNode* element)
{
    // The name with its skin variables replaced, unless the view was given a name of its own.
    if (!element->getName().isEmpty()
        && (view->getName().isEmpty() || view->getName().compare(element->getName()) == 0))
        view->setName(substitute(element->getName(), false));
    // Text displays, labels and check boxes, whoever made them, take the font of the nearest
    // "font" element around them.
    UFont font;
    // The three types are tested in turn before the casts, and a view of any other type ignores
    // the font.
    if (element->findFont(font)) {
        if (view->isTypeOf("UTextDisplay"))
            static_cast<UTextDisplay*>(view)->setTextFont(font);
        else if (view->isTypeOf("ULabel"))
            static_cast<ULabel*>(view)->setFont(font);
        else if (view->isTypeOf("UCheckBoxBase"))
            static_cast<UCheckBoxBase*>(view)->setFont(font);
    }
    if (!element->getTip().isEmpty())
        view->setTooltip(substitute(element->getTip(), true));
    if (!element->getTipExId().isEmpty()) {
        // In spy mode the id "off" also marks the view as one that gets no automatic assignment.
        // The id itself is set in either case.
        if (UToolTipHandler::isSpyMode() && element->getTipExId().compare(ConstString("off")) == 0)
            UToolTipHandler::markNoAutoAssign(view);
        view->setTooltipExId(element->getTipExId());
    } else if (UToolTipHandler::isSpyMode() && !element->getName().isEmpty()) {
        String name = substitute(element->getName(), false);
        name.toWideString();
        UToolTipHandler::setViewName(view, name.text16());
    }
    // A category and a command name, each with its skin variables replaced; any other number of
    // parts binds nothing.
    const std::string command = text8(element->getCommand());
    // Exactly one bar is needed: "Edit|Copy" gives the category "Edit" and the name "Copy", while
    // "Edit" and "a|b|c" bind nothing. The text is split before the variables are replaced, so a
    // bar inside a variable's value doesn't count.
    const size_t bar = command.find('|');
    if (bar != std::string::npos && command.find('|', bar + 1) == std::string::npos) {
        const std::string category = text8(substitute(ConstString(command.substr(0, bar).c_str()), false));
        const std::string name = text8(substitute(ConstString(command.substr(bar + 1).c_str()), false));
        GCommandManager* commands = GCommandManager::instance();
        // Only a command the manager knows is stored on the view, so a misspelt one leaves both
        // attributes unset.
        if (commands && commands->findCommand(category.c_str(), name.c_str())) {
            view->setString8("commandCategory", category.c_str(), true);
            view->setString8("commandName", name.c_str(), true);
        }
    }
    if (element->getKind() == kTagControl)
        applyControlFields(*this, view, static_cast<FControlNode*>(element));
    // No attach bits leave the view's own attachment (a class creator may have set one).
    if (element->getAttach() != 0)
        view->setAttachment(uint16_t(element->getAttach()));
    // An element without focus needs no remote setting, so noRemote counts only when noFocus isn't
    // set.
    if (element->getNoFocus())
        view->setWantsFocus(false);
    else if (element->getNoRemote() > 0)
        view->setNoRemoteFocus(1, true);
}

// Builds the children into a row or column of their own, arranges and fits it, and only then adds
// it to the parent, which thus gets a container of its final size.
void UIWizard::buildFrame(FTagNode* frameNode, UView* parent, IController* controller)
{
    // Rows go left to right; frames and columns top to bottom.
    auto* frame = static_cast<FFrameNode*>(frameNode);
    const int32_t direction = frame->getKind() == kTagRow ? URowColumnLayout::kHorizontal : URowColumnLayout::kVertical;
    // Both direction bits of the given style are cleared first, so that the tag alone decides: a
    // row with the vertical bit in its style still goes left to right.
    const int32_t style = (frame->getStyle() & ~kRadioDirections) | direction;
    auto* container =
        new (std::nothrow) URowColumn(URect(0, 0, std::max(frame->getWidth(), 0), std::max(frame->getHeight(), 0)), style);
    if (!container)
        return;
    container->setName(frame->getTitle());
    container->getLayout().setSpacing(frame->getMargin(), frame->getMargin(), frame->getSpacing(), frame->getSpacing());
    buildChildren(frame, container, controller);
    // The arranging must come before the fitting, because the container's size depends on where
    // the children end up.
    container->getLayout().arrange(container);
    // Locked, so that the change of size doesn't move the children that have just been arranged.
    container->setLayoutLocked(true, false);
    container->sizeToSubViews(0, 0);
    container->setLayoutLocked(false, false);
    // A width or height given is the least the container takes.
    const URect& sized = container->getFrameRect();
    // With children needing 90, a given width of 120 yields 120 and one of 60 yields 90. A
    // negative width never wins, so it works like none at all.
    const int32_t width = std::max(sized.getWidth(), frame->getWidth());
    const int32_t height = std::max(sized.getHeight(), frame->getHeight());
    placeWithoutLayout(*container, URect(0, 0, width, height));
    if (frame->getAttachment() != 0)
        container->setAttachment(uint16_t(frame->getAttachment()));
    if (!parent->addView(container))
        container->release();
}

void UIWizard::buildSeparated(FTagNode* element, UView* parent, IController* controller)
{
    // The children go into the parent itself, with a separator between each two neighbours.
    auto* node = static_cast<FSeparatedNode*>(element);
    // The parent may hold earlier views. This count marks where the new ones begin, so that no
    // separator is set between an old view and a new one.
    const int32_t first = parent->countSubViews();
    buildChildren(node, parent, controller);
    std::vector<UView*> added;
    int32_t index = 0;
    for (UView* child = parent->getFirstSubView(); child; child = parent->getNextSubView(child), ++index) {
        if (index >= first)
            added.push_back(child);
    }
    UIDescription* description = getDescription();
    const std::string bitmapName = text8(node->getBitmap());
    UBitmap* look = description && !bitmapName.empty() ? description->getBitmap(bitmapName.c_str()) : nullptr;
    std::vector<UView*> separators;
    // Written as i + 1 < size, since size() - 1 would wrap round for an empty list. Three views
    // give the pairs 0, 1 and 1, 2; one view or none gives no separator.
    for (size_t i = 0; i + 1 < added.size(); ++i) {
        auto* separator = new (std::nothrow) USeparatorView(added[i], added[i + 1], node->getStyle(), look);
        if (!separator)
            continue;
        separator->setMinTopLeft(node->getMinTopLeft());
        separator->setMinBottomRight(node->getMinBottomRight());
        separators.push_back(separator);
    }
    // The separators are added after all the children and so lie over them in the parent. As in
    // buildView, the controller may exchange one or drop it by returning null.
    for (UView* separator : separators) {
        if (controller) {
            UView* verified = controller->verifyView(separator, node);
            if (verified != separator) {
                separator->release();
                separator = verified;
            }
        }
        if (separator && !parent->addView(separator))
            separator->release();
    }
}

void UIWizard::buildRepeat(FTagNode* element, UView* parent, IController* controller)
{
    auto* repeat = static_cast<FForNode*>(element);
    // A step of 0 or less would never reach the end of the range: nothing is built.
    const int64_t step = repeat->getStep();
    if (step <= 0)
        return;
    // These strings must outlive the variable, which is built on a pointer to the name's
    // characters. They stay in this function until the variable has been popped.
    std::string name = text8(repeat->getVariable());
    std::string condition = text8(repeat->getCondition());
    const int64_t first = repeat->getRangeStart();
    const int64_t last = repeat->getRangeEnd();
    // The range may run either way: from 3 to 1 with a step of 1 the direction is -1 and the
    // variable takes 3, 2 and 1.
    const int64_t direction = last > first ? 1 : last < first ? -1 : 0;
    const int64_t passes = std::min<int64_t>(((last > first ? last - first : first - last) + 1) / step, kMaxRepeats);
    auto* variable = new (std::nothrow) UIWizardVariable(name.c_str(), first);
    if (!variable || !pushVariable(variable))
        return;
    // The offsets add up from pass to pass and start at 0, so the views of the first pass stay
    // where they were built.
    int32_t dx = 0;
    int32_t dy = 0;
    int64_t value = first;
    for (int64_t pass = 0; pass < passes; ++pass) {
        // Set before the condition is evaluated, so that the condition can test the current value.
        variable->setValue(value);
        // Moved on right away, because the branches below may leave the pass early with continue.
        value += step * direction;
        if (!condition.empty() && !evaluateCondition(condition.c_str(), controller)) {
            // A failed condition has three outcomes. Skip leaves no gap, space leaves the gap of
            // one pass, and without either the loop ends. With an offset of 20 and the second of
            // three passes failing, the third lands at 20 with skip and at 40 with space.
            if (repeat->getStyle() & FForNode::kFailSkip)
                continue;
            if (!(repeat->getStyle() & FForNode::kFailSpace))
                break;
            dx = endOf(dx, repeat->getOffsetStart());
            dy = endOf(dy, repeat->getOffsetEnd());
            continue;
        }
        // Only the views added from here on are shifted. These include cursor views and the views
        // of a nested "for", which were already moved by their own offsets, so the two shifts add
        // up.
        int32_t added = parent->countSubViews();
        buildChildren(repeat, parent, controller);
        shiftSubViews(*parent, added, dx, dy);
        dx = endOf(dx, repeat->getOffsetStart());
        dy = endOf(dy, repeat->getOffsetEnd());
    }
    // Reached after a break too, so the variable pushed above doesn't stay behind for the rest of
    // the build.
    if (UIWizardVariable* popped = popVariable())
        popped->release();
}

void UIWizard::buildWithDefines(FTagNode* element, UView* parent, IController* controller)
{
    // The node's condition text serves here as the list of names to define, so "a|b" defines both
    // "a" and "b" while the children are built.
    std::vector<std::string> names = splitList(text8(static_cast<FConditionNode*>(element)->getCondition()));
    for (const std::string& name : names)
        define(name.c_str());
    buildChildren(element, parent, controller);
    // Also a name that was defined before the block.
    for (const std::string& name : names)
        undefine(name.c_str());
}

void UIWizard::buildMutable(FTagNode* element, UView* parent, IController* controller)
{
    auto* node = static_cast<FMutableNode*>(element);
    // Names and settings are paired by position. With the names "size|look" and the setting "3",
    // "size" becomes "3" and "look" an empty text; surplus settings are ignored.
    const std::vector<std::string> names = splitList(text8(node->getVariable()));
    const std::vector<std::string> settings = splitList(text8(node->getSetting()));
    const std::vector<std::string> imposed = splitList(text8(node->getImpose()));
    const std::string condition = text8(node->getCondition());
    size_t count = names.size();
    // A failed condition only withholds the variables. The imposed names are still defined and the
    // children still built.
    if (!condition.empty() && !evaluateCondition(condition.c_str(), controller))
        count = 0;
    // Counts what really went onto the stack, so that a loop broken off early doesn't pop
    // variables of an outer block.
    size_t pushed = 0;
    for (size_t i = 0; i < count; ++i) {
        // The names live in this frame for as long as the variables are on the stack.
        const char* setting = i < settings.size() ? settings[i].c_str() : "";
        auto* variable = new (std::nothrow) UIWizardVariable(names[i].c_str(), ConstString(setting));
        if (!variable || !pushVariable(variable))
            break;
        ++pushed;
    }
    for (const std::string& name : imposed)
        define(name.c_str());
    // With a child name, that template is built into a plain view of its own, and this element's
    // own children aren't used.
    const std::string child = text8(node->getChildName());
    if (!child.empty()) {
        auto* holder = new (std::nothrow) UView;
        if (holder && parent->addView(holder)) {
            UIDescription* description = getDescription();
            // This goes straight to buildTemplate, so only the template's children are built: its
            // scheme, background and sub-controller have no effect here. The guard against endless
            // nesting still applies.
            if (FTagNode* found = description ? description->findTemplate(child.c_str()) : nullptr)
                buildTemplate(found, holder, controller);
            // The holder starts without a frame and gets its size only from the finished children.
            holder->sizeToSubViews(0, 0);
        } else if (holder) {
            holder->release();
        }
    } else {
        buildChildren(element, parent, controller);
    }
    // Variables and imposed names are removed only after the children are built, as conditions and
    // names inside them are resolved during the build.
    for (size_t i = 0; i < pushed; ++i) {
        if (UIWizardVariable* popped = popVariable())
            popped->release();
    }
    for (const std::string& name : imposed)
        undefine(name.c_str());
}

} // namespace vorn

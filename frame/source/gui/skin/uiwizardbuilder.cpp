// UIWizard's view-tree builder: templates into view trees, the template logic of their children,
// frames, rows and columns, and the common fields of every view element.
#include "gui/skin/uiwizard.h"

#include "base/fstring.h"
#include "gui/app/ucursorview.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/menus/gcommand.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/urowcolumn.h"
#include "gui/view/usizehandle.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// A "for" stops after this many rounds, whatever its range says.
constexpr int32_t kMaxRepeats = 1000;

// The far edge of an extent from a start, held inside the coordinate range.
int32_t endOf(int32_t start, int32_t extent)
{
    return int32_t(std::clamp<int64_t>(int64_t(start) + extent, INT32_MIN, INT32_MAX));
}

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

// Moves the children from index first on by the offset.
void shiftSubViews(UView& view, int32_t first, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    int32_t index = 0;
    for (UView* child = view.getFirstSubView(); child; child = view.getNextSubView(child), ++index) {
        if (index < first)
            continue;
        URect frame(child->getFrameRect());
        frame.left += dx;
        frame.right += dx;
        frame.top += dy;
        frame.bottom += dy;
        child->setFrame(frame, false);
    }
}

// Sets the view's frame without laying out its children by their attach bits.
void placeWithoutLayout(UView& view, const URect& frame)
{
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
    row->getLayout().cell = element->getItemSize() >= 0 ? element->getItemSize() : -1;
    row->setMargins(spacing[0], spacing[1], spacing[2], spacing[3]);
    return row;
}

} // namespace

UView* UIWizard::createView(const char* templateName, IController* controller, UView* view)
{
    UIDescription* description = getDescription();
    if (!description || !templateName)
        return nullptr;
    FTagNode* found = description->findTemplate(templateName);
    if (!found || found->getKind() != kTagTemplate)
        return nullptr;
    auto* templateNode = static_cast<FTemplateNode*>(found);
    if (buildStack_.size() >= size_t(kMaxBuildDepth)
        || std::find(buildStack_.begin(), buildStack_.end(), found) != buildStack_.end())
        return nullptr;

    if (controller && !templateNode->getData().isEmpty()) {
        if (IController* sub = controller->getSubController(text8(templateNode->getData()).c_str()))
            controller = sub;
    }
    UScheme* scheme = templateNode->getScheme().isEmpty() ? nullptr : findScheme(text8(templateNode->getScheme()).c_str());
    USchemeScope scope(scheme);

    URect frame(templateNode->getRect());
    UView* top = view;
    if (top) {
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
        if (limits.left != 0 || limits.top != 0 || limits.right != 0 || limits.bottom != 0)
            base->setSizeLimits(URect(limits));
        if (!templateNode->getHelp().isEmpty())
            base->setHelpId(templateNode->getHelp());
        if (scheme && scheme->isTypeOf("UDelegatingScheme"))
            base->setScheme(static_cast<UDelegatingScheme*>(scheme));
        UColor background;
        if (!templateNode->getBackground().isEmpty()
            && description->getColor(text8(templateNode->getBackground()).c_str(), background))
            base->setBackgroundBrush(UBrush(background));
    }

    buildTemplate(templateNode, top, controller);
    if (frame.isEmpty())
        top->sizeToSubViews(0, 0);
    if (controller)
        controller->viewsCreated(top, templateNode);
    return top;
}

void UIWizard::buildTemplate(FTagNode* templateNode, UView* top, IController* controller)
{
    buildStack_.push_back(templateNode);
    buildChildren(templateNode, top, controller);
    buildStack_.pop_back();
}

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
        case kTagVariant:
            if (evaluateCondition(text8(static_cast<FConditionNode*>(child)->getCondition()).c_str(), controller))
                buildChildren(child, view, controller);
            break;
        case kTagController: {
            IController* sub = nullptr;
            if (controller && !child->getData().isEmpty())
                sub = controller->getSubController(text8(child->getData()).c_str());
            buildChildren(child, view, sub ? sub : controller);
            break;
        }
        case kTagSeparated:
            // The children go into the parent itself.
            buildChildren(child, view, controller);
            break;
        case kTagFor:
            buildRepeat(child, view, controller);
            break;
        case kTagSet:
            buildWithVariables(child, view, controller);
            break;
        case kTagProperty:
        case kTagComment:
            break;
        default:
            if (child->isKind(kTagView))
                buildElement(static_cast<FViewNode*>(child), view, controller);
            else
                buildChildren(child, view, controller);
            break;
        }
    }
    return true;
}

void UIWizard::buildElement(FViewNode* element, UView* parent, IController* controller)
{
    UView* view = buildView(element, controller);
    if (!view)
        return;
    if (!parent->addView(view)) {
        view->release();
        return;
    }
    bool hadChildren = view->countSubViews() > 0;
    // A scroll view was built around its children already.
    if (element->getKind() != kTagScrollView)
        buildChildren(element, view, controller);
    if (!hadChildren && view->countSubViews() > 0 && element->getRect().isEmpty())
        view->sizeToSubViews(0, 0);
    addCursorView(element, view, parent);
    if (controller)
        controller->viewCreated(view, element);
}

void UIWizard::addCursorView(FViewNode* element, UView* view, UView* parent)
{
    if (element->getCursor().isEmpty())
        return;
    UIDescription* description = getDescription();
    UCursor* cursor = description ? description->getCursor(text8(expandText(element->getCursor(), false)).c_str()) : nullptr;
    if (!cursor)
        return;
    auto* cursorView = new (std::nothrow) UCursorView(view->getFrameRect(), cursor, view->getName());
    if (!cursorView)
        return;
    cursorView->setAttachment(uint16_t(view->getAttachment()));
    // Added after the view, so that it lies over it; it takes no clicks, which go on below it.
    if (!parent->addView(cursorView))
        cursorView->release();
}

UView* UIWizard::buildView(FViewNode* element, IController* controller)
{
    if (!element)
        return nullptr;
    if (controller) {
        if (UView* own = controller->createView(element, getDescription()))
            return own;
    }
    UView* view = nullptr;
    if (ViewBuilder builder = findViewBuilder(element->getKind())) {
        view = builder(*this, element, controller);
    } else {
        switch (element->getKind()) {
        case kTagView: view = buildGenericView(element, controller); break;
        case kTagControl: view = buildControl(element, controller); break;
        case kTagKeyCommandMemo:
            if (ViewClassCreator creator = findViewClass("UKeyCommandMemo"))
                view = creator(element, controller);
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
    if (!view)
        return nullptr;
    applyCommonFields(view, element);
    if (controller) {
        UView* verified = controller->verifyView(view, element);
        if (verified != view) {
            view->release();
            view = verified;
        }
    }
    return view;
}

UView* UIWizard::buildGenericView(FViewNode* element, IController* controller)
{
    std::string name = text8(expandText(element->getName(), false));
    if (!name.empty()) {
        UIDescription* description = getDescription();
        FTagNode* found = description ? description->findTemplate(name.c_str()) : nullptr;
        if (found && found->getKind() == kTagTemplate) {
            IController* sub = nullptr;
            if (controller && !element->getData().isEmpty())
                sub = controller->getSubController(text8(element->getData()).c_str());
            UView* built = createView(name.c_str(), sub ? sub : controller);
            if (!built)
                return nullptr;
            // The template's size where the element gives none.
            int32_t width = element->getWidth() > 0 ? element->getWidth() : built->getFrameRect().getWidth();
            int32_t height = element->getHeight() > 0 ? element->getHeight() : built->getFrameRect().getHeight();
            const Point& position = element->getPosition();
            built->setFrame(URect(position.x, position.y, endOf(position.x, width), endOf(position.y, height)), false);
            return built;
        }
        if (ViewClassCreator creator = findViewClass(name.c_str()))
            return creator(element, controller);
    }
    return new (std::nothrow) UView(URect(element->getRect()), element->getName());
}

UView* UIWizard::buildControl(FViewNode* element, IController* controller)
{
    const char* className = static_cast<FControlNode*>(element)->getControlAttribute("class");
    if (ViewClassCreator creator = findViewClass(className))
        return creator(element, controller);
    return nullptr;
}

UView* UIWizard::buildRadioButton(FViewNode* element, IController* controller)
{
    UScheme* scheme = currentScheme();
    if (!scheme)
        return nullptr;
    int32_t side = scheme->getMetric(UScheme::kRadioButtonHeight);
    const Point& position = element->getPosition();
    int32_t width = element->getWidth() != 0 ? element->getWidth() : side;
    int32_t height = element->getHeight() != 0 ? element->getHeight() : side;
    UValue* value = lookupElementValue(element, controller);
    String title = expandText(element->getTitle(), false);
    title.toWideString();
    UView* button = scheme->createControl(UScheme::kRadioButtonControl,
                                          URect(position.x, position.y, endOf(position.x, width), endOf(position.y, height)), 0,
                                          value, title.text16());
    if (value)
        value->release();
    UFont font;
    if (button && button->isTypeOf("UCheckBoxBase") && element->findFont(font))
        static_cast<UCheckBoxBase*>(button)->setFont(font);
    return button;
}

void UIWizard::applyCommonFields(UView* view, FViewNode* element)
{
    // The name with its skin variables replaced, unless the view was given a name of its own.
    if (!element->getName().isEmpty()
        && (view->getName().isEmpty() || view->getName().compare(element->getName()) == 0))
        view->setName(expandText(element->getName(), false));
    if (!element->getTip().isEmpty())
        view->setTooltip(element->getTip());
    if (!element->getTipExId().isEmpty())
        view->setTooltipExId(element->getTipExId());
    std::string command = text8(element->getCommand());
    size_t bar = command.find('|');
    if (bar != std::string::npos && bar > 0 && bar + 1 < command.size()) {
        std::string category = command.substr(0, bar);
        std::string name = command.substr(bar + 1);
        GCommandManager* commands = GCommandManager::instance();
        if (commands && commands->findCommand(category.c_str(), name.c_str())) {
            view->setString8("commandCategory", category.c_str(), true);
            view->setString8("commandName", name.c_str(), true);
        }
    }
    view->setAttachment(uint16_t(element->getAttach()));
    if (element->getNoFocus())
        view->setWantsFocus(false);
    else if (element->getNoRemote() > 0)
        view->setNoRemoteFocus(1, true);
}

void UIWizard::buildFrame(FTagNode* frameNode, UView* parent, IController* controller)
{
    auto* frame = static_cast<FFrameNode*>(frameNode);
    UView* container = new (std::nothrow) UView(URect(0, 0, frame->getWidth(), frame->getHeight()), frame->getName());
    if (!container)
        return;
    buildChildren(frame, container, controller);

    // Rows go left to right, columns top to bottom; a plain frame keeps its children's places
    // inside the margin.
    int32_t margin = frame->getMargin();
    int32_t spacing = frame->getSpacing();
    int32_t cursor = margin;
    int32_t right = 0;
    int32_t bottom = 0;
    for (UView* child = container->getFirstSubView(); child; child = container->getNextSubView(child)) {
        const URect& old = child->getFrameRect();
        int32_t width = old.getWidth();
        int32_t height = old.getHeight();
        URect placed;
        switch (frame->getKind()) {
        case kTagRow:
            placed = URect(cursor, margin, endOf(cursor, width), endOf(margin, height));
            cursor = endOf(placed.right, spacing);
            break;
        case kTagCol:
            placed = URect(margin, cursor, endOf(margin, width), endOf(cursor, height));
            cursor = endOf(placed.bottom, spacing);
            break;
        default:
            placed = URect(endOf(old.left, margin), endOf(old.top, margin), endOf(old.right, margin),
                           endOf(old.bottom, margin));
            break;
        }
        child->setFrame(placed, false);
        right = std::max(right, placed.right);
        bottom = std::max(bottom, placed.bottom);
    }
    int32_t width = frame->getWidth() > 0 ? frame->getWidth() : endOf(right, margin);
    int32_t height = frame->getHeight() > 0 ? frame->getHeight() : endOf(bottom, margin);
    placeWithoutLayout(*container, URect(0, 0, width, height));
    container->setAttachment(uint16_t(frame->getAttachment()));
    if (!parent->addView(container))
        container->release();
}

void UIWizard::buildRepeat(FTagNode* element, UView* parent, IController* controller)
{
    auto* repeat = static_cast<FForNode*>(element);
    std::string variable = text8(repeat->getVariable());
    std::string condition = text8(repeat->getCondition());
    // A step of 0 would never end: it counts as 1.
    int64_t step = repeat->getStep() != 0 ? repeat->getStep() : 1;
    int64_t end = repeat->getRangeEnd();
    std::vector<Variable> saved(variables_);
    int32_t place = 0;
    int32_t rounds = 0;
    for (int64_t i = repeat->getRangeStart(); (step > 0 ? i <= end : i >= end) && rounds < kMaxRepeats;
         i += step, ++rounds) {
        if (!variable.empty())
            setSkinVariable(variable.c_str(), std::to_string(i).c_str());
        if (!condition.empty() && !evaluateCondition(condition.c_str(), controller)) {
            if (repeat->getStyle() & FForNode::kFailSpace)
                ++place;
            continue;
        }
        int32_t first = parent->countSubViews();
        buildChildren(repeat, parent, controller);
        shiftSubViews(*parent, first, repeat->getOffsetStart() * place, repeat->getOffsetEnd() * place);
        ++place;
    }
    variables_ = saved;
}

void UIWizard::buildWithVariables(FTagNode* element, UView* parent, IController* controller)
{
    // Words of the condition: "name=value" gives the variable a value, a bare name sets it.
    std::vector<Variable> saved(variables_);
    std::string words = text8(static_cast<FConditionNode*>(element)->getCondition());
    size_t start = 0;
    while (start < words.size()) {
        size_t stop = words.find_first_of(" \t\r\n", start);
        if (stop == std::string::npos)
            stop = words.size();
        std::string word = words.substr(start, stop - start);
        start = stop + 1;
        if (word.empty())
            continue;
        size_t equals = word.find('=');
        if (equals == std::string::npos)
            setSkinVariable(word.c_str(), true);
        else if (equals > 0)
            setSkinVariable(word.substr(0, equals).c_str(), word.substr(equals + 1).c_str());
    }
    buildChildren(element, parent, controller);
    variables_ = saved;
}

} // namespace vorn

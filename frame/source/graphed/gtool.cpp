// GTool: options, cursors and the default finishing of a gesture; the framework's selection,
// sizing, drawing and line tools and the select tool's named modifier sets.
#include "graphed/gtool.h"

#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "graphed/gmanipulationhook.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselection.h"
#include "graphed/gselectmanipulator.h"
#include "graphed/gtoolpanel.h"
#include "graphed/gviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ucursor.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/menus/gplugcommands.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/udragpack.h"

namespace vorn {

// The viewer and the palette are not taken over: a copy belongs to no viewer until setViewer() and
// opens a palette of its own.
GTool::GTool(const GTool& other)
    : CmObject(), name_(other.name_), flags_(other.flags_), selectionMask_(other.selectionMask_),
      currentOption_(other.currentOption_), cursorKind_(other.cursorKind_),
      crossHair_(other.crossHair_), temporaryCrossHair_(other.temporaryCrossHair_),
      verticalLine_(other.verticalLine_), horizontalLine_(other.horizontalLine_)
{
    // Each option is cloned, so the two tools do not share option objects.
    for (const IPtr<GToolOption>& option : other.options_)
        options_.push_back(IPtr<GToolOption>::adopt(static_cast<GToolOption*>(option->clone())));
}

GTool::~GTool()
{
    if (GToolPanel* palette = palette_) {
        // Cleared before the panel is told, so that a paletteClosed() arriving meanwhile finds no
        // match and cannot release the panel a second time.
        palette_ = nullptr;
        palette->toolGone();
        palette->release();
    }
}

bool GTool::openPalette(GEditController* editor)
{
    if (palette_)
        return true;
    if (options_.empty())
        return false;
    auto* palette = new GToolPanel(this, editor);
    // palette_ is set only after open() succeeds. A panel that fails is detached from the tool and
    // released here, and a later call can try again.
    if (!palette->open()) {
        palette->toolGone();
        palette->release();
        return false;
    }
    palette_ = palette;
    return true;
}

void GTool::updatePalette(bool showCurrent)
{
    if (palette_)
        palette_->markCurrentOption(showCurrent);
}

void GTool::paletteClosed(GToolPanel* palette)
{
    // Only the panel held now may give up the tool's reference; a null, stale or repeated report
    // is ignored.
    if (!palette || palette != palette_)
        return;
    palette_ = nullptr;
    palette->release();
}

bool GTool::finishManipulation(GManipulator* manipulator)
{
    return manipulator && manipulator->finish();
}

void GTool::setViewer(GViewer* viewer)
{
    viewer_ = viewer;
    // A new viewer has not heard of the current option yet, so it is told at once.
    tellViewer();
}

void GTool::tellViewer()
{
    if (!viewer_ || currentOption_ == kNoOption)
        return;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("ToolConfigure"));
    message->setInt("OptionTag", currentOption_);
    // The message only borrows the tool, so its end does not touch the tool's lifetime.
    message->setObject("Tool", this, false);
    viewer_->notify(message.get());
}

void GTool::addOption(const ConstString& title, int32_t tag, UBitmap* icon, UCursor* cursor)
{
    // The first option becomes current silently: unlike setOption(), this sends no change and
    // tells neither viewer nor palette.
    if (options_.empty())
        currentOption_ = tag;
    options_.push_back(IPtr<GToolOption>::adopt(new GToolOption(title, tag, icon, cursor)));
}

UCursor* GTool::getCursor(const UPoint& point)
{
    static const char* const kNamed[] = {nullptr, "size-horizontal", "size-vertical", "size-sw-ne", "size-nw-se",
                                         "pencil"};
    // The kind is the index into the table, so names and kinds must keep the same order, and a new
    // kind needs its name at the matching position. Kinds outside this range use the cursor of the
    // current option.
    if (cursorKind_ > kOptionCursor && cursorKind_ <= kPencilCursor)
        return UCursor::getNamed(kNamed[cursorKind_]);
    const int32_t index = getOptionIndex();
    // Null when no option carries the current tag, for example in a tool without options.
    return index < 0 ? nullptr : options_[size_t(index)]->getCursor();
}

bool GTool::setCursorKind(int32_t kind)
{
    // The result tells the caller whether anything changed; no change is announced from here.
    if (kind == cursorKind_)
        return false;
    cursorKind_ = kind;
    return true;
}

void GTool::setOption(int32_t tag)
{
    // The tag is stored first, because the dependents, the viewer and the palette told below may
    // ask for it. It is not checked against the options: an unknown tag makes getOptionIndex()
    // return -1.
    currentOption_ = tag;
    changed(kMsgChanged);
    tellViewer();
    if (palette_)
        palette_->markCurrentOption(true);
}

FString GTool::getOptionTitle(int32_t index) const
{
    return index >= 0 && index < countOptions() ? options_[size_t(index)]->getTitle() : FString();
}

UBitmap* GTool::getOptionIcon(int32_t index) const
{
    return index >= 0 && index < countOptions() ? options_[size_t(index)]->getIcon() : nullptr;
}

GToolOption* GTool::getOptionAt(int32_t index) const
{
    return index >= 0 && index < countOptions() ? options_[size_t(index)].get() : nullptr;
}

void GTool::setOptionByIndex(int32_t index)
{
    // An index out of range is ignored and the current option stays.
    if (index >= 0 && index < countOptions())
        setOption(options_[size_t(index)]->getTag());
}

int32_t GTool::getOptionIndex() const
{
    // If two options share a tag, the first one added is found.
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->getTag() == currentOption_)
            return int32_t(i);
    return -1;
}

namespace {

UBitmap* skinBitmap(const char* name)
{
    UIWizard* wizard = UIWizard::getGlobal();
    // Without a skin wizard the tool simply has no icon.
    return wizard ? wizard->findBitmap(name) : nullptr;
}

FString translated(const char16_t* text) { return FString(ConstString(UTranslator::translateText(text))); }

uint32_t heldModifiers()
{
    UController* ui = UController::instance();
    // Without a controller no modifier counts as held.
    return ui ? ui->getModifiers() : 0;
}

constexpr const char* kSelectToolSet = "Select Tool";
constexpr const char* kDragSet = "Drag & Drop";

GEditModifiers* modifierSet(const char* name, bool create)
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    if (!pool)
        return nullptr;
    GEditModifiers* set = pool->findCategory(ConstString(name));
    // The set is looked up again after adding, so the caller gets the one the pool holds; null
    // means no pool, no such set, or a failed addition.
    if (!set && create && pool->addCategory(new GEditModifiers(ConstString(name))))
        set = pool->findCategory(ConstString(name));
    return set;
}

uint32_t dragModifier(const char* name, uint32_t fallback)
{
    GEditModifiers* set = modifierSet(kDragSet, false);
    // The fallback serves only while the set does not exist; once it does, its own answer counts,
    // whatever it is.
    return set ? set->getModifier(ConstString(name)) : fallback;
}

// Whether held modifiers mean a copy or a constrained drag of the selection.
class SelectToolModifiers : public IModifierCallback
{
public:
    SelectToolModifiers(uint32_t copy, uint32_t sharedCopy, uint32_t constraint)
        : copy_(copy), sharedCopy_(sharedCopy), constraint_(constraint)
    {
    }
    bool isCopy(uint32_t modifiers) override
    {
        // One held bit of either mask is enough for a copy, unlike the constraint below, which
        // needs all its bits.
        return (copy_ != 0 && (copy_ & modifiers) != 0) || (sharedCopy_ != 0 && (sharedCopy_ & modifiers) != 0);
    }
    bool isConstrain(uint32_t modifiers) override
    {
        // Without the zero test an unassigned constraint would always apply, because 0 & modifiers
        // equals 0.
        return constraint_ != 0 && (constraint_ & modifiers) == constraint_;
    }

private:
    uint32_t copy_;
    uint32_t sharedCopy_;
    uint32_t constraint_;
};

// The program's drag modifiers: Alt copies, Shift and Alt make a shared copy, Control constrains.
bool registerProgramDragModifiers()
{
    GSelectTool::registerDragModifiers(UModifier::kAlt, UModifier::kShift | UModifier::kAlt, UModifier::kCtrl);
    return true;
}

const OneTimeProcedure dragModifiersInit(true, &registerProgramDragModifiers, "GSelectTool", 50);

} // namespace

GSelectTool::GSelectTool(bool paletteAllowed) : GTool(ConstString("Select Tool"))
{
    setSelectionMask(GSelection::kObjects);
    setFlags(0x1 | 0x8 | (paletteAllowed ? kOffersPalette : 0));
}

FString GSelectTool::getTitle() const { return translated(u"Object Selection"); }

UBitmap* GSelectTool::getIcon() const { return skinBitmap("bmArrowIcon"); }

// The modifiers and what lies under the mouse choose the gesture. A rubber band is returned for
// empty space and for a Shift drag; in the other cases the selecting, dragging or opening is done
// here and a GNullManipulator reports the result. The helpers work on getViewer(), not on the
// parameter, so the tool must have been given this viewer through setViewer() first.
GManipulator* GSelectTool::createManipulator(GViewer* viewer, const UPoint& point)
{
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection)
        return nullptr;
    CmObject* object = viewer->objectAt(point);
    // Also called with null, when the click hits no object.
    viewer->setCurrentObject(object, 1);
    UController* ui = UController::instance();
    const uint32_t held = heldModifiers();
    const bool shift = held & UModifier::kShift;
    const bool alt = held & UModifier::kAlt;
    const bool control = held & UModifier::kCtrl;
    if (!object) {
        // Shift or Control keeps the selection when the button goes down in empty space; Alt alone
        // does not. With Control the rubber band's finish() can then toggle against what was
        // selected.
        if (!shift && !control) {
            viewer->selectionWillChange(selection);
            selection->removeAll();
        }
        return new GSelectManipulator(viewer, point, selection);
    }
    // Control alone toggles the object; with Alt added it selects the object instead.
    if (control && !shift)
        return clickObject(object, !alt);
    if (shift && !alt && !control) {
        // A Shift drag that begins on an object draws a selection rectangle rather than moving the
        // object.
        if (ui && ui->isDragStarted())
            return new GSelectManipulator(viewer, point, selection);
        toggleSelection(object);
        if (ui && ui->isDoubleClick()) {
            // The toggle just made may have removed the object. This call leaves it as the only
            // selected one in either case, so the command starts from a known selection.
            selectObject(object, true);
            if (GCommandManager* commands = GCommandManager::instance())
                commands->getPlugCommands()->executeCommand("Edit", "Select Equal Vertical");
        }
        return new GNullManipulator(true);
    }
    // What remains is Alt without Control, and Shift together with Control, with or without Alt.
    // None of them toggles, but a drag started with them still drags the selection.
    if (shift || alt || control)
        return clickObject(object, false);
    // Remembered before the selection is touched. An unselected object is selected at once, so
    // that it can be dragged straight away; a selected one keeps its companions until it is clear
    // that no drag follows.
    const bool wasSelected = selection->contains(object);
    if (!wasSelected)
        selectObject(object, true);
    if (ui && ui->isDoubleClick()) {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Open"));
        // The attribute name tells the handler whether the object is the whole selection or only
        // the clicked one among several.
        action->setObject(selection->count() == 1 ? "Object" : "ClickedObject", object, false);
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Interpret"));
        message->setObject("Action", action.get(), false);
        UWindow* window = viewer->getWindow();
        // The window is asked first, and the viewer only when it has no window. An answer above 0
        // makes the gesture count as successful.
        const int64_t answer = window ? window->notify(message.get()) : viewer->notify(message.get());
        action->removeAttribute(selection->count() == 1 ? "Object" : "ClickedObject");
        return new GNullManipulator(answer > 0);
    }
    // With A and B selected, pressing on B and dragging takes both along, while a plain click on B
    // leaves only B selected.
    if (ui && ui->isDragStarted())
        dragSelection();
    else if (wasSelected)
        selectObject(object, true);
    return new GNullManipulator(true);
}

bool GSelectTool::selectObject(CmObject* object, bool collapse)
{
    GViewer* viewer = getViewer();
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection || !object)
        return false;
    const bool selected = selection->contains(object);
    // False means nothing had to change. With A, B and C selected, selecting B with collapse
    // leaves B alone, and without it keeps all three; a sole selected object is left as it is
    // either way.
    if (selected && !(collapse && selection->count() >= 2))
        return false;
    // Announcing stays off until the object is in place, so the dependents never hear of the empty
    // selection in between.
    selection->setNotify(false);
    if (selected)
        selection->remove(object);
    viewer->selectionWillChange(selection);
    selection->removeAll();
    selection->add(object);
    selection->setNotify(true);
    viewer->selectionChanged(selection);
    return true;
}

GManipulator* GSelectTool::clickObject(CmObject* object, bool toggle)
{
    UController* ui = UController::instance();
    if (ui && ui->isDragStarted()) {
        // No collapse here, so dragging one of several selected objects moves the whole group.
        selectObject(object, false);
        dragSelection();
    } else if (toggle) {
        toggleSelection(object);
    } else {
        selectObject(object, true);
    }
    // The work is already done, so the manipulator has nothing left to track.
    return new GNullManipulator(true);
}

void GSelectTool::toggleSelection(CmObject* object)
{
    // Viewer and selection are used untested, so both must exist; createManipulator() looks for
    // them before it gets here.
    GViewer* viewer = getViewer();
    GSelection* selection = viewer->getSelection();
    if (selection->contains(object)) {
        // Switched off so that the removal is announced only by setNotify(true), after the viewer
        // has been warned.
        selection->setNotify(false);
        viewer->selectionWillChange(selection);
        selection->remove(object);
        selection->setNotify(true);
    } else {
        selection->add(object);
    }
    viewer->selectionChanged(selection);
}

void GSelectTool::dragSelection()
{
    GViewer* viewer = getViewer();
    GSelection* selection = viewer->getSelection();
    GEditModifiers* set = modifierSet(kDragSet, false);
    const uint32_t held = heldModifiers();
    // Any held bit of the constraint is enough here, and it is read once at the start; later
    // changes of the keys go through the callback set below.
    const bool constrained = set && held != 0 && (held & set->getModifier(ConstString("Constraint Direction"))) != 0;
    const uint16_t options = UDragPack::kOptionVertical | UDragPack::kOptionHorizontal | UDragPack::kOptionCopy |
                             (constrained ? UDragPack::kOptionConstrainAlways : 0);
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(selection, viewer, options));
    // Without the modifier set the pack gets no callback, and the fallback masks are not used for
    // the drag.
    if (set)
        pack->setModifierCallback(new SelectToolModifiers(getCopyModifier(), getSharedCopyModifier(),
                                                          getConstraintModifier()));
    URect rect;
    // Without a rectangle from the viewer the drag still starts, only with no drag rectangle set.
    if (viewer->getSelectionRect(selection, rect))
        pack->setDragRect(rect);
    pack->startDrag(nullptr, nullptr);
}

void GSelectTool::registerDragModifiers(uint32_t copy, uint32_t sharedCopy, uint32_t constraint)
{
    // The set is created on first use; if that fails, for instance without a pool, nothing is
    // registered.
    if (GEditModifiers* set = modifierSet(kDragSet, true)) {
        set->addAction(ConstString("Copy"), copy);
        set->addAction(ConstString("Shared Copy"), sharedCopy);
        set->addAction(ConstString("Constraint Direction"), constraint);
    }
}

void GSelectTool::setSelectToolModifier(const char* name, uint32_t mask)
{
    if (GEditModifiers* set = modifierSet(kSelectToolSet, true))
        set->addAction(ConstString(name), mask);
}

bool GSelectTool::isSelectToolModifier(const char* name)
{
    GEditModifiers* set = modifierSet(kSelectToolSet, false);
    const uint32_t mask = set ? set->getModifier(ConstString(name)) : 0;
    // The held modifiers must match exactly: a mask of 4 fits 4 but not 5. A name without a mask
    // never matches, not even when no key is held.
    return mask != 0 && mask == heldModifiers();
}

uint32_t GSelectTool::getSharedCopyModifier() { return dragModifier("Shared Copy", 3); }

uint32_t GSelectTool::getCopyModifier() { return dragModifier("Copy", 2); }

uint32_t GSelectTool::getConstraintModifier() { return dragModifier("Constraint Direction", 4); }

GSizeTool::GSizeTool(int32_t edges) : GTool(ConstString("Size Tool")), edges_(edges) { setFlags(0x1); }

FString GSizeTool::getTitle() const { return translated(u"Size Objects"); }

UBitmap* GSizeTool::getIcon() const { return skinBitmap("bmTrimIcon"); }

GManipulator* GSizeTool::createManipulator(GViewer* viewer, const UPoint& point)
{
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    // A missing viewer leaves selection null, so this single test covers viewer, selection and
    // object.
    CmObject* object = selection ? viewer->objectAt(point) : nullptr;
    if (!object)
        return nullptr;
    // An object outside the selection replaces it before the sizing begins; one already inside
    // keeps the others selected.
    if (!selection->contains(object)) {
        selection->setNotify(false);
        viewer->selectionWillChange(selection);
        selection->removeAll();
        selection->add(object);
        selection->setNotify(true);
        viewer->selectionChanged(selection);
    }
    URect rect;
    // The selection may have changed by now, even though no sizing follows.
    if (!viewer->getObjectRect(object, rect))
        return nullptr;
    // The viewer's bounds become the manipulator's limit.
    URect bounds;
    viewer->getBounds(bounds);
    return new GSizeManipulator(viewer, point, edges_, rect, bounds, object);
}

namespace {

// Halfway between two coordinates, summed wide so that coordinates near the ends of the range
// do not wrap.
int64_t middle(int32_t low, int32_t high) { return (int64_t(low) + high) / 2; }

} // namespace

int32_t GSizeTool::edgesAt(const UPoint& point, const URect& rect) const
{
    constexpr int32_t kLeft = GSizeManipulator::kLeftEdge;
    constexpr int32_t kTop = GSizeManipulator::kTopEdge;
    constexpr int32_t kRight = GSizeManipulator::kRightEdge;
    constexpr int32_t kBottom = GSizeManipulator::kBottomEdge;
    // A tool for a single edge gives that edge wherever the point lies.
    if (edges_ == kLeft || edges_ == kTop || edges_ == kRight || edges_ == kBottom)
        return edges_;
    int32_t edges = 0;
    // With both sides allowed, the nearer one is taken: between 100 and 200 the middle is 150, so
    // x = 149 gives the left edge and x = 150 the right one.
    if ((edges_ & kLeft) && (edges_ & kRight))
        edges = point.x < middle(rect.left, rect.right) ? kLeft : kRight;
    else
        edges = edges_ & (kLeft | kRight);
    // The vertical choice is added to the horizontal one, which can give a corner: with all four
    // edges allowed and a rectangle from 0 to 100 on both axes, the point (20, 80) gives left and
    // bottom, 0x1 | 0x8 = 0x9.
    if ((edges_ & kTop) && (edges_ & kBottom))
        edges |= point.y < middle(rect.top, rect.bottom) ? kTop : kBottom;
    else
        edges |= edges_ & (kTop | kBottom);
    return edges;
}

UCursor* GSizeTool::getCursor(const UPoint& point)
{
    GViewer* viewer = getViewer();
    CmObject* object = viewer ? viewer->objectAt(point) : nullptr;
    URect rect;
    // Without a viewer object is null, so the test stops before the viewer is used.
    if (!object || !viewer->getObjectRect(object, rect))
        return UCursor::getNamed("arrow");
    const int32_t edges = edgesAt(point, rect);
    if (edges == GSizeManipulator::kLeftEdge || edges == GSizeManipulator::kRightEdge ||
        edges == GSizeManipulator::kTopEdge || edges == GSizeManipulator::kBottomEdge)
        return UCursor::getNamed("size-vertical");
    return UCursor::getNamed("arrow");
}

GDrawTool::GDrawTool() : GTool(ConstString("Draw Tool"))
{
    setSelectionMask(GSelection::kObjects);
    setCrossHair(true);
}

FString GDrawTool::getTitle() const { return translated(u"Draw"); }

UBitmap* GDrawTool::getIcon() const { return skinBitmap("bmDrawIcon"); }

// The pencil is fixed: neither the cursor kind nor the current option is consulted, unlike in
// GTool::getCursor().
UCursor* GDrawTool::getCursor(const UPoint&) { return UCursor::getNamed("pencil"); }

GManipulator* GDrawTool::createManipulator(GViewer* viewer, const UPoint& point)
{
    if (!viewer)
        return nullptr;
    auto* manipulator = new GDirectManipulator(viewer, point, 0);
    // The cross-hair appears only when both the viewers' common preference and this tool ask for
    // it.
    if (GViewer::isCrossHairEnabled() && wantsCrossHair())
        manipulator->addHook(new GCrossHairCursorManipHook(true, true));
    return manipulator;
}

FString GLineTool::getTitle() const { return translated(u"Line"); }

UBitmap* GLineTool::getIcon() const { return skinBitmap("bmLineIcon"); }

UCursor* GLineTool::getCursor(const UPoint&) { return UCursor::getNamed("cross"); }

GManipulator* GLineTool::createManipulator(GViewer* viewer, const UPoint& point)
{
    // Without a viewer there is no gesture, and the caller gets null.
    return viewer ? new GLineManipulator(viewer, point) : nullptr;
}

} // namespace vorn

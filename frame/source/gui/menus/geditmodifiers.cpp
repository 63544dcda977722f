// The edit-modifier categories, the program-wide pool with the "Controls" category, the
// preference that keeps the assignments in the settings document "Edit Modifiers", and its page.
#include "gui/menus/geditmodifiers.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/utextdisplay.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fattributedocument.h"

#include <map>
#include <string>

namespace vorn {

namespace {

// Keeps named categories of edit actions, each action holding a modifier code, in one program-wide
// pool that lookup reads. The preference saves and loads that pool, keeps a snapshot of the values
// it had before stored ones came in, and edits a separate working copy. Its page shows the working
// copy: selecting a category sets the action matrix, idle calls track the modifier keys held down,
// and the button gives their code to the focused action. Edits reach the program only through
// applyEdit, which has to run before endEdit drops the working copy.
FUnknown* createCategory()
{
    // The cast through IDependent fixes which base path turns the new object into the FUnknown
    // that the class factory returns.
    return static_cast<IDependent*>(new GEditModifiers());
}

FUnknown* createPool()
{
    return static_cast<IDependent*>(new GEditModifierPool());
}

// Created on the first call of instance(). addCategory compares itself with this pointer to tell
// the program's pool from working copies and snapshots.
GEditModifierPool* programPool = nullptr;
// Snapshot of the program pool, taken once by keepFactoryDefaults and given back by
// releaseFactoryDefaults. It is shared by all preference objects, so copies of the preference
// reset to the same values.
GEditModifierPool* factoryDefaults = nullptr;
bool pageEnabled = false;

// Names the settings document for saving and for loading, and is what getSettingsName reports.
// Changing it, or the root name below, cuts users off from assignments already stored.
const char* const kSettingsName = "Edit Modifiers";
const char* const kRootName = "EditModifiers";

FStringIDAttribute* actionAt(const FAttributeList& actions, int32_t index)
{
    // Callers may pass a row or index unchecked: a negative one, or one at or past the count,
    // gives null, which they turn into an empty name, code 0 or false.
    if (index < 0 || index >= actions.count())
        return nullptr;
    return static_cast<FStringIDAttribute*>(actions.at(index));
}

bool registerControls()
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    if (!pool)
        return false;
    // A second call finds the category and reports success, so the user's assignments are not
    // replaced by a fresh category.
    if (pool->findCategory(ConstString("Controls")))
        return true;
    auto* controls = new GEditModifiers(ConstString("Controls"));
    controls->addAction(ConstString("Reset to Default Value"), UModifier::kCtrl);
    // The pool takes over the new category's reference even when adding fails, so it must not be
    // released here.
    return pool->addCategory(controls);
}

bool releaseFactoryDefaults()
{
    if (factoryDefaults) {
        factoryDefaults->release();
        // Clearing the pointer keeps getFactoryDefaults and resetToDefault from reaching a
        // released pool.
        factoryDefaults = nullptr;
    }
    return true;
}

const OneTimeProcedure controlsInit(true, &registerControls, "UControl", 50);
const OneTimeProcedure defaultsTerm(false, &releaseFactoryDefaults, "GEditModifierPreference", 50);

} // namespace

MetaClass GEditModifiers::metaClass("GEditModifiers", &createCategory, nullptr, &CmObject::metaClass, 0);
MetaClass GEditModifierPool::metaClass("GEditModifierPool", &createPool, nullptr, &CmObject::metaClass, 0);

// ---- GEditModifiers ----

void GEditModifiers::addAction(const ConstString& action, uint32_t code)
{
    // No check for a code already in use is made here. Callers that register defaults must pick
    // distinct nonzero codes, because restore treats a duplicate as a conflict.
    actions_.setInt(action, int64_t(code));
}

// The result 0 covers both an action without modifiers and an unknown action; callers cannot tell
// the two apart.
uint32_t GEditModifiers::getModifier(const ConstString& action) const
{
    FStringIDAttribute* attribute = actions_.find(action);
    return attribute ? uint32_t(attribute->getInt()) : 0;
}

FString GEditModifiers::getActionName(int32_t index) const
{
    FStringIDAttribute* attribute = actionAt(actions_, index);
    return attribute ? attribute->getName() : FString();
}

uint32_t GEditModifiers::getModifierAt(int32_t index) const
{
    FStringIDAttribute* attribute = actionAt(actions_, index);
    return attribute ? uint32_t(attribute->getInt()) : 0;
}

// Writes the code as given, even if another action has it. GEditModifierMatrix::assign clears the
// other holder first, and restore checks for conflicts afterwards.
bool GEditModifiers::setModifierAt(int32_t index, uint32_t code)
{
    FStringIDAttribute* attribute = actionAt(actions_, index);
    if (!attribute)
        return false;
    attribute->setInt(int64_t(code));
    return true;
}

// Compares each pair once and ignores code 0, since several actions may have no modifiers. Codes
// 1, 0, 0 give false; codes 1, 0, 2, 1 give true when i is 0 and j is 3.
bool GEditModifiers::hasConflict() const
{
    for (int32_t i = 0; i < countActions(); ++i) {
        uint32_t code = getModifierAt(i);
        if (code == 0)
            continue;
        for (int32_t j = i + 1; j < countActions(); ++j)
            if (getModifierAt(j) == code)
                return true;
    }
    return false;
}

bool GEditModifiers::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < countActions(); ++i) {
        uint32_t code = getModifierAt(i);
        // Writes readable names rather than the number, and a word for code 0, so that an action
        // cleared by the user is stored explicitly. An absent entry would leave the current value
        // in place on restore.
        std::u16string text = code ? std::u16string(UController::modifierText(code)) : std::u16string(u"none");
        attributes.setString16(getActionName(i), text.c_str(), true);
    }
    return true;
}

// Reads into the existing actions only: entries for unknown actions are ignored, and actions
// without an entry keep their code. The result is true even when a conflict made it fall back to
// the earlier assignments.
bool GEditModifiers::restore(const FAttributes& attributes)
{
    // The state before reading, names and codes in order, so that a conflicting document can be
    // undone as a whole.
    std::vector<std::pair<FString, uint32_t>> saved;
    for (int32_t i = 0; i < countActions(); ++i)
        saved.emplace_back(getActionName(i), getModifierAt(i));
    for (int32_t i = 0; i < countActions(); ++i)
        if (const char16_t* text = attributes.getString16(getActionName(i)))
            setModifierAt(i, UController::parseModifierNames(text));
    // The check waits until all entries are read, because two actions that swap codes would look
    // like a conflict halfway. With codes 1 and 2, after the first is read as 2 both hold 2; after
    // the second is read as 1 they are distinct again.
    if (hasConflict()) {
        // Emptying the list from the front and adding the saved pairs again rebuilds both the
        // codes and the order of the actions, on which the row indexes of the page depend.
        while (actions_.count() > 0)
            actions_.remove(getActionName(0));
        for (const auto& [name, code] : saved)
            addAction(name, code);
    }
    return true;
}

// ---- GEditModifierPool ----

GEditModifierPool::GEditModifierPool()
{
    // The container owns its categories, which is why addCategory takes over the caller's
    // reference.
    categories_.setOwnership(CmContainer::kTakesOver);
}

// Makes a new category object for each one in the other pool, so that edits in a working copy
// leave the program's assignments alone until applyEdit.
GEditModifierPool::GEditModifierPool(const GEditModifierPool& other) : CmObject(other)
{
    categories_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.countCategories(); ++i) {
        auto* copy = new GEditModifiers(*other.getCategory(i));
        // A category the container did not accept still belongs to this constructor and would leak
        // without the release.
        if (!categories_.add(copy))
            copy->release();
    }
}

// Creates the pool on demand, but not during shutdown, when a new one would outlive the cleanup.
// The result can therefore be null, and callers test for it.
GEditModifierPool* GEditModifierPool::instance()
{
    if (!programPool && !isShuttingDown()) {
        programPool = new GEditModifierPool();
        addSingleton(&programPool);
    }
    return programPool;
}

// Has to be called before the program pool gets its first category, since addCategory looks at the
// flag only while the pool is empty.
void GEditModifierPool::enablePreferencePage(bool enabled)
{
    pageEnabled = enabled;
}

bool GEditModifierPool::isPreferencePageEnabled()
{
    return pageEnabled;
}

// Both length and text must agree. The first match wins, so a second category of the same name
// could not be reached by name.
GEditModifiers* GEditModifierPool::findCategory(const ConstString& name) const
{
    for (int32_t i = 0; i < countCategories(); ++i) {
        GEditModifiers* category = getCategory(i);
        if (category->getName().length() == name.length() && category->getName().compare(name) == 0)
            return category;
    }
    return nullptr;
}

GEditModifiers* GEditModifierPool::getCategory(int32_t index) const
{
    if (index < 0 || index >= categories_.count())
        return nullptr;
    return static_cast<GEditModifiers*>(categories_.at(index));
}

// Takes over the caller's reference in every case: a category that cannot be added is released
// here, so the caller must not use it after a false result.
bool GEditModifierPool::addCategory(GEditModifiers* category)
{
    if (!category)
        return false;
    // The page is added along with the first category of the program pool. Working copies and the
    // snapshot fail the first test, so filling them adds no page.
    if (this == programPool && countCategories() == 0 && pageEnabled)
        if (GPreferenceManager* manager = GPreferenceManager::global()) {
            auto* preference = new GEditModifierPreference(UTranslator::translateText(u"Tool Modifiers"));
            const char16_t* const folder[] = {UTranslator::translateText(u"Editing"), nullptr};
            manager->addPreference(preference, folder, nullptr, false);
        }
    if (!categories_.add(category)) {
        category->release();
        return false;
    }
    return true;
}

// Answers from the program pool, so edits on an open page do not show here before applyEdit. A
// missing pool, category or action gives 0, the same as no modifiers.
uint32_t GEditModifierPool::lookup(const ConstString& category, const ConstString& action)
{
    GEditModifierPool* pool = instance();
    GEditModifiers* found = pool ? pool->findCategory(category) : nullptr;
    return found ? found->getModifier(action) : 0;
}

bool GEditModifierPool::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < countCategories(); ++i)
        attributes.storeObject(getCategory(i)->getName(), *getCategory(i));
    return true;
}

// Restores into the categories already present, keeping the objects themselves. Pointers to them,
// such as the one the action matrix holds, stay valid; categories found only in the attributes are
// not created.
bool GEditModifierPool::restore(const FAttributes& attributes)
{
    for (int32_t i = 0; i < countCategories(); ++i)
        attributes.restoreObject(getCategory(i)->getName(), *getCategory(i));
    return true;
}

// ---- GEditModifierPreference ----

GEditModifierPreference::GEditModifierPreference(const char16_t* title) : GPreference(title) {}

// The copy shares the working pool and the view with the other preference and takes a reference to
// each, which its own destructor or endEdit gives back.
GEditModifierPreference::GEditModifierPreference(const GEditModifierPreference& other)
    : GPreference(other), working_(other.working_), view_(other.view_)
{
    if (working_)
        working_->addRef();
    if (view_)
        view_->addRef();
}

GEditModifierPreference::~GEditModifierPreference()
{
    if (working_)
        working_->release();
    if (view_)
        view_->release();
}

GEditModifierPool* GEditModifierPreference::getFactoryDefaults()
{
    return factoryDefaults;
}

// Writes the working copy while a page is being edited, otherwise the program pool. Without
// either, as during shutdown, it returns false.
bool GEditModifierPreference::store(FAttributes& attributes) const
{
    const GEditModifierPool* pool = working_ ? working_ : GEditModifierPool::instance();
    return pool && pool->store(attributes);
}

bool GEditModifierPreference::restore(const FAttributes& attributes)
{
    // Must come before any value is read: once stored assignments are in the program pool, a
    // snapshot would hold those instead of the registered defaults.
    keepFactoryDefaults();
    GEditModifierPool* program = GEditModifierPool::instance();
    GEditModifierPool* pool = working_ ? working_ : program;
    const bool restored = pool && pool->restore(attributes);
    if (view_)
        view_->updateNow();
    return restored;
}

void GEditModifierPreference::beginEdit()
{
    // A second call keeps the working copy with its unsaved edits, which lets createEditor call
    // this even when editing has already begun.
    if (working_)
        return;
    if (GEditModifierPool* program = GEditModifierPool::instance())
        working_ = new GEditModifierPool(*program);
}

// Changes the working copy only, so the program keeps its assignments until applyEdit. The values
// travel through an attribute set, using the same store and restore as the settings document.
void GEditModifierPreference::resetToDefault()
{
    if (!factoryDefaults || !working_)
        return;
    IPtr<FAttributes> defaults = IPtr<FAttributes>::adopt(new FAttributes());
    factoryDefaults->store(*defaults);
    working_->restore(*defaults);
    // Tells the page, which depends on the working pool, to redraw its action list; restore on a
    // pool sends no such notice itself.
    working_->changed();
}

// Copies the values rather than swapping the pools, so the program's pool and category objects
// stay the same for those who hold them. The working copy remains and editing can go on.
void GEditModifierPreference::applyEdit()
{
    GEditModifierPool* program = GEditModifierPool::instance();
    if (!working_ || !program)
        return;
    IPtr<FAttributes> edited = IPtr<FAttributes>::adopt(new FAttributes());
    working_->store(*edited);
    program->restore(*edited);
}

UView* GEditModifierPreference::createEditor(const URect& rect)
{
    // The view must get the working copy, not the program pool. Without a program pool there is
    // none, and no editor is made.
    beginEdit();
    if (!working_)
        return nullptr;
    URect frame = rect;
    if (frame.getWidth() < GEditModifierView::kMinimumWidth)
        frame.right = frame.left + GEditModifierView::kMinimumWidth;
    auto* view = new GEditModifierView(frame, working_);
    if (view_)
        view_->release();
    view_ = view;
    // The preference's own reference, for restore to refresh the view; the creating reference goes
    // to the caller with the return value.
    view_->addRef();
    return view;
}

void GEditModifierPreference::endEdit()
{
    if (working_) {
        working_->release();
        working_ = nullptr;
    }
    if (view_) {
        view_->release();
        view_ = nullptr;
    }
}

bool GEditModifierPreference::getSettingsName(String& out) const
{
    out.append8(kSettingsName);
    return true;
}

void GEditModifierPreference::storeToDefaults()
{
    FAttributes::saveObjectAsXml(ConstString(kSettingsName), kRootName, *this, false);
}

// Only the first call with a program pool takes the snapshot. Categories added to the program
// later are not in it, so registration should come before the first load.
void GEditModifierPreference::keepFactoryDefaults()
{
    GEditModifierPool* program = GEditModifierPool::instance();
    if (!factoryDefaults && program)
        factoryDefaults = new GEditModifierPool(*program);
}

void GEditModifierPreference::loadFromDefaults()
{
    // Taken also when no document was stored (a first run), so that Defaults has them.
    keepFactoryDefaults();
    // A document of the user's that cannot be read is kept aside rather than written over by the
    // next store, and the next one read.
    loadSettingsDocument(ConstString(kSettingsName),
                         [this] { return FAttributes::loadObjectFromXml(ConstString(kSettingsName), kRootName, *this); });
}

// ---- GEditModifierMatrix ----

namespace {

// The cell text's distance from the cell's left edge.
constexpr int32_t kCellInset = 3;

// The category list of the page: the names of the list value, whose selection follows the row
// the user selects.
class CategoryListDef : public UMatrixDef
{
public:
    explicit CategoryListDef(UStringListValue* names) : names_(names) {}
    CategoryListDef(const CategoryListDef& other) : UMatrixDef(other), names_(other.names_) {}
    CmObject* clone() const override { return new CategoryListDef(*this); }

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override
    {
        // The string can be null for a row that the list value does not have; the cell is then
        // left empty.
        if (const char16_t* name = names_->getString(row))
            port.drawString(name, rect, UDrawDevice::kAlignLeft, kCellInset);
        return true;
    }
    bool rowSelected(int32_t row) override
    {
        // Changing the list value notifies its controller, the page, whose onChanged then shows
        // the category of this row.
        names_->editInt(row);
        return true;
    }

private:
    IPtr<UStringListValue> names_;
};

// Replaces only the first placeholder and leaves a translation without one unchanged. The name is
// inserted as plain text, so a percent sign in it has no special meaning.
void replaceNamePlaceholder(String& message, const ConstString& name)
{
    const int32_t at = message.findNext(0, ConstString("%s"));
    if (at >= 0)
        message.replace(at, 2, name);
}

} // namespace

void GEditModifierMatrix::modifierText(uint32_t code, String& out)
{
    // A key code with neither character nor special key yields the modifiers alone. The mask keeps
    // the low four bits, as onIdle does: 0x13 becomes 3.
    UKeyCode key(0, UKeyType::kNone, uint8_t(code & 0xF));
    key.toString(out, true, true);
}

void GEditModifierMatrix::setCategory(GEditModifiers* category)
{
    // Set before the view is looked up, so the matrix knows its category even while no view shows
    // it.
    category_ = category;
    UMatrixView* view = getMatrixView();
    if (!view)
        return;
    UWindow* window = view->getWindow();
    // Collects the repaints of the three calls below into one. The previous state is remembered so
    // that an outer collection is not ended here; in that case the redraw is also left to the
    // outer caller.
    const bool wasCollecting = window && window->collectUpdates(true);
    view->invalidate();
    view->setRowCount(category ? category->countActions() : 0);
    view->setFocusRowAndAnchor(0);
    if (window) {
        window->collectUpdates(wasCollecting);
        if (!wasCollecting)
            window->redraw();
    }
}

// Gives the code to the focused row while keeping each nonzero code on one action at most. With
// codes 1, 2, 4 and the focus on the third row, assigning 1 asks about the first; agreeing leaves
// 0, 2, 1, refusing changes nothing.
bool GEditModifierMatrix::assign(uint32_t code)
{
    UMatrixView* view = getMatrixView();
    if (!view || !category_)
        return false;
    const int32_t row = view->getFocusRow();
    if (row < 0 || row >= category_->countActions())
        return false;
    // Clearing an assignment needs no search, since several actions may have code 0.
    if (code != 0)
        for (int32_t other = 0; other < category_->countActions(); ++other) {
            if (other == row || category_->getModifierAt(other) != code)
                continue;
            String message(UTranslator::translateText(u"This modifier combination is used by %s.\nDo you want to overwrite it?"));
            const FString name = category_->getActionName(other);
            replaceNamePlaceholder(message, ConstString(UTranslator::translateText(String(name).text16())));
            if (showAlert(message.text16(), UTranslator::translateText(u"Overwrite"),
                          UTranslator::translateText(u"Cancel")) != 1)
                return false;
            category_->setModifierAt(other, 0);
            view->invalidateRow(other);
            // One holder is enough to look for, as codes are distinct among the actions by the
            // rule kept here and in restore.
            break;
        }
    category_->setModifierAt(row, code);
    view->invalidateRow(row);
    return true;
}

bool GEditModifierMatrix::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    // The row can lie outside the category, for instance when none is set; the cell then counts as
    // drawn and stays empty.
    if (!category_ || row < 0 || row >= category_->countActions())
        return true;
    String text;
    if (column == kActionColumn) {
        text.assign16(UTranslator::translateText(String(category_->getActionName(row)).text16()));
    } else if (column == kModifiersColumn) {
        const uint32_t code = category_->getModifierAt(row);
        if (code)
            modifierText(code, text);
        else
            text.assign16(UTranslator::translateText(u"(none)"));
    }
    port.drawString(text.text16(), rect, UDrawDevice::kAlignLeft, kCellInset);
    return true;
}

// ---- GEditModifierView ----

GEditModifierView::GEditModifierView(const URect& rect, GEditModifierPool* pool)
    : UView(URect(rect.left, rect.top, std::max(rect.right, rect.left + kMinimumWidth), rect.bottom),
            ConstString("EditModifiers")),
      pool_(pool)
{
    if (pool_) {
        pool_->addRef();
        // Registered so that changed() on the pool, as after resetToDefault, reaches onChanged.
        // The destructor undoes both this and the reference.
        FObject::addDependent(static_cast<CmObject*>(pool_), this);
    }
    // The controls must exist before fillCategories, which fills the list value and selects a row.
    build(getFrameRect());
    fillCategories();
}

GEditModifierView::GEditModifierView(const GEditModifierView& other) : UView(other), pool_(other.pool_)
{
    // The copy needs its own reference and registration, because its destructor gives back one of
    // each.
    if (pool_) {
        pool_->addRef();
        FObject::addDependent(static_cast<CmObject*>(pool_), this);
    }
}

GEditModifierView::~GEditModifierView()
{
    if (categoryValue_) {
        // Detaches the view first: others may still hold the value, as the category list
        // definition does, and it must not notify a destroyed view.
        categoryValue_->setController(nullptr, 0, false);
        categoryValue_->release();
    }
    if (assignValue_) {
        assignValue_->setController(nullptr, 0, false);
        assignValue_->release();
    }
    if (matrix_)
        matrix_->release();
    if (pool_) {
        // Comes before the release, which may destroy the pool.
        FObject::removeDependent(static_cast<CmObject*>(pool_), this);
        pool_->release();
    }
}

// Lays out the lists on top, the display and button below, and the instruction at the bottom. Only
// the size of the rectangle counts. Without a scheme, the margin is 8 and the row height 20, so a
// height of 400 puts the list bottom at 300, the button row at 308 and the instruction at 336.
void GEditModifierView::build(const URect& rect)
{
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 8;
    const int32_t rowHeight = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 20;
    const int32_t width = rect.getWidth();
    const int32_t height = rect.getHeight();
    // Three quarters of the height, but at least one row below the margin, so that a very low page
    // still gives the lists a positive height.
    const int32_t listBottom = std::max(margin + rowHeight, height * 3 / 4);

    categoryValue_ = new UStringListValue(nullptr);
    categoryValue_->setController(this, kCategoryTag, false);
    auto* names = new UColumnList(0);
    names->addColumn(kListWidth, ConstString(UTranslator::translateText(u"Categories")));
    categoryList_ = new UMatrixView(URect(margin, margin, margin + kListWidth, listBottom),
                                    UMatrixView::kRowSelection | UMatrixView::kSingleSelection |
                                        UMatrixView::kNeverEmpty,
                                    new CategoryListDef(categoryValue_), names, -1, 0);
    categoryList_->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    addView(categoryList_);

    const int32_t matrixLeft = margin + kListWidth + margin;
    matrix_ = new GEditModifierMatrix();
    auto* columns = new UColumnList(UColumnList::kResizable);
    columns->addColumn(kActionWidth, ConstString("Action"));
    columns->addColumn(kModifiersWidth, ConstString("Modifiers"));
    // A second reference for this view, which uses the matrix in onChanged and releases it in its
    // destructor; the first goes to the matrix view.
    matrix_->addRef();
    actionList_ = new UMatrixView(URect(matrixLeft, margin, std::max(matrixLeft + 1, width - margin), listBottom),
                                  UMatrixView::kRowSelection | UMatrixView::kSingleSelection, matrix_, columns, -1,
                                  0);
    actionList_->setAttachment(kAttachAll);
    addView(actionList_);

    const int32_t rowTop = listBottom + margin;
    display_ = new UTextDisplay(URect(margin, rowTop, margin + kListWidth, rowTop + rowHeight), UTextDisplay::kBorder,
                                nullptr, ConstString(""), -1);
    display_->setAttachment(kAttachLeft | kAttachBottom);
    addView(display_);

    assignValue_ = new UIntValue(0, 1);
    assignValue_->setController(this, kAssignTag, false);
    const URect buttonFrame(matrixLeft, rowTop, matrixLeft + kModifiersWidth, rowTop + rowHeight);
    const char16_t* assignTitle = UTranslator::translateText(u"Assign");
    assignButton_ = scheme ? scheme->createControl(UScheme::kTextButtonControl, buttonFrame, 0, assignValue_, assignTitle)
                           : nullptr;
    // Covers both a missing scheme and one that supplies no button of this kind, so the page has
    // its button either way.
    if (!assignButton_)
        assignButton_ = new UTextButton(buttonFrame, assignValue_, ConstString(assignTitle), 0);
    assignButton_->setAttachment(kAttachLeft | kAttachBottom);
    addView(assignButton_);

    const int32_t textTop = rowTop + rowHeight + margin;
    auto* instruction =
        new UTextDisplay(URect(margin, textTop, std::max(margin + 1, width - margin), std::max(textTop + rowHeight, height - margin)),
                         UTextDisplay::kBorder, nullptr, ConstString(""), -1);
    instruction->setAlignment(UTextDisplay::kAlignLeft | UTextDisplay::kAlignTop | UTextDisplay::kWordWrap);
    instruction->setText(ConstString(UTranslator::translateText(u"Click the 'Assign' Button while Holding Down Modifier Keys")));
    instruction->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    addView(instruction);
}

// Adds the names in pool order, so that row, list index and category index agree.
void GEditModifierView::fillCategories()
{
    if (!pool_ || !categoryValue_)
        return;
    categoryValue_->removeAll();
    for (int32_t i = 0; i < pool_->countCategories(); ++i)
        categoryValue_->add(String(pool_->getCategory(i)->getName()).text16());
    categoryList_->setRowCount(pool_->countCategories());
    // Clearing the selection first makes selecting row 0 a real change, so that the matrix
    // receives its category even if that row was selected before.
    categoryList_->deselectAll();
    categoryList_->selectRow(0);
    // With no row to select, no notice would reach the matrix, so it is cleared directly.
    if (pool_->countCategories() == 0)
        matrix_->setCategory(nullptr);
}

// Handles three senders: the pool, whose change needs only a redraw; the category value, which
// switches the matrix; and the button's value, which triggers an assignment.
void GEditModifierView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    if (changedObject == static_cast<CmObject*>(pool_)) {
        if (actionList_)
            actionList_->invalidateRow(-1);
        return;
    }
    // The type test must precede the cast below, since any object this view depends on can arrive
    // here.
    if (!changedObject->isTypeOf("UValue", true))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    // A negative index means no category is selected, so the matrix keeps the one it has.
    if (value->getInt() < 0)
        return;
    if (value == categoryValue_) {
        const char16_t* name = categoryValue_->getString(value->getInt());
        matrix_->setCategory(name && pool_ ? pool_->findCategory(ConstString(name)) : nullptr);
    } else if (value == assignValue_) {
        // Uses the code last seen by onIdle, the one the display shows. Clicking with no modifier
        // held therefore clears the focused action.
        matrix_->assign(lastCode_);
        // Puts the value back to 0 so that the next click changes it again.
        assignValue_->setInt(0);
    }
}

// Polls the modifier state and touches the display only when it differs from the last one. Besides
// the text, this keeps lastCode_ current for the assign button.
void GEditModifierView::onIdle()
{
    UController* controller = UController::instance();
    const uint32_t code = controller ? controller->getModifiers() & 0xF : 0;
    if (code == lastCode_ || !display_)
        return;
    lastCode_ = code;
    String text;
    GEditModifierMatrix::modifierText(code, text);
    display_->setText(text);
}

bool GEditModifierView::attached(UView* parent)
{
    // Paired with the call in removed, so the view is registered only while it is attached.
    setRegistryListener(true);
    return UView::attached(parent);
}

bool GEditModifierView::removed(UView* parent)
{
    setRegistryListener(false);
    return UView::removed(parent);
}

} // namespace vorn

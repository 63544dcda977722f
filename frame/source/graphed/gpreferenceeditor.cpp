// The preferences dialog.
#include "graphed/gpreferenceeditor.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "graphed/gwaitcursor.h"
#include "gui/app/udesktop.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/menus/gaction.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/uscheme.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uframe.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// The destructor writes the selected page's position under this section and key, and a constructor
// given -1 as its focus index reads it back.
constexpr const char* kFocusSection = "PreferenceEditor";
constexpr const char* kFocusKey = "FocusEntry";
constexpr uint32_t kEditorStyle = 0x430F1;
constexpr int32_t kTreeWidth = 180;
constexpr int32_t kMinimumWidth = 500;
constexpr int32_t kMinimumHeight = 300;
constexpr int32_t kTitleHeight = 25;
constexpr uint32_t kTreeFlags = 100355;
constexpr int32_t kTreeStyle = 11;

// The comma expression makes the registration run during static initialisation and leaves true as
// the constant's value, so the manager has its opener without any explicit setup call.
const bool gOpenerInstalled = (GPreferenceManager::setEditorOpener(&GPreferenceEditor::run), true);

// The configurations of the dialog: before a configuration is loaded into the manager, every
// page is built, so that each preference takes it into its edit and none into the program
// before Apply or OK.
class ConfigurationsValue : public UPresetListValue
{
public:
    ConfigurationsValue(GPreferenceManager* manager, FPresetList* list, std::function<void()> beforeLoad)
        : UPresetListValue(manager, list, UPresetListValue::kAttributeMode), beforeLoad_(std::move(beforeLoad))
    {
    }
    // The callback has to run before the base class loads the preset, because a page built
    // afterwards would miss the load. Only a real index triggers it: with three presets, 0 to 2
    // build the pages, while -1 and 3 go straight to the base class.
    void setInt(int32_t value) override
    {
        if (beforeLoad_ && value >= 0 && value < countPresets())
            beforeLoad_();
        UPresetListValue::setInt(value);
    }
    // The dialog goes: nothing to build for any more.
    void forgetDialog() { beforeLoad_ = nullptr; }

private:
    std::function<void()> beforeLoad_;
};

// The page items among the entry's direct children, in name order; equal names keep the order
// of registration.
std::vector<GPreference*> pageItemsByName(const GPreferenceManager::Entry& folder)
{
    // An insertion sort: each item goes before the first collected one whose name is strictly
    // greater. Registering B, A and a second B gives A, B, second B, because an equal name does
    // not stop the search.
    std::vector<GPreference*> items;
    for (const std::unique_ptr<GPreferenceManager::Entry>& child : folder.children) {
        GPreference* preference = child->preference.get();
        if (!preference || !preference->isPageItem())
            continue;
        auto at = std::find_if(items.begin(), items.end(), [preference](GPreference* collected) {
            return collected->getName().compare(preference->getName()) > 0;
        });
        items.insert(at, preference);
    }
    return items;
}

// A titled field whose title does not fit its row gets the width of the whole title: the page,
// and with it the window, grows to show it.
void widenToTitle(UView& row)
{
    // The type test guards the static cast below, so rows of other kinds keep the frame their
    // preference gave them.
    if (!row.isTypeOf("UTextDisplay", true))
        return;
    auto& display = static_cast<UTextDisplay&>(row);
    if (display.hasTitle() && display.getFittedWidth() > row.getFrameRect().getWidth())
        display.sizeToFit();
}

} // namespace

FString GPreferenceTreeInformer::getTitle(CmObject* object)
{
    if (object && object->isTypeOf("GPreference"))
        return static_cast<GPreference*>(object)->getTitle();
    // Entries made with addFolder carry no preference, so they get an empty title here.
    return FString();
}

// Despite its name, markColumnWidth_ holds the width of the first column: setMarkMode passes the
// tree's width from before it was widened, or 0 to switch the columns off. A tree of 180 gives
// columns of 180 and kMarkColumnWidth, which together fill the widened tree.
bool GPreferenceTreeInformer::setupColumns(UColumnList& columns)
{
    if (markColumnWidth_ <= 0)
        return false;
    columns.addColumn(markColumnWidth_, ConstString(UTranslator::translateText(u"Preferences")), 50);
    columns.addColumn(GPreferenceEditor::kMarkColumnWidth, ConstString(UTranslator::translateText(u"Store")),
                      GPreferenceEditor::kMarkColumnWidth);
    return true;
}

bool GPreferenceTreeInformer::drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column)
{
    // Column 1 is the "Store" column, by the order in which setupColumns adds the two; cellClicked
    // relies on the same index.
    if (column != 1)
        return false;
    drawMarkCell(port, cell, entry);
    return true;
}

bool GPreferenceTreeInformer::cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer)
{
    if (column != 1 || !entry)
        return false;
    // The marks change in the tree first; the callback then copies them to the manager's entries,
    // so calling it earlier would copy the old state.
    toggleMarks(entry, viewer);
    if (marksChanged)
        marksChanged();
    return true;
}

// Builds the tree from the manager's entries, lays out the window around it and then selects a
// page. The order matters: the configurations bar enlarges the window before anything is attached
// to its edges, and growth for content comes only after everything is attached, so that the views
// follow it.
GPreferenceEditor::GPreferenceEditor(GPreferenceManager* manager, int32_t focusIndex)
    : UModalDialog(URect(0, 0, 550, 350), kEditorStyle, String(UTranslator::translateText(u"Preferences"))),
      manager_(manager)
{
    UScheme& scheme = *getScheme();
    const int32_t s = scheme.getMetric(UScheme::kMargin);
    const int32_t h = scheme.getMetric(UScheme::kButtonHeight);

    tree_ = IPtr<GTree>::adopt(new GTree(ConstString(manager->getRoot().title), nullptr, GTree::kReferencesObjects));
    // The root is registered in the map but not in pageOrder_, so it can be looked up for marks, a
    // page or a reset, yet has no focus index.
    entries_[tree_->getRoot()] = &manager->getRoot();
    buildTree(tree_->getRoot(), manager->getRoot());
    tree_->openAll(true);

    // Leaves a margin on three sides and, below, a button row with a margin above and under it.
    // With a margin of 10 and buttons 20 high, a window of 350 ends the frame at 310.
    const URect outerFrame(s, s, getWidth() - s, getHeight() - 2 * s - h);
    std::optional<int32_t> barLacks;
    if (manager->arePresetsEnabled()) {
        // The bar goes below the outer frame: the window grows by it before anything is attached.
        const int32_t m3 = scheme.getMetric(UScheme::kDataFieldHeight);
        // Three margins around two rows, the label and the menu with its buttons. With s = 10, m3
        // = 18 and h = 20 this is 30 + 18 + 20 = 68, and the window grows by 78 to keep a margin
        // beside the bar.
        const int32_t barHeight = 3 * s + m3 + std::max(m3, h);
        setSize(UPoint(getWidth(), getHeight() + barHeight + s));
        barLacks = buildConfigurationsBar(URect(s, outerFrame.bottom + s, outerFrame.right, outerFrame.bottom + s + barHeight));
    }
    auto* outer = new UFrame(outerFrame, UFrame::kDialogFrameStyle, ConstString());
    outer->setAttachment(UView::kAttachAll);
    addView(outer);
    const URect inner = outer->getSizeRect();
    informer_ = IPtr<GPreferenceTreeInformer>::adopt(new GPreferenceTreeInformer(tree_.get()));
    informer_->marksChanged = [this] { copyMarks(); };
    treeView_ = new GTreeView(URect(s, s, s + kTreeWidth, inner.getHeight() - s), informer_.get(), kTreeFlags, kTreeStyle);
    treeView_->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachBottom));
    outer->addView(treeView_);
    viewer_ = treeView_->getTreeViewer();
    // Selection changes in the tree reach onChanged through this registration, which the
    // destructor has to undo.
    if (viewer_)
        FObject::addDependent(static_cast<CmObject*>(viewer_), this);

    const int32_t pageLeft = s + kTreeWidth + s;
    IPtr<UValue> title = IPtr<UValue>::adopt(new UStringValue(u""));
    titleDisplay_ = new UTextDisplay(URect(pageLeft, s, inner.getWidth() - s, s + kTitleHeight), UTextDisplay::kNoTitle,
                                     title.get(), ConstString(), -1);
    titleDisplay_->setTextFont(scheme.getFont(UScheme::kDataXLFont));
    titleDisplay_->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight));
    outer->addView(titleDisplay_);
    pageContainer_ = new UFrame(URect(pageLeft, s + kTitleHeight + s, inner.getWidth() - s, inner.getHeight() - s),
                                UFrame::kGroupFrameStyle, ConstString());
    pageContainer_->setAttachment(UView::kAttachAll);
    outer->addView(pageContainer_);

    makeStandardLayout(kActionTag, kCancelTag, u"preferences");
    // The extra buttons are placed from right to left, starting one margin left of the first
    // standard button: "Apply" first, then "Defaults" one button width and margin further left.
    const std::vector<UControl*>& bar = getBarButtons();
    int32_t right = bar.empty() ? getWidth() - s : bar.front()->getFrameRect().left - s;
    addButton(kApplyTag, u"Apply", right);
    right -= scheme.getMetric(UScheme::kButtonWidth) + s;
    addButton(kDefaultsTag, u"Defaults", right);
    // Everything is attached: the views follow the window as it grows to the bar's need.
    if (barLacks)
        growBy(*barLacks, std::nullopt);

    // Flags must start cleared, since buildPage sets them as editors are made and buildEveryPage
    // takes a flag still unset to mean that the preference has no edit.
    manager->forEachPreference([](GPreference& preference) { preference.setEditing(false); });

    // -1 asks for the page selected when the dialog last went; without a stored value this becomes
    // the first page.
    if (focusIndex == -1) {
        int32_t stored = 0;
        focusIndex = FDefaultPool::instance().getInt(kFocusSection, kFocusKey, stored) ? stored : 0;
    }
    if (!pageOrder_.empty()) {
        // A position outside the list, such as 7 stored when only five pages exist now, falls back
        // to the first page.
        GTreeEntry* focus = focusIndex >= 0 && size_t(focusIndex) < pageOrder_.size() ? pageOrder_[size_t(focusIndex)]
                                                                                      : pageOrder_.front();
        if (viewer_)
            viewer_->showEntry(focus, false, true, true);
        // Called directly so that the page is there whether or not the viewer has already reported
        // the selection; if it has, the repeated call returns early.
        showSelectedPage();
    }
    limitToGrownSize();
}

// The steps depend on their order: preferences are put back and edits ended while the pages still
// exist, the shown page is detached before the cache lets go of it, and the selection is read last
// for the next opening.
GPreferenceEditor::~GPreferenceEditor()
{
    // The callback captures this dialog, so it is cleared first in case something else still holds
    // the value afterwards.
    if (configurations_)
        static_cast<ConfigurationsValue*>(configurations_.get())->forgetDialog();
    // Neither Apply nor OK came since a configuration went into the preferences without an edit.
    if (putBack_) {
        // putBack_ is set only once a configuration was about to load, and Apply and OK clear it.
        // Preferences without a configuration key are passed over here just as they were when the
        // state was stored.
        for (GPreference* preference : withoutEdit_) {
            String key;
            if (preference->getConfigurationKey(key))
                putBack_->restoreObject(key, *preference);
        }
    }
    // Ending the edits has to precede clearing the pages: a preference may remember its editor
    // view, as GPluginsPreference does until endEdit.
    manager_->forEachPreference([](GPreference& preference) {
        preference.endEdit();
        preference.setEditing(false);
    });
    // The release balances the reference showSelectedPage added before attaching the page; the
    // cache holds a separate one until it is cleared.
    if (currentPage_ && pageContainer_->removeView(currentPage_))
        currentPage_->release();
    currentPage_ = nullptr;
    pages_.clear();
    if (viewer_)
        FObject::removeDependent(static_cast<CmObject*>(viewer_), this);
    GTreeEntry* selected = selectedEntry();
    int32_t position = 0;
    if (selected) {
        auto at = std::find(pageOrder_.begin(), pageOrder_.end(), selected);
        // A selected entry that is not in pageOrder_, such as the root, yields the list's size.
        // The constructor's range check turns that into the first page as long as the list has not
        // grown.
        position = int32_t(at - pageOrder_.begin());
    }
    FDefaultPool::instance().setInt(kFocusSection, kFocusKey, position);
    // The manager is used beyond this dialog, so the restriction to marked preferences must not
    // stay switched on in it.
    manager_->setStoreMarkedOnly(false);
}

void GPreferenceEditor::run(GPreferenceManager& manager, int32_t focusIndex)
{
    auto* editor = new GPreferenceEditor(&manager, focusIndex);
    // Unlike adopt, this takes an additional reference, which keeps the object alive until
    // runModal has returned.
    IPtr<GPreferenceEditor> held(editor);
    editor->runModal();
}

// Walks depth first and records each entry before its children, so a focus index counts as the
// tree reads: A with children A1 and A2, followed by B, gives 0, 1, 2 and 3. Children that are not
// containers get no tree entry; buildPage can show them as rows on their parent's page.
void GPreferenceEditor::buildTree(GTreeEntry* parent, GPreferenceManager::Entry& entry)
{
    for (std::unique_ptr<GPreferenceManager::Entry>& child : entry.children) {
        if (!child->container)
            continue;
        GTreeEntry* made = child->preference ? tree_->addEntry(parent, child->preference.get())
                                             : tree_->addFolder(parent, ConstString(child->title));
        // An entry the tree did not make is dropped with everything below it, since its children
        // would have no parent to hang from.
        if (!made)
            continue;
        entries_[made] = child.get();
        pageOrder_.push_back(made);
        buildTree(made, *child);
    }
}

// The given coordinate is the button's right edge, and the top comes from the first standard
// button, so this must run after makeStandardLayout. The tag in the value is what onChanged uses
// to tell the buttons apart.
void GPreferenceEditor::addButton(int32_t tag, const char16_t* title, int32_t right)
{
    IPtr<UValue> value = IPtr<UValue>::adopt(new UValue);
    value->setController(this, tag, false);
    UControl* button = createButton(value.get(), UTranslator::translateText(title));
    const URect& ok = getBarButtons().empty() ? URect() : getBarButtons().front()->getFrameRect();
    const int32_t width = getScheme()->getMetric(UScheme::kButtonWidth);
    button->setFrame(URect(right - width, ok.top, right, ok.top + button->getHeight()), false);
    button->setAttachment(uint16_t(UView::kAttachRight | UView::kAttachBottom));
    addView(button);
}

// With several entries selected the first one counts; null stands for no viewer, no selection
// object or an empty selection.
GTreeEntry* GPreferenceEditor::selectedEntry() const
{
    if (!viewer_)
        return nullptr;
    GTreeSelection* selection = viewer_->getTreeSelection();
    return selection && !selection->getEntries().empty() ? selection->getEntries().front() : nullptr;
}

// Both amounts are what the content lacks and may be negative when there is room to spare; the
// window never shrinks here. At 550 wide without the mark column, 40 widens it to 590 and notes
// 590, while -30 notes at least 520 and leaves the width alone. No height means no statement about
// it.
void GPreferenceEditor::growBy(int32_t width, std::optional<int32_t> height)
{
    // What the layout needs is noted whether the window grows for it or has the room already.
    grownTo_.x = std::max(grownTo_.x, getWidth() - markColumnWidth() + width);
    if (height)
        grownTo_.y = std::max(grownTo_.y, getHeight() + *height);
    const int32_t wider = std::max(width, 0);
    const int32_t higher = std::max(height.value_or(0), 0);
    if (wider || higher) {
        const URect& frame = getFrameRect();
        setFrame(URect(frame.left, frame.top, frame.right + wider, frame.bottom + higher), true);
    }
    limitToGrownSize();
}

int32_t GPreferenceEditor::markColumnWidth() const { return markMode_ ? kMarkColumnWidth : 0; }

void GPreferenceEditor::limitToGrownSize()
{
    // Dragged smaller than the layout needs, the bar's check box or a page's fields would lie
    // past the window's edges; the "Store" column takes its room beside them.
    setSizeLimits(URect(std::max(kMinimumWidth, grownTo_.x) + markColumnWidth(), std::max(kMinimumHeight, grownTo_.y),
                        50000, 50000));
}

bool GPreferenceEditor::show()
{
    // The stored size would replace what the layout just grew to: a page or a bar needing more
    // room than the window had at its last close would show cut off.
    if (!isOpen()) {
        FDefaults* section = getDefaultsSection(false);
        if (auto* stored = section ? static_cast<UPoint*>(section->getObject("Size", "UPoint")) : nullptr) {
            // The stored point is changed in place, before the base class shows the window. A
            // stored 500 x 300 with a need of 640 x 420 becomes 640 x 420, while a stored 800 x
            // 600 stays.
            stored->x = std::max(stored->x, grownTo_.x);
            stored->y = std::max(stored->y, grownTo_.y);
        }
    }
    return UModalDialog::show();
}

// Swaps the page in the container for the selected entry's page and enlarges the window where page
// or title need it. The constructor calls it once, and after that the viewer's change message
// does.
void GPreferenceEditor::showSelectedPage()
{
    GTreeEntry* entry = selectedEntry();
    // Repeated reports of the same selection end here, so the page is not detached and attached
    // again. A lost selection goes on while a page is still shown, so that the page gets removed.
    if (entry == shownEntry_ && (entry || !currentPage_))
        return;
    if (currentPage_ && pageContainer_->removeView(currentPage_))
        currentPage_->release();
    currentPage_ = nullptr;
    shownEntry_ = entry;
    UScheme& scheme = *getScheme();
    const int32_t s = scheme.getMetric(UScheme::kMargin);
    if (!entry) {
        titleDisplay_->getValue()->fromString(u"");
        // The first entry that holds a preference or has children.
        for (GTreeEntry* candidate : pageOrder_) {
            const GPreferenceManager::Entry* source = entries_[candidate];
            if (source->preference || !source->children.empty()) {
                // This selection is reported back through onChanged, which calls this method again
                // and shows the candidate's page, so this pass can simply return.
                if (viewer_)
                    viewer_->showEntry(candidate, false, true, true);
                break;
            }
        }
        return;
    }
    const GPreferenceManager::Entry* source = entries_[entry];
    const FString& title = source->displayTitle();
    titleDisplay_->getValue()->fromString(title.text16());
    // Negative when the title fits: a text of 300 with margins of 10 in a display of 330 gives
    // -10.
    const int32_t titleNeed = getStringWidthWithFont(titleDisplay_->getTextFont(), title.text16()) + 2 * s -
                              titleDisplay_->getWidth();
    const URect area = pageArea();
    UView* page = cachedPage(entry, area);
    // A page attached on all sides adapts to the area, so only the title can ask for more width. A
    // fixed page keeps its size and asks for what sticks out: a right edge of 400 in an area 320
    // wide asks for 80.
    if (page->getAttachment() == UView::kAttachAll) {
        page->setFrame(area, false);
        growBy(titleNeed, std::nullopt);
    } else {
        const URect& frame = page->getFrameRect();
        growBy(std::max(frame.right - area.getWidth(), titleNeed), frame.bottom - area.getHeight());
    }
    // The container takes over one reference with addView, so the page needs another for the cache
    // to keep its own.
    page->addRef();
    pageContainer_->addView(page);
    currentPage_ = page;
}

URect GPreferenceEditor::pageArea() const
{
    return URect(0, 0, pageContainer_->getSizeRect().getWidth(), pageContainer_->getSizeRect().getHeight());
}

// Builds an entry's page on first use and keeps it until the dialog goes, so unfinished edits
// survive switching between pages. It never returns null: an entry without a page gets a label,
// which is cached likewise.
UView* GPreferenceEditor::cachedPage(GTreeEntry* entry, const URect& area)
{
    IPtr<UView>& cached = pages_[entry];
    if (cached)
        return cached.get();
    cached = IPtr<UView>::adopt(buildPage(entry, area));
    if (!cached) {
        UScheme& scheme = *getScheme();
        const int32_t s = scheme.getMetric(UScheme::kMargin);
        const String text(UTranslator::translateText(u"Select an entry..."));
        IPtr<UValue> value = IPtr<UValue>::adopt(new UStringValue(text.text16()));
        const UFont& font = scheme.getFont(UScheme::kLabelFont);
        const int32_t width = getStringWidthWithFont(font, text.text16()) + 8;
        cached = IPtr<UView>::adopt(new UTextDisplay(URect(s, s, s + width, s + scheme.getMetric(UScheme::kDataFieldHeight)),
                                                     UTextDisplay::kNoTitle | UTextDisplay::kTransparent, value.get(),
                                                     ConstString(), -1));
    }
    return cached.get();
}

// Runs once per dialog; pages already visited come from the cache. Afterwards withoutEdit_ lists
// the preferences for which no editor was made.
void GPreferenceEditor::buildEveryPage()
{
    if (everyPageBuilt_)
        return;
    everyPageBuilt_ = true;
    const URect area = pageArea();
    for (GTreeEntry* entry : pageOrder_)
        cachedPage(entry, area);
    // No configuration has gone into a preference yet: one that is not editing now has no edit.
    manager_->forEachPreference([this](GPreference& preference) {
        if (!preference.isEditing())
            withoutEdit_.push_back(&preference);
    });
}

void GPreferenceEditor::beforeConfigurationLoads()
{
    // Comes first because it fills withoutEdit_, from which the state below is stored.
    buildEveryPage();
    // A preference without an edit (its page could not be built) takes the configuration
    // straight into the program: its state is kept, to be put back unless Apply or OK comes.
    if (putBack_)
        return;
    putBack_ = IPtr<FAttributes>::adopt(new FAttributes);
    for (GPreference* preference : withoutEdit_) {
        String key;
        if (preference->getConfigurationKey(key))
            putBack_->storeObject(key, *preference);
    }
}

// An entry without a preference gets a page of rows from its children that are page items; an
// entry with one gets that preference's own editor. Null means neither produced a view. The caller
// receives one reference, which cachedPage adopts.
UView* GPreferenceEditor::buildPage(GTreeEntry* entry, const URect& rect)
{
    auto found = entries_.find(entry);
    if (found == entries_.end())
        return nullptr;
    const GPreferenceManager::Entry& source = *found->second;
    UScheme& scheme = *getScheme();
    const int32_t s = scheme.getMetric(UScheme::kMargin);
    if (!source.preference && !source.children.empty()) {
        const int32_t rowHeight = s + scheme.getMetric(UScheme::kDataFieldHeight);
        IPtr<UView> page = IPtr<UView>::adopt(new UView(URect(0, 0, rect.getWidth(), rect.getHeight()), ConstString()));
        int32_t top = s;
        int32_t right = 0;
        bool any = false;
        for (GPreference* preference : pageItemsByName(source)) {
            UView* row = preference->createEditor(URect(s, top, rect.getWidth() - 2 * s, top + rowHeight));
            if (!row)
                continue;
            String path;
            if (preference->getPreferencePath(path))
                row->setTooltipExId(path);
            // Set only once an editor exists, because buildEveryPage reads this flag to find the
            // preferences that have no edit.
            preference->setEditing(true);
            widenToTitle(*row);
            // Read after the widening, and from the row itself, as an editor may have chosen
            // another size than the one offered; the next row starts below its real bottom edge.
            const URect& frame = row->getFrameRect();
            top = frame.bottom + s;
            right = std::max(right, frame.right);
            page->addView(row);
            any = true;
        }
        if (any) {
            // The page shrinks or grows to its rows: the widest right edge plus a margin, and top,
            // which already includes the margin below the last row. showSelectedPage compares this
            // size with the area.
            page->setFrame(URect(0, 0, right + s, top), false);
            return page.detach();
        }
    }
    if (!source.preference)
        return nullptr;
    UView* view = source.preference->createEditor(rect);
    if (view)
        source.preference->setEditing(true);
    return view;
}

// Resets what the selected page shows, following the same split as buildPage: the entry's own
// preference, or the page items among its direct children. Deeper levels have their own pages and
// stay as they are.
void GPreferenceEditor::resetSelectedPage()
{
    GTreeEntry* entry = selectedEntry();
    if (!entry || !entries_.count(entry))
        return;
    const GPreferenceManager::Entry& source = *entries_[entry];
    if (source.preference) {
        // A page item is reset through its parent's page, so one selected by itself is left alone.
        if (!source.preference->isPageItem())
            source.preference->resetToDefault();
        return;
    }
    for (const std::unique_ptr<GPreferenceManager::Entry>& child : source.children)
        if (child->preference && child->preference->isPageItem())
            child->preference->resetToDefault();
}

// Returns how far the check box, with a margin, passes the bar's right edge. The constructor
// widens the window by it later, once all views are attached; zero or less means that there is
// enough room.
int32_t GPreferenceEditor::buildConfigurationsBar(const URect& frame)
{
    UScheme& scheme = *getScheme();
    const int32_t s = scheme.getMetric(UScheme::kMargin);
    const int32_t h = scheme.getMetric(UScheme::kButtonHeight);
    const int32_t m2 = scheme.getMetric(UScheme::kButtonWidth);
    const int32_t m3 = scheme.getMetric(UScheme::kDataFieldHeight);
    auto* bar = new UFrame(frame, UFrame::kDialogFrameStyle, ConstString());
    bar->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachRight | UView::kAttachBottom));
    addView(bar);

    const String labelText(UTranslator::translateText(u"Preference Presets"));
    IPtr<UValue> label = IPtr<UValue>::adopt(new UStringValue(labelText.text16()));
    const int32_t labelWidth = getStringWidthWithFont(scheme.getFont(UScheme::kLabelFont), labelText.text16()) + 8;
    bar->addView(new UTextDisplay(URect(s, s, s + labelWidth, s + m3), UTextDisplay::kNoTitle | UTextDisplay::kTransparent,
                                  label.get(), ConstString(), -1));

    FPresetPool* pool = FPresetPool::instance();
    FPresetList* list = pool ? pool->getPresetList(u"Configurations", kPresetListFolder, nullptr) : nullptr;
    configurations_ = IPtr<UPresetListValue>::adopt(
        new ConfigurationsValue(manager_.get(), list, [this] { beforeConfigurationLoads(); }));
    // The value holds the list from here on.
    if (list)
        list->releaseList();
    // The second row starts below the label row, with a margin above and below that label.
    const int32_t top = 2 * s + m3;
    bar->addView(new UOptionMenu(URect(s, top, s + 110, top + m3), 0x40003, configurations_.get(), ConstString(), -1));

    const struct
    {
        int32_t tag;
        const char16_t* title;
    } buttons[] = {{kStoreTag, u"Store"}, {kRenameTag, u"Rename"}, {kDeleteTag, u"Delete"}};
    // The buttons start two margins right of the menu, which is 110 wide: with s = 10 the first
    // one is at 140, and each next one follows after a button width and a margin.
    int32_t left = s + 110 + 2 * s;
    for (const auto& b : buttons) {
        IPtr<UValue> value = IPtr<UValue>::adopt(new UValue);
        value->setController(this, b.tag, false);
        UControl* button = createButton(value.get(), UTranslator::translateText(b.title));
        button->setFrame(URect(left, top, left + m2, top + h), false);
        bar->addView(button);
        left += m2 + s;
    }
    IPtr<UValue> markedOnly = IPtr<UValue>::adopt(new UValue);
    markedOnly->setController(this, kMarkedOnlyTag, false);
    UControl* box = getControlScheme(this).createControl(UScheme::kCheckBoxControl, URect(left, top, left + m2, top + h),
                                                         0, markedOnly.get(),
                                                         UTranslator::translateText(u"Store marked preferences only"));
    if (!box)
        return 0;
    bar->addView(box);
    // Measured from the box as it was made, not from the rectangle passed in. A right edge of 620
    // with a margin of 10 in a bar 530 wide returns 100.
    return box->getFrameRect().right + s - frame.getWidth();
}

// The manager reads the marks from its own entries, not from the tree, so the tree's flags have to
// be copied after each change.
void GPreferenceEditor::copyMarks()
{
    for (auto& [treeEntry, source] : entries_)
        source->marked = treeEntry->hasFlag(GTreeEntry::kMarked);
}

// Shows or hides the "Store" column, widening or narrowing the tree and the window by the same
// amount. Calling it with the present state does nothing, which keeps that width from being added
// twice.
void GPreferenceEditor::setMarkMode(bool on)
{
    if (on == markMode_ || !viewer_)
        return;
    // Set before the limits are renewed, since markColumnWidth derives its result from it.
    markMode_ = on;
    const int32_t change = on ? kMarkColumnWidth : -kMarkColumnWidth;
    const URect treeFrame = treeView_->getFrameRect();
    treeView_->setFrame(URect(treeFrame.left, treeFrame.top, treeFrame.right + change, treeFrame.bottom), false);
    // Passes the width from before the resize, which becomes the title column's width; 0 makes
    // setupColumns decline.
    informer_->setMarkColumnWidth(on ? treeFrame.getWidth() : 0);
    IPtr<UColumnList> columns;
    if (on) {
        columns = IPtr<UColumnList>::adopt(new UColumnList());
        informer_->setupColumns(*columns);
    }
    // When switching off, columns is still empty, so the viewer gets null and loses its column
    // list.
    viewer_->setColumnList(columns.get());
    // The limits follow the column: raised once the window widened, lowered before it narrows.
    const URect frame = getFrameRect();
    if (!on)
        limitToGrownSize();
    setFrame(URect(frame.left, frame.top, frame.right + change, frame.bottom), true);
    if (on)
        limitToGrownSize();
    // The title and the page follow the window's right edge: their left edges move with the
    // tree's, so that they keep their widths and never lie over the "Store" column.
    for (UView* beside : {static_cast<UView*>(titleDisplay_), static_cast<UView*>(pageContainer_)}) {
        const URect placed = beside->getFrameRect();
        beside->setFrame(URect(placed.left + change, placed.top, placed.right, placed.bottom), true);
    }
    // The marks are copied before the manager starts to go by them, so that it does not store from
    // outdated ones.
    copyMarks();
    manager_->setStoreMarkedOnly(on);
    treeView_->invalidate();
}

// Handles the tree's selection, the buttons and the check box. "Defaults", the configuration
// buttons and the check box end here, while OK and Apply do their work and then go on to the base
// class, as does everything not recognised.
void GPreferenceEditor::onChanged(CmObject* changedObject, int32_t message)
{
    if (viewer_ && changedObject == static_cast<CmObject*>(viewer_)) {
        if (message == kMsgChanged)
            showSelectedPage();
        return;
    }
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        // Buttons act only on a positive value, so their return to 0 does nothing. The controller
        // test keeps out values that belong to other objects, such as those inside the pages.
        if (value->getInt() > 0 && value->getControllerObject() == this) {
            const int32_t tag = value->getTag();
            if (tag == kActionTag || tag == kApplyTag) {
                GWaitCursor wait;
                // The edits go into the preferences first, and only then is the kept state
                // dropped, as the loaded configuration now stands. Storing for OK follows, so that
                // it covers the applied values.
                manager_->applyEdits();
                putBack_ = nullptr;
                if (tag == kActionTag) {
                    GPreferenceManager::storeAll();
                    // A save refused before the loaded defaults were applied writes nothing and
                    // is no failure to tell of.
                    FDefaultPool& defaults = FDefaultPool::instance();
                    if (defaults.isSavingEnabled() && !defaults.save(false))
                        showAlert(UTranslator::translateText(u"The preferences could not be saved."), kAlertWarning);
                }
            } else if (tag == kDefaultsTag) {
                resetSelectedPage();
                return;
            } else if (configurations_ && (tag == kStoreTag || tag == kRenameTag || tag == kDeleteTag)) {
                if (tag == kStoreTag)
                    configurations_->storePreset(nullptr);
                else if (tag == kRenameTag)
                    configurations_->renamePreset(nullptr);
                else
                    configurations_->removePreset();
                return;
            }
        }
        // Tested outside the check for a positive value, because clearing the box sends 0 and has
        // to switch the mode off.
        if (value->getTag() == kMarkedOnlyTag && value->getControllerObject() == this) {
            setMarkMode(value->getInt() > 0);
            return;
        }
    }
    UModalDialog::onChanged(changedObject, message);
}

// The "Preferences" command of the "File" category, arriving while the dialog is open, cancels it;
// the 1 reports the message as handled, so it goes no further to the base class.
int64_t GPreferenceEditor::notify(FMessage* message)
{
    if (message && message->isId("Interpret")) {
        CmObject* object = message->getObject("Action");
        if (object && object->isTypeOf("GAction")) {
            auto* action = static_cast<GAction*>(object);
            if (action->getCategory().compare(ConstString("File")) == 0 &&
                action->getName().compare(ConstString("Preferences")) == 0) {
                cancel();
                return 1;
            }
        }
    }
    return UModalDialog::notify(message);
}

} // namespace vorn

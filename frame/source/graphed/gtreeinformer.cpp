// GTreeInformer and GTreeObjectsInformer.
#include "graphed/gtreeinformer.h"

#include "base/telllisted.h"
#include "graphed/gtree.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/graphics/ufont.h"
#include "gui/skin/udelegatingscheme.h"

#include <algorithm>
#include <memory>

namespace vorn {

// Keeps the look of a tree's views (colours, brush, font, icons) and the list of viewers that are
// told when entries change. A change enters through updateEntry, which sorts the entry anew or has
// its children collected again and then tells the viewers; before children or entries go, the
// viewers are told while a flag on the entry says why. The informer holds a reference on its tree,
// while the tree only points back to it. GTreeObjectsInformer answers by asking its member
// informers in the order they were added, for most questions up to the first that accepts.
GTreeInformer::GTreeInformer() : scheme_(UDelegatingScheme::getCurrentScheme())
{
    setDefaultColors();
}

GTreeInformer::GTreeInformer(GTree* tree, int32_t flags)
    : tree_(tree), flags_(flags), scheme_(UDelegatingScheme::getCurrentScheme())
{
    setDefaultColors();
    if (!tree_)
        return;
    tree_->addRef();
    // A tree that already has an informer keeps it; this one then still works on the tree without
    // being installed there.
    if (!tree_->getInformer())
        tree_->setInformer(this);
}

GTreeInformer::~GTreeInformer()
{
    highlighted_ = nullptr;
    if (font_)
        font_->release();
    setBrush(nullptr);
    setFolderIcons(nullptr, nullptr);
    setExpanderImages(nullptr, nullptr);
    if (!tree_)
        return;
    // Only the installed informer takes itself out, and it does so before the release, which may
    // destroy the tree.
    if (tree_->getInformer() == this)
        tree_->setInformer(nullptr);
    tree_->release();
}

void GTreeInformer::setHighlighted(GTreeEntry* entry) { highlighted_ = entry; }

// Reads scheme_, which both constructors set before their bodies run. Called again by resetStyle,
// it overwrites colours given through setColor.
void GTreeInformer::setDefaultColors()
{
    // The list colours of the informer's scheme, with standard colours where there is none. The
    // background and the text are the list's ("listback", "listfore"); the background is red
    // only where it could not be told from the selection.
    UScheme* scheme = scheme_.get();
    UColor listBack = scheme ? scheme->getColor(UScheme::kListBack) : UColor(1);
    UColor selection = scheme ? scheme->getColor(UScheme::kListSelect) : UColor(9);
    colors_[kBackgroundColor] = listBack.equals(selection) ? UColor(12) : listBack;
    colors_[kSelectionColor] = selection;
    colors_[kTextColor] = scheme ? scheme->getColor(UScheme::kListFore) : UColor(0);
    colors_[kDropTargetColor] = UColor(9);
    colors_[kLineColor] = UColor(24);
    colors_[kGridColor] = UColor(9);
    colors_[kColumnLineColor] = UColor(1);
    colors_[kFolderColor] = UColor(7);
    colors_[kSelectedTextColor] = scheme ? scheme->getColor(UScheme::kListSelectText) : UColor(0);
    colors_[kSelectedRowColor] = selection;
}

// A role out of range, such as -1 or kColorCount, gets the text colour, while setColor ignores it.
// The reference is to the stored colour and shows later changes.
const UColor& GTreeInformer::getColor(int32_t role) const
{
    return colors_[role >= 0 && role < kColorCount ? role : kTextColor];
}

void GTreeInformer::setColor(int32_t role, const UColor& color)
{
    if (role >= 0 && role < kColorCount)
        colors_[role] = color;
}

void GTreeInformer::setFolderIcons(UBitmap* closed, UBitmap* open)
{
    // Both new icons are referenced before either old one is released, so passing the current two
    // again, even swapped, cannot destroy them.
    for (UBitmap* icon : {closed, open})
        if (icon)
            icon->addRef();
    for (UBitmap* icon : {closedFolderIcon_, openFolderIcon_})
        if (icon)
            icon->release();
    closedFolderIcon_ = closed;
    openFolderIcon_ = open;
}

namespace {

// Takes a reference on the new bitmap before the old one goes, so that setting the same one
// again keeps it.
void replaceBitmap(UBitmap*& slot, UBitmap* bitmap)
{
    if (bitmap)
        bitmap->addRef();
    if (slot)
        slot->release();
    slot = bitmap;
}

} // namespace

void GTreeInformer::setExpanderImages(UBitmap* collapsed, UBitmap* expanded)
{
    replaceBitmap(collapsedImage_, collapsed);
    replaceBitmap(expandedImage_, expanded);
}

// The informer's own brush wins, then the scheme's, then a fixed one. The caller gets no
// reference, so a later setBrush may end the life of the brush returned.
const UBrush& GTreeInformer::getBrush() const
{
    if (brush_)
        return *brush_;
    if (scheme_)
        return scheme_->getBrush(28);
    // Left to the end of the process like the default font.
    static const UBrush* standard = new UBrush(UColor(12));
    return *standard;
}

void GTreeInformer::setBrush(UBrush* brush)
{
    if (brush)
        brush->addRef();
    if (brush_)
        brush_->release();
    brush_ = brush;
}

void GTreeInformer::setBrushColour(const UColor& colour)
{
    // The new brush starts with one reference, held by the local pointer; setBrush adds a second,
    // and the local one goes at the end, which leaves the informer as the only holder.
    IPtr<UBrush> brush = IPtr<UBrush>::adopt(new UBrush(colour));
    setBrush(brush.get());
}

void GTreeInformer::resetStyle()
{
    setDefaultColors();
    setBrush(nullptr);
    setFont(nullptr);
    setFolderIcons(nullptr, nullptr);
    setExpanderImages(nullptr, nullptr);
}

const UFont& GTreeInformer::getFont() const
{
    // Left to the end of the process: the font cache may be gone before static destructors run.
    static const UFont* standard = new UFont(0, 12, 0, 0, 0.f);
    return font_ ? *font_ : *standard;
}

void GTreeInformer::setFont(UFont* font)
{
    if (font)
        font->addRef();
    if (font_)
        font_->release();
    font_ = font;
}

// Entries with children come before those without; only within the same group do the titles
// decide. They are the titles of the objects, not the entries' own names. The result is cut to -1,
// 0 or 1, so a 5 becomes 1.
int32_t GTreeInformer::compare(const GTreeEntry* a, const GTreeEntry* b)
{
    if (a->hasChildren() != b->hasChildren())
        return a->hasChildren() ? -1 : 1;
    FString ta = getTitle(a->getObject());
    FString tb = getTitle(b->getObject());
    int32_t result = compareNaturalIgnoringCase(ta, tb);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Takes no reference, so a viewer must be detached before it goes. Null and a viewer already
// listed are passed over, so one detach is enough however often it was attached.
void GTreeInformer::attachViewer(CmObject* viewer)
{
    if (viewer && std::find(viewers_.begin(), viewers_.end(), viewer) == viewers_.end())
        viewers_.push_back(viewer);
}

void GTreeInformer::detachViewer(CmObject* viewer)
{
    auto it = std::find(viewers_.begin(), viewers_.end(), viewer);
    if (it != viewers_.end())
        viewers_.erase(it);
}

CmObject* GTreeInformer::viewerAt(int32_t index) const
{
    return index >= 0 && index < countViewers() ? viewers_[size_t(index)] : nullptr;
}

// The target may be an entry or an object, whose entry is then looked up. Without an entry for it
// nothing happens and no viewer is told.
void GTreeInformer::updateEntry(CmObject* target, bool redraw, bool recollect)
{
    if (!target || !tree_)
        return;
    GTreeEntry* entry = target->isTypeOf("GTreeEntry", true) ? static_cast<GTreeEntry*>(target)
                                                              : tree_->findEntryOf(target);
    if (!entry)
        return;
    // Collecting anew or a viewer's handling may take the entry out of the tree; this reference
    // keeps it alive until its flag is cleared at the end.
    IPtr<GTreeEntry> keep(entry);
    if (!entry->hasFlag(GTreeEntry::kCollected) || !recollect) {
        GTreeEntry* parent = entry->getParentEntry();
        if (tree_->hasFlag(GTree::kSortsChildren) && parent && parent->hasFlag(GTreeEntry::kSorted)) {
            auto* before = static_cast<GTreeEntry*>(entry->getPrevious());
            parent->resortSubEntry(tree_, entry);
            // A changed predecessor shows that the entry moved: if C in A, B, C now sorts between
            // A and B, its predecessor goes from B to A. The viewers can read the flag while they
            // are told below.
            if (entry->getPrevious() != before)
                entry->setFlag(GTreeEntry::kResorted, true);
        }
    } else {
        // Must precede the refresh: viewers can let go of the old children only while these still
        // exist.
        announceRecollection(entry);
        tree_->refreshEntry(entry);
        if (entry == tree_->getRoot() && !entry->hasFlag(GTreeEntry::kOpen))
            tree_->setOpen(entry, true);
    }
    // The recollect bit follows the caller's wish, so it is also sent for an entry that was not
    // collected and was only sorted.
    int32_t message = (redraw ? kMsgRedraw : 0) | (recollect ? kMsgRecollected : 0);
    // A viewer may make viewers go while it is told: one that went meanwhile is not told.
    tellListed(viewers_, [&](CmObject* viewer) {
        viewer->onChanged(entry, message);
        return false;
    });
    entry->setFlag(GTreeEntry::kResorted, false);
}

void GTreeInformer::announceRecollection(GTreeEntry* entry)
{
    // A drop target below the entry goes with the old children.
    if (highlighted_ && entry->containsEntry(highlighted_, true))
        highlighted_ = nullptr;
    tellViewersWhileFlagged(entry, GTreeEntry::kRecollecting);
}

// Here the entry itself goes too, so it is dropped as drop target as well; a re-collection drops
// only a target below the entry.
void GTreeInformer::announceLeaving(GTreeEntry* entry)
{
    if (highlighted_ && (highlighted_ == entry || entry->containsEntry(highlighted_, true)))
        highlighted_ = nullptr;
    tellViewersWhileFlagged(entry, GTreeEntry::kLeaving);
}

// The message is 0, so the flag is all that tells a viewer what is about to happen. The entry must
// outlive the whole round, as its flag is cleared last.
void GTreeInformer::tellViewersWhileFlagged(GTreeEntry* entry, uint16_t flag)
{
    // A viewer's handling may announce the entry again (a rename it commits collects the folder
    // anew), which clears the flag before the later viewers are told: each is told with it on.
    // One that went meanwhile is not told.
    tellListed(viewers_, [&](CmObject* viewer) {
        entry->setFlag(flag, true);
        viewer->onChanged(entry, 0);
        return false;
    });
    entry->setFlag(flag, false);
}

// The search starts at the entry itself, so its own object can be the answer; otherwise the
// nearest ancestor wins.
CmObject* GTreeInformer::findOwnerOfType(GTreeEntry* entry, const char* className) const
{
    for (GTreeEntry* e = entry; e; e = e->getParentEntry())
        if (e->getObject() && e->getObject()->isTypeOf(className, true))
            return e->getObject();
    return nullptr;
}

// Starts at the parent of the object's entry, so unlike findOwnerOfType it does not consider the
// entry of the object itself.
CmObject* GTreeInformer::findOwnerOfObjectType(const CmObject* object, const char* className) const
{
    return tree_ ? findOwnerOfType(tree_->getParentOf(object), className) : nullptr;
}

// Looks for duplicates in the whole result, including what the caller put there. With X already in
// it, a selection of X and Y adds only Y and gives true; a selection of X alone gives false.
bool GTreeInformer::collectSelection(std::vector<CmObject*>& result, int32_t mode, CmObject* onlyViewer) const
{
    const size_t before = result.size();
    for (CmObject* viewer : viewers_) {
        if ((onlyViewer && viewer != onlyViewer) || !viewer->isTypeOf("GViewer", true))
            continue;
        GSelection* selection = static_cast<GViewer*>(viewer)->getSelection();
        if (!selection || selection->isEmpty())
            continue;
        std::unique_ptr<CmIterator> it(selection->newSelectionIterator());
        while (it && !it->done()) {
            CmObject* item = it->next();
            const bool isEntry = item && item->isTypeOf("GTreeEntry", true);
            // Mode 0 takes the object behind a selected entry and other items as they are. In the
            // other modes entries are left out and only other items count.
            CmObject* chosen = mode == 0 ? (isEntry ? static_cast<GTreeEntry*>(item)->getObject() : item)
                                         : (isEntry ? nullptr : item);
            if (chosen && std::find(result.begin(), result.end(), chosen) == result.end())
                result.push_back(chosen);
        }
    }
    return result.size() > before;
}

// ---------------------------------------------------------------------------------------------

GTreeObjectsInformer::~GTreeObjectsInformer()
{
    for (GTreeInformer* member : members_)
        member->release();
}

// The caller's reference passes to this list: none is added here, and the destructor releases one
// per listing. An informer added twice therefore needs two references.
bool GTreeObjectsInformer::addInformer(GTreeInformer* informer)
{
    if (!informer)
        return false;
    members_.push_back(informer);
    return true;
}

FString GTreeObjectsInformer::getTitle(CmObject* object)
{
    if (!object)
        return FString();
    for (GTreeInformer* member : members_) {
        FString title = member->getTitle(object);
        if (!title.isEmpty())
            return title;
    }
    return FString();
}

bool GTreeObjectsInformer::renameEntry(GTreeEntry* entry, const ConstString& text)
{
    if (!entry)
        return false;
    for (GTreeInformer* member : members_)
        if (member->renameEntry(entry, text))
            return true;
    return false;
}

int32_t GTreeObjectsInformer::getObjectIcon(CmObject* object, bool open, UBitmap*& icon)
{
    icon = nullptr;
    if (!object)
        return 0;
    for (GTreeInformer* member : members_) {
        // Each member gets a fresh pointer, so whatever a member sets while answering 0 or less
        // does not reach the caller.
        UBitmap* found = nullptr;
        const int32_t answer = member->getObjectIcon(object, open, found);
        if (answer > 0) {
            icon = found;
            return answer;
        }
    }
    return 0;
}

bool GTreeObjectsInformer::getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& icon)
{
    icon = nullptr;
    if (!entry)
        return false;
    for (GTreeInformer* member : members_)
        if (member->getEntryIcon(entry, open, icon))
            return true;
    // The members wrote straight into the caller's pointer, so it is cleared again after the last
    // refusal.
    icon = nullptr;
    return false;
}

bool GTreeObjectsInformer::getColumns(CmObject* object, UColumnList& columns, bool forFolder)
{
    if (!object)
        return false;
    for (GTreeInformer* member : members_)
        if (member->getColumns(object, columns, forFolder))
            return true;
    return false;
}

bool GTreeObjectsInformer::drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column)
{
    if (!entry)
        return false;
    for (GTreeInformer* member : members_)
        if (member->drawCell(port, cell, entry, column))
            return true;
    return false;
}

bool GTreeObjectsInformer::cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer)
{
    if (!entry || !viewer)
        return false;
    for (GTreeInformer* member : members_)
        if (member->cellClicked(entry, column, viewer))
            return true;
    return false;
}

bool GTreeObjectsInformer::hasChildren(CmObject* object, GTreeEntry* parent)
{
    if (!object)
        return false;
    for (GTreeInformer* member : members_)
        if (member->hasChildren(object, parent))
            return true;
    return false;
}

bool GTreeObjectsInformer::getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options)
{
    if (!object)
        return false;
    bool any = false;
    for (GTreeInformer* member : members_)
        any = member->getChildren(object, children, options) || any;
    return any;
}

// Only tells some from none: members that count 3 and 5 give 1, not 8.
int32_t GTreeObjectsInformer::countChildren(CmObject* object, bool foldersOnly)
{
    if (!object)
        return 0;
    for (GTreeInformer* member : members_)
        if (member->countChildren(object, foldersOnly) > 0)
            return 1;
    return 0;
}

bool GTreeObjectsInformer::canRename(CmObject* object)
{
    if (!object)
        return false;
    bool any = false;
    for (GTreeInformer* member : members_)
        any = member->canRename(object) || any;
    return any;
}

bool GTreeObjectsInformer::setCellValue(GTreeEntry* entry, int32_t column, UValue* value, const URect& rect)
{
    if (!entry)
        return false;
    for (GTreeInformer* member : members_)
        if (member->setCellValue(entry, column, value, rect))
            return true;
    return false;
}

void GTreeInformer::markSubtree(GTreeEntry* entry, bool marked)
{
    GTree* tree = getTree();
    if (!tree || !entry)
        return;
    // Depth first with an explicit stack: collapsed entries are collected so that their
    // children get the mark too.
    std::vector<GTreeEntry*> pending{entry};
    while (!pending.empty()) {
        GTreeEntry* current = pending.back();
        pending.pop_back();
        current->setFlag(GTreeEntry::kMarked, marked);
        // Has to run before the children are counted, or those of an uncollected entry would be
        // missed. The whole subtree ends up collected.
        tree->expand(current);
        // Pushed from last to first so that the first child is taken off the stack next: A, B, C
        // go on as C, B, A.
        for (int32_t i = current->countSubEntries() - 1; i >= 0; --i)
            pending.push_back(current->getSubEntry(i));
    }
}

void GTreeInformer::drawMarkCell(UDrawPort& port, const URect& cell, const GTreeEntry* entry)
{
    if (!entry || !entry->hasFlag(GTreeEntry::kMarked))
        return;
    // Centres a bar 8 high: in a cell 20 high it starts 6 below the top. In a cell 5 high, (5 - 8)
    // / 2 gives -1 and the bar starts one above the cell. Its width of 30 does not depend on the
    // cell.
    const int32_t top = cell.top + (cell.getHeight() - 8) / 2;
    port.setBrush(UBrush(UColor(10)));
    port.fillRect(URect(cell.left, top, cell.left + 30, top + 8));
}

void GTreeInformer::toggleMarks(GTreeEntry* entry, CmObject* viewer)
{
    if (!entry || !getTree())
        return;
    // The clicked entry alone decides the new state. With a modifier down the whole tree takes
    // that state and is not toggled entry by entry: a click on a marked entry clears all marks.
    const bool marked = !entry->hasFlag(GTreeEntry::kMarked);
    UController* controller = UController::instance();
    const bool everything = controller && controller->getModifiers() != 0;
    markSubtree(everything ? getTree()->getRoot() : entry, marked);
    // Setting flags tells no viewer, so the one that was clicked is redrawn here.
    if (viewer && viewer->isTypeOf("GTreeViewerBase", true))
        static_cast<GTreeViewerBase*>(viewer)->invalidate();
}

} // namespace vorn

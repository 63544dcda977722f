// The file finder: its tree walk, its name and type filters and its list columns.
#include "gui/dialogs/ufilefinder.h"

#include "collect/ffiletype.h"
#include "collect/formattedvalue.h"
#include "collect/utranslator.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfiletreeiterator.h"
#include "storage/fnpath.h"
#include "storage/fnvolumes.h"

#include <string>
#include <vector>

namespace vorn {

namespace {

// setBaseFolder writes under this key and createView reads it back, so both must use the same
// text.
constexpr const char* kBasePathKey = "Finder Base Path";


} // namespace

// ---- UFileNameFilter

UFileNameFilter::UFileNameFilter(const ConstString& name)
    : nameValue_(IPtr<UStringValue>::adopt(new UStringValue())), caseValue_(IPtr<UValue>::adopt(new UValue())),
      expression_(IPtr<CmRegularExpression>::adopt(new CmRegularExpression()))
{
    nameValue_->setString(name);
    // Limits the value to the two states of a check box; enableEditing takes anything but 0 as
    // case-sensitive.
    caseValue_->setMax(1);
}

// The folder value and the control pointers are not copied. They stay null until createView runs
// on the copy, so destroying the copy does not cut the original's button off from its filter.
UFileNameFilter::UFileNameFilter(const UFileNameFilter& other)
    : UObjectFilter(other), nameValue_(other.nameValue_), caseValue_(other.caseValue_),
      expression_(IPtr<CmRegularExpression>::adopt(new CmRegularExpression(*other.expression_))),
      baseFolder_(other.baseFolder_)
{
}

// The folder value holds a plain pointer to this filter as its controller. The value is counted
// and may be held elsewhere for longer, so the pointer is cleared here. Without a view there is no
// value and nothing to clear.
UFileNameFilter::~UFileNameFilter()
{
    if (folderValue_)
        folderValue_->setController(nullptr, 0, false);
}

String UFileNameFilter::getTitle() const
{
    return String(ConstString(UTranslator::translateText(u"Find File")));
}

// Only the last part of the path is tested, not its folders. Files and folders both qualify, as
// nothing here asks which of them the path is.
bool UFileNameFilter::matches(CmObject* object)
{
    if (!object || !object->isTypeOf("FNPath", true))
        return false;
    auto* path = static_cast<FNPath*>(object);
    if (path->isShortcut())
        return false;
    return expression_->match(path->getName().text16());
}

// Does two jobs: it switches the controls, and when switching off it also turns the typed text
// into the expression that matches uses. It must therefore run with false before a search, or the
// search goes by the previous pattern. The controls are null before createView, but the pattern is
// built all the same.
void UFileNameFilter::enableEditing(UView*, bool enable)
{
    for (UControl* control : {nameEdit_, caseBox_, folderButton_})
        if (control)
            control->setEnabled(enable);
    if (enable)
        return;
    String typed;
    nameValue_->toString(typed);
    String pattern;
    // Typed "log" gives "*log*" and an empty text gives "*". Without this test an empty text would
    // give "**".
    if (!typed.isEmpty())
        pattern.append16(u"*");
    pattern.append(typed);
    pattern.append16(u"*");
    IPtr<CmRegularExpression> expression =
        IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern.text16(), caseValue_->getInt() != 0));
    // The new expression is complete before it replaces the old one. matches reads this pointer
    // without a lock, so the exchange belongs before the search starts.
    expression_ = expression;
}

// Brings the label in line with baseFolder_. Before createView there is no label, and the folder
// can still be set.
void UFileNameFilter::showFolder()
{
    if (!folderLabel_)
        return;
    String text;
    if (baseFolder_) {
        FNFileSystem::getDisplayText(*baseFolder_, text);
        // Some paths have no display text; their plain name is shown instead of an empty line.
        if (text.isEmpty())
            text = baseFolder_->getName();
    } else {
        text = ConstString(UTranslator::translateText(u"All"));
    }
    folderLabel_->setName(text);
    folderLabel_->invalidate();
}

// Keeps a copy, so later changes to the caller's path do not reach the filter. The copy is made
// before the old path is dropped, which lets a caller pass the result of getBaseFolder.
void UFileNameFilter::setBaseFolder(FNPath* folder)
{
    baseFolder_ = folder ? IPtr<FNPath>::adopt(new FNPath(*folder)) : IPtr<FNPath>();
    if (baseFolder_)
        baseFolder_->storeAsDefaultPath(kBasePathKey);
    else
        FNPath(kFolder).storeAsDefaultPath(kBasePathKey);
    showFolder();
}

// Stacks three rows: the name edit, the check box, then the button with the folder label beside
// it. With a margin of 10 the rows are 380 wide, and each starts 10 below the end of the one
// before. The members keep plain pointers to the controls, which the container holds, so they are
// usable only as long as that view exists.
UView* UFileNameFilter::createView()
{
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    const int32_t margin = scheme->getMetric(0);
    const int32_t buttonHeight = scheme->getMetric(1);
    const int32_t buttonWidth = scheme->getMetric(2);
    const int32_t lineHeight = scheme->getMetric(3);
    const int32_t width = 400 - 2 * margin;
    auto* container = new UView(URect(margin, margin, 400 - margin, 50 - margin), ConstString("UFileNameFilter"));

    int32_t y = 0;
    nameEdit_ = new UTextEdit(URect(0, y, width, y + lineHeight), 17, nameValue_.get(), ConstString(UTranslator::translateText(u"Name")), -1);
    nameEdit_->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachRight));
    container->addView(nameEdit_);
    y += lineHeight + margin;
    caseBox_ = scheme->createControl(UScheme::kCheckBoxControl, URect(0, y, width, y + lineHeight), 0, caseValue_.get(),
                                     UTranslator::translateText(u"Case Sensitive"));
    // The scheme may supply no check box. The row's space is kept, and enableEditing skips the
    // null pointer.
    if (caseBox_)
        container->addView(caseBox_);
    y += lineHeight + margin;
    folderValue_ = IPtr<UValue>::adopt(new UValue());
    // Makes this filter the controller, so that a press of the button arrives in onChanged.
    folderValue_->setController(this, kFolderButtonTag, false);
    folderButton_ = scheme->createControl(UScheme::kTextButtonControl, URect(0, y, buttonWidth, y + buttonHeight), 4,
                                          folderValue_.get(), UTranslator::translateText(u"Search Folder"));
    if (folderButton_) {
        folderButton_->setAttachment(uint16_t(UView::kAttachLeft));
        container->addView(folderButton_);
    }

    // An empty path stands for every volume; the root has a path but no name.
    IPtr<FNPath> stored = IPtr<FNPath>::adopt(new FNPath(kFolder));
    String storedText;
    if (stored->loadDefaultPath(kBasePathKey))
        stored->getFullPath(storedText);
    // The member is set directly instead of through setBaseFolder, which would write the setting.
    // A stored folder that is missing for the moment thus stays stored and is used again once it
    // is back.
    if (!storedText.isEmpty() && FNFileSystem::instance().exists(stored.get()))
        baseFolder_ = stored;
    else
        baseFolder_.reset();
    folderLabel_ = new ULabel(URect(buttonWidth + margin, y, width, y + buttonHeight), ConstString(u""), UView::kVisible, 0);
    folderLabel_->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachRight));
    container->addView(folderLabel_);
    showFolder();
    // The container was made with a provisional height, smaller than its three rows need; this
    // fits it to them.
    container->sizeToSubViews(0, 0);
    return container;
}

// Reacts to the folder button alone, told by the identity of its value. A chosen folder becomes
// the search folder. Leaving the selector without a result sets the search back to every volume,
// and nothing is stored if that was already so.
void UFileNameFilter::onChanged(CmObject* changedObject, int32_t)
{
    if (!changedObject || changedObject != folderValue_.get())
        return;
    IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(
        new UFileSelector(UFileSelector::kSelectFolder, ConstString(UTranslator::translateText(u"Set Search Folder")), baseFolder_.get()));
    if (selector->run() > 0 && selector->getResult(0)) {
        setBaseFolder(selector->getResult(0));
        return;
    }
    if (baseFolder_)
        setBaseFolder(nullptr);
}

// ---- UFileTypeFilter

UFileTypeFilter::UFileTypeFilter(const CmContainer& types)
{
    // Null entries are left out and the order of the rest is kept.
    for (int32_t i = 0; i < types.count(); ++i)
        if (CmObject* type = types.at(i))
            types_.append(type);
}

UFileTypeFilter::UFileTypeFilter(FFileType* type)
{
    if (type)
        types_.append(type);
}

UFileTypeFilter::UFileTypeFilter(const UFileTypeFilter& other) : UObjectFilter(other), types_(other.types_) {}

// One equal type is enough, and a filter without types passes nothing. The comparison is the
// candidate's own isEqual, so it decides what counts as equal.
bool UFileTypeFilter::matches(CmObject* object)
{
    if (!object || !object->isTypeOf("FNPath", true))
        return false;
    const FFileType& type = static_cast<FNPath*>(object)->getFileType();
    for (int32_t i = 0; i < types_.count(); ++i)
        if (CmObject* candidate = types_.at(i); candidate && candidate->isEqual(&type))
            return true;
    return false;
}

String UFileTypeFilter::getTitle() const
{
    return String(ConstString(UTranslator::translateText(u"Find File")));
}

// ---- UFileFinderDef

bool UFileFinderDef::getColumnText(CmObject* result, int32_t column, String& text)
{
    // Static, so that drawCell and the finder's getItemText share one source of text. The column
    // numbers follow the order in which createColumns adds the columns.
    if (!result || !result->isTypeOf("FNPath", true))
        return false;
    auto* path = static_cast<FNPath*>(result);
    switch (column) {
    case 0: FNFileSystem::getDisplayName(path->getName(), text); return true;
    case 1: {
        // Works on a copy, because clearing the name on the result itself would damage the entry
        // in the list.
        FNPath folder(*path);
        folder.setName(ConstString(u""));
        FNFileSystem::getDisplayText(folder, text);
        return true;
    }
    case 2:
        FormattedValueTexts::formatSize(text, double(FNFileSystem::instance().getFileSize(path)));
        return true;
    default: return false;
    }
}

bool UFileFinderDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UFinder* finder = getFinder();
    if (!finder)
        return false;
    String text;
    {
        // The lock covers the lookup and the reading of the path, since clearResults frees the
        // copies under the same lock. The text is a separate string by then, so the drawing itself
        // needs no lock and does not hold up a running search.
        FScopedLock lock(finder->lockResults());
        if (!getColumnText(resultAt(row), column, text))
            return false;
    }
    URect place(rect);
    // Keeps the text 3 units off both edges: a cell from 0 to 100 draws between 3 and 97.
    place.left += 3;
    place.right -= 3;
    // Sizes are set to the right so that their digits line up; names and folders start at the
    // left.
    port.drawString(text.text16(), place, column == 2 ? UDrawDevice::kAlignRight : UDrawDevice::kAlignLeft, 0);
    return true;
}

// ---- UFileFinder

UFileFinder::UFileFinder(UObjectFilter* filter)
{
    // The list takes over the reference that clone returns, so addResult releases a copy itself
    // only when the append fails.
    copies_.setOwnership(CmContainer::kTakesOver);
    addFilter(filter);
}

UFileFinder::UFileFinder(const ConstString& name) : UFileFinder(new UFileNameFilter(name)) {}

// The list of copies starts empty; the paths held by the other finder remain its own.
UFileFinder::UFileFinder(const UFileFinder& other) : UFinder(other)
{
    copies_.setOwnership(CmContainer::kTakesOver);
}

UFileFinder::~UFileFinder()
{
    // The results go first because they point at the copies freed below. The base destructor runs
    // only after the members are gone, which would be too late.
    removeResults();
    FScopedLock lock(lockResults());
    copies_.removeAll();
}

// Sets up the walk that nextCandidate steps through. A name filter with a folder gives a single
// root and leaves the volumes unread. In all other cases the mounted volumes are listed anew for
// each search, so one mounted since the last search is included.
void UFileFinder::beginSearch(UObjectFilter* filter)
{
    const bool byName = filter && filter->isTypeOf("UFileNameFilter", true);
    if (FNPath* base = byName ? static_cast<UFileNameFilter*>(filter)->getBaseFolder() : nullptr) {
        tree_ = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({base}));
        return;
    }
    // Every volume for a name, the fixed ones only for anything else: the walks stay out of the
    // mounts of other volumes below their roots.
    std::vector<std::string> rootTexts;
    std::vector<std::string> excluded;
    selectVolumeRoots(readMountedVolumes(), byName ? kVolumeAllTypes : kVolumeFixed, rootTexts, excluded);
    // Holds the references while rootPaths passes plain pointers to the iterator's constructor.
    std::vector<IPtr<FNPath>> roots;
    std::vector<FNPath*> rootPaths;
    for (const std::string& text : rootTexts) {
        String native;
        native.assignUtf8(text.c_str());
        roots.push_back(IPtr<FNPath>::adopt(new FNPath(native, kFolder)));
        rootPaths.push_back(roots.back().get());
    }
    tree_ = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator(rootPaths, excluded));
}

// Drops the walk; nextCandidate returns null from here until the next beginSearch.
void UFileFinder::endSearch()
{
    tree_.reset();
}

CmObject* UFileFinder::nextCandidate()
{
    if (!tree_)
        return nullptr;
    FPath* entry = tree_->next();
    // Only folders update the location line, which spares a display text for each file passed.
    if (entry && entry->isFolder()) {
        String shown;
        FNFileSystem::getDisplayText(*entry, shown);
        setSearchLocation(shown);
    }
    return entry;
}

// The order matters: the copy is put into copies_ first and only then given to the base class, so
// that a listed result has an owner. If the base refuses it, the copy stays in copies_ until the
// results are cleared.
bool UFileFinder::addResult(CmObject* object)
{
    if (!object)
        return false;
    CmObject* copy = object->clone();
    if (!copy)
        return false;
    {
        FScopedLock lock(lockResults());
        if (!copies_.append(copy)) {
            // The list did not take the reference, so it is given back here.
            copy->release();
            return false;
        }
    }
    return UFinder::addResult(copy);
}

void UFileFinder::clearResults()
{
    // The base forgets its results before the copies are freed; the other way round, the list
    // would for a moment point at deleted paths.
    UFinder::clearResults();
    FScopedLock lock(lockResults());
    copies_.removeAll();
}

UMatrixDef* UFileFinder::createListDef()
{
    return new UFileFinderDef(this);
}

UColumnList* UFileFinder::createColumns()
{
    // The order fixes the column numbers used by getColumnText and the right alignment of column 2
    // in drawCell. A column added or moved here needs the same change there.
    auto* columns = new UColumnList();
    columns->addColumn(150, ConstString(UTranslator::translateText(u"Name")));
    columns->addColumn(300, ConstString(UTranslator::translateText(u"Path")));
    columns->addColumn(100, ConstString(UTranslator::translateText(u"Size")));
    return columns;
}

bool UFileFinder::getItemText(CmObject* result, String& text)
{
    return UFileFinderDef::getColumnText(result, 0, text);
}

} // namespace vorn

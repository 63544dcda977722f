// The framework's open, save and folder dialog: its list, name field, type menu and buttons, the
// reports to the selector while it is open, and its stored position.
#include "gui/dialogs/ufiledialog.h"

#include "base/textconvert.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/fileselection.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace vorn {

namespace {

// Runs one window for opening, saving and choosing folders; the selector's mode decides which
// controls exist. The constructor builds them and settles a start folder, and setFolder refills
// entries_ through refresh. The selection, caret, anchor and first row are indexes into entries_,
// so a refill resets them. The list and the type menu read their rows from the dialog. Clicks and
// keys change the selection, selectionChanged copies it to the name field and reports it to the
// selector's listener, and accept fills chosen_ from a folder, the selected files or the typed
// text before finish ends the run.
const UTranslatedString kFilesOfTypeText("Files of type:");
const UTranslatedString kFileNameText("File name:");
const UTranslatedString kLookInText("Look in:");
const UTranslatedString kOpenText("Open");
const UTranslatedString kSaveText("Save");
const UTranslatedString kAllTypesText("All Types: (");
const UTranslatedString kAnyTypeText("Any Type (*.*)");
const UTranslatedString kNewFolderText("New Folder");
const UTranslatedString kOkText("OK");
const UTranslatedString kCancelText("Cancel");

constexpr const char* kPositionSection = "UFileSelector";
constexpr const char* kLocationKey = "Location";
// Bounds the pattern of the "All Types" entry. Types past the limit still get entries of their
// own.
constexpr int32_t kMaxDistinctExtensions = 100;
// Counts on the function keys having consecutive codes.
constexpr uint8_t kF4 = UKeyType::kF1 + 3;

// Identifies a path when reportSelection compares reports; text meant for the user goes through
// displayText.
String fullText(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text;
}

String displayText(const FPath& path)
{
    String text;
    FNFileSystem::getDisplayText(path, text);
    return text;
}

// A listed name as the user reads it, in the list and in the name field, which reads it back.
String displayName(const ConstString& name)
{
    String text;
    FNFileSystem::getDisplayName(name, text);
    return text;
}

// Tells the user that a typed name leads nowhere: the path, and the file system's text for a
// file or folder that is not there below it. The dialog stays open for another name.
void reportMissing(const FNPath& path)
{
    alertFileFailure(displayText(path), ENOENT);
}

bool endsWithIgnoringCase(const String& text, const String& tail)
{
    const int32_t n = text.length();
    const int32_t m = tail.length();
    // The length test comes first, so the start offset n - m cannot be negative.
    return m <= n && text.compareAt(n - m, tail, m, true) == 0;
}

// The names of the text: the quoted names of a list ("a" "b"), else the whole text.
std::vector<String> splitNames(const String& text)
{
    std::vector<String> names;
    // Text without quotes comes back whole even when empty, so callers must expect one empty name.
    if (text.findNextChar16(0, u'"') < 0) {
        names.push_back(text);
        return names;
    }
    int32_t i = 0;
    while (true) {
        const int32_t open = text.findNextChar16(i, u'"');
        if (open < 0)
            break;
        // A missing closing quote takes the rest of the text: "a" "b without its last quote still
        // gives a and b. Text between the quoted names is dropped, and empty quotes add nothing,
        // so the answer can be an empty list.
        const int32_t end = text.findNextChar16(open + 1, u'"');
        String name;
        text.extract(name, open + 1, end < 0 ? -1 : end - open - 1);
        if (!name.isEmpty())
            names.push_back(name);
        if (end < 0)
            break;
        i = end + 1;
    }
    return names;
}

bool hasWildcard(const String& text)
{
    return text.findNextChar16(0, u'*') >= 0 || text.findNextChar16(0, u'?') >= 0;
}

// The process's current folder, or the root when it cannot be read.
FNPath currentFolder()
{
    char buffer[4096];
    String text;
    // getcwd answers null when the folder cannot be read or its path does not fit the buffer; the
    // root stands in then.
    FNFileSystem::nativeToText(::getcwd(buffer, sizeof buffer) ? buffer : "/", text);
    return FNPath(text, kFolder);
}

} // namespace

// The list of the dialog's folder; its rows are the dialog's entries. GUI thread only.
class UFileListView : public UView
{
public:
    VORN_DECLARE_TYPE(UFileListView, UView)

    UFileListView(const URect& frame, UFileDialog& dialog) : UView(frame, ConstString("files")), dialog_(dialog) {}

    // The entry under the point (client coordinates), or -1.
    int32_t rowAt(const UPoint& point) const
    {
        if (point.y < 2 || point.x < 0 || point.x >= getWidth())
            return -1;
        const int32_t row = dialog_.getFirstRow() + (point.y - 2) / UFileDialog::kRowHeight;
        // The line is checked as well as the index, since space below the last drawn line could
        // otherwise pick a row that is scrolled out of sight.
        return row < dialog_.countEntries() && (point.y - 2) / UFileDialog::kRowHeight < UFileDialog::kVisibleRows
                   ? row
                   : -1;
    }

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        drawDialogBox(port, URect(0, 0, getWidth(), getHeight()), dialogcolours::kField);
        const std::vector<int32_t>& selection = dialog_.getSelection();
        for (int32_t line = 0; line < UFileDialog::kVisibleRows; ++line) {
            const int32_t index = dialog_.getFirstRow() + line;
            if (index >= dialog_.countEntries())
                break;
            const UFileDialog::Entry& entry = dialog_.getEntry(index);
            const int32_t top = 2 + line * UFileDialog::kRowHeight;
            const URect row(2, top, getWidth() - 2, top + UFileDialog::kRowHeight);
            // The binary search needs selection_ in ascending order, which clickEntry and
            // moveCaret maintain.
            const bool selected = std::binary_search(selection.begin(), selection.end(), index);
            if (selected) {
                port.setBrush(UBrush(UColor(dialogcolours::kSelection)));
                port.fillRect(row);
            }
            const URect icon(row.left + 3, top + 4, row.left + 15, top + UFileDialog::kRowHeight - 4);
            drawDialogBox(port, icon, entry.folder ? dialogcolours::kFolderIcon : dialogcolours::kField);
            drawDialogText(port, displayName(entry.name).text16(), URect(row.left + 18, top, row.right, row.bottom),
                           selected ? dialogcolours::kSelectionText : dialogcolours::kText);
        }
        return true;
    }

    bool mouseDown(const UPoint& point) override
    {
        const int32_t row = rowAt(point);
        if (row < 0)
            return true;
        UEventLoop& loop = UEventLoop::instance();
        const uint32_t now = loop.getTicks();
        // The unsigned difference survives a wrap of the tick counter: now 5 after 4294967290
        // counts as 11 ticks.
        const bool doubleClick = row == lastRow_ && now - lastTime_ <= loop.getDoubleClickTime();
        // Forgetting the row after a double click makes a third quick click start afresh. It also
        // matters after a folder was opened, when the same row number shows another entry.
        lastRow_ = doubleClick ? -1 : row;
        lastTime_ = now;
        // The click can finish and close the dialog, so a reference holds it until clickEntry has
        // returned.
        IPtr<UFileDialog> keep(&dialog_);
        dialog_.clickEntry(row, dialog_.getMouseModifiers(), doubleClick);
        return true;
    }

    int64_t notify(FMessage* message) override
    {
        // The list scrolls only up and down: the sideways wheel's turns are left to others.
        if (message && message->isId("Wheel") && message->getInt("Axis") != 2) {
            // Three rows per message; just the sign of the distance counts, not its size.
            dialog_.scrollRows(message->getFloat("Distance") > 0 ? -3 : 3);
            return 1;
        }
        return UView::notify(message);
    }

protected:
    ~UFileListView() override = default;

private:
    UFileDialog& dialog_;
    int32_t lastRow_ = -1;
    uint32_t lastTime_ = 0;
};

// The type menu: shows the chosen entry; a click steps to the next one (with Shift the
// previous), wrapping around. GUI thread only.
class UFileTypeChoice : public UView
{
public:
    VORN_DECLARE_TYPE(UFileTypeChoice, UView)

    UFileTypeChoice(const URect& frame, UFileDialog& dialog) : UView(frame, ConstString("types")), dialog_(dialog) {}

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        drawDialogBox(port, URect(0, 0, getWidth(), getHeight()), dialogcolours::kField);
        const int32_t index = dialog_.getFilterIndex();
        if (index >= 0 && index < dialog_.countFilters())
            drawDialogText(port, dialog_.getFilter(index).label.text16(), URect(0, 0, getWidth() - 20, getHeight()));
        drawDialogBox(port, URect(getWidth() - 18, 2, getWidth() - 2, getHeight() - 2), dialogcolours::kButton);
        port.setPen(UPen(UColor(dialogcolours::kText)));
        port.drawString(u"v", URect(getWidth() - 18, 2, getWidth() - 2, getHeight() - 2), 0, 0);
        return true;
    }

    bool mouseDown(const UPoint& point) override
    {
        if (!hitTest(point))
            return false;
        const int32_t count = dialog_.countFilters();
        if (count > 0) {
            // Adding count - 1 before the modulo steps back by one without going negative: with 4
            // entries, index 0 goes to 3.
            const int32_t step = (dialog_.getMouseModifiers() & UModifier::kShift) ? count - 1 : 1;
            dialog_.setFilterIndex((dialog_.getFilterIndex() + step) % count);
        }
        return true;
    }

protected:
    ~UFileTypeChoice() override = default;

private:
    UFileDialog& dialog_;
};

// Entries follow the selector's types index for index, and a null type still adds a blank entry,
// because setFilterIndex hands the same index to getFileType. "All Types" and "Any Type" come
// after them. An extension jpg with the second name jpeg gives the label ending "(.jpg,.jpeg)" and
// the pattern "*.jpg;*.jpeg".
void buildFileFilters(const UFileSelector& selector, std::vector<FileFilterEntry>& entries)
{
    entries.clear();
    std::vector<String> distinct;
    // Keeps the first occurrence of an extension, in the order of the types, so the combined
    // pattern has no repeats.
    auto collect = [&distinct](const String& extension) {
        if (int32_t(distinct.size()) >= kMaxDistinctExtensions)
            return;
        for (const String& known : distinct)
            if (known.compare(extension) == 0)
                return;
        distinct.push_back(extension);
    };
    for (int32_t i = 0; i < selector.countFileTypes(); ++i) {
        FileFilterEntry entry;
        const FFileType* type = selector.getFileType(i);
        if (type) {
            const String& extension = type->getExtension();
            const String& second = type->getUnixType();
            // A second extension equal to the first would put the same pattern in twice.
            const bool hasSecond = !second.isEmpty() && second.compare(extension) != 0;
            entry.label.assign(type->getName());
            entry.label.append16(u" (.");
            entry.label.append(extension);
            entry.pattern.assign16(u"*.");
            entry.pattern.append(extension);
            if (hasSecond) {
                entry.label.append16(u",.");
                entry.label.append(second);
                entry.pattern.append16(u";*.");
                entry.pattern.append(second);
            }
            entry.label.append16(u")");
            collect(extension);
            if (hasSecond)
                collect(second);
        }
        entries.push_back(entry);
    }
    // With a single distinct extension the combined entry would only repeat that type's pattern.
    if (distinct.size() >= 2) {
        FileFilterEntry all;
        for (const String& extension : distinct) {
            if (!all.pattern.isEmpty())
                all.pattern.append16(u";");
            all.pattern.append16(u"*.");
            all.pattern.append(extension);
        }
        // The translated text already holds the opening parenthesis; the closing one is added
        // below.
        all.label.assign16(kAllTypesText.text());
        all.label.append(all.pattern);
        all.label.append16(u")");
        entries.push_back(all);
    }
    FileFilterEntry any;
    any.label.assign16(kAnyTypeText.text());
    any.pattern.assign16(u"*.*");
    entries.push_back(any);
}

int32_t initialFileFilter(int32_t selectedType, int32_t typeCount, int32_t entryCount)
{
    // Without a valid selected type the index falls on the first entry after the types: with 3
    // types and 5 entries, -1 gives 3, which is "All Types". With no types and just "Any Type" it
    // gives 0.
    const int32_t index = selectedType >= 0 && selectedType < typeCount ? selectedType : typeCount;
    return std::max(0, std::min(index, entryCount - 1));
}

// Passes when one part of the semicolon-separated pattern fits. A part is a star and a literal
// ending, compared ignoring case, so "*.txt" takes "notes.TXT". A part without a leading star fits
// nothing, and so does an empty pattern.
bool matchesFileFilter(const ConstString& name, const ConstString& pattern)
{
    const String text(name);
    const String patterns(pattern);
    int32_t start = 0;
    while (start <= patterns.length()) {
        int32_t end = patterns.findNextChar16(start, u';');
        if (end < 0)
            end = patterns.length();
        String one;
        patterns.extract(one, start, end - start);
        one.trim();
        // Handled apart from the ending test, which would compare against ".*" literally; this way
        // names without a dot pass too.
        if (one.compare(ConstString(u"*.*")) == 0 || one.compare(ConstString(u"*")) == 0)
            return true;
        if (one.length() > 1 && one.getChar16(0) == u'*') {
            String tail;
            one.extract(tail, 1);
            if (endsWithIgnoringCase(text, tail))
                return true;
        }
        start = end + 1;
    }
    return false;
}

// Stores the corner and not the size, which build derives from the mode and the accessory view.
// The open, save and folder modes share this one place.
void saveFileDialogPosition(UWindow* dialog)
{
    if (!dialog)
        return;
    FDefaults* section = FDefaultPool::instance().getSection(kPositionSection, 0, true);
    if (!section)
        return;
    const URect& frame = dialog->getFrameRect();
    section->setObject(kLocationKey, new UPoint(frame.left, frame.top));
}

bool restoreFileDialogPosition(UWindow* dialog)
{
    if (!dialog)
        return false;
    FDefaults* section = FDefaultPool::instance().getSection(kPositionSection, 0, false);
    // The cast itself checks nothing: the stored object must be a UPoint, as
    // saveFileDialogPosition writes it.
    const auto* location = section ? static_cast<UPoint*>(section->getObject(kLocationKey, "UPoint")) : nullptr;
    // A corner that can no longer be reached, say on a monitor since removed, is refused, and the
    // dialog stays where build centred it.
    if (!location || !isReachableDialogCorner(*location))
        return false;
    dialog->setPosition(*location);
    return true;
}

// The height of 100 is provisional; build sets the real one once the controls are known. Filters
// must be ready before setFolder, because its refresh lists files by the current filter.
UFileDialog::UFileDialog(UFileSelector& selector)
    : UCommonDialogWindow(URect(0, 0, kWidth, 100), kFramed | kCaption | kSystemCaption, selector.getTitle()),
      selector_(&selector), mode_(selector.getMode()), folder_(kFolder)
{
    baseTitle_.assign(selector.getTitle());
    if (baseTitle_.isEmpty())
        baseTitle_.assign16(isFolderMode() ? kOkText.text() : mode_ == UFileSelector::kSaveFile ? kSaveText.text()
                                                                                             : kOpenText.text());
    setTitle(baseTitle_);
    setBackgroundBrush(UBrush(UColor(dialogcolours::kFace)));
    buildFileFilters(selector, filters_);
    filter_ = initialFileFilter(selector.getSelectedType(), selector.countFileTypes(), countFilters());
    build();

    FNPath* start = selector.getStartPath();
    FNFileSystem& files = FNFileSystem::instance();
    FNPath folder(kFolder);
    String startName;
    if (start && !start->getName().isEmpty()) {
        // A start path may name a folder or a file. If "/music/take.wav" is no existing folder,
        // the dialog opens "/music" and puts "take.wav" in the name field. The file need not
        // exist, which suits saving.
        FNPath probe(*start);
        if (files.folderExists(&probe)) {
            folder.assign(probe);
        } else {
            folder.assign(*start);
            startName = displayName(start->getName());
            folder.ascend();
        }
    } else if (start && start->isFolder()) {
        folder.assign(*start);
    } else {
        folder.assign(currentFolder());
    }
    folder.setKind(kFolder);
    // A start folder that is gone opens at its nearest existing parent.
    FNPath probe(folder);
    while (!files.folderExists(&probe) && probe.ascend()) {
    }
    if (!files.folderExists(&probe))
        probe.assign(currentFolder());
    // The window is not open yet, so the listener hears nothing of this folder until openDialog
    // reports it.
    setFolder(probe);
    if (nameField_ && !startName.isEmpty() && !isFolderMode())
        nameField_->setText(startName);
}

UFileDialog::~UFileDialog() = default;

bool UFileDialog::isFolderMode() const { return mode_ == UFileSelector::kSelectFolder; }

bool UFileDialog::isMultiple() const { return mode_ == UFileSelector::kOpenFiles; }

// In folder mode nameField_, typeChoice_ and accessory_ stay null, which is why other methods test
// them. baseHeight_ is the height without the accessory view.
void UFileDialog::build()
{
    const int32_t w = kWidth;
    list_ = new UFileListView(URect(kMargin, kListTop, w - kMargin, kListBottom), *this);
    addView(list_);
    const int32_t buttonLeft = w - kMargin - kButtonWidth;
    if (isFolderMode()) {
        const int32_t top = kFirstLineTop;
        if ((selector_->getFlags() & UFileSelector::kNoNewFolder) == 0) {
            newFolder_ = new UDialogButton(URect(kMargin, top, kMargin + kButtonWidth + 20, top + kLineHeight),
                                           ConstString(kNewFolderText.text()), [this] { createNewFolder(); });
            addView(newFolder_);
        }
        ok_ = new UDialogButton(URect(buttonLeft - kButtonWidth - kMargin, top, buttonLeft - kMargin, top + kLineHeight),
                                ConstString(kOkText.text()), [this] { accept(); });
        cancel_ = new UDialogButton(URect(buttonLeft, top, w - kMargin, top + kLineHeight),
                                    ConstString(kCancelText.text()), [this] { cancelDialog(); });
        baseHeight_ = top + kLineHeight + kMargin;
    } else {
        nameField_ = new UDialogTextField(
            URect(kFieldLeft, kFirstLineTop, buttonLeft - kMargin, kFirstLineTop + kLineHeight));
        // Keys from the field come here first, so Return, Escape and the arrows work the dialog
        // while the user is typing.
        nameField_->keyHandler = [this](const UKeyCode& key) { return handleKey(key); };
        nameField_->changeHandler = [this] {
            // Editing the name withdraws an earlier click on a folder, so accept goes by the text
            // instead of opening that folder.
            folderSelectedLast_ = false;
            updateOkTitle();
        };
        addView(nameField_);
        typeChoice_ = new UFileTypeChoice(
            URect(kFieldLeft, kSecondLineTop, buttonLeft - kMargin, kSecondLineTop + kLineHeight), *this);
        addView(typeChoice_);
        ok_ = new UDialogButton(URect(buttonLeft, kFirstLineTop, w - kMargin, kFirstLineTop + kLineHeight),
                                ConstString(mode_ == UFileSelector::kSaveFile ? kSaveText.text() : kOpenText.text()),
                                [this] { accept(); });
        cancel_ = new UDialogButton(URect(buttonLeft, kSecondLineTop, w - kMargin, kSecondLineTop + kLineHeight),
                                    ConstString(kCancelText.text()), [this] { cancelDialog(); });
        baseHeight_ = kSecondLineTop + kLineHeight + kMargin;
    }
    ok_->setDefault(true);
    addView(ok_);
    addView(cancel_);
    int32_t height = baseHeight_;
    if (UView* view = isFolderMode() ? nullptr : selector_->getAccessoryView()) {
        accessory_ = view;
        // Matches placeAccessory: with a base height of 300 and a view 40 high, the window is 343
        // high and the view covers 301 to 341, leaving two pixels below.
        height = baseHeight_ - 1 + view->getHeight() + 4;
    }
    setRects(URect(0, 0, w, height), URect(0, 0, w, height));
    placeAccessory();

    // Centred on the primary monitor's work area until a stored position moves it.
    const std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    if (!monitors.empty()) {
        // The first monitor stands in when none is marked primary. With no monitors listed, the
        // window keeps its place at 0, 0.
        Rect work = monitors.front().workArea;
        for (const OsMonitor& monitor : monitors)
            if (monitor.primary)
                work = monitor.workArea;
        const int32_t left = work.left + (work.right - work.left - w) / 2;
        const int32_t top = work.top + (work.bottom - work.top - height) / 2;
        setRects(URect(left, top, left + w, top + height), URect(0, 0, w, height));
    }
}

void UFileDialog::placeAccessory()
{
    if (!accessory_)
        return;
    const int32_t top = baseHeight_ - 1 + 2;
    accessory_->setFrame(URect(kFieldLeft, top, ok_->getFrameRect().right, top + accessory_->getHeight()), false);
    // This reference is paired with the release in beforeClose, so the selector's view outlives
    // its stay in the dialog. It needs ok_ to exist, whose right edge it lines up with.
    accessory_->addRef();
    addView(accessory_);
}

// Opening comes first, as setting the place, the focus and the first report concern an open
// window. Clearing lastReported_ lets the first selection be reported, and folderChanged announces
// the start folder that the constructor kept quiet about.
bool UFileDialog::openDialog()
{
    if (!open())
        return false;
    restoreFileDialogPosition(this);
    if (nameField_) {
        nameField_->beginEdit();
        focusNameField();
    }
    lastReported_ = String();
    folderChanged();
    return true;
}

void UFileDialog::dialogFinished(bool ok)
{
    // A cancelled dialog must not hand out paths. On OK, chosen_ was already filled before finish
    // was called.
    if (!ok)
        chosen_.clear();
}

void UFileDialog::beforeClose()
{
    // Runs while the window is still open, so its frame is the place the user left it at. The
    // accessory view is taken out before the window closes, and its reference is given back only
    // if it was really removed.
    saveFileDialogPosition(this);
    if (accessory_ && removeView(accessory_))
        accessory_->release();
}

void UFileDialog::focusNameField()
{
    if (nameField_)
        nameField_->focus();
}

// The index must be valid; it is not checked here. The ".." row climbs to the parent instead of
// being appended, so no path carries ".." as a name.
void UFileDialog::entryPath(int32_t index, FNPath& out) const
{
    out.assign(folder_);
    const Entry& entry = entries_[size_t(index)];
    if (entry.up) {
        out.ascend();
        return;
    }
    out.descend(entry.name, entry.folder ? kFolder : kFile);
}

// Works on a copy with the kind forced to folder. When that folder does not exist, the answer is
// false and the current folder, rows and selection stay as they were.
bool UFileDialog::setFolder(const FNPath& folder)
{
    FNPath probe(folder);
    probe.setKind(kFolder);
    if (!FNFileSystem::instance().folderExists(&probe))
        return false;
    folder_.assign(probe);
    folder_.setKind(kFolder);
    refresh();
    if (isOpen())
        folderChanged();
    return true;
}

void UFileDialog::refresh()
{
    entries_.clear();
    // The old indexes would point at unrelated rows of the new list, or past its end.
    selection_.clear();
    caret_ = anchor_ = -1;
    first_ = 0;
    folderSelectedLast_ = false;
    FNPath parent(folder_);
    // ascend fails at the root, which therefore gets no ".." row.
    if (parent.ascend()) {
        Entry up;
        up.name.assign16(u"..");
        up.folder = true;
        up.up = true;
        entries_.push_back(up);
    }
    std::vector<Entry> folders;
    std::vector<Entry> files;
    FNFileSystem& system = FNFileSystem::instance();
    // An index outside the filters lists files of any name.
    const String pattern = filter_ >= 0 && filter_ < countFilters() ? filters_[size_t(filter_)].pattern : String(u"*.*");
    IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(&folder_, 0, true));
    while (FPath* item = it->next()) {
        if (!item->isVisible() || system.isHidden(item))
            continue;
        Entry entry;
        entry.name.assign(item->getName());
        entry.folder = item->isFolder();
        // Folders are listed whatever the filter says, so the user can still walk through them;
        // folder mode lists no files.
        if (entry.folder)
            folders.push_back(entry);
        else if (!isFolderMode() && matchesFileFilter(entry.name, pattern))
            files.push_back(entry);
    }
    // Ignoring case and with numbers by their value ("Take 2" before "Take 10"), as the system's
    // file dialogs list names; names equal so by their characters, so that the folder's listing
    // order does not decide between them.
    auto byName = [](const Entry& a, const Entry& b) {
        const int32_t order = compareNaturalIgnoringCase(a.name, b.name);
        return (order != 0 ? order : a.name.compare(b.name)) < 0;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The order is "..", then folders, then files, each group sorted by itself.
    entries_.insert(entries_.end(), folders.begin(), folders.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
    // No row is selected any more, so a save dialog whose button said "Open" goes back to "Save".
    updateOkTitle();
    invalidate();
}

int32_t UFileDialog::findEntry(const ConstString& name) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name.compare(name) == 0)
            return int32_t(i);
    return -1;
}

// Also moves the anchor, from which a later Shift range starts. The row may be a folder or "..",
// which is why the code that gathers files skips folders in selection_.
void UFileDialog::selectOnly(int32_t index)
{
    selection_.assign(1, index);
    caret_ = anchor_ = index;
}

void UFileDialog::clickEntry(int32_t index, uint32_t modifiers, bool doubleClick)
{
    if (index < 0 || index >= countEntries() || isFinished())
        return;
    if (doubleClick) {
        // Selecting first puts the file's name into the field, where accept, called through
        // activate, expects it.
        selectOnly(index);
        selectionChanged();
        activate(index);
        return;
    }
    const Entry& entry = entries_[size_t(index)];
    if (isMultiple() && !entry.folder && (modifiers & UModifier::kCtrl)) {
        // Inserting at the lower bound keeps the order that drawing relies on: Ctrl on 4 turns {2,
        // 5} into {2, 4, 5}, and a second time back into {2, 5}. With Ctrl or Shift, a folder
        // still falls to the last branch and is selected alone.
        auto at = std::lower_bound(selection_.begin(), selection_.end(), index);
        if (at != selection_.end() && *at == index)
            selection_.erase(at);
        else
            selection_.insert(at, index);
        caret_ = anchor_ = index;
    } else if (isMultiple() && !entry.folder && (modifiers & UModifier::kShift) && anchor_ >= 0) {
        // The anchor stays put, so another Shift click spans from the same row again instead of
        // from the last one. Folders inside the range are left out.
        selection_.clear();
        for (int32_t i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
            if (!entries_[size_t(i)].folder)
                selection_.push_back(i);
        caret_ = index;
    } else {
        selectOnly(index);
    }
    selectionChanged();
    focusNameField();
}

void UFileDialog::moveCaret(int32_t delta, bool extend)
{
    if (entries_.empty())
        return;
    // Without a caret, Down starts before the first row and Up after the last: with 10 entries
    // they land on 0 and 9. Page steps are clamped to the ends in the same way.
    const int32_t from = caret_ < 0 ? (delta > 0 ? -1 : countEntries()) : caret_;
    const int32_t to = std::max(0, std::min(countEntries() - 1, from + delta));
    if (extend && isMultiple() && anchor_ >= 0) {
        selection_.clear();
        for (int32_t i = std::min(anchor_, to); i <= std::max(anchor_, to); ++i)
            if (!entries_[size_t(i)].folder)
                selection_.push_back(i);
        caret_ = to;
    } else {
        selectOnly(to);
    }
    if (caret_ < first_)
        first_ = caret_;
    else if (caret_ >= first_ + kVisibleRows)
        first_ = caret_ - kVisibleRows + 1;
    selectionChanged();
}

// Moves the view without the caret or the selection. With fewer rows than fit, last is 0 and the
// list stays put.
void UFileDialog::scrollRows(int32_t delta)
{
    const int32_t last = std::max(0, countEntries() - kVisibleRows);
    first_ = std::max(0, std::min(last, first_ + delta));
    if (list_)
        list_->invalidate();
}

// One file gives its bare name; several give quoted names with blanks between, the form splitNames
// takes apart again. Folders are skipped, and the answer is false when no file is selected.
bool UFileDialog::selectedFilesText(String& text) const
{
    std::vector<const String*> names;
    for (int32_t index : selection_)
        if (!entries_[size_t(index)].folder)
            names.push_back(&entries_[size_t(index)].name);
    text = String();
    if (names.size() == 1) {
        text = displayName(*names.front());
    } else {
        for (const String* name : names) {
            if (!text.isEmpty())
                text.append16(u" ");
            text.append16(u"\"");
            text.append(displayName(*name));
            text.append16(u"\"");
        }
    }
    return !names.empty();
}

// True means the text was dealt with, not that the dialog ended: a missing file is reported and
// still answers true, so accept does not go on to treat the same text as typed. Once the user has
// edited the field, the texts differ and the answer is false.
bool UFileDialog::chooseSelected(const String& text)
{
    String selected;
    if (!selectedFilesText(selected) || text.length() != selected.length() || text.compare(selected) != 0)
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    std::vector<IPtr<FNPath>> chosen;
    for (int32_t index : selection_) {
        if (entries_[size_t(index)].folder)
            continue;
        IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(kFile));
        entryPath(index, *path);
        // Saving may name a file that is not there any more; opening may not.
        if (mode_ != UFileSelector::kSaveFile && !files.exists(path)) {
            reportMissing(*path);
            return true;
        }
        chosen.push_back(path);
        if (!isMultiple())
            break;
    }
    // Replaced only after the whole selection passed, so a missing file leaves no partial result.
    chosen_ = std::move(chosen);
    finish(true);
    return true;
}

// Follows each change of selection_ or caret_. The name field must be updated before
// reportSelection, which reads the file to report from it.
void UFileDialog::selectionChanged()
{
    const bool caretIsFolder = caret_ >= 0 && entries_[size_t(caret_)].folder;
    if (caret_ >= 0 && caret_ < first_)
        first_ = caret_;
    else if (caret_ >= first_ + kVisibleRows)
        first_ = caret_ - kVisibleRows + 1;
    // Selecting a folder keeps the name in the field, so a name typed for saving survives walking
    // through folders. Deselecting the last file leaves the text as well.
    if (nameField_ && !caretIsFolder) {
        String text;
        if (selectedFilesText(text))
            nameField_->setText(text);
    }
    // Set after setText, so it holds even if that call runs the field's change handler, which
    // clears it.
    folderSelectedLast_ = caretIsFolder;
    updateOkTitle();
    if (list_)
        list_->invalidate();
    reportSelection();
}

void UFileDialog::updateOkTitle()
{
    if (!ok_ || mode_ != UFileSelector::kSaveFile)
        return;
    // The button follows what accept does: with a folder selected it opens the folder instead of
    // saving.
    const bool folderChosen = folderSelectedLast_ && caret_ >= 0 && entries_[size_t(caret_)].folder;
    ok_->setTitle(ConstString(folderChosen ? kOpenText.text() : kSaveText.text()));
}

void UFileDialog::folderChanged()
{
    String title(baseTitle_);
    title.append16(u" - [");
    title.append(displayText(folder_));
    title.append16(u"]");
    // A cut inside a character (a surrogate pair, a letter and its marks) leaves it out whole.
    if (title.length() > kMaxTitleLength) {
        const char16_t* units = title.text16();
        title.remove(int32_t(characterBound16(units, size_t(title.length()), size_t(kMaxTitleLength))));
    }
    setTitle(title);
    invalidate();
    if (isFolderMode())
        return;
    // A copy, because reportPath changes the kind and flags of the path it is given.
    FNPath reported(folder_);
    reportPath(reported, true);
}

// Of several selected files just the first name in the field is reported. A path equal to the last
// one is dropped, so selecting the same row again does not notify twice.
void UFileDialog::reportSelection()
{
    if (isFolderMode() || !isOpen())
        return;
    IPtr<FNPath> path;
    bool folder = false;
    if (caret_ >= 0 && entries_[size_t(caret_)].folder) {
        path = IPtr<FNPath>::adopt(new FNPath(kFolder));
        entryPath(caret_, *path);
        folder = true;
    } else {
        String text;
        getNameText(text);
        const std::vector<String> names = splitNames(text);
        if (names.empty() || names.front().isEmpty())
            return;
        path = resolveName(names.front());
    }
    if (!path)
        return;
    const String full = fullText(*path);
    if (full.compare(lastReported_) == 0)
        return;
    lastReported_ = full;
    reportPath(*path, folder);
}

void UFileDialog::reportPath(FNPath& path, bool folder)
{
    FNFileSystem& files = FNFileSystem::instance();
    IFileSelectorListener* listener = selector_->getListener();
    // A path not known to be a folder is tested too, since a typed name can lead to one. Folders
    // and files that don't exist are not reported.
    if (folder || files.folderExists(&path)) {
        path.setKind(kFolder);
        if (files.folderExists(&path))
            listener->newSelectedFolder(&path);
        return;
    }
    if (!files.exists(&path))
        return;
    if (files.isHidden(&path))
        path.setFlags(FPath::kHiddenFlag);
    listener->newSelectedPath(&path);
}

void UFileDialog::setFilterIndex(int32_t index)
{
    if (index < 0 || index >= countFilters() || index == filter_)
        return;
    filter_ = index;
    // The rows change with the filter, so the selection is lost and the list starts at the top
    // again.
    refresh();
    if (typeChoice_)
        typeChoice_->invalidate();
    // Entries for which the selector has no type are not reported.
    if (FFileType* type = selector_->getFileType(index))
        selector_->getListener()->newFileType(*type);
}

void UFileDialog::getNameText(String& out) const
{
    out = String();
    if (nameField_)
        nameField_->getText(out);
}

IPtr<FNPath> UFileDialog::resolveName(const String& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Typed as the user reads paths: a relative name lies in the folder shown, and a "\\" in it
    // is part of a name.
    const char16_t first = name.getChar16(0);
    String text;
    // In "/music", "take.wav" becomes "/music/take.wav"; in the root, the test for a trailing
    // slash avoids a doubled one. A name starting with a slash or a backslash is taken as it is.
    if (first != u'/' && first != u'\\') {
        text = displayText(folder_);
        if (text.isEmpty() || text.getChar16(text.length() - 1) != u'/')
            text.appendChar16(u'/');
    }
    text.append(name);
    auto path = IPtr<FNPath>::adopt(new FNPath(kFile));
    FNFileSystem::parseDisplayText(text, *path);
    return path;
}

// Answers true only when the dialog was accepted, so entering a folder gives false. It and accept
// call each other without looping: accept comes here for folders, and this goes there for files.
bool UFileDialog::activate(int32_t index)
{
    if (index < 0 || index >= countEntries())
        return false;
    if (entries_[size_t(index)].folder) {
        FNPath target(kFolder);
        entryPath(index, target);
        setFolder(target);
        focusNameField();
        return false;
    }
    return accept();
}

bool UFileDialog::accept()
{
    if (isFinished())
        return false;
    if (isFolderMode()) {
        IPtr<FNPath> chosen = IPtr<FNPath>::adopt(new FNPath(kFolder));
        // Exactly one selected row other than ".." is the choice; otherwise the folder shown is.
        // OK on ".." therefore takes the current folder, not its parent.
        if (caret_ >= 0 && selection_.size() == 1 && !entries_[size_t(caret_)].up)
            entryPath(caret_, *chosen);
        else
            chosen->assign(folder_);
        chosen->setKind(kFolder);
        chosen_.assign(1, chosen);
        finish(true);
        return true;
    }
    // A folder selected last is entered, even if the field still holds a file name.
    if (folderSelectedLast_ && caret_ >= 0 && entries_[size_t(caret_)].folder)
        return activate(caret_);
    String text;
    getNameText(text);
    // A name may begin or end with a blank and hold "?", "*" or quotes: the selected files whose
    // names the field holds as the selection put them there are chosen as listed.
    if (chooseSelected(text))
        return isFinished();
    // Trimmed only now, because chooseSelected must see blanks that belong to a listed name.
    text.trim();
    if (text.isEmpty())
        return false;
    return chooseTyped(text);
}

// Takes the typed names all or none: the first one that fails ends the attempt with chosen_
// untouched and the dialog open. Where a single file is wanted, just the first name counts.
bool UFileDialog::chooseTyped(const String& text)
{
    FNFileSystem& files = FNFileSystem::instance();
    std::vector<String> names = splitNames(text);
    if (names.empty())
        return false;
    if (!isMultiple())
        names.resize(1);
    std::vector<IPtr<FNPath>> chosen;
    for (const String& name : names) {
        // Wildcards are refused without a message; they neither filter the list nor name a file.
        if (hasWildcard(name))
            return false;
        IPtr<FNPath> path = resolveName(name);
        if (!path)
            return false;
        FNPath asFolder(*path);
        asFolder.setKind(kFolder);
        if (files.folderExists(&asFolder)) {
            // A typed folder is opened, not chosen.
            if (names.size() > 1)
                return false;
            setFolder(asFolder);
            nameField_->setText(String());
            return false;
        }
        if (mode_ == UFileSelector::kSaveFile) {
            // The file itself may be new, but the folder it goes into has to exist. The report
            // then names that folder, not the file.
            FNPath parent(*path);
            if (!parent.ascend()) {
                reportMissing(*path);
                return false;
            }
            if (!files.folderExists(&parent)) {
                reportMissing(parent);
                return false;
            }
        } else if (!files.exists(path)) {
            reportMissing(*path);
            return false;
        }
        chosen.push_back(path);
    }
    chosen_ = std::move(chosen);
    finish(true);
    return true;
}

void UFileDialog::cancelDialog() { finish(false); }

bool UFileDialog::createNewFolder()
{
    if (!isFolderMode() || isFinished())
        return false;
    FNPath folder(folder_);
    folder.descend(ConstString(kNewFolderText.text()), kFolder);
    // makeUnique runs first so that a second "New Folder" gets a name of its own. It can change
    // the name, hence the name is read back from the path for finding the row.
    if (!folder.makeUnique() || !FNFileSystem::instance().createFolder(&folder))
        return false;
    const String name(folder.getName());
    refresh();
    const int32_t index = findEntry(name);
    if (index >= 0) {
        // Selected at once, so that OK right after chooses the new folder.
        selectOnly(index);
        selectionChanged();
    }
    return true;
}

// Serves both the name field and the window's keyDown. A false answer leaves the key to the
// caller, as for each key that comes after the dialog is finished.
bool UFileDialog::handleKey(const UKeyCode& key)
{
    if (isFinished())
        return false;
    const bool shift = (key.modifiers & UModifier::kShift) != 0;
    switch (key.type) {
    case UKeyType::kReturn:
    case UKeyType::kEnter:
        accept();
        return true;
    case UKeyType::kEscape:
        cancelDialog();
        return true;
    case UKeyType::kUp:
        moveCaret(-1, shift);
        return true;
    case UKeyType::kDown:
        moveCaret(1, shift);
        return true;
    case UKeyType::kPageUp:
        moveCaret(-kVisibleRows, shift);
        return true;
    case UKeyType::kPageDown:
        moveCaret(kVisibleRows, shift);
        return true;
    case kF4:
        // Steps like the type menu, with Shift backwards and wrapping at both ends.
        if (countFilters() > 0)
            setFilterIndex((filter_ + (shift ? countFilters() - 1 : 1)) % countFilters());
        return true;
    default:
        return false;
    }
}

void UFileDialog::onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers)
{
    // Stored before the base class handles the event, because mouseDown gets just a point and the
    // list and the type menu ask the dialog for the modifiers.
    mouseModifiers_ = modifiers;
    UWindow::onMouseEvent(kind, point, buttons, modifiers);
}

bool UFileDialog::keyDown(const UKeyCode& key)
{
    if (handleKey(key))
        return true;
    // Handled here and not in handleKey, so Backspace in the name field still deletes a character.
    // At the root the key is taken without effect.
    if (key.type == UKeyType::kBackspace && !isFinished()) {
        FNPath parent(folder_);
        if (parent.ascend())
            setFolder(parent);
        return true;
    }
    return UWindow::keyDown(key);
}

bool UFileDialog::drawContent(const URect& rect)
{
    UWindow::drawContent(rect);
    UDrawPort port(this);
    drawDialogText(port, kLookInText.text(), URect(kMargin, kMargin, kFieldLeft, kMargin + kLineHeight));
    drawDialogBox(port, URect(kFieldLeft, kMargin, kWidth - kMargin, kMargin + kLineHeight), dialogcolours::kFace);
    drawDialogText(port, displayText(folder_).text16(),
                   URect(kFieldLeft, kMargin, kWidth - kMargin, kMargin + kLineHeight));
    // Folder mode has its buttons on these lines instead of the name field and the type menu, so
    // it draws no labels there.
    if (!isFolderMode()) {
        drawDialogText(port, kFileNameText.text(), URect(kMargin, kFirstLineTop, kFieldLeft, kFirstLineTop + kLineHeight));
        drawDialogText(port, kFilesOfTypeText.text(),
                       URect(kMargin, kSecondLineTop, kFieldLeft, kSecondLineTop + kLineHeight));
    }
    return true;
}

} // namespace vorn

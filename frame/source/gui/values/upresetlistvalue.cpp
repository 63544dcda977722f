// The preset list value: numbering over the list tree, loading, storing, removing and renaming,
// the preset menus and the save/remove/rename hook.
#include "gui/values/upresetlistvalue.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/menus/umenu.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/ucommondialog.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpointer.h"
#include "storage/fpresetpool.h"

#include <deque>
#include <string>
#include <utility>

namespace vorn {

namespace {

const UTranslatedString kInvalidPreset("Preset is invalid!");
const UTranslatedString kOk("OK");
const UTranslatedString kCancel("Cancel");
const UTranslatedString kOverwrite("Overwrite");
// The "%s" here and in kReadOnly is filled by fillIn, which replaces the first placeholder only,
// so a translation has to keep exactly one.
const UTranslatedString kOverwriteQuestion("There already is a preset named\n\"%s\"!\nDo you want to overwrite it?");
const UTranslatedString kReadOnly("There already is a preset named\n\"%s\"!\nIt is read only. You cannot overwrite it!");
const UTranslatedString kNamePromptTitle("Type In Preset Name");
const UTranslatedString kNameLabel("Name");
const UTranslatedString kSavePreset("Save Preset");
const UTranslatedString kSavePresetLong("Save Preset...");
const UTranslatedString kNotSaved("The preset could not be saved.");
const UTranslatedString kRemovePreset("Remove Preset");
const UTranslatedString kRenamePreset("Rename Preset");

// The text toString gives for the position between the presets and a hook's actions.
constexpr const char16_t* kSeparator = u"~-~";

FUnknown* createPresetListValue() { return static_cast<CmObject*>(new UPresetListValue); }

// The text with its "%s" replaced by the name.
String fillIn(const char16_t* format, const String& name)
{
    // The name is spliced in by plain replacement, not by a printf call, so a percent sign inside
    // a preset name is copied as it stands. A format without a placeholder comes back unchanged.
    std::u16string text(format);
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, name.text16());
    return String(text.c_str());
}

// The lists of the tree in numbering order: the root, then breadth first.
std::vector<FPresetList*> listsUnder(FPresetList* root)
{
    std::vector<FPresetList*> lists;
    if (!root)
        return lists;
    lists.push_back(root);
    // The vector grows while it is walked, so the loop goes by index and reads the size again each
    // time; iterators would be invalidated by push_back. Null sub-lists are left out and take no
    // numbers.
    for (size_t i = 0; i < lists.size(); ++i)
        for (int32_t n = 0; n < lists[i]->countSubLists(); ++n)
            if (FPresetList* sub = lists[i]->getSubList(n))
                lists.push_back(sub);
    return lists;
}

// Turns a global index into a list and a position by subtracting the size of each list passed.
// With 3 presets in the root and 2 in its first sub-list, index 4 fails against 3, becomes 1 and
// lands on the sub-list's second preset. The outputs are written only on success, which
// storePreset relies on when it tests its list pointer for null.
bool locateUnder(FPresetList* root, int32_t index, FPresetList*& list, int32_t& inList)
{
    if (index < 0)
        return false;
    for (FPresetList* each : listsUnder(root)) {
        const int32_t count = each->countPresets();
        if (index < count) {
            list = each;
            inList = index;
            return true;
        }
        index -= count;
    }
    return false;
}

// Compares code unit by code unit, so names that differ only in case count as different. A null
// name equals the empty one.
bool sameText(const char16_t* a, const String& b)
{
    return std::u16string_view(a ? a : u"") == std::u16string_view(b.text16());
}

// The position of the list's own preset of the name; -1 when there is none.
int32_t indexOfName(FPresetList& list, const String& name)
{
    for (int32_t n = 0; n < list.countPresets(); ++n)
        if (sameText(list.getPresetName(n), name))
            return n;
    return -1;
}

// Puts the object, under the name, in place of the preset at the position: the new preset's
// position, or -1 with the old preset kept. A folder list writes over the preset's file, which
// stays as it was until the new one replaces it whole. A list in memory takes a reference to the
// object, also when it fails, and gets the old object back in its place.
int32_t replacePreset(FPresetList& list, int32_t position, CmObject& object, const String& name)
{
    if (list.getStorageKind() == kPresetListFolder) {
        // The type is checked before the cast because overwritePreset and clearRenamed are called
        // on FFilePresetList; a folder list of another type is refused before anything is written.
        if (!list.isTypeOf("FFilePresetList", true) ||
            !static_cast<FFilePresetList&>(list).overwritePreset(position, &object))
            return -1;
        list.clearRenamed(position);
        return position;
    }
    // Held before the removal so that the old object outlives its entry and can be put back if the
    // add fails.
    IPtr<CmObject> previous(list.getPresetObject(position));
    // addPreset takes over one reference, so one is added for it here. If the removal fails
    // nothing consumes that reference, and it is given back below.
    object.addRef();
    if (!list.removePreset(position)) {
        object.release();
        return -1;
    }
    const int32_t stored = list.addPreset(&object, name.text16(), true, position);
    if (stored < 0 && previous) {
        // The list takes over a reference again, while the one held by the smart pointer goes at
        // the end of the function.
        previous->addRef();
        list.addPreset(previous.get(), name.text16(), true, position);
    }
    return stored;
}

} // namespace

MetaClass UPresetListValue::metaClass("UPresetListValue", &createPresetListValue, nullptr, &UValue::metaClass);

const FUID& IPresetValueHook::iid()
{
    static const FUID id = FUID::fromInts(0x5D7CEF77, 0x3A1048BE, 0xB6E0C914, 0x9579F055);
    return id;
}

// Without a list the value has no presets and locatePreset fails for each index. The pointer
// object is made in each constructor, so getTarget can use it without a null check.
UPresetListValue::UPresetListValue() : target_(new FPresetPointer) {}

UPresetListValue::UPresetListValue(CmObject* context, FPresetList* list, IPresetStorage* provider)
    : mode_(2), target_(new FPresetPointer), context_(context), emptyText_(u"-"), list_(list), provider_(provider)
{
    // The value holds the list for its whole life and is registered as its dependent, which is how
    // onChanged hears of changes made through other values. The destructor undoes both.
    if (list_) {
        list_->retainList();
        FObject::addDependent(list_, this);
    }
}

UPresetListValue::UPresetListValue(CmObject* target, FPresetList* list, int32_t mode)
    : mode_(mode), target_(new FPresetPointer), emptyText_(u"-"), list_(list)
{
    if (list_) {
        list_->retainList();
        FObject::addDependent(list_, this);
    }
    if (target) {
        target_->set(target, this);
        // The first index is found with notifications suspended, so that building the value does
        // not pass for a change of it. The earlier state is put back afterwards.
        const bool wasLive = isLive();
        setLive(false);
        followTarget();
        setLive(wasLive);
    }
}

// The copy has a pointer object of its own on the same target and registers with the list on its
// own account. The hooks are shared, not cloned: a UPresetControllerHook in the copy still acts on
// the value it was made for.
UPresetListValue::UPresetListValue(const UPresetListValue& other)
    : UValue(other), index_(other.index_), selected_(other.selected_), selectedList_(other.selectedList_), mode_(other.mode_), target_(new FPresetPointer),
      context_(other.context_), emptyText_(other.emptyText_), list_(other.list_), provider_(other.provider_),
      hooks_(other.hooks_), nameCallback_(other.nameCallback_)
{
    if (CmObject* target = other.getTarget())
        target_->set(target, this);
    if (list_) {
        list_->retainList();
        FObject::addDependent(list_, this);
    }
}

UPresetListValue::~UPresetListValue()
{
    if (list_) {
        // The dependency goes first, since releasing the list may give up its last reference.
        FObject::removeDependent(list_, this);
        list_->releaseList();
    }
    // A hook may be kept alive by a copy of this value, so it has to drop its plain pointer to
    // this one before the hooks are let go.
    for (const IPtr<CmObject>& hook : hooks_) {
        if (hook && hook->isTypeOf("UPresetControllerHook", true))
            static_cast<UPresetControllerHook*>(hook.get())->forgetValue(this);
    }
    hooks_.clear();
    target_->release();
}

CmObject* UPresetListValue::getTarget() const { return target_->getPreset(); }

bool UPresetListValue::locatePreset(int32_t index, FPresetList*& list, int32_t& inList) const
{
    return locateUnder(list_, index, list, inList);
}

int32_t UPresetListValue::countPresets() const
{
    int32_t total = 0;
    for (FPresetList* each : listsUnder(list_))
        total += each->countPresets();
    return total;
}

// The global index of the list's first preset, found by adding up the sizes of the lists numbered
// before it. With 3 presets in the root, its first sub-list has offset 3.
int32_t UPresetListValue::getListOffset(const FPresetList* list) const
{
    int32_t offset = 0;
    for (FPresetList* each : listsUnder(list_)) {
        if (each == list)
            return offset;
        offset += each->countPresets();
    }
    return -1;
}

IPresetValueHook* UPresetListValue::hookAt(int32_t n) const
{
    IPtr<IPresetValueHook> hook = vorn::queryInterface<IPresetValueHook>(hooks_[size_t(n)].get());
    // The hook object holds the interface as long as the value holds the object.
    return hook.get();
}

int32_t UPresetListValue::getMin() { return isLive() ? -1 : 0; }

// Each hook takes one number for its separator and one for each action. With 5 presets and one
// hook of 3 actions the result is 4 + 1 + 3 = 8: presets 0 to 4, separator 5, actions 6 to 8.
// setInt and toString walk the hooks with the same arithmetic and skip the same null hooks, so the
// three have to be changed together.
int32_t UPresetListValue::getMax()
{
    int32_t maximum = countPresets() - 1;
    for (size_t n = 0; n < hooks_.size(); ++n)
        if (IPresetValueHook* hook = hookAt(int32_t(n)))
            maximum += 1 + hook->countActions();
    return maximum;
}

void UPresetListValue::setInt(int32_t value)
{
    // The index is stored without being constrained, so it can also rest on a hook position, for
    // which toString then gives the action's title.
    if (!isLive()) {
        select(value);
        return;
    }
    value = constrain(value);
    const int32_t presets = countPresets();
    if (value < presets) {
        // Choosing the selected preset again loads it afresh, which brings back its stored state;
        // the index has not moved, so setInt reports no change.
        if (value == index_) {
            loadPreset();
            return;
        }
        // loadPreset works on the stored index, so the selection has to be made first.
        select(value);
        loadPreset();
        changed(kMsgChanged);
        return;
    }
    int32_t separator = presets;
    for (size_t n = 0; n < hooks_.size(); ++n) {
        IPresetValueHook* hook = hookAt(int32_t(n));
        if (!hook)
            continue;
        const int32_t actions = hook->countActions();
        if (value <= separator + actions) {
            // With the separator at 5, value 6 gives action 0. The separator itself gives -1, so a
            // hook has to put up with that number. The loop ends at once, because the action may
            // store or remove presets and make the counts taken here out of date.
            hook->doAction(value - separator - 1, context_ ? context_ : this, provider_);
            return;
        }
        separator += 1 + actions;
    }
}

void UPresetListValue::toString(String& out)
{
    if (index_ < 0) {
        out = emptyText_;
        return;
    }
    FPresetList* list = nullptr;
    int32_t inList = 0;
    if (locatePreset(index_, list, inList)) {
        const char16_t* name = list->getPresetName(inList);
        String text;
        // An unnamed preset is shown by its global number counted from one, so index 4 reads
        // "Preset 5".
        if (name && *name)
            text = String(name);
        else
            text.printf8("Preset %d", index_ + 1);
        // Presets of a sub-list carry the list's name in front, which tells apart equal names in
        // different lists.
        if (list != list_) {
            out = list->getName();
            out.append(ConstString(u" - "));
            out.append(text);
        } else {
            out = text;
        }
        return;
    }
    int32_t separator = countPresets();
    for (size_t n = 0; n < hooks_.size(); ++n) {
        IPresetValueHook* hook = hookAt(int32_t(n));
        if (!hook)
            continue;
        const int32_t actions = hook->countActions();
        if (index_ == separator) {
            out = String(kSeparator);
            return;
        }
        if (index_ <= separator + actions) {
            hook->getActionTitle(index_ - separator - 1, out);
            return;
        }
        separator += 1 + actions;
    }
    out = emptyText_;
}

// The text is passed straight to the list, without the duplicate check that renamePreset makes.
// Nothing is reported unless the list accepts the rename.
void UPresetListValue::setString(const char16_t* text, bool tellController)
{
    FPresetList* list = nullptr;
    int32_t inList = 0;
    if (locatePreset(index_, list, inList) && list->renamePreset(inList, text)) {
        changed(kMsgChanged);
        tellListChanged();
    }
}

int64_t UPresetListValue::notify(FMessage* message)
{
    if (message && message->isId("MenuSelect")) {
        setInt(int32_t(message->getInt("Tag")));
        return 1;
    }
    return UValue::notify(message);
}

void UPresetListValue::followTarget()
{
    CmObject* target = getTarget();
    // Attribute snapshots cannot be compared with the target itself, so in that mode the index
    // stays as it is. It also stays for a folder list.
    if (!list_ || !target || mode_ == kAttributeMode || list_->getStorageKind() == kPresetListFolder)
        return;
    IPtr<CmArray> objects = IPtr<CmArray>::adopt(new CmArray);
    // The position in the array is used as the global index, which fits because the root's own
    // presets are numbered first. If none equals the target, the selection becomes -1.
    list_->collectPresetObjects(*objects);
    int32_t found = -1;
    for (int32_t n = 0; n < objects->count(); ++n) {
        CmObject* object = objects->at(n);
        if (object && object->isEqual(target)) {
            found = n;
            break;
        }
    }
    if (found != index_) {
        select(found);
        changed(kMsgChanged);
    }
}

// Stores the index and remembers the entry behind it, sending no notification; callers report the
// change themselves. For -1, a hook position or an index out of range there is no entry, though
// the index is kept as given.
void UPresetListValue::select(int32_t index)
{
    index_ = index;
    FPresetList* list = nullptr;
    int32_t inList = 0;
    const bool located = locatePreset(index, list, inList);
    selected_ = IPtr<FPreset>(located ? list->getPresetEntry(inList) : nullptr);
    selectedList_ = selected_ ? list : nullptr;
}

void UPresetListValue::followList()
{
    // The selected entry where it is now; else, as after an overwrite, the entry of its name in
    // its list.
    int32_t found = -1;
    int32_t named = -1;
    // The entry is matched by identity, which is reliable because selected_ keeps it alive and its
    // address cannot be reused. If the entry at index 4 is selected and another value removes
    // index 1, it is found again at 3. The name is matched only within the list that held the
    // entry, as other lists may use the same name.
    if (selected_) {
        int32_t offset = 0;
        for (FPresetList* each : listsUnder(list_)) {
            const int32_t count = each->countPresets();
            for (int32_t n = 0; n < count && found < 0; ++n) {
                const FPreset* entry = each->getPresetEntry(n);
                if (entry == selected_.get())
                    found = offset + n;
                else if (named < 0 && each == selectedList_ && entry &&
                         sameText(entry->getName().text16(), selected_->getName()))
                    named = offset + n;
            }
            if (found >= 0)
                break;
            offset += count;
        }
    }
    select(found >= 0 ? found : named);
    // The chooser shows the list as it is now, also when the index stayed.
    changed(kMsgChanged);
}

void UPresetListValue::tellListChanged()
{
    // Goes through the list rather than to the other values directly, so this value, being a
    // dependent too, can be called back through onChanged. Its own selection must therefore be
    // settled before the call.
    if (list_)
        list_->changed(kMsgChanged);
}

void UPresetListValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == getTarget()) {
        followTarget();
        return;
    }
    if (changedObject && changedObject == list_) {
        // A value that is not live keeps its index and entry when the list changes. Messages from
        // the list do not reach the base class.
        if (message == kMsgChanged && isLive())
            followList();
        return;
    }
    UValue::onChanged(changedObject, message);
}

void UPresetListValue::setEmptyText(const ConstString& text) { emptyText_ = text; }

bool UPresetListValue::loadPreset()
{
    FPresetList* list = nullptr;
    int32_t inList = 0;
    if (!locatePreset(index_, list, inList))
        return false;
    // A folder list hands out the object with a reference that has to be released here; a list in
    // memory keeps its own object, which is only borrowed.
    const bool handedOut = list->getStorageKind() == kPresetListFolder;
    CmObject* object = list->getPresetObject(inList);
    const auto refuse = [this] {
        showAlert(kInvalidPreset.text(), kAlertWarning, kOk.text());
        select(-1);
        changed(kMsgChanged);
        return false;
    };
    if (!object)
        return refuse();
    // A preset its provider refuses (one it cannot take whole) is as invalid as one without an
    // object: the choice changed nothing, and the menu must not show it chosen.
    bool taken = true;
    if (provider_) {
        taken = provider_->applyPresetObject(context_, object);
    } else if (CmObject* target = getTarget()) {
        if (mode_ == kAttributeMode) {
            // An object of another type is not restored, but the target still reports a change.
            if (object->isTypeOf("FAttributes", true))
                target->restore(*static_cast<FAttributes*>(object));
            target->changed(kMsgChanged);
        } else {
            // The pointers take references of their own; a clone's first reference is ours.
            CmObject* replacement = handedOut ? object : object->clone();
            // The stored object of a list in memory is cloned, so that later edits of the target
            // do not alter the preset. The object from a folder list is already separate and is
            // used directly.
            if (replacement) {
                FPresetPointer::replaceEverywhere(*target_, replacement, this);
                if (!handedOut)
                    replacement->release();
            }
        }
    }
    if (handedOut)
        object->release();
    // The object is released before a refusal is reported, so this path does not leak it.
    return taken || refuse();
}

int32_t UPresetListValue::checkPresetName(FPresetList* list, const String& name, bool overwrite)
{
    if (name.isEmpty())
        return -3;
    const int32_t found = list ? indexOfName(*list, name) : -1;
    if (found < 0)
        return -1;
    // With a name callback nobody is to be asked, so a name already in use is refused without a
    // dialog.
    if (nameCallback_)
        return -2;
    if (overwrite && list->canModifyPreset(found)) {
        const String question = fillIn(kOverwriteQuestion.text(), name);
        return showAlert(question.text16(), kAlertQuestion, kOverwrite.text(), kCancel.text()) == 1 ? found : -2;
    }
    const String warning = fillIn(kReadOnly.text(), name);
    // OK leads back to the name prompt through -3, and Cancel ends the attempt with -2. A rename,
    // which passes overwrite as false, also comes here for a modifiable preset.
    return showAlert(warning.text16(), kAlertWarning, kOk.text(), kCancel.text()) == 1 ? -3 : -2;
}

bool UPresetListValue::askName(const char16_t* title, String& name)
{
    const ConstString proposal(name.text16());
    return askText(title ? title : kNamePromptTitle.text(), kNameLabel.text(), &proposal, name, false);
}

bool UPresetListValue::storePreset(const char16_t* title)
{
    IPtr<CmObject> made;
    // The object is made before the name is asked for, so that a provider that cannot make one
    // ends the store without a prompt. Only a provider without a context, with kCreateAfterName
    // set, waits for the name.
    if (provider_ && (context_ || !hasFlag(kCreateAfterName))) {
        made = IPtr<CmObject>::adopt(provider_->createPresetObject(context_));
        if (!made)
            return false;
    }
    FPresetList* list = list_;
    int32_t inList = -1;
    FPresetList* selectedList = nullptr;
    // A new preset goes into the list that holds the selected one, or into the root when no preset
    // is selected.
    if (locatePreset(index_, selectedList, inList))
        list = selectedList;
    if (!list)
        return false;

    String proposal;
    // Only a modifiable preset proposes its name, since a read-only one could not be overwritten
    // under it.
    if (selectedList && selectedList->canModifyPreset(inList))
        proposal = String(selectedList->getPresetName(inList));
    String name;
    int32_t position = -3;
    while (position == -3) {
        name = proposal;
        if (nameCallback_) {
            if (!nameCallback_->getName(getTarget(), name))
                return false;
        } else if (!askName(title, name)) {
            return false;
        }
        position = checkPresetName(list, name, true);
        // A callback could return the same unusable name again and again, so -3 ends the store
        // here instead of repeating the loop.
        if (position == -2 || (position == -3 && nameCallback_))
            return false;
    }

    IPtr<CmObject> object;
    if (provider_) {
        object = made;
        if (!object) {
            IPtr<CmObject> nameObject = IPtr<CmObject>::adopt(new CmString(name.text16()));
            object = IPtr<CmObject>::adopt(provider_->createPresetObject(nameObject.get()));
            if (!object)
                return false;
        }
    } else {
        CmObject* target = getTarget();
        if (!target)
            return false;
        if (mode_ == kAttributeMode) {
            IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
            if (!target->store(*attributes))
                return false;
            object = attributes;
        } else if (list->getStorageKind() == kPresetListFolder) {
            // The target itself will do, as the folder list only writes it out; the smart pointer
            // adds a reference that balances its release.
            object = IPtr<CmObject>(target);
        } else {
            // A list in memory keeps the object, so it gets a copy that later edits of the target
            // do not touch.
            object = IPtr<CmObject>::adopt(target->clone());
            if (!object)
                return false;
        }
    }
    int32_t stored = -1;
    if (position >= 0) {
        stored = replacePreset(*list, position, *object, name);
    } else {
        // Lists in memory take over a reference; a folder list writes the object to a file and
        // leaves the reference with the caller.
        if (list->getStorageKind() != kPresetListFolder)
            object->addRef();
        stored = list->addPreset(object.get(), name.text16(), true, position);
    }
    // The list refused the preset: a folder list whose file could not be written (a full disk),
    // which would otherwise end the store the user asked for without a word.
    if (stored < 0) {
        showAlert(kNotSaved.text(), kAlertWarning, kOk.text());
        return false;
    }
    // The list answers with a position of its own, which the offset turns into a global index:
    // position 2 in a sub-list behind 3 root presets selects 5.
    select(stored + getListOffset(list));
    changed(kMsgChanged);
    tellListChanged();
    return true;
}

bool UPresetListValue::removePreset()
{
    if (index_ == -1)
        return false;
    FPresetList* list = nullptr;
    int32_t inList = 0;
    // A read-only preset stays in its list; a user preset whose removal fails (its file could
    // not be deleted) stays selected and the removal answers false.
    const bool removable = locatePreset(index_, list, inList) && list->canModifyPreset(inList);
    if (removable && !list->removePreset(inList))
        return false;
    // Deselecting comes before the list's dependents are told, so that this value no longer looks
    // for the removed entry when the news comes back to it. A read-only preset is merely
    // deselected, and the answer is still true.
    setInt(-1);
    if (removable)
        tellListChanged();
    return true;
}

bool UPresetListValue::getPresetName(String& out)
{
    FPresetList* list = nullptr;
    int32_t inList = 0;
    if (!locatePreset(index_, list, inList))
        return false;
    out = String(list->getPresetName(inList));
    return true;
}

bool UPresetListValue::renamePreset(const char16_t* name)
{
    FPresetList* list = nullptr;
    int32_t inList = 0;
    if (!locatePreset(index_, list, inList) || !list->canModifyPreset(inList))
        return false;
    const String current(list->getPresetName(inList));
    String newName = current;
    if (name)
        newName = String(name);
    else if (!askName(nullptr, newName))
        return false;
    // An unchanged name counts as success and skips the duplicate check, which would otherwise
    // find the preset itself. Any name already in the list is refused, because only -1 passes.
    if (newName.compare(current) != 0) {
        if (checkPresetName(list, newName, false) != -1)
            return false;
        if (!list->renamePreset(inList, newName.text16()))
            return false;
        changed(kMsgChanged);
        tellListChanged();
    }
    return true;
}

bool UPresetListValue::isPresetModifiable()
{
    FPresetList* list = nullptr;
    int32_t inList = 0;
    return locatePreset(index_, list, inList) && list->canModifyPreset(inList);
}

void UPresetListValue::addHook(CmObject* hook)
{
    // The reference is adopted, not added, so the caller must not release it afterwards. Hooks are
    // numbered in the order they are added; null is ignored.
    if (hook)
        hooks_.push_back(IPtr<CmObject>::adopt(hook));
}

UMenu* UPresetListValue::createMenu() { return buildPresetMenu(list_, index_, this, nullptr, false); }

UMenu* UPresetListValue::buildPresetMenu(FPresetList* list, int32_t indexToCheck, CmObject* target, UMenu* menu,
                                         bool separatorFirst)
{
    if (!list)
        return nullptr;
    if (!menu)
        menu = new UMenu;
    menu->setFlags(UMenuItemFlag::kNoMnemonic, true);
    // Lists are queued breadth first, and the running number counts presets as locateUnder does.
    // The two orders must stay the same, because an item's tag is later read back as a global
    // index.
    std::deque<std::pair<FPresetList*, UMenu*>> queue{{list, menu}};
    int32_t running = 0;
    bool first = true;
    while (!queue.empty()) {
        auto [each, into] = queue.front();
        queue.pop_front();
        for (int32_t n = 0; n < each->countSubLists(); ++n) {
            FPresetList* sub = each->getSubList(n);
            if (!sub)
                continue;
            // The separator goes in once, before the first entry, so an empty list leaves the
            // caller's menu without a dangling one. The first entry belongs to the root, hence the
            // use of the top menu here.
            if (first && separatorFirst)
                menu->appendSeparator();
            first = false;
            auto* submenu = new UMenu(sub->getName());
            into->addItemObject(submenu);
            queue.emplace_back(sub, submenu);
        }
        for (int32_t n = 0; n < each->countPresets(); ++n, ++running) {
            if (first && separatorFirst)
                menu->appendSeparator();
            first = false;
            const char16_t* name = each->getPresetName(n);
            if (UCommandMenuItem* item = into->appendItem(name ? name : u"", running, target))
                if (running == indexToCheck)
                    item->setChecked(true);
        }
    }
    return menu;
}

CmObject* UPresetListValue::choosePresetObject(const UPoint& where, FPresetList* list)
{
    // The items have no target, so the choice comes back as the tag from popup instead of as a
    // message, and -1 leaves each item unchecked.
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(buildPresetMenu(list, -1, nullptr, nullptr, false));
    if (!menu)
        return nullptr;
    int32_t tag = -1;
    if (menu->popup(where, -1, &tag) < 0)
        return nullptr;
    FPresetList* owner = nullptr;
    int32_t inList = 0;
    if (!locateUnder(list, tag, owner, inList))
        return nullptr;
    // The object is passed on as the list gives it: from a folder list the caller gets a reference
    // to release, from a list in memory a borrowed object, as in loadPreset.
    return owner->getPresetObject(inList);
}

tresult UPresetControllerHook::queryInterface(const uint8_t* iid, void** obj)
{
    // The hook interface is answered first and other ids go to CmObject; hookAt depends on this to
    // find the interface of a hook kept as a CmObject.
    if (obj && answerInterface<IPresetValueHook>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void UPresetControllerHook::getActionTitle(int32_t n, String& title)
{
    // The numbers have to match the cases in doAction and the count from countActions.
    switch (n) {
    case 0: title = String(longSaveTitle_ ? kSavePresetLong.text() : kSavePreset.text()); break;
    case 1: title = String(kRemovePreset.text()); break;
    case 2: title = String(kRenamePreset.text()); break;
    default: title = String(u""); break;
    }
}

bool UPresetControllerHook::doAction(int32_t n, CmObject* context, IPresetStorage* provider)
{
    // The pointer is null once the value has gone and called forgetValue.
    if (!value_)
        return false;
    switch (n) {
    case 0: value_->storePreset(nullptr); break;
    case 1: value_->removePreset(); break;
    case 2:
        if (value_->isPresetModifiable())
            value_->renamePreset(nullptr);
        break;
    // Reached with -1 when the separator is chosen: nothing is done, yet the answer is still true.
    default: break;
    }
    return true;
}

} // namespace vorn

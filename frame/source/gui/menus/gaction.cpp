// GAction, GActionTarget and interpretAction: performing, undoing, redoing and merging edits
// made of steps, their descriptions and attributes, and command requests.
#include "gui/menus/gaction.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/menus/gactionnode.h"

namespace vorn {

namespace {

// Runs an edit as an ordered list of steps that can be done, undone and redone. GAction goes
// forwards for do and redo and backwards for undo; when a step refuses, it reverses those already
// handled, so that the edit is not left half applied. Its state decides which call is accepted:
// new, then done, then undone and done in turn. GActionTarget maps the mode of a call to one of
// three virtual methods and records the outcome as the step's state. interpretAction uses an
// action as a request instead, wrapped in a message for the one installed interpreter.
ICommandInterpreter* gInterpreter = nullptr;

FUnknown* createAction() { return static_cast<FObject*>(new GAction()); }

} // namespace

const FUID& IActionTarget::iid()
{
    static const FUID id = FUID::fromInts(0x6E73F99C, 0xCFCD4069, 0x82DAA0D1, 0x0C56795D);
    return id;
}

// ---- GActionTarget ----

tresult GActionTarget::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IActionTarget>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// The new state follows from the result of the virtual method. An unknown mode runs nothing,
// leaves the step in the failed state and returns false.
bool GActionTarget::perform(int32_t mode)
{
    bool result = false;
    int32_t state = kActionFailed;
    switch (mode) {
    case kActionDo:
        result = doAction();
        // doAction may have set the empty state itself. Returning here keeps setState below from
        // overwriting it with done; GAction::perform reads that state to drop the step.
        if (result && getState() == kActionEmpty)
            return true;
        state = result ? kActionDone : kActionFailed;
        break;
    case kActionUndo:
        result = undoAction();
        state = result ? kActionUndone : kActionFailed;
        break;
    case kActionRedo:
        result = redoAction();
        state = result ? kActionDone : kActionFailed;
        break;
    default:
        break;
    }
    setState(state);
    return result;
}

bool GActionTarget::matches(CmObjectFilter* filter, int32_t, CmContainer*)
{
    return filter && filter->test(this);
}

// ---- GAction ----

MetaClass GAction::metaClass("GAction", &createAction, nullptr, &CmObject::metaClass);

GAction::GAction(const char* category, const char* name) : category_(category), name_(name)
{
    targets_.reserve(10);
}

// node_ is left out and stays null, since the history node belongs to the original. The steps are
// shared, not cloned: both actions refer to the same objects, so performing a step through one
// changes the state that the other sees in it.
GAction::GAction(const GAction& other)
    : CmObject(other), targets_(other.targets_), state_(other.state_), category_(other.category_),
      name_(other.name_), title_(other.title_), attributes_(other.attributes_), timeStamp_(other.timeStamp_)
{
}

void GAction::addTarget(IActionTarget* target, bool retain)
{
    if (!target)
        return;
    // An action starts out as failed, and perform accepts only state new, so the first step has to
    // supply the state. Later steps do not change it.
    if (targets_.empty())
        state_ = target->getState();
    targets_.push_back(retain ? IPtr<IActionTarget>(target) : IPtr<IActionTarget>::adopt(target));
}

IActionTarget* GAction::getTarget(int32_t index) const
{
    return index >= 0 && index < countTargets() ? targets_[size_t(index)].get() : nullptr;
}

bool GAction::containsTarget(IActionTarget* target) const
{
    for (const auto& held : targets_)
        if (held.get() == target)
            return true;
    return false;
}

bool GAction::takeTargets(GAction* other)
{
    // Passing the action itself changes nothing and counts as success; only null is refused.
    if (!other || other == this)
        return other == this;
    for (auto& held : other->targets_)
        targets_.push_back(std::move(held));
    other->targets_.clear();
    state_ = other->state_;
    return true;
}

// The index is not checked. Callers collect indexes from the list itself and remove from the
// highest down, which keeps the remaining ones valid.
void GAction::removeTargetAt(int32_t index)
{
    targets_.erase(targets_.begin() + index);
}

bool GAction::perform()
{
    // An action without steps has nothing to perform, whatever its state: it ends empty, so
    // that no history records it.
    if (targets_.empty()) {
        state_ = kActionEmpty;
        return false;
    }
    // An action that was done, undone or failed before is refused here and keeps its state.
    if (state_ != kActionNew)
        return false;
    // Steps with nothing to undo are noted by index and removed after the loop, so that positions
    // stay fixed while the loop and the rollback use them.
    std::vector<int32_t> dropped;
    for (int32_t i = 0; i < countTargets(); ++i) {
        IActionTarget* target = targets_[size_t(i)].get();
        if (!target->perform(kActionDo)) {
            state_ = kActionFailed;
            // Rolls back in reverse order: if step 2 fails, steps 1 and 0 are undone. The failing
            // step itself is not asked to undo.
            for (int32_t k = i - 1; k >= 0; --k)
                targets_[size_t(k)]->perform(kActionUndo);
            break;
        }
        if (target->getState() == kActionEmpty)
            dropped.push_back(i);
    }
    if (state_ != kActionFailed)
        state_ = kActionDone;
    // Going from the back keeps the other indexes right: with 0 and 2 noted, step 2 goes first and
    // 0 still names the same step.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it)
        removeTargetAt(*it);
    // When every step was empty, the result is false although nothing failed. A failing step is
    // not noted for removal, so a failure cannot turn into empty here.
    if (targets_.empty())
        state_ = kActionEmpty;
    return state_ == kActionDone;
}

bool GAction::undo()
{
    if (state_ != kActionDone)
        return false;
    // The last step goes first, because a later step may build on what an earlier one changed.
    for (int32_t i = countTargets() - 1; i >= 0; --i) {
        if (!targets_[size_t(i)]->perform(kActionUndo)) {
            // Applies the steps already undone again, in forward order. With four steps and a
            // refusal at step 1, steps 2 and 3 are redone; state_ is untouched, so undo can be
            // tried again.
            for (int32_t k = i + 1; k < countTargets(); ++k)
                targets_[size_t(k)]->perform(kActionRedo);
            return false;
        }
    }
    state_ = kActionUndone;
    return true;
}

bool GAction::redo()
{
    if (state_ != kActionUndone)
        return false;
    for (int32_t i = 0; i < countTargets(); ++i) {
        if (!targets_[size_t(i)]->perform(kActionRedo)) {
            // The mirror image of the recovery in undo: a refusal at step 2 undoes steps 1 and 0,
            // and the action stays undone.
            for (int32_t k = i - 1; k >= 0; --k)
                targets_[size_t(k)]->perform(kActionUndo);
            return false;
        }
    }
    state_ = kActionDone;
    return true;
}

bool GAction::merge(GAction* newer)
{
    // Steps are paired by position, so the counts have to agree. Two actions without steps pass
    // and count as merged.
    if (!newer || newer->countTargets() != countTargets())
        return false;
    for (int32_t i = 0; i < countTargets(); ++i) {
        IActionTarget* partner = newer->targets_[size_t(i)].get();
        if (!targets_[size_t(i)]->merge(partner)) {
            // The pairs before the refusal have merged already; each is separated from the same
            // partner, the latest first.
            for (int32_t k = i - 1; k >= 0; --k)
                targets_[size_t(k)]->unmerge(newer->targets_[size_t(k)].get());
            return false;
        }
    }
    return true;
}

bool GAction::getDescription(String& description) const
{
    if (const char16_t* text = getString(kDescriptionAttribute)) {
        description.assign16(text);
        return true;
    }
    bool result = false;
    for (const auto& target : targets_) {
        String part;
        if (!target->getDescription(part))
            continue;
        result = true;
        // The test looks at the caller's string, which is not cleared on this path: text already
        // in it is kept and followed by the separator.
        if (!description.isEmpty())
            description.append8(", ");
        description.append(part);
        // The length is checked after a whole text was appended, so no step's text is cut in the
        // middle. Starting empty, texts of 60 and 50 characters give 112 with the separator; "
        // ..." follows and a third step is not asked.
        if (description.length() >= kDescriptionLimit) {
            description.append8(" ...");
            break;
        }
    }
    return result;
}

void GAction::setDescriptionID(const char16_t* text)
{
    if (!text || !*text)
        removeAttribute(kDescriptionAttribute);
    else
        setString(kDescriptionAttribute, text);
}

FStringIDAttribute* GAction::find(const char* name) const
{
    return name ? attributes_.find(ConstString(name)) : nullptr;
}

void GAction::setInt(const char* name, int64_t value)
{
    if (name)
        attributes_.setInt(ConstString(name), value);
}

int64_t GAction::getInt(const char* name) const
{
    FStringIDAttribute* entry = find(name);
    // A stored 0 and a missing entry look the same to the caller.
    return entry ? entry->getInt() : 0;
}

void GAction::setFloat(const char* name, double value)
{
    if (name)
        attributes_.setFloat(ConstString(name), value);
}

double GAction::getFloat(const char* name) const
{
    FStringIDAttribute* entry = find(name);
    return entry ? entry->getFloat() : 0.0;
}

void GAction::setString(const char* name, const char16_t* text)
{
    if (name)
        attributes_.setString16(ConstString(name), text, true);
}

const char16_t* GAction::getString(const char* name) const
{
    FStringIDAttribute* entry = find(name);
    return entry ? entry->getString16() : nullptr;
}

void GAction::setObject(const char* name, CmObject* object, bool owned)
{
    if (!name) {
        // The caller has given up its reference although there is no name to store the object
        // under, so it is released here instead of leaking.
        if (owned && object)
            object->release();
        return;
    }
    attributes_.setObject(ConstString(name), object,
                          owned ? FAttributeList::kTakeOver : FAttributeList::kPlainPointer);
}

CmObject* GAction::getObject(const char* name) const
{
    FStringIDAttribute* entry = find(name);
    if (!entry)
        return nullptr;
    if (CmObject* object = entry->getObject())
        return object;
    // The entry may hold an interface rather than an object; then the object behind that interface
    // is looked up.
    return toCmObject(entry->getInterface());
}

// find runs only after setInt has reported success, which is why its result is used without a null
// check.
void GAction::setPointer(const char* name, void* pointer)
{
    // The entry is emptied through an integer first, so that an object it held is released.
    if (name && attributes_.setInt(ConstString(name), 0))
        find(name)->setPointer(pointer);
}

void* GAction::getPointer(const char* name) const
{
    FStringIDAttribute* entry = find(name);
    return entry ? entry->getPointer() : nullptr;
}

bool GAction::removeAttribute(const char* name)
{
    return name && attributes_.remove(ConstString(name));
}

void GAction::removeAllAttributes()
{
    attributes_ = FAttributeList();
}

int32_t GAction::countBranches() const
{
    return node_ ? node_->countChildren() : 0;
}

GAction* GAction::getPreviousAction() const
{
    // For a node directly below the root the parent exists but carries no action, so the result is
    // null there as well.
    if (!node_ || !node_->getParent())
        return nullptr;
    return node_->getParent()->getAction();
}

bool GAction::matchFilter(CmObjectFilter* filter, int32_t mode, CmContainer* container)
{
    if (!filter)
        return false;
    // A match of the action as a whole ends the call in either mode: no step is extracted and the
    // list stays as it is.
    if (filter->test(this))
        return true;
    std::vector<int32_t> extracted;
    for (int32_t i = 0; i < countTargets(); ++i) {
        IActionTarget* target = targets_[size_t(i)].get();
        if (!target->matches(filter, mode, container))
            continue;
        if (mode == 0)
            return true;
        if (mode != 1)
            continue;
        if (container)
            container->add(toCmObject(target));
        // The step is only noted, because removing it here would shift the positions that the loop
        // has yet to visit.
        extracted.push_back(i);
    }
    if (mode != 1)
        return false;
    for (auto it = extracted.rbegin(); it != extracted.rend(); ++it)
        removeTargetAt(*it);
    // True tells the caller that extraction used the action up; the failed state then makes undo
    // and redo refuse it. Testing extracted keeps an action that had no steps from the start out
    // of this case.
    if (!extracted.empty() && targets_.empty()) {
        state_ = kActionFailed;
        return true;
    }
    return false;
}

// ---- command requests ----

void setCommandInterpreter(ICommandInterpreter* interpreter) { gInterpreter = interpreter; }

ICommandInterpreter* getCommandInterpreter() { return gInterpreter; }

int32_t interpretAction(GAction* action, bool perform)
{
    // -1 makes a missing interpreter look like a refusal, not like a request that nobody handled,
    // which would be 0.
    if (!gInterpreter)
        return -1;
    FMessage message(perform ? "Interpret" : "CanInterpret");
    message.setObject("Action", action, false);
    return gInterpreter->interpret(&message);
}

} // namespace vorn

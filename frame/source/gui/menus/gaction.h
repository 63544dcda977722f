// GAction, one undoable edit made of steps and the request object of the command system;
// IActionTarget and GActionTarget, its steps; interpretAction, which hands a request to the
// installed command interpreter.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmtime.h"
#include "collect/fattributelist.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmContainer;
class CmObjectFilter;
class FMessage;
class GActionNode;

// The states that actions and steps share.
enum ActionState : int32_t
{
    kActionNew = 0,
    kActionDone = 1,
    kActionUndone = 2,
    kActionEmpty = 3, // a step with nothing to undo; an action without steps
    kActionFailed = 4, // the last operation failed; also an action that has no step yet
};

// The modes of IActionTarget::perform.
enum ActionMode : int32_t
{
    kActionDo = 0,
    kActionUndo = 1,
    kActionRedo = 2,
};

// One undoable step of an action. GUI thread only.
class IActionTarget : public FUnknown
{
public:
    // {6E73F99C-CFCD-4069-82DA-A0D10C56795D}
    static const FUID& iid();

    // True on success.
    virtual bool perform(int32_t mode) = 0;
    virtual int32_t getState() = 0;
    // Writes a short text about the step into description; false when it has none.
    virtual bool getDescription(String& description) = 0;
    // Absorbs the step at the same position of a newer action; false when it cannot.
    virtual bool merge(IActionTarget* newer) = 0;
    // Takes back a merge of the same newer step.
    virtual void unmerge(IActionTarget* newer) = 0;
    // The filter test of the step; mode 0 tests, mode 1 extracts (the step's parts into the
    // container, when it stands for several).
    virtual bool matches(CmObjectFilter* filter, int32_t mode, CmContainer* container) = 0;

protected:
    ~IActionTarget() override = default;
};

// The usual step: subclasses implement doAction, undoAction and redoAction. A step that has
// nothing to undo sets state 3 during doAction.
class GActionTarget : public CmObject, public IActionTarget
{
public:
    VORN_DECLARE_TYPE(GActionTarget, CmObject)

    GActionTarget() = default;
    GActionTarget(const GActionTarget& other) : CmObject(other), state_(other.state_) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    virtual bool doAction() = 0;
    virtual bool undoAction() = 0;
    virtual bool redoAction() = 0;
    virtual void setState(int32_t state) { state_ = state; }

    bool perform(int32_t mode) override;
    int32_t getState() override { return state_; }
    bool getDescription(String& description) override { return false; }
    bool merge(IActionTarget* newer) override { return false; }
    void unmerge(IActionTarget* newer) override {}
    // The filter's test of this step; mode and container are not looked at.
    bool matches(CmObjectFilter* filter, int32_t mode, CmContainer* container) override;

protected:
    ~GActionTarget() override = default;

private:
    int32_t state_ = kActionNew;
};

// An undoable edit. GUI thread only. A recorded action is held by its history node; its node
// link is set and cleared by the node.
class GAction : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GAction, CmObject)

    // The attribute that replaces the description built from the steps.
    static constexpr const char* kDescriptionAttribute = "GActionDescriptionID";
    static constexpr const char* kKeyCommandAttribute = "KeyCommand";
    // Descriptions are cut after the step text that reaches this length.
    static constexpr int32_t kDescriptionLimit = 100;

    // Either text may be null (empty).
    GAction(const char* category = nullptr, const char* name = nullptr);
    // Steps retained again, state, texts, attributes and time stamp; the copy is in no history.
    GAction(const GAction& other);
    GAction& operator=(const GAction&) = delete;

    CmObject* clone() const override { return new GAction(*this); }

    const FString& getCategory() const { return category_; }
    void setCategory(const char* category) { category_ = category; }
    const FString& getName() const { return name_; }
    void setName(const char* name) { name_ = name; }
    const FString& getTitle() const { return title_; }
    void setTitle(const ConstString& title) { title_ = title; }
    int32_t getState() const { return state_; }

    // Appends the step; the first step gives the action its state. With retain the action adds
    // its own reference, else it takes over the caller's. A null step is ignored.
    void addTarget(IActionTarget* target, bool retain);
    int32_t countTargets() const { return int32_t(targets_.size()); }
    // Null out of range; no reference added.
    IActionTarget* getTarget(int32_t index) const;
    bool containsTarget(IActionTarget* target) const;
    // Appends all steps of the other action, empties its list and takes its state; true.
    bool takeTargets(GAction* other);

    // Only from state 0: true when the action ends done; without steps it ends empty (3). A failing step makes the earlier ones
    // undone again and the action state 4.
    bool perform();
    // Only from state 1; a failing step brings the later ones back and the state stays.
    bool undo();
    // Only from state 2; a failing step undoes the earlier ones again and the state stays.
    bool redo();
    // Asks each step to absorb its partner of the newer action, in order; a refusal takes the
    // earlier merges back. False when the step counts differ. The newer action keeps its steps.
    bool merge(GAction* newer);

    // The description attribute when set, else the steps' texts joined by ", ", cut after the
    // text that reaches 100 characters with " ...". False when nothing gave a text.
    bool getDescription(String& description) const;
    // An empty or null text removes the attribute.
    void setDescriptionID(const char16_t* text);

    void setInt(const char* name, int64_t value);
    // 0 when absent.
    int64_t getInt(const char* name) const;
    void setFloat(const char* name, double value);
    double getFloat(const char* name) const;
    // A null text removes the attribute.
    void setString(const char* name, const char16_t* text);
    // Null when absent or not a text; valid until the attribute changes.
    const char16_t* getString(const char* name) const;
    // Owned: the entry takes over the caller's reference; else it only points to the object.
    // A null object removes the entry.
    void setObject(const char* name, CmObject* object, bool owned);
    // Null when absent or not an object; no reference added.
    CmObject* getObject(const char* name) const;
    void setPointer(const char* name, void* pointer);
    void* getPointer(const char* name) const;
    bool removeAttribute(const char* name);
    void removeAllAttributes();

    int32_t getKeyCommand() const { return int32_t(getInt(kKeyCommandAttribute)); }
    void setKeyCommand(int32_t key) { setInt(kKeyCommandAttribute, key); }

    const CmTime& getTimeStamp() const { return timeStamp_; }
    void setTimeStamp(const CmTime& time) { timeStamp_ = time; }

    // The history node that holds the action; null while it is in no history.
    GActionNode* getNode() const { return node_; }
    void setNode(GActionNode* node) { node_ = node; }
    // Children of the action's node; 0 when in no history.
    int32_t countBranches() const;
    // The action of the node's parent; null when in no history or directly below the root.
    GAction* getPreviousAction() const;

    // Mode 0 tests, mode 1 extracts matching steps into the container (when given); true when
    // the filter takes the action as a whole, or (mode 0) a step matches, or (mode 1) no step
    // is left.
    bool matchFilter(CmObjectFilter* filter, int32_t mode, CmContainer* container);

protected:
    ~GAction() override = default;

private:
    FStringIDAttribute* find(const char* name) const;
    void removeTargetAt(int32_t index);

    std::vector<IPtr<IActionTarget>> targets_;
    int32_t state_ = kActionFailed;
    FString category_;
    FString name_;
    FString title_;
    FAttributeList attributes_;
    CmTime timeStamp_;
    GActionNode* node_ = nullptr;
};

// The global dispatch of command requests (the command manager's). Not reference counted.
class ICommandInterpreter
{
public:
    // Answers 1 handled (or available), -1 refused, 0 nobody handled the message.
    virtual int32_t interpret(FMessage* message) = 0;

protected:
    ~ICommandInterpreter() = default;
};

// Installs the interpreter that interpretAction uses; null uninstalls it. The installer keeps
// it alive while installed.
void setCommandInterpreter(ICommandInterpreter* interpreter);
ICommandInterpreter* getCommandInterpreter();

// Sends the action as "Interpret" (perform set) or "CanInterpret" under "Action" to the
// command interpreter; its answer, or -1 when none is installed.
int32_t interpretAction(GAction* action, bool perform);

} // namespace vorn

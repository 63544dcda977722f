// The controller side of value binding: IController and IHostController, their base FController,
// and FControllerList with its named entries (FControllerEntry).
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

#include <cstdint>

namespace vorn {

class FMessage;
class FTagNode;
class IValue2;
class UIDescription;
class UValue;
class UView;

// What a controller offers views and the skin builder. GUI thread only.
class IController : public FUnknown
{
public:
    static const FUID& iid();

    // 0 when not handled. The same operation as the controller object's own notify.
    virtual int64_t notify(FMessage* message) = 0;
    // The value bound under the name, not retained; null when unknown.
    virtual UValue* getValue(const char* name) = 0;
    virtual bool testCondition(const char* name) = 0;
    // A named sub-controller, not retained; null keeps the current controller.
    virtual IController* getSubController(const char* name) = 0;
    // A view the controller builds itself for the skin element, or null to build it normally.
    virtual UView* createView(FTagNode* element, UIDescription* description) = 0;
    // The view to use for a view built for the controller.
    virtual UView* verifyView(UView* view, FTagNode* element) = 0;
    virtual void viewCreated(UView* view, FTagNode* element) = 0;
    // The whole tree of a template is built: its top view and the template element.
    virtual void viewsCreated(UView* top, FTagNode* templateElement) = 0;
};

class IHostController : public FUnknown
{
public:
    static const FUID& iid();

    // The parameter interface of the value of that name with one added reference; null when
    // the name is unknown.
    virtual IValue2* getParameter(const char* name) = 0;
};

class FController : public CmObject, public IController, public IHostController
{
public:
    VORN_DECLARE_CMCLASS(FController, CmObject)

    FController() = default;
    FController(const FController&) : CmObject(), IController(), IHostController() {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new FController; }

    int64_t notify(FMessage* message) override { return CmObject::notify(message); }
    UValue* getValue(const char* name) override { return nullptr; }
    bool testCondition(const char* name) override { return false; }
    IController* getSubController(const char* name) override { return nullptr; }
    UView* createView(FTagNode* element, UIDescription* description) override { return nullptr; }
    UView* verifyView(UView* view, FTagNode* element) override { return view; }
    void viewCreated(UView* view, FTagNode* element) override {}
    void viewsCreated(UView* top, FTagNode* templateElement) override {}

    IValue2* getParameter(const char* name) override;

    IController* asController() { return this; }

protected:
    // Cancels the messages still queued for the controller: a posted message does not keep it
    // alive, and its window may close before the next delivery pass.
    ~FController() override;
};

// One named sub-controller, retained while the entry lives.
class FControllerEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(FControllerEntry, CmObject)

    FControllerEntry(const char* name, IController* controller);
    FControllerEntry(const FControllerEntry& other);

    CmObject* clone() const override { return new FControllerEntry(*this); }

    const String& getName() const { return name_; }
    IController* getController() const { return controller_; }

protected:
    ~FControllerEntry() override;

private:
    String name_;
    IController* controller_;
};

// A controller made of named sub-controllers; messages go to all of them in order.
class FControllerList : public FController
{
public:
    VORN_DECLARE_TYPE(FControllerList, FController)

    FControllerList();
    FControllerList(const FControllerList& other);

    CmObject* clone() const override { return new FControllerList(*this); }

    // Offers the message to each sub-controller in order: the first 1 wins; else 2 when any
    // answered 2, else 0. A message sent through the list while it runs gets 0. A
    // sub-controller may remove itself from the list while it handles the message.
    int64_t notify(FMessage* message) override;
    UValue* getValue(const char* name) override { return nullptr; }
    bool testCondition(const char* name) override;

    // Appends an entry that retains the controller; answers the controller (null: nothing added).
    IController* addController(const char* name, IController* controller);
    // Removes (and releases) the first entry of the controller.
    void removeController(IController* controller);
    // With resolvePaths, "a.b" asks getSubController("a"), then the answer for "b"; when a step
    // fails, or otherwise, the entry whose name is the whole path (case-sensitive). Null when none.
    virtual IController* findController(const char* path);
    IController* controllerAt(int32_t index) const;
    const char* nameAt(int32_t index) const;
    int32_t countControllers() const { return entries_.count(); }

    void setResolvePaths(bool state) { resolvePaths_ = state; }
    bool getResolvePaths() const { return resolvePaths_; }

protected:
    ~FControllerList() override = default;

private:
    FControllerEntry* entryAt(int32_t index) const;

    CmLinkedList entries_;
    bool resolvePaths_ = false;
    bool inNotify_ = false;
};

} // namespace vorn

// IPlugCommands, the command table as plug-in components reach it; IPlugCommandHandler and
// IPlugEditorCommandHandler, the handlers plug-ins offer; GPlugCommandHandler, which asks such a
// handler when a command is interpreted.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class FMessage;
class IPlugCommandHandler;

constexpr tresult kPlugFailed = int32_t(0x80004005u);

// Answered by the global command manager to {762F3F61-11D1-4115-92F9-7AC6F239460F} (iid) and
// {0BE41FFD-B359-4C96-8F5E-80F49AD84303} (secondIid). Texts are 8-bit in the system code page;
// results 0 done, 1 not done or not found, 0x80004005 refused, 0x80070057 bad argument. GUI
// thread only, except executeCommand.
class IPlugCommands : public FUnknown
{
public:
    static const FUID& iid();
    static const FUID& secondIid();

    // Registers the command; its menu state is then not managed. 1 when no command came back.
    virtual tresult addCommand(const char* category, const char* name) = 0;
    virtual tresult removeCommand(const char* category, const char* name) = 0;
    // Each call adds a wrapper of its own, also for a handler added before.
    virtual tresult addCommandHandler(IPlugCommandHandler* handler) = 0;
    // Removes one wrapper of the handler; 1 when none is left.
    virtual tresult removeCommandHandler(IPlugCommandHandler* handler) = 0;
    // Any thread: off the GUI thread the command is posted to run there, looked up in the table
    // when it runs, and 0 comes back at once. On it: 0 done, 0x80004005 refused, 1 not handled.
    virtual tresult executeCommand(const char* category, const char* name) = 0;
    // 0 when the command can run, else 1.
    virtual tresult canExecuteCommand(const char* category, const char* name) = 0;
    virtual int32_t countCategories() = 0;
    virtual tresult getCategoryName(int32_t index, const char** name) = 0;
    // -1 when none.
    virtual int32_t findCategoryIndex(const char* name) = 0;
    // The title in one buffer shared by every caller, valid until the next call.
    virtual tresult getCategoryTitle(int32_t index, const char** title) = 0;
    // -1 for an index out of range.
    virtual int32_t countCommands(int32_t categoryIndex) = 0;
    virtual tresult getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** name) = 0;
    // The title in a shared buffer of its own, valid until the next call.
    virtual tresult getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** title) = 0;
    // -1 when none; 0x80070057 for a bad category index or name.
    virtual int32_t findCommandIndex(int32_t categoryIndex, const char* name) = 0;
    // 1 while no command ran yet.
    virtual tresult getLastCommand(const char** category, const char** name) = 0;
    virtual tresult getCategoryTitleW(int32_t index, const char16_t** title) = 0;
    virtual tresult getCommandTitleW(int32_t categoryIndex, int32_t commandIndex, const char16_t** title) = 0;
    // The global dispatch of the command manager.
    virtual int32_t interpret(FMessage* message) = 0;

protected:
    ~IPlugCommands() override = default;
};

// {9FC17BEB-3A51-4077-A25A-7726D3D3D711}
class IPlugCommandHandler : public FUnknown
{
public:
    static const FUID& iid();

    // 0 done (or, for a query, possible); 0x80004005 the handler's but refused; anything else
    // not the handler's.
    virtual tresult interpretCommand(const char* category, const char* name, bool query) = 0;

protected:
    ~IPlugCommandHandler() override = default;
};

// {6B9BCBD8-B24F-4DFA-A50E-2FB9EC5D18F7}, asked of a handler.
class IPlugEditorCommandHandler : public FUnknown
{
public:
    static const FUID& iid();

    // 0 when the handler takes the command for editors.
    virtual tresult canInterpretInEditor(const char* category, const char* name) = 0;

protected:
    ~IPlugEditorCommandHandler() override = default;
};

// A command handler of the table that asks a plug-in's handler; holds one reference to it.
class GPlugCommandHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(GPlugCommandHandler, CmObject)

    explicit GPlugCommandHandler(IPlugCommandHandler* handler);
    GPlugCommandHandler(const GPlugCommandHandler& other);
    GPlugCommandHandler& operator=(const GPlugCommandHandler&) = delete;

    CmObject* clone() const override { return new GPlugCommandHandler(*this); }
    IPlugCommandHandler* getHandler() const { return handler_; }

    // "Interpret" and "CanInterpret": 1 done, -1 refused, 0 not the handler's;
    // "EditorCanInterpret": 1 when the handler takes the command for editors.
    int64_t notify(FMessage* message) override;

protected:
    ~GPlugCommandHandler() override;

private:
    IPlugCommandHandler* handler_;
};

} // namespace vorn

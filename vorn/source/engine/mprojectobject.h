// MProjectObject, the outside face of a project event (IProjectObject2), a part of the event
// that answers for it.
#pragma once

#include "engine/iprojectobject.h"

namespace vorn {

class MCommand;
class MEvent;

// Lives inside its event and counts with it. Setters turn a change into the command of the
// kind when an edit asks for one (see IProjectObject).
class MProjectObject : public IProjectObject2
{
public:
    // The answer for a refused change and an absent value.
    static constexpr tresult kRefused = 1;

    explicit MProjectObject(MEvent& event) : event_(event) {}
    MProjectObject(const MProjectObject&) = delete;
    MProjectObject& operator=(const MProjectObject&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // The id an outside key stands for: four characters as an id plus 0x5A5A5A5A; any other key
    // hashed as h = h * 4 + 5000 + character (signed), wrapping at 32 bits.
    static uint32_t attributeIdOf(const char* key);

    bool isKind(const char* kind) override;
    int32_t getChangeFlags() override;
    IProjectObject* copy(int32_t mode) override;
    tresult setAttribute(const char* key, const FVariant& value, bool keep) override;
    tresult getAttribute(const char* key, FVariant& value) override;
    tresult hasAttribute(const char* key) override;
    tresult removeAttribute(const char* key, FUnknown* ctx) override;
    FString getName() override;
    tresult setName(FUnknown* ctx, const char16_t* name, FUnknown* edit) override;
    bool isSelected() override;
    tresult setSelected(FUnknown* ctx, bool selected, FUnknown* edit) override;
    bool isMuted() override;
    tresult setMuted(FUnknown* ctx, bool muted, FUnknown* edit) override;
    int32_t getPriority() override;
    tresult setPriority(FUnknown* ctx, int32_t priority, FUnknown* edit) override;
    int32_t getVertical() override;
    tresult setVertical(FUnknown* ctx, int32_t vertical, FUnknown* edit) override;
    double getStart(FUnknown* ctx) override;
    tresult setStart(FUnknown* ctx, double seconds, FUnknown* edit) override;
    double getLength(FUnknown* ctx) override;
    tresult setLength(FUnknown* ctx, double seconds, FUnknown* edit) override;
    double getEnd(FUnknown* ctx) override;
    tresult setEnd(FUnknown* ctx, double seconds, FUnknown* edit) override;
    double getOffset(FUnknown* ctx) override;
    tresult setOffset(FUnknown* ctx, double seconds, FUnknown* edit) override;
    IProjectIterator* newIterator() override;
    IProjectObject* getParent() override;
    tresult getColor(FUnknown* ctx, int32_t& color) override;
    tresult setColor(FUnknown* ctx, int32_t color, FUnknown* edit) override;
    bool getState(int32_t which) override;

private:
    // What a setter does: vetoed 1; directly (no edit, or the edit's direct mode) the change and
    // 0; otherwise the command made with the node of ctx's MEditContext handed to the edit (0),
    // or 0x80070057 without one. Direct and MakeCommand are called only when needed.
    template <class Direct, class MakeCommand>
    tresult change(FUnknown* ctx, FUnknown* edit, Direct direct, MakeCommand makeCommand);
    // A position change, which needs ctx as an MContext for the mapping: toLocal maps seconds
    // into it, and apply or makeCommand (with the edit context's node) take the finite result.
    template <class ToLocal, class Apply, class MakeCommand>
    tresult changePosition(FUnknown* ctx, FUnknown* edit, double seconds, ToLocal toLocal, Apply apply,
                           MakeCommand makeCommand);

    MEvent& event_;
};

} // namespace vorn

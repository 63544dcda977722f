// The view and window filters: the view filter base, views by name, views that take the focus
// (plainly, or as focus navigation wants them), controls by value, windows by kind and by model.
#pragma once

#include "base/fstring.h"
#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

class FMessage;
class UValue;
class UView;

// Passes non-null objects that are views (with bases) and that matchesView passes. Stack
// objects, GUI thread only.
class UViewFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override;
    virtual bool matchesView(UView* view) = 0;
};

// Views whose name equals the text, case-sensitively over the whole text; the text is copied.
class UViewTitleFilter : public UViewFilter
{
public:
    explicit UViewTitleFilter(const ConstString& title) : title_(title) {}
    bool matchesView(UView* view) override;

private:
    FString title_;
};

// Views whose wantsFocus is true.
class UCanFocusFilter : public UViewFilter
{
public:
    bool matchesView(UView* view) override;
};

// Views focus navigation may move to: they want the focus, are shown, neither they nor an ancestor
// is disabled, their visible rectangle is not empty, and, for a move that comes from a remote
// control (mode bit 0), they do not carry the no-remote-focus bit.
class UFocusableViewFilter : public UViewFilter
{
public:
    enum Mode : uint32_t
    {
        kRemote = 0x1,
    };

    explicit UFocusableViewFilter(uint32_t mode = 0) : mode_(mode) {}
    bool matchesView(UView* view) override;
    uint32_t getMode() const { return mode_; }

private:
    uint32_t mode_;
};

// Controls (with bases) bound to the value; shown ones only unless kAlsoHidden, and with
// kMustWantFocus only those that want the focus. The value is not retained.
class UViewFromValueFilter : public UViewFilter
{
public:
    enum Options : uint32_t
    {
        kMustWantFocus = 0x1,
        kAlsoHidden = 0x2,
    };

    UViewFromValueFilter(const UValue* value, uint32_t options) : value_(value), options_(options) {}
    bool matchesView(UView* view) override;

private:
    const UValue* value_;
    uint32_t options_;
};

// Windows (with bases) of one kind.
class UWindowTypeFilter : public CmObjectFilter
{
public:
    explicit UWindowTypeFilter(int32_t kind) : kind_(kind) {}
    bool test(CmObject* item) override;

private:
    int32_t kind_;
};

// Windows that answer the message "ModelCompare" with exactly 1. The message carries the model
// under "Model", or the list of models under "Models" (as plain pointers: the filter neither
// retains nor owns them). Without a model or list every object passes, null included.
class UWindowModelFilter : public CmObjectFilter
{
public:
    explicit UWindowModelFilter(CmObject* model);
    explicit UWindowModelFilter(CmContainer* models);
    ~UWindowModelFilter() override;
    UWindowModelFilter(const UWindowModelFilter&) = delete;
    UWindowModelFilter& operator=(const UWindowModelFilter&) = delete;

    bool test(CmObject* item) override;
    bool hasModel() const { return hasModel_; }

private:
    FMessage* message_;
    bool hasModel_;
};

} // namespace vorn

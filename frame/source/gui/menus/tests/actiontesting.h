// Helpers of the undo tests: a small document of cells, a step that sets one cell, a step whose
// operations can be told to fail, and an event loop whose clock the test sets.
#pragma once

#include "gui/menus/gaction.h"
#include "gui/app/ueventloop.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vorn::actiontest {

using Document = std::array<int, 4>;

// Sets one cell of a document; merges a newer step on the same cell when mergeable.
class CellStep : public GActionTarget
{
public:
    CellStep(Document& document, int cell, int value, bool mergeable = false)
        : document_(document), cell_(cell), value_(value), mergeable_(mergeable)
    {
    }

    bool doAction() override
    {
        old_ = document_[size_t(cell_)];
        document_[size_t(cell_)] = value_;
        return true;
    }
    bool undoAction() override
    {
        document_[size_t(cell_)] = old_;
        return true;
    }
    bool redoAction() override
    {
        document_[size_t(cell_)] = value_;
        return true;
    }
    bool getDescription(String& description) override
    {
        description.printf8("cell %d = %d", cell_, value_);
        return true;
    }
    bool merge(IActionTarget* newer) override
    {
        auto* other = dynamic_cast<CellStep*>(newer);
        if (!mergeable_ || !other || other->cell_ != cell_)
            return false;
        mergedFrom_.push_back(value_);
        value_ = other->value_;
        return true;
    }
    void unmerge(IActionTarget* newer) override
    {
        if (mergedFrom_.empty())
            return;
        value_ = mergedFrom_.back();
        mergedFrom_.pop_back();
    }
    int cell() const { return cell_; }

private:
    Document& document_;
    int cell_;
    int value_;
    int old_ = 0;
    bool mergeable_;
    std::vector<int> mergedFrom_;
};

// Writes each call into a shared log; each operation can be told to fail, and the step can give
// a description or report that it had nothing to undo.
class LoggingStep : public GActionTarget
{
public:
    LoggingStep(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}

    bool doAction() override
    {
        log_.push_back("do " + name_);
        if (emptyAfterDo)
            setState(kActionEmpty);
        return !failDo;
    }
    bool undoAction() override
    {
        log_.push_back("undo " + name_);
        return !failUndo;
    }
    bool redoAction() override
    {
        log_.push_back("redo " + name_);
        return !failRedo;
    }
    bool getDescription(String& text) override
    {
        if (description.empty())
            return false;
        text.assign8(description.c_str());
        return true;
    }
    bool merge(IActionTarget*) override
    {
        log_.push_back("merge " + name_);
        return acceptMerge;
    }
    void unmerge(IActionTarget*) override { log_.push_back("unmerge " + name_); }

    bool failDo = false;
    bool failUndo = false;
    bool failRedo = false;
    bool emptyAfterDo = false;
    bool acceptMerge = false;
    std::string description;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// An event loop whose tick counter the test sets; installed for the life of the holder.
class ClockLoop : public UEventLoop
{
public:
    uint32_t getTicks() override { return now; }
    uint32_t now = 100000;
};

class InstalledClock
{
public:
    InstalledClock()
    {
        auto loop = std::make_unique<ClockLoop>();
        clock_ = loop.get();
        previous_ = UEventLoop::install(std::move(loop));
    }
    ~InstalledClock() { UEventLoop::install(std::move(previous_)); }
    InstalledClock(const InstalledClock&) = delete;
    InstalledClock& operator=(const InstalledClock&) = delete;

    void advance(uint32_t milliseconds) { clock_->now += milliseconds; }

private:
    ClockLoop* clock_;
    std::unique_ptr<UEventLoop> previous_;
};

// A new action around a new step; the caller owns the action.
inline GAction* newCellAction(Document& document, int cell, int value, bool mergeable = false)
{
    auto* action = new GAction("Edit", "Set");
    action->addTarget(new CellStep(document, cell, value, mergeable), false);
    return action;
}

} // namespace vorn::actiontest

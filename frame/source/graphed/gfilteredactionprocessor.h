// GFilteredActionProcessor, a view of an undo history whose Undo and Redo reach only the
// actions that pass its filter, and GCombinedActionProcessor, several processors joined into one
// undo order.
#pragma once

#include "graphed/gactionprocessor.h"

#include <vector>

namespace vorn {

// Undo through the view reverts the nearest filtered action (moving it next in line in the
// source) and leaves later actions done. Re-announces every change of its source. Without a
// source it answers as an empty history that is always busy. GUI thread only.
class GFilteredActionProcessor : public GActionProcessorBase
{
public:
    VORN_DECLARE_CMCLASS(GFilteredActionProcessor, GActionProcessorBase)

    // Retains the source and takes ownership of the filter.
    GFilteredActionProcessor(GActionProcessor* source = nullptr, CmObjectFilter* filter = nullptr);

    bool recordPerformedAction(GAction* action) override;
    bool undo() override;
    bool redo() override;
    GAction* getUndoAction() override;
    GAction* getRedoAction() override;
    GAction* findAction(CmObjectFilter* filter) override;
    bool collectActions(CmObjectFilter* filter, CmContainer& container) override;
    bool clearHistory() override;
    bool removeAction(GAction* action) override;
    bool removeTargets(CmObjectFilter* filter) override;
    void suspend(bool on) override;
    bool isBusy() const override;

    void onChanged(CmObject* changedObject, int32_t message) override;

    GActionProcessor* getSource() const { return source_; }

protected:
    ~GFilteredActionProcessor() override;

private:
    GActionProcessor* source_;
    CmObjectFilter* filter_;
};

// Keeps the order in which its members recorded, undid and redid, so that Undo and Redo go to
// the member whose action is next. Only changes seen while it watches count. GUI thread only.
class GCombinedActionProcessor : public GActionProcessorBase
{
public:
    VORN_DECLARE_CMCLASS(GCombinedActionProcessor, GActionProcessorBase)

    GCombinedActionProcessor() = default;

    // Retains the member and listens to its changes.
    void addProcessor(GActionProcessorBase* processor);
    // The member that records new actions (no reference); the global processor when none.
    void setRecordingProcessor(GActionProcessorBase* processor) { recorder_ = processor; }

    bool recordPerformedAction(GAction* action) override;
    bool undo() override;
    bool redo() override;
    GAction* getUndoAction() override;
    GAction* getRedoAction() override;
    GAction* findAction(CmObjectFilter* filter) override;
    bool collectActions(CmObjectFilter* filter, CmContainer& container) override;
    bool clearHistory() override;
    bool removeAction(GAction* action) override;
    bool removeTargets(CmObjectFilter* filter) override;
    void suspend(bool on) override;
    bool isBusy() const override;

    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~GCombinedActionProcessor() override;

private:
    static void removeTopmost(std::vector<GActionProcessorBase*>& order, GActionProcessorBase* member);
    static void removeAll(std::vector<GActionProcessorBase*>& order, GActionProcessorBase* member);
    bool isMember(const CmObject* object) const;

    std::vector<IPtr<GActionProcessorBase>> members_;
    // The top of each order is its back.
    std::vector<GActionProcessorBase*> undoOrder_;
    std::vector<GActionProcessorBase*> redoOrder_;
    GActionProcessorBase* recorder_ = nullptr;
};

} // namespace vorn

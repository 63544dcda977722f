// The undo history against a model: a fixed-seed random run of edits, quick (merging) edits,
// undos, redos, branch switches, filtered undos and redos and switches of the branch option on
// a small document, with and without an undo limit, compared with a model tree after every step.
#include "graphed/gactionprocessor.h"

#include "base/updatehandler.h"
#include "collect/cmcontainer.h"
#include "gui/menus/gactionnode.h"
#include "gui/menus/tests/actiontesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

using actiontest::CellStep;
using actiontest::Document;

// Passes the steps that edit cell 0.
class FirstCellFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        auto* step = dynamic_cast<CellStep*>(item);
        return step && step->cell() == 0;
    }
};

// What the history should hold: a tree of document states.
struct ModelNode
{
    // Points upwards without owning; the children are owned by their parent. Erasing a child
    // therefore destroys its whole branch.
    ModelNode* parent = nullptr;
    std::vector<std::unique_ptr<ModelNode>> children;
    // The child that redo follows: the newest one recorded, or the one chosen by goTo. It is null
    // only where there are no children.
    ModelNode* selected = nullptr;
    // The state after this step. For the root it is the state below the oldest step still held.
    Document document{};
    int cell = -1;
    std::string title;
};

// Undo and redo only move current; the steps stay in the tree. Current always lies on the path of
// selected children that starts at the root, which is why prune can delete everything off that
// path without losing it.
class Model
{
public:
    // Current points into the object itself, so a Model must stay where it was made.
    Model() { current = &root; }

    void record(Document after, int cell, std::string title, uint32_t now, bool branches, int32_t limit)
    {
        // A quick edit of the same cell replaces the last step, provided nothing hangs below it. A
        // gap of 100 merges and one of 1000 does not. Time counts from the last record, merged
        // ones included, so a chain of quick edits can go on merging for longer than 800. The root
        // is no step and never takes part.
        if (current != &root && current->children.empty() && current->cell == cell && int32_t(now - lastRecord) < 800) {
            current->document = after;
            current->title = std::move(title);
            lastRecord = now;
            return;
        }
        lastRecord = now;
        // Without branches a new edit drops everything that could be redone. With them the old
        // children stay and become other branches.
        if (!branches) {
            current->children.clear();
            current->selected = nullptr;
        }
        auto node = std::make_unique<ModelNode>();
        node->parent = current;
        node->document = after;
        node->cell = cell;
        node->title = std::move(title);
        // The plain pointer is taken before the move below empties the unique one.
        ModelNode* added = node.get();
        current->children.push_back(std::move(node));
        current->selected = added;
        current = added;
        if (limit > 0) {
            // Counts steps from the new one upwards and cuts below the limit-th. With limit 5, the
            // sixth step in a row reaches step 2, which is hung under the root while step 1 goes.
            // With limit 1 the new step itself is hung there.
            int32_t counted = 0;
            for (ModelNode* walk = added; walk != &root; walk = walk->parent)
                if (++counted == limit) {
                    if (walk->parent != &root)
                        rehang(walk);
                    break;
                }
        }
    }
    bool undo()
    {
        if (current == &root)
            return false;
        current = current->parent;
        return true;
    }
    bool redo()
    {
        if (!current->selected)
            return false;
        current = current->selected;
        return true;
    }
    // Positions are the places in this list. Children are pushed last to first so that the oldest
    // is popped first, which lists the branches in the order they were made. An empty history has
    // one leaf, the root, and so one position.
    std::vector<ModelNode*> leaves()
    {
        std::vector<ModelNode*> out;
        std::vector<ModelNode*> stack{&root};
        while (!stack.empty()) {
            ModelNode* node = stack.back();
            stack.pop_back();
            if (node->children.empty())
                out.push_back(node);
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                stack.push_back(it->get());
        }
        return out;
    }
    // Follows the selected children to the end and not to current, so undoing doesn't change the
    // position.
    int32_t currentPosition()
    {
        ModelNode* leaf = &root;
        while (leaf->selected)
            leaf = leaf->selected;
        std::vector<ModelNode*> all = leaves();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == leaf)
                return int32_t(i);
        return -1;
    }
    // Refuses a position out of range and the one already current. Otherwise it selects every step
    // from the leaf up to the root, so that redo follows this branch later, and ends with the
    // whole branch done.
    bool goTo(int32_t position)
    {
        std::vector<ModelNode*> all = leaves();
        if (position < 0 || position >= int32_t(all.size()) || position == currentPosition())
            return false;
        ModelNode* leaf = all[size_t(position)];
        for (ModelNode* walk = leaf; walk->parent; walk = walk->parent)
            walk->parent->selected = walk;
        current = leaf;
        return true;
    }
    static bool passes(const ModelNode* node) { return node->cell == 0; }
    // Undoes the nearest passing step together with the newer ones above it. If none passes,
    // nothing moves.
    bool undoUntil()
    {
        for (ModelNode* walk = current; walk != &root; walk = walk->parent)
            if (passes(walk)) {
                current = walk->parent;
                return true;
            }
        return false;
    }
    // Redoes up to the next passing step, then also the steps behind it that don't pass. For steps
    // on cells 1, 0, 2, 0 it stops after the 2. If none passes, nothing moves.
    bool redoUntil()
    {
        ModelNode* target = nullptr;
        for (ModelNode* walk = current->selected; walk && !target; walk = walk->selected)
            if (passes(walk))
                target = walk;
        if (!target)
            return false;
        current = target;
        while (current->selected && !passes(current->selected))
            current = current->selected;
        return true;
    }
    // Walks the selected path and erases every other child along it.
    void prune()
    {
        for (ModelNode* node = &root; node; node = node->selected)
            for (auto it = node->children.begin(); it != node->children.end();)
                it = it->get() == node->selected ? it + 1 : node->children.erase(it);
    }

    ModelNode root;
    ModelNode* current;
    uint32_t lastRecord = 0;

private:
    // Keeps the node (and what hangs below it) as the root's only child.
    void rehang(ModelNode* node)
    {
        // Order matters: the kept node is moved out and the old parent's document copied before
        // the root's children are cleared, since clearing destroys the old parent and the other
        // branches with it.
        ModelNode* parent = node->parent;
        std::unique_ptr<ModelNode> kept;
        for (auto& child : parent->children)
            if (child.get() == node)
                kept = std::move(child);
        // Below the kept node lies the state its old parent had.
        root.document = parent->document;
        root.children.clear();
        kept->parent = &root;
        root.selected = kept.get();
        root.children.push_back(std::move(kept));
    }
};

// A missing action reads as "-", the same text the comparisons use for a model with nothing to
// undo or redo.
std::string titleOf(GAction* action) { return action ? std::string(String(action->getTitle()).text8()) : "-"; }

class HistoryModelRun : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        setMaximumUndoCount(GetParam());
        setUndoBranches(false);
    }
    void TearDown() override
    {
        // The limit and the branch option apply to all histories, so both are put back for later
        // tests; -1 means no limit.
        setMaximumUndoCount(-1);
        setUndoBranches(false);
    }
};

TEST_P(HistoryModelRun, EveryStepLeavesTheDocumentAsTheModelSays)
{
    const int32_t limit = GetParam();
    const char* countText = std::getenv("VORN_UNDO_MODEL_STEPS");
    // A text that isn't a number gives 0, which is raised to one step.
    const int steps = countText ? std::max(1, std::atoi(countText)) : 3000;
    actiontest::InstalledClock clock;
    // Moves by the same gaps as the installed clock. Only the differences count, so the two need
    // not start alike.
    uint32_t now = 100000;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    Document document{};
    Model model;
    FirstCellFilter filter;
    bool branches = false;
    // The last steps, for the failure messages.
    std::vector<std::string> trace;
    // The seed is fixed, so a failure comes back in the next run, and it differs for each limit.
    // Every draw counts: adding or moving one changes all later steps.
    std::mt19937 random(20261227u + uint32_t(limit + 1));

    for (int step = 0; step < steps; ++step) {
        // Out of 100: 40 edits, 18 undos, 16 redos, 10 branch switches, 7 filtered undos, 7
        // filtered redos and 2 switches of the option.
        const uint32_t kind = random() % 100;
        const bool quick = random() % 4 == 0;
        const uint32_t gap = quick ? 100 : 1000;
        clock.advance(gap);
        now += gap;
        std::string what;
        if (kind < 40) {
            const int cell = int(random() % 4);
            // Never 0 and never repeated, so every edit changes the document and each state can be
            // told apart.
            const int value = step + 1;
            const std::string title = "e" + std::to_string(step);
            IPtr<GAction> action = IPtr<GAction>::adopt(actiontest::newCellAction(document, cell, value, true));
            ASSERT_TRUE(history->performAction(action, String(title.c_str()).text16()));
            // The model takes the state the real edit produced. What gets tested is whether later
            // moves lead back to the recorded states.
            Document after = document;
            model.record(after, cell, title, now, branches, limit);
            what = "edit " + title;
        } else if (kind < 58) {
            EXPECT_EQ(history->undo(), model.undo()) << "step " << step;
            what = "undo";
        } else if (kind < 74) {
            EXPECT_EQ(history->redo(), model.redo()) << "step " << step;
            what = "redo";
        } else if (kind < 84) {
            const int32_t count = history->countPositions();
            ASSERT_EQ(count, int32_t(model.leaves().size())) << "step " << step;
            ASSERT_EQ(history->getCurrentPosition(), model.currentPosition()) << "step " << step;
            // May equal the count, one past the last position, so the refusal is tried as well.
            const int32_t position = int32_t(random() % uint32_t(count + 1));
            EXPECT_EQ(history->goToPosition(position), model.goTo(position)) << "step " << step;
            what = "go to " + std::to_string(position);
        } else if (kind < 91) {
            EXPECT_EQ(history->undoUntil(&filter), model.undoUntil()) << "step " << step;
            what = "undo until";
        } else if (kind < 98) {
            EXPECT_EQ(history->redoUntil(&filter), model.redoUntil()) << "step " << step;
            what = "redo until";
        } else {
            branches = !branches;
            setUndoBranches(branches);
            // Switching off removes the inactive branches from the history, so the model drops
            // them too. Switching on changes nothing in the tree.
            if (!branches)
                model.prune();
            what = branches ? "branches on" : "branches off";
        }
        trace.push_back(std::to_string(step) + " " + what + (quick ? " (quick)" : ""));
        if (trace.size() > 12)
            trace.erase(trace.begin());
        std::string recent;
        for (const std::string& line : trace)
            recent += line + "; ";
        ASSERT_EQ(document, model.current->document) << recent;
        ASSERT_EQ(titleOf(history->getUndoAction()), model.current == &model.root ? "-" : model.current->title)
            << "step " << step << " after " << what;
        ASSERT_EQ(titleOf(history->getRedoAction()), model.current->selected ? model.current->selected->title : "-")
            << "step " << step << " after " << what;
        if (limit > 0) {
            int32_t depth = 0;
            // The node without an action is the root, so only real steps are counted.
            for (GActionNode* node = history->getCurrent(); node->getAction(); node = node->getParent())
                ++depth;
            ASSERT_LE(depth, limit) << "step " << step;
        }
    }
    // Undoing everything the history still holds gives back the state below its oldest action.
    while (history->undo()) {
    }
    EXPECT_EQ(document, model.root.document);
    // Without a limit no step was ever dropped, so undoing everything must lead back to the empty
    // document.
    if (limit < 0) {
        EXPECT_EQ(document, Document{});
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, HistoryModelRun, ::testing::Values(-1, 5, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Test names may not contain a minus sign, so -1 gets a word, while 5
                             // becomes Limit5.
                             return info.param < 0 ? std::string("Unlimited") : "Limit" + std::to_string(info.param);
                         });

} // namespace
} // namespace vorn

// GCommandInformer and GMacroCommandInformer: the command manager as the two trees of the
// key-commands dialog, the commands by category with their keys and "Store" marks, and the macros
// with their steps.
#pragma once

#include "graphed/gtreeinformer.h"

#include <cstdint>

namespace vorn {

class GCommand;
class GCommandManager;

// The root object is the manager; its children are the categories in the manager's order, a
// category's children its commands. Columns "Commands", "Keys" and, unless kStoreHidden is set,
// "Store". GUI thread only.
class GCommandInformer : public GTreeInformer
{
public:
    VORN_DECLARE_TYPE(GCommandInformer, GTreeInformer)

    static constexpr int32_t kStoreHidden = 0x10;
    static constexpr int32_t kKeysColumn = 1;
    static constexpr int32_t kStoreColumn = 2;

    // The manager is not owned: it outlives the dialog.
    GCommandInformer(GTree* tree, GCommandManager* manager);
    GCommandInformer(const GCommandInformer& other);

    CmObject* clone() const override { return new GCommandInformer(*this); }

    FString getTitle(CmObject* object) override;
    // "Keys": the command's key texts joined by "; "; "Store": the mark of a marked entry.
    bool drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column) override;
    bool setupColumns(UColumnList& columns) override;
    // A click in "Store" inverts the entry's mark and gives it to its whole subtree, or with a
    // modifier held to the whole tree; the viewer (a GTreeViewerBase) redraws.
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) override;
    bool hasChildren(CmObject* object, GTreeEntry* parent) override;
    bool filter(GTreeEntry* entry) override { return true; }
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override;

    GCommandManager* getManager() const { return manager_; }
    bool isStoreShown() const { return (getInformerFlags() & kStoreHidden) == 0; }
    void setStoreShown(bool shown);
    // The translated key texts of the command joined by "; "; empty without keys.
    FString getKeysText(const GCommand& command) const;

protected:
    ~GCommandInformer() override = default;

private:
    GCommandManager* manager_;
};

// Told of a macro renamed in the macro tree. Not owned by the informer.
class IMacroRenameListener
{
public:
    virtual void macroChanged(GCommand* macro) = 0;

protected:
    ~IMacroRenameListener() = default;
};

// The root object is the manager, shown as "Macros"; its children are the macros, a top-level
// macro's children its steps. Macros can be renamed in place. GUI thread only.
class GMacroCommandInformer : public GTreeInformer
{
public:
    VORN_DECLARE_TYPE(GMacroCommandInformer, GTreeInformer)

    GMacroCommandInformer(GTree* tree, GCommandManager* manager, IMacroRenameListener* listener);
    GMacroCommandInformer(const GMacroCommandInformer& other);

    CmObject* clone() const override { return new GMacroCommandInformer(*this); }

    FString getTitle(CmObject* object) override;
    // Refused with an alert when another macro has the name; else the macro takes the text as
    // title and name, the listener hears of it and the manager announces a deferred change.
    bool renameEntry(GTreeEntry* entry, const ConstString& text) override;
    // The macro tree shows no icons.
    int32_t getObjectIcon(CmObject* object, bool open, UBitmap*& icon) override;
    bool setupColumns(UColumnList& columns) override;
    bool hasChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override;
    bool canRename(CmObject* object) override;

    GCommandManager* getManager() const { return manager_; }

protected:
    ~GMacroCommandInformer() override = default;

private:
    GCommandManager* manager_;
    IMacroRenameListener* listener_;
};

} // namespace vorn

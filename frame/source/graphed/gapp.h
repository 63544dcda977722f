// GApplication, the application base of the document framework: its documents, the undo
// histories the Edit commands act on, saving and loading documents, the File and Edit commands
// and the Undo and Redo menu entries.
#pragma once

#include "base/fstring.h"
#include "gui/app/uapplication.h"

#include <vector>

namespace vorn {

class CmContainer;
class FFileType;
class FNPath;
class FPath;
class FStream;
class GActionProcessor;
class GDocument;
class UCommandMenuItem;
class UMenu;
class UMenuBar;
class UMenuItem;

// One instance, made and used on the GUI thread.
class GApplication : public UApplication
{
public:
    VORN_DECLARE_TYPE(GApplication, UApplication)

    // The application when it is a GApplication; null otherwise. No reference added.
    static GApplication* get();

    // The application of the mode and name (UApplication); makes the global undo history current
    // and makes it the fallback processor.
    explicit GApplication(int32_t mode = 0, const char* name = nullptr);

    // Adds the settings selected by the GlobalPreference flags to the global preferences
    // manager, bound to the user-defaults section "GApplication"; nothing without a manager.
    void registerGlobalPreferences(int32_t flags);
    // Told of a new knob mode; nothing here.
    virtual void onKnobModeChanged(int16_t mode) {}
    // Makes a new document; none here.
    virtual GDocument* newDocument(CmObject* argument) { return nullptr; }
    // Reads the document at the path, or, unless reopening, answers the open document of that
    // path (or of the same file named another way: "./", "..", a link); either way with one
    // reference for the caller. Without a path the user picks one in the
    // open dialog ("Open", the types of collectFileTypes, starting in the folder remembered under
    // "Project", which then remembers the chosen file's). Null when the dialog is cancelled, the
    // file cannot be opened, holds no document, or the document has no content.
    virtual GDocument* loadDocument(FPath* path, bool reopen);
    // The open document of the file at the path, the same file named another way included, as
    // loadDocument finds it, passing over the one excepted; no reference added, null when no
    // other open document is of that file.
    GDocument* findOpenDocument(FPath& path, const GDocument* except = nullptr) const;
    // The system's error (errno) that kept the last loadDocument from opening its file; 0 when
    // the file opened, none was tried (a cancelled dialog) or it failed for another reason.
    int32_t getLoadError() const { return loadError_; }
    // Writes the document through writeDocumentFile to the path (a native one), else to the
    // document's own. The file is replaced only when it was written whole: a failed save
    // keeps the old file and answers false, and a document that was modified stays modified.
    // Only a save of the document's own file clears its modified state: a copy written to
    // another path leaves it as it was.
    virtual bool saveDocument(GDocument* document, FPath* path);
    // Whether the document may be saved to the file at the path the user chose for it in the save
    // dialog, asked before the document takes the path (Save As, the first save of a document
    // without a file), so that a save refused here changes nothing: here true.
    virtual bool canSaveTo(GDocument& document, FPath& path) { return true; }
    // The system's error (errno) that made the last failed saveDocument fail; 0 when it failed
    // for another reason or did not fail.
    int32_t getSaveError() const { return saveError_; }
    // The document file's content: one reference for the caller, null when the stream holds
    // no document. Here the root object of a binary object archive.
    virtual GDocument* readDocumentFile(FStream& stream);
    // Writes the document as the file's content; false when it is not written whole. Here as
    // the root object of a binary object archive.
    virtual bool writeDocumentFile(GDocument& document, FStream& stream);
    // The document the File commands work on; none here.
    virtual GDocument* getActiveDocument() { return nullptr; }
    // File Close of an active document that has no window: asks canCloseDocument, then
    // discardDocument. False when the user cancels or the save fails; the document stays open.
    bool closeDocument(GDocument& document);
    // Whether the document may close: true when it is not modified; else a question (kind 1)
    // "Do you want to save the project "%s"?" with the file's name, or "Do you want to save
    // this project?" without a file, buttons "Save", "Don't Save", "Cancel". "Save" saves (the
    // save dialog first when the document has no path) and answers whether that succeeded;
    // "Don't Save" true; "Cancel" or the box closed otherwise false.
    virtual bool canCloseDocument(GDocument& document);
    // Before the program quits: every modified document is asked in turn through
    // canCloseDocument, the active one last. False, with every document kept open, as soon as
    // one question is cancelled or its save fails.
    bool canQuit(bool logonEnding) override;
    // Closes the document's window and lets go of what the application holds of the document,
    // asking nothing; the caller keeps the document alive meanwhile. Here the window closes
    // and the document leaves the document list.
    virtual void discardDocument(GDocument& document);
    // Appends the document file types (not referenced) the open and save dialogs offer: here the
    // document file type.
    virtual void collectFileTypes(bool forOpening, CmContainer& types);
    // The file type of documents: an empty type here.
    virtual const FFileType& getDocumentFileType();
    // Whether the path's file type is one of the types offered for opening.
    bool canOpen(FPath* path);
    // A path opened from outside (the command line, another instance, a component): loaded
    // when canOpen accepts it. False otherwise.
    bool openDocument(const char16_t* path, int32_t flags) override;

    void addDocument(GDocument* document);
    void removeDocument(GDocument* document);
    const std::vector<GDocument*>& getDocuments() const { return documents_; }

    GActionProcessor* getGlobalProcessor() const { return global_.get(); }
    GActionProcessor* getCurrentProcessor() const { return current_.get(); }
    // The default history when set, else the global one.
    GActionProcessor* getDefaultProcessor() const;
    // Null means the default history; a change posts "UpdateEditMenus".
    void setCurrentProcessor(GActionProcessor* processor);
    // The current history follows a new default when it was the global one, and falls back to
    // the global one when the default it was is cleared.
    void setDefaultProcessor(GActionProcessor* processor);

    // The Undo and Redo entries (tags 8 and 9) of the bar show the history's next actions.
    void updateUndoItems(UMenuBar* bar, GActionProcessor* processor);
    void updateEditMenus();

    // Recent documents: adds the path to the list and refills the submenus when it changed.
    void addRecentDocument(FPath* path);
    // A new submenu of the recent documents (the application keeps a reference), filled at
    // once and put into the File menu when there is one: before the item just above Quit, after
    // a separator of its own (appended where Quit is missing or first).
    UMenu* addRecentDocumentsMenu(const ConstString& title);
    // Refills the submenu, or every one for null: at most 30 numbered entries, enabled only
    // with entries.
    void updateRecentDocumentsMenus(UMenu* menu);
    // Accepts a listed path whose file exists; for a missing file asks whether to remove the
    // entry. False for every path not opened.
    bool confirmRecentDocument(FPath* path);

    // Registers the framework's command table (File, Edit and Navigate commands with their
    // default keys) with the global command manager; nothing without one.
    // Inserts an item bound to the command into the menu at the index (-1 appends), titled
    // with the title (null or empty: the command's); null when no command can be had.
    virtual UCommandMenuItem* insertCommandItem(UMenu& menu, const char* category, const char* name,
                                                const char16_t* title, int32_t index);
    static void registerCommands();
    // The item with the tag in the menu or its submenus, bound to the command; null when the
    // menu holds no such item.
    UMenuItem* bindItemByTag(UMenu& menu, int32_t tag, const char* category, const char* name);
    // Makes the command (registered with the title when it is not yet) the item's target, greys
    // the item out when the command is disabled and may grey it, and shows the command's first key.
    virtual void bindMenuItem(UMenuItem& item, const char* category, const char* name, const char16_t* title);
    // The shell's File and Edit menus with their items bound to the File and Edit commands, and
    // "Preferences..." and "Key Commands..." after "Revert".
    UMenuBar* createMainMenu() override;
    // The shell's steps, then the recent-documents menus are filled.
    void onMainWindowReady() override;
    // A window whose controller offers an undo history makes it the current one while it is
    // active; its deactivation falls back to the default history. A controller without a
    // history of its own offers the default, which the owner of the active project sets to
    // the project's, so Undo stays on the project's history. Only whole histories
    // (GActionProcessor) become current; a filtered or combined processor is left alone.
    void onWindowActivated(UWindow* window, bool active) override;
    // Stops keeping a recent-documents menu; any other menu is offered to the command manager
    // (its macro menus), and only then to the shell.
    void onMenuDestroyed(UMenu* menu) override;

    // An object the program attaches (the application keeps a reference); null clears it.
    void setDocumentManager(CmObject* manager);
    CmObject* getDocumentManager() const override { return documentManager_.get(); }

    // "UpdateEditMenus", and the File and Edit commands ("Interpret" and "CanInterpret"). File
    // Open answers -1 when the file chosen does not open (cannot be read, is refused as damaged,
    // holds no document), 1 when a document opened or came forward or the dialog was cancelled.
    int64_t notify(FMessage* message) override;

protected:
    ~GApplication() override;
    // loadDocument without adding the document to the recent documents, for an open that goes on
    // after the read and adds it once the document opened whole; read tells whether the file was
    // read (not an open document answered).
    GDocument* loadUnlistedDocument(FPath* path, bool reopen, bool& read);

private:
    int32_t interpretFile(const ConstString& name, bool perform);
    // Saves the document to its path, asking for one first when it has none; false when the
    // dialog is cancelled or the save fails.
    bool saveToOwnPath(GDocument& document);
    // The save dialog ("Save As", the types of collectFileTypes) starting at the document's path or
    // default folder; a default without a folder keeps its name in the folder of the last document
    // opened or saved, else in $HOME. The chosen path, with one reference, is remembered for the
    // next; null when cancelled.
    FNPath* askSavePath(GDocument& document);
    int32_t interpretEdit(const ConstString& name, bool perform);

    std::vector<GDocument*> documents_;
    std::vector<IPtr<UMenu>> recentMenus_;
    IPtr<GActionProcessor> global_;
    IPtr<GActionProcessor> current_;
    IPtr<GActionProcessor> default_;
    IPtr<CmObject> documentManager_;
    int32_t saveError_ = 0;
    // Set while "Save New Version" saves: the file takes only a free name.
    bool savingNewVersion_ = false;
    int32_t loadError_ = 0;
    // Whether the last loadDocument had a file to read: given, or chosen in the open dialog.
    bool fileTried_ = false;
};

} // namespace vorn

// PArrangement, the document of one open project: its event tree and setup, author, company
// and default title, the version record of its file's writer, the window manager's layouts of
// the project, the media attributes describing it, and its audio set-up as the engine asks for
// it.
#pragma once

#include "engine/iaudiosetup.h"
#include "graphed/gdocument.h"
#include "media/qvpattributes.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class FNPath;
class MFolderTrack;
class MListNode;
class MMacroCommand;
class MRoot;
class PAppVersion;
class PArrangeSetup;

// GUI thread only. A usable document has both a root and a setup; while it owns its root the
// root is in the project list and points back at the document and its audio set-up.
class PArrangement : public GDocument, public IAudioSetup
{
public:
    VORN_DECLARE_CMCLASS(PArrangement, GDocument)

    enum Flags : uint32_t
    {
        kAutoSavedChanges = 0x1, // the changes since the last save were written by an auto-save only
        kAutoSaveFailed = 0x2,
        kConversionPending = 0x4,
        kFolderCreatedForProject = 0x8, // the application made the project's folder itself
    };

    // The user defaults section of the personal data.
    static constexpr const char* kDefaultsSection = "Arrangement";

    // Empty, for the class factory: filled by readBinary or restore.
    PArrangement();
    // A new project in the folder (may be null): a setup seeded from the defaults when a
    // folder is given, the transport's display format, the audio device's rate when it does
    // not take the setup's; a missing folder is created (the alert "Could not create project
    // directory!" when that fails, and the project is made all the same); a new root of the
    // setup's length in that folder; a unique title "Untitled<n>"; with a folder the default
    // author and company; the root joins the project list.
    explicit PArrangement(FNPath* folder);
    PArrangement(const PArrangement&) = delete;
    PArrangement& operator=(const PArrangement&) = delete;

    // A project document is not copied.
    CmObject* clone() const override { return nullptr; }

    MRoot* getRoot() const { return root_; }
    PArrangeSetup* getSetup() const { return setup_; }
    const String& getAuthor() const { return author_; }
    // The author, the company and the default title, each held to what its stored forms take
    // (holdStoredTexts).
    void setAuthor(const ConstString& text);
    const String& getCompany() const { return company_; }
    void setCompany(const ConstString& text);
    const String& getDefaultTitle() const { return defaultTitle_; }
    void setDefaultTitle(const ConstString& text);
    uint32_t getFlags() const { return flags_; }
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    uint32_t getLastSaveTicks() const { return lastSaveTicks_; }
    void setLastSaveTicks(uint32_t ticks) { lastSaveTicks_ = ticks; }

    // Modified when the document's flag is set, when (not asked for an auto-save) an auto-save
    // alone wrote the last changes, when the project is active and the window manager's
    // layouts changed, or when the project model changed.
    bool isModified(bool forAutoSave) const;
    bool isModified() const override { return isModified(false); }
    // A project can always be saved.
    bool canSave() const override { return true; }
    // Clears the window manager's layout change (while the project is the active one), the
    // model's change and the document's flag.
    void resetModified();
    // "Untitled" (translated) and the first number from 1 that no other project document
    // without a path has as its title.
    void makeUniqueTitle();

    // The document's path; the root's node gets the dirty flag 4 and announces the change. The
    // active project whose folder (MRoot::findProjectFolder) this changes gives the engine its
    // record folder anew (VstDeck::setRecordFolderFromProject). A record folder made so in a
    // folder the project's file was not written into since (see onSaved) is removed again, while
    // empty, when the path leaves that folder: a failed Save As leaves nothing there. GUI thread.
    void setPath(FPath* path) override;
    // The application wrote the project's file whole at the document's path: the record folder
    // the path made there stays the project's.
    void onSaved();
    // The project folder, with the title as file name unless the title begins with "Untitled".
    void getDefaultPath(FPath& out) const override;
    bool getSavedByVersion(String& application) const override;
    // The record of the file's writer (a reference of the document's own); null clears it.
    void setSavedByVersion(PAppVersion* version);
    PAppVersion* getSavedByVersionRecord() const { return savedByVersion_; }

    // The project's workspaces while it is not the active one: set takes over the caller's
    // reference; collect replaces them by the window manager's (when its workspace functions
    // are initialised; else none); get collects them while the project is the active one (the
    // manager holds only the active project's), then answers them (null when none).
    void setProjectLayouts(FAttributes* layouts);
    void collectProjectLayouts();
    FAttributes* getProjectLayouts();

    // The media attributes that describe the project to the media browser, written into the
    // project file as its part "Metadata". Set keeps a reference to the set (null clears it).
    // Get makes an empty set when there is none and, with refresh, runs updateMetadata first;
    // no reference for the caller.
    void setMetadata(QvMedia::PAttributes* metadata) { metadata_ = metadata; }
    QvMedia::PAttributes* getMetadata(bool refresh);
    // Nothing without a set. Otherwise, in this order: "MediaType" the text "Prj",
    // "MediaAuthor" the author and "MediaProjectName" the default title (both held first,
    // holdStoredTexts),
    // "AudioSampleRate" and "AudioSampleSize" those of getSampleRate and getSampleSize; with the
    // root's tempo track
    // "MusicalTempo" (its fixed tempo while it is switched to it, else the tempo at the setup's
    // start); with its signature track "MusicalSignature", the signature at the setup's start
    // as a CmRational.
    void updateMetadata();
    // Whether the application is saving a template now.
    static bool isTemplateSaveInProgress();

    // Class version 3: the root and the setup as object records, then author, company and
    // default title. Writing captures the transport's state of an active project first and
    // resets the modified state after it (an auto-save keeps it for the user). Reading takes
    // every version 0 to 3 (texts from version 1; version 2 keeps the window layout of its
    // layout selection on the root under "WLay"); false, the document unusable, when the root
    // or the setup is missing.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "Data Root", the sub-list "Setup", "Author", "Company" and "Def-Title" (texts when not
    // empty). Restoring answers false without a root.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // A change of the root's length is followed by the setup's length (deferred change 1).
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Sample Rate Changed" (the audio device changed its rate): the setup takes the device's
    // engine rate and pull factor; 1. "CreateAutomation" with the object "DeviceNode": the
    // device's track in its device folder, one undoable "Add Track" (instrument tracks and
    // their folder are inserted outside the history); 1, -1 without a device node of a known
    // kind, 0 while the root is being activated. "GetFreezeParams" with the optional object "Device": "Start" and "End" of
    // what plays into the device (without one "End" is the project's content end), "Path" the
    // project folder (MRoot::findProjectFolder) and "MaxEnd" the project length; 1, or -1 without root,
    // folder or anything playing into the device. Any other message: 0.
    int64_t notify(FMessage* message) override;

    // The project's folder track of the device kind (see getDeviceFolderInfo), found among all
    // its tracks and renamed to the folder's current translated name; a folder an earlier
    // version marked with its tag as the attribute id takes "DevF" instead. Null when none; no
    // reference for the caller.
    MFolderTrack* findDeviceFolder(int32_t kind);
    // A new device folder of the kind at the end of the root's track list, inserted through the
    // macro when one is given (performed with it), else at once outside the history. Null
    // without root, for a kind without folder, or when the insert at once failed; no reference
    // for the caller.
    MFolderTrack* createDeviceFolder(int32_t kind, MMacroCommand* macro);
    // The track list a device track of the kind goes into: its folder's, made when missing
    // (through the macro as createDeviceFolder), else the root's. Null without root.
    MListNode* getDeviceFolderNode(int32_t kind, MMacroCommand* macro);

    // The setup to the mixer's pan mode, the audio device (record file type, sample size, rate
    // and pull factor) and the transport (start, offsets, frame type, display format). full is
    // the setup dialogs' apply: the root takes the setup's length, offset changes run
    // changeProjectOffsets with quietOffsets, and the transport is located back and restarted
    // unless the rate changed. False without setup or root.
    bool applySetup(bool full, bool quietOffsets);
    // applySetup without the full steps.
    bool applyAudioSetup() { return applySetup(false, false); }
    // The display offset changed by displayDelta seconds and the bar offset by barDelta bars:
    // asks whether the content keeps its timecode or its bar positions and shifts it as one
    // undoable action "Modify project offset" that also sets the offsets; nothing is asked or
    // recorded in a project without content. quiet leaves out the question asked when only the
    // display offset changed.
    void changeProjectOffsets(double displayDelta, int32_t barDelta, bool quiet);

    // The project becomes the active one: the window manager takes its workspaces (or resets
    // them), its context becomes the root and its layout change is cleared; then the setup is
    // applied to the engine and transport (applyAudioSetup). True.
    bool activate() override;
    // The project stops being the active one: its setup takes the transport's and the audio
    // device's state as captureTransportState does, a layout change of the window manager marks
    // the document modified, the workspaces are collected and the context is cleared. Called
    // once the project list no longer names it the active one. True.
    bool deactivate() override;
    bool hasContent() override { return root_ != nullptr; }
    // The first "ProjectWindow" view component registered for the class; null with a nonzero
    // mode or without one.
    UWindow* openMainWindow(int32_t mode) override;
    // The setup takes the transport's frame rate and display format, the root's length and the
    // audio device's sample size; only while the project is active. True.
    bool captureTransportState() const;

    // The setup's rate times its pull factor; 44100 without a setup.
    double getSampleRate() const override;
    // The setup's rate; 44100 without a setup.
    double getNominalSampleRate() const override;
    // 16 without a setup.
    int32_t getSampleSize() const override;

    // The application saves a template or auto-saves: the modified state is kept by a
    // template save and kept for the user by an auto-save. Process-wide, GUI thread.
    static void setTemplateSaveInProgress(bool on);
    static void setAutoSaveInProgress(bool on);

    // The init procedure "PArrangement": the default author and company keys of the section
    // "Arrangement", and their two text preferences under "General" / "Personalization" when
    // the preference manager exists. True.
    static bool initDefaults();

protected:
    // The root leaves the project list (keeping the path under "PATH") and loses its
    // back-references; then the setup, the layouts and the version record go.
    ~PArrangement() override;

private:
    // The root's back-references, the project list and an unmodified state after reading.
    void attachReadRoot();
    // captureTransportState without asking whether the project is the active one, for its
    // deactivation, which runs once the list has let go of it.
    void takeTransportState() const;
    // The messages "CreateAutomation" and "GetFreezeParams".
    int64_t createAutomation(FMessage& message);
    int64_t answerFreezeParams(FMessage& message);
    // Cuts the author, the company and the default title at a character to what every stored
    // form of them takes, so that the document's record holds no text its reader refuses and the
    // metadata refuses none and fails the whole save: the metadata keeps the author and the title
    // as 16-bit text, whose archived string is the narrowest (its UTF-8 and four bytes, at most
    // kMaxArchivedStringBytes). A text that is cut becomes 16-bit.
    void holdStoredTexts();
    // The write steps before and after the document's own data; the texts are held first.
    bool beginWrite() const;
    void endWrite(bool wasModified) const;

    String author_;
    String company_;
    String defaultTitle_;
    uint32_t lastSaveTicks_ = 0;
    PAppVersion* savedByVersion_ = nullptr;
    MRoot* root_ = nullptr;
    PArrangeSetup* setup_ = nullptr;
    FAttributes* projectLayouts_ = nullptr;
    IPtr<QvMedia::PAttributes> metadata_;
    // The record folder setPath made in a folder no save has written the project's file into yet.
    IPtr<FNPath> unsavedRecordFolder_;
    // Changed by writing (which resets the modified state), as the document base's flag is.
    mutable uint32_t flags_ = 0;
};

} // namespace vorn

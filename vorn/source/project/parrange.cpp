// PArrangement: the project document's construction, modified state, title and path, stored
// forms, activation and its audio set-up.
#include "project/parrange.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "gui/app/uwindow.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/shell/ualertbox.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"
#include "project/pappversion.h"
#include "project/parrsetup.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"
#include "vstprocessor/vstdeck.h"

#include <utility>

namespace vorn {

namespace {
// The conversion to FUnknown goes by way of FObject, as the class has IAudioSetup for a second
// base. The object comes out without root and setup, ready for readBinary or restore.
FUnknown* createArrangement() { return static_cast<FObject*>(new PArrangement); }

constexpr double kNoSetupSampleRate = 44100.0;
constexpr int32_t kNoSetupSampleSize = 16;
// The older window layout a version-2 project keeps on its root.
constexpr uint32_t kLayoutAttribute = eventAttributeId("WLay");
// The dirty flag of the root's node when the document's path changed.
constexpr uint32_t kPathChangedFlag = 4;
// Where the root keeps its document's path after the document is gone.
constexpr uint32_t kPathAttribute = eventAttributeId("PATH");

// While this is set, endWrite returns at once, so that saving a template leaves the modified state
// and kAutoSavedChanges as they were.
bool gTemplateSaveInProgress = false;
// While this is set, endWrite still resets the modified state but notes in kAutoSavedChanges that
// the user's own save is outstanding.
bool gAutoSaveInProgress = false;

const OneTimeProcedure gDefaults(true, &PArrangement::initDefaults, "PArrangement", 50);

// The test for null comes first because getActiveRoot may answer null too: a document without root
// would otherwise pass for the active project.
bool isActiveProject(const MRoot* root) { return root && MProject::getActiveRoot() == root; }

bool sameText(const ConstString& a, const ConstString& b) { return a.length() == b.length() && a.compare(b) == 0; }

// The setup's length follows the root's, in the domain the setup keeps it in.
void takeRootLength(PArrangeSetup& setup, const MRoot& root)
{
    const TTime seconds(TTimeDomain::secondsDomain(), root.getLength());
    setup.getLength().assignConverted(seconds);
}

// The text cut at a character to what its archived 16-bit string takes. A text that cannot be
// made 16-bit (no memory for it) is left as it is: its writer then refuses it.
void holdToStoredForm(String& text)
{
    // The 16-bit units are asked of a copy, so a text that fits keeps the form it has. The units
    // also stay valid while the text itself is assigned the shortened version.
    const String wide(text);
    const char16_t* units = wide.text16();
    if (!wide.isWide())
        return;
    const int32_t kept = archivableLength(units, wide.length(), true);
    if (kept < wide.length())
        text.assign16(units, kept);
}
} // namespace

// The last argument is the class version that readBinary branches on. A change to what writeBinary
// writes needs a higher number here and a branch for the older ones there.
MetaClass PArrangement::metaClass("PArrangement", &createArrangement, nullptr, &GDocument::metaClass, 3);
namespace {
// This has to stay below the definition of metaClass: it is built from that object, and statics of
// one source file are constructed in the order they are written.
MetaClass gArrangementAlias(PArrangement::metaClass, "Project");
}

// Root and setup stay null. Both readBinary and restore refuse a document that has a root, so this
// constructor makes the ones they can fill.
PArrangement::PArrangement() = default;

PArrangement::PArrangement(FNPath* folder)
{
    setup_ = new PArrangeSetup(folder != nullptr);
    if (TGTransport* transport = TGTransport::instance())
        setup_->setTimeType(transport->getDisplayDomain().getKind());
    // A rate the device supports is left alone, even if the device runs at another one now.
    // Otherwise rate and pull factor are taken together, because getSampleRate multiplies them: a
    // setup at 96000 on a device that refuses this and runs at 48000 becomes 48000 with the
    // device's factor.
    if (PAudioDevice* device = findStudioAudioDevice(); device && !device->isSampleRateSupported(setup_->getSampleRate())) {
        setup_->setSampleRate(float(device->getSampleRate()));
        setup_->setPullFactor(device->getPullFactor());
    }
    if (folder) {
        FNFileSystem& files = FNFileSystem::instance();
        if (!files.exists(folder) && !files.createFolder(folder))
            showAlert(UTranslator::translateText(u"Could not create project directory!"), 0);
    }
    // The reference made here is the document's own, released in the destructor. The root gets its
    // length from the setup, so the setup has to be complete by now.
    root_ = new MRoot;
    root_->setDocument(this);
    root_->setAudioSetup(this);
    root_->setStart(0.0);
    root_->setLength(setup_->getLength().getSeconds());
    if (folder)
        root_->setWorkingDirectory(folder);
    // The dependency starts after start and length are set, so these first values do not come back
    // through onChanged.
    FObject::addDependent(static_cast<IDependent*>(root_), static_cast<IDependent*>(this));
    makeUniqueTitle();
    if (folder)
        if (FDefaults* section = FDefaultPool::instance().getSection(kDefaultsSection, 0, true)) {
            // The setters are used rather than the members, so a default that is too long is cut
            // like one typed by the user.
            if (const char16_t* author = section->getString("Default Author Name"))
                setAuthor(ConstString(author));
            if (const char16_t* company = section->getString("Default Company Name"))
                setCompany(ConstString(company));
        }
    // The root joins the list last: whoever finds it there gets a root that already has its
    // document, audio set-up, length and folder.
    if (MProject* projects = MProject::getInstance())
        projects->addRoot(root_);
}

PArrangement::~PArrangement()
{
    // The root may outlive the document, since others can hold references to it. It is therefore
    // taken off the list and stripped of its links back to this object before the document's own
    // reference goes.
    if (root_) {
        if (MProject* projects = MProject::getInstance())
            projects->removeRoot(root_);
        // The attribute takes a reference of its own, because the document is about to give up its
        // hold on the path.
        if (FPath* path = getPath())
            root_->setObjectAttribute(kPathAttribute, path, FAttributeList::kAddReference);
        FObject::removeDependent(static_cast<IDependent*>(root_), static_cast<IDependent*>(this));
        root_->setDocument(nullptr);
        root_->setAudioSetup(nullptr);
        root_->release();
    }
    // The raw pointers are released by hand; metadata_ and unsavedRecordFolder_ are IPtr members
    // and let go by themselves.
    if (setup_)
        setup_->release();
    if (projectLayouts_)
        projectLayouts_->release();
    if (savedByVersion_)
        savedByVersion_->release();
}

bool PArrangement::isModified(bool forAutoSave) const
{
    // The base is named explicitly: an unqualified isModified() would reach the override, which
    // calls this method again without end.
    if (GDocument::isModified())
        return true;
    // After an auto-save of changed work with nothing done since, this answers false to the next
    // auto-save, which has nothing new to write, and true to everyone else, since the user has not
    // saved.
    if (!forAutoSave && (flags_ & kAutoSavedChanges))
        return true;
    if (isActiveProject(root_)) {
        // The studio's devices belong to the active project: their changes are its changes.
        if (PStudio* studio = PStudio::instance(); studio && studio->isModified())
            return true;
        if (UWindowManager* manager = UWindowManager::peek(); manager && manager->isModified())
            return true;
    }
    return root_ && root_->isModified();
}

void PArrangement::resetModified()
{
    // The device and layout changes belong to the active project, which another one read or
    // saved must not clear.
    if (isActiveProject(root_)) {
        if (PStudio* studio = PStudio::instance())
            studio->clearModified();
        if (UWindowManager* manager = UWindowManager::peek())
            manager->clearModified();
    }
    if (root_)
        root_->markSaved();
    // kAutoSavedChanges is not touched here; endWrite sets or clears it after this call.
    clearModified();
}

void PArrangement::makeUniqueTitle()
{
    const String word(UTranslator::translateText(u"Untitled"));
    MProject* projects = MProject::getInstance();
    // The lowest free number wins: with the pathless documents "Untitled1" and "Untitled3" open,
    // the result is "Untitled2". The loop ends because a finite list cannot hold every number, and
    // without a project list the first candidate is taken.
    for (int32_t number = 1;; ++number) {
        String candidate(word);
        String digits;
        digits.printf8("%d", number);
        candidate.append(digits);
        bool taken = false;
        for (int32_t i = 0; projects && i < projects->countRoots() && !taken; ++i) {
            CmObject* other = projects->getRoot(i)->getDocument();
            // The document passes over itself, so calling this again can give it the title it
            // already has. The type test is what allows the cast below.
            if (other == this || !other || !other->isTypeOf("PArrangement"))
                continue;
            const auto* document = static_cast<const PArrangement*>(other);
            // A document with a path does not block its title: a saved project called "Untitled1"
            // leaves the number 1 free.
            taken = !document->getPath() && sameText(document->getTitle(), candidate);
        }
        if (!taken) {
            setTitle(candidate);
            return;
        }
    }
}

void PArrangement::setPath(FPath* path)
{
    // The old folder has to be asked for before the base takes the new path, or the comparison
    // below would see the new folder twice.
    IPtr<FNPath> folderBefore = root_ ? root_->findProjectFolder() : IPtr<FNPath>();
    GDocument::setPath(path);
    if (MListNode* node = root_ ? root_->getListNode() : nullptr) {
        node->addDirtyFlags(kPathChangedFlag);
        node->changed(kMsgChanged);
    }
    IPtr<FNPath> folder = root_ ? root_->findProjectFolder() : IPtr<FNPath>();
    if (MRoot::isSameFolder(folderBefore.get(), folder.get()))
        return;
    // The active project saved into another folder records its next takes there, as it does
    // once opened from there; a failed save that gives the old path back brings them back.
    IPtr<FNPath> left = std::move(unsavedRecordFolder_);
    // The member was emptied by the move above, so afterwards it can name only a folder made for
    // the new path. In a Save As from A to B that fails, the first call notes the folder made in
    // B; the second, back to A, moves that into left, points the engine at A again and only then
    // removes the one in B.
    if (isActiveProject(root_) && folder)
        if (VstDeck* engine = VstDeck::getEngineDevice())
            engine->setRecordFolderFromProject(root_, &unsavedRecordFolder_);
    // The folder it made for a file that was never written there goes while no take went in.
    if (left)
        FNFileSystem::instance().removeFolder(left.get(), false);
}

// With the pointer dropped, a later setPath has nothing to remove when it leaves this folder.
void PArrangement::onSaved() { unsavedRecordFolder_ = nullptr; }

void PArrangement::getDefaultPath(FPath& out) const
{
    if (root_ && root_->getWorkingDirectory())
        out.assign(*root_->getWorkingDirectory());
    const String word(UTranslator::translateText(u"Untitled"));
    const FString& title = getTitle();
    // The test is on the beginning of the title, so "Untitled7" and a user's own "Untitled Song"
    // both give the bare folder without a file name. It uses the word in the current interface
    // language.
    if (title.isEmpty() || title.compareN(word, word.length()) == 0)
        return;
    out.descend(title, kFile);
}

bool PArrangement::getSavedByVersion(String& application) const
{
    if (!savedByVersion_)
        return false;
    application = savedByVersion_->getApplication();
    return true;
}

void PArrangement::setSavedByVersion(PAppVersion* version)
{
    if (version == savedByVersion_)
        return;
    // The new record gets its reference before the old one loses its own, so the release cannot
    // take the new one along.
    if (version)
        version->addRef();
    if (savedByVersion_)
        savedByVersion_->release();
    savedByVersion_ = version;
}

void PArrangement::setProjectLayouts(FAttributes* layouts)
{
    // The caller's reference is taken over: the set held already keeps only one.
    if (projectLayouts_)
        projectLayouts_->release();
    projectLayouts_ = layouts;
}

void PArrangement::collectProjectLayouts()
{
    if (projectLayouts_)
        projectLayouts_->release();
    // The pointer is cleared before the early return below: without a usable window manager the
    // project then has no layouts rather than a pointer to a released set.
    projectLayouts_ = nullptr;
    UWindowManager* manager = UWindowManager::peek();
    if (!manager || !manager->isInitialized())
        return;
    projectLayouts_ = new FAttributes;
    manager->storeWorkspaces(*projectLayouts_);
}

// The answer is borrowed. For the active project each call builds a new set and releases the
// former, so a pointer from an earlier call must not be kept.
FAttributes* PArrangement::getProjectLayouts()
{
    // Another project's workspaces are in the manager now: this one keeps those its deactivation
    // collected.
    if (isActiveProject(root_))
        collectProjectLayouts();
    return projectLayouts_;
}

void PArrangement::setAuthor(const ConstString& text)
{
    author_ = text;
    holdToStoredForm(author_);
}

void PArrangement::setCompany(const ConstString& text)
{
    company_ = text;
    holdToStoredForm(company_);
}

void PArrangement::setDefaultTitle(const ConstString& text)
{
    defaultTitle_ = text;
    holdToStoredForm(defaultTitle_);
}

void PArrangement::holdStoredTexts()
{
    for (String* text : {&author_, &company_, &defaultTitle_})
        holdToStoredForm(*text);
}

bool PArrangement::beginWrite() const
{
    // Texts read at any length from an older project are held too.
    const_cast<PArrangement*>(this)->holdStoredTexts();
    if (isActiveProject(root_))
        captureTransportState();
    // The state is read before the hooks run, so that nothing they change counts as the user's
    // work. It includes kAutoSavedChanges, which endWrite relies on.
    const bool wasModified = isModified(false);
    CmStreamContext::runPreWriteHooks();
    return wasModified;
}

void PArrangement::endWrite(bool wasModified) const
{
    if (gTemplateSaveInProgress)
        return;
    auto* self = const_cast<PArrangement*>(this);
    self->resetModified();
    // A user's save clears the flag. An auto-save sets it if there was something unsaved; a second
    // auto-save straight after still gets wasModified true through the flag itself and so keeps
    // it. An auto-save of an unmodified project leaves it clear.
    self->setFlag(kAutoSavedChanges, gAutoSaveInProgress && wasModified);
}

bool PArrangement::writeBinary(CmStreamContext& archive) const
{
    const bool wasModified = beginWrite();
    // Root, setup and the three texts go out in the order readBinary takes them in. Each failure
    // returns before endWrite, so a project that was not written stays modified.
    if (!archive.writeObject(root_) || !archive.writeObject(setup_))
        return false;
    FStreamer& streamer = archive.getStreamer();
    if (!writeArchivedString(streamer, author_) || !writeArchivedString(streamer, company_)
        || !writeArchivedString(streamer, defaultTitle_))
        return false;
    if (archive.getResult() != 0)
        return false;
    endWrite(wasModified);
    return true;
}

void PArrangement::attachReadRoot()
{
    root_->setDocument(this);
    root_->setAudioSetup(this);
    FObject::addDependent(static_cast<IDependent*>(root_), static_cast<IDependent*>(this));
    if (MProject* projects = MProject::getInstance())
        projects->addRoot(root_);
    // This comes last, so that marks left by attaching the root do not make a freshly read project
    // look modified.
    resetModified();
}

bool PArrangement::readBinary(CmStreamContext& archive)
{
    // A document is filled once; a second root would replace the first without releasing it or
    // taking it off the project list.
    if (root_)
        return false;
    const int16_t version = archive.getVersion();
    // The root is held in an IPtr until the setup has been read too. If the setup is missing the
    // root is released on return, and both members are still null.
    IPtr<CmObject> root = IPtr<CmObject>::adopt(archive.readObject("MRoot"));
    if (!root)
        return false;
    IPtr<CmObject> setup = IPtr<CmObject>::adopt(archive.readObject("PArrangeSetup"));
    if (!setup)
        return false;
    root_ = static_cast<MRoot*>(root.detach());
    setup_ = static_cast<PArrangeSetup*>(setup.detach());
    // From here the root is in the project list. If a text below cannot be read the answer is
    // false, and the destructor takes the root out again.
    attachReadRoot();
    FStreamer& streamer = archive.getStreamer();
    // Version 0 ends after the setup, versions 1 and 3 after the texts, and version 2 has a layout
    // selection behind them.
    if (version > 0
        && !(readArchivedString(streamer, author_) && readArchivedString(streamer, company_)
             && readArchivedString(streamer, defaultTitle_)))
        return false;
    if (version == 2)
        if (UWindowLayout* layout = UWindowManager::readLayoutSelection(archive))
            root_->setObjectAttribute(kLayoutAttribute, layout, FAttributeList::kTakeOver);
    return true;
}

bool PArrangement::store(FAttributes& attributes) const
{
    const bool wasModified = beginWrite();
    if (root_)
        attributes.setObject("Data Root", root_, false);
    if (setup_)
        attributes.storeObject("Setup", *setup_);
    if (!author_.isEmpty())
        attributes.setString("Author", author_, true);
    if (!company_.isEmpty())
        attributes.setString("Company", company_, true);
    if (!defaultTitle_.isEmpty())
        attributes.setString("Def-Title", defaultTitle_, true);
    endWrite(wasModified);
    return true;
}

bool PArrangement::restore(const FAttributes& attributes)
{
    if (root_)
        return false;
    IPtr<CmObject> root = IPtr<CmObject>::adopt(attributes.getObject("Data Root", "MRoot"));
    if (!root)
        return false;
    root_ = static_cast<MRoot*>(root.detach());
    // The setup is made without the user's defaults, and a missing "Setup" is no reason to refuse
    // the project, unlike in readBinary: the values of the constructor then stand.
    setup_ = new PArrangeSetup(false);
    attributes.restoreObject("Setup", *setup_);
    attachReadRoot();
    attributes.getString("Author", author_);
    attributes.getString("Company", company_);
    attributes.getString("Def-Title", defaultTitle_);
    return true;
}

void PArrangement::onChanged(CmObject* changedObject, int32_t message)
{
    // The setup is tested as well as the root because takeRootLength needs both. The message is
    // not looked at: whatever the root announces, its length is taken again.
    if (!root_ || changedObject != root_ || !setup_)
        return;
    takeRootLength(*setup_, *root_);
    deferUpdate(kMsgChanged);
}

bool PArrangement::activate()
{
    // Device changes up to now belong to the project that was active before, whose deactivate has
    // marked it for them. This therefore relies on that call having come first.
    if (PStudio* studio = PStudio::instance())
        studio->clearModified();
    UWindowManager& manager = UWindowManager::instance();
    // A project without stored workspaces, or with ones the manager cannot restore, gets the reset
    // ones instead of keeping those of the previous project.
    if (!projectLayouts_ || !manager.restoreWorkspaces(*projectLayouts_))
        manager.resetWorkspaces();
    manager.setContext(root_);
    // Restoring workspaces and setting the context may count as layout changes, so the mark is
    // cleared after both.
    manager.clearModified();
    applyAudioSetup();
    return true;
}

bool PArrangement::deactivate()
{
    // The display format, frame rate and record size the user chose while the project was
    // active are its own: the next project's setup replaces them on the transport and device.
    takeTransportState();
    // The device changes are process-wide: the project they were made in keeps them as its own.
    if (PStudio* studio = PStudio::instance(); studio && studio->isModified())
        setModified();
    UWindowManager* manager = UWindowManager::peek();
    if (!manager)
        return true;
    // The workspaces are collected before the context is cleared, while the manager still shows
    // them for this project.
    collectProjectLayouts();
    if (manager->getContext() == root_)
        manager->setContext(nullptr);
    // The project is no longer the active one, so isModified will not ask the manager about it
    // again. The document's own flag has to carry the layout change from here on.
    if (manager->isModified())
        setModified();
    return true;
}

UWindow* PArrangement::openMainWindow(int32_t mode)
{
    if (mode != 0)
        return nullptr;
    // Pending changes of the root are delivered first, so the new view starts from the current
    // state of the project.
    if (root_)
        root_->deliverChanges();
    CmObject* view = FComponentRegistry::instance().createViewComponent(this, nullptr, "ProjectWindow", 0);
    // A component that is not a window is released and refused, since the cast below checks
    // nothing. Null passes through the cast unchanged.
    if (view && !view->isTypeOf("UWindow")) {
        view->release();
        return nullptr;
    }
    return static_cast<UWindow*>(view);
}

bool PArrangement::captureTransportState() const
{
    if (isActiveProject(root_))
        takeTransportState();
    return true;
}

// The method is const because the document's members stay the same; the setup they point to is
// changed.
void PArrangement::takeTransportState() const
{
    if (!setup_ || !root_)
        return;
    if (TGTransport* transport = TGTransport::instance()) {
        setup_->setFrameType(transport->getFrameRateKind());
        setup_->setTimeType(transport->getDisplayDomain().getKind());
    }
    takeRootLength(*setup_, *root_);
    // Without an audio device the setup keeps the sample size it has.
    if (PAudioDevice* device = findStudioAudioDevice())
        setup_->setSampleSize(device->getRecordBitDepth());
}

double PArrangement::getSampleRate() const
{
    // With a setup at 48000 and a pull factor of 1.001 this gives about 48048, while
    // getNominalSampleRate answers 48000.
    return setup_ ? double(setup_->getSampleRate()) * setup_->getPullFactor() : kNoSetupSampleRate;
}

double PArrangement::getNominalSampleRate() const
{
    return setup_ ? double(setup_->getSampleRate()) : kNoSetupSampleRate;
}

int32_t PArrangement::getSampleSize() const { return setup_ ? setup_->getSampleSize() : kNoSetupSampleSize; }

void PArrangement::setTemplateSaveInProgress(bool on) { gTemplateSaveInProgress = on; }

bool PArrangement::isTemplateSaveInProgress() { return gTemplateSaveInProgress; }

void PArrangement::setAutoSaveInProgress(bool on) { gAutoSaveInProgress = on; }

bool PArrangement::initDefaults()
{
    static constexpr std::pair<const char*, const char16_t*> kKeys[] = {
        {"Default Author Name", u"Default Author Name"}, {"Default Company Name", u"Default Company Name"}};
    if (FDefaults* section = FDefaultPool::instance().getSection(kDefaultsSection, 0, true))
        for (const auto& [key, title] : kKeys)
            section->initString(key, u"");
    GPreferenceManager* manager = GPreferenceManager::global();
    // The preferences are optional: without a manager the defaults are set up all the same and the
    // procedure counts as done.
    if (!manager)
        return true;
    // The null entry marks the end of the folder path for addPreference.
    const char16_t* folder[] = {UTranslator::translateText(u"General"), UTranslator::translateText(u"Personalization"),
                                nullptr};
    for (const auto& [key, title] : kKeys) {
        // An empty text of its own: a text field made without one holds its title, which the
        // page's Defaults would then make the author or company of every new project.
        auto* preference = new GPreferenceValue(GPreferenceValue::kTextField, UTranslator::translateText(title),
                                                new UStringValue(u""));
        // The preference is tied to the same section and key that the constructor reads, so what
        // the user enters becomes the author or company of the next new project.
        preference->bind(kDefaultsSection, key);
        manager->addPreference(preference, folder, "ProjectDefaults", false);
    }
    return true;
}

} // namespace vorn

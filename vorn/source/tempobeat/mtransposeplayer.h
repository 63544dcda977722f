// ITransposeContext, TransposePoint and MTransposePlayer, the transposition service: the project
// root key, the shift of material in another key, and the transposition curve that the
// project's transpose track gives a stretch of time.
#pragma once

#include "base/fobject.h"
#include "engine/mproject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MRoot;
class MTransposeTrackEvent;
class TTimeDomain;

// One point of a transposition curve: the semitones from the position on, in the asker's domain.
struct TransposePoint
{
    int16_t transpose = 0;
    double position = 0.0;
};

// A transposition brought into -6 .. +7 semitones by whole octaves (8 becomes -4, -7 becomes 5).
int16_t foldTranspose(int32_t semitones);

// Answers only: players and recorders apply the transposition themselves.
class ITransposeContext : public FUnknown
{
public:
    static const FUID& iid();

    // The project's root key (0 to 11; -1 removes it); false without a project.
    virtual bool setRootKey(int16_t key) = 0;
    // -1 without a project or a root key.
    virtual int16_t getRootKey() = 0;
    // The folded shift from material in the root key to the project's root key; 0 when either
    // is -1.
    virtual int16_t getKeyTranspose(int16_t rootKey) = 0;
    // Appends the curve from start to end (in the domain) for material of the root key with its
    // own transposition extra (added after any folding), in position order; false, nothing
    // appended, when nothing transposes it.
    virtual bool collectTransposePoints(const TTimeDomain& domain, double start, double end, int16_t extra,
                                        int16_t rootKey, std::vector<TransposePoint>& points) = 0;
    // With the root key: whether a project root key is set; else (and without one) whether the
    // current transpose track holds events.
    virtual bool hasTransposition(bool withRootKey) = 0;

protected:
    ~ITransposeContext() override = default;
};

// The service over the current transpose track (activated tracks become current) and the root
// key of its project, else of the active project. Changes of the root key, and the switches of
// the active project that the process-wide player hears of as a listener of the project list,
// are announced to dependents with kMsgChanged, deferred. GUI thread for changes; the queries also from the
// threads that collect playback, while the GUI thread does not change the track.
class MTransposePlayer : public CmObject, public ITransposeContext, public IProjectNotification
{
public:
    VORN_DECLARE_TYPE(MTransposePlayer, CmObject)

    // The integer attribute of the project root that holds its root key ("RKey").
    static constexpr uint32_t kIdRootKey = 0x79654B52;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The shift the info line shows for material of the root key: getKeyTranspose.
    virtual int32_t getTransposition(int32_t rootKey) const;

    bool setRootKey(int16_t key) override;
    int16_t getRootKey() override;
    int16_t getKeyTranspose(int16_t rootKey) override;
    bool collectTransposePoints(const TTimeDomain& domain, double start, double end, int16_t extra, int16_t rootKey,
                                std::vector<TransposePoint>& points) override;
    bool hasTransposition(bool withRootKey) override;

    // The root key shown is the one of the project that is active now.
    void projectActivated(IProject*) override { deferUpdate(kMsgChanged); }
    void projectDeactivated(IProject*) override { deferUpdate(kMsgChanged); }
    tresult canCloseProject(IProject*) override { return kAgree; }

    // Makes the track current (null: none); a change lets the transposed tracks rebuild their
    // playback unless a drag is under way in the project. The track is not owned.
    void setTransposeTrack(MTransposeTrackEvent* track);
    MTransposeTrackEvent* getTransposeTrack() const { return track_; }
    // Every MIDI, instrument and audio track of the project rebuilds its prepared playback.
    void invalidateTransposedTracks();

    // The process-wide player, made by the start procedure "MTransposePlayer" and released at
    // shut-down; null while there is none. No reference added.
    static MTransposePlayer* instance();
    // Holds a reference to the player as the process-wide one, releasing the one before; null
    // leaves none. The process-wide player listens to the installed project list.
    static void setInstance(MTransposePlayer* player);

protected:
    ~MTransposePlayer() override = default;

private:
    MRoot* projectRoot() const;

    MTransposeTrackEvent* track_ = nullptr;
};

} // namespace vorn

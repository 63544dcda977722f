// MTransposePlayer: the process-wide transposition service, the project root key and the
// transposition curve of the current transpose track.
#include "tempobeat/mtransposeplayer.h"

#include "base/onetimeprocedure.h"
#include "engine/maccessor.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtraversaltask.h"
#include "tempobeat/mtransposetrack.h"
#include "transport/ttime.h"

#include <cmath>

namespace vorn {

namespace {

// The static inside the function is built on the first call, so the holder exists whenever a
// caller first asks for it.
IPtr<MTransposePlayer>& theInstance()
{
    static IPtr<MTransposePlayer> player;
    return player;
}

bool makeInstance()
{
    // A player set earlier is kept. The temporary pointer adopts the new object's first reference
    // and drops it after the call, leaving the one that setInstance holds.
    if (!MTransposePlayer::instance())
        MTransposePlayer::setInstance(IPtr<MTransposePlayer>::adopt(new MTransposePlayer).get());
    return true;
}

bool releaseInstance()
{
    // Going through setInstance also takes the player off the project list before its reference is
    // dropped.
    MTransposePlayer::setInstance(nullptr);
    return true;
}

OneTimeProcedure makePlayer(true, &makeInstance, "MTransposePlayer", 50);
OneTimeProcedure releasePlayer(false, &releaseInstance, "MTransposePlayer", 50);

// Lets every track that transposes rebuild its prepared playback.
class TransposedTrackInvalidator : public MTraversalTask
{
public:
    int32_t visit(MEvent* event, const MContext*) override
    {
        // This check makes the cast below valid, and the contents of events that are not tracks
        // are not walked.
        if (!event->isTrack())
            return kNoDescend;
        if (event->isKind("midi") || event->isKind("instrument") || event->isKind("audio"))
            static_cast<MTrackEvent*>(event)->invalidatePlayback();
        return kGoOn;
    }
};

} // namespace

int16_t foldTranspose(int32_t v)
{
    // Integer division counts the octaves to move: 20 gives 12 / 12 + 1 = 2, so -4; 19 gives 11 /
    // 12 + 1 = 1, so 7. Downwards, -19 takes two octaves and becomes 5.
    if (v > 7)
        v -= 12 * ((v - 8) / 12 + 1);
    else if (v < -6)
        v += 12 * ((-v - 7) / 12 + 1);
    return int16_t(v);
}

const FUID& ITransposeContext::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x78D61817, 0xABD840DF, 0xBECCB569, 0x9BB1151C));
    return id;
}

tresult MTransposePlayer::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITransposeContext>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

MTransposePlayer* MTransposePlayer::instance() { return theInstance().get(); }

void MTransposePlayer::setInstance(MTransposePlayer* player)
{
    MProject* list = MProject::getInstance();
    // The old player leaves the list while the holder still has its reference; the assignment
    // below may destroy it.
    if (list && theInstance())
        list->removeProjectNotification(theInstance().get());
    theInstance() = player;
    if (list && player)
        list->addProjectNotification(player);
}

MRoot* MTransposePlayer::projectRoot() const
{
    if (track_ && track_->getRoot())
        return track_->getRoot();
    return MProject::getActiveRoot();
}

int32_t MTransposePlayer::getTransposition(int32_t rootKey) const
{
    // The cast is needed because getKeyTranspose is not const; it only reads here.
    return const_cast<MTransposePlayer*>(this)->getKeyTranspose(int16_t(rootKey));
}

bool MTransposePlayer::setRootKey(int16_t key)
{
    MRoot* root = projectRoot();
    if (!root)
        return false;
    // Removing the attribute is what makes getRootKey answer -1 afterwards.
    if (key == -1)
        root->removeAttribute(kIdRootKey);
    else
        root->setIntAttribute(kIdRootKey, key);
    deferUpdate(kMsgChanged);
    invalidateTransposedTracks();
    return true;
}

int16_t MTransposePlayer::getRootKey()
{
    MRoot* root = projectRoot();
    int64_t key = -1;
    if (!root || !root->getIntAttribute(kIdRootKey, key))
        return -1;
    return int16_t(key);
}

int16_t MTransposePlayer::getKeyTranspose(int16_t rootKey)
{
    const int16_t projectKey = rootKey == -1 ? int16_t(-1) : getRootKey();
    if (rootKey == -1 || projectKey == -1)
        return 0;
    // Project key 0 and material key 7 give -7, folded to 5.
    return foldTranspose(projectKey - rootKey);
}

bool MTransposePlayer::collectTransposePoints(const TTimeDomain& domain, double start, double end, int16_t extra,
                                              int16_t rootKey, std::vector<TransposePoint>& points)
{
    const int16_t k = getKeyTranspose(rootKey);
    if (k == 0 && !track_ && extra == 0)
        return false;
    const bool bound = track_ && track_->isUseBounding();
    // Key shift and track value are folded as one sum, extra stays outside: 5 + 4 = 9 folds to -3,
    // and an extra of 12 makes it 9.
    const auto value = [&](int32_t v) { return int16_t((bound ? foldTranspose(v) : int16_t(v)) + extra); };
    MListNode* node = track_ ? track_->getListNode() : nullptr;
    if (!node || track_->isMuted()) {
        points.push_back({value(k), start});
        return true;
    }
    const TTimeDomain& own = node->getDomain();
    // Events are compared in the track's own domain; only emitted positions are converted back.
    const double s = domain.convertValue(start, own);
    const double e = domain.convertValue(end, own);
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    if (!accessor)
        return false;
    int32_t inForce = 0;
    bool emitted = false;
    while (MEvent* event = accessor->next()) {
        const double p = event->getStart();
        const int32_t t = event->getTranspose();
        // Stopping here relies on the accessor giving events in position order.
        if (p > e)
            break;
        if (p == e)
            continue;
        // An event less than 0.001 after the start counts as being in force there, which avoids
        // two points almost on top of each other. From 0 to 1000, events at 0 (2) and 480 (5) give
        // 2 at the start and 5 at 480.
        if (p > s && std::fabs(s - p) >= 0.001) {
            if (!emitted)
                points.push_back({value(k + inForce), start});
            emitted = true;
            points.push_back({value(k + t), own.convertValue(p, domain)});
        } else {
            inForce = t;
        }
    }
    accessor->release();
    // Without a change inside the range, one point covers it all, so true always means at least
    // one point.
    if (!emitted)
        points.push_back({value(k + inForce), start});
    return true;
}

bool MTransposePlayer::hasTransposition(bool withRootKey)
{
    if (withRootKey && getRootKey() != -1)
        return true;
    MListNode* node = track_ ? track_->getListNode() : nullptr;
    // A muted track counts here too, although collectTransposePoints ignores its events.
    return node && node->countEvents() > 0;
}

void MTransposePlayer::setTransposeTrack(MTransposeTrackEvent* track)
{
    if (track == track_)
        return;
    // Set before projectRoot is asked, so that the new track's project is the one invalidated.
    track_ = track;
    MRoot* root = projectRoot();
    if (!root || !root->isDragUnderWay())
        invalidateTransposedTracks();
}

void MTransposePlayer::invalidateTransposedTracks()
{
    MRoot* root = projectRoot();
    if (!root)
        return;
    TransposedTrackInvalidator invalidator;
    root->traverse(invalidator, false, false);
}

} // namespace vorn

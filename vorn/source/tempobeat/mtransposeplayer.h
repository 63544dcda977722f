// MTransposePlayer, the global transpose player: the transposition the project's transpose
// track applies to events of a root key, and the dependents told of its changes.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// The transpose track's player answers its transposition; changes are announced to dependents
// with kMsgChanged. GUI thread.
class MTransposePlayer : public CmObject
{
public:
    VORN_DECLARE_TYPE(MTransposePlayer, CmObject)

    // The semitones added to events of the root key (-1: none); 0 in the base.
    virtual int32_t getTransposition(int32_t rootKey) const { return 0; }

    // The process-wide player, set by its owner; null while there is none. No reference added.
    static MTransposePlayer* instance();
    // Holds a reference to the player as the process-wide one, releasing the one before; null
    // leaves none.
    static void setInstance(MTransposePlayer* player);

protected:
    ~MTransposePlayer() override = default;
};

} // namespace vorn

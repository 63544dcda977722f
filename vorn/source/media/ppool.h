// PPool, the media pool of one project: made with its root, given the root again after reading,
// and counted in the project's modified state.
#pragma once

#include "base/fobject.h"

namespace vorn {

class MRoot;

// Holds no media yet; its stored forms are an empty record. GUI thread.
class PPool : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPool, CmObject)

    // The root is not held: the root owns its pool.
    explicit PPool(MRoot* root = nullptr) : root_(root) {}
    PPool(const PPool& other) : CmObject(), root_(other.root_) {}

    CmObject* clone() const override { return new PPool(*this); }

    MRoot* getRoot() const { return root_; }
    void setRoot(MRoot* root) { root_ = root; }

    bool isModified() const { return modified_; }
    void setModified() { modified_ = true; }
    // The project was saved: the pool is no longer modified.
    void setSaved() { modified_ = false; }

    // True while the archive reports no error.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    bool store(FAttributes&) const override { return true; }
    bool restore(const FAttributes&) override { return true; }

protected:
    ~PPool() override = default;

private:
    MRoot* root_;
    bool modified_ = false;
};

} // namespace vorn

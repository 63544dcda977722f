// CmStringWithId: a collection string that carries an integer id beside its text.
#pragma once

#include "collect/cmstring.h"

#include <cstdint>

namespace vorn {

// Lists of choices keep their texts with the ids the choices stand for.
class CmStringWithId : public CmString
{
public:
    VORN_DECLARE_TYPE(CmStringWithId, CmString)

    CmStringWithId(const char16_t* text, int32_t id) : CmString(text), id_(id) {}
    CmStringWithId(const CmStringWithId& other) = default;
    // A copy with the text and the id.
    CmObject* clone() const override { return new CmStringWithId(*this); }

    int32_t getId() const { return id_; }
    void setId(int32_t id) { id_ = id; }

protected:
    ~CmStringWithId() override = default;

private:
    int32_t id_;
};

} // namespace vorn

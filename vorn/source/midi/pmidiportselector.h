// PMidiPortSelector, a list of MIDI ports with a check box per row for choosing any number of
// them, and PMidiPortSelectionDef, its data: the ports a query found and the caller's list of
// chosen ones.
#pragma once

#include "devices/pportquery.h"
#include "gui/graphics/ucolor.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"

#include "base/fobject.h"

#include <vector>

namespace vorn {

class CmLinkedList;
class PPort;

// GUI thread only. The chosen list belongs to the caller and must outlive the definition; the
// ports shown are found once, at construction, and kept alive while shown.
class PMidiPortSelectionDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(PMidiPortSelectionDef, UMatrixDef)

    // Rows of the port column and the check box column.
    enum Column : int32_t
    {
        kCheckColumn = 0,
        kPortColumn = 1,
    };

    // The listener (not counted, may be null) hears "EditCell" with "PortSelection", the chosen
    // list, after every click on a row.
    PMidiPortSelectionDef(const PPortQuery& query, CmLinkedList* selected, bool coloured, CmObject* listener);

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // A click on a row toggles its port in the chosen list, whichever column it hits.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    void setMatrixView(UMatrixView* view) override;

    int32_t getPortCount() const { return static_cast<int32_t>(ports_.size()); }
    PPort* getPort(int32_t row) const;
    bool isChosen(int32_t row) const;

protected:
    ~PMidiPortSelectionDef() override;

private:
    void drawCheckBox(UDrawPort& port, const URect& rect, bool chosen) const;

    CmLinkedList* selected_;
    std::vector<PPort*> ports_;
    bool coloured_;
    CmObject* listener_;
    UColor checkColor_;
    UColor boxColor_;
};

class PMidiPortSelector : public UMatrixView
{
public:
    VORN_DECLARE_CMCLASS(PMidiPortSelector, UMatrixView)

    PMidiPortSelector(const URect& frame, uint64_t style, const PPortQuery& query, CmLinkedList* selected,
                      bool coloured, CmObject* listener);
    PMidiPortSelector(const PMidiPortSelector& other) = default;
    CmObject* clone() const override { return new PMidiPortSelector(*this); }

protected:
    ~PMidiPortSelector() override = default;
};

} // namespace vorn

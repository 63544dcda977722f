// UServiceMatrixDef, the definition of the service list: one row per service class with its
// "Active" check box, name, vendor, file, path, web address, contact and version.
#pragma once

#include "collect/cmarray.h"
#include "gui/matrix/umatrixdef.h"

#include <cstdint>

namespace vorn {

class FComponentDescription;
class FServiceManager;

// The rows are the manager's service descriptions at construction. A click on the check box
// starts or stops the service and stores the availability; web and mail addresses open with the
// desktop's programs. The manager must outlive the definition. GUI thread only.
class UServiceMatrixDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(UServiceMatrixDef, UMatrixDef)

    enum Column : int32_t
    {
        kActiveColumn = 0,
        kNameColumn = 1,
        kVendorColumn = 2,
        kFileColumn = 3,
        kPathColumn = 4,
        kWebColumn = 5,
        kContactColumn = 6,
        kVersionColumn = 7,
        kColumnCount = 8,
    };

    explicit UServiceMatrixDef(FServiceManager& manager);
    UServiceMatrixDef(const UServiceMatrixDef&) = delete;
    UServiceMatrixDef& operator=(const UServiceMatrixDef&) = delete;

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // The hand cursor over a web or mail address.
    bool hoverCell(int32_t column, int32_t row) override;
    // Tells the view it is given to the row count.
    void setMatrixView(UMatrixView* view) override;

    int32_t countServices() const { return services_.count(); }
    // Null out of range; no reference added.
    FComponentDescription* getService(int32_t row) const;
    // The text a column shows for a row (empty for the check box and other columns).
    String getCellText(int32_t column, int32_t row) const;

    // A scheme ending in ':' followed by a host with a dot; text before an at sign and a host
    // after it that does not end in a dot. False for empty texts.
    static bool isWebAddress(const ConstString& text);
    static bool isMailAddress(const ConstString& text);

protected:
    ~UServiceMatrixDef() override = default;

private:
    void toggleActive(int32_t row);

    FServiceManager& manager_;
    CmArray services_;
};

} // namespace vorn

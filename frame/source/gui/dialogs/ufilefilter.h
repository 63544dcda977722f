// UFileFilter, the importer and exporter of one file type, and the process-wide registry of
// file filters that finds the filter for a file type or an object class.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class FFileType;
class FPath;

// Reads files of one type into objects of the program and writes such objects to files.
class UFileFilter : public CmObject
{
public:
    VORN_DECLARE_TYPE(UFileFilter, CmObject)

    // Reads the file into the target object; true on success.
    virtual bool importFile(FPath* path, CmObject* target, int32_t options) = 0;
    virtual bool canImport() = 0;
    // Writes the object into the file; true on success.
    virtual bool exportFile(CmObject* object, FPath* path, int32_t options) = 0;
    virtual bool canExport() = 0;
    // The type the filter reads and writes (owned by the filter), or null.
    virtual const FFileType* getFileType() = 0;
    // The 8-bit class name of the objects the filter converts, or null.
    virtual const char* getObjectClass() = 0;

protected:
    ~UFileFilter() override = default;
};

// The registry is filled and read on the GUI thread only (no lock); entries stay until exit,
// when each is released once.

// Retains the filter and appends it; null does nothing.
void addFileFilter(UFileFilter* filter);
int32_t countFileFilters();
// The filter at the index (not retained for the caller), or null out of range.
UFileFilter* getFileFilter(int32_t index);
// The first filter registered whose type is equal to the given one (FFileType::isEqual), or null.
UFileFilter* findFileFilter(const FFileType& fileType);
// The first filter registered whose object class is the name, byte for byte; null for a null
// name or when none matches.
UFileFilter* findFileFilterForClass(const char* className);

} // namespace vorn

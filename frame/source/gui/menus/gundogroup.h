// The process-wide undo group that macro commands run their commands in, reached through the
// provider that the undo history installs.
#pragma once

namespace vorn {

// Implemented by the undo history's layer; not reference counted, lives for the process.
class IUndoGroupProvider
{
public:
    // False when a group is already open.
    virtual bool beginGroup() = 0;
    // True when the group recorded an action.
    virtual bool endGroup(const char16_t* title) = 0;

protected:
    ~IUndoGroupProvider() = default;
};

// Installs the provider; null uninstalls it.
void setUndoGroupProvider(IUndoGroupProvider* provider);
// Without a provider both answer false.
bool beginUndoGroup();
bool endUndoGroup(const char16_t* title);

} // namespace vorn

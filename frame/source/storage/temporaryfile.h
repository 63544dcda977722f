// The temporary files a save writes beside its target before renaming them over it, and the
// removal of those a crashed writer left.
#pragma once

#include <string>

namespace vorn {

// A new temporary file beside the target (a UTF-8 native path): ".NAME.P-C-N.tmp", NAME the
// target's name cut to 200 bytes, P the writing process, C a count of this process's temporary
// files, N nanoseconds, each in lower-case hexadecimal. Created exclusively, with the
// permissions a new file gets, and new for every write. Answers the open descriptor (read and
// write) and its path, or -1 with errno. Any thread.
int createTemporaryBeside(const std::string& target, std::string& temporary);

// Removes the temporary files of the target that a crashed writer left beside it: plain files
// named as createTemporaryBeside names them whose process no longer runs. Those of this process
// and of running ones may still be written and are kept; nothing is removed for a name longer
// than 200 bytes, whose cut form other names share. Any thread; failures are ignored.
void removeStaleTemporaries(const std::string& target);

} // namespace vorn

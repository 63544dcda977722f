// OsClipboard: the system clipboard as X selections (CLIPBOARD) over a connection of its own,
// or held in the process when there is no display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// What this process offers: format (selection target) names with their bytes, in order.
struct OsClipboardContent
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> formats;

    // Null when the format is not offered.
    const std::vector<uint8_t>* find(const std::string& format) const;
};

// The clipboard of the session. With a display, a hidden window of its own owns the CLIPBOARD
// selection while this process's content is current; a thread of its own answers other
// programs' requests from the bytes prepared by setContent (never calling back into the
// program). Data of other programs is read over a second connection, waiting at most one second
// for an answer (and for each piece of a transfer by increments, INCR, in which formats larger
// than 256 KiB are offered and which other programs' large formats are read by), and at most
// five seconds for the whole of one format. Without a display everything stays in the process.
// Calls belong to the GUI thread.
class OsClipboard
{
public:
    // An incremental transfer whose requestor takes no piece for this long is dropped, with the
    // copy of the content it keeps.
    static constexpr int32_t kStalledTransferMs = 10000;
    // The most formats read of another program's clipboard: each may cost a round trip to the
    // server, and an owner naming very many would hold the caller.
    static constexpr size_t kMaxForeignFormats = 1024;

    // The clipboard of the process, made on first use: on the display of $DISPLAY when one
    // opens, else in-process. It lives until exit.
    static OsClipboard& instance();
    // A clipboard on the named display; in-process for null, an empty name or a display that
    // does not open. For tests (one per display is enough), which may shorten the time after
    // which a stalled transfer is dropped.
    static std::unique_ptr<OsClipboard> open(const char* displayName,
                                             int32_t stalledTransferMs = kStalledTransferMs);

    virtual ~OsClipboard() = default;

    // True when the clipboard works through a display.
    virtual bool usesDisplay() const = 0;
    // Makes the content the clipboard's, owned by this process, and answers its generation
    // (never 0); null content or a failure to own the selection empties the clipboard and
    // answers 0.
    virtual uint64_t setContent(std::shared_ptr<const OsClipboardContent> content) = 0;
    // True while the content of that generation is still the clipboard's (no other program
    // took the clipboard since).
    virtual bool ownsGeneration(uint64_t generation) const = 0;

    // Another program's clipboard: a value that changes whenever the clipboard changes hands or
    // is set anew (0 when no other program holds it), and the formats it offers (those among
    // the first kMaxForeignFormats it names). False when no other program holds it or it does
    // not answer.
    virtual bool foreignFormats(uint64_t& identity, std::vector<std::string>& formats) = 0;
    // The bytes of one format of the other program's clipboard; false, with no bytes, when it
    // does not answer, refuses or answers in units other than bytes.
    virtual bool foreignData(const std::string& format, std::vector<uint8_t>& bytes) = 0;

protected:
    OsClipboard() = default;
};

} // namespace vorn

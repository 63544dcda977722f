// Fuzz harness of typed time texts: the text read into the field record of a time kind, shown
// again and read back to the same record, set into a time of that kind (bars and beats on a
// tempo and a signature), and typed into a time value as the time fields of the program are.
#include "fuzzinput.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/ttime.h"
#include "transport/ttimefields.h"
#include "transport/ttimetext.h"
#include "transport/ttimevalue.h"

#include "base/fstring.h"

#include <cstdlib>

using namespace vorn;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The fields the text of the first record shows hold the same numbers in both; a large bar
// number hides the ticks.
bool sameShownFields(const TTimeFields& a, const TTimeFields& b)
{
    if (a.kind != b.kind || a.isNegative() != b.isNegative())
        return false;
    int32_t first = 0;
    int32_t last = 0;
    a.visibleRange(true, first, last);
    for (int32_t i = first; i <= last; i++) {
        if (a.getNumber(i) != b.getNumber(i))
            return false;
    }
    return true;
}

} // namespace

// The first byte picks the kind, the second the record's options and the signature; the rest is
// the typed text, two bytes a unit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t kind = data[0] % kTimeBars;
    const uint8_t options = data[1];
    const std::u16string typed = fuzz::text16Of(data + 2, size - 2);
    String text;
    text.assign16(typed.c_str());

    TTimeFields fields(kind);
    fields.setLength((options & 0x1) != 0);
    if (parseTimeFields(text, fields)) {
        require(fields.kind == kind && fields.isLength() == ((options & 0x1) != 0));
        String shown;
        formatTimeFields(fields, false, shown);
        TTimeFields again(kind);
        again.setLength(fields.isLength());
        require(parseTimeFields(shown, again) && sameShownFields(fields, again));
    }

    auto tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(float(40 + (options >> 2))));
    auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(1 + ((options >> 1) & 0xF), 4));
    const TTimeDomain domain =
        kind == kTimeTicks ? TTimeDomain(tempo.get(), signature.get()) : TTimeDomain(kind, 44100.0);
    TTime time(domain, 0.0);
    time.fromString(text);
    String shown;
    time.toString(shown);
    TTimeFields record(kind);
    toFields(record, time);
    require(fromFields(record, time));

    auto value = IPtr<TTimeValue>::adopt(new TTimeValue(domain, (options & 0x2) != 0));
    value->setLength((options & 0x1) != 0);
    value->setCompact((options & 0x4) != 0);
    value->setHideLastField((options & 0x8) != 0);
    value->fromString(typed.c_str());
    value->toString(shown);
    value->getInt();
    return 0;
}

// PArrangement: the media attributes that describe the project.
#include "project/parrange.h"

#include "collect/cmrational.h"
#include "engine/mroot.h"
#include "project/parrsetup.h"
#include "tempobeat/itempotrack.h"

namespace vorn {

QvMedia::PAttributes* PArrangement::getMetadata(bool refresh)
{
    if (!metadata_)
        metadata_ = IPtr<QvMedia::PAttributes>::adopt(new QvMedia::PAttributes);
    if (refresh)
        updateMetadata();
    return metadata_.get();
}

void PArrangement::updateMetadata()
{
    if (!metadata_)
        return;
    // The metadata is refreshed before the document writes itself: the author and the title it
    // describes are the ones held for the save.
    holdStoredTexts();
    QvMedia::PAttributes& set = *metadata_;
    set.setString8("MediaType", "Prj");
    set.setString16("MediaAuthor", author_);
    set.setString16("MediaProjectName", defaultTitle_);
    set.setFloat("AudioSampleRate", getSampleRate());
    set.setInt("AudioSampleSize", getSampleSize());
    const double start = setup_ ? setup_->getStart().getSeconds() : 0.0;
    ITempoTrack* tempo = root_ ? root_->getTempoTrack() : nullptr;
    if (tempo)
        set.setFloat("MusicalTempo", double(tempo->isFixedTempo() ? tempo->getFixedTempo() : tempo->getTempoAtSeconds(start)));
    ISignatureTrack* signature = root_ ? root_->getSignatureTrack() : nullptr;
    BarInfo bar;
    if (signature && signature->barInfo(tempo ? tempo->secondsToTicks(start) : 0.0, bar)) {
        IPtr<CmRational> metre = IPtr<CmRational>::adopt(new CmRational(bar.numerator, bar.denominator));
        set.setObject("MusicalSignature", metre.get());
    }
}

} // namespace vorn

/*
 * Joins the loop-file reader to the document: the audio read and the document read each build a
 * CTavorinFile over the caller's media for that one call, and what it finds is turned into the
 * document's own kinds, ruler units and tool numbers.
 */
#include "document/LoopFileAccess.h"

#include "document/CTavorinLengthyOperation.h"
#include "formats/loopfile/CTavorinFile.h"

#include "engine/CABCWaveSample.h"

namespace NSTavorin {
namespace {

// A stored unit other than samples or beats falls back to time, so an unknown value still gives a
// ruler.
uint32_t RulerUnitsOf(uint32_t stored)
{
    switch (stored) {
    case CTavorinFileSettings::kRulerUnit_Samples:
        return kRulerSamples;
    case CTavorinFileSettings::kRulerUnit_Beats:
        return kRulerBeats;
    default:
        return kRulerTime;
    }
}

} // namespace

ELoopFileKind DetectLoopFileKind(NSTrasko::CMedia& media)
{
    // Relies on ELoopFileKind having the same numbers as DetectKind returns.
    return static_cast<ELoopFileKind>(CTavorinFile::DetectKind(media));
}

CABCWaveSample* ReadLoopFileAudio(NSTrasko::CMedia& media, CTavorinLengthyOperation* operation)
{
    return CTavorinFile(media).ReadAudio(operation).release();
}

void ReadLoopFileIntoDocument(NSTrasko::CMedia& media, CSliceSequence& slices, CTavorinSequencer& sequencer,
                              TLoopFileDocumentSettings& settings)
{
    CTavorinFile file(media);
    file.ReadSlices(slices);
    file.ReadSettings(sequencer);
    CTavorinFileSettings stored;
    file.ReadFileSettings(stored);
    settings.fExportSlicesSeparately = stored.fExportSlicesSeparately;
    settings.fRulerUnits = RulerUnitsOf(stored.fRulerUnit);
    // The file holds the tool as an offset from the arrow tool: 0 gives kArrowTool, 1 the number
    // after it.
    settings.fEditTool = kArrowTool + stored.fEditTool;
    settings.fWindowWidth = stored.fWindowWidth;
    settings.fWindowHeight = stored.fWindowHeight;
    settings.fWindowZoomed = stored.fZoomed;
    settings.fStoresPreviewTempo = file.StoresPreviewTempo();
}

} // namespace NSTavorin

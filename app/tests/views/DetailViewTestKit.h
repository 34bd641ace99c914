// A document window holding one waveform detail view over a headless library, with a handler that
// records what the view asks for and answers range requests as the display group does.
#pragma once

#include "app/views/WaveformDetailView.h"

#include "gui/glue/WindowCreators.h"
#include "gui/tests/GlueTestKit.h"

#include <sstream>
#include <string>
#include <vector>

namespace NSViewsTest {

// Turns the calls a waveform detail view makes on its handler into lines of text, and builds a
// document window around such a view. Each call adds one line, its name followed by the arguments
// with spaces between, so a test can compare a whole gesture with a list of strings. The window's
// constructor makes the view from data the test has filled in and then hands the handler a pointer
// to it. From then on a range request is logged and applied at once.
class CRecordingHandler final : public NSTavorin::IWaveformDetailViewHandler
{
public:
    void SetLocators(int32_t left, int32_t right) override { Add("Locators", left, right); }
    void ToggleSliceSelection(int64_t index) override { Add("Toggle", index); }
    void BeginGesture(int32_t gesture, int64_t slice, int32_t frame) override { Add("Begin", gesture, slice, frame); }
    void ContinueGesture(int32_t frame) override { Add("Continue", frame); }
    void EndGesture() override { fLog.push_back("End"); }
    void ShowSliceContextMenu(const NSSkarv::TMouseEvent&, int64_t slice) override { Add("SliceMenu", slice); }
    void ShowContextMenu(const NSSkarv::TMouseEvent&, int32_t frame) override { Add("Menu", frame); }
    void SelectionCommand(int32_t start, int32_t end, int32_t phase, bool extends) override
    {
        Add("Select", start, end, phase, extends ? 1 : 0);
    }
    void SetVisibleRange(int32_t start, int32_t end) override
    {
        Add("Range", start, end);
        // The pointer is null until the window's constructor has made the view, so a request that
        // comes earlier is only logged.
        if (fView)
            fView->SetVisibleRange(start, end);
    }
    void SetPlayPosition(int32_t frame) override { Add("Play", frame); }
    void SetVerticalZoom(double zoom) override
    {
        // A stream drops trailing zeros, giving "VZoom 4" where std::to_string would give "VZoom
        // 4.000000".
        std::ostringstream text;
        text << "VZoom " << zoom;
        fLog.push_back(text.str());
    }

    template <class... T>
    void Add(const char* name, T... values)
    {
        std::string line = name;
        ((line += " " + std::to_string(values)), ...);
        fLog.push_back(line);
    }

    std::vector<std::string> fLog;
    NSTavorin::CWaveformDetailView* fView{nullptr};
};

struct CDetailData
{
    NSTavorin::TWaveformInfo info;
    // The window dereferences both vector pointers, so neither may be null, and the vectors have
    // to stay alive as long as the view reads them.
    const std::vector<float>* overview;
    const std::vector<float>* samples;
    std::vector<CSlice> slices;
    CRecordingHandler* handler;
    NSTrasko::CRect frame;
};

class CDetailWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CDetailWindow(NSSkarv::IDocumentWindow* kind, CDetailData& data) : CABCDocumentWindow(kind, {600, 300}, u"Detail")
    {
        fView = NSSkarvGlue::AdoptView(
            new NSTavorin::CWaveformDetailView(GetContentView(), data.frame, "fDetailWaveformView", data.info,
                                               *data.overview, *data.samples, data.slices, data.handler));
        data.handler->fView = fView.get();
    }
    ~CDetailWindow() override { fView.reset(); }
    std::shared_ptr<NSTavorin::CWaveformDetailView> fView;
};

} // namespace NSViewsTest

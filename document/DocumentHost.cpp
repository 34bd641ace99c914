#include "document/DocumentHost.h"

#include <atomic>

namespace NSTavorin {
namespace {

class CHeadlessHost final : public IDocumentHost
{
public:
    bool IsDefaultBarsToOne() override { return false; }
    bool IsCropToLoop() override { return false; }
    bool AskForLoopLength(uint32_t&) override { return false; }
    void AddRecentDocument(const NSArkel::IFileSpec&) override {}
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    uint32_t GetOutputSampleRate() override { return 44100; }
    void AddAudioCardListener(CTavorinDocument&) override {}
    void RemoveAudioCardListener(CTavorinDocument&) override {}
    void PlaySequencer(CTavorinSequencer&, CTavorinDocument&) override {}
    void StopPlayer() override {}
    void SuspendAudio() override {}
    void ResumeAudio() override {}
};

CHeadlessHost gHeadlessHost;
std::atomic<IDocumentHost*> gHost{nullptr};

} // namespace

IDocumentHost* InstallDocumentHost(IDocumentHost* host) { return gHost.exchange(host); }

IDocumentHost& GetDocumentHost()
{
    IDocumentHost* host = gHost.load();
    return host ? *host : gHeadlessHost;
}

CAudioSuspension::~CAudioSuspension()
{
    try {
        GetDocumentHost().ResumeAudio();
    } catch (...) {}
}

} // namespace NSTavorin

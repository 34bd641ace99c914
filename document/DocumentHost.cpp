/*
 * Keeps the one host that documents ask for services and forwards the engine host's audio calls to
 * the engine's shared instances. The host is looked up anew on each request, so exchanging it
 * while a CAudioSuspension is alive would resume a different host than was suspended.
 */
#include "document/DocumentHost.h"

#include <atomic>

#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"

namespace NSTavorin {
namespace {

CHeadlessDocumentHost gHeadlessHost;
std::atomic<IDocumentHost*> gHost{nullptr};

} // namespace

IDocumentHost* InstallDocumentHost(IDocumentHost* host) { return gHost.exchange(host); }

IDocumentHost& GetDocumentHost()
{
    // Loaded once, so the test and the dereference see the same pointer even if another thread
    // exchanges it in between.
    IDocumentHost* host = gHost.load();
    return host ? *host : gHeadlessHost;
}

uint32_t CEngineAudioHost::GetOutputSampleRate() { return CAudioCardManager::GetInstance().GetSampleRate(); }

void CEngineAudioHost::AddAudioCardListener(IAudioCardManagerListener& listener)
{
    CAudioCardManager::GetInstance().AddListener(&listener);
}

void CEngineAudioHost::RemoveAudioCardListener(IAudioCardManagerListener& listener)
{
    // Uses the existing instance only, so that a late removal does not create a manager.
    if (CAudioCardManager* manager = CAudioCardManager::GetExistingInstance())
        manager->RemoveListener(&listener);
}

void CEngineAudioHost::PlaySequencer(CTavorinSequencer& sequencer, IWavePlayerListener& listener)
{
    CWavePlayer::GetInstance().PlaySequencer(&sequencer, &listener);
}

void CEngineAudioHost::StopPlayer() { CWavePlayer::GetInstance().Stop(); }

void CEngineAudioHost::SuspendAudio() { CAudioCardManager::GetInstance().SuspendAudio(); }

void CEngineAudioHost::ResumeAudio() { CAudioCardManager::GetInstance().ResumeAudio(); }

CAudioSuspension::~CAudioSuspension()
{
    // An exception leaving a destructor would terminate the program.
    try {
        GetDocumentHost().ResumeAudio();
    } catch (...) {}
}

} // namespace NSTavorin

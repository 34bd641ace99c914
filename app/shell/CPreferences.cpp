/*
 * Keeps the one settings object and tells its listeners of changes. A notifying setter compares,
 * assigns and then calls a notify method, which runs through a copy of the listener list; the
 * remaining setters only assign. The object is reached through a global pointer that is null
 * before CreatePreferences and after DeletePreferences.
 */
#include "app/shell/CPreferences.h"

#include <algorithm>
#include <memory>

#include "app/shell/FileTypeTable.h"
#include "bindings/arkel/FileTypes.h"

namespace NSTavorin {

namespace {

std::unique_ptr<CPreferences> gPreferences;

template <typename Call>
void NotifyEach(const std::vector<IPreferencesListener*>& listeners, Call call)
{
    // A copy: a listener may unregister while it is told.
    const std::vector<IPreferencesListener*> copy = listeners;
    // A listener added during the round is not in the copy and first hears the next change.
    for (IPreferencesListener* listener : copy) {
        try {
            call(*listener);
        } catch (...) {}
    }
}

} // namespace

// The first extension of the MIDI row stands in until a file is read or an export is done. It
// comes from the fixed rows, so no string resource has to be loaded here.
CPreferences::CPreferences()
    : fLastExportExtension(
          NSArkelSupport::GetFirstExtension(NSArkelSupport::GetExtensionList(GetProgramFileType(kMIDIFileTypeIndex))))
{}

void CPreferences::AddListener(IPreferencesListener* listener) { fListeners.push_back(listener); }

void CPreferences::RemoveListener(IPreferencesListener* listener)
{
    const auto found = std::find(fListeners.begin(), fListeners.end(), listener);
    if (found != fListeners.end())
        fListeners.erase(found);
}

void CPreferences::NotifyDisplayChanged()
{
    NotifyEach(fListeners, [](IPreferencesListener& l) { l.PreferencesDisplayChanged(); });
}

void CPreferences::NotifyOptionsChanged()
{
    NotifyEach(fListeners, [](IPreferencesListener& l) { l.PreferencesOptionsChanged(); });
}

void CPreferences::SetRulerUnits(uint32_t units)
{
    if (fRulerUnits == units)
        return;
    // Assigned before the call, so a listener that asks the getter sees the new units, and one
    // that sets the same units again ends at the comparison above.
    fRulerUnits = units;
    NotifyDisplayChanged();
}

void CPreferences::SetViewStereoAsSum(bool value)
{
    if (fViewStereoAsSum == value)
        return;
    fViewStereoAsSum = value;
    NotifyDisplayChanged();
}

// The field is passed by reference so that the four editing options share one compare, assign and
// notify path.
void CPreferences::SetOption(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    NotifyOptionsChanged();
}

void CPreferences::SetDefaultBarsToOne(bool value) { SetOption(fDefaultBarsToOne, value); }
void CPreferences::SetMoveLeftLocatorToFirstSlice(bool value) { SetOption(fMoveLeftLocatorToFirstSlice, value); }
void CPreferences::SetCropToLoopOnTransmit(bool value) { SetOption(fCropToLoopOnTransmit, value); }
void CPreferences::SetScrollDuringPlayback(bool value) { SetOption(fScrollDuringPlayback, value); }

void CPreferences::SetStoredFlag(bool value) { fStoredFlag = value; }
void CPreferences::SetMonoMixType(uint32_t type) { fMonoMixType = type; }
void CPreferences::SetConvertSampleRate(uint32_t rate) { fConvertSampleRate = rate; }
void CPreferences::SetConvertBitDepth(uint32_t depth) { fConvertBitDepth = depth; }

// From the default of 5 it answers true five times and then false. The index is not checked; it
// must be 0 to 3.
bool CPreferences::ConsumeHintCountdown(int index)
{
    if (fHintCountdowns[index] < 1)
        return false;
    --fHintCountdowns[index];
    return true;
}

// A second call replaces the object, so pointers taken from GetPreferences before it no longer
// hold, and listeners must be added again.
void CreatePreferences() { gPreferences = std::make_unique<CPreferences>(); }
void DeletePreferences() { gPreferences.reset(); }
CPreferences* GetPreferences() { return gPreferences.get(); }
bool HasPreferences() { return gPreferences != nullptr; }

} // namespace NSTavorin

#pragma once
// Tells interested objects when a volume is mounted or goes away. While listeners exist, a
// watcher compares the mount table with its last look, once a second through the window
// library's timer when one is installed, or whenever CheckVolumeChanges is called.
#include "libs/arkel/Arkel.h"

#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

class IVolumeListener
{
public:
    virtual ~IVolumeListener() = default;
    virtual void VolumeArrived(const std::shared_ptr<NSArkel::IVolumeSpec>& volume,
                               const NSArkel::TVolumeInfo& info) = 0;
    virtual void VolumeRemoved(const std::shared_ptr<NSArkel::IVolumeSpec>& volume) = 0;
};

// Appends the listener; the first one starts the watcher (its first look only remembers what
// is mounted). A failure to start leaves the list as it was.
void AddVolumeListener(IVolumeListener* listener);
// Removes its first occurrence; the last one stops the watcher.
void RemoveVolumeListener(IVolumeListener* listener);
bool IsVolumeWatcherRunning();

// One look at the mount table now: new mount points are told in table order, then the gone ones.
void CheckVolumeChanges();
// The mount table the watcher reads (in the form of /proc/self/mountinfo); empty for that one.
void SetMountTableSource(const std::string& path);
// The mount points of a mountinfo text, in its order, escapes undone.
std::vector<std::string> ParseMountPoints(const std::string& mountinfo);

// Tells every listener once, also when listeners come or go during the calls; a listener's
// exception is dropped. A volume that is not ready, or whose information cannot be found, is
// told to nobody.
void NotifyVolumeArrived(const std::shared_ptr<NSArkel::IVolumeSpec>& volume);
void NotifyVolumeRemoved(const std::shared_ptr<NSArkel::IVolumeSpec>& volume);

} // namespace NSTrasko

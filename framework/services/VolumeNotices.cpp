/*
 * Turns two successive readings of the mount table into arrival and removal notices. A timer tick
 * or a direct call enters CheckVolumeChanges, which compares the table with the list kept in
 * gWatcher and hands the differences to the two Notify functions; these reach the listeners
 * through CallListeners. The watcher is created when a listener is added while none runs and is
 * dropped when the listener list becomes empty. A changed table source therefore counts from the
 * next start of the watcher.
 */
#include "framework/services/VolumeNotices.h"

#include "framework/services/ServicesSkarv.h"
#include "framework/services/ServicesSupport.h"

#include "platform/skarv/Skarv.h"

#include "base/MountTable.h"
#include "base/TextConversion.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace NSTrasko {

namespace {

// 8388608 bytes. ReadTable allocates a buffer of this size at each look, and a longer table is cut
// there.
constexpr size_t kMaxMountTableBytes = 8 << 20;
constexpr uint32_t kLookIntervalMs = 1000;

std::vector<IVolumeListener*> gListeners;

struct CWatcher
{
    std::string fSource;
    // While this is false a look fills fMounts and fSpecs but announces nothing.
    bool fLooked{false};
    std::vector<std::string> fMounts;                                    // in table order
    // Holds null for a mount point whose spec could not be made; such a mount is announced neither
    // on arrival nor on removal.
    std::map<std::string, std::shared_ptr<NSArkel::IVolumeSpec>> fSpecs; // kept for their removal
    // Null when no window library was installed at the start. Then there is no timer to stop, and
    // looks come from direct calls alone.
    NSSkarv::ISkarv* fTimerSkarv{nullptr};
    uint32_t fTimerId{0};
};

std::unique_ptr<CWatcher> gWatcher;
std::string gSource;

class CLookTimer final : public NSSkarv::ITimerListener
{
public:
    uint32_t TimerFired(uint32_t) override
    {
        try {
            CheckVolumeChanges();
        } catch (...) {
            // A look that fails is tried again at the next tick.
        }
        return NSSkarv::kSkarvSuccess;
    }
};

std::string ReadTable(const std::string& path)
{
    // The text is read into a fixed buffer and cut to the count received, because files under
    // /proc do not report their length. A file that cannot be opened gives an empty text.
    std::ifstream in(path.empty() ? "/proc/self/mountinfo" : path, std::ios::binary);
    std::string text(kMaxMountTableBytes, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return text;
}

std::shared_ptr<NSArkel::IVolumeSpec> SpecOfMount(const std::string& mountPoint)
{
    try {
        return VolumeSpecOfPath(FromNativePath(mountPoint));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Calls listeners that may change gListeners meanwhile, so no iterator is held across a call:
// after each one the list is searched from its start for a pointer not yet in `called`. With A and
// B listed, if A adds C, then B and C follow; if A removes B, B is not called. A listener added
// twice hears a notice once.
template <class F>
void CallListeners(F&& call)
{
    std::vector<IVolumeListener*> called;
    for (;;) {
        IVolumeListener* next = nullptr;
        for (IVolumeListener* listener : gListeners)
            if (std::find(called.begin(), called.end(), listener) == called.end()) {
                next = listener;
                break;
            }
        if (!next)
            return;
        called.push_back(next);
        try {
            call(*next);
        } catch (...) {
            // One listener's failure does not keep the others from hearing.
        }
    }
}

void StartWatcher()
{
    auto watcher = std::make_unique<CWatcher>();
    watcher->fSource = gSource;
    if (NSSkarv::ISkarv* skarv = FindServicesSkarv()) {
        void* block = Skarv_New(sizeof(CLookTimer));
        if (!block)
            ThrowEmpty<std::bad_alloc>();
        auto* timer = new (block) CLookTimer();
        // The timer number is written into the watcher object, whose address stays the same when
        // the unique_ptr is moved into gWatcher below. If the start fails, the timer object is
        // still owned here and the exception leaves gWatcher null.
        const uint32_t code = skarv->StartTimer(timer, kLookIntervalMs, 1, &watcher->fTimerId);
        if (code != NSSkarv::kSkarvSuccess) {
            delete timer;
            ThrowIfSkarvFailure(code);
        }
        watcher->fTimerSkarv = skarv;
    }
    // Must come before the first look, since CheckVolumeChanges returns at once when there is no
    // watcher.
    gWatcher = std::move(watcher);
    try {
        CheckVolumeChanges();
    } catch (...) {
        // The first look is tried again at the next tick.
    }
}

void StopWatcher()
{
    if (gWatcher && gWatcher->fTimerSkarv)
        gWatcher->fTimerSkarv->StopTimer(gWatcher->fTimerId);
    gWatcher.reset();
}

} // namespace

// Lines with fewer than five fields, or whose fifth does not begin with '/', are skipped. A point
// mounted over twice appears once, at its first place, so removing the upper mount alone is no
// change for the watcher.
std::vector<std::string> ParseMountPoints(const std::string& mountinfo)
{
    // "36 35 98:0 /root /mount/point options ... - type source options": the fifth field.
    std::vector<std::string> points;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
            if (i == 4 && !field.empty() && field[0] == '/') {
                const std::string point = NSMountTable::UnescapeField(field);
                if (std::find(points.begin(), points.end(), point) == points.end())
                    points.push_back(point);
            }
        }
    }
    return points;
}

void SetMountTableSource(const std::string& path) { gSource = path; }

void CheckVolumeChanges()
{
    if (!gWatcher)
        return;
    const std::vector<std::string> now = ParseMountPoints(ReadTable(gWatcher->fSource));
    const std::vector<std::string> before = gWatcher->fMounts;
    const bool first = !gWatcher->fLooked;
    // Stored before a listener is called, so that a look started from inside a notice compares
    // with this table and does not announce the same changes again. With "/" and "/a" before and
    // "/" and "/b" now, "/b" is announced as arrived and then "/a" as removed.
    gWatcher->fMounts = now;
    gWatcher->fLooked = true;
    std::vector<std::shared_ptr<NSArkel::IVolumeSpec>> arrived, removed;
    for (const std::string& point : now) {
        if (std::find(before.begin(), before.end(), point) != before.end())
            continue;
        auto spec = SpecOfMount(point);
        // Kept on the silent first look too; otherwise a volume mounted before the watcher started
        // could not be announced when it goes.
        gWatcher->fSpecs[point] = spec;
        if (!first && spec)
            arrived.push_back(spec);
    }
    for (const std::string& point : before) {
        if (std::find(now.begin(), now.end(), point) != now.end())
            continue;
        if (auto spec = gWatcher->fSpecs[point])
            removed.push_back(spec);
        gWatcher->fSpecs.erase(point);
    }
    // From here gWatcher is not touched: a listener may remove itself as the last one and so
    // destroy the watcher, while the local lists keep the specs alive.
    for (const auto& spec : arrived)
        NotifyVolumeArrived(spec);
    for (const auto& spec : removed)
        NotifyVolumeRemoved(spec);
}

void AddVolumeListener(IVolumeListener* listener)
{
    // The steps that can throw work on a copy or come before the swap, which cannot throw.
    std::vector<IVolumeListener*> changed = gListeners;
    changed.push_back(listener);
    if (!gWatcher)
        StartWatcher();
    gListeners.swap(changed);
}

void RemoveVolumeListener(IVolumeListener* listener)
{
    std::vector<IVolumeListener*> changed = gListeners;
    const auto found = std::find(changed.begin(), changed.end(), listener);
    if (found != changed.end())
        changed.erase(found);
    gListeners.swap(changed);
    if (gListeners.empty())
        StopWatcher();
}

bool IsVolumeWatcherRunning() { return gWatcher != nullptr; }

void NotifyVolumeArrived(const std::shared_ptr<NSArkel::IVolumeSpec>& volume)
{
    NSArkel::IArkel& arkel = GetServicesArkel();
    NSArkel::TVolumeProperties properties{};
    // File library failures leave this function as exceptions, except for the missing volume
    // information caught below.
    ThrowIfArkelFailure(arkel.GetVolumeProperties(volume.get(), &properties));
    if (properties.fReady == 0)
        return;
    auto info = std::make_unique<NSArkel::TVolumeInfo>();
    try {
        ThrowIfArkelFailure(arkel.GetVolumeInfo(volume.get(), info.get()));
    } catch (const NSCorvel::XNotFound&) {
        return;
    }
    CallListeners([&](IVolumeListener& listener) {
        const std::shared_ptr<NSArkel::IVolumeSpec> copy = volume;
        listener.VolumeArrived(copy, *info);
    });
}

// Asks the file library nothing about the volume, because it is already gone.
void NotifyVolumeRemoved(const std::shared_ptr<NSArkel::IVolumeSpec>& volume)
{
    CallListeners([&](IVolumeListener& listener) {
        const std::shared_ptr<NSArkel::IVolumeSpec> copy = volume;
        listener.VolumeRemoved(copy);
    });
}

} // namespace NSTrasko

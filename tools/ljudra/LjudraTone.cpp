// Plays a sine tone through a chosen audio driver of libljudra.so for a few seconds.
//
//   ljudra_tone --list
//   ljudra_tone [--driver FAMILY[:DEVICE]] [--seconds S] [--frequency HZ] [--level L]
//
// FAMILY is "Off" (the null driver), "MME", ...; DEVICE, when given, must be part of the
// device name. Without --driver the first driver that plays through a device is taken.
#include "Ljudra.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace NSLjudra2;

namespace {

// Reads up to the terminating zero and puts one '?' for each UTF-16 unit beyond ASCII, so a
// surrogate pair becomes two. The --driver value is matched against this form: a device listed as
// "Caf?" has to be typed with the question mark.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text != 0; ++text) {
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    }
    return out;
}

// The callbacks and main share the rate and the two counters, which are therefore atomic; the
// phase is a plain double because only Render touches it. The object must outlive the client that
// calls it.
class CToneRenderer : public IRenderer
{
public:
    CToneRenderer(double frequency, float level) : fFrequency(frequency), fLevel(level) {}

    void Render(IClient*, uint32_t frames, float**, uint32_t, const CTimeInfo*, float** outputs, uint32_t outputCount,
                const CTimeInfo*) override
    {
        // Relaxed order is enough, since the counters are plain tallies and no other data depends
        // on them.
        fCalls.fetch_add(1, std::memory_order_relaxed);
        fFrames.fetch_add(frames, std::memory_order_relaxed);
        // The phase advance per frame in radians: 440 Hz at 44100 Hz gives about 0.0627, or some
        // 100 frames a cycle. The rate is read once per call, so a new rate takes effect from the
        // next block.
        const double step = 2.0 * M_PI * fFrequency / fRate.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < frames; ++i) {
            const float value = fLevel * static_cast<float>(std::sin(fPhase));
            fPhase += step;
            // Keeps the phase small so that the sine stays precise over a long run. One
            // subtraction is enough while the frequency is below the sample rate, as a step is
            // then less than a full turn. The phase carries over between calls, so blocks join
            // without a click.
            if (fPhase > 2.0 * M_PI) {
                fPhase -= 2.0 * M_PI;
            }
            for (uint32_t c = 0; c < outputCount; ++c) {
                // A channel may come without a buffer and is skipped. The phase moves once per
                // frame, outside this loop, so every channel gets the same value.
                if (outputs[c] != nullptr) {
                    outputs[c][i] = value;
                }
            }
        }
    }
    void OnDriverFailed(IClient*) override { std::fprintf(stderr, "ljudra_tone: the driver failed\n"); }
    void OnDriverFormatChanged(IClient*, const CDriverSettings* settings) override
    {
        // A rate of zero is ignored, as Render divides by it; the previous rate stays in use.
        if (settings->fSampleRate != 0) {
            fRate = settings->fSampleRate;
        }
        std::printf("format: %u Hz, %u frames\n", settings->fSampleRate, settings->fBufferSize);
    }
    void OnDriverListChanged(IClient*) override {}

    // Used until the driver reports a rate of its own.
    std::atomic<uint32_t> fRate{44100};
    std::atomic<uint64_t> fCalls{0};
    std::atomic<uint64_t> fFrames{0};

private:
    double fFrequency;
    float fLevel;
    double fPhase{0.0};
};

int Usage()
{
    std::fprintf(stderr, "usage: ljudra_tone --list\n"
                         "       ljudra_tone [--driver FAMILY[:DEVICE]] [--seconds S] [--frequency HZ] "
                         "[--level L]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool list = false;
    std::string family;
    std::string device;
    double seconds = 3.0;
    double frequency = 440.0;
    float level = 0.25f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch below and so ends in the usage
        // text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--list") {
            list = true;
        } else if (arg == "--driver" && hasValue) {
            const std::string value = argv[++i];
            // Split at the first colon, so a device name may contain more of them. "MME:USB" gives
            // family "MME" and device "USB"; "MME" alone leaves the device empty, which matches
            // any device of that family.
            const size_t colon = value.find(':');
            family = value.substr(0, colon);
            device = colon == std::string::npos ? "" : value.substr(colon + 1);
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--frequency" && hasValue) {
            frequency = std::atof(argv[++i]);
        } else if (arg == "--level" && hasValue) {
            level = static_cast<float>(std::atof(argv[++i]));
        } else {
            return Usage();
        }
    }
    // A frequency that is no number becomes 0 through atof and is refused here. Zero seconds is
    // allowed: the driver is opened and closed again without waiting.
    if (seconds < 0 || seconds > 3600 || frequency <= 0 || frequency > 20000) {
        return Usage();
    }

    uint32_t code = 0;
    // A host window token, as the application gives its hidden window: the ASIO and DirectSound
    // families register only with one.
    static int hostWindow = 0;
    const CCreateParams params{&hostWindow, 0};
    // Declared before the driver list, the renderer and the client, so it is destroyed after them.
    std::unique_ptr<ILjudra> library(Ljudra_Create("ILjudra2", &params, &code));
    if (!library) {
        std::fprintf(stderr, "ljudra_tone: cannot open the audio library (code %u)\n", code);
        return 1;
    }
    std::unique_ptr<IVector<const IDriverSpec*>> specs(library->GetDriverSpecs(&code));
    if (!specs) {
        std::fprintf(stderr, "ljudra_tone: cannot list drivers (code %u)\n", code);
        return 1;
    }
    const IDriverSpec* chosen = nullptr;
    for (uint32_t i = 0; i < specs->GetCount(); ++i) {
        CDriverSpecRecord record;
        specs->GetData()[i]->GetRecord(&record);
        const std::string f = Narrow(record.fFamily);
        const std::string d = Narrow(record.fDevice);
        if (list) {
            std::printf("%s: %s\n", f.c_str(), d.c_str());
            continue;
        }
        // Without --driver, entry 0 is passed over, as it is the null driver, and the first flag
        // must be set. With it, the family must match exactly and the device only in part; an
        // empty device is found in every name.
        const bool matches =
            family.empty() ? (i > 0 && record.fFlags[0] != 0) : (f == family && d.find(device) != std::string::npos);
        // The first match wins, so the order of the library's list decides between several
        // devices.
        if (matches && chosen == nullptr) {
            chosen = specs->GetData()[i];
        }
    }
    if (list) {
        return 0;
    }
    // Falling back is only for a run that named no driver; one that was asked for and not found is
    // an error with status 1.
    if (chosen == nullptr) {
        if (!family.empty()) {
            std::fprintf(stderr, "ljudra_tone: no driver %s%s%s\n", family.c_str(), device.empty() ? "" : ":",
                         device.c_str());
            return 1;
        }
        chosen = specs->GetData()[0]; // no sound card: the null driver
    }

    // Declared before the client, so that on every way out the client, which calls into it, is
    // gone first.
    CToneRenderer renderer(frequency, level);
    // A client can be returned with this still zero: the run then goes on in silence, and the line
    // printed below says so.
    uint32_t working = 0;
    std::unique_ptr<IClient> client(library->OpenClient(&renderer, nullptr, chosen, &working, &code));
    if (!client) {
        std::fprintf(stderr, "ljudra_tone: cannot open the driver (code %u)\n", code);
        return 1;
    }
    CDriverSpecRecord record;
    chosen->GetRecord(&record);
    std::printf("playing %.1f Hz through %s: %s%s\n", frequency, Narrow(record.fFamily).c_str(),
                Narrow(record.fDevice).c_str(), working ? "" : " (failed: silent fallback)");
    // The steady clock does not jump when the system time is set, so the tone keeps its length.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // The client is serviced about ten times a second from this thread; the run can therefore
        // last up to about 100 ms longer than asked.
        client->Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Closed before the counters are read, so the totals are those of the whole run.
    client.reset();
    // The casts fit the values to %llu, as uint64_t is a different type on some platforms.
    std::printf("rendered %llu frames in %llu calls\n", static_cast<unsigned long long>(renderer.fFrames.load()),
                static_cast<unsigned long long>(renderer.fCalls.load()));
    return 0;
}

// The PNG library on the program's side: library instances, media seen as its byte source, and
// the decoding of PNG data from a medium into a pixel sink. The image codec that drives it for
// bitmaps belongs to the graphics layer.
#pragma once

#include "bindings/codes/LumsoFailureCodes.h"

#include "framework/CMedia.h"

#include "platform/lumso/Lumso.h"

#include <exception>

namespace NSLumsoUtils {

// Runs a call-back's work and answers 730, or the code of what it threw: call-backs never throw
// into the library.
template <typename Work>
uint32_t AnswerLumsoCode(Work&& work)
{
    try {
        work();
        return NSLumso::kLumsoOK;
    } catch (const std::exception& caught) {
        return LumsoResultFromException(caught);
    } catch (...) {
        return NSLumso::kLumsoRuntimeError;
    }
}

// A new library instance; the caller deletes it.
NSLumso::ILumso* CreateLumso();
// The instance that decodes the program's pictures, made on first use and kept until exit; a
// creation that fails is tried again on the next call.
NSLumso::ILumso* GetDecoderInstance();
// The shared instance, made on first use; ReleaseLumso deletes it.
NSLumso::ILumso* GetLumso();
void ReleaseLumso();

// Decodes the PNG data from the medium's position to its end through the decoder instance;
// the library's failure is thrown as its code says.
void DecodePNG(NSTrasko::CMedia& media, NSLumso::IPixelWriter& sink);

// The medium from the position it had when the reader was made: the library's position 0.
class CPNGMediaByteReader final : public NSLumso::IByteReader
{
public:
    explicit CPNGMediaByteReader(NSTrasko::CMedia& media) : fMedia(media), fBase(media.GetPosition()) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override;

private:
    NSTrasko::CMedia& fMedia;
    int64_t fBase;
};

// The medium at the library's positions, checking its arguments.
class CCMediaByteReader final : public NSLumso::IByteReader
{
public:
    explicit CCMediaByteReader(NSTrasko::CMedia* media) : fMedia(media) {}
    virtual ~CCMediaByteReader() = default;
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override;

private:
    NSTrasko::CMedia* fMedia;
};

} // namespace NSLumsoUtils

/*
 * Fetches texts through the library and also supplies the resources that the library reads. A
 * lookup turns the identifier into a key, passes a CTextGetter to GetText and returns what the
 * library stored in it. CProgramResources serves the opposite direction, answering the library's
 * requests from the compiled-in store. FormatVersionText builds on the lookup, nesting one
 * template's result inside the next.
 */
#include "gui/glue/ResourceText.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include "base/TextFormatting.h"
#include "platform/resources/Resources.h"

namespace NSSkarvUtils {

using namespace NSSkarv;
using NSTrasko::StringResourceID;

namespace {

// Receives the text by callback during GetText. Copying may throw, and the exception is turned
// into a result code here so that it doesn't pass through the library's frames.
class CTextGetter final : public ITextGetter
{
public:
    uint32_t SetText(const char16_t* text) override
    {
        try {
            fText = text ? std::u16string(text) : std::u16string();
            return kSkarvSuccess;
        } catch (...) {
            return NSSkarvGlue::SkarvResultFromCurrentException();
        }
    }
    std::u16string fText;
};

std::u16string GetResourceText(const NSTrasko::TResourceID& id)
{
    const std::string key = NSTrasko::GetResourceKey(id);
    CTextGetter getter;
    // The getter is a local object, so it is valid for the library only until this call returns.
    CheckSkarvResult(GetSkarv()->GetText(key.c_str(), &getter));
    return getter.fText;
}

// Hands out pointers into the store without copying, so the library must not free them. On failure
// the outputs are left untouched.
class CProgramResources final : public IResourceProvider
{
public:
    uint32_t FindResource(const char* type, int32_t id, const uint8_t** data, uint64_t* size) override
    {
        if (!type || !data || !size)
            return kSkarvInvalidArgument;
        const NSResources::TResource* found = NSResources::FindResource(std::string_view(type), id);
        if (!found)
            return kSkarvLogicError;
        *data = found->data;
        *size = found->size;
        return kSkarvSuccess;
    }
};

constexpr int32_t kFrameworkList = 1997;

std::u16string Text(int32_t entry) { return LoadResourceText(StringResourceID(kFrameworkList, entry)); }

std::u16string Number(uint32_t value)
{
    return NSTextPackage::FormatInteger(value, NSTextPackage::kNumberPunctuation_Locale);
}

} // namespace

std::u16string LoadResourceText(const NSTrasko::TResourceID& id) { return GetResourceText(id); }
std::u16string LoadAlertText(const NSTrasko::TResourceID& id) { return GetResourceText(id); }
std::u16string LoadMenuText(const NSTrasko::TResourceID& id) { return GetResourceText(id); }
std::u16string LoadStringText(const NSTrasko::TResourceID& id) { return GetResourceText(id); }

std::u16string FormatVersionText(const NSTrasko::CVersionNumber& version)
{
    using NSTextPackage::ReplaceParameters;
    if (version.IsNull())
        return Text(200);
    // A zero revision is left out: 1.2.0 uses the two-number template 201, while 1.2.3 uses 202.
    std::u16string text = version.GetRevision() == 0
                              ? ReplaceParameters(Text(201), {Number(version.GetMajor()), Number(version.GetMinor())})
                              : ReplaceParameters(Text(202), {Number(version.GetMajor()), Number(version.GetMinor()),
                                                              Number(version.GetRevision())});
    const uint32_t stage = version.GetStage();
    // Stage 4 with stage number 0 gets no suffix; any other pair does, including stage 4 with a
    // number above 0.
    if (!(stage == 4 && version.GetStageNumber() == 0)) {
        // Stages other than 2, 3 and 4 fall to entry 205. For 1.2.3 with stage 3 and number 2,
        // template 203 receives the text so far, entry 207 and "2".
        const int32_t letter = stage == 2 ? 206 : stage == 3 ? 207 : stage == 4 ? 208 : 205;
        text = ReplaceParameters(Text(203), {text, Text(letter), Number(version.GetStageNumber())});
    }
    if (version.GetBuild() != 0)
        text = ReplaceParameters(Text(204), {text, Number(version.GetBuild())});
    return text;
}

IResourceProvider& GetProgramResourceProvider()
{
    static CProgramResources provider;
    return provider;
}

} // namespace NSSkarvUtils

#pragma once

// The library's file chooser: one folder's entries, a name field when saving,
// OK and Cancel. Open offers files with the types' extensions.

#include <string>
#include <utility>
#include <vector>

#include "platform/skarv/SkarvSmallWindow.h"

namespace NSSkarvImpl {

class CFileChooserWindow final : public CSmallWindow
{
public:
    enum EMode { kOpen, kSave, kFolder };

    CFileChooserWindow(EMode mode, std::string folder, std::u16string name, std::vector<std::string> extensions);

    static constexpr int32_t kWidth = 480;
    static constexpr int32_t kHeight = 360;

    // The chosen path once the answer is 1.
    const std::string& Result() const { return fResult; }

    void Paint(const PixelSurface& surface) override;
    void Mouse(const CInputEvent& event) override;
    void Key(const CInputEvent& event) override;

    // The extensions of ";"-separated lists ("wav;aif", "*.wav"), lower case.
    static std::vector<std::string> Extensions(const std::vector<NSSkarv::TFileTypeDescription>& types);
    // The user's home folder, where the chooser starts.
    static std::string StartFolder();

private:
    bool Offered(const std::string& name) const;
    void Load();
    NSSkarv::TIntRect OkRect() const;
    NSSkarv::TIntRect CancelRect() const;
    void Accept();
    void Open(const std::string& name);

    EMode fMode;
    std::string fFolder;
    std::u16string fName;
    std::vector<std::string> fExtensions;
    std::vector<std::pair<std::string, bool>> fEntries;
    int32_t fSelected{-1};
    int32_t fScroll{0};
    std::string fResult;
};

} // namespace NSSkarvImpl

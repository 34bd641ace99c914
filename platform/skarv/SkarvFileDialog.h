#pragma once

// The library's file chooser: one folder's entries, a name field and a file
// type when saving, OK and Cancel. Open offers files with any of the types'
// extensions; Save offers those of the chosen type and gives the name its
// extension.

#include <string>
#include <utility>
#include <vector>

#include "platform/skarv/SkarvSmallWindow.h"

namespace NSSkarvImpl {

class CFileChooserWindow final : public CSmallWindow
{
public:
    enum EMode { kOpen, kSave, kFolder };

    CFileChooserWindow(EMode mode, std::string folder, std::u16string name,
                       const std::vector<NSSkarv::TFileTypeDescription>& types);

    static constexpr int32_t kWidth = 480;
    static constexpr int32_t kHeight = 360;

    // The chosen path once the answer is 1.
    const std::string& Result() const { return fResult; }
    // The chosen file type (saving).
    int32_t TypeIndex() const { return fType; }

    void Paint(const PixelSurface& surface) override;
    void Mouse(const CInputEvent& event) override;
    void Key(const CInputEvent& event) override;

    // The extensions of a ";"-separated list ("wav;aif", "*.wav"), lower case.
    static std::vector<std::string> Extensions(const NSSkarv::TFileTypeDescription& type);
    // The user's home folder, where the chooser starts.
    static std::string StartFolder();

private:
    struct CType
    {
        std::u16string fDescription;
        std::vector<std::string> fExtensions;
    };

    bool Offered(const std::string& name) const;
    int32_t ListBottom() const;
    NSSkarv::TIntRect TypeRect() const;
    void ChooseType(int32_t index);
    // The name with the chosen type's extension (unless it has one of the type's already).
    std::u16string NameWithExtension() const;
    void Load();
    NSSkarv::TIntRect OkRect() const;
    NSSkarv::TIntRect CancelRect() const;
    void Accept();
    void Open(const std::string& name);

    EMode fMode;
    std::string fFolder;
    std::u16string fName;
    std::vector<CType> fTypes;
    int32_t fType{0};
    std::vector<std::pair<std::string, bool>> fEntries;
    int32_t fSelected{-1};
    int32_t fScroll{0};
    std::string fResult;
};

} // namespace NSSkarvImpl

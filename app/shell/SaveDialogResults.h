#pragma once
// The answers of the window library's save dialogs: the file chosen in a Save As dialog and the
// button chosen in a save-changes question. Each lives on its caller's stack for one dialog.
#include <cstdint>
#include <memory>
#include <string>

#include "bindings/arkel/CRobustFileSpec.h"
#include "libs/arkel/Arkel.h"
#include "platform/skarv/Skarv.h"

namespace NSTavorin {

class CSaveAsDialogResult : public NSSkarv::ISaveAsDialogListener
{
public:
    CSaveAsDialogResult();

    uint32_t FileChosen(const char* path, const NSSkarv::TFileTypeDescription* chosenType) override;
    // Clears fChosen; the path stored before stays.
    uint32_t Cancelled() override;

    bool fChosen{false};
    std::string fPath;
    NSArkel::TFileType fFileType;
};

class CSaveChangesResult : public NSSkarv::ISaveChangesDialogListener
{
public:
    enum EAnswer : uint32_t { kNoAnswer = 666, kSave = 45, kDontSave = 46, kCancel = 47 };

    uint32_t SaveChosen() override;
    uint32_t DontSaveChosen() override;
    uint32_t CancelChosen() override;

    bool IsSave() const { return fAnswer == kSave; }
    bool IsDontSave() const { return fAnswer == kDontSave; }
    bool IsCancel() const { return fAnswer == kCancel; }

    uint32_t fAnswer{kNoAnswer};
};

// The file a save dialog chose: its folder and name as the file library interprets the path.
std::shared_ptr<NSArkelSupport::CRobustFileSpec> MakeFileSpecFromChosenPath(const std::string& path);

} // namespace NSTavorin

#pragma once
// The library's file dialogs, shown application-modal: each returns once the user has answered.
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CRobustFileSpec.h"

#include "libs/arkel/Arkel.h"
#include "platform/skarv/Skarv.h"

#include <memory>
#include <string>
#include <vector>

namespace NSSkarvUtils {

// At most 255 units of the description and 1024 of the type's extension list, both terminated.
NSSkarv::TFileTypeDescription MakeFileTypeDescription(const std::u16string& description,
                                                      const NSArkel::TFileType& type);

enum ESaveChangesDialogResult : uint32_t { kSaveChangesSave = 0, kSaveChangesDontSave = 1, kSaveChangesCancel = 2 };

using TRobustFileSpecPtr = std::shared_ptr<NSArkelSupport::CRobustFileSpec>;

// The chosen files in the library's order; empty when cancelled.
std::vector<TRobustFileSpecPtr> DoBlockingAppModalOpenDialog(const std::u16string& title,
                                                             const std::vector<NSSkarv::TFileTypeDescription>& types,
                                                             bool flag, uint32_t dialogKey);
// Null when cancelled; chosenType then becomes all zero, else takes the chosen type's
// extensions and code.
TRobustFileSpecPtr DoBlockingAppModalSaveAsDialog(const std::u16string& title,
                                                  const std::vector<NSSkarv::TFileTypeDescription>& types,
                                                  const std::u16string& defaultName, uint32_t dialogKey,
                                                  NSArkel::TFileType& chosenType);
NSArkelSupport::TDirSpecPtr DoBlockingAppModalDirectoryChooserDialog(const std::u16string& title, uint32_t dialogKey);
ESaveChangesDialogResult DoBlockingAppModalSaveChangesDialog(const std::u16string& documentName, uint32_t flags);
bool IsInModalDialog();

} // namespace NSSkarvUtils

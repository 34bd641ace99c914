/*
 * Swaps process-wide settings in on construction and restores the saved ones on destruction, so
 * instances must end in reverse order of creation.
 */
#include "base/ProcessStartUp.h"

#include "base/CallScopes.h"
#include "base/TextFormatting.h"

namespace NSCorvel {

CProcessStartUp::CProcessStartUp(const TObjectTypeTable& applicationTypes)
    : fPreviousTypes(GetApplicationObjectTypes()), fPreviousStorage(GetExceptionBodyStorage()),
      fStorage(std::make_unique<CThreadSafeExceptionBodyStorage>())
{
    SetApplicationObjectTypes(applicationTypes.fNames, applicationTypes.fCount);
    SetExceptionBodyStorage(fStorage.get());
    try {
        NSTextPackage::SetUpNumberFormatting();
        EnterCallScope();
    } catch (...) {
        // The destructor doesn't run after a throwing constructor, so the globals are restored
        // here, before fStorage is destroyed.
        SetExceptionBodyStorage(fPreviousStorage);
        SetApplicationObjectTypes(fPreviousTypes.fNames, fPreviousTypes.fCount);
        throw;
    }
}

CProcessStartUp::~CProcessStartUp()
{
    LeaveCallScope();
    // Must precede the destruction of fStorage, which follows this body.
    SetExceptionBodyStorage(fPreviousStorage);
    SetApplicationObjectTypes(fPreviousTypes.fNames, fPreviousTypes.fCount);
}

} // namespace NSCorvel

#include "formats/export/ExportErrors.h"

#include <new>

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSTavorin {

void ThrowUserStop() { ThrowExportAbort("user pressed stop"); }

void ThrowExportAbort(const char* message) { NSCorvel::ThrowWithObjectType(NSCorvel::XAbort(message)); }

EExportFailure ClassifyExportFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NSCorvel::XAbort&) {
        return EExportFailure::kAbort;
    } catch (const NSCorvel::XOutOfSpace& error) {
        return NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&error), "disk")
                   ? EExportFailure::kOutOfSpaceDisk
                   : EExportFailure::kOutOfSpaceOther;
    } catch (const NSCorvel::XNotReady&) {
        return EExportFailure::kNotReady;
    } catch (const NSCorvel::XLocked& error) {
        return NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&error), "disk")
                   ? EExportFailure::kWriteProtected
                   : EExportFailure::kLocked;
    } catch (const NSCorvel::XPermission&) {
        return EExportFailure::kPermission;
    } catch (const NSCorvel::XCreate& error) {
        return NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&error), "name") ? EExportFailure::kInvalidName
                                                                                          : EExportFailure::kCreate;
    } catch (const std::bad_alloc&) {
        return EExportFailure::kBadAlloc;
    } catch (const std::exception&) {
        return EExportFailure::kOtherStd;
    } catch (...) {
        return EExportFailure::kOther;
    }
}

} // namespace NSTavorin

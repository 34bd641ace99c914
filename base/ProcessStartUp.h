#pragma once
// What every entry of the program installs for its whole run, and removes again at its end:
// the application's object-type table, the thread-safe exception-body storage (work runs on
// several threads at once, each throwing into it), the number formatting and the entry's call
// scope. The program, loopctl and the tools, benchmarks and fuzz targets start through it, so that
// no entry runs with a set-up of its own.

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/FailureCodes.h"

#include <memory>

namespace NSCorvel {

class CProcessStartUp
{
public:
    // Installs, in this order, the application's object types (none given: none), the storage,
    // the number formatting, and enters the call scope on the constructing thread.
    explicit CProcessStartUp(const TObjectTypeTable& applicationTypes = {});
    // On the constructing thread: leaves the call scope, puts back the storage and the object
    // types that were installed before, and deletes the storage. No work may run after it.
    ~CProcessStartUp();
    CProcessStartUp(const CProcessStartUp&) = delete;
    CProcessStartUp& operator=(const CProcessStartUp&) = delete;

    CThreadSafeExceptionBodyStorage& GetStorage() const { return *fStorage; }

private:
    const TObjectTypeTable fPreviousTypes;
    IExceptionBodyStorage* const fPreviousStorage;
    const std::unique_ptr<CThreadSafeExceptionBodyStorage> fStorage;
};

} // namespace NSCorvel

/*
 * Brings the program up, runs it and takes it down again. RunProgram sets up the base library and
 * installs the two host objects, then StartAndRun binds the window library, creates the skin and
 * the widget library and passes a new application object to RunApplication. Failures on this way
 * travel as exceptions up to RunProgram, which turns them into a message and the exit code 1. With
 * or without a failure, the previous hosts are put back first and the libraries released after
 * that.
 */
#include "app/program/ProgramEntry.h"

#include "app/program/CTavorin.h"
#include "app/program/ErrorAlerts.h"
#include "app/program/ProgramHost.h"
#include "app/program/TavorinStartUp.h"
#include "app/shell/FileTypeTable.h"
#include "app/shell/ResourceIDs.h"
#include "app/skin/CTavorinSkin.h"

#include "document/DocumentHost.h"

#include "gui/glue/FatalErrorBox.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/PixelLibrary.h"
#include "gui/progress/ProgressWindow.h"
#include "gui/tindra/TindraLibrary.h"

#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/codes/ArkelFailureCodes.h"
#include "bindings/codes/SkarvFailureCodes.h"
#include "bindings/ljudra/LjudraLibrary.h"
#include "bindings/lumso/LumsoBinding.h"
#include "bindings/pelvo/PelvoBinding.h"
#include "bindings/vindel/VindelBinding.h"

#include "framework/ProgramServices.h"
#include "framework/services/CodeModule.h"
#include "framework/services/SystemInfo.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace NSTavorin {

namespace {

const NSTrasko::TResourceID kAboutText = AppString(500);
// The length of the program's path that the file library may write.
constexpr size_t kProgramPathUnits = 1024;

// At most 255 units and a terminator.
void CopyRunRecordText(char16_t (&field)[256], const std::u16string& text)
{
    // A text of 300 units keeps its first 255 and the zero lands in field[255], the last place; a
    // text of 10 units gets its zero in field[10].
    const size_t count = std::min<size_t>(text.size(), 255);
    std::copy_n(text.data(), count, field);
    field[count] = 0;
}

// Installs the progress window's user interface for the run, the previous one again after it.
class CLengthyOperationUIInstallation
{
public:
    explicit CLengthyOperationUIInstallation(NSTrasko::ILengthyOperationUI* ui)
        : fPrevious(NSTrasko::InstallLengthyOperationUI(ui))
    {}
    ~CLengthyOperationUIInstallation() { NSTrasko::InstallLengthyOperationUI(fPrevious); }
    CLengthyOperationUIInstallation(const CLengthyOperationUIInstallation&) = delete;
    CLengthyOperationUIInstallation& operator=(const CLengthyOperationUIInstallation&) = delete;

private:
    NSTrasko::ILengthyOperationUI* fPrevious;
};

// Steps between binding the window library and the end of its run; throws what ends them.
void StartAndRun()
{
    NSSkarv::ISkarv* skarv = NSSkarvUtils::BindSkarv();
    const NSArkelSupport::TDirSpecPtr folder = GetProgramFolder(
        [](char16_t* path, int* result) { return NSArkelSupport::GetArkel()->GetApplicationDirectory(path, result); });
    {
        NSTrasko::CApplicationTarget module{std::u16string(kApplicationName)};
        NSTrasko::ReportSystemInfo();
        NSTavorinSkin::CreateSkin();
        NSTindraSupport::BindTindra(skarv);
        // Lengthy operations show their progress window over the widget library.
        const auto lengthyOperationUI = std::make_unique<NSTrasko::CLengthyOperationUI>(NSTindraSupport::GetTindra());
        // Declared after the object it installs, so it is destroyed first: the previous user
        // interface is back before this one is freed, also when an exception leaves the block.
        const CLengthyOperationUIInstallation installation(lengthyOperationUI.get());

        auto record = std::make_unique<NSSkarv::TRunRecord>();
        FillRunRecord(*record, std::u16string(kMakerName), std::u16string(kApplicationName),
                      NSSkarvUtils::LoadResourceText(kAboutText));

        CTavorin* application = nullptr;
        // If no memory comes back, the pointer stays null and the run is still asked for; its
        // result code then decides what follows, and deleting null on the failure path does
        // nothing.
        if (void* memory = Skarv_New(sizeof(CTavorin)))
            application = new (memory) CTavorin();
        RunApplication(*skarv, application, *record);
        // Reached only when the run reported success, because RunApplication throws on any other
        // code.
        CTavorin::RethrowStartupFailure();
    }
}

// Can run after a start-up that stopped early, for instance before BindTindra was reached, so a
// release must not assume that its library was bound.
void ReleaseLibraries()
{
    NSPelvoUtils::ReleasePelvo();
    NSLjudraUtils::ReleaseLjudra();
    NSArkelSupport::ReleaseArkel();
    ReleaseFileTypeTable();
    NSTavorinSkin::DeleteSkin();
    // The widget library holds views of the window library: it goes first.
    NSTindraSupport::ReleaseTindra();
    NSSkarvUtils::ReleaseSkarv();
    NSTrasko::ReleaseBrokka();
    NSLumsoUtils::ReleaseLumso();
    NSVindelUtils::ReleaseVindel();
}

} // namespace

NSArkelSupport::TDirSpecPtr
GetProgramFolder(const std::function<NSArkel::IDirSpec*(char16_t* path, int* result)>& askFileLibrary)
{
    // The file library needs room to write the path; that text is dropped on return and only the
    // folder object leaves.
    std::vector<char16_t> path(kProgramPathUnits, 0);
    int result = NSArkel::kArkelLogicError;
    const NSArkelSupport::TDirSpecPtr folder = NSArkelSupport::HoldArkelObject(askFileLibrary(path.data(), &result));
    if (result != NSArkel::kArkelSuccess)
        NSArkelSupport::ThrowIfArkelFailure(result);
    return folder;
}

void FillRunRecord(NSSkarv::TRunRecord& record, const std::u16string& makerName, const std::u16string& applicationName,
                   const std::u16string& aboutText)
{
    // The copies below write no further than each terminator, so without this reset a reused
    // record would keep old text behind it.
    record = NSSkarv::TRunRecord{};
    CopyRunRecordText(record.fMakerName, makerName);
    CopyRunRecordText(record.fApplicationName, applicationName);
    CopyRunRecordText(record.fAboutText, aboutText);
}

void RunApplication(NSSkarv::ISkarv& skarv, NSSkarv::ISkarvRunBehavior* application, const NSSkarv::TRunRecord& record)
{
    const uint32_t code = skarv.Run(application, &record);
    if (code != NSSkarv::kSkarvSuccess) {
        // The library owns the application object only after a successful run.
        delete application;
        // Leaves by exception, which is why the deletion has to come before it.
        NSSkarvGlue::ThrowSkarvResult(code);
    }
}

std::string MakeFatalCaption(const std::u16string& applicationName)
{
    std::string caption;
    // Works by UTF-16 unit: "é" (233) gives one underscore, while a character stored as a
    // surrogate pair gives two.
    for (const char16_t unit : applicationName)
        caption += unit > 127 ? '_' : char(unit);
    return caption;
}

void ShowFatalErrorMessage(const std::string& text, const std::string& details)
{
    NSSkarvUtils::ShowFatalError(MakeFatalCaption(std::u16string(kApplicationName)), text, details);
}

int RunProgram()
{
    const CTavorinStartUp startUp;
    CTavorinProgramServices services;
    CTavorinDocumentHost host;
    // Both installed pointers refer to locals of this function, so the previous ones are kept here
    // and must be put back before it returns.
    NSTrasko::IProgramServices* previousServices = NSTrasko::InstallProgramServices(&services);
    IDocumentHost* previousHost = InstallDocumentHost(&host);

    int result = 0;
    try {
        StartAndRun();
    } catch (const std::exception& exception) {
        // An abort has been reported where it happened (a library's binder shows its own box);
        // the program has not run all the same.
        const TFatalMessage message = ChooseFatalMessage(&exception);
        if (!message.fText.empty())
            ShowFatalErrorMessage(message.fText, message.fDetails);
        // Set for each exception caught here, also for one whose empty text shows no box.
        result = 1;
    } catch (...) {
        // Null stands for something thrown that is not a std::exception; here the box is shown
        // without testing the text.
        const TFatalMessage message = ChooseFatalMessage(nullptr);
        ShowFatalErrorMessage(message.fText, message.fDetails);
        result = 1;
    }

    InstallDocumentHost(previousHost);
    NSTrasko::InstallProgramServices(previousServices);
    ReleaseLibraries();
    return result;
}

} // namespace NSTavorin

/*
 * Builds the widget library's toolbar manager, creates five toolbars in its content view and hands
 * the manager one row record per toolbar. Each toolbar fills its record through the entry helpers,
 * and Relayout gathers the records and sends them in one SetLayout call. The strip listens to the
 * document and the preferences and lays out again when view attributes or options change. The free
 * helpers keep the toolbars' text and separator styles alike and turn exceptions raised in handler
 * work into result codes.
 */
#include "app/toolbars/ToolbarStrip.h"

#include "app/shell/ToolbarHelpers.h"
#include "app/toolbars/EnvelopeToolbar.h"
#include "app/toolbars/EqualizerToolBar.h"
#include "app/toolbars/SecondToolBar.h"
#include "app/toolbars/TopToolBar.h"
#include "app/toolbars/TransientToolbar.h"

#include "document/CTavorinDocument.h"
#include "gui/glue/ResourceText.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "bindings/codes/TindraFailureCodes.h"
#include "framework/TResourceID.h"

#include <cmath>
#include <stdexcept>

namespace NSTavorin {

using namespace NSTindraSupport;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kToolbarSizeStyle = 87;
constexpr uint32_t kToolbarStyle = 19;
constexpr uint32_t kTextFontStyle = 335;
constexpr uint32_t kSeparatorStyle = 423;
constexpr uint32_t kMaxEntries = 16;
constexpr uint32_t kMaxItems = 128;
constexpr float kUnlimitedWidth = 10000;

void Check(uint32_t code)
{
    if (code != NSTindra::kTindraSuccess)
        ThrowTindraResult(code);
}

} // namespace

// ---- Row entries

void ClearLayoutEntry(NSTindra::SToolbarRowRecord& entry) { entry = NSTindra::SToolbarRowRecord{}; }

void AppendLayoutItem(NSTindra::SToolbarRowRecord& entry, NSTindra::ILayoutable& item)
{
    // Tested before the write: indexes 0 to 127 are usable, and a full record is left as it was.
    if (entry.itemCount >= kMaxItems)
        throw std::length_error("too many toolbar items");
    const TLayoutItem made = MakeLayoutItem(item);
    entry.items[entry.itemCount++] = {made.view, int32_t(made.width), int32_t(made.height), made.shown, 0};
}

void FinishLayoutEntry(NSTindra::SToolbarRowRecord& entry, NSTindra::IToolbarView& view)
{
    // The entry stores a bare address and takes no share in the view, so the toolbar must keep its
    // view alive while the entry is in use.
    entry.toolbar = &view;
    entry.lineHeight = uint32_t(GetToolbarHeight());
    entry.shown = 1;
}

// ---- Widgets

NSSkarv::IView* CreateToolbarContentView(std::shared_ptr<NSTindra::IToolbarView>& view, NSSkarv::IView* container,
                                         const std::string& name)
{
    CreateToolbarView(view, container, CRect(), kToolbarSizeStyle, kToolbarStyle, name);
    NSSkarv::IView* content = nullptr;
    Check(view->GetContentView(&content));
    return content;
}

void CreateToolbarText(std::shared_ptr<NSTindra::IStaticTextView>& view, NSSkarv::IView* parent,
                       const std::u16string& text, const std::string& name, uint32_t alignment, float extraWidth)
{
    CreateFittedStaticTextView(view, parent, text, alignment, kTextFontStyle, u"", kToolbarSizeStyle, extraWidth, name);
}

void CreateToolbarSeparator(std::shared_ptr<NSTindra::ISeparatorLineView>& view, NSSkarv::IView* parent,
                            const std::string& name)
{
    const float thickness = GetSeparatorLineThickness(kSeparatorStyle, kSeparatorStyle);
    CreateSeparatorLineView(view, parent, CRect(0, 0, thickness, GetToolbarHeight()), kSeparatorStyle, kSeparatorStyle,
                            name);
}

std::u16string LoadToolbarText(int32_t entry)
{
    return NSSkarvUtils::LoadResourceText(NSTrasko::StringResourceID(129, entry));
}

std::vector<std::u16string> LoadToolbarTextList(int32_t entry)
{
    const std::u16string text = LoadToolbarText(entry);
    std::vector<std::u16string> items;
    size_t start = 0;
    // The part after the last separator is added below the loop, so "a;b" gives two items, "a;"
    // gives "a" and an empty one, and an empty entry gives one empty item. The list is never
    // empty.
    for (size_t at = text.find(u';'); at != std::u16string::npos; at = text.find(u';', start)) {
        items.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    items.push_back(text.substr(start));
    return items;
}

bool IsEscapeKey(const NSTindra::SKeyEvent* event) noexcept
{
    constexpr uint32_t kEscapeVirtualKey = 0x1B;
    return event && event->virtualKey == kEscapeVirtualKey;
}

// Call it only inside a catch block, since it translates the exception being handled. If the
// translation itself throws, the general runtime error is answered, because an exception leaving a
// noexcept function would end the program.
uint32_t CurrentToolbarCallResult() noexcept
{
    try {
        return TindraResultFromCurrentException();
    } catch (...) {
        return NSTindra::kTindraRuntimeError;
    }
}

uint32_t UpdateToolbarFieldEditMenu(NSTindra::ITextFieldView* view, uint64_t menu) noexcept
{
    return GuardToolbarCall([&] {
        // The menu arrives as an integer that holds the address of an IMenu; with 0 or a null view
        // nothing is done and the call still succeeds.
        if (view && menu)
            UpdateTextFieldEditMenu(*view, *reinterpret_cast<NSSkarv::IMenu*>(menu));
    });
}

uint32_t HandleToolbarFieldEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled) noexcept
{
    return GuardToolbarCall([&] {
        // A null view counts as not handled. If the command throws, the handled flag is not
        // written and only the returned code tells of it.
        const bool done = view && HandleTextFieldEditCommand(*view, command, 0, 0);
        if (handled)
            *handled = done ? 1 : 0;
    });
}

// ---- The strip

CToolbar::CToolbar(NSSkarv::IView* parent, CTavorinDocument& document) : fDocument(document)
{
    try {
        MakeView(fToolbarManager,
                 [&](uint32_t* result) { return Library().CreateToolbarManager(parent, kToolbarSizeStyle, result); });
        NSSkarv::IView* container = nullptr;
        Check(fToolbarManager->GetContentView(&container));
        fTopToolbar = std::make_shared<CWinTopToolBar>(container, fDocument);
        fSecondToolbar = std::make_shared<CSecondToolBar>(container, fDocument);
        fEnvelopeToolbar = std::make_shared<CEnvelopeToolbar>(container, fDocument);
        fTransientToolbar = std::make_shared<CTransientToolbar>(container, fDocument);
        fEqualizerToolbar = std::make_shared<CEqualizerToolBar>(container, fDocument);
        // Comes before the listeners are added, so no notification can ask for a layout while a
        // toolbar is still missing.
        Relayout();
        fDocument.AddListener(this);
        if (HasPreferences())
            GetPreferences()->AddListener(this);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the same cleanup is done here,
        // in the same order.
        RemoveListeners();
        ReleaseToolbars();
        throw;
    }
}

CToolbar::~CToolbar()
{
    RemoveListeners();
    ReleaseToolbars();
}

void CToolbar::RemoveListeners() noexcept
{
    // Each removal has its own try block, so a failure in the first does not skip the second.
    try {
        fDocument.RemoveListener(this);
    } catch (...) {}
    try {
        if (HasPreferences())
            GetPreferences()->RemoveListener(this);
    } catch (...) {}
}

void CToolbar::ReleaseToolbars() noexcept
{
    // The toolbars were made inside the manager's container, so they are let go in reverse order
    // of creation and the manager last.
    fEqualizerToolbar.reset();
    fTransientToolbar.reset();
    fEnvelopeToolbar.reset();
    fSecondToolbar.reset();
    fTopToolbar.reset();
    fToolbarManager.reset();
}

void CToolbar::Relayout()
{
    // The record is large: one on the heap per layout.
    auto layout = std::make_unique<NSTindra::SToolbarManagerLayout>();
    *layout = NSTindra::SToolbarManagerLayout{};
    // Starting from the manager's present layout keeps the corner and width given by SetPosition;
    // only the rows are rebuilt.
    Check(fToolbarManager->GetLayout(layout.get()));
    layout->rowCount = 0;
    const auto add = [&](auto& toolbar) {
        if (layout->rowCount >= kMaxEntries)
            throw std::length_error("too many toolbars");
        NSTindra::SToolbarRowRecord& entry = layout->rows[layout->rowCount];
        ClearLayoutEntry(entry);
        toolbar.GetLayout(entry);
        // Counted only once the toolbar has filled its row. If GetLayout throws, SetLayout is
        // never reached and the manager is not handed a partial layout.
        ++layout->rowCount;
    };
    add(*fTopToolbar);
    add(*fSecondToolbar);
    add(*fEnvelopeToolbar);
    add(*fTransientToolbar);
    add(*fEqualizerToolbar);
    layout->shown = 1;
    Check(fToolbarManager->SetLayout(layout.get()));
}

void CToolbar::SetPosition(const CRect& frame)
{
    auto layout = std::make_unique<NSTindra::SToolbarManagerLayout>();
    *layout = NSTindra::SToolbarManagerLayout{};
    // Reads the present layout first so that the rows set by Relayout survive a move. Truncation
    // goes toward zero: 12.8 becomes 12 and -3.7 becomes -3.
    Check(fToolbarManager->GetLayout(layout.get()));
    layout->left = int32_t(std::trunc(frame.left));
    layout->top = int32_t(std::trunc(frame.top));
    layout->right = int32_t(kUnlimitedWidth);
    Check(fToolbarManager->SetLayout(layout.get()));
}

float CToolbar::GetHeight() const
{
    uint32_t height = 0;
    Check(fToolbarManager->GetHeight(&height));
    return float(height);
}

bool CToolbar::HasTextFieldFocus() const
{
    // The two editable fields belong to different toolbars, so a new text field in the strip has
    // to be added to this list.
    for (NSTindra::ITextFieldView* field :
         {&fTopToolbar->GetBarsTextEdit(), &fSecondToolbar->GetPreviewTempoTextEdit()}) {
        uint32_t focused = 0;
        Check(field->HasFocus(&focused));
        if (focused)
            return true;
    }
    return false;
}

void CToolbar::ViewAndEditAttributesChanged() { Relayout(); }

void CToolbar::PreferencesOptionsChanged() { Relayout(); }

} // namespace NSTavorin

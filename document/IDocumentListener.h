#pragma once

namespace NSTavorin {

// An observer of a loop document (views, toolbars, dialogs, the document window). The document
// calls the slots of the aspects that changed, in this order, once per command; listeners read
// the new state back from the document. Exceptions a listener throws are swallowed.
class IDocumentListener
{
public:
    virtual void ParametersChanged() = 0;
    virtual void SlicesChanged() = 0;
    virtual void WaveSampleChanged() = 0;
    virtual void ViewAndEditAttributesChanged() = 0;
    virtual void UndoHistoryChanged() = 0;
    virtual void TitleChanged() = 0;
    virtual void PlayPositionChanged() = 0;

protected:
    // Listeners are never deleted through this interface.
    ~IDocumentListener() = default;
};

} // namespace NSTavorin

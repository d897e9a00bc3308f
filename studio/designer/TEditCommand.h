#pragma once
// One step on a page editor's undo stack. The step is pushed after its change was made, so the
// stack's first redo does nothing; every later undo and redo goes through the editor, which
// hides the handles, applies the step and selects the objects the step names.
#include <QUndoCommand>

#include <vector>

class TPageEditor;
class TPanelObject;

class TEditCommand : public QUndoCommand {
public:
    TEditCommand(TPageEditor& editor, const QString& name);

    void undo() final;
    void redo() final;

protected:
    // Makes the page as it was after the change (forward) or before it; returns the objects
    // to select.
    virtual std::vector<TPanelObject*> apply(bool forward) = 0;
    TPageEditor& editor() const { return editor_; }

private:
    TPageEditor& editor_;
    bool pushed_ = false;
};

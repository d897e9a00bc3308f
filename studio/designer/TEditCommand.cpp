/*
 * Hands an undo step's apply, backward or forward, to the editor, and lets the redo that
 * QUndoStack::push calls at once pass without effect.
 */
#include "studio/designer/TEditCommand.h"

#include "studio/designer/TPageEditor.h"

TEditCommand::TEditCommand(TPageEditor& editor, const QString& name) : QUndoCommand(name), editor_(editor) {}

void TEditCommand::undo()
{
    editor_.applyStep([this] { return apply(false); });
}

void TEditCommand::redo()
{
    // The push: the change is made already.
    if (!pushed_) {
        pushed_ = true;
        return;
    }
    editor_.applyStep([this] { return apply(true); });
}

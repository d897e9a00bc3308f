/*
 * Takes the page from one side of a change to the other: it deletes the objects of the side being
 * left, applies the other side's settings and rebuilds that side's objects from their records.
 */
#include "studio/designer/TObjectsCommand.h"

#include "studio/designer/TPageEditor.h"

TObjectsCommand::TObjectsCommand(TPageEditor& editor, const QString& name, Side before, Side after)
    : TEditCommand(editor, name), before_(std::move(before)), after_(std::move(after))
{
}

std::vector<TPanelObject*> TObjectsCommand::apply(bool forward)
{
    const Side& from = forward ? before_ : after_;
    const Side& to = forward ? after_ : before_;
    TPanelPage& page = *editor().page();
    TObjectRecord::remove(page, from.objects);
    if (to.settings)
        to.settings->applyTo(page);
    return TObjectRecord::restore(page, to.objects);
}

#pragma once
// A step that removed, replaced or created objects, and may have changed the page's settings:
// insert, delete, cut, paste, duplicate, a properties dialog, font, colour and the page dialogs.
// It keeps the records of the objects before the change and of what became of them.
#include "studio/designer/TEditCommand.h"
#include "studio/designer/TObjectRecord.h"
#include "studio/designer/TPageSettings.h"

#include <optional>

class TObjectsCommand : public TEditCommand {
public:
    struct Side {
        std::vector<TObjectRecord> objects;
        std::optional<TPageSettings> settings;
        bool operator==(const Side&) const = default;
    };
    TObjectsCommand(TPageEditor& editor, const QString& name, Side before, Side after);

protected:
    std::vector<TPanelObject*> apply(bool forward) override;

private:
    Side before_;
    Side after_;
};

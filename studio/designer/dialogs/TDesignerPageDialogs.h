#pragma once
// The page dialogs of the designer behind the page's dialog seam; the page editor installs the
// one instance on its page.
#include "studio/document/TPageDialogs.h"

class TDesignerPageDialogs : public TPageDialogs {
public:
    static TDesignerPageDialogs& instance();
    bool run(Dialog dialog, TPanelPage& page) override;

private:
    TDesignerPageDialogs() = default;
};

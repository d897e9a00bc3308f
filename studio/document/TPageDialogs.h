#pragma once
// The page's own dialogs (background, size, properties, protection) are the designer's; the page
// reaches them through this seam, which the designer installs on each page it edits. A page
// without one (the panel's) opens none.
class TPanelPage;

class TPageDialogs {
public:
    enum class Dialog { Background, PanelSize, PanelProperties, Protect, RemoveProtection };

    virtual ~TPageDialogs() = default;
    // Runs the dialog modally on the page; true when the user confirmed it.
    virtual bool run(Dialog dialog, TPanelPage& page) = 0;
};

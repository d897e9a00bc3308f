#pragma once
// The pictures of the designer's commands, as the toolbar and the menus show them: drawn once
// at the toolbar's button size. A command without a picture of its own gets a question mark.
#include <QIcon>

class TCommandIcons {
public:
    static constexpr int size = 25;
    static QIcon iconOf(int command);
};

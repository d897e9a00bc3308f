#pragma once
// The PLC variable an object shows or writes, as the designer names it in the status bar and the
// object panel: channel, area, datablock and either bit addresses (LED, Check box, bit actions
// of a Button) or a register. Bits are written in the page's address format.
#include <QString>

#include <optional>
#include <vector>

class TPanelObject;

struct TObjectVariable {
    int channel = 0;
    int area = 0;
    int datablock = 0;
    std::vector<int> bits;
    int reg = -1;  // none
    bool doubleRegister = false;

    // None for kinds without a variable and for an object whose variable is not set.
    static std::optional<TObjectVariable> of(const TPanelObject& object);
    // "Register 12", "Memory 2:5", "Datablock 3 10.3", "Channel 2 Output 17",
    // "Objects ID 4, 0".
    QString text(int addressFormat) const;
};

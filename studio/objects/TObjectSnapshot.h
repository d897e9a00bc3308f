#pragma once
// The recorded state of one object, used by undo and by the object clipboard. Each kind derives
// its own snapshot with its fields and builds its objects back from it.
#include "studio/document/TWindowRecord.h"

#include <cstdint>
#include <string>

class TPanelObject;
class TPanelPage;

class TObjectSnapshot {
public:
    explicit TObjectSnapshot(const TPanelObject& object);
    virtual ~TObjectSnapshot();

    // A new object of the snapshot's kind on the page, shifted by the offsets.
    virtual TPanelObject* createObject(int dx, int dy, TPanelPage* page) const = 0;

    // Gives a freshly built object the recorded base values, shifted by the offsets.
    void restoreBase(TPanelObject& object, int dx, int dy) const;

    std::string name;
    bool visible = true;
    TWindowRecord window;  // title, style, extended style, rectangle, creation parameter, id
    std::string script;
    bool locked = false;
    int channel = 0;
    int deviceIdOverride = 0;
    std::uint8_t kindByte = 0;
};

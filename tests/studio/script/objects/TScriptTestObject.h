/*
 * Lets a test play a panel object towards compiled scripts. Reads look in values first and fall
 * back to the base class; writes are noted in order and then passed on, so effects such as hiding
 * still happen.
 */
#pragma once
// A panel object of a chosen kind name that answers script reads from a table and records the
// script writes that reach it.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPanelObject.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TScriptTestObject : public TPanelObject {
public:
    TScriptTestObject(TPanelPage* page, const std::string& name, const char* kind)
        : TPanelObject(page, name, 0, 0, 10, 10)
        , m_kind(kind)
    {
    }

    TPanelObject* clone(int, int, TPanelPage*) const override { return nullptr; }
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override { return nullptr; }
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    int openPropertiesDialog() override { return 0; }
    const char* kindName() const override { return m_kind; }

    int scriptPropertyRead(int code) override
    {
        const auto found = values.find(code);
        return found != values.end() ? found->second : TPanelObject::scriptPropertyRead(code);
    }
    // The write is noted before the base class sees it, so it is on record whatever the base class
    // returns.
    int scriptPropertyWrite(int code, int value) override
    {
        writes.emplace_back(code, value);
        return TPanelObject::scriptPropertyWrite(code, value);
    }

    std::map<int, int> values;
    std::vector<std::pair<int, int>> writes;

private:
    // Only the pointer is kept, so the text must outlive the object, as a string literal does.
    const char* m_kind;
};

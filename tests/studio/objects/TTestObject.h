/*
 * Gives tests a panel object whose value reads come from two maps that the test fills. Writes are
 * stored in one of these maps, and window messages are logged before they go on to the base.
 * Cloning takes the same snapshot path as makeSnapshot, so one creation routine serves both.
 */
#pragma once
// A minimal panel object kind for tests of the base: it records what the base asks of it.
#include "studio/document/TPanelStream.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPanelObject.h"

#include <map>
#include <memory>

class TTestObject : public TPanelObject {
public:
    using TPanelObject::TPanelObject;

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override
    {
        return makeSnapshot()->createObject(dx, dy, page);
    }

    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override
    {
        return std::make_unique<Snapshot>(*this);
    }

    void kindCommand(UINT, WPARAM, LPARAM) override {}

    int openPropertiesDialog() override
    {
        ++dialogsOpened;
        return dialogResult;
    }

    // Looks before indexing, so reading an unknown key gives 0 and does not insert it.
    int readValueAsBoolean(int k) override { return booleans.count(k) ? booleans[k] : 0; }
    int readValueAsInteger(int k) override { return registers.count(k) ? registers[k] : 0; }
    int writeValueFromObject(int k, int value) override
    {
        registers[k] = value;
        return 1;
    }

    // The messages that reached the object (number, first parameter).
    std::vector<std::pair<UINT, WPARAM>> received;

    int dialogResult = 1;
    int dialogsOpened = 0;
    std::map<int, int> booleans;
    std::map<int, int> registers;

protected:
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base runs, so a message counts as received whatever the base answers.
        received.emplace_back(message, wParam);
        return TPanelObject::windowMessage(message, wParam, lParam);
    }

private:
    class Snapshot : public TObjectSnapshot {
    public:
        using TObjectSnapshot::TObjectSnapshot;
        TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override
        {
            // The maps and the counter start fresh here; the snapshot adds no fields for them.
            auto* object = new TTestObject(page, name, 0, 0, 1, 1);
            restoreBase(*object, dx, dy);
            return object;
        }
    };
};

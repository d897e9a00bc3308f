#pragma once
// A page of 320 x 504 in a large owner, its editor with the default grid (16 pixels, snap and
// show on) and scripted interactions.
#include "studio/designer/TPageEditor.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TGridSettings.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/text/TTextObject.h"

#include <QWidget>

#include <gtest/gtest.h>

class EditorFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }

    void SetUp() override
    {
        owner.resize(900, 900);
        page = new TPanelPage(&owner);
        editor = new TPageEditor(page, grid);
    }

    // A Text that keeps the size it is given.
    TTextObject* text(int x, int y, int width = 50, int height = 20, const char* name = "label")
    {
        auto* object = new TTextObject(page, x, y);
        TTextFields fields = object->fields();
        fields.fit = false;
        object->setFields(fields);
        object->setName(name);
        object->setPageRect(QRect(x, y, width, height));
        return object;
    }

    std::vector<QRect> rects() const
    {
        std::vector<QRect> out;
        for (const TPanelObject* object : page->objects())
            out.push_back(object->pageRect());
        return out;
    }

public:
    void selectOnly(std::initializer_list<TPanelObject*> objects)
    {
        editor->clearSelection();
        for (TPanelObject* object : objects)
            editor->selection().add(object);
    }

    TScriptedInteraction scripted;
    QWidget owner;
    TGridSettings grid;
    TPanelPage* page = nullptr;
    TPageEditor* editor = nullptr;
};

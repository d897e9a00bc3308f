/*
 * Gives Button tests a page that Qt treats as shown, and objects that stand in for a Button's
 * neighbours. ButtonTestPage builds the window once per test and places Buttons on it; settle()
 * delivers queued events before results are read. The neighbours either note the lamp test and
 * video messages reaching them or answer reads with a set number.
 */
#pragma once
// A shown page with the studio's kinds registered, and an object that records the notices the
// page passes on to every object.
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/button/TButtonObject.h"

#include <QCoreApplication>
#include <QWidget>

#include <utility>
#include <vector>

class TNoticeRecorder : public TPanelObject {
public:
    explicit TNoticeRecorder(TPanelPage* page) : TPanelObject(page, "recorder", 300, 300, 5, 5) {}
    TPanelObject* clone(int, int, TPanelPage*) const override { return nullptr; }
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override { return nullptr; }
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    int openPropertiesDialog() override { return 0; }

    std::vector<std::pair<UINT, WPARAM>> notices;

protected:
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == TWindowMessage::LampTest || message == TWindowMessage::ShowVideo)
            notices.emplace_back(message, wParam);
        // Recorded messages still go on to the base class, so the recorder otherwise behaves as an
        // ordinary object.
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
};

// A page object whose value other objects read through the Objects area.
class TValueSource : public TNoticeRecorder {
public:
    TValueSource(TPanelPage* page, int id, int value) : TNoticeRecorder(page), value(value) { setNumericId(id); }
    int readValueAsBoolean(int) override { return 1; }
    int readValueAsInteger(int) override { return value; }

    int value;
};

struct ButtonTestPage {
    ButtonTestPage()
    {
        // Static, so the kinds are registered once per process however many pages are built.
        static const bool registered = (TStudioKinds::registerAll(), true);
        (void)registered;
        // Must precede show(): the widget then counts as visible while no window appears.
        owner.setAttribute(Qt::WA_DontShowOnScreen);
        owner.resize(400, 400);
        page = new TPanelPage(&owner);
        page->setGeometry(0, 0, 400, 400);
        owner.show();
    }

    TButtonObject* button(const TButtonFields& fields, QRect rect = QRect(10, 10, 100, 50))
    {
        auto* b = new TButtonObject(page, rect.x(), rect.y());
        b->setPageRect(rect);
        b->setFields(fields);
        return b;
    }

    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QWidget owner;
    TPanelPage* page = nullptr;
};

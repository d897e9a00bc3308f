#pragma once
// Pages for the panel tests, written into a folder as the designer saves them, and the operator's
// hand: clicks on objects and answers to the runtime's dialogs.
#include "studio/document/TPanelPage.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace PanelPages {

// A 320 x 240 page whose channel 0 is Modbus/TCP class 1, device 1, on 127.0.0.1:port.
std::unique_ptr<TPanelPage> page(int port, int pollInterval = 50);
TButtonObject* addButton(TPanelPage& page, int x, int y, int action, const std::string& pageName = {},
                         const std::string& password = {});
// A Numeric variable on holding register address that the operator may change.
TNumericVariable* addValue(TPanelPage& page, int x, int y, int address);
// Writes folder/name.vtn; its path.
std::string save(TPanelPage& page, const QString& folder, const std::string& name);

// A left click in the middle of the widget, as the mouse gives it.
void click(QWidget* widget);

// Runs answer on the next modal dialog of type T once it is shown (gives up after 5 s).
template <class T>
void answerNext(std::function<void(T&)> answer)
{
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            answer(*dialog);
        } else if (++*tries > 500) {
            poll->deleteLater();
        }
    });
    poll->start(10);
}

}  // namespace PanelPages

#pragma once
// What a browser that presents the control token may do on the running page: press Buttons,
// Check boxes and Radio buttons as the operator's finger does, and enter values into Numeric
// variables and Input fields with the checks of their change-value dialogs. Messages the objects
// would show on the panel's screen (refusals, write errors) go back to the browser instead.
// Answers are the JSON objects sent to the viewer.
#include <QJsonObject>

#include <functional>
#include <QPoint>
#include <QString>

class TPanelPage;
class TPanelObject;

class TWebControl {
public:
    // A click at a point of the page (from its top-left corner). A value object answers with the
    // form to fill in; generation names the page, so a form filled in for another page is refused.
    static QJsonObject click(TPanelPage& page, int generation, QPoint point);
    // A value for a form: a refusal is answered at once, a write when the PLC has taken it or
    // not (the window goes on meanwhile, so the answer may come after this returns).
    static void enter(TPanelPage& page, int generation, int formGeneration, int objectIndex,
                      const QString& text, std::function<void(const QJsonObject&)> answer);

private:
    static QJsonObject result(bool ok, const QString& text);
    static QJsonObject form(TPanelPage& page, int generation, TPanelObject& object);
};

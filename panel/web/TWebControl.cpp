/*
 * Turns a browser's click or entered text into an action on the running page and answers in JSON.
 * click() finds the object under the point: a Button, Checkbox or Radiobutton gets an artificial
 * press and release, while a value object is answered with a form carrying its index and the
 * page's generation. enter() takes both numbers back, refuses them when the page has moved on,
 * checks the text and hands over a write whose outcome arrives through the callback. Nothing is
 * kept between calls, so those two numbers are all that ties an entry to its click.
 */
#include "panel/web/TWebControl.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <string_view>

namespace {

// Climbs from the widget that was hit towards the page and takes the first one the page lists as
// its object, so a click on a child widget inside an object counts for that object. Null when the
// page itself or nothing was hit.
TPanelObject* objectOf(QWidget* widget, const TPanelPage& page)
{
    for (; widget && widget != &page; widget = widget->parentWidget())
        if (auto* object = qobject_cast<TPanelObject*>(widget); object && page.holdsObject(object))
            return object;
    return nullptr;
}

// Press and release at a point of the widget, as the mouse gives them.
void pressAndRelease(QWidget* target, QPoint local)
{
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // Qt reports the buttons still held after the event, so the release names the left button as
    // its cause but none as down.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// What the objects said while acting (message boxes, beeps): the browser's answer.
QString saidIn(const TScriptedInteraction& capture)
{
    // The first message box wins and a beep counts only without one. An empty text is what click()
    // takes as success.
    for (const auto& call : capture.calls())
        if (call.kind == TScriptedInteraction::Kind::messageBox)
            return call.text;
    return capture.beeps() ? QStringLiteral("Refused.") : QString();
}

bool isKind(const TPanelObject& object, std::string_view kind)
{
    return std::string_view(object.kindName()) == kind;
}

}  // namespace

QJsonObject TWebControl::result(bool ok, const QString& text)
{
    return {{QStringLiteral("type"), QStringLiteral("result")}, {QStringLiteral("ok"), ok},
            {QStringLiteral("text"), text}};
}

QJsonObject TWebControl::form(TPanelPage& page, int generation, TPanelObject& object)
{
    const auto& objects = page.objects();
    // The position in the page's list stands for the object in the browser. enter() looks it up in
    // the same list, so it means something only together with the generation sent beside it.
    const int index = int(std::find(objects.begin(), objects.end(), &object) - objects.begin());
    QJsonObject json{{QStringLiteral("type"), QStringLiteral("form")},
                     {QStringLiteral("object"), index},
                     {QStringLiteral("page"), generation}};
    if (auto* numeric = qobject_cast<TNumericVariable*>(&object)) {
        if (!numeric->canChangeValue())
            return result(false, QStringLiteral("This value cannot be changed."));
        json[QStringLiteral("title")] = numeric->dialogTitle();
        json[QStringLiteral("designation")] = numeric->designationLine();
        json[QStringLiteral("valueType")] = numeric->typeLine();
        json[QStringLiteral("comment")] = numeric->commentLine();
        json[QStringLiteral("value")] = numeric->editText();
    } else if (auto* input = qobject_cast<TInputField*>(&object)) {
        if (!input->entryAllowed())
            return result(false, QStringLiteral("This value cannot be changed."));
        json[QStringLiteral("title")] = QStringLiteral("Change value");
        json[QStringLiteral("designation")] = input->designationLine();
        json[QStringLiteral("valueType")] = input->typeLine();
        json[QStringLiteral("value")] = input->entryText();
    }
    return json;
}

QJsonObject TWebControl::click(TPanelPage& page, int generation, QPoint point)
{
    // The browser counts from the page's corner, childAt() from the widget's: with a page origin
    // of (10, 20), a click at (5, 5) looks up (15, 25).
    const QPoint windowPoint = point + page.pageOrigin();
    QWidget* target = page.childAt(windowPoint);
    TPanelObject* object = objectOf(target, page);
    // An object may reach beyond the page's edge, so a hit alone is not enough. The range excludes
    // the far edge: on a page 800 wide, x from 0 to 799 passes.
    if (!object || point.x() < 0 || point.y() < 0 || point.x() >= page.pageWidth() || point.y() >= page.pageHeight())
        return result(false, QStringLiteral("There is nothing to press there."));
    if (!object->isEnabled())
        return result(false, QStringLiteral("The object is disabled."));
    if (isKind(*object, "Numeric variable") || isKind(*object, "Input"))
        return form(page, generation, *object);
    if (auto* button = qobject_cast<TButtonObject*>(object)) {
        // They would open dialogs on the panel's screen or end the panel's program.
        const int action = button->fields().action;
        if (TButtonActions::isDeviceAction(action))
            return result(false, QStringLiteral("The action \"%1\" is not available from the web view.")
                                     .arg(QString::fromLatin1(TButtonActions::name(action))));
    } else if (!isKind(*object, "Checkbox") && !isKind(*object, "Radiobutton")) {
        return result(false, QStringLiteral("Only Buttons, Check boxes and Radio buttons are pressed, and values entered."));
    }
    // Has to exist before the press, because it gathers what the object says. sendEvent() returns
    // only when the event has been handled, so saidIn() finds the messages raised during both
    // events.
    TScriptedInteraction capture;
    pressAndRelease(target, target->mapFrom(&page, windowPoint));
    const QString said = saidIn(capture);
    return result(said.isEmpty(), said);
}

void TWebControl::enter(TPanelPage& page, int generation, int formGeneration, int objectIndex,
                        const QString& text, std::function<void(const QJsonObject&)> answer)
{
    const auto& objects = page.objects();
    // The generation is compared before the index is used, since index 5 of a form from generation
    // 3 may be quite another object in generation 4. The bounds also catch the -1 that stands for
    // a missing number.
    if (formGeneration != generation || objectIndex < 0 || objectIndex >= int(objects.size())) {
        answer(result(false, QStringLiteral("The page has changed; the value was not written.")));
        return;
    }
    TPanelObject* object = objects[std::size_t(objectIndex)];
    auto* numeric = qobject_cast<TNumericVariable*>(object);
    auto* input = qobject_cast<TInputField*>(object);
    // The form may have been open for a while, so the permission is asked again here. The last
    // condition refuses an index that names an object of neither kind.
    if ((numeric && !numeric->canChangeValue()) || (input && !input->entryAllowed()) || (!numeric && !input)) {
        answer(result(false, QStringLiteral("This value cannot be changed.")));
        return;
    }
    const TValueFormat::Entry entry = numeric ? numeric->checkEntry(text) : input->checkEntry(text);
    if (!entry.accepted) {
        answer(result(false, entry.refusal));
        return;
    }
    // The failure goes to the browser that asked, not into a box on the panel's screen.
    auto done = [answer, name = QString::fromLatin1(object->name().c_str())](const TVariableWriter::Result& r) {
        // This may run after enter() has returned, so the callback and the object's name are held
        // by value and neither the page nor the object is touched.
        if (r.status == TVariableWriter::Status::written)
            answer(result(true, {}));
        else if (r.status == TVariableWriter::Status::failed)
            answer(result(false, QStringLiteral("'%1' could not write the value: %2")
                                     .arg(name, r.error.empty() ? QStringLiteral("the server gave no reason.")
                                                                : QString::fromLatin1(r.error.c_str()))));
        else
            answer(result(false, QStringLiteral("A newer value took its place.")));
    };
    TScriptedInteraction quiet;  // a refusing Objects-area write beeps on the panel otherwise
    const bool handed = numeric ? numeric->writeEntry(entry, done, TPanelObject::WriteReport::silent)
                                : input->writeEntry(entry, done, TPanelObject::WriteReport::silent);
    if (!handed)
        answer(result(false, QStringLiteral("The value's channel has no connection.")));
}

/*
 * Shows the editor's selection in a dock and writes typed names and numbers back as undoable
 * steps. Signals of the editor, its undo stack and its page end in scheduleRefresh, which gathers
 * a burst into one refresh. In the other direction takeName and takeGeometry read a finished
 * field, let the editor record the change and refresh again, so the panel shows what the objects
 * really hold. A field stays empty where the selected objects differ.
 */
#include "studio/designer/TObjectPanel.h"

#include "studio/designer/TObjectVariable.h"
#include "studio/designer/TPageEditor.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TPanelObject.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

int fieldOf(const QRect& r, TObjectPanel::Field field)
{
    switch (field) {
    case TObjectPanel::Left: return r.x();
    case TObjectPanel::Top: return r.y();
    case TObjectPanel::Width: return r.width();
    default: return r.height();
    }
}

QRect withField(QRect r, TObjectPanel::Field field, int value)
{
    // Moving keeps the size and resizing keeps the top left corner: 10, 20, 30, 40 with Left 50
    // becomes 50, 20, 30, 40, and with Width 50 it becomes 10, 20, 50, 40.
    switch (field) {
    case TObjectPanel::Left: r.moveLeft(value); break;
    case TObjectPanel::Top: r.moveTop(value); break;
    case TObjectPanel::Width: r.setWidth(value); break;
    case TObjectPanel::Height: r.setHeight(value); break;
    }
    return r;
}

// The value all the objects share, or none.
template <class Get>
auto shared(const std::vector<TPanelObject*>& objects, Get get) -> std::optional<decltype(get(objects.front()))>
{
    if (objects.empty())
        return std::nullopt;
    // The first object sets the value and the others are compared with it, so a single object
    // always yields a value; refresh relies on this when it reads the kind.
    const auto first = get(objects.front());
    for (const TPanelObject* object : objects)
        if (get(object) != first)
            return std::nullopt;
    return first;
}

bool hasFixedSize(TPanelObject* object)
{
    return object->sendMessage(TWindowMessage::HasFixedSize) != 0;
}

// Kinds whose dialogs have no name; a Frame's name only comes from a file.
bool isNamed(const TPanelObject* object)
{
    const std::string kind = object->kindName();
    return kind != "Radiobutton" && kind != "other";
}

}  // namespace

TObjectPanel::TObjectPanel(QWidget* parent) : QDockWidget(QStringLiteral("Object"), parent)
{
    setObjectName(QStringLiteral("objectPanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* form = new QFormLayout(body);
    kind_ = new QLabel(body);
    kind_->setObjectName(QStringLiteral("kindLabel"));
    form->addRow(QStringLiteral("Kind"), kind_);
    name_ = new QLineEdit(body);
    name_->setObjectName(QStringLiteral("nameEdit"));
    name_->setMaxLength(int(TPanelObject::maxName));
    form->addRow(QStringLiteral("&Name"), name_);
    connect(name_, &QLineEdit::editingFinished, this, &TObjectPanel::takeName);
    const char* labels[] = {"&Left", "&Top", "&Width", "&Height"};
    const char* names[] = {"leftEdit", "topEdit", "widthEdit", "heightEdit"};
    // The loop and the two name tables follow the order of the Field enum, and so does geometry_;
    // a new field needs its place in all of them.
    for (int f = Left; f <= Height; ++f) {
        auto* edit = new QLineEdit(body);
        edit->setObjectName(QString::fromLatin1(names[f]));
        edit->setMaxLength(6);
        form->addRow(QString::fromLatin1(labels[f]), edit);
        connect(edit, &QLineEdit::editingFinished, this, [this, f] { takeGeometry(Field(f)); });
        geometry_[std::size_t(f)] = edit;
    }
    variable_ = new QLabel(body);
    variable_->setObjectName(QStringLiteral("variableLabel"));
    variable_->setWordWrap(true);
    form->addRow(QStringLiteral("Variable"), variable_);
    setWidget(body);
    refresh();
}

void TObjectPanel::setEditor(TPageEditor* editor)
{
    if (editor_)
        editor_->disconnect(this);
    editor_ = editor;
    if (editor_) {
        connect(editor_, &TPageEditor::selectionChanged, this, &TObjectPanel::scheduleRefresh);
        connect(&editor_->undoStack(), &QUndoStack::indexChanged, this, &TObjectPanel::scheduleRefresh);
        connect(editor_->page(), &TPanelPage::modeChanged, this, &TObjectPanel::scheduleRefresh);
    }
    refresh();
}

void TObjectPanel::scheduleRefresh()
{
    if (refreshPending_)
        return;
    // Further signals return early until the timer has run. The zero timer fires from the event
    // loop, after the code that sent the burst has returned.
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        refresh();
    });
}

void TObjectPanel::refresh()
{
    const std::vector<TPanelObject*> objects = editor_ ? editor_->selected() : std::vector<TPanelObject*>{};
    const bool editable = editor_ && editor_->isEditable() && !objects.empty();
    // Disabling the body disables every field in it; the name and size fields get their own state
    // further down as well.
    widget()->setEnabled(editable);
    if (objects.empty()) {
        kind_->setText(editor_ ? QStringLiteral("Nothing selected") : QString());
        name_->clear();
        for (QLineEdit* edit : geometry_)
            edit->clear();
        variable_->clear();
        return;
    }
    const auto kind = shared(objects, [](const TPanelObject* o) { return std::string(o->kindName()); });
    // Three Text objects read "3 × Text", while a Text and a Frame together read "2 objects".
    kind_->setText(objects.size() == 1 ? QString::fromStdString(*kind)
                   : kind ? QStringLiteral("%1 × %2").arg(objects.size()).arg(QString::fromStdString(*kind))
                          : QStringLiteral("%1 objects").arg(objects.size()));
    // Several objects would all get one name: only one is named here.
    const bool named = objects.size() == 1 && isNamed(objects.front());
    name_->setEnabled(named);
    name_->setText(named ? QString::fromLatin1(objects.front()->name().c_str()) : QString());
    // One object of fixed size is enough to close width and height for the whole selection,
    // because a typed value goes to all the objects.
    const bool fixed = std::any_of(objects.begin(), objects.end(), hasFixedSize);
    for (int f = Left; f <= Height; ++f) {
        // Objects at 10, 5 and 10, 8 show 10 as Left and leave Top empty.
        const auto value = shared(objects, [f](const TPanelObject* o) { return fieldOf(o->pageRect(), Field(f)); });
        geometry_[std::size_t(f)]->setText(value ? QString::number(*value) : QString());
        geometry_[std::size_t(f)]->setEnabled(f <= Top || !fixed);
    }
    // An object without a variable counts as an empty text, so mixing it with one that has a
    // variable leaves the label empty.
    const auto variable = shared(objects, [this](const TPanelObject* o) {
        const auto v = TObjectVariable::of(*o);
        return v ? v->text(editor_->page()->addressFormat()) : QString();
    });
    variable_->setText(variable ? *variable : QString());
}

void TObjectPanel::takeName()
{
    const std::vector<TPanelObject*> objects = editor_ ? editor_->selected() : std::vector<TPanelObject*>{};
    // The field is disabled for several objects and for kinds without a name, so a late
    // editingFinished cannot rename them.
    if (objects.size() != 1 || !name_->isEnabled())
        return;
    TPanelObject* object = objects.front();
    const std::string name = name_->text().toLatin1().toStdString();
    if (name != object->name())
        editor_->recordEdit(QStringLiteral("Rename"), {object}, [&] { object->setName(name); });
    refresh();
}

void TObjectPanel::takeGeometry(Field field)
{
    const std::vector<TPanelObject*> objects = editor_ ? editor_->selected() : std::vector<TPanelObject*>{};
    QLineEdit* edit = geometry_[std::size_t(field)];
    // setText clears the modified mark and typing sets it. Leaving an untouched field, perhaps
    // empty because the objects differ, therefore writes nothing.
    if (objects.empty() || !edit->isModified())
        return;
    // Cleared before the value is judged, because editingFinished can come twice for one text, on
    // Return and again when the field loses the focus.
    edit->setModified(false);
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    const int smallest = field <= Top ? 0 : smallestSize;
    if (!ok || value < smallest || value > largest) {
        TInteraction::current().beep();
        // Puts the objects' present value back in place of the refused text.
        refresh();
        return;
    }
    // Each object gets the one typed value and keeps its other three, so several objects can be
    // lined up or given one width in a single step.
    editor_->recordGeometry(field <= Top ? QStringLiteral("Move") : QStringLiteral("Resize"), objects, [&] {
        for (TPanelObject* object : objects)
            object->setPageRect(withField(object->pageRect(), field, value));
    });
    refresh();
}

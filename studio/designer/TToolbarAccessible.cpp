/*
 * Exposes the toolbar's buttons to the accessibility framework, although they are painted areas
 * and not widgets. The factory answers for toolbars only; the interface it makes asks the toolbar
 * for its current commands on each call and hands out one child per command, built on first
 * request. A child holds just the toolbar pointer and its command number and forwards questions to
 * the toolbar, so no state is copied that could go stale. The framework's cache owns the children;
 * the map keeps their ids, and the destructor gives them back.
 */
#include "studio/designer/TToolbarAccessible.h"

#include "studio/designer/TToolbar.h"

#include <QPointer>

namespace {

// The cache may still hold a button after its toolbar is destroyed, so the pointer is guarded and
// the methods that use it have to cope with null.
class ButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ButtonAccessible(TToolbar* toolbar, int command) : toolbar_(toolbar), command_(command) {}

    bool isValid() const override { return toolbar_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return toolbar_ ? toolbar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(toolbar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QString text(QAccessible::Text t) const override
    {
        return toolbar_ && (t == QAccessible::Name || t == QAccessible::Description) ? toolbar_->hintOf(command_)
                                                                                      : QString();
    }
    QRect rect() const override
    {
        if (!toolbar_)
            return {};
        // buttonRect is in toolbar coordinates, while accessibility wants screen coordinates: only
        // the corner is mapped, the size stays.
        const QRect r = toolbar_->buttonRect(command_);
        return QRect(toolbar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!toolbar_)
            return s;
        s.disabled = !toolbar_->isButtonEnabled(command_);
        s.checkable = toolbar_->isCheckable(command_);
        s.checked = toolbar_->isButtonChecked(command_);
        // A checked button is drawn pressed in, so it is reported as pressed as well.
        s.pressed = s.checked;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (toolbar_ && name == pressAction())
            toolbar_->press(command_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TToolbar> toolbar_;
    int command_;
};

}  // namespace

TToolbarAccessible::TToolbarAccessible(TToolbar* toolbar) : QAccessibleWidget(toolbar, QAccessible::ToolBar) {}

TToolbarAccessible::~TToolbarAccessible()
{
    // This also destroys the button object, so a pointer obtained from child ends here.
    for (const auto& [command, id] : buttons_)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* TToolbarAccessible::factory(const QString&, QObject* object)
{
    if (auto* toolbar = qobject_cast<TToolbar*>(object))
        return new TToolbarAccessible(toolbar);
    return nullptr;
}

TToolbar* TToolbarAccessible::toolbar() const
{
    return static_cast<TToolbar*>(widget());
}

int TToolbarAccessible::childCount() const
{
    return int(toolbar()->buttons().size());
}

QAccessibleInterface* TToolbarAccessible::child(int index) const
{
    const std::vector<int> commands = toolbar()->buttons();
    if (index < 0 || index >= int(commands.size()))
        return nullptr;
    const int command = commands[std::size_t(index)];
    auto it = buttons_.find(command);
    // Registering hands the new object to the cache, which then owns it. Keyed by command, a
    // button keeps its interface when the items are reordered.
    if (it == buttons_.end())
        it = buttons_.emplace(command, QAccessible::registerAccessibleInterface(new ButtonAccessible(toolbar(), command)))
                 .first;
    return QAccessible::accessibleInterface(it->second);
}

int TToolbarAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // child returns the cached object for a command, so comparing pointers is enough; -1 tells
    // that the interface is no button of this toolbar.
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface* TToolbarAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* button = child(i); button->rect().contains(x, y))
            return button;
    return nullptr;
}

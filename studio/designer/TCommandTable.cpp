/*
 * Keeps the commands in a map ordered by id, each paired with one QAction that belongs to the
 * owner widget. A trigger, from an action or a context menu item, only comes out as the triggered
 * signal; the work starts when the listener calls run. The enabled and checked callbacks are asked
 * afresh at each question, while the actions show the answers of the last refresh.
 */
#include "studio/designer/TCommandTable.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

TCommandTable::TCommandTable(QWidget* owner) : QObject(owner), owner_(owner) {}

TCommandTable::~TCommandTable() = default;

QAction* TCommandTable::add(Command command)
{
    // Indexing creates an empty entry for a new id, so a null action marks a first add. Later adds
    // reuse the action, and the signal is connected just once.
    Entry& entry = entries_[command.id];
    if (!entry.action) {
        entry.action = new QAction(owner_);
        const int id = command.id;
        connect(entry.action, &QAction::triggered, this, [this, id] { emit triggered(id); });
        // Shortcuts of an action work wherever its owner is active, menu open or not.
        owner_->addAction(entry.action);
    }
    QAction* action = entry.action;
    action->setText(command.text);
    action->setData(command.id);
    action->setShortcuts(command.shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setIcon(command.icon);
    action->setIconVisibleInMenu(false);
    // True when a checked rule is present, whatever that rule would answer.
    action->setCheckable(bool(command.checked));
    action->setToolTip(command.hint);
    // Moved last, because the lines above still read from it.
    entry.command = std::move(command);
    return action;
}

const TCommandTable::Command* TCommandTable::find(int id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second.command;
}

QAction* TCommandTable::action(int id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.action;
}

std::vector<int> TCommandTable::ids() const
{
    std::vector<int> out;
    for (const auto& [id, entry] : entries_)
        out.push_back(id);
    return out;
}

bool TCommandTable::isEnabled(int id) const
{
    const Command* command = find(id);
    return command && (!command->enabled || command->enabled());
}

bool TCommandTable::isChecked(int id) const
{
    const Command* command = find(id);
    return command && command->checked && command->checked();
}

bool TCommandTable::run(int id) const
{
    const Command* command = find(id);
    if (!command || !command->run || !isEnabled(id))
        return false;
    // A copy: the command may replace the table's entry while it runs.
    const std::function<void()> run = command->run;
    run();
    return true;
}

void TCommandTable::setHandler(int id, std::function<void()> run)
{
    const auto it = entries_.find(id);
    if (it != entries_.end())
        it->second.command.run = std::move(run);
}

void TCommandTable::refresh()
{
    // setChecked emits toggled but not triggered, so a refresh starts no command.
    for (auto& [id, entry] : entries_) {
        entry.action->setEnabled(isEnabled(id));
        // A checkable action toggles itself when triggered; the rule puts it back to the truth.
        if (entry.command.checked)
            entry.action->setChecked(entry.command.checked());
    }
}

void TCommandTable::setText(int id, const QString& text)
{
    const auto it = entries_.find(id);
    // An unchanged text is left alone, which spares the menus a needless change notice.
    if (it == entries_.end() || it->second.command.text == text)
        return;
    it->second.command.text = text;
    it->second.action->setText(text);
}

QMenu* TCommandTable::buildContextMenu(const std::vector<int>& ids, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const int id : ids) {
        const Command* command = find(id);
        // An id the table does not know becomes a separator; 0 works as one as long as no command
        // is added under it.
        if (!command) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(command->contextText.isEmpty() ? command->text : command->contextText);
        item->setData(id);
        // Items are separate from the commands' own actions, so refresh does not reach them: their
        // state is the one at building time.
        item->setEnabled(isEnabled(id));
        connect(item, &QAction::triggered, this, [this, id] { emit triggered(id); });
    }
    return menu;
}

#pragma once
// Every command of the designer, once: its menu text with the mnemonic, its shortcuts, its icon,
// its toolbar hint and context menu text, what it does and when it can be done. The menus, the
// toolbar, the right button's menu and the keys are all built from here, so a command has one
// enabled rule wherever it is offered.
//
// Each command has one QAction, added to the owner widget so that its shortcuts work in the
// whole window. Triggering an action emits triggered(id); the owner decides how to run it
// (the designer stops a test run first) and calls run(id), which does nothing while the rule
// says no.
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

class TCommandTable : public QObject {
    Q_OBJECT
public:
    struct Command {
        int id = 0;
        QString text;  // menu text with its mnemonic
        QList<QKeySequence> shortcuts;
        QIcon icon;
        QString hint;         // the toolbar balloon; empty: not on the toolbar
        QString contextText;  // the right button's menu; empty: not offered there
        std::function<void()> run;
        std::function<bool()> enabled;  // empty: always
        std::function<bool()> checked;  // empty: not checkable
    };

    explicit TCommandTable(QWidget* owner);
    ~TCommandTable() override;

    // A second command with the same id replaces the first one's entry but keeps its action.
    QAction* add(Command command);
    const Command* find(int id) const;
    QAction* action(int id) const;
    std::vector<int> ids() const;

    bool isEnabled(int id) const;
    bool isChecked(int id) const;
    // Runs the command when it is known and enabled; false otherwise.
    bool run(int id) const;
    // Replaces what a command does (tests and later layers plug in here).
    void setHandler(int id, std::function<void()> run);

    // Every action's enabled and checked state from the rules, and the texts that changed.
    void refresh();
    void setText(int id, const QString& text);

    // A menu of the commands' context texts (0 is a separator); its items trigger the commands.
    QMenu* buildContextMenu(const std::vector<int>& ids, QWidget* parent);

signals:
    void triggered(int id);

private:
    struct Entry {
        Command command;
        QAction* action = nullptr;
    };
    QWidget* owner_;
    std::map<int, Entry> entries_;
};

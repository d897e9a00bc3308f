#pragma once
// The toolbar as assistive tools see it: a tool bar whose children are its buttons, each with its
// hint as name, its enabled and (Test run) checked state and a press action, as a toolbar of
// system buttons would offer them.
#include <QAccessibleWidget>

#include <map>

class TToolbar;

class TToolbarAccessible : public QAccessibleWidget {
public:
    explicit TToolbarAccessible(TToolbar* toolbar);
    ~TToolbarAccessible() override;

    // For QAccessible::installFactory.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    TToolbar* toolbar() const;

private:
    // One interface per command, made when first asked and kept in the accessibility cache.
    mutable std::map<int, QAccessible::Id> buttons_;
};

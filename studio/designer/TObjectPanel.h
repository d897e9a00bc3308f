#pragma once
// The object panel, a dock beside the page: the kind, name, position, size and variable of the
// selected object, or the fields that several selected objects share. Name, position and size
// are edited here, each change one undoable step; a text that is no number in range beeps and
// gives the field back. Everything else stays in the objects' dialogs.
#include <QDockWidget>
#include <QPointer>

#include <array>

class QLabel;
class QLineEdit;
class TPageEditor;
class TPanelObject;

class TObjectPanel : public QDockWidget {
    Q_OBJECT
public:
    enum Field { Left, Top, Width, Height };
    // Left and top from 0, width and height from 4 (as the Position dialog), all within the
    // 16 bits a page file holds.
    static constexpr int largest = 32767;
    static constexpr int smallestSize = 4;

    explicit TObjectPanel(QWidget* parent);

    // nullptr without a page.
    void setEditor(TPageEditor* editor);
    // Shows the selection as it is now.
    void refresh();

    QLabel* kindLabel() const { return kind_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* fieldEdit(Field field) const { return geometry_[field]; }
    QLabel* variableLabel() const { return variable_; }

private:
    void takeName();
    void takeGeometry(Field field);
    // Coalesced: selection changes come in bursts.
    void scheduleRefresh();

    QPointer<TPageEditor> editor_;
    QLabel* kind_ = nullptr;
    QLineEdit* name_ = nullptr;
    std::array<QLineEdit*, 4> geometry_{};
    QLabel* variable_ = nullptr;
    bool refreshPending_ = false;
};

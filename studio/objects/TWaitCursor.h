#pragma once
// The wait cursor over one widget and its children while it lives: the children that set a
// cursor of their own (an edit box's I-beam) get it back afterwards.
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <vector>

class TWaitCursor {
public:
    explicit TWaitCursor(QWidget& widget)
    {
        take(&widget);
        for (QWidget* child : widget.findChildren<QWidget*>())
            take(child);
    }
    ~TWaitCursor()
    {
        for (const Kept& kept : kept_) {
            if (!kept.widget)
                continue;
            if (kept.own)
                kept.widget->setCursor(kept.cursor);
            else
                kept.widget->unsetCursor();
        }
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    struct Kept {
        QPointer<QWidget> widget;
        bool own = false;
        QCursor cursor;
    };
    void take(QWidget* widget)
    {
        kept_.push_back({widget, widget->testAttribute(Qt::WA_SetCursor), widget->cursor()});
        widget->setCursor(Qt::WaitCursor);
    }
    std::vector<Kept> kept_;
};

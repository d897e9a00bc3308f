/*
 * Catches each top-level dialog at its Show event and, when it is taller than the screen allows,
 * moves its contents into a scroll area. install puts a single filter on the application,
 * eventFilter works out the height left beside the window frame, and fit rebuilds the dialog. A
 * property set on the dialog keeps a second Show from wrapping it again.
 */
#include "studio/designer/TDialogFitter.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const char* const fittedProperty = "korvoFitted";

}  // namespace

void TDialogFitter::install()
{
    static TDialogFitter* fitter = nullptr;
    if (fitter || !qApp)
        return;
    fitter = new TDialogFitter(qApp);
    qApp->installEventFilter(fitter);
}

bool TDialogFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || dialog->property(fittedProperty).toBool())
        return false;
    if (const QScreen* screen = dialog->screen())
        fit(*dialog, screen->availableGeometry().height() - frameAllowance);
    return false;
}

bool TDialogFitter::fit(QDialog& dialog, int availableHeight)
{
    // Each axis takes the larger value: a hint of 400 by 900 on a dialog of 500 by 300 gives 500
    // by 900.
    const QSize wanted = dialog.layout() ? dialog.layout()->totalSizeHint().expandedTo(dialog.size()) : dialog.size();
    if (wanted.height() <= availableHeight || dialog.property(fittedProperty).toBool())
        return false;
    dialog.setProperty(fittedProperty, true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("fittedContent"));
    if (QLayout* layout = dialog.layout()) {
        // Takes the layout and with it every widget it holds.
        content->setLayout(layout);
    } else {
        for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setParent(content);
        // Without a layout there is no size hint to scroll by, so the minimum stops the resizable
        // scroll area from shrinking the contents.
        content->setMinimumSize(wanted);
    }
    // Widgets outside the layout follow too.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != content)
            child->setParent(content);
    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(QStringLiteral("fittedScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* frame = new QVBoxLayout(&dialog);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
    dialog.setMinimumHeight(0);
    dialog.setMaximumHeight(QWIDGETSIZE_MAX);
    // The horizontal bar is off, so the vertical bar's width is added rather than taken from the
    // contents.
    dialog.resize(wanted.width() + barWidth, availableHeight);
    return true;
}

#include "panel/runtime/TPanelWindow.h"

#include "studio/document/TPanelPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

TPanelWindow::TPanelWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelWindow"));
    QApplication::instance()->installEventFilter(this);
}

TPanelWindow::~TPanelWindow()
{
    QApplication::instance()->removeEventFilter(this);
}

TPanelPage* TPanelWindow::page() const
{
    return page_;
}

void TPanelWindow::setPage(TPanelPage* page)
{
    page_ = page;
    if (!page)
        return;
    page->setParent(this);
    page->setGeometry(rect());
}

bool TPanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && page_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Taken here, so that a key reaches the Buttons once however far it would propagate.
        if (widget && widget->window() == this && page_->passFunctionKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPanelWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (page_)
        page_->setGeometry(rect());
}

void TPanelWindow::closeEvent(QCloseEvent* event)
{
    // The runtime ends the program in order: page, servers, then the event loop.
    event->ignore();
    emit closeRequested();
}

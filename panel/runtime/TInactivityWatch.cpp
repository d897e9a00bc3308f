/*
 * Measures the time since the last input with an elapsed timer and compares it with the limit at
 * every tick of a repeating timer. An event filter on the application restarts the measurement, as
 * does noteInput(). After inactive() the ticking stays off until watch() is called again, so one
 * idle stretch gives one signal.
 */
#include "panel/runtime/TInactivityWatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Fine enough for times given in seconds.
constexpr int checkInterval = 200;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

}  // namespace

TInactivityWatch::TInactivityWatch(QObject* parent) : QObject(parent)
{
    checker_.setInterval(checkInterval);
    connect(&checker_, &QTimer::timeout, this, &TInactivityWatch::check);
    QCoreApplication::instance()->installEventFilter(this);
}

TInactivityWatch::~TInactivityWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TInactivityWatch::watch(std::uint32_t seconds)
{
    seconds_ = seconds;
    sinceInput_.start();
    if (seconds_ == 0)
        checker_.stop();
    else
        checker_.start();
}

void TInactivityWatch::noteInput()
{
    sinceInput_.restart();
}

bool TInactivityWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (isInput(event->type()))
        sinceInput_.restart();
    return QObject::eventFilter(watched, event);
}

// The report may come up to about one tick late. Multiplied in 32 bits, 4294968 seconds would wrap
// to 704 ms and report almost at once.
void TInactivityWatch::check()
{
    // In milliseconds of 64 bits: the stored time may be up to 2^32 - 1 seconds.
    if (seconds_ != 0 && sinceInput_.elapsed() >= qint64(seconds_) * 1000) {
        // Stopped before the signal, because a receiver may call watch() directly from it;
        // stopping afterwards would end that new watch.
        checker_.stop();
        emit inactive();
    }
}

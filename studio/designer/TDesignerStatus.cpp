/*
 * Fills the labels of a status bar from the page, its editor and the mouse. Signals of the page
 * and the editor lead to refresh, which writes the selection text, starts or stops the channel
 * timer and goes on to the channel and object texts. During a test run the timer repeats those
 * last two. Page, editor and object are held in QPointers and checked before use, as they can be
 * destroyed while this object lives.
 */
#include "studio/designer/TDesignerStatus.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/designer/TObjectVariable.h"
#include "studio/designer/TPageEditor.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"

#include <QLabel>
#include <QStatusBar>

namespace {

// The database's own system bits: the link is up, the PLC answers.
constexpr int linkConnectedBit = 0xFF00;
constexpr int plcAnswersBit = 0xFC00;

bool systemBit(IDatabaseServer& server, int bit)
{
    // Starts at 0, so a read that leaves the value alone counts as a clear bit.
    BYTE value = 0;
    server.readBoolean(PLC_AREA_SYSTEM, 0, bit, 0, &value);
    return value != 0;
}

QLabel* addLabel(QStatusBar* bar, const char* name, bool permanent)
{
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    // Permanent widgets stand at the right end and stay visible when the bar shows a temporary
    // message; the others may be covered by it.
    if (permanent)
        bar->addPermanentWidget(label);
    else
        bar->addWidget(label);
    return label;
}

}  // namespace

TDesignerStatus::TDesignerStatus(QStatusBar* bar) : QObject(bar)
{
    object_ = addLabel(bar, "objectStatus", false);
    channels_ = addLabel(bar, "channelStatus", false);
    position_ = addLabel(bar, "positionStatus", true);
    selection_ = addLabel(bar, "selectionStatus", true);
    zoom_ = addLabel(bar, "zoomStatus", true);
    // Room for two five-digit numbers, so that the labels beside it do not shift as the mouse
    // moves.
    position_->setMinimumWidth(position_->fontMetrics().horizontalAdvance(QStringLiteral("00000, 00000")));
    channelTimer_.setInterval(channelInterval);
    connect(&channelTimer_, &QTimer::timeout, this, &TDesignerStatus::refreshChannels);
    setZoom(100);
}

void TDesignerStatus::setPage(TPanelPage* page, TPageEditor* editor)
{
    // The old page must not refresh a bar that shows another one. If it is already destroyed,
    // page_ is null and its connections are gone.
    if (page_)
        page_->disconnect(this);
    page_ = page;
    editor_ = editor;
    under_ = nullptr;
    position_->clear();
    if (page_) {
        connect(page_, &TPanelPage::modeChanged, this, &TDesignerStatus::refresh);
        connect(page_, &TPanelPage::channelErrorTextChanged, this, &TDesignerStatus::refreshChannels);
    }
    if (editor_) {
        connect(editor_, &TPageEditor::selectionChanged, this, &TDesignerStatus::refresh);
        // Undo, redo and new steps can move or resize the selected objects without changing the
        // selection.
        connect(&editor_->undoStack(), &QUndoStack::indexChanged, this, &TDesignerStatus::refresh);
    }
    refresh();
}

void TDesignerStatus::setZoom(int percent)
{
    zoom_->setText(QStringLiteral("%1 %").arg(percent));
}

void TDesignerStatus::pointerAt(std::optional<QPoint> pagePoint, const TPanelObject* under)
{
    position_->setText(pagePoint ? QStringLiteral("%1, %2").arg(pagePoint->x()).arg(pagePoint->y()) : QString());
    // The position changes with each move, but the object text is rebuilt only when the mouse
    // comes over another object or leaves one.
    if (under != under_.data()) {
        under_ = under;
        showObject();
    }
}

void TDesignerStatus::refresh()
{
    QString text;
    const std::vector<TPanelObject*> selected = editor_ ? editor_->selected() : std::vector<TPanelObject*>{};
    if (!selected.empty()) {
        // United with an empty QRect, a rectangle stays as it is, so the first object sets the
        // start. Objects at 10, 20 sized 30 × 40 and at 50, 10 sized 20 × 20 give "2 selected: 10,
        // 10   60 × 50".
        QRect united;
        for (const TPanelObject* object : selected)
            united = united.united(object->pageRect());
        text = QStringLiteral("%1, %2   %3 × %4").arg(united.x()).arg(united.y()).arg(united.width()).arg(united.height());
        if (selected.size() > 1)
            text = QStringLiteral("%1 selected: ").arg(selected.size()) + text;
    }
    selection_->setText(text);
    const bool running = page_ && page_->mode() == TPanelPage::TestRunMode;
    // A running timer is not started again: that would reset its interval, and frequent refreshes
    // could put off the next tick again and again.
    if (running && !channelTimer_.isActive())
        channelTimer_.start();
    else if (!running)
        channelTimer_.stop();
    refreshChannels();
}

void TDesignerStatus::refreshChannels()
{
    // Stays empty outside a test run, which clears the label.
    QStringList states;
    if (page_ && page_->mode() == TPanelPage::TestRunMode)
        for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
            if (page_->serverForChannel(channel))
                states << QStringLiteral("Channel %1: %2").arg(channel).arg(channelState(*page_, channel));
    channels_->setText(states.join(QStringLiteral("   ")));
    showObject();
}

void TDesignerStatus::showObject()
{
    const TPanelObject* object = under_.data();
    // The QPointer covers a destroyed object; holdsObject covers one that still exists but is not
    // on this page.
    if (!object || !page_ || !page_->holdsObject(object)) {
        object_->clear();
        return;
    }
    QString text = QString::fromLatin1(object->kindName());
    if (!object->name().empty())
        text += QStringLiteral(" \"%1\"").arg(QString::fromLatin1(object->name().c_str()));
    if (const auto variable = TObjectVariable::of(*object)) {
        text += QStringLiteral(": ") + variable->text(page_->addressFormat());
        // In a test run the channel's state says why a value may not show.
        if (page_->mode() == TPanelPage::TestRunMode && page_->serverForChannel(variable->channel))
            text += QStringLiteral(" (channel %1 %2)").arg(variable->channel).arg(channelState(*page_, variable->channel));
    }
    object_->setText(text);
}

QString TDesignerStatus::channelState(const TPanelPage& page, int channel)
{
    IDatabaseServer* server = page.serverForChannel(channel);
    if (!server)
        return QStringLiteral("not running");
    // The PLC bit is read only when the link bit is set, so "connecting" wins over whatever the
    // second bit holds.
    QString state = !systemBit(*server, linkConnectedBit) ? QStringLiteral("connecting")
                    : systemBit(*server, plcAnswersBit)   ? QStringLiteral("connected")
                                                          : QStringLiteral("connected, the PLC does not answer");
    if (const std::string& failure = page.channelErrorText(channel); !failure.empty())
        state += QStringLiteral(", last write: ") + QString::fromLatin1(failure.c_str());
    return state;
}

QString TDesignerStatus::positionText() const
{
    // This and the functions below return what the labels show now; nothing is computed anew.
    return position_->text();
}

QString TDesignerStatus::selectionText() const
{
    return selection_->text();
}

QString TDesignerStatus::objectText() const
{
    return object_->text();
}

QString TDesignerStatus::channelsText() const
{
    return channels_->text();
}

QString TDesignerStatus::zoomText() const
{
    return zoom_->text();
}

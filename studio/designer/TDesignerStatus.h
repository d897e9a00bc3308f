#pragma once
// The designer window's status bar: the page point under the mouse, the selection's place, size
// and count, the object under the mouse with its kind, name and variable, the zoom, and in a test
// run the state of each channel in use with the last write failure its server gave, so a "**" on
// the page has its reason beside it.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QLabel;
class QStatusBar;
class TPageEditor;
class TPanelObject;
class TPanelPage;

class TDesignerStatus : public QObject {
    Q_OBJECT
public:
    // How often the channels are asked while a test run is on.
    static constexpr int channelInterval = 500;

    explicit TDesignerStatus(QStatusBar* bar);

    void setPage(TPanelPage* page, TPageEditor* editor);
    void setZoom(int percent);
    // The mouse over the page, at a page point and over an object (or none); nullopt: away.
    void pointerAt(std::optional<QPoint> pagePoint, const TPanelObject* under);
    void refresh();

    QString positionText() const;
    QString selectionText() const;
    QString objectText() const;
    QString channelsText() const;
    QString zoomText() const;

    // "connecting", "connected", "connected, the PLC does not answer", with the last failure.
    static QString channelState(const TPanelPage& page, int channel);

private:
    void refreshChannels();
    void showObject();

    QLabel* position_ = nullptr;
    QLabel* selection_ = nullptr;
    QLabel* object_ = nullptr;
    QLabel* channels_ = nullptr;
    QLabel* zoom_ = nullptr;
    QPointer<TPanelPage> page_;
    QPointer<TPageEditor> editor_;
    QPointer<const TPanelObject> under_;
    QTimer channelTimer_;
};

#pragma once
// Runs pages on the operator's panel device: the start page first, in page mode 0 with the test
// run's servers, scripts and writes; then the pages its Buttons change to, from the start page's
// folder. A channel whose parameters stay the same from one page to the next keeps its server and
// connection. The runtime answers the actions the studio refuses (Change panel, Exit, Show
// options menu, Open terminal), asks for an action's password first, and returns to the start
// page after the page's inactivity time.
#include "studio/document/TDeviceSettings.h"
#include "studio/objects/TValueTextCache.h"
#include "studio/objects/button/TButtonActions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class TInactivityWatch;
class TPanelPage;
class TPanelWindow;

class TPanelRuntime : public QObject {
    Q_OBJECT
public:
    // The caption of the runtime's own messages.
    static constexpr const char* caption = "HMI Korvo Panel";

    explicit TPanelRuntime(const TDeviceSettings& settings, QObject* parent = nullptr);
    // Ends a run that is still going, as exit() does but without finished().
    ~TPanelRuntime() override;

    // Loads and runs the start page and shows the window; false when the page cannot run (the
    // reason has been shown).
    bool start(const std::string& startPageFile, bool fullScreen);

    TPanelPage* page() const;
    TPanelWindow* window() const { return window_.get(); }
    const std::string& startPageFile() const { return startFile_; }

    // NAME.vtn of the start page's folder replaces the running page; a missing, broken or
    // refused page is reported and the running page stays. False then.
    bool changePage(const std::string& name);
    bool returnToStart();
    // Ends the run: the page goes (its Buttons' last writes still go out), the servers shut
    // down, then finished().
    void exit();

    // What a Button's device action does; the Button's handler queues it here, so that the
    // Button's own event has ended before a page it belongs to can go.
    void perform(const TButtonActions::DeviceRequest& request);
    // Input that did not come through this program's windows (the web view's control) counts
    // against the inactivity time too.
    void noteInput();
    // The page the file name would name; empty for a name that is not a plain file name.
    std::string pageFileOf(const std::string& name) const;

signals:
    void pageChanged(TPanelPage* page);
    void finished();

private:
    bool switchTo(const std::string& file);
    TPanelPage* load(const std::string& file);
    bool passwordAccepted(const std::string& password);
    void showOptionsMenu();
    void showMessage(const QString& text, unsigned icon);
    void tearDown();

    TDeviceSettings settings_;
    // Every page of the run looks its value texts up here, each file read once per run.
    TValueTextCache valueTexts_;
    std::unique_ptr<TPanelWindow> window_;
    std::unique_ptr<TInactivityWatch> inactivity_;
    QPointer<TPanelPage> page_;
    std::string startFile_;
    std::string startFolder_;
    bool fullScreen_ = false;
    bool ended_ = false;
    TButtonActions::DeviceHandler previousHandler_;
};

#pragma once
// The studio's main window: the menu "designerMenu", the toolbar and one panel page below it.
// It turns menu, toolbar and keyboard commands into operations on the page, owns the page's
// file, the grid and device settings and the value text cache.
//
// Every command is one entry of the command table (text, shortcuts, icon, handler, enabled
// rule); the menus, the toolbar, the page's right-button menu and the keys are built from it.
#include "studio/designer/TCommandTable.h"
#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TWindowSettings.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TGridSettings.h"
#include "studio/document/TPanelFile.h"
#include "studio/objects/TValueTextCache.h"

#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class TPageEditor;
class TPanelPage;
class TDesignerStatus;
class TObjectPanel;
class TToolbar;
class TZoomView;

class TDesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 31;
    static constexpr int smallestWidth = 480;

    // Runs the start-up: settings (settingsPath empty: the machine's settings file), then the
    // page named by the only argument, or a new page.
    explicit TDesignerWindow(const QStringList& arguments, const std::string& settingsPath = {});
    ~TDesignerWindow() override;

    TPanelPage* page() const { return page_; }
    // The editor of the page; nullptr without a page.
    TPageEditor* editor() const { return editor_; }
    TToolbar* toolbar() const { return toolbar_; }
    QAction* action(int command) const;
    TCommandTable& commands() { return *commands_; }
    const std::string& settingsPath() const { return settingsPath_; }
    TGridSettings& gridSettings() { return grid_; }
    TDeviceSettings& deviceSettings() { return device_; }
    // Every page the window shows looks its value texts up here.
    TValueTextCache& valueTexts() { return valueTexts_; }

    // Stops a test run first unless the command is Test run or About, then runs the command
    // when its rule allows it.
    void runCommand(int command);
    // Replaces what a command does.
    void setCommandHandler(int command, std::function<void()> handler);
    // The editing operations tell the window what the menu state depends on.
    void setClipboardQuery(std::function<bool()> hasObjects);
    void setArrowHandler(std::function<void(int dx, int dy)> handler);
    void setEscapeHandler(std::function<void()> handler);

    // Greying and checks of every command, as each menu opening and each key press evaluate them.
    void updateMenuState();
    bool isCommandEnabled(int command) const;

    // --- zoom of the page, 25 to 400 %; the page file does not change with it
    static constexpr int smallestZoom = 25;
    static constexpr int largestZoom = 400;
    int zoom() const { return zoom_; }
    // The page point under the global point stays there (the middle of the page's place
    // without one).
    void setZoom(int percent, std::optional<QPoint> globalAnchor = std::nullopt);
    // The next step of the zoom list up (steps > 0) or down.
    void zoomBy(int steps, std::optional<QPoint> globalAnchor = std::nullopt);
    TZoomView* zoomView() const { return zoomView_; }
    TDesignerStatus* status() const { return status_; }
    TObjectPanel* objectPanel() const { return objectPanel_; }

    // The save question; true when closing, New or Open may go on.
    bool canClose();
    bool save();
    bool saveAs();
    void newPage();
    void open();
    // Opens the file; a refused file gives a new page. True when the file was opened.
    bool openFile(const QString& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installCommands();
    void installEditingCommands();
    void buildMenu();
    void buildToolbar();
    void buildKeys();
    void attachPage(TPanelPage* page);
    void destroyPage();
    void layoutClient();
    // The page's place in the client area, as a widget: the page at 100 %, else the zoom view.
    QWidget* pageArea() const;
    // Whether a widget is the page, inside it, or the zoom view showing it.
    bool isOnPage(const QObject* watched) const;
    // The status bar follows the mouse over the page.
    void trackPointer(QEvent* event);
    void updateCaption();
    // The place, size and folder of the last run, as the settings file keeps them.
    void restoreHabits();
    void keepHabits();
    void keepFolderOf(const QString& fileName);
    void stopTestRun();
    void showMessage(const QString& text, const QString& caption);
    void moveByArrow(int dx, int dy);
    // Each selected object's dialog, or the page's own without a selection.
    void openProperties();
    // The questions before a save: overlapping objects, two objects with one numeric ID.
    bool confirmSave();

    QWidget* client_ = nullptr;
    TToolbar* toolbar_ = nullptr;
    TPanelPage* page_ = nullptr;
    TPageEditor* editor_ = nullptr;
    TPanelFile file_;
    std::string settingsPath_;
    TGridSettings grid_;
    TDeviceSettings device_;
    TValueTextCache valueTexts_;
    TCommandTable* commands_ = nullptr;
    TZoomView* zoomView_ = nullptr;
    TWindowSettings habits_;
    bool guides_ = true;
    TDesignerStatus* status_ = nullptr;
    TObjectPanel* objectPanel_ = nullptr;
    int zoom_ = 100;
    std::function<bool()> clipboardHasObjects_;
    std::function<void(int, int)> arrowHandler_;
    std::function<void()> escapeHandler_;
};

/*
 * Runs the designer's main window: it builds the toolbar, views, status bar and command table
 * once, then shows one page at a time in them. Menu, toolbar and keys send a command number to
 * runCommand, which ends a test run where needed and lets the table run the handler. Handlers and
 * rules read page_ and editor_ when called, so they follow a change of page. destroyPage must come
 * before attachPage, as newPage and openFile do it. An application-wide event filter adds the
 * wheel, pointer tracking and function keys.
 */
#include "studio/designer/TDesignerWindow.h"

#include "platform/WinTypes.h"
#include "studio/designer/TAboutDlg.h"
#include "studio/designer/TCommandIcons.h"
#include "studio/designer/TDesignerStatus.h"
#include "studio/designer/TDesktopTextEditor.h"
#include "studio/designer/TDialogFitter.h"
#include "studio/designer/TInformationDlg.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TObjectPanel.h"
#include "studio/designer/TPageEditor.h"
#include "studio/designer/TToolbar.h"
#include "studio/document/TWebAddresses.h"
#include "studio/designer/TZoomView.h"
#include "studio/designer/dialogs/TAddressFormatDlg.h"
#include "studio/designer/dialogs/TCommParamsDlg.h"
#include "studio/designer/dialogs/TDeviceSettingsDlg.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TSettingsFile.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TPanelObject.h"
#include "studio/testrun/TTestRun.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <vector>

using namespace TDesignerCommand;

namespace {

const QString programName = QStringLiteral("HMI Korvo Studio");
const QString unnamed = QStringLiteral("unnamed");                // string 1001
const QString panelsFilter = QStringLiteral("Panels (*.vtn)");    // strings 1022 and 1023

// The zoom steps of Ctrl++, Ctrl+- and the wheel, in percent.
constexpr int zoomSteps[] = {25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};

// The program icon: a panel with a lamp and a text line.
QIcon programIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(70, 110, 170));
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 4, 4);
    p.setBrush(QColor(240, 60, 40));
    p.drawEllipse(QRectF(8, 8, 8, 8));
    p.fillRect(QRectF(8, 20, 16, 3), Qt::white);
    return QIcon(pixmap);
}

// Compares the exact kind names, so a kind that is renamed must be renamed here too, or Text
// background stays disabled for it.
bool isTextKind(const TPanelObject* object)
{
    const std::string kind = object->kindName();
    return kind == "Text" || kind == "Date" || kind == "Time" || kind == "Numeric variable";
}

}  // namespace

TDesignerWindow::TDesignerWindow(const QStringList& arguments, const std::string& settingsPath)
{
    setObjectName(QStringLiteral("_QO_DESGINER"));
    setWindowIcon(programIcon());
    // Every dialog of the program fits the screen it opens on.
    TDialogFitter::install();
    client_ = new QWidget(this);
    client_->setMinimumHeight(toolbarHeight + 2);
    client_->installEventFilter(this);
    // Every key of the program's message loop comes here first, for the function keys of Buttons.
    qApp->installEventFilter(this);
    setCentralWidget(client_);
    toolbar_ = new TToolbar(client_);
    zoomView_ = new TZoomView(client_);
    zoomView_->hide();
    zoomView_->viewport()->setMouseTracking(true);
    status_ = new TDesignerStatus(statusBar());
    objectPanel_ = new TObjectPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, objectPanel_);
    // The table comes before the menu and the toolbar, which look their commands up in it by
    // number and use what they find without a null check.
    commands_ = new TCommandTable(this);
    connect(commands_, &TCommandTable::triggered, this, &TDesignerWindow::runCommand);
    installCommands();
    installEditingCommands();
    buildMenu();
    buildToolbar();
    buildKeys();
    setMinimumWidth(smallestWidth);
    setGeometry(64, 64, 800, 640);
    // The client area gets its real size now, before it is shown: a page loaded below takes
    // its scroller range from it.
    layout()->activate();

    // Start-up order: settings path, grid, device settings, the page, then the page defaults.
    settingsPath_ = settingsPath.empty() ? TSettingsFile::locate() : settingsPath;
    grid_ = TGridSettings(settingsPath_);
    device_ = TDeviceSettings(settingsPath_);
    TWebAddresses::instance().load(settingsPath_);
    // Before the first page, because attachPage hands guides_ to the page's editor.
    restoreHabits();
    // Exactly one argument is taken as a file name; none or several give a new page. openFile
    // falls back to a new page when loading fails, so both branches end with one.
    if (arguments.size() == 1)
        openFile(arguments.front());
    else
        newPage();
    // Only the page that exists now takes the stored LED size; later pages start at 1.
    if (page_) {
        if (const auto size = TSettingsFile::readLedDefaultSize(settingsPath_))
            page_->setLedDefaultSize(*size);
        TSettingsFile::customColours() = TSettingsFile::readCustomColours(settingsPath_);
    }
    updateCaption();
    updateMenuState();
}

TDesignerWindow::~TDesignerWindow()
{
    // Done here because the page holds a pointer to valueTexts_ and its grid painter reads grid_.
    // Left to the base class, the page would be deleted as a child widget after those members are
    // gone. After closeEvent there is no page left, and the call finds nothing to delete.
    destroyPage();
}

QAction* TDesignerWindow::action(int command) const
{
    return commands_->action(command);
}

// --- the command table

void TDesignerWindow::installCommands()
{
    using Rule = std::function<bool()>;
    // The rules capture the window, not the page, and test page_ each time. A captured page
    // pointer would dangle after the next New or Open.
    const auto hasPage = [this] { return page_ != nullptr; };
    const auto unprotected = [this] { return page_ && !page_->isProtected(); };
    const auto selection = [this] {
        return page_ ? page_->selectedObjects() : std::vector<TPanelObject*>{};
    };
    // A selection that the Edit and Arrange commands may act on.
    const Rule editable = [this, selection] { return page_ && !page_->isProtected() && !selection().empty(); };
    // An empty rule means always enabled. An empty run leaves the command without a handler, and
    // the table refuses to run it until installEditingCommands sets one. A hint brings the icon
    // with it, so a command meant for the toolbar needs one.
    const auto add = [this](int id, const char* text, QList<QKeySequence> keys, Rule enabled,
                            std::function<void()> run, const char* hint = nullptr, const char* context = nullptr) {
        TCommandTable::Command command;
        command.id = id;
        command.text = QString::fromLatin1(text);
        command.shortcuts = std::move(keys);
        command.enabled = std::move(enabled);
        command.run = std::move(run);
        if (hint) {
            command.hint = QString::fromLatin1(hint);
            command.icon = TCommandIcons::iconOf(id);
        }
        if (context)
            command.contextText = QString::fromLatin1(context);
        commands_->add(std::move(command));
    };
    // Adds a copy of the command again under its id, now with a checked rule; the table keeps the
    // action and makes it checkable. The id must have been added before, as the result of find is
    // dereferenced.
    const auto checkable = [this](int id, std::function<bool()> checked) {
        TCommandTable::Command command = *commands_->find(id);
        command.checked = std::move(checked);
        commands_->add(std::move(command));
    };

    // File
    add(fileNew, "&New", {QKeySequence::New}, {}, [this] {
        if (canClose())
            newPage();
    }, "New panel");
    add(fileOpen, "&Open...", {QKeySequence::Open}, {}, [this] { open(); }, "Open panel");
    // Save is offered for a protected page as well, while Save as is not.
    add(fileSave, "&Save", {QKeySequence::Save}, hasPage, [this] { save(); }, "Save panel");
    add(fileSaveAs, "Save &as...", {}, unprotected, [this] { saveAs(); });
    add(protectPanel, "Protect panel", {}, unprotected, [this] { page_->runProtectDialog(); });
    add(removeProtection, "Remove protection", {}, [this] { return page_ && page_->isProtected(); },
        [this] { page_->runRemoveProtectionDialog(); });
    add(information, "&Information", {}, hasPage, [this] {
        const auto dialog = [this] {
            TInformationDlg dlg(*page_, this);
            dlg.exec();
        };
        // A protected page shows its information read-only.
        if (page_->isProtected())
            dialog();
        else
            editor_->editPage(QStringLiteral("Information"), dialog);
    });
    add(fileExit, "&Exit", {QKeySequence(Qt::ALT | Qt::Key_F4)}, {}, [this] { close(); });

    // Edit; the editing operations are installed by installEditingCommands.
    add(editUndo, "&Undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)},
        [this] { return page_ && !page_->isProtected() && page_->undoAvailable(); }, {}, nullptr, "Undo");
    add(editRedo, "&Redo", {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        [this] { return editor_ && !page_->isProtected() && editor_->undoStack().canRedo(); },
        [this] { editor_->redo(); });
    add(editCut, "&Cut", {QKeySequence(Qt::CTRL | Qt::Key_X)}, editable, {}, "Cut", "Cut");
    add(editCopy, "C&opy", {QKeySequence(Qt::CTRL | Qt::Key_C)}, editable, {}, "Copy", "Copy");
    // The query is tested before it is called, because calling an empty std::function throws.
    add(editPaste, "&Paste", {QKeySequence(Qt::CTRL | Qt::Key_V)},
        [this] { return page_ && !page_->isProtected() && clipboardHasObjects_ && clipboardHasObjects_(); }, {},
        "Paste", "Paste");
    add(editDuplicate, "&Duplicate", {QKeySequence(Qt::CTRL | Qt::Key_D)}, editable, {});
    add(editDelete, "&Delete", {QKeySequence(Qt::Key_Delete)}, editable, {}, nullptr, "Delete");
    const Rule hasObjects = [this] { return page_ && !page_->isProtected() && !page_->objects().empty(); };
    add(selectAll, "&Select all", {QKeySequence(Qt::CTRL | Qt::Key_A)}, hasObjects, {});
    add(invertSelection, "&Invert selection", {}, hasObjects, {});
    add(bringToFront, "Bring to &front", {}, editable, {});
    add(sendToBack, "Send to &back", {}, editable, {});
    // One unlocked object in the selection is enough. any_of is false for an empty selection, so
    // that case needs no test of its own.
    add(lock, "&Lock", {}, [this, selection] {
        const auto selected = selection();
        return page_ && !page_->isProtected() &&
               std::any_of(selected.begin(), selected.end(), [](const TPanelObject* o) { return !o->isLocked(); });
    }, {});
    // Asks the page instead of the selection, to match its handler unlockAll: nothing has to be
    // selected.
    add(unlock, "U&nlock", {}, [this] { return page_ && !page_->isProtected() && page_->hasLockedObjects(); }, {});

    // View
    add(variableDesignations, "Variable &designations", {}, unprotected,
        [this] { page_->setShowVariableDesignations(!page_->showVariableDesignations()); });
    // The mark also depends on the mode, so it goes away during a test run although the page's
    // setting is unchanged.
    checkable(variableDesignations, [this] {
        return page_ && page_->showVariableDesignations() && page_->mode() == TPanelPage::DesignerMode &&
               !page_->isProtected();
    });
    add(backgroundImage, "Back&ground image", {}, unprotected,
        [this] { page_->setShowBackgroundImage(!page_->showBackgroundImage()); });
    checkable(backgroundImage, [this] { return page_ && page_->showBackgroundImage(); });
    // On keyboards with + above =, the second shortcut lets Ctrl zoom in without Shift.
    add(zoomIn, "Zoom &in", {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { return zoom_ < largestZoom; }, [this] { zoomBy(1); });
    add(zoomOut, "Zoom &out", {QKeySequence::ZoomOut}, [this] { return zoom_ > smallestZoom; },
        [this] { zoomBy(-1); });
    // The window keeps the switch, so it outlasts the page; attachPage gives it to the next
    // editor.
    add(viewAlignmentGuides, "Alignment g&uides", {}, {}, [this] {
        guides_ = !guides_;
        if (editor_)
            editor_->setGuidesEnabled(guides_);
    });
    checkable(viewAlignmentGuides, [this] { return guides_; });
    add(viewObjectPanel, "Object &panel", {}, {}, [this] { objectPanel_->setVisible(objectPanel_->isHidden()); });
    // While the window is hidden the panel is not visible either: ask whether it would be.
    checkable(viewObjectPanel, [this] { return !objectPanel_->isHidden(); });
    add(zoomActualSize, "&Actual size", {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { return zoom_ != 100; },
        [this] { setZoom(100); });

    // Insert: a kind that is not built yet has no insert entry, so nothing to start.
    const std::pair<int, const char*> inserts[] = {
        {insertLed, "&LED"}, {insertText, "&Text"}, {insertTime, "Ti&me"}, {insertDate, "&Date"},
        {insertNumericVariable, "&Numeric variable"}, {insertImage, "&Image"}, {insertInputField, "In&put field"},
        {insertButton, "&Button"}, {insertSlider, "Slid&er"}, {insertBarIndicator, "Ba&r Indicator"},
        {insertLineChart, "Line &chart"}, {insertCheckBox, "Check bo&x"}, {insertRadioButton, "Radi&o button"},
        {insertFrame, "Fr&ame"}};
    for (const auto& [id, text] : inserts) {
        // A plain copy, because lambdas can capture a structured binding only from C++20 on.
        const int command = id;
        add(command, text, {}, [unprotected, command] {
            return unprotected() && TInsertRegistry::instance().find(command) != nullptr;
        }, [this, command] { editor_->beginInsert(command); },
            command == insertLed ? "Insert LED" : command == insertFrame ? "Insert Frame" : nullptr);
    }
    add(insertObjectNotImplemented, "Insert object", {}, {},
        [this] { showMessage(QStringLiteral("Ej implementerat"), QStringLiteral("Infoga objekt...")); });

    // Arrange
    add(alignLeft, "Left", {}, editable, {}, "Align left");
    add(alignRight, "Right", {}, editable, {}, "Align right");
    add(alignTop, "Top", {}, editable, {}, "Align top");
    add(alignBottom, "Bottom", {}, editable, {}, "Align bottom");
    add(centerHorizontal, "Center horizontal", {}, editable, {}, "Center horizontal");
    add(centerVertical, "Center vertical", {}, editable, {}, "Center vertikal");

    // Format
    add(formatProperties, "&Properties...", {}, editable, [this] { openProperties(); }, "Properties",
        "Properties");
    add(formatFont, "&Font...", {}, unprotected, {});
    add(formatTypeface, "&Typeface name...", {}, hasPage, {});
    add(formatTextColour, "Text &color...", {}, unprotected, {});
    // One text object among the selected is enough: an LED and a Text together enable the command.
    add(formatTextBackground, "Te&xt background...", {}, [this, selection] {
        const auto selected = selection();
        return page_ && !page_->isProtected() && std::any_of(selected.begin(), selected.end(), isTextKind);
    }, {});
    add(formatLedType, "LED type", {}, unprotected, {});
    // The page's own dialogs: each confirmed change is one step.
    const auto pageDialog = [this](const char* name, std::function<void()> dialog) {
        // Captures name as a pointer, not a copy, so callers must pass a string literal or
        // something else that outlives the command.
        return [this, name, dialog] { editor_->editPage(QString::fromLatin1(name), dialog); };
    };
    add(formatBackground, "&Background...", {}, unprotected,
        pageDialog("Background", [this] { page_->runBackgroundDialog(); }));
    add(formatPanelSize, "&Panel size...", {}, unprotected,
        pageDialog("Panel size", [this] { page_->runPanelSizeDialog(); }));
    add(formatPosition, "P&osition", {}, [selection] { return !selection().empty(); }, {});
    add(formatAddressFormat, "&Address format...", {}, unprotected, pageDialog("Address format", [this] {
        TAddressFormatDlg dialog(page_);
        dialog.exec();
    }));
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel) {
        // The bytes need to live only until add returns, since add turns them into a QString. The
        // channel is copied into the handler.
        const QByteArray text = QStringLiteral("Channel %1...").arg(channel).toLatin1();
        add(channelCommands[channel], text.constData(), {}, unprotected,
            pageDialog("Communication parameters", [this, channel] {
                TCommParamsDlg dlg(page_->commParams(channel), channel, this);
                // Only an accepted dialog marks the page as modified.
                if (dlg.exec() == QDialog::Accepted)
                    page_->setModified();
            }));
    }
    // Passes an empty list of objects, where Properties passes the selection.
    add(panelProperties, "Pa&nel properties", {}, unprotected, [this] { editor_->openProperties({}); });

    // Options
    add(optionsGrid, "&Grid...", {}, hasPage, {});
    add(deviceSettingsDialog, "&Device settings...", {}, {}, [this] { TDeviceSettingsDlg::edit(device_, this); });
    // One handler both starts and stops the run, so whoever wants it stopped must first check that
    // it is on, as stopTestRun does.
    add(testRun, "&Test run", {}, {}, [this] {
        if (page_)
            TTestRun::toggle(*page_, device_, this);
    }, "Test run");
    checkable(testRun, [this] { return page_ && page_->mode() == TPanelPage::TestRunMode; });

    // Tools and Help; the toolbar's Help button has no action.
    add(notepad, "Notepad", {}, {}, [this] { TDesktopTextEditor::start(this); });
    add(helpManual, "Manual", {}, {}, [] { TWebAddresses::openManual(); });
    add(helpFaq, "Show FAQ", {}, {}, [] { TWebAddresses::openFaq(); });
    add(helpDownload, "Download", {}, {}, [] { TWebAddresses::openDownload(); });
    add(helpMail, "Mail to support", {}, {}, [] { TWebAddresses::mailSupport(); });
    add(helpAbout, "&About", {}, {}, [this] {
        TAboutDlg dlg(this);
        dlg.exec();
    });
    // An empty lambda still counts as a handler, unlike {}, so run accepts the command and returns
    // true.
    add(toolbarHelp, "Help", {}, {}, [] {}, "Help");
}

void TDesignerWindow::installEditingCommands()
{
    // Each handler acts on the editor of the page shown when the command comes.
    const std::pair<int, void (TPageEditor::*)()> operations[] = {
        {editUndo, &TPageEditor::undo},
        {editCut, &TPageEditor::cut},
        {editCopy, &TPageEditor::copy},
        {editPaste, &TPageEditor::paste},
        {editDuplicate, &TPageEditor::duplicate},
        {editDelete, &TPageEditor::deleteSelection},
        {selectAll, &TPageEditor::selectAll},
        {invertSelection, &TPageEditor::invertSelection},
        {bringToFront, &TPageEditor::bringToFront},
        {sendToBack, &TPageEditor::sendToBack},
        {lock, &TPageEditor::lockSelection},
        {unlock, &TPageEditor::unlockAll},
        {formatFont, &TPageEditor::fontDialog},
        {formatTypeface, &TPageEditor::typefaceDialog},
        {formatTextColour, &TPageEditor::textColourDialog},
        {formatTextBackground, &TPageEditor::textBackgroundDialog},
        {formatLedType, &TPageEditor::ledTypeDialog},
        {formatPosition, &TPageEditor::positionDialog},
        {optionsGrid, &TPageEditor::gridDialog},
    };
    // setHandler ignores an id that is not in the table, so this must run after installCommands;
    // otherwise the commands would stay without a handler and nothing would tell. The copy named
    // op is there because the binding itself could not be captured before C++20.
    for (const auto& [command, operation] : operations)
        setCommandHandler(command, [this, op = operation] {
            if (TPageEditor* e = editor())
                std::invoke(op, e);
        });
    const std::pair<int, TPageEditor::Edge> edges[] = {{alignLeft, TPageEditor::Left},
                                                       {alignRight, TPageEditor::Right},
                                                       {alignTop, TPageEditor::Top},
                                                       {alignBottom, TPageEditor::Bottom}};
    for (const auto& [command, edge] : edges)
        setCommandHandler(command, [this, e = edge] {
            if (editor_)
                editor_->align(e);
        });
    // Both directions share one body: true installs the horizontal command, false the vertical
    // one.
    for (const bool horizontal : {true, false})
        setCommandHandler(horizontal ? centerHorizontal : centerVertical, [this, horizontal] {
            if (editor_)
                editor_->centre(horizontal);
        });
    // Asked by Paste's rule at each evaluation, so the rule follows the clipboard without a signal
    // from it.
    setClipboardQuery([] { return !TObjectClipboard::instance().empty(); });
    setArrowHandler([this](int dx, int dy) {
        if (editor_)
            editor_->moveSelection(dx, dy);
    });
    setEscapeHandler([this] {
        if (editor_)
            editor_->cancelInsert();
    });
}

void TDesignerWindow::buildMenu()
{
    // "designerMenu": 0 is a separator, channelMenu the "Communication parameters" menu and
    // nothingItems the two Insert items without an action.
    constexpr int separator = 0;
    // The markers are negative because the command numbers are positive and 0 is the separator, so
    // neither can be mistaken for a command.
    constexpr int channelMenu = -1;
    constexpr int nothingItems = -2;
    struct Menu {
        const char* title;
        std::vector<int> items;
    };
    const Menu menus[] = {
        {"&File", {fileNew, fileOpen, fileSave, fileSaveAs, separator, protectPanel, removeProtection, separator,
                   information, separator, fileExit}},
        {"&Edit", {editUndo, editRedo, separator, editCut, editCopy, editPaste, editDuplicate, editDelete, separator,
                   selectAll, invertSelection, separator, bringToFront, sendToBack, separator, lock, unlock}},
        {"&View", {variableDesignations, backgroundImage, separator, zoomIn, zoomOut, zoomActualSize, separator,
                   viewAlignmentGuides, viewObjectPanel}},
        {"&Insert", {insertLed, insertText, insertTime, insertDate, insertNumericVariable, insertImage,
                     insertInputField, insertButton, insertSlider, insertBarIndicator, insertLineChart,
                     insertCheckBox, insertRadioButton, insertFrame, separator, nothingItems}},
        {"&Arrange", {alignLeft, alignRight, alignTop, alignBottom, centerHorizontal, centerVertical}},
        // "Fo&rmat": the O belongs to Options.
        {"Fo&rmat", {formatProperties, separator, formatFont, formatTypeface, formatTextColour,
                     formatTextBackground, formatLedType, separator, formatBackground, formatPanelSize,
                     formatPosition, formatAddressFormat, channelMenu, panelProperties}},
        {"&Options", {optionsGrid, deviceSettingsDialog, testRun}},
        {"&Tools", {notepad}},
        {"&Help", {helpManual, helpFaq, helpDownload, helpMail, separator, helpAbout}},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("designerMenu"));
    // The menus take the table's own actions, not copies. A refresh or a new text in the table
    // therefore shows here at once, and the shortcuts appear beside the items.
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.title));
        for (const int item : m.items) {
            if (item == separator) {
                menu->addSeparator();
            } else if (item == channelMenu) {
                QMenu* channels = menu->addMenu(QStringLiteral("Communication parameters"));
                for (const int channel : channelCommands)
                    channels->addAction(action(channel));
            } else if (item == nothingItems) {
                // These items are created here and connected to nothing, so choosing one has no
                // effect.
                for (const char* text : {"&ST Program", "&Function Block"})
                    menu->addAction(QString::fromLatin1(text))->setData(insertNothing);
            } else {
                menu->addAction(action(item));
            }
        }
    }
    // Must follow the loop above, as it finds only menus that exist, the channel submenu among
    // them. Most rules depend on things that change without a signal to the window, so the states
    // are brought up to date just before a menu opens.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &TDesignerWindow::updateMenuState);
}

void TDesignerWindow::buildToolbar()
{
    constexpr int gap = 8;
    // A 0 makes a gap of 8 instead of a button. Each other number must be in the table by now,
    // added with a hint, which supplies the button's balloon and icon.
    const int layout[] = {fileNew, fileOpen, fileSave, 0, editCut, editCopy, editPaste, 0, alignLeft,
                          alignRight, alignTop, alignBottom, centerHorizontal, centerVertical, 0,
                          formatProperties, 0, insertLed, insertFrame, 0, testRun, 0, toolbarHelp};
    std::vector<TToolbar::Item> items;
    for (const int id : layout) {
        if (id == 0) {
            items.push_back({0, gap, {}, {}});
            continue;
        }
        const TCommandTable::Command* command = commands_->find(id);
        items.push_back({id, 0, command->hint, command->icon});
    }
    toolbar_->setItems(std::move(items));
    // The toolbar gets questions, not states: it asks the same rules as the menu, so the two
    // cannot disagree once both are refreshed.
    toolbar_->setEnabledQuery([this](int command) { return isCommandEnabled(command); });
    toolbar_->setCheckedQuery([this](int command) { return commands_->isChecked(command); });
    toolbar_->setCheckable(testRun);
    connect(toolbar_, &TToolbar::command, this, &TDesignerWindow::runCommand);
}

void TDesignerWindow::buildKeys()
{
    // The arrow keys and Escape act on the editor; they are no menu commands.
    const std::pair<Qt::Key, QPoint> arrows[] = {
        {Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Down, {0, 1}}};
    for (const auto& [key, direction] : arrows) {
        const QPoint d = direction;
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                [this, d] { moveByArrow(d.x(), d.y()); });
        // With Shift the step is the grid's, read when the key is pressed: at stepX 8, Shift+Right
        // moves by 8, 0 and plain Right by 1, 0.
        connect(new QShortcut(QKeySequence(Qt::SHIFT | key), this), &QShortcut::activated, this,
                [this, d] { moveByArrow(d.x() * grid_.stepX, d.y() * grid_.stepY); });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (escapeHandler_)
            escapeHandler_();
    });
}

void TDesignerWindow::moveByArrow(int dx, int dy)
{
    // Without a page or a handler the key does nothing.
    if (page_ && arrowHandler_)
        arrowHandler_(dx, dy);
}

void TDesignerWindow::setCommandHandler(int command, std::function<void()> handler)
{
    commands_->setHandler(command, std::move(handler));
}

void TDesignerWindow::setClipboardQuery(std::function<bool()> hasObjects)
{
    clipboardHasObjects_ = std::move(hasObjects);
}

void TDesignerWindow::setArrowHandler(std::function<void(int, int)> handler)
{
    arrowHandler_ = std::move(handler);
}

void TDesignerWindow::setEscapeHandler(std::function<void()> handler)
{
    escapeHandler_ = std::move(handler);
}

bool TDesignerWindow::isCommandEnabled(int command) const
{
    return commands_->isEnabled(command);
}

void TDesignerWindow::updateMenuState()
{
    // Reaches the actions only. The toolbar keeps its own buttons, so callers that need both also
    // call refreshStates.
    commands_->refresh();
}

// --- commands

void TDesignerWindow::stopTestRun()
{
    // This test is what makes the call below a stop: the command toggles, and outside a test run
    // it would start one.
    if (!page_ || page_->mode() != TPanelPage::TestRunMode)
        return;
    // The test run's own command toggles it off; without servers there is nothing to stop.
    if (!commands_->run(testRun))
        page_->setMode(TPanelPage::DesignerMode);
}

void TDesignerWindow::showMessage(const QString& text, const QString& caption)
{
    TInteraction::current().messageBox(this, text, caption, MB_OK);
}

void TDesignerWindow::runCommand(int command)
{
    // Test run is left out because it toggles: stopped here first, the run would be started again
    // by the command itself. About leaves a run going. For the others the mode changes before the
    // table checks the enabled rule, so the rule sees the page in its designer state.
    if (command != testRun && command != helpAbout)
        stopTestRun();
    commands_->run(command);
    // A refused start leaves the checked Test run as the run is: off.
    updateMenuState();
    toolbar_->refreshStates();
}

void TDesignerWindow::openProperties()
{
    // Uses page_ and editor_ unchecked and relies on the Properties rule, which demands an
    // unprotected page with a selection.
    editor_->openProperties(page_->selectedObjects());
}

// --- file commands

bool TDesignerWindow::canClose()
{
    // The run ends before the question, so it is off even if the user then cancels.
    stopTestRun();
    if (!page_ || !page_->isModified())
        return true;
    const QString name = page_->fileName().empty() ? unnamed : QString::fromLocal8Bit(page_->fileName().c_str());
    // The replacement does not search the text it inserts, so a file name that itself contains %
    // comes out whole.
    const QString text = QStringLiteral("% is modified").replace(QLatin1Char('%'), name) +
                         QStringLiteral("\nDo you want to save changes ?");
    switch (TInteraction::current().messageBox(this, text, programName,
                                               MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        save();
        // Goes by the modified flag, not by the result of save. If the page is still modified, for
        // instance because Save as was cancelled, closing is refused and nothing is lost.
        return !page_ || !page_->isModified();
    case IDNO:
        return true;
    // Cancel, and any other answer, keeps the page.
    default:
        return false;
    }
}

void TDesignerWindow::destroyPage()
{
    // A page never goes away with its servers still running.
    if (page_)
        TTestRun::stop(*page_);
    // The stack goes with the page and says so: nothing of this window listens any more.
    if (editor_)
        editor_->undoStack().disconnect(this);
    // Set to null before the views let go, so that handlers and rules called in the meantime find
    // no editor.
    editor_ = nullptr;
    // Out of the scene first: a proxy's focus chain does not survive its window's destruction.
    zoomView_->release();
    // The status bar and the object panel must drop the page and the editor while both still
    // exist.
    status_->setPage(nullptr, nullptr);
    objectPanel_->setEditor(nullptr);
    if (page_)
        page_->disconnect(this);
    // Events of the page's own destruction reach the filters: they must find no page by then.
    TPanelPage* doomed = page_;
    page_ = nullptr;
    delete doomed;
    file_.close();
}

void TDesignerWindow::attachPage(TPanelPage* page)
{
    // Expects that no page is attached. From here on the window owns this one, and destroyPage
    // deletes it.
    page_ = page;
    page_->setParent(client_);
    // The page gets the address of a member, so it must be destroyed before the window's members
    // are.
    page_->setValueTexts(&valueTexts_);
    // However a run starts or ends, the menu, the toolbar and assistive tools show it.
    connect(page_, &TPanelPage::modeChanged, this, [this] {
        updateMenuState();
        toolbar_->refreshStates();
    });
    // Reads grid_ at each painting, so a changed grid shows with the next repaint and needs no new
    // painter.
    page_->setGridPainter([this](QPainter& painter, const QRect& area) {
        if (grid_.show)
            grid_.drawGrid(painter, area.topLeft(), area.width(), area.height());
    });
    editor_ = new TPageEditor(page_, grid_, settingsPath_);
    editor_->setGuidesEnabled(guides_);
    // The zoom belongs to the window and carries over to the next page. At 100 % the page sits
    // directly in the client area, at other zooms inside the zoom view. It loses its parent first
    // because only a top-level widget can be put into a graphics scene.
    if (zoom_ != 100) {
        page_->setParent(nullptr);
        zoomView_->embed(page_);
        zoomView_->setZoom(zoom_ / 100.0, QPointF(0, 0), QPoint(0, 0));
        editor_->setZoom(zoom_ / 100.0);
    }
    // The Edit menu names the step that Undo and Redo would take back or make again.
    connect(&editor_->undoStack(), &QUndoStack::indexChanged, this, [this] {
        const QUndoStack& stack = editor_->undoStack();
        zoomView_->fitPage();
        // With a step named "Move" the item reads "&Undo Move"; with nothing to undo it falls back
        // to "&Undo". The context menu keeps its plain "Undo", since it shows the context text.
        commands_->setText(editUndo, stack.canUndo() ? QStringLiteral("&Undo ") + stack.undoText() : QStringLiteral("&Undo"));
        commands_->setText(editRedo, stack.canRedo() ? QStringLiteral("&Redo ") + stack.redoText() : QStringLiteral("&Redo"));
        updateMenuState();
    });
    connect(page_, &TPanelPage::modifiedChanged, this, &TDesignerWindow::updateCaption);
    // The status bar hears the mouse over the page and every object.
    page_->setMouseTracking(true);
    // Tracking is not inherited by child widgets, and without it they report moves only while a
    // button is held. Children that come later are handled in trackPointer.
    for (QWidget* child : page_->findChildren<QWidget*>())
        child->setMouseTracking(true);
    status_->setPage(page_, editor_);
    objectPanel_->setEditor(editor_);
    connect(editor_, &TPageEditor::contextMenuRequested, this, [this](QPoint globalPoint) {
        // Parented to the window, not the page: the menu is the window's, at every zoom.
        QMenu* menu = commands_->buildContextMenu(
            {editUndo, editCut, editCopy, editPaste, editDelete, formatProperties}, this);
        // popup returns at once, so the menu cannot live on the stack. Without this attribute each
        // right click would leave one more menu with the window until the window goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPoint);
    });
    // Gives the page its place before it is shown.
    layoutClient();
    page_->show();
}

void TDesignerWindow::newPage()
{
    // Drops the old page without asking about unsaved changes; the New command calls canClose
    // first.
    destroyPage();
    attachPage(new TPanelPage(client_));
    updateCaption();
}

void TDesignerWindow::open()
{
    TInteraction::FileDialog dialog{QStringLiteral("Open"), panelsFilter, habits_.folder, QStringLiteral("vtn")};
    const QString name = TInteraction::current().openFileName(this, dialog);
    // The question about unsaved changes comes after the file is chosen, so cancelling the file
    // dialog leaves the page untouched and asks nothing.
    if (name.isEmpty() || !canClose())
        return;
    // The folder is remembered only when the file could be loaded.
    if (openFile(name))
        keepFolderOf(name);
}

bool TDesignerWindow::openFile(const QString& fileName)
{
    // The old page goes before the new one is loaded, so a failed load ends with an empty new
    // page, not with the previous one.
    destroyPage();
    // File names are kept as local 8-bit strings. The caption, canClose and saveAs turn them back
    // with fromLocal8Bit, so the two conversions must stay a pair.
    TPanelPage* page = file_.load(fileName.toLocal8Bit().toStdString(), client_);
    if (!page) {
        newPage();
        return false;
    }
    attachPage(page);
    updateCaption();
    return true;
}

bool TDesignerWindow::save()
{
    if (!page_)
        return false;
    // A page without a name has nowhere to go yet and takes the way of Save as, where the user may
    // still cancel.
    if (page_->fileName().empty())
        return saveAs();
    return file_.save(*page_, page_->fileName(), [this] { return confirmSave(); });
}

bool TDesignerWindow::confirmSave()
{
    const auto& objects = page_->objects();
    bool overlap = false, sameId = false;
    // Starting j after i compares each pair once and no object with itself: four objects give six
    // comparisons.
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (std::size_t j = i + 1; j < objects.size(); ++j) {
            // Rectangles that merely touch do not intersect: one at x 0 with width 10 covers 0 to
            // 9, and a neighbour starting at 10 is clear of it.
            overlap = overlap || objects[i]->pageRect().intersects(objects[j]->pageRect());
            // Negative ids are left out, so two objects that both have -1 raise no warning.
            sameId = sameId || (objects[i]->numericId() >= 0 &&
                                objects[i]->numericId() == objects[j]->numericId());
        }
    TInteraction& ui = TInteraction::current();
    const unsigned style = MB_YESNO | MB_ICONWARNING;
    // Each question comes at most once, however many pairs are affected, and a No to the first
    // skips the second.
    if (overlap && ui.messageBox(this, QStringLiteral("Some objects overlap each other. Save anyway?"),
                                 QStringLiteral("Warning"), style) != IDYES)
        return false;
    if (sameId && ui.messageBox(this, QStringLiteral("At least two objects have the same object ID. Save anyway?"),
                                QStringLiteral("Warning"), style) != IDYES)
        return false;
    return true;
}

bool TDesignerWindow::saveAs()
{
    if (!page_)
        return false;
    // A page that was never saved starts where the last Open or Save went.
    const QString current = QString::fromLocal8Bit(page_->fileName().c_str());
    // An existing name is offered again. Otherwise the trailing slash makes the start a folder
    // without a file name: "C:/panels" becomes "C:/panels/". With no folder remembered the start
    // is empty.
    const QString start = !current.isEmpty() || habits_.folder.isEmpty() ? current : habits_.folder + QLatin1Char('/');
    TInteraction::FileDialog dialog{QStringLiteral("Save as"), panelsFilter, start, QStringLiteral("vtn")};
    const QString name = TInteraction::current().saveFileName(this, dialog);
    if (name.isEmpty())
        return false;
    if (!file_.save(*page_, name.toLocal8Bit().toStdString(), [this] { return confirmSave(); }))
        return false;
    keepFolderOf(name);
    // Needed besides the modifiedChanged signal: an unmodified page saved under another name
    // changes its caption, but not its flag.
    updateCaption();
    return true;
}

void TDesignerWindow::restoreHabits()
{
    habits_ = TWindowSettings::read(settingsPath_);
    // The geometry is set before the maximised state, so that leaving that state returns the
    // window to it. Without a stored geometry the one from the constructor stays.
    if (habits_.geometry)
        setGeometry(*habits_.geometry);
    if (habits_.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    objectPanel_->setVisible(habits_.objectPanel);
    guides_ = habits_.guides;
}

void TDesignerWindow::keepHabits()
{
    // The place a maximised window returns to, not the screen it fills.
    habits_.geometry = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    habits_.maximized = isMaximized();
    habits_.objectPanel = !objectPanel_->isHidden();
    habits_.guides = guides_;
    // Writes the window's part only; the folder is written by keepFolderOf as soon as a file was
    // opened or saved.
    habits_.writeWindow(settingsPath_);
}

void TDesignerWindow::keepFolderOf(const QString& fileName)
{
    habits_.folder = QFileInfo(fileName).absolutePath();
    habits_.writeFolder(settingsPath_);
}

void TDesignerWindow::updateCaption()
{
    QString base = unnamed;
    // completeBaseName cuts only the last suffix: "pump.old.vtn" shows as "pump.old", and as
    // "pump.old*" while modified.
    if (page_ && !page_->fileName().empty())
        base = QFileInfo(QString::fromLocal8Bit(page_->fileName().c_str())).completeBaseName();
    // "*" while the page has changes that are not saved.
    const QString mark = page_ && page_->isModified() ? QStringLiteral("*") : QString();
    setWindowTitle(programName + QStringLiteral(" - ") + base + mark);
}

// --- window

void TDesignerWindow::layoutClient()
{
    toolbar_->setGeometry(0, 0, client_->width(), toolbarHeight);
    // There is no area while no page is attached. The height is held at 0 or more for a client
    // area lower than the toolbar.
    if (QWidget* area = pageArea())
        area->setGeometry(0, toolbarHeight, client_->width(), std::max(0, client_->height() - toolbarHeight));
}

QWidget* TDesignerWindow::pageArea() const
{
    // The page being inside the view, not the zoom figure, decides. Null when there is neither.
    if (zoomView_->page())
        return zoomView_;
    return page_;
}

bool TDesignerWindow::isOnPage(const QObject* watched) const
{
    // The application-wide filter also sees timers, dialogs and other objects that are no widgets;
    // the cast gives null for those. The viewport counts as page because an embedded page gets its
    // mouse events through it.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && page_ &&
           (widget == page_ || page_->isAncestorOf(widget) || widget == zoomView_->viewport());
}

void TDesignerWindow::trackPointer(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Objects and their controls as they come.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->setMouseTracking(true);
        return;
    case QEvent::Leave:
        // A Leave also comes when the mouse passes from one child to another, so the texts are
        // cleared only once the whole area is no longer under the mouse.
        if (pageArea() && !pageArea()->underMouse())
            status_->pointerAt(std::nullopt, nullptr);
        return;
    case QEvent::MouseMove: {
        // The event may come from any child, each with its own coordinates, so the global position
        // is the common ground.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool zoomed = zoomView_->page() != nullptr;
        // Unzoomed, the page's origin is taken off the widget point: with the origin at -100, 0
        // the widget point 30, 40 is the page point 130, 40. Zoomed, the view works out scale and
        // scrolling.
        const QPoint pagePoint = zoomed ? zoomView_->pagePointAt(zoomView_->viewport()->mapFromGlobal(global)).toPoint()
                                        : page_->mapFromGlobal(global) - page_->pageOrigin();
        const TPanelObject* under = nullptr;
        // childAt wants widget coordinates, so the origin is added again. It returns the innermost
        // child, perhaps a control inside an object, and the loop climbs until it meets an object
        // the page holds or reaches the page itself.
        for (QWidget* w = page_->childAt(pagePoint + page_->pageOrigin()); w && w != page_ && !under;
             w = w->parentWidget())
            if (auto* object = qobject_cast<TPanelObject*>(w); object && page_->holdsObject(object))
                under = object;
        status_->pointerAt(pagePoint, under);
        return;
    }
    default:
        return;
    }
}

// --- zoom

void TDesignerWindow::zoomBy(int steps, std::optional<QPoint> globalAnchor)
{
    // Only the sign of steps counts: a quick turn of the wheel by three notches still moves to the
    // neighbouring zoom.
    int next = zoom_;
    if (steps > 0) {
        // The first entry above the present zoom: 100 goes to 125, and 110, which is not in the
        // table, also goes to 125. Past the end the largest zoom stays.
        const int* up = std::upper_bound(std::begin(zoomSteps), std::end(zoomSteps), zoom_);
        next = up == std::end(zoomSteps) ? largestZoom : *up;
    } else if (steps < 0) {
        // Finds the first entry not below the present zoom and takes the one before it: 100 finds
        // 100 and goes to 75, 110 finds 125 and goes to 100.
        const int* down = std::lower_bound(std::begin(zoomSteps), std::end(zoomSteps), zoom_);
        next = down == std::begin(zoomSteps) ? smallestZoom : *(down - 1);
    }
    setZoom(next, globalAnchor);
}

void TDesignerWindow::setZoom(int percent, std::optional<QPoint> globalAnchor)
{
    percent = std::clamp(percent, smallestZoom, largestZoom);
    if (!page_) {
        // Only remembered here; attachPage applies it to the next page.
        zoom_ = percent;
        return;
    }
    // The page point that stays where it is seen: under the mouse, or the middle of the view.
    QWidget* area = pageArea();
    const QPoint place = globalAnchor ? area->mapFromGlobal(*globalAnchor) : area->rect().center();
    const QPoint viewportPoint = zoomView_->page() ? zoomView_->viewport()->mapFrom(area, place) : place;
    // Must be measured before anything changes: once the page is moved between client area and
    // view, or scaled, the same place shows another point.
    const QPointF pagePoint = zoomView_->page() ? zoomView_->pagePointAt(viewportPoint)
                                                : QPointF(place - page_->pageOrigin());
    zoom_ = percent;
    editor_->setZoom(percent / 100.0);
    status_->setZoom(percent);
    if (percent == 100) {
        // Back at 100 % the page leaves the view and returns to the client area. setParent hides a
        // widget, hence the show after it. A page that is already there is only scrolled.
        if (zoomView_->page()) {
            zoomView_->release();
            zoomView_->hide();
            page_->setParent(client_);
            layoutClient();
            page_->show();
        }
        // The page point that belongs in the top left corner: point 400, 300 seen at place 250,
        // 200 gives 150, 100. Scrolling goes in whole units, so rounding can shift the anchor by
        // up to half a unit.
        const QPointF origin = pagePoint - QPointF(place);
        page_->scrollTo(int(std::lround(origin.x() / TPanelPage::scrollUnit)),
                        int(std::lround(origin.y() / TPanelPage::scrollUnit)));
    } else {
        // Only on leaving 100 %. From 150 to 200 the page is already in the view and just the
        // scale changes.
        if (!zoomView_->page()) {
            page_->setParent(nullptr);
            zoomView_->embed(page_);
            layoutClient();
            zoomView_->show();
            zoomView_->raise();
        }
        zoomView_->setZoom(percent / 100.0, pagePoint, viewportPoint);
    }
    updateMenuState();
}

bool TDesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutClient();
    // Shortcuts are matched right after this: their commands' states must be current.
    if (event->type() == QEvent::ShortcutOverride)
        updateMenuState();
    // Only watches: the event still goes on to its receiver.
    if (isOnPage(watched))
        trackPointer(event);
    if (event->type() == QEvent::Wheel && isOnPage(watched)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Qt reports 120 for one notch of a common wheel. The division drops the rest, so 240
        // gives 2 and a fine movement of 60 gives 0.
        const int steps = wheel->angleDelta().y() / 120;
        if (wheel->modifiers() & Qt::ControlModifier) {
            // With Ctrl held the event is taken even at 0 steps, so that a fine movement does not
            // scroll the page instead.
            if (steps != 0)
                zoomBy(steps, wheel->globalPosition().toPoint());
            return true;
        }
        // The zoomed page is as large as its contents: the view scrolls, not the page.
        if (zoomView_->page()) {
            QScrollBar* bar = wheel->modifiers() & Qt::ShiftModifier ? zoomView_->horizontalScrollBar()
                                                                     : zoomView_->verticalScrollBar();
            // Turning the wheel up gives positive steps and lowers the bar's value. One notch is
            // three single steps: with a single step of 20, 300 becomes 240. At 100 % the event
            // goes on to the page instead.
            bar->setValue(bar->value() - steps * 3 * bar->singleStep());
            return true;
        }
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && page_ &&
        page_->mode() == TPanelPage::TestRunMode) {
        // Keys typed in a dialog belong to another window and are left alone. isOnPage is asked as
        // well, because a page in the zoom view has been detached from this window.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Taken here, so that it reaches the Buttons once however far it would propagate.
        if (widget && (widget->window() == this || isOnPage(widget)) &&
            page_->passFunctionKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TDesignerWindow::closeEvent(QCloseEvent* event)
{
    // A refusal must ignore the event, or the window would close with the changes unsaved.
    if (!canClose()) {
        event->ignore();
        return;
    }
    // Only once closing is certain. The page goes right here because a closed window is merely
    // hidden and may live on for a while, and a test run should not live on with it.
    keepHabits();
    destroyPage();
    event->accept();
}

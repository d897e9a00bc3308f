#include "studio/designer/TDesignerWindow.h"

#include "studio/objects/TInsertRegistry.h"

#include "platform/WinTypes.h"
#include "studio/designer/TAboutDlg.h"
#include "studio/designer/TDesktopTextEditor.h"
#include "studio/designer/TInformationDlg.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TPageEditor.h"
#include "studio/designer/TToolbar.h"
#include "studio/designer/TWebAddresses.h"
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
#include <QShortcut>

#include <algorithm>
#include <functional>
#include <vector>

using namespace TDesignerCommand;

namespace {

const QString programName = QStringLiteral("HMI Korvo Studio");
const QString unnamed = QStringLiteral("unnamed");                // string 1001
const QString panelsFilter = QStringLiteral("Panels (*.vtn)");    // strings 1022 and 1023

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
    client_ = new QWidget(this);
    client_->setMinimumHeight(toolbarHeight + 2);
    client_->installEventFilter(this);
    // Every key of the program's message loop comes here first, for the function keys of Buttons.
    qApp->installEventFilter(this);
    setCentralWidget(client_);
    toolbar_ = new TToolbar(client_);
    buildMenu();
    buildToolbar();
    buildShortcuts();
    installEditingCommands();
    setCommandHandler(testRun, [this] {
        if (page_)
            TTestRun::toggle(*page_, device_, this);
    });
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        setCommandHandler(channelCommands[channel], [this, channel] {
            if (page_->isProtected())
                return;
            TCommParamsDlg dlg(page_->commParams(channel), channel, this);
            if (dlg.exec() == QDialog::Accepted)
                page_->setModified();
        });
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
}

TDesignerWindow::~TDesignerWindow()
{
    destroyPage();
}

QAction* TDesignerWindow::action(int command) const
{
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

TValueTextCache* TDesignerWindow::valueTextsOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* designer = qobject_cast<const TDesignerWindow*>(w))
            return &const_cast<TDesignerWindow*>(designer)->valueTexts_;
    return nullptr;
}

// --- menu, toolbar, keys

QAction* TDesignerWindow::addCommand(QMenu* menu, const QString& text, int command)
{
    QAction* a = menu->addAction(text);
    a->setData(command);
    connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    if (command != insertNothing)
        actions_[command] = a;
    return a;
}

void TDesignerWindow::buildMenu()
{
    // "designerMenu": command 0 is a separator, channelMenu the "Communication parameters" menu.
    constexpr int separator = 0;
    constexpr int channelMenu = -1;
    struct Item {
        const char* text;
        int command;
    };
    struct Menu {
        const char* title;
        std::vector<Item> items;
    };
    const Menu menus[] = {
        {"&File",
         {{"&New", fileNew}, {"&Open...", fileOpen}, {"&Save", fileSave}, {"Save &as...", fileSaveAs},
          {nullptr, separator}, {"Protect panel", protectPanel}, {"Remove protection", removeProtection},
          {nullptr, separator}, {"&Information", information}, {nullptr, separator},
          {"&Exit\tAlt+F4", fileExit}}},
        {"&Edit",
         {{"&Undo\tCtrl+Z", editUndo}, {nullptr, separator}, {"&Cut\tCtrl+X", editCut},
          {"C&opy\tCtrl+C", editCopy}, {"&Paste\tCtrl+V", editPaste},
          {"&Duplicate\tCtrl+D", editDuplicate}, {"&Delete\tDel", editDelete}, {nullptr, separator},
          {"&Select all", selectAll}, {"&Invert selection", invertSelection}, {nullptr, separator},
          {"Bring to &front", bringToFront}, {"Send to &back", sendToBack}, {nullptr, separator},
          {"&Lock", lock}, {"U&nlock", unlock}}},
        {"&View", {{"Variable &designations", variableDesignations}, {"Back&ground image", backgroundImage}}},
        {"&Insert",
         {{"LED", insertLed}, {"Text", insertText}, {"Time", insertTime}, {"Date", insertDate},
          {"Numeric variable", insertNumericVariable}, {"Image", insertImage},
          {"Input field", insertInputField}, {"Button", insertButton}, {"Slider", insertSlider},
          {"Bar Indicator", insertBarIndicator}, {"Line chart", insertLineChart},
          {"Check box", insertCheckBox}, {"Radio button", insertRadioButton}, {nullptr, separator},
          {"&ST Program", insertNothing}, {"&Function Block", insertNothing}}},
        {"&Arrange",
         {{"Left", alignLeft}, {"Right", alignRight}, {"Top", alignTop}, {"Bottom", alignBottom},
          {"Center horizontal", centerHorizontal}, {"Center vertical", centerVertical}}},
        // "Fo&rmat": the O belongs to Options.
        {"Fo&rmat",
         {{"&Properties...", formatProperties}, {nullptr, separator}, {"&Font...", formatFont},
          {"&Typeface name...", formatTypeface}, {"Text &color...", formatTextColour},
          {"Te&xt background...", formatTextBackground}, {"LED type", formatLedType},
          {nullptr, separator}, {"&Background...", formatBackground}, {"&Panel size...", formatPanelSize},
          {"P&osition", formatPosition}, {"&Address format...", formatAddressFormat},
          {"Communication parameters", channelMenu}, {"Pa&nel properties", panelProperties}}},
        {"&Options",
         {{"&Grid...", optionsGrid}, {"&Device settings...", deviceSettingsDialog}, {"&Test run", testRun}}},
        {"&Tools", {{"Notepad", notepad}}},
        {"&Help",
         {{"Manual", helpManual}, {"Show FAQ", helpFaq}, {"Download", helpDownload},
          {"Mail to support", helpMail}, {nullptr, separator}, {"&About", helpAbout}}},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("designerMenu"));
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.title));
        for (const Item& item : m.items) {
            if (item.command == separator) {
                menu->addSeparator();
            } else if (item.command == channelMenu) {
                QMenu* channels = menu->addMenu(QString::fromLatin1(item.text));
                for (int i = 0; i < 8; ++i)
                    addCommand(channels, QStringLiteral("Channel %1...").arg(i), channelCommands[i]);
            } else {
                addCommand(menu, QString::fromLatin1(item.text), item.command);
            }
        }
    }
    for (int command : {variableDesignations, backgroundImage, testRun})
        actions_[command]->setCheckable(true);
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &TDesignerWindow::updateMenuState);
}

void TDesignerWindow::buildToolbar()
{
    const int gap = 8;
    toolbar_->setItems({
        {fileNew, 0, QStringLiteral("New panel")},
        {fileOpen, 0, QStringLiteral("Open panel")},
        {fileSave, 0, QStringLiteral("Save panel")},
        {0, gap, {}},
        {editCut, 0, QStringLiteral("Cut")},
        {editCopy, 0, QStringLiteral("Copy")},
        {editPaste, 0, QStringLiteral("Paste")},
        {0, gap, {}},
        {alignLeft, 0, QStringLiteral("Align left")},
        {alignRight, 0, QStringLiteral("Align right")},
        {alignTop, 0, QStringLiteral("Align top")},
        {alignBottom, 0, QStringLiteral("Align bottom")},
        {centerHorizontal, 0, QStringLiteral("Center horizontal")},
        {centerVertical, 0, QStringLiteral("Center vertikal")},
        {0, gap, {}},
        {formatProperties, 0, QStringLiteral("Properties")},
        {0, gap, {}},
        {insertLed, 0, QStringLiteral("Insert LED")},
        {0, gap, {}},
        {testRun, 0, QStringLiteral("Test run")},
        {0, gap, {}},
        {toolbarHelp, 0, QStringLiteral("Help")},
    });
    toolbar_->setEnabledQuery([this](int command) { return isCommandEnabled(command); });
    toolbar_->setCheckedQuery([this](int command) {
        return command == testRun && page_ && page_->mode() == TPanelPage::TestRunMode;
    });
    connect(toolbar_, &TToolbar::command, this, &TDesignerWindow::runCommand);
}

void TDesignerWindow::buildShortcuts()
{
    // "mainAcc"
    const std::pair<QKeySequence, int> accelerators[] = {
        {QKeySequence(Qt::Key_Delete), editDelete},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), editUndo},
        {QKeySequence(Qt::CTRL | Qt::Key_X), editCut},
        {QKeySequence(Qt::CTRL | Qt::Key_C), editCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_V), editPaste},
        {QKeySequence(Qt::CTRL | Qt::Key_D), editDuplicate},
        {QKeySequence(Qt::CTRL | Qt::Key_N), fileNew},
        {QKeySequence(Qt::CTRL | Qt::Key_O), fileOpen},
        {QKeySequence(Qt::CTRL | Qt::Key_S), fileSave},
        {QKeySequence(Qt::CTRL | Qt::Key_A), selectAll},
    };
    for (const auto& [keys, command] : accelerators) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, c = command] { runCommand(c); });
    }
    const std::pair<Qt::Key, QPoint> arrows[] = {
        {Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Down, {0, 1}}};
    for (const auto& [key, direction] : arrows) {
        const QPoint d = direction;
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                [this, d] { moveByArrow(d.x(), d.y()); });
        connect(new QShortcut(QKeySequence(Qt::SHIFT | key), this), &QShortcut::activated, this,
                [this, d] { moveByArrow(d.x() * grid_.stepX, d.y() * grid_.stepY); });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (escapeHandler_)
            escapeHandler_();
    });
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
    for (const bool horizontal : {true, false})
        setCommandHandler(horizontal ? centerHorizontal : centerVertical, [this, horizontal] {
            if (editor_)
                editor_->centre(horizontal);
        });
    for (const int command : {insertLed, insertText, insertTime, insertDate, insertNumericVariable,
                              insertImage, insertInputField, insertButton, insertSlider,
                              insertBarIndicator, insertLineChart, insertCheckBox,
                              insertRadioButton, insertFrame})
        setCommandHandler(command, [this, command] {
            if (editor_)
                editor_->beginInsert(command);
        });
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

void TDesignerWindow::moveByArrow(int dx, int dy)
{
    if (page_ && arrowHandler_)
        arrowHandler_(dx, dy);
}

void TDesignerWindow::setCommandHandler(int command, std::function<void()> handler)
{
    handlers_[command] = std::move(handler);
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

// --- menu state

bool TDesignerWindow::isCommandEnabled(int command) const
{
    const bool hasPage = page_ != nullptr;
    const bool isProtected = hasPage && page_->isProtected();
    const auto selected = hasPage ? page_->selectedObjects() : std::vector<TPanelObject*>{};
    const bool editable = hasPage && !selected.empty() && !isProtected;
    switch (command) {
    case fileSave:
        return hasPage;
    case fileSaveAs:
        return hasPage && !isProtected;
    case editUndo:
        return hasPage && page_->undoAvailable();
    case editCut:
    case editCopy:
    case editDelete:
    case bringToFront:
    case sendToBack:
    case editDuplicate:
    case formatProperties:
    case alignLeft:
    case alignRight:
    case alignTop:
    case alignBottom:
    case centerHorizontal:
    case centerVertical:
        return editable;
    case editPaste:
        return clipboardHasObjects_ && clipboardHasObjects_();
    case lock:
        return std::any_of(selected.begin(), selected.end(),
                           [](const TPanelObject* o) { return !o->isLocked(); });
    case unlock:
        return hasPage && page_->hasLockedObjects();
    case selectAll:
    case invertSelection:
        return hasPage && !isProtected && !page_->objects().empty();
    case protectPanel:
        return hasPage && !isProtected;
    case removeProtection:
        return isProtected;
    case formatPosition:
        return !selected.empty();
    case formatTextBackground:
        return !isProtected && std::any_of(selected.begin(), selected.end(), isTextKind);
    case insertLed:
    case insertText:
    case insertTime:
    case insertDate:
    case insertNumericVariable:
    case insertImage:
    case insertInputField:
    case insertButton:
    case insertSlider:
    case insertBarIndicator:
    case insertLineChart:
    case insertCheckBox:
    case insertRadioButton:
        // A kind that is not built yet has no insert entry: nothing to start.
        return !isProtected && TInsertRegistry::instance().find(command);
    case formatFont:
    case formatTextColour:
    case formatLedType:
    case formatBackground:
    case formatPanelSize:
    case formatAddressFormat:
    case panelProperties:
        return !isProtected;
    default:
        if (std::find(std::begin(channelCommands), std::end(channelCommands), command) !=
            std::end(channelCommands))
            return !isProtected;
        return true;
    }
}

void TDesignerWindow::updateMenuState()
{
    for (const auto& [command, a] : actions_)
        a->setEnabled(isCommandEnabled(command));
    const bool designer = page_ && page_->mode() == TPanelPage::DesignerMode;
    action(variableDesignations)
        ->setChecked(page_ && page_->showVariableDesignations() && designer && !page_->isProtected());
    action(backgroundImage)->setChecked(page_ && page_->showBackgroundImage());
    action(testRun)->setChecked(page_ && page_->mode() == TPanelPage::TestRunMode);
}

// --- commands

void TDesignerWindow::stopTestRun()
{
    if (!page_ || page_->mode() != TPanelPage::TestRunMode)
        return;
    // The test run's own command toggles it off; without one there are no servers to stop.
    auto it = handlers_.find(testRun);
    if (it != handlers_.end() && it->second)
        it->second();
    else
        page_->setMode(TPanelPage::DesignerMode);
}

void TDesignerWindow::showMessage(const QString& text, const QString& caption)
{
    TInteraction::current().messageBox(this, text, caption, MB_OK);
}

void TDesignerWindow::runCommand(int command)
{
    if (command != testRun && command != helpAbout)
        stopTestRun();
    switch (command) {
    case fileNew:
        if (canClose())
            newPage();
        return;
    case fileOpen:
        open();
        return;
    case fileSave:
        save();
        return;
    case fileSaveAs:
        saveAs();
        return;
    case fileExit:
        close();
        return;
    case protectPanel:
        if (page_ && !page_->isProtected())
            page_->runProtectDialog();
        return;
    case removeProtection:
        if (page_ && page_->isProtected())
            page_->runRemoveProtectionDialog();
        return;
    case information:
        if (page_) {
            TInformationDlg dlg(*page_, this);
            dlg.exec();
        }
        return;
    case variableDesignations:
        if (page_)
            page_->setShowVariableDesignations(!page_->showVariableDesignations());
        return;
    case backgroundImage:
        if (page_)
            page_->setShowBackgroundImage(!page_->showBackgroundImage());
        return;
    case formatBackground:
        if (page_ && !page_->isProtected())
            page_->runBackgroundDialog();
        return;
    case formatPanelSize:
        if (page_ && !page_->isProtected())
            page_->runPanelSizeDialog();
        return;
    case formatAddressFormat:
        if (!page_ || !page_->isProtected()) {
            TAddressFormatDlg dialog(page_);
            dialog.exec();
        }
        return;
    case panelProperties:
        if (page_ && !page_->isProtected())
            page_->runPanelPropertiesDialog();
        return;
    case insertObjectNotImplemented:
        showMessage(QStringLiteral("Ej implementerat"), QStringLiteral("Infoga objekt..."));
        return;
    case notepad:
        TDesktopTextEditor::start(this);
        return;
    case deviceSettingsDialog:
        TDeviceSettingsDlg::edit(device_, this);
        return;
    case helpManual:
        TWebAddresses::openManual();
        return;
    case helpFaq:
        TWebAddresses::openFaq();
        return;
    case helpDownload:
        TWebAddresses::openDownload();
        return;
    case helpMail:
        TWebAddresses::mailSupport();
        return;
    case helpAbout: {
        TAboutDlg dlg(this);
        dlg.exec();
        return;
    }
    default:
        break;
    }
    auto it = handlers_.find(command);
    if (it != handlers_.end() && it->second && (page_ || command == testRun)) {
        it->second();
        return;
    }
    if (command == formatProperties && page_ && !page_->isProtected())
        openProperties();
}

void TDesignerWindow::openProperties()
{
    const auto selected = page_->selectedObjects();
    if (selected.empty()) {
        page_->runPanelPropertiesDialog();
        return;
    }
    for (TPanelObject* object : selected)
        if (object->sendMessage(TWindowMessage::OpenProperties) == 1)
            page_->setModified();
}

// --- file commands

bool TDesignerWindow::canClose()
{
    stopTestRun();
    if (!page_ || !page_->isModified())
        return true;
    const QString name = page_->fileName().empty() ? unnamed : QString::fromLocal8Bit(page_->fileName().c_str());
    const QString text = QStringLiteral("% is modified").replace(QLatin1Char('%'), name) +
                         QStringLiteral("\nDo you want to save changes ?");
    switch (TInteraction::current().messageBox(this, text, programName,
                                               MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        save();
        return !page_ || !page_->isModified();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TDesignerWindow::destroyPage()
{
    // A page never goes away with its servers still running.
    if (page_)
        TTestRun::stop(*page_);
    editor_ = nullptr;
    delete page_;
    page_ = nullptr;
    file_.close();
}

void TDesignerWindow::attachPage(TPanelPage* page)
{
    page_ = page;
    page_->setParent(client_);
    connect(page_, &TPanelPage::modeChanged, this, [this] { updateMenuState(); });
    page_->setGridPainter([this](QPainter& painter, const QRect& area) {
        if (grid_.show)
            grid_.drawGrid(painter, area.topLeft(), area.width(), area.height());
    });
    editor_ = new TPageEditor(page_, grid_, settingsPath_);
    connect(editor_, &TPageEditor::command, this, &TDesignerWindow::runCommand);
    layoutClient();
    page_->show();
}

void TDesignerWindow::newPage()
{
    destroyPage();
    attachPage(new TPanelPage(client_));
    updateCaption();
}

void TDesignerWindow::open()
{
    TInteraction::FileDialog dialog{QStringLiteral("Open"), panelsFilter, QString(), QStringLiteral("vtn")};
    const QString name = TInteraction::current().openFileName(this, dialog);
    if (name.isEmpty() || !canClose())
        return;
    openFile(name);
}

bool TDesignerWindow::openFile(const QString& fileName)
{
    destroyPage();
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
    if (page_->fileName().empty())
        return saveAs();
    return file_.save(*page_, page_->fileName(), [this] { return confirmSave(); });
}

bool TDesignerWindow::confirmSave()
{
    const auto& objects = page_->objects();
    bool overlap = false, sameId = false;
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (std::size_t j = i + 1; j < objects.size(); ++j) {
            overlap = overlap || objects[i]->pageRect().intersects(objects[j]->pageRect());
            sameId = sameId || (objects[i]->numericId() >= 0 &&
                                objects[i]->numericId() == objects[j]->numericId());
        }
    TInteraction& ui = TInteraction::current();
    const unsigned style = MB_YESNO | MB_ICONWARNING;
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
    TInteraction::FileDialog dialog{QStringLiteral("Save as"), panelsFilter,
                                    QString::fromLocal8Bit(page_->fileName().c_str()), QStringLiteral("vtn")};
    const QString name = TInteraction::current().saveFileName(this, dialog);
    if (name.isEmpty())
        return false;
    if (!file_.save(*page_, name.toLocal8Bit().toStdString(), [this] { return confirmSave(); }))
        return false;
    updateCaption();
    return true;
}

void TDesignerWindow::updateCaption()
{
    QString base = unnamed;
    if (page_ && !page_->fileName().empty())
        base = QFileInfo(QString::fromLocal8Bit(page_->fileName().c_str())).completeBaseName();
    setWindowTitle(programName + QStringLiteral(" - ") + base);
}

// --- window

void TDesignerWindow::layoutClient()
{
    toolbar_->setGeometry(0, 0, client_->width(), toolbarHeight);
    if (page_)
        page_->setGeometry(0, toolbarHeight, client_->width(),
                           std::max(0, client_->height() - toolbarHeight));
}

bool TDesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutClient();
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && page_ &&
        page_->mode() == TPanelPage::TestRunMode) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Taken here, so that it reaches the Buttons once however far it would propagate.
        if (widget && widget->window() == this && page_->passFunctionKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TDesignerWindow::closeEvent(QCloseEvent* event)
{
    if (!canClose()) {
        event->ignore();
        return;
    }
    destroyPage();
    event->accept();
}

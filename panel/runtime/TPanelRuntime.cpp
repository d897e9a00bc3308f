/*
 * Runs one page at a time in one window and carries out what its Buttons ask for. A request
 * arrives through the device handler, waits for the event loop, passes the password check and ends
 * in a page change, the menu, a message or exit. Page changes go through switchTo(), which the
 * start, the Buttons, the menu and the inactivity watch share. tearDown() sets ended_, after which
 * later requests do nothing. The page must be deleted before the servers it writes through are
 * shut down.
 */
#include "panel/runtime/TPanelRuntime.h"

#include "panel/runtime/TInactivityWatch.h"
#include "panel/runtime/TOperatorMenuDlg.h"
#include "panel/runtime/TPanelOptions.h"
#include "panel/runtime/TPanelWindow.h"
#include "panel/runtime/TPasswordDlg.h"
#include "panel/runtime/TSecretCompare.h"
#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/testrun/TTestRun.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

using namespace TButtonActions;

namespace {

QString local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

}  // namespace

TPanelRuntime::TPanelRuntime(const TDeviceSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), inactivity_(std::make_unique<TInactivityWatch>())
{
    connect(inactivity_.get(), &TInactivityWatch::inactive, this, [this] {
        // A dialog still open (a value being entered, a password asked) belongs to the page: the
        // page must outlive it, so the return waits for another inactivity time.
        if (QApplication::activeModalWidget() && page_) {
            const auto& properties = page_->properties();
            inactivity_->watch(properties.returnToStart ? properties.inactivityTime : 0);
            return;
        }
        returnToStart();
    });
    // Keeps the handler that was set before, which the destructor puts back. The request is copied
    // into the delayed call, because the Button that sent it may be gone by then.
    previousHandler_ = setDeviceHandler([this](QWidget*, const DeviceRequest& request) {
        // The Button's press is still running: the action (which may remove the Button's page)
        // runs once it has ended.
        QTimer::singleShot(0, this, [this, request] { perform(request); });
    });
}

TPanelRuntime::~TPanelRuntime()
{
    // Does nothing if exit() has already torn everything down.
    tearDown();
    setDeviceHandler(std::move(previousHandler_));
}

TPanelPage* TPanelRuntime::page() const
{
    return page_;
}

bool TPanelRuntime::start(const std::string& startPageFile, bool fullScreen)
{
    const QFileInfo info(local(startPageFile));
    startFile_ = info.absoluteFilePath().toStdString();
    startFolder_ = info.absolutePath().toStdString();
    fullScreen_ = fullScreen;
    window_ = std::make_unique<TPanelWindow>();
    connect(window_.get(), &TPanelWindow::closeRequested, this, &TPanelRuntime::exit);
    // A failure leaves the window unshown; the caller must treat the run as not started.
    if (!switchTo(startFile_))
        return false;
    if (fullScreen_) {
        // A kiosk session may have no window manager to make the window fill the screen.
        window_->setGeometry(window_->screen()->geometry());
        window_->showFullScreen();
    }
    else
        window_->show();
    return true;
}

// "Pump" becomes Pump.vtn in the start folder; "../Pump" contains a slash and gives an empty
// string, which changePage() reports as a bad name.
std::string TPanelRuntime::pageFileOf(const std::string& name) const
{
    // A plain file name: a Button's page name must not lead out of the start page's folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return startFolder_ + "/" + name + ".vtn";
}

bool TPanelRuntime::changePage(const std::string& name)
{
    const std::string file = pageFileOf(name);
    if (file.empty()) {
        showMessage(QStringLiteral("\"%1\" is not the name of a page in the start page's folder.").arg(local(name)),
                    MB_ICONSTOP);
        return false;
    }
    return switchTo(file);
}

// On the start page itself this does nothing, so the page is not reloaded and its PLC connections
// are left alone.
bool TPanelRuntime::returnToStart()
{
    if (!page_ || page_->fileName() == startFile_)
        return false;
    return switchTo(startFile_);
}

TPanelPage* TPanelRuntime::load(const std::string& file)
{
    const QString name = local(file);
    if (!QFileInfo(name).isFile()) {
        showMessage(QStringLiteral("The page \"%1\" does not exist.").arg(name), MB_ICONSTOP);
        return nullptr;
    }
    TPanelStream stream;
    // The text shown if the file cannot be opened or the reader leaves no reason of its own.
    QString refusal = QStringLiteral("File is corrupt");
    TPanelPage* page = stream.openForReading(file) ? TPanelFile::readPage(stream, window_.get(), refusal) : nullptr;
    if (!page) {
        showMessage(QStringLiteral("The page \"%1\" cannot be shown:\n%2").arg(name, refusal), MB_ICONSTOP);
        return nullptr;
    }
    // returnToStart() compares this name with startFile_ to tell whether the start page is already
    // shown.
    page->setFileName(file);
    page->setModified(false);
    page->setValueTexts(&valueTexts_);
    // Set up in page mode 0, before it is shown: hidden objects stay hidden.
    page->setMode(TPanelPage::PanelMode);
    return page;
}

// The new page is loaded and prepared before the old one is touched, so a missing or unreadable
// file leaves the current page running. Past that point the change is final: a false result then
// means that the new page is in place but its run did not start.
bool TPanelRuntime::switchTo(const std::string& file)
{
    TPanelPage* next = load(file);
    if (!next)
        return false;
    if (!TTestRun::prepareDevicePage(*next)) {
        delete next;
        return false;
    }
    TTestRun::ChannelSet kept;
    if (page_) {
        // Compares both pages, so it must come before the old one is deleted. Channels in this set
        // keep their servers through the change; the rest are shut down below.
        kept = TTestRun::keptChannels(*page_, *next);
        // Gone while every server still runs, so a momentary Button's last write goes out.
        delete page_;
    }
    TTestRun::shutDownServers(~kept);
    page_ = next;
    window_->setPage(next);
    window_->setWindowTitle(QString::fromLatin1(caption) + QStringLiteral(" - ") +
                            QFileInfo(local(file)).completeBaseName());
    if (!fullScreen_)
        window_->resize(next->pageWidth(), next->pageHeight());
    next->show();
    next->setFocus();
    const bool started = TTestRun::startDevicePage(*next, settings_, kept);
    const auto& properties = next->properties();
    // Starts the idle time afresh for the new page; 0 switches off the watch that the previous
    // page may have set.
    inactivity_->watch(properties.returnToStart ? properties.inactivityTime : 0);
    emit pageChanged(next);
    return started;
}

void TPanelRuntime::perform(const DeviceRequest& request)
{
    // The call was delayed, so the program may have ended since the Button was pressed.
    if (ended_ || !page_)
        return;
    // An empty password means the Button is unprotected and no dialog appears.
    if (!request.password.empty() && !passwordAccepted(request.password))
        return;
    switch (request.action) {
    case ChangePanel:
        changePage(request.pageName);
        break;
    case Exit:
        exit();
        break;
    case ShowOptionsMenu:
        showOptionsMenu();
        break;
    case OpenTerminal:
        showMessage(QStringLiteral("The action \"%1\" is not available on this device.")
                        .arg(QString::fromLatin1(name(OpenTerminal))),
                    MB_ICONEXCLAMATION);
        break;
    default:
        break;
    }
}

// Cancelling the dialog refuses the action silently; only a wrong entry gets a message.
bool TPanelRuntime::passwordAccepted(const std::string& password)
{
    TPasswordDlg dialog(window_.get());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The page file keeps the password as 8-bit text.
    if (TSecretCompare::equal(dialog.password().toLatin1(), QByteArray::fromStdString(password)))
        return true;
    showMessage(QStringLiteral("Wrong password."), MB_ICONSTOP);
    return false;
}

void TPanelRuntime::showOptionsMenu()
{
    TOperatorMenuDlg menu(window_.get());
    // Close and Escape reach the default branch and change nothing.
    switch (menu.exec()) {
    case TOperatorMenuDlg::startPage:
        returnToStart();
        break;
    case TOperatorMenuDlg::about:
        showMessage(TPanelOptions::versionText().trimmed() + QStringLiteral("\nPage: ") +
                        QFileInfo(local(page_ ? page_->fileName() : startFile_)).fileName(),
                    MB_ICONINFORMATION);
        break;
    case TOperatorMenuDlg::exitProgram:
        exit();
        break;
    default:
        break;
    }
}

void TPanelRuntime::showMessage(const QString& text, unsigned icon)
{
    TInteraction::current().messageBox(window_.get(), text, QString::fromLatin1(caption), MB_OK | icon);
}

void TPanelRuntime::noteInput()
{
    inactivity_->noteInput();
}

// The window's close request, a Button and the menu all lead here. The check of ended_ keeps
// finished() from being sent twice, and it is sent only after page and servers are down.
void TPanelRuntime::exit()
{
    if (ended_)
        return;
    tearDown();
    emit finished();
}

void TPanelRuntime::tearDown()
{
    if (ended_)
        return;
    // Set before the rest, so that a call arriving while the page is being deleted returns at
    // once.
    ended_ = true;
    inactivity_->watch(0);
    // As in switchTo(), the page goes while its servers still run, so its last writes can be sent.
    delete page_;
    TTestRun::shutDownServers();
    // There is no window if start() was never called.
    if (window_)
        window_->hide();
}

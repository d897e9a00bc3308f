/*
 * Shows message boxes, file, colour and font choosers with Qt's widgets, and hands documents and
 * programs over to the desktop. The choosers block until the user has answered and report a cancel
 * as an empty name or false. Opening a document differs: the call returns once the opener has
 * started, and a later failure comes back through the event loop as a message box. Callers speak
 * in Win32 style bits, packed colours and TLogFont; the conversion to Qt types happens here.
 */
#include "studio/document/TQtInteraction.h"

#include "platform/WinTypes.h"
#include "studio/document/TColor.h"
#include "studio/document/TFontMapping.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A name that already has a suffix keeps it, whatever it is: with extension "abc", "panel" becomes
// "panel.abc" but "panel.v2" stays. An empty name stays empty, so a cancel is not turned into a
// file name.
QString withExtension(const QString& name, const QString& extension)
{
    if (name.isEmpty() || extension.isEmpty() || QFileInfo(name).suffix().size() > 0)
        return name;
    return name + QLatin1Char('.') + extension;
}

}  // namespace

// The icon is taken from bits 4 to 7 of the style and the button set from the low four bits: MB_OK
// | MB_ICONEXCLAMATION is 0x30, which gives the warning icon and a lone Ok button.
int TQtInteraction::messageBox(QWidget* parent, const QString& text, const QString& caption,
                               unsigned style)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(caption);
    switch (style & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (style & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Ok: return IDOK;
    // The Cancel button ends up here too, as it has no case of its own.
    default: return (style & 0x0F) == MB_OK ? IDOK : IDCANCEL;  // closed without a button
    }
}

void TQtInteraction::beep()
{
    QApplication::beep();
}

QString TQtInteraction::openFileName(QWidget* parent, const FileDialog& dialog)
{
    return QFileDialog::getOpenFileName(parent, dialog.caption, dialog.fileName, dialog.filter);
}

QString TQtInteraction::saveFileName(QWidget* parent, const FileDialog& dialog)
{
    QFileDialog files(parent, dialog.caption, dialog.fileName, dialog.filter);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    // The extension is added inside the dialog, so its overwrite question names the file that
    // is really written.
    files.setDefaultSuffix(dialog.extension);
    // The focus step below finds the name field by its object name, which exists only in Qt's own
    // dialog.
    files.setOption(QFileDialog::DontUseNativeDialog);
    // A typed path and Enter save there: the name field has the focus from the start.
    QTimer::singleShot(0, &files, [&files] {
        if (auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setFocus();
    });
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return {};
    return withExtension(files.selectedFiles().front(), dialog.extension);
}

// Qt keeps the custom colours for the whole application, so the caller's 16 are loaded before the
// dialog and read back after it. They are read back on a cancel too; only the colour itself then
// stays unchanged.
bool TQtInteraction::chooseColour(QWidget* parent, std::uint32_t& colour,
                                  std::array<std::uint32_t, 16>& customColours)
{
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, TColor::toQColor(customColours[i]));
    const QColor chosen = QColorDialog::getColor(TColor::toQColor(colour), parent);
    for (int i = 0; i < 16; ++i)
        customColours[i] = TColor::fromQColor(QColorDialog::customColor(i));
    if (!chosen.isValid())
        return false;
    colour = TColor::fromQColor(chosen);
    return true;
}

bool TQtInteraction::chooseFont(QWidget* parent, TLogFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, TFontMapping::toQFont(font), parent);
    if (ok)
        font = TFontMapping::fromQFont(chosen, font);
    return ok;
}

// True means that an opener was started, not that the document is on screen.
bool TQtInteraction::openDocument(const QString& urlOrPath)
{
    const QUrl url = QUrl::fromUserInput(urlOrPath);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // xdg-open ends at once when it finds nothing to show the document with, but may stay as long
    // as the browser it started runs: its end is awaited in the event loop, never here.
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({url.toString()});
    // Standard error stays piped, because the finished handler takes the reason from it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, urlOrPath](int code, QProcess::ExitStatus status) {
        // The process is still emitting its signal here, so deletion has to wait for the event
        // loop; the error output can still be read below.
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            return;
        // The opener lists every browser it tried; its last line says what failed.
        const QStringList lines =
            QString::fromLocal8Bit(process->readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString reason = lines.isEmpty() ? QString() : lines.back().trimmed();
        TInteraction::current().messageBox(nullptr, notOpenedText(urlOrPath, reason),
                                           QStringLiteral("HMI Korvo Studio"), MB_OK | MB_ICONEXCLAMATION);
    });
    process->start();
    if (process->waitForStarted())
        return true;
    // A process that failed to start emits no finished signal, so the handler would not free it.
    delete process;
    return QDesktopServices::openUrl(url);
}

QString TQtInteraction::notOpenedText(const QString& urlOrPath, const QString& reason)
{
    const QUrl url = QUrl::fromUserInput(urlOrPath);
    QString text = QStringLiteral("No web browser could be started to show\n%1\n").arg(urlOrPath);
    if (!reason.isEmpty())
        text += reason + QLatin1Char('\n');
    if (url.isLocalFile()) {
        text += QStringLiteral("\nOpen this file in a web browser by hand:\n%1").arg(url.toLocalFile());
        if (url.hasFragment())
            text += QStringLiteral("\n(section #%1)").arg(url.fragment());
    } else {
        text += QStringLiteral("\nOpen this address in a web browser by hand.");
    }
    return text;
}

// The program runs detached and outlives the studio; true says only that it started.
bool TQtInteraction::startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

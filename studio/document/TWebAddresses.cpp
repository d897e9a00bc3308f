/*
 * Decides where each Help command leads and hands the address to the current TInteraction. A
 * single shared instance holds the addresses: its constructor fills in just the manual, when a
 * local page is found, and load() then lays the settings file over that. The static functions read
 * the instance at each call, so a load() takes effect from the next command on. Their addresses go
 * through open(), which reports an empty address or a failed opener in a message box.
 */
#include "studio/document/TWebAddresses.h"

#include "platform/PrivateProfile.h"
#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TQtInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <array>

namespace {

const char* const section = "Web";
const QString programName = QStringLiteral("HMI Korvo Studio");

QString readText(const std::string& path, const char* key, const QString& defaultValue)
{
    std::array<char, 1024> buffer{};
    const QByteArray fallback = defaultValue.toUtf8();
    GetPrivateProfileString(section, key, fallback.constData(), buffer.data(),
                            static_cast<DWORD>(buffer.size()), path.c_str());
    const QString text = QString::fromUtf8(buffer.data()).trimmed();
    // A key that is present but blank counts as missing, so "Manual=" still gives the local
    // manual.
    return text.isEmpty() ? defaultValue : text;
}

// The anchor is added only to the manual; a configured address is used as it stands. Callers first
// make sure that one of the two is set, since a bare "#questions" would not look empty to open().
QString manualOr(const QString& configured, const char* anchor)
{
    return configured.isEmpty() ? TWebAddresses::instance().manual + QLatin1String(anchor) : configured;
}

}  // namespace

TWebAddresses::TWebAddresses()
{
    const QString local = localManual();
    if (!local.isEmpty())
        manual = QUrl::fromLocalFile(local).toString();
}

TWebAddresses& TWebAddresses::instance()
{
    // Built at the first call, which has to come after the application object exists: the
    // constructor asks it for the program's folder.
    static TWebAddresses addresses;
    return addresses;
}

QString TWebAddresses::localManual()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // In order of preference, the installed manual before the build tree's. The empty last element
    // keeps the array valid when neither macro is defined, and the loop skips it.
    const QString candidates[] = {
#ifdef HMIKORVO_INSTALLED_MANUAL
        QDir(programFolder).filePath(QStringLiteral(HMIKORVO_INSTALLED_MANUAL)),
#endif
#ifdef HMIKORVO_BUILD_MANUAL
        QStringLiteral(HMIKORVO_BUILD_MANUAL),
#endif
        QString()};
    for (const QString& candidate : candidates)
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

void TWebAddresses::load(const std::string& settingsPath)
{
    // A fresh object works out the local manual again, so loading a file without "Manual" returns
    // to it instead of keeping the address of an earlier load.
    const TWebAddresses defaults;
    manual = readText(settingsPath, "Manual", defaults.manual);
    faq = readText(settingsPath, "FAQ", {});
    download = readText(settingsPath, "Download", {});
    support = readText(settingsPath, "Support", {});
}

void TWebAddresses::open(const QString& address, const QString& what)
{
    TInteraction& ui = TInteraction::current();
    if (address.isEmpty()) {
        ui.messageBox(nullptr,
                      QStringLiteral("The %1 is not installed and no web address is set for it.\n"
                                     "Name one in the section [Web] of the settings file.")
                          .arg(what),
                      programName, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!ui.openDocument(address))
        ui.messageBox(nullptr, TQtInteraction::notOpenedText(address), programName, MB_OK | MB_ICONEXCLAMATION);
}

void TWebAddresses::openManual(const QString& anchor)
{
    const QString& manual = instance().manual;
    // An empty manual stays empty, without the anchor, so that open() reports it as not installed.
    open(manual.isEmpty() ? manual : manual + anchor, QStringLiteral("manual"));
}

void TWebAddresses::openFaq()
{
    const TWebAddresses& a = instance();
    open(a.manual.isEmpty() && a.faq.isEmpty() ? QString() : manualOr(a.faq, "#questions"),
         QStringLiteral("list of questions"));
}

void TWebAddresses::openDownload()
{
    const TWebAddresses& a = instance();
    open(a.manual.isEmpty() && a.download.isEmpty() ? QString() : manualOr(a.download, "#install"),
         QStringLiteral("download page"));
}

void TWebAddresses::mailSupport()
{
    const QString& support = instance().support;
    // Checked here because the "mailto:" prefix would make the address non-empty and open() would
    // miss the gap.
    if (support.isEmpty()) {
        TInteraction::current().messageBox(
            nullptr,
            QStringLiteral("No support address is set.\nName one as \"Support\" in the section [Web] of the "
                           "settings file."),
            programName, MB_OK | MB_ICONINFORMATION);
        return;
    }
    open(QStringLiteral("mailto:") + support + QStringLiteral("?subject=HMI%20Korvo"),
         QStringLiteral("support mail"));
}

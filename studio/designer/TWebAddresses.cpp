/*
 * Holds the addresses behind the Help commands and opens them through the current TInteraction.
 * load replaces the built-in defaults with what the settings file says; the static functions read
 * the shared instance at the moment of the call, so load has to run before them for the file's
 * values to count.
 */
#include "studio/designer/TWebAddresses.h"

#include "platform/PrivateProfile.h"
#include "studio/document/TInteraction.h"

#include <array>

namespace {

const char* const section = "Web";

QString readText(const std::string& path, const char* key, const QString& defaultValue)
{
    std::array<char, 1024> buffer{};
    const QByteArray fallback = defaultValue.toLatin1();
    GetPrivateProfileString(section, key, fallback.constData(), buffer.data(),
                            static_cast<DWORD>(buffer.size()), path.c_str());
    const QString text = QString::fromLatin1(buffer.data()).trimmed();
    // A key that is present but blank counts as missing.
    return text.isEmpty() ? defaultValue : text;
}

}  // namespace

TWebAddresses::TWebAddresses()
    : manual(QStringLiteral("https://quentra.example/vireton/") + QLatin1String(manualPage)),
      faq(QStringLiteral("https://quentra.example/vireton/faq.html")),
      download(QStringLiteral("https://quentra.example/vireton/download.html")),
      support(QStringLiteral("support@quentra.example"))
{
}

TWebAddresses& TWebAddresses::instance()
{
    static TWebAddresses addresses;
    return addresses;
}

void TWebAddresses::load(const std::string& settingsPath)
{
    // Fresh defaults, not the present values: on a second load a key that has gone from the file
    // returns to its default.
    const TWebAddresses defaults;
    manual = readText(settingsPath, "Manual", defaults.manual);
    faq = readText(settingsPath, "FAQ", defaults.faq);
    download = readText(settingsPath, "Download", defaults.download);
    support = readText(settingsPath, "Support", defaults.support);
}

void TWebAddresses::openManual(const QString& anchor)
{
    TInteraction::current().openDocument(instance().manual + anchor);
}

void TWebAddresses::openFaq()
{
    TInteraction::current().openDocument(instance().faq);
}

void TWebAddresses::openDownload()
{
    TInteraction::current().openDocument(instance().download);
}

void TWebAddresses::mailSupport()
{
    // The subject is part of a URL, so its space is written as %20.
    TInteraction::current().openDocument(QStringLiteral("mailto:") + instance().support +
                                         QStringLiteral("?subject=HMI%20Korvo"));
}

#pragma once
// The addresses of the maker's web pages that Help opens. Read from the "Web" section of the
// settings file (keys "Manual", "FAQ", "Download", "Support"); the file is never written here.
#include <QString>

#include <string>

class TWebAddresses {
public:
    static constexpr const char* manualPage = "hmi_korvo_manual.html";

    // The program-wide addresses; defaults until load() runs.
    static TWebAddresses& instance();
    void load(const std::string& settingsPath);

    QString manual;
    QString faq;
    QString download;
    QString support;  // mailbox

    // Opens the manual at an anchor such as "#objects-text" (empty: the page's top).
    static void openManual(const QString& anchor = {});
    static void openFaq();
    static void openDownload();
    static void mailSupport();

private:
    TWebAddresses();
};

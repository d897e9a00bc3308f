#pragma once
// Where Help sends the user. The "Web" section of the settings file may name the maker's pages
// (keys "Manual", "FAQ", "Download", "Support"); without them the manual installed beside the
// program is opened, and the FAQ and download questions go to its sections. The file is never
// written here.
#include <QString>

#include <string>

class TWebAddresses {
public:
    static constexpr const char* manualPage = "hmi_korvo_manual.html";

    // The program-wide addresses; defaults until load() runs.
    static TWebAddresses& instance();
    void load(const std::string& settingsPath);

    QString manual;    // the manual page's address, a file URL by default; empty when none found
    QString faq;       // empty: the manual's FAQ section
    QString download;  // empty: the manual's installation section
    QString support;   // mailbox; empty when not configured

    // The manual installed with the program, or the one of the build tree; empty when neither
    // exists.
    static QString localManual();

    // Opens the manual at an anchor such as "#objects-text" (empty: the page's top).
    static void openManual(const QString& anchor = {});
    static void openFaq();
    static void openDownload();
    static void mailSupport();

private:
    TWebAddresses();
    // Says so in a message box when nothing could show the address.
    static void open(const QString& address, const QString& what);
};

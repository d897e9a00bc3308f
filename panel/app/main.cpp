/*
 * Starts the panel program: it answers help and version requests before any display is opened,
 * then turns the command line into options and runs the page until the runtime reports its end.
 * The token given for web control is read first and then overwritten in the process's own argument
 * strings. The exit status is 2 for a refused command line, 1 when the page or the web view cannot
 * start, and otherwise what the event loop returns. The web view is optional and is built only
 * once the runtime has started.
 */
#include "panel/runtime/TPanelOptions.h"
#include "panel/runtime/TPanelRuntime.h"
#include "panel/web/TWebViewServer.h"
#include "platform/ComponentSystem.h"
#include "studio/document/TRuntimeFolder.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TSettingsFile.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The token must not stay readable in the process's command line for other users of the machine.
void scrubToken(const std::vector<char*>& arguments)
{
    // Overwrites in place and keeps each length, so the strings stay terminated. Both spellings
    // are covered: "--http-control=abc" becomes "--http-control=xxx", and for "--http-control abc"
    // the following argument is filled. With 14 characters in the option, index 14 tells the two
    // apart and the joined value begins at index 15.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        char* argument = arguments[i];
        static constexpr char option[] = "--http-control";
        if (std::strncmp(argument, option, sizeof option - 1) != 0)
            continue;
        if (argument[sizeof option - 1] == '=')
            std::memset(argument + sizeof option, 'x', std::strlen(argument + sizeof option));
        else if (argument[sizeof option - 1] == '\0' && i + 1 < arguments.size())
            std::memset(arguments[i + 1], 'x', std::strlen(arguments[i + 1]));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Copies the pointers, not the strings: QApplication takes its own options out of argv, and
    // the token must be overwritten where the process received it.
    const std::vector<char*> originalArguments(argv, argv + argc);
    // Help and version need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0) {
            print(stdout, TPanelOptions::helpText());
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            print(stdout, TPanelOptions::versionText());
            return 0;
        }
    }
    TRuntimeFolder::ensure();
    TStudioKinds::registerAll();

    CoInitialize(nullptr);
    // This block ends the lifetime of the web view, the runtime and the application, in that
    // order, before CoUninitialize() runs.
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("HMI Korvo Panel"));
        // Qt's own options (-platform, -display) are gone from the arguments by now.
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        const TPanelOptions options = TPanelOptions::parse(arguments);
        // Only after the arguments were read: done earlier, the control token would be parsed as a
        // row of x.
        scrubToken(originalArguments);
        if (options.action == TPanelOptions::Action::refuse) {
            print(stderr, QStringLiteral("HMIKorvoPanel: %1\nTry 'HMIKorvoPanel --help'.\n").arg(options.refusal));
            result = 2;
        } else {
            TInteraction::routePlatformMessageBoxes();
            TPanelRuntime runtime{TDeviceSettings(TSettingsFile::locate())};
            QObject::connect(&runtime, &TPanelRuntime::finished, &app, &QApplication::quit);
            std::unique_ptr<TWebViewServer> web;
            QString error;
            if (!runtime.start(options.startPage.toLocal8Bit().toStdString(), !options.window)) {
                result = 1;
            } else if (options.httpPort >= 0) {
                web = std::make_unique<TWebViewServer>(runtime, options.controlToken.toUtf8(), TWebViewServer::Limits());
                if (!web->listen(options.httpBind, quint16(options.httpPort), error)) {
                    print(stderr, QStringLiteral("HMIKorvoPanel: the web view cannot listen on %1 port %2: %3\n")
                                      .arg(options.httpBind.toString())
                                      .arg(options.httpPort)
                                      .arg(error));
                    result = 1;
                } else {
                    // The address, never the token.
                    const QString host = options.httpBind.protocol() == QAbstractSocket::IPv6Protocol
                                             ? QStringLiteral("[%1]").arg(options.httpBind.toString())
                                             : options.httpBind.toString();
                    // Prints the port really bound, since port 0 leaves the choice to the system.
                    // An IPv6 address has colons of its own, hence the brackets.
                    print(stdout, QStringLiteral("Web view: http://%1:%2/\n").arg(host).arg(web->port()));
                    // Standard output is buffered when it goes to a pipe or file; without this a
                    // reader might see the address only at the end.
                    std::fflush(stdout);
                }
            }
            if (result == 0)
                result = app.exec();
        }
    }
    CoUninitialize();
    return result;
}

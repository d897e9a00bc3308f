/*
 * Turns the argument list into a TPanelOptions in one pass, then checks what depends on several
 * options together. Any error ends the pass with a fresh object that holds only the refusal and
 * its text, so nothing half parsed gets out. Help and version also end it at once, before the
 * check for a start page.
 */
#include "panel/runtime/TPanelOptions.h"

namespace {

// "--name value" and "--name=value" alike; false when the value is missing.
bool takeValue(const QStringList& arguments, int& i, const QString& name, QString& value)
{
    const QString& argument = arguments[i];
    if (argument.startsWith(name + QLatin1Char('='))) {
        // Skips the equals sign: "--http=8080" gives "8080". "--http=" gives an empty value and
        // still answers true, so callers must judge the value themselves.
        value = argument.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= arguments.size())
        return false;
    // Moves the caller's index too, so the loop does not read the value again as an argument.
    // Whatever follows is taken, even another option: "--http --window" fails later because
    // "--window" is no port number.
    value = arguments[++i];
    return true;
}

TPanelOptions refuse(const QString& text)
{
    TPanelOptions options;
    options.action = TPanelOptions::Action::refuse;
    options.refusal = text;
    return options;
}

bool isOption(const QString& argument, const char* name)
{
    const QString option = QString::fromLatin1(name);
    // A bare prefix is not enough: "--http-bind" must not pass for "--http". This keeps the order
    // of the branches in parse() free.
    return argument == option || argument.startsWith(option + QLatin1Char('='));
}

}  // namespace

TPanelOptions TPanelOptions::parse(const QStringList& arguments)
{
    TPanelOptions options;
    bool bindGiven = false;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString value;
        // After "--" even a name that starts with two dashes is a page. An argument with a single
        // dash counts as a page in either case.
        if (optionsEnded || !argument.startsWith(QLatin1String("--"))) {
            if (!options.startPage.isEmpty())
                return refuse(QStringLiteral("only one start page can be given"));
            options.startPage = argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help")) {
            options.action = Action::help;
            return options;
        } else if (argument == QLatin1String("--version")) {
            options.action = Action::version;
            return options;
        } else if (argument == QLatin1String("--window")) {
            options.window = true;
        } else if (isOption(argument, "--http")) {
            if (!takeValue(arguments, i, QStringLiteral("--http"), value))
                return refuse(QStringLiteral("--http needs a port number"));
            bool ok = false;
            const uint port = value.toUInt(&ok);
            // Port 0 passes and asks for a free port; 65536 and "80a" are refused. The range check
            // also keeps the cast to int below from ever giving the negative value that means no
            // web view.
            if (!ok || port > 65535)
                return refuse(QStringLiteral("--http needs a port number from 0 to 65535, not \"%1\"").arg(value));
            options.httpPort = int(port);
        } else if (isOption(argument, "--http-bind")) {
            if (!takeValue(arguments, i, QStringLiteral("--http-bind"), value) || !options.httpBind.setAddress(value))
                return refuse(QStringLiteral("--http-bind needs an IPv4 or IPv6 address, not \"%1\"").arg(value));
            bindGiven = true;
        } else if (isOption(argument, "--http-control")) {
            // The token is never repeated in a message.
            if (!takeValue(arguments, i, QStringLiteral("--http-control"), value) || value.isEmpty())
                return refuse(QStringLiteral("--http-control needs a token"));
            options.controlToken = value;
        } else {
            return refuse(QStringLiteral("unknown option \"%1\"").arg(argument));
        }
    }
    // Checked after the loop, so the options may come in any order: "--http-control T --http 80"
    // is as good as the reverse.
    if (options.httpPort < 0 && (bindGiven || !options.controlToken.isEmpty()))
        return refuse(QStringLiteral("--http-bind and --http-control need --http PORT"));
    if (options.startPage.isEmpty())
        return refuse(QStringLiteral("no start page given"));
    return options;
}

QString TPanelOptions::helpText()
{
    return QStringLiteral(
        "Usage: HMIKorvoPanel [OPTION]... START.vtn\n"
        "Runs HMI Korvo pages on an operator's panel PC: the start page full screen, live against\n"
        "its PLCs, with the page changes, passwords and return to start that its Buttons and\n"
        "page properties ask for.\n"
        "\n"
        "  --window               show the page in a window instead of the full screen\n"
        "  --http PORT            also serve the live page to web browsers on PORT\n"
        "                         (0 picks a free port; the address is printed at start)\n"
        "  --http-bind ADDRESS    listen on ADDRESS instead of the loopback address 127.0.0.1\n"
        "  --http-control TOKEN   let a browser that presents TOKEN press Buttons, Check boxes\n"
        "                         and Radio buttons and enter values; without it the web view\n"
        "                         only shows the page\n"
        "  --help                 show this help and end\n"
        "  --version              show the version and end\n"
        "\n"
        "Change panel opens NAME.vtn from the folder of START.vtn.\n");
}

QString TPanelOptions::versionText()
{
    return QStringLiteral("HMIKorvoPanel (HMI Korvo) %1.%2.%3.%4\n")
        .arg(HMIKORVO_VERSION_MAJOR)
        .arg(HMIKORVO_VERSION_MINOR)
        .arg(HMIKORVO_VERSION_PATCH)
        .arg(HMIKORVO_VERSION_TWEAK);
}

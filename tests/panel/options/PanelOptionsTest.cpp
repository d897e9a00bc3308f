// What the command line of HMIKorvoPanel takes and what it refuses.
#include "panel/runtime/TPanelOptions.h"

#include <gtest/gtest.h>

namespace {

using Action = TPanelOptions::Action;

// Splits at spaces and drops empty parts, so \"\" becomes a command line without arguments and not
// one with an empty argument.
TPanelOptions parse(const QString& line)
{
    return TPanelOptions::parse(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

TEST(PanelOptions, TakesEveryOptionInBothForms)
{
    // Mixes the two forms on one line: --http=8080 joins its value, --http-bind ::1 takes it from
    // the next word.
    const TPanelOptions o = parse(QStringLiteral("--window --http=8080 --http-bind ::1 --http-control s3 start.vtn"));
    ASSERT_EQ(o.action, Action::run) << o.refusal.toStdString();
    EXPECT_TRUE(o.window);
    EXPECT_EQ(o.httpPort, 8080);
    EXPECT_EQ(o.httpBind, QHostAddress(QStringLiteral("::1")));
    EXPECT_EQ(o.controlToken, QStringLiteral("s3"));
    EXPECT_EQ(o.startPage, QStringLiteral("start.vtn"));

    // After a bare -- a word with leading dashes is a page name. The same line shows the defaults:
    // port -1 when --http is not given, and loopback as the address.
    const TPanelOptions plain = parse(QStringLiteral("-- --odd.vtn"));
    EXPECT_EQ(plain.action, Action::run);
    EXPECT_EQ(plain.httpPort, -1);
    EXPECT_EQ(plain.httpBind, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(plain.startPage, QStringLiteral("--odd.vtn"));
    // Port 0 is accepted and stays distinct from the -1 of a missing option.
    EXPECT_EQ(parse(QStringLiteral("--http 0 a.vtn")).httpPort, 0);
    // Help is chosen even when a start page comes before it.
    EXPECT_EQ(parse(QStringLiteral("a.vtn --help")).action, Action::help);
    EXPECT_EQ(parse(QStringLiteral("--version")).action, Action::version);
}

TEST(PanelOptions, RefusesWhatItCannotUseWithoutRepeatingTheToken)
{
    // The ports probe both ends of the range: -1 lies just below 0, 65536 just above 65535, and
    // the long row of nines is too large for a 64-bit integer.
    const char* refused[] = {
        "",                                    // no start page
        "a.vtn b.vtn",                         // two
        "--http a.vtn",                        // port missing: the page is taken as the port
        "--http -1 a.vtn",
        "--http 65536 a.vtn",
        "--http 99999999999999999999999999999999999999 a.vtn",
        "--http 80,5 a.vtn",
        "--http-bind 300.1.1.1 --http 80 a.vtn",
        "--http-bind 127.0.0.1 a.vtn",         // no web view to bind
        "--http-control secret-token a.vtn",   // no web view to control
        "--http 80 --http-control= a.vtn",     // an empty token
        "--fullscreen a.vtn",
    };
    for (const char* line : refused) {
        const TPanelOptions o = parse(QString::fromLatin1(line));
        EXPECT_EQ(o.action, Action::refuse) << line;
        EXPECT_FALSE(o.refusal.isEmpty()) << line;
        // Only the --http-control line carries this token; its refusal has to give the reason
        // without quoting it.
        EXPECT_FALSE(o.refusal.contains(QStringLiteral("secret-token"))) << line;
    }
    // PanelRuntimeTest looks for the same version in the About message, so a new version number
    // changes both tests.
    EXPECT_EQ(TPanelOptions::versionText(), QStringLiteral("HMIKorvoPanel (HMI Korvo) 1.0.0.1\n"));
}

}  // namespace

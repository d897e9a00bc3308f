#pragma once
// The command line of HMIKorvoPanel:
//     HMIKorvoPanel [--window] [--http PORT [--http-bind ADDRESS] [--http-control TOKEN]] START.vtn
#include <QHostAddress>
#include <QString>
#include <QStringList>

struct TPanelOptions {
    enum class Action { run, help, version, refuse };

    Action action = Action::run;
    QString refusal;       // Action::refuse: what is wrong, for standard error
    bool window = false;   // a window instead of the full screen
    int httpPort = -1;     // -1: no web view; 0: any free port
    QHostAddress httpBind = QHostAddress(QHostAddress::LocalHost);
    QString controlToken;  // empty: the web view only shows the page
    QString startPage;

    // arguments without the program name.
    static TPanelOptions parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
};

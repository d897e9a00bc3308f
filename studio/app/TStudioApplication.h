#pragma once
// The application object: named "HMI Korvo Studio", it creates the designer window and runs
// the message loop until the window is closed.
#include <QApplication>

#include <memory>

class TDesignerWindow;

class TStudioApplication : public QApplication {
    Q_OBJECT
public:
    TStudioApplication(int& argc, char** argv);
    ~TStudioApplication() override;

    int run();

private:
    std::unique_ptr<TDesignerWindow> window_;
};

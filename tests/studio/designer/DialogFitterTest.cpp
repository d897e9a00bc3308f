// Dialogs taller than the screen scroll, the tall object dialogs included.
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TDialogFitter.h"
#include "studio/designer/TPageEditor.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/numeric/TWatchDlg.h"

#include "ui_watchDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "../editing/ModalStep.h"

namespace {

// Runs the same checks on a dialog with a layout and on one with fixed geometry, as fit has to
// move the contents of both into a scroll area.
TEST(DialogFitter, ATallDialogScrollsAndKeepsItsFields)
{
    const int available = 300;
    for (const bool laidOut : {true, false}) {
        SCOPED_TRACE(laidOut ? "layout" : "fixed places");
        QDialog dialog;
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("okButton"));
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        if (laidOut) {
            auto* layout = new QVBoxLayout(&dialog);
            for (int i = 0; i < 30; ++i)
                layout->addWidget(new QLineEdit(&dialog));
            layout->addWidget(ok);
        } else {
            // Without a layout the button ends at 650 + 30 = 680, far below the 300 available, so
            // it can only be reached by scrolling.
            dialog.resize(200, 700);
            ok->setGeometry(10, 650, 80, 30);
        }
        ASSERT_TRUE(TDialogFitter::fit(dialog, available));
        EXPECT_EQ(dialog.height(), available);
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // The button now sits inside the scrolled widget, yet a recursive lookup by object name
        // from the dialog must still find the same instance.
        EXPECT_TRUE(scroll->widget()->isAncestorOf(ok));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("okButton")), ok);
        EXPECT_FALSE(TDialogFitter::fit(dialog, available)) << "wrapped once only";
        // Queued before exec because exec blocks. The click runs in the dialog's own event loop
        // and shows that the connection made before fit still closes it.
        QTimer::singleShot(0, ok, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    }
    // At 200 high this one is under the limit, so fit must leave it without a scroll area.
    QDialog small;
    small.resize(200, 200);
    EXPECT_FALSE(TDialogFitter::fit(small, available));
    EXPECT_FALSE(small.findChild<QScrollArea*>());
}

// The Numeric variable's dialog is taller than a 768-pixel screen; opened from the designer it
// fits the screen and its OK still works.
TEST(DialogFitter, TheNumericVariableDialogFitsTheScreen)
{
    TStudioKinds::registerAll();
    QTemporaryDir dir;
    TScriptedInteraction scripted;
    TDesignerWindow w({}, dir.filePath("Vireton.ini").toStdString());
    w.show();
    auto* numeric = new TNumericVariable(w.page(), 10, 10);
    const int screenHeight = w.screen()->availableGeometry().height();
    int shownHeight = 0;
    bool scrolls = false;
    // Set up before openProperties, since the dialog is handled while that call runs. The results
    // go into locals captured by reference and are checked afterwards.
    whenShown<TWatchDlg>([&](TWatchDlg& dialog) {
        shownHeight = dialog.height();
        scrolls = dialog.findChild<QScrollArea*>() != nullptr;
        dialog.ui().nameEdit->setText(QStringLiteral("level"));
        dialog.ui().addressEdit->setText(QStringLiteral("12"));
        dialog.ui().okButton->click();
        if (dialog.isVisible())  // refused: the test fails below, but does not hang
            dialog.reject();
    });
    w.editor()->openProperties({numeric});
    EXPECT_LE(shownHeight, screenHeight - TDialogFitter::frameAllowance);
    // The expectation comes from the natural height of a second dialog, so the test suits any
    // screen: both sides are false on a tall one and true on a low one.
    EXPECT_EQ(scrolls, TWatchDlg(*numeric).sizeHint().height() > screenHeight - TDialogFitter::frameAllowance);
    // The typed name reaches the object only if OK accepted the dialog.
    EXPECT_EQ(w.page()->objects().front()->name(), "level");
}

}  // namespace

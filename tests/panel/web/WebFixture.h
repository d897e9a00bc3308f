#pragma once
// A panel running one page against the in-process Modbus simulator, with its web view on a free
// loopback port. The page shows holding register 10 ("value"); a Button ("set") writes 77 to
// register 11, which a Numeric variable ("written") shows and lets the operator change.
#include "modbus/ModbusSimulator.h"

#include "panel/runtime/TPanelRuntime.h"
#include "panel/web/TWebViewServer.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class WebFixture : public testing::Test {
protected:
    static constexpr const char* token = "tok-4f1c9e";
    static constexpr int valueRegister = 10;
    static constexpr int writtenRegister = 11;

    void SetUp() override;
    void TearDown() override;
    virtual TWebViewServer::Limits limits() const { return {}; }

    QString url(const QString& path = QStringLiteral("/")) const;
    TNumericVariable* numeric(const std::string& name) const;
    // The object's rectangle in page coordinates.
    QRect rectOf(const std::string& name) const;
    // What the panel's own window shows of the page.
    QImage panelPicture() const;
    // Waits until the panel shows the value in the named object.
    bool panelShows(const std::string& name, int value, int timeoutMs = 5000) const;

    ModbusSimulator plc;
    QTemporaryDir folder;
    std::unique_ptr<TPanelRuntime> runtime;
    std::unique_ptr<TWebViewServer> web;
};

// Shared fixture of the end-to-end tests: the application, a temporary
// working folder with a language file that has a distinct text per key, the
// simulated unit(s) quillon-sim and the window. TearDown closes the window's
// connection before the simulators stop.
#pragma once

#include "ConnFixture.h"

#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Makes sure a QApplication exists (the end-to-end tests have no main of their own).
void ensureTestApplication();

template <class Base = ::testing::Test>
class SimFixture : public Base {
protected:
    void SetUp() override {
        ensureTestApplication();
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        writeTestLanguages(dir.filePath(QStringLiteral("languages.xml")));
    }
    void TearDown() override {
        if (form) {
            form->connection->closeConnection();
            form.reset();
        }
        if (sim)
            sim->stop();
        for (auto& s : sims)
            s->stop();
        QDir::setCurrent(previousDir);
    }

public:
    // Public: table-driven tests reach them from the rows' functions.
    QTemporaryDir dir;
    QString previousDir;
    std::unique_ptr<devsim::QuillonSim> sim;               // the unit of most tests
    std::vector<std::unique_ptr<devsim::QuillonSim>> sims; // tests with several units
    std::unique_ptr<TFormMain> form;
};
